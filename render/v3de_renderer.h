#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/draw_batches.h"
#include "render/vertex_lighting.h"

namespace velmora::debug {

// One vertex as the 3D shaders read it: 25 floats, tightly packed.
struct GpuVertex {
    std::array<float, 4> clip{};          // x, y, z (1), w (the view depth)
    std::array<float, 2> texture{};       // u, v
    std::array<float, 4> colour{};        // red, green, blue, alpha, 0..1
    float depth = 0.0f;                   // view depth, for fog and linear depth
    std::array<float, 2> environment{};   // second u, v
    std::array<float, 3> viewPosition{};  // zero without lights
    std::array<float, 3> normal{};        // zero without lights
    std::array<float, 4> ambient{};       // base colour, alpha 0; zero without lights
    std::array<float, 2> lightRange{};    // first light in the frame's list, light count
};
static_assert(sizeof(GpuVertex) == 100);

// One light of the storage buffer: four four-float vectors.
struct GpuLight {
    std::array<float, 4> position{};   // x, y, z, squared maximum distance
    std::array<float, 4> direction{};  // x, y, z, squared inner distance
    std::array<float, 4> colour{};     // red, green, blue, intensity
    std::array<float, 4> radii{};      // outer, inner, 0, 0
};
static_assert(sizeof(GpuLight) == 64);

// The fragment constants of one range (48 bytes).
struct V3deFragmentUniforms {
    std::array<float, 4> fog{};        // start, end, enabled, sample count
    std::array<float, 4> fogColour{};  // red, green, blue, un-premultiply flag
    std::array<float, 4> flags{};      // colour key, texture alpha, environment map, greyscale
};
static_assert(sizeof(V3deFragmentUniforms) == 48);

// One draw's vertices: a batch's render flags and where its vertices lie in the upload.
struct V3deRange {
    std::uint32_t flags = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// Everything an upload sends: the vertices, the lights (never empty: one zero light stands
// in for none) and one range per batch.
struct V3deGeometry {
    std::vector<GpuVertex> vertices;
    std::vector<GpuLight> lights;
    std::vector<V3deRange> ranges;
};

// Puts the draw batches of one scene pass on the GPU: one draw per batch, its render flags
// turned into a blend mode, depth write, fragment constants and samplers. The pipelines are
// made on first use and kept; the buffers hold the last upload only.
//
// A renderer stands for one destination of the frame (a world entry, a scene layer): it
// also keeps the storage that destination's passes are prepared in and its upload's
// vertices, from frame to frame. At 20,000 triangles those take over ten megabytes; made
// afresh each frame, the allocator gave them back to the system after the frame and the next
// frame took them back a page at a time.
class V3deRenderer {
public:
    using Range = V3deRange;

    // The pixel space of the batch vertices and the fog of the pass. The defaults are those
    // a scene layer starts with.
    struct Frame {
        float width = 1280.0f;
        float height = 720.0f;
        float near = 2.0f;
        float far = 7874.015625f;
        float fogStart = 1968.5f;
        float fogEnd = 7874.015625f;
        float fogRed = 0.5f;
        float fogGreen = 0.5f;
        float fogBlue = 0.6f;
        std::uint8_t greyscale = 0;
    };

    enum Phase : int {
        kAllRanges = 0,
        kOpaqueRanges = 1,  // blend mode 0 with depth write: drawn before ambient occlusion
        kOtherRanges = 2,
    };

    static constexpr int kSampleLevels = 4;
    static constexpr int kBlendModes = 4;

    V3deRenderer() = default;
    V3deRenderer(const V3deRenderer&) = delete;
    V3deRenderer& operator=(const V3deRenderer&) = delete;
    ~V3deRenderer() = default;

    bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, SDL_GPUTextureFormat depthFormat,
              std::string* error);
    void shutdown();

    // The cached pipeline for the current sample level and linear-depth output; null when it
    // cannot be made (asked again next time) or an argument is out of range.
    SDL_GPUGraphicsPipeline* pipeline(int blendMode, bool depthWrite);

    void upload(std::span<const render::DrawBatch> batches, const Frame& frame);
    void draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass, const std::vector<SDL_GPUTexture*>& pages,
              SDL_GPUTexture* environment, Phase phase);

    SDL_GPUDevice* device = nullptr;
    SDL_GPUTextureFormat colourFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_GPUTextureFormat depthFormat = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
    SDL_GPUShader* vertexShader = nullptr;
    SDL_GPUShader* mainShader = nullptr;
    SDL_GPUShader* depthShader = nullptr;
    SDL_GPUShader* mainMultisampleShader = nullptr;
    SDL_GPUShader* depthMultisampleShader = nullptr;
    // [sample level][blend mode][depth write][linear-depth output]
    std::array<std::array<std::array<std::array<SDL_GPUGraphicsPipeline*, 2>, 2>, kBlendModes>, kSampleLevels>
        pipelines{};
    SDL_GPUBuffer* vertexBuffer = nullptr;
    SDL_GPUBuffer* lightBuffer = nullptr;
    SDL_GPUSampler* linearSampler = nullptr;
    SDL_GPUSampler* nearestSampler = nullptr;
    bool nearestFiltering = false;
    bool linearDepthOutput = false;
    int sampleLevel = 0;  // 1 << level samples
    std::uint64_t vertexCount = 0;
    std::vector<Range> ranges;
    Frame frame;
    // The storage of the passes prepared for this renderer, kept from frame to frame.
    render::ScenePasses passes;
    // The last upload's geometry, kept for its storage.
    V3deGeometry geometry;
};

// The GPU form of a batch vertex for a frame of `width` x `height` pixels; `lightOffset` is
// the number of lights uploaded for earlier batches.
GpuVertex toGpuVertex(const render::DrawBatchVertex& vertex, float width, float height, std::uint32_t lightOffset);
GpuLight toGpuLight(const render::ViewLight& light);

// What a range's render flags ask of the GPU.
struct V3deRangeState {
    int blendMode = 0;
    bool depthWrite = true;
    bool environment = false;  // the second sampler reads the environment texture
    V3deFragmentUniforms uniforms;
};
V3deRangeState rangeState(std::uint32_t flags, const V3deRenderer::Frame& frame, int sampleLevel,
                          bool haveEnvironment);

// Whether a range of that blend mode and depth write belongs to the phase.
bool drawnInPhase(V3deRenderer::Phase phase, int blendMode, bool depthWrite);

// A corner whose light range does not lie inside its batch's lights is sent unlit, so the
// shader never reads past the light buffer. Batches that would take either buffer past
// 4 GiB are left out with all that follow them.
V3deGeometry buildV3deGeometry(std::span<const render::DrawBatch> batches, const V3deRenderer::Frame& frame);
// The same into `out`, whose storage is kept from one upload to the next.
void buildV3deGeometry(std::span<const render::DrawBatch> batches, const V3deRenderer::Frame& frame,
                       V3deGeometry& out);

// One draw of `draw`: the range, its state and the two textures it samples.
struct V3deDraw {
    std::size_t range = 0;
    V3deRangeState state;
    SDL_GPUTexture* page = nullptr;
    SDL_GPUTexture* second = nullptr;
};

// The draws of a phase, in range order: ranges whose page has no texture are left out.
std::vector<V3deDraw> planV3deDraws(const std::vector<V3deRenderer::Range>& ranges,
                                    const std::vector<SDL_GPUTexture*>& pages, SDL_GPUTexture* environment,
                                    V3deRenderer::Phase phase, const V3deRenderer::Frame& frame, int sampleLevel);

}  // namespace velmora::debug
