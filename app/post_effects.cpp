/*
 * Adds two full-screen post passes on the SDL GPU API. SSAO renders occlusion from a linear depth
 * texture into an R8 texture and then multiplies it onto the picture. Film grain draws a source
 * texture into a target with grain added. Each renderer owns its shaders, pipelines and sampler;
 * init calls shutdown first, and shutdown does nothing without a device. Each pass draws one
 * three-vertex triangle with no vertex buffers. SSAO builds one composite pipeline per sample
 * count on first use.
 */
#include "app/post_effects.h"

#include <algorithm>

#include "app/app_window.h"

namespace velmora::debug {
namespace {

// Nearest filtering reads texels unblended, and clamping repeats the border for coordinates off
// the edge.
SDL_GPUSampler* nearestClampSampler(SDL_GPUDevice* device) {
    SDL_GPUSamplerCreateInfo info{};
    info.min_filter = SDL_GPU_FILTER_NEAREST;
    info.mag_filter = SDL_GPU_FILTER_NEAREST;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    return SDL_CreateGPUSampler(device, &info);
}

// A full-screen-triangle pipeline: no vertex buffers, no depth, one colour target.
SDL_GPUGraphicsPipeline* screenPipeline(SDL_GPUDevice* device, SDL_GPUShader* vs, SDL_GPUShader* fs,
                                        SDL_GPUTextureFormat format, SDL_GPUSampleCount samples,
                                        const SDL_GPUColorTargetBlendState& blend) {
    // No vertex input state is set, so the vertex shader must derive positions from the vertex
    // index; with culling off, winding does not matter.
    SDL_GPUColorTargetDescription colour{};
    colour.format = format;
    colour.blend_state = blend;
    SDL_GPUGraphicsPipelineCreateInfo info{};
    info.vertex_shader = vs;
    info.fragment_shader = fs;
    info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    info.multisample_state.sample_count = samples;
    info.target_info.color_target_descriptions = &colour;
    info.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(device, &info);
}

// Colour: destination times source colour; alpha kept.
SDL_GPUColorTargetBlendState multiplyBlend() {
    // The result is destination × source colour plus zero, so a picture value of 0.8 under
    // occlusion 0.5 becomes 0.4. Alpha is destination × 1, which leaves it unchanged.
    SDL_GPUColorTargetBlendState b{};
    b.enable_blend = true;
    b.src_color_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
    b.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_SRC_COLOR;
    b.color_blend_op = SDL_GPU_BLENDOP_ADD;
    b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
    b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    return b;
}

// Indexed by compositeIndex, one entry per cached composite pipeline.
constexpr SDL_GPUSampleCount kSampleCounts[4] = {SDL_GPU_SAMPLECOUNT_1, SDL_GPU_SAMPLECOUNT_2, SDL_GPU_SAMPLECOUNT_4,
                                                 SDL_GPU_SAMPLECOUNT_8};

}  // namespace

bool SsaoRenderer::init(SDL_GPUDevice* newDevice, SDL_GPUTextureFormat format, std::string* error) {
    // Shutdown first releases anything a previous init made, so init can be called again.
    shutdown();
    device = newDevice;
    colourFormat = format;
    screenVs = createGpuShader(device, "screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
    occlusionFs = createGpuShader(device, "ssao_occlusion", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
    compositeFs = createGpuShader(device, "ssao_composite", SDL_GPU_SHADERSTAGE_FRAGMENT, {2, 0, 0});
    // Shaders that did load stay held until shutdown or the next init releases them.
    if (!screenVs || !occlusionFs || !compositeFs) {
        if (error) *error = std::string("SSAO: shaders: ") + SDL_GetError();
        return false;
    }
    // The occlusion pass writes single-sample R8 with no blending, matching the texture made by
    // ensureOcclusion.
    occlusionPipeline = screenPipeline(device, screenVs, occlusionFs, SDL_GPU_TEXTUREFORMAT_R8_UNORM,
                                       SDL_GPU_SAMPLECOUNT_1, SDL_GPUColorTargetBlendState{});
    sampler = nearestClampSampler(device);
    // Building the single-sample composite here makes a failure show at init; other sample counts
    // are built on first use.
    if (!occlusionPipeline || !sampler || !compositePipeline(1)) {
        if (error) *error = std::string("SSAO: pipelines: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Rounds down to a supported count: 6 samples gives 4 (index 2), and 0 or less gives 1 (index 0).
int SsaoRenderer::compositeIndex(int samples) {
    if (samples >= 8) return 3;
    if (samples >= 4) return 2;
    if (samples >= 2) return 1;
    return 0;
}

SDL_GPUGraphicsPipeline* SsaoRenderer::compositePipeline(int samples) {
    const int index = compositeIndex(samples);
    // Each pipeline is built once and cached. A failed build stays null and is tried again on the
    // next call, and nothing is built before init.
    if (!compositePipelines[index] && device && screenVs && compositeFs)
        compositePipelines[index] =
            screenPipeline(device, screenVs, compositeFs, colourFormat, kSampleCounts[index], multiplyBlend());
    return compositePipelines[index];
}

bool SsaoRenderer::ensureOcclusion(unsigned width, unsigned height) {
    if (!device) return false;
    // The texture is reused while the size holds; a new size releases it and makes another.
    if (occlusion && occlusionWidth == width && occlusionHeight == height) return true;
    if (occlusion) SDL_ReleaseGPUTexture(device, occlusion);
    occlusion = nullptr;
    // The size is zeroed before creation, so a failed creation cannot leave a stale size that
    // matches the next request.
    occlusionWidth = occlusionHeight = 0;
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    occlusion = SDL_CreateGPUTexture(device, &info);
    if (!occlusion) return false;
    occlusionWidth = width;
    occlusionHeight = height;
    return true;
}

// The order of these twelve floats has to match the occlusion shader's uniform block.
std::array<float, 12> SsaoRenderer::uniforms(const View& v) {
    return {v.width,   v.height,  kRadius,   kIntensity,          v.focalX,     v.focalY,
            v.centreX, v.centreY, v.fadeStart, v.fadeEnd, kBiasConstant, kBiasPerDepth};
}

void SsaoRenderer::apply(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* linearDepth, SDL_GPUTexture* picture,
                         unsigned width, unsigned height, const View& view, int samples) {
    // The composite is fetched, and built if needed, before the checks, so a failed build skips
    // both passes.
    SDL_GPUGraphicsPipeline* composite = compositePipeline(samples);
    // A camera never filled in (focal 0 or not a number) would divide by zero in the shader.
    if (width == 0 || height == 0 || !commands || !linearDepth || !picture || !occlusionPipeline || !composite ||
        !(view.focalX > 0.0f) || !(view.focalY > 0.0f))
        return;
    if (!ensureOcclusion(width, height)) return;
    const std::array<float, 12> block = uniforms(view);

    SDL_GPUColorTargetInfo target{};
    target.texture = occlusion;
    // Cleared to white, the value that leaves the picture unchanged when multiplied in.
    target.clear_color = SDL_FColor{1.0f, 1.0f, 1.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    if (!pass) return;
    SDL_BindGPUGraphicsPipeline(pass, occlusionPipeline);
    SDL_PushGPUFragmentUniformData(commands, 0, block.data(), sizeof(block));
    SDL_GPUTextureSamplerBinding depthBinding{linearDepth, sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &depthBinding, 1);
    // Three vertices and one instance: the single full-screen triangle.
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    SDL_EndGPURenderPass(pass);

    SDL_GPUColorTargetInfo onto{};
    onto.texture = picture;
    // LOAD keeps the existing picture, so the multiply blend has a destination to darken.
    onto.load_op = SDL_GPU_LOADOP_LOAD;
    onto.store_op = SDL_GPU_STOREOP_STORE;
    pass = SDL_BeginGPURenderPass(commands, &onto, 1, nullptr);
    // If this pass cannot begin, the occlusion is computed but not applied this frame.
    if (!pass) return;
    SDL_BindGPUGraphicsPipeline(pass, composite);
    // Slot 0 holds occlusion and slot 1 holds depth, in the order the composite shader samples
    // them.
    const SDL_GPUTextureSamplerBinding bindings[2] = {{occlusion, sampler}, {linearDepth, sampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    SDL_EndGPURenderPass(pass);
}

void SsaoRenderer::shutdown() {
    // Without a device there is nothing to release, which also makes a repeated shutdown do
    // nothing.
    if (!device) return;
    if (occlusion) SDL_ReleaseGPUTexture(device, occlusion);
    if (occlusionPipeline) SDL_ReleaseGPUGraphicsPipeline(device, occlusionPipeline);
    // Each slot is taken by reference so it is nulled and can be built again after the next init.
    for (auto*& p : compositePipelines) {
        if (p) SDL_ReleaseGPUGraphicsPipeline(device, p);
        p = nullptr;
    }
    if (sampler) SDL_ReleaseGPUSampler(device, sampler);
    for (SDL_GPUShader* s : {screenVs, occlusionFs, compositeFs})
        if (s) SDL_ReleaseGPUShader(device, s);
    occlusion = nullptr;
    occlusionWidth = occlusionHeight = 0;
    occlusionPipeline = nullptr;
    sampler = nullptr;
    screenVs = occlusionFs = compositeFs = nullptr;
    device = nullptr;
}

bool FilmGrainRenderer::init(SDL_GPUDevice* newDevice, SDL_GPUTextureFormat colourFormat, std::string* error) {
    shutdown();
    device = newDevice;
    screenVs = createGpuShader(device, "screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
    grainFs = createGpuShader(device, "film_grain", SDL_GPU_SHADERSTAGE_FRAGMENT, {1, 0, 1});
    if (!screenVs || !grainFs) {
        if (error) *error = std::string("Film grain: shaders: ") + SDL_GetError();
        return false;
    }
    pipeline = screenPipeline(device, screenVs, grainFs, colourFormat, SDL_GPU_SAMPLECOUNT_1,
                              SDL_GPUColorTargetBlendState{});
    sampler = nearestClampSampler(device);
    if (!pipeline || !sampler) {
        if (error) *error = std::string("Film grain: pipeline: ") + SDL_GetError();
        return false;
    }
    return true;
}

FilmGrainRenderer::Uniforms FilmGrainRenderer::uniforms(unsigned height, int level, unsigned seed) {
    Uniforms u;
    // The level is clamped to 1..3 and used as index 0..2, so the lookup stays in range even if
    // apply's own check is bypassed.
    u.strength = kStrengths[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)];
    // A 720-line target gives cell 1, 1440 gives 2, and 480 stays at 1 because of the max.
    u.cell = std::max(static_cast<float>(height) / 720.0f, 1.0f);
    u.seed = seed;
    return u;
}

void FilmGrainRenderer::apply(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, SDL_GPUTexture* target,
                              unsigned width, unsigned height, int level, unsigned seed) {
    // A level outside 1..3 draws nothing and leaves the target as it was.
    if (level < 1 || level > 3 || width == 0 || height == 0 || !commands || !source || !target || !pipeline) return;
    const Uniforms u = uniforms(height, level, seed);
    SDL_GPUColorTargetInfo onto{};
    onto.texture = target;
    // The full-screen triangle overwrites every target pixel, so the old contents need not be
    // loaded.
    onto.load_op = SDL_GPU_LOADOP_DONT_CARE;
    onto.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &onto, 1, nullptr);
    if (!pass) return;
    SDL_BindGPUGraphicsPipeline(pass, pipeline);
    // The struct is pushed as raw bytes, so its layout must match the shader's uniform block.
    SDL_PushGPUFragmentUniformData(commands, 0, &u, sizeof(u));
    SDL_GPUTextureSamplerBinding binding{source, sampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    SDL_EndGPURenderPass(pass);
}

void FilmGrainRenderer::shutdown() {
    if (!device) return;
    if (pipeline) SDL_ReleaseGPUGraphicsPipeline(device, pipeline);
    if (sampler) SDL_ReleaseGPUSampler(device, sampler);
    if (screenVs) SDL_ReleaseGPUShader(device, screenVs);
    if (grainFs) SDL_ReleaseGPUShader(device, grainFs);
    pipeline = nullptr;
    sampler = nullptr;
    screenVs = grainFs = nullptr;
    device = nullptr;
}

unsigned filmGrainSeed(std::uint64_t millisecondsSinceStart) {
    // 1000 ms gives 30 and 2000 ms gives 60, so the seed takes about thirty new values a second.
    return static_cast<unsigned>(millisecondsSinceStart * 3u / 100u);
}

}  // namespace velmora::debug
