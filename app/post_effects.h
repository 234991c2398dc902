#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <string>

namespace velmora::debug {

// Screen-space ambient occlusion of the opaque 3D picture: the occlusion is estimated from a
// texture of view distances (0 where nothing was drawn) into a one-channel texture, then
// multiplied into the picture with a depth-aware blur.
class SsaoRenderer {
public:
    // The main scene entry's camera values, in the order the occlusion uniforms take them.
    struct View {
        float width = 0.0f;
        float height = 0.0f;
        float focalX = 0.0f;
        float focalY = 0.0f;
        float centreX = 0.0f;
        float centreY = 0.0f;
        float fadeStart = 0.0f;
        float fadeEnd = 0.0f;
    };

    static constexpr float kRadius = 22.0f;
    static constexpr float kIntensity = 1.1f;
    static constexpr float kBiasConstant = 0.4f;
    static constexpr float kBiasPerDepth = 0.004f;

    SsaoRenderer() = default;
    SsaoRenderer(const SsaoRenderer&) = delete;
    SsaoRenderer& operator=(const SsaoRenderer&) = delete;
    ~SsaoRenderer() { shutdown(); }

    bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string* error);
    // The cached composite pipeline for the nearest supported sample count at or below
    // `samples` (1, 2, 4 or 8), made on first use.
    SDL_GPUGraphicsPipeline* compositePipeline(int samples);
    static int compositeIndex(int samples);
    bool ensureOcclusion(unsigned width, unsigned height);
    void apply(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* linearDepth, SDL_GPUTexture* picture, unsigned width,
               unsigned height, const View& view, int samples);
    void shutdown();

    // The 48-byte uniform block of the occlusion pass.
    static std::array<float, 12> uniforms(const View& view);

    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* screenVs = nullptr;
    SDL_GPUShader* occlusionFs = nullptr;
    SDL_GPUShader* compositeFs = nullptr;
    SDL_GPUGraphicsPipeline* occlusionPipeline = nullptr;
    std::array<SDL_GPUGraphicsPipeline*, 4> compositePipelines{};
    SDL_GPUTextureFormat colourFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_GPUSampler* sampler = nullptr;
    SDL_GPUTexture* occlusion = nullptr;
    unsigned occlusionWidth = 0;
    unsigned occlusionHeight = 0;
};

// Animated hashed grain added to the finished picture; the same seed and pixel give the
// same grain on every device.
class FilmGrainRenderer {
public:
    // Strengths of the levels 1, 2 and 3.
    static constexpr std::array<float, 3> kStrengths{0.015f, 0.03f, 0.05f};

    struct Uniforms {
        float strength = 0.0f;
        float cell = 1.0f;
        std::uint32_t seed = 0;
        std::uint32_t pad = 0;
    };

    FilmGrainRenderer() = default;
    FilmGrainRenderer(const FilmGrainRenderer&) = delete;
    FilmGrainRenderer& operator=(const FilmGrainRenderer&) = delete;
    ~FilmGrainRenderer() { shutdown(); }

    bool init(SDL_GPUDevice* device, SDL_GPUTextureFormat colourFormat, std::string* error);
    void apply(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, SDL_GPUTexture* target, unsigned width,
               unsigned height, int level, unsigned seed);
    void shutdown();

    // The uniforms of a pass; level must be 1 to 3. One grain cell covers height / 720
    // pixels, never less than one.
    static Uniforms uniforms(unsigned height, int level, unsigned seed);

    SDL_GPUDevice* device = nullptr;
    SDL_GPUShader* screenVs = nullptr;
    SDL_GPUShader* grainFs = nullptr;
    SDL_GPUGraphicsPipeline* pipeline = nullptr;
    SDL_GPUSampler* sampler = nullptr;
};

// The grain seed the game view passes: changes 30 times a second of the program's time.
unsigned filmGrainSeed(std::uint64_t millisecondsSinceStart);

}  // namespace velmora::debug
