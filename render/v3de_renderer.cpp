/*
 * Turns one scene pass's draw batches into GPU data and draws it. upload stores the frame, runs
 * buildV3deGeometry into the kept geometry (toGpuLight per light, toGpuVertex per corner, one
 * range per batch), copies the ranges and replaces the vertex and light buffers. draw asks
 * planV3deDraws, which uses rangeState and drawnInPhase, for the ranges of a phase whose page has
 * a texture. It then gets each draw's pipeline from pipeline(), which creates and caches one per
 * sample level, blend mode, depth write and linear-depth output. init must succeed before pipeline
 * or upload can create anything; shutdown releases what they made.
 */
#include "render/v3de_renderer.h"

#include <cstring>
#include <limits>

#include "render/gpu_helpers.h"

namespace velmora::debug {
namespace {

// The low six bits of a range's flags pick its page texture, so ranges can name pages 0 to 63;
// planV3deDraws skips a page beyond the given list or with no texture.
constexpr std::uint32_t kPageMask = 0x3F;
constexpr std::uint32_t kEnvironmentMap = 0x40;
constexpr std::uint32_t kNoFog = 0x80;
constexpr std::uint32_t kAdditive = 0x100;
constexpr std::uint32_t kDarken = 0x200;
constexpr std::uint32_t kColourKey = 0x400;
constexpr std::uint32_t kFarFog = 0x800;
constexpr std::uint32_t kBlendWithDepth = 0x1000;
constexpr std::uint32_t kTranslucent = 0x2000;

// Light indices travel as floats: beyond 2^24 they would no longer be exact.
constexpr std::uint64_t kMaxLightIndex = 1u << 24;

// Only the low byte counts; callers shift the wanted channel down first, e.g. 0x80 gives 128/255,
// about 0.502.
float byteColour(std::uint32_t value) { return static_cast<float>(value & 0xFFu) / 255.0f; }

// Mode 0 leaves blending off; 1 is source-alpha over; 2 adds source to destination; 3 and any
// other value darken, keeping destination times one minus source colour. Alpha always keeps the
// source value and drops the destination's.
SDL_GPUColorTargetBlendState blendState(int mode) {
    SDL_GPUColorTargetBlendState blend{};
    if (mode == 0) return blend;
    blend.enable_blend = true;
    blend.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    blend.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    blend.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
    blend.color_blend_op = SDL_GPU_BLENDOP_ADD;
    switch (mode) {
        case 1:
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_ALPHA;
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
            break;
        case 2:
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
            break;
        default:
            blend.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
            blend.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
            break;
    }
    return blend;
}

// Level n gives 2^n samples for n from 1 to 3; anything else gives one sample, which agrees with
// the 1 << level that rangeState writes into the fog constants.
SDL_GPUSampleCount sampleCount(int level) {
    switch (level) {
        case 1: return SDL_GPU_SAMPLECOUNT_2;
        case 2: return SDL_GPU_SAMPLECOUNT_4;
        case 3: return SDL_GPU_SAMPLECOUNT_8;
        default: return SDL_GPU_SAMPLECOUNT_1;
    }
}

// Repeat addressing on every axis makes coordinates outside 0..1 tile the page instead of
// clamping.
SDL_GPUSampler* makeSampler(SDL_GPUDevice* device, SDL_GPUFilter filter) {
    SDL_GPUSamplerCreateInfo info{};
    info.min_filter = filter;
    info.mag_filter = filter;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    return SDL_CreateGPUSampler(device, &info);
}

// Takes the pointer by reference and nulls it, so a second shutdown finds nothing to release.
void releaseShader(SDL_GPUDevice* device, SDL_GPUShader*& shader) {
    if (shader) SDL_ReleaseGPUShader(device, shader);
    shader = nullptr;
}

}  // namespace

// x and y go from pixels to -1..1 and are then multiplied by the depth, so the GPU's divide by w
// (the depth) gives them back while z/w becomes 1/depth. Nearer points therefore get the larger
// depth, as the GREATER compare in pipeline expects. Example: width 1280, x 640, y 0, depth 10
// gives clip (0, 10, 1, 10), so NDC (0, 1, 0.1). Colour is read as alpha in bits 24-31, then red,
// green, blue.
GpuVertex toGpuVertex(const render::DrawBatchVertex& vertex, float width, float height, std::uint32_t lightOffset) {
    GpuVertex out;
    const double z = vertex.depth;
    out.clip[0] = static_cast<float>((2.0 * vertex.x / width - 1.0) * z);
    out.clip[1] = static_cast<float>((1.0 - 2.0 * vertex.y / height) * z);
    out.clip[2] = 1.0f;
    out.clip[3] = vertex.depth;
    out.texture = {vertex.u, vertex.v};
    out.colour = {byteColour(vertex.colour >> 16), byteColour(vertex.colour >> 8), byteColour(vertex.colour),
                  byteColour(vertex.colour >> 24)};
    out.depth = vertex.depth;
    out.environment = {vertex.envU, vertex.envV};
    // Unlit corners keep the lighting fields at zero. The first light is moved from the batch's
    // own list into the frame's combined list by adding the count of lights uploaded for earlier
    // batches.
    if (vertex.lightCount > 0) {
        out.viewPosition = {vertex.viewX, vertex.viewY, vertex.depth};
        out.normal = {vertex.normalX, vertex.normalY, vertex.normalZ};
        out.ambient = {byteColour(vertex.baseColour >> 16), byteColour(vertex.baseColour >> 8),
                       byteColour(vertex.baseColour), 0.0f};
        out.lightRange = {static_cast<float>(static_cast<std::uint64_t>(vertex.firstLight) + lightOffset),
                          static_cast<float>(vertex.lightCount)};
    }
    return out;
}

// The squared maximum and inner distances ride in the w slots of position and direction, so each
// light is exactly four vectors.
GpuLight toGpuLight(const render::ViewLight& light) {
    GpuLight out;
    out.position = {light.position[0], light.position[1], light.position[2], light.maxDistanceSquared};
    out.direction = {light.direction[0], light.direction[1], light.direction[2], light.innerDistanceSquared};
    out.colour = {byteColour(light.red), byteColour(light.green), byteColour(light.blue), light.intensity};
    out.radii = {light.outerRadius, light.innerRadius, 0.0f, 0.0f};
    return out;
}

// Opaque ranges write depth and blend (mode 1) only with far fog or blend-with-depth and without
// no-fog. Translucent ranges never write depth and pick additive (2) over darken (3) over alpha
// (1). Example: flags 0x2100 give mode 2, no depth write, fog disabled and fogColour.w 0. Far fog
// doubles both fog distances, and an out-of-range sample level counts as 0.
V3deRangeState rangeState(std::uint32_t flags, const V3deRenderer::Frame& frame, int sampleLevel,
                          bool haveEnvironment) {
    V3deRangeState state;
    const bool translucent = (flags & kTranslucent) != 0;
    state.depthWrite = !translucent;
    if (!translucent) {
        state.blendMode = (flags & (kFarFog | kBlendWithDepth)) != 0 && (flags & kNoFog) == 0 ? 1 : 0;
    } else if (flags & kAdditive) {
        state.blendMode = 2;
    } else if (flags & kDarken) {
        state.blendMode = 3;
    } else {
        state.blendMode = 1;
    }
    const float fogScale = (flags & kFarFog) != 0 ? 2.0f : 1.0f;
    const int level = sampleLevel >= 0 && sampleLevel < V3deRenderer::kSampleLevels ? sampleLevel : 0;
    state.environment = haveEnvironment && (flags & kEnvironmentMap) != 0;
    const float colourKey = (flags & kColourKey) != 0 ? 1.0f : 0.0f;
    state.uniforms.fog = {frame.fogStart * fogScale, frame.fogEnd * fogScale,
                          (flags & (kTranslucent | kNoFog)) == 0 ? 1.0f : 0.0f, static_cast<float>(1 << level)};
    state.uniforms.fogColour = {frame.fogRed, frame.fogGreen, frame.fogBlue, state.blendMode < 2 ? 1.0f : 0.0f};
    state.uniforms.flags = {colourKey, colourKey, state.environment ? 1.0f : 0.0f,
                            static_cast<float>(frame.greyscale)};
    return state;
}

// Opaque means blend mode 0 with depth write. kAllRanges, like any value other than the two phases
// checked, draws every range.
bool drawnInPhase(V3deRenderer::Phase phase, int blendMode, bool depthWrite) {
    const bool opaque = blendMode == 0 && depthWrite;
    if (phase == V3deRenderer::kOpaqueRanges) return opaque;
    if (phase == V3deRenderer::kOtherRanges) return !opaque;
    return true;
}

V3deGeometry buildV3deGeometry(std::span<const render::DrawBatch> batches, const V3deRenderer::Frame& frame) {
    V3deGeometry out;
    buildV3deGeometry(batches, frame, out);
    return out;
}

void buildV3deGeometry(std::span<const render::DrawBatch> batches, const V3deRenderer::Frame& frame,
                       V3deGeometry& out) {
    constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();
    out.vertices.clear();
    out.lights.clear();
    out.ranges.clear();
    for (const render::DrawBatch& batch : batches) {
        const std::uint64_t vertices = out.vertices.size() + batch.vertices.size();
        const std::uint64_t lights = out.lights.size() + batch.lights.size();
        if (vertices * sizeof(GpuVertex) > kMaxBytes || (lights + 1) * sizeof(GpuLight) > kMaxBytes) break;
        // The count of lights already added, and so the index where this batch's first light will
        // sit in the combined list.
        const std::uint64_t lightOffset = out.lights.size();
        for (const render::ViewLight& light : batch.lights) out.lights.push_back(toGpuLight(light));
        const auto first = static_cast<std::uint32_t>(out.vertices.size());
        for (const render::DrawBatchVertex& vertex : batch.vertices) {
            // The end is summed in 64 bits so a huge firstLight plus lightCount cannot wrap.
            // Example: a batch with 3 lights and a corner with firstLight 2, lightCount 2 gives
            // end 4, past 3, so the corner goes unlit. So does one whose combined index would pass
            // 2^24, where floats stop being exact.
            const std::uint64_t end = static_cast<std::uint64_t>(vertex.firstLight) + vertex.lightCount;
            if (vertex.lightCount > 0 && (end > batch.lights.size() || lightOffset + end > kMaxLightIndex)) {
                render::DrawBatchVertex unlit = vertex;
                unlit.lightCount = 0;
                out.vertices.push_back(toGpuVertex(unlit, frame.width, frame.height, 0));
                continue;
            }
            out.vertices.push_back(
                toGpuVertex(vertex, frame.width, frame.height, static_cast<std::uint32_t>(lightOffset)));
        }
        // Every kept batch gets a range, including one with no vertices, and the range's index
        // matches the batch's place among kept batches.
        out.ranges.push_back({batch.flags, first, static_cast<std::uint32_t>(batch.vertices.size())});
    }
    // One zero light stands in for none, so upload always has light bytes to send and the storage
    // buffer binding has something to point at.
    if (out.lights.empty()) out.lights.emplace_back();
}

// The range index is kept because draw looks the range up again. The page is checked before the
// state is worked out. When the environment map is not used, the second sampler slot gets the page
// again so both slots are always bound.
std::vector<V3deDraw> planV3deDraws(const std::vector<V3deRenderer::Range>& ranges,
                                    const std::vector<SDL_GPUTexture*>& pages, SDL_GPUTexture* environment,
                                    V3deRenderer::Phase phase, const V3deRenderer::Frame& frame, int sampleLevel) {
    std::vector<V3deDraw> draws;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::uint32_t page = ranges[i].flags & kPageMask;
        if (page >= pages.size() || pages[page] == nullptr) continue;
        V3deDraw draw;
        draw.range = i;
        draw.state = rangeState(ranges[i].flags, frame, sampleLevel, environment != nullptr);
        if (!drawnInPhase(phase, draw.state.blendMode, draw.state.depthWrite)) continue;
        draw.page = pages[page];
        draw.second = draw.state.environment ? environment : pages[page];
        draws.push_back(draw);
    }
    return draws;
}

// A failure of any one of the five shaders makes init fail with SDL's error text; otherwise
// success depends on creating both samplers.
bool V3deRenderer::init(SDL_GPUDevice* device_, SDL_GPUTextureFormat colourFormat_,
                        SDL_GPUTextureFormat depthFormat_, std::string* error) {
    device = device_;
    colourFormat = colourFormat_;
    depthFormat = depthFormat_;
    const ShaderResources fragment{2, 1, 1};
    vertexShader = createGpuShader(device, "v3de_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
    mainShader = createGpuShader(device, "v3de_main", SDL_GPU_SHADERSTAGE_FRAGMENT, fragment);
    depthShader = createGpuShader(device, "v3de_depth", SDL_GPU_SHADERSTAGE_FRAGMENT, fragment);
    mainMultisampleShader = createGpuShader(device, "v3de_main_ms", SDL_GPU_SHADERSTAGE_FRAGMENT, fragment);
    depthMultisampleShader = createGpuShader(device, "v3de_depth_ms", SDL_GPU_SHADERSTAGE_FRAGMENT, fragment);
    if (!vertexShader || !mainShader || !depthShader || !mainMultisampleShader || !depthMultisampleShader) {
        if (error) *error = std::string("V3DE renderer: shaders: ") + SDL_GetError();
        return false;
    }
    linearSampler = makeSampler(device, SDL_GPU_FILTER_LINEAR);
    nearestSampler = makeSampler(device, SDL_GPU_FILTER_NEAREST);
    return linearSampler && nearestSampler;
}

// Without a device there is nothing to release. Every pipeline slot of every sample level, blend
// mode, depth-write and output combination is released and nulled, so shutdown can run twice.
// device itself stays set.
void V3deRenderer::shutdown() {
    if (!device) return;
    for (auto& level : pipelines) {
        for (auto& mode : level) {
            for (auto& write : mode) {
                for (SDL_GPUGraphicsPipeline*& p : write) {
                    if (p) SDL_ReleaseGPUGraphicsPipeline(device, p);
                    p = nullptr;
                }
            }
        }
    }
    if (vertexBuffer) SDL_ReleaseGPUBuffer(device, vertexBuffer);
    if (lightBuffer) SDL_ReleaseGPUBuffer(device, lightBuffer);
    vertexBuffer = lightBuffer = nullptr;
    if (linearSampler) SDL_ReleaseGPUSampler(device, linearSampler);
    if (nearestSampler) SDL_ReleaseGPUSampler(device, nearestSampler);
    linearSampler = nearestSampler = nullptr;
    releaseShader(device, vertexShader);
    releaseShader(device, mainShader);
    releaseShader(device, depthShader);
    releaseShader(device, mainMultisampleShader);
    releaseShader(device, depthMultisampleShader);
    vertexCount = 0;
    ranges.clear();
}

// sampleLevel and linearDepthOutput are members, not arguments, so they must hold the wanted
// values before a draw. A failed creation leaves the slot null, and the next call tries again.
SDL_GPUGraphicsPipeline* V3deRenderer::pipeline(int blendMode, bool depthWrite) {
    if (!device || blendMode < 0 || blendMode >= kBlendModes || sampleLevel < 0 || sampleLevel >= kSampleLevels)
        return nullptr;
    SDL_GPUGraphicsPipeline*& cached =
        pipelines[static_cast<std::size_t>(sampleLevel)][static_cast<std::size_t>(blendMode)][depthWrite ? 1 : 0]
                 [linearDepthOutput ? 1 : 0];
    if (cached) return cached;

    SDL_GPUShader* fragment = sampleLevel > 0 ? (linearDepthOutput ? depthMultisampleShader : mainMultisampleShader)
                                              : (linearDepthOutput ? depthShader : mainShader);
    if (!vertexShader || !fragment) return nullptr;

    // Offsets follow GpuVertex: clip 0, texture 16, colour 24, depth 40, environment 44, view
    // position 52, normal 64, ambient 76, light range 92, with a pitch of 100.
    static constexpr SDL_GPUVertexAttribute kAttributes[] = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 0},  {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 16},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 24}, {3, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT, 40},
        {4, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 44}, {5, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, 52},
        {6, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, 64}, {7, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 76},
        {8, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 92},
    };
    SDL_GPUVertexBufferDescription buffer{};
    buffer.slot = 0;
    buffer.pitch = sizeof(GpuVertex);
    buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;

    // The second target receives the linear depth, but only counts when linearDepthOutput asks for
    // two targets. Ranges that blend or skip depth write keep all writes to it masked off.
    SDL_GPUColorTargetDescription targets[2]{};
    targets[0].format = colourFormat;
    targets[0].blend_state = blendState(blendMode);
    targets[1].format = SDL_GPU_TEXTUREFORMAT_R32_FLOAT;
    if (blendMode != 0 || !depthWrite) {
        // Only opaque geometry that writes depth may stand in the linear depth.
        targets[1].blend_state.enable_color_write_mask = true;
        targets[1].blend_state.color_write_mask = 0;
    }

    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = vertexShader;
    info.fragment_shader = fragment;
    info.vertex_input_state.vertex_buffer_descriptions = &buffer;
    info.vertex_input_state.num_vertex_buffers = 1;
    info.vertex_input_state.vertex_attributes = kAttributes;
    info.vertex_input_state.num_vertex_attributes = static_cast<Uint32>(std::size(kAttributes));
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    // No culling, so the winding of a batch's triangles does not matter.
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.rasterizer_state.front_face = SDL_GPU_FRONTFACE_COUNTER_CLOCKWISE;
    info.multisample_state.sample_count = sampleCount(sampleLevel);
    // The depth target is cleared to 0 and nearer points have the larger depth.
    info.depth_stencil_state.compare_op = SDL_GPU_COMPAREOP_GREATER;
    info.depth_stencil_state.enable_depth_test = true;
    info.depth_stencil_state.enable_depth_write = depthWrite;
    info.target_info.color_target_descriptions = targets;
    info.target_info.num_color_targets = linearDepthOutput ? 2 : 1;
    info.target_info.depth_stencil_format = depthFormat;
    info.target_info.has_depth_stencil_target = true;
    cached = SDL_CreateGPUGraphicsPipeline(device, &info);
    return cached;
}

// The frame is stored so later draws use this upload's fog and sample settings. Without a device,
// ranges and counts are still set but no buffer exists, so draw does nothing. The byte counts fit
// in 32 bits because the builder stops before 2^32 - 1 bytes.
void V3deRenderer::upload(std::span<const render::DrawBatch> batches, const Frame& frame_) {
    frame = frame_;
    buildV3deGeometry(batches, frame, geometry);
    ranges.assign(geometry.ranges.begin(), geometry.ranges.end());
    vertexCount = geometry.vertices.size();
    if (!device) return;
    // The buffers of the previous frame may still be read by its submitted commands; SDL
    // destroys them once those are done.
    if (vertexBuffer) SDL_ReleaseGPUBuffer(device, vertexBuffer);
    vertexBuffer = nullptr;
    if (vertexCount > 0) {
        vertexBuffer = uploadBuffer(device, SDL_GPU_BUFFERUSAGE_VERTEX, geometry.vertices.data(),
                                    static_cast<std::uint32_t>(vertexCount * sizeof(GpuVertex)));
    }
    if (lightBuffer) SDL_ReleaseGPUBuffer(device, lightBuffer);
    lightBuffer = uploadBuffer(device, SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ, geometry.lights.data(),
                               static_cast<std::uint32_t>(geometry.lights.size() * sizeof(GpuLight)));
}

// The vertex and light buffers are bound once for the pass. For each planned draw, the pipeline,
// the 48 bytes of fragment constants and the two textures are bound in that order before the
// range's vertices are drawn as triangles. Both textures share the sampler chosen by
// nearestFiltering. A draw whose pipeline cannot be made is skipped without stopping the rest.
void V3deRenderer::draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass,
                        const std::vector<SDL_GPUTexture*>& pages, SDL_GPUTexture* environment, Phase phase) {
    if (!vertexBuffer || !commands || !pass) return;
    const SDL_GPUBufferBinding binding{vertexBuffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
    if (lightBuffer) SDL_BindGPUFragmentStorageBuffers(pass, 0, &lightBuffer, 1);
    SDL_GPUSampler* sampler = nearestFiltering ? nearestSampler : linearSampler;
    for (const V3deDraw& planned : planV3deDraws(ranges, pages, environment, phase, frame, sampleLevel)) {
        SDL_GPUGraphicsPipeline* p = pipeline(planned.state.blendMode, planned.state.depthWrite);
        if (!p) continue;
        SDL_BindGPUGraphicsPipeline(pass, p);
        SDL_PushGPUFragmentUniformData(commands, 0, &planned.state.uniforms, sizeof planned.state.uniforms);
        const SDL_GPUTextureSamplerBinding samplers[2] = {{planned.page, sampler}, {planned.second, sampler}};
        SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
        const Range& range = ranges[planned.range];
        SDL_DrawGPUPrimitives(pass, range.count, 1, range.first, 0);
    }
}

}  // namespace velmora::debug
