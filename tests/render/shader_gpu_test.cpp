// The SPIR-V forms of the built-in shaders run on a real device (lavapipe on a virtual display
// here) and compared with the CPU references. Skipped when no GPU device can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "gpu_harness.h"
#include "render/shader_reference.h"

// Mesa's software Vulkan driver compiles pipelines with LLVM, which frees with free() some
// memory it took with operator new; the sanitizer would stop this binary inside the driver.
// Every other sanitizer check stays on.
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }

namespace velmora::render {
namespace {

using test::GpuHarness;

constexpr SDL_GPUTextureFormat kRgba8 = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;

ShaderColor toColor(std::uint32_t rgba) {
    return {static_cast<float>(rgba & 0xFF) / 255.0f, static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xFF) / 255.0f, static_cast<float>(rgba >> 24) / 255.0f};
}

class ShaderGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu_.ready()) GTEST_SKIP() << "no GPU to run the shaders on: " << gpu_.reason();
    }
    GpuHarness gpu_;
};

struct FilmGrainUniforms {
    float strength, cell;
    std::uint32_t seed, pad;
};

TEST_F(ShaderGpuTest, FilmGrainMatchesTheCpuReferencePerPixelAndPerCell) {
    constexpr Uint32 W = 40, H = 24;
    std::vector<std::uint32_t> source(W * H);
    for (Uint32 y = 0; y < H; ++y) {
        for (Uint32 x = 0; x < W; ++x) source[y * W + x] = (x * 6) | (y * 10) << 8 | ((x + y) * 4) << 16 | 200u << 24;
    }
    SDL_GPUShader* vs = gpu_.shader("screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* fs = gpu_.shader("film_grain", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, 1);
    ASSERT_TRUE(vs && fs) << SDL_GetError();
    SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, kRgba8);
    SDL_GPUTexture* src = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, source);
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && src && target && sampler) << SDL_GetError();

    for (const FilmGrainUniforms u : {FilmGrainUniforms{0.5f, 1.0f, 1234u, 0u}, FilmGrainUniforms{0.5f, 3.0f, 77u, 0u}}) {
        SCOPED_TRACE(u.cell);
        ASSERT_TRUE(gpu_.render(target, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUTextureSamplerBinding binding{src, sampler};
            SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
            SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
            SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
        }));
        const auto out = gpu_.download(target, W, H);
        ASSERT_EQ(out.size(), source.size());
        for (Uint32 y = 0; y < H; ++y) {
            for (Uint32 x = 0; x < W; ++x) {
                const ShaderColor want = filmGrainPixel(toColor(source[y * W + x]), static_cast<std::int32_t>(x),
                                                        static_cast<std::int32_t>(y), u.strength, u.cell, u.seed);
                for (int c = 0; c < 4; ++c) {
                    const int got = static_cast<int>((out[y * W + x] >> (8 * c)) & 0xFF);
                    ASSERT_NEAR(got, unormByte(want[static_cast<std::size_t>(c)]), 1) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

struct UiVertex {
    float x, y, u, v;
    float color[4];
};

// One quad per pixel, reading that pixel's centre, with the pixel's own colour or codes.
std::vector<UiVertex> pixelQuads(Uint32 w, Uint32 h, const std::vector<ShaderColor>& colors) {
    std::vector<UiVertex> v;
    for (Uint32 y = 0; y < h; ++y) {
        for (Uint32 x = 0; x < w; ++x) {
            const ShaderColor& c = colors[y * w + x];
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
            const float corners[6][2] = {{x0, y0}, {x0 + 1, y0}, {x0, y0 + 1}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
            for (const auto& p : corners) v.push_back({p[0], p[1], u, t, {c[0], c[1], c[2], c[3]}});
        }
    }
    return v;
}

class UiShaderGpuTest : public ShaderGpuTest {
protected:
    static constexpr Uint32 W = 32, H = 8;

    std::vector<std::uint32_t> run(const char* fragment, Uint32 uniforms, const std::vector<std::uint32_t>& frame,
                                   const std::vector<ShaderColor>& colors) {
        SDL_GPUShader* vs = gpu_.shader("ui_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 1);
        SDL_GPUShader* fs = gpu_.shader(fragment, SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, uniforms);
        if (!vs || !fs) return {};
        const std::vector<SDL_GPUVertexAttribute> attributes = {
            {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
            {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 8},
            {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 16},
        };
        SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, kRgba8, attributes, sizeof(UiVertex));
        SDL_GPUTexture* copy = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, frame);
        SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
        SDL_GPUSampler* sampler = gpu_.nearestSampler();
        const auto quads = pixelQuads(W, H, colors);
        SDL_GPUBuffer* vertices =
            gpu_.vertexBuffer(quads.data(), static_cast<Uint32>(quads.size() * sizeof(UiVertex)));
        if (!pipeline || !copy || !target || !sampler || !vertices) return {};
        const float size[2] = {static_cast<float>(W), static_cast<float>(H)};
        const float texel[2] = {1.0f / static_cast<float>(W), 0.0f};
        const bool ok = gpu_.render(target, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUBufferBinding vb{vertices, 0};
            SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
            SDL_GPUTextureSamplerBinding binding{copy, sampler};
            SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
            SDL_PushGPUVertexUniformData(cmd, 0, size, sizeof size);
            if (uniforms > 0) SDL_PushGPUFragmentUniformData(cmd, 0, texel, sizeof texel);
            SDL_DrawGPUPrimitives(pass, static_cast<Uint32>(quads.size()), 1, 0, 0);
        });
        return ok ? gpu_.download(target, W, H) : std::vector<std::uint32_t>{};
    }

    std::vector<std::uint32_t> randomFrame(std::mt19937& random) {
        std::vector<std::uint32_t> frame(W * H);
        for (auto& p : frame) p = static_cast<std::uint32_t>(random()) | 0xFF000000u;
        return frame;
    }
};

TEST_F(UiShaderGpuTest, NoiseShaderMatchesTheCpuReference) {
    std::mt19937 random(21);
    const auto frame = randomFrame(random);
    std::vector<ShaderColor> colors(W * H);
    for (auto& c : colors) {
        if (random() % 3 == 0) {  // a finished pixel
            c = {static_cast<float>(random() % 256) / 255.0f, static_cast<float>(random() % 256) / 255.0f,
                 static_cast<float>(random() % 256) / 255.0f, 0.25f};
        } else {
            c = {static_cast<float>(random() % 32), static_cast<float>(random() % 64), static_cast<float>(random() % 32),
                 1.0f};
        }
    }
    const auto out = run("ui_noise", 0, frame, colors);
    ASSERT_EQ(out.size(), frame.size()) << SDL_GetError();
    for (Uint32 p = 0; p < W * H; ++p) {
        ASSERT_EQ(out[p], uiNoisePixel(frame[p], colors[p])) << "pixel " << p;
    }
}

TEST_F(UiShaderGpuTest, ShiftShaderMatchesTheCpuReference) {
    std::mt19937 random(5);
    const auto frame = randomFrame(random);
    std::vector<ShaderColor> codes(W * H);
    for (Uint32 p = 0; p < W * H; ++p) {
        // The first pixels pin the edge cases: nothing, a plain copy, a copy of the left pixel.
        if (p == 0) codes[p] = {0, 0, 0, 0};
        if (p == 1) codes[p] = {static_cast<float>(0xFFFFu | 32u << 16), 0, 0, 0};
        if (p == 2) codes[p] = {0, static_cast<float>(0xFFFFu | 32u << 16 | 1u << 22), 0, 0};
        if (p < 3) continue;
        for (auto& c : codes[p]) {
            if (random() % 4 == 0) continue;  // an empty code
            const std::uint32_t mask = static_cast<std::uint32_t>(random()) & 0xFFFFu;
            const std::uint32_t shift = static_cast<std::uint32_t>(random() % 64);
            const std::uint32_t left = static_cast<std::uint32_t>(random() % 2);
            c = static_cast<float>(mask | shift << 16 | left << 22);
        }
    }
    const auto out = run("ui_shift", 1, frame, codes);
    ASSERT_EQ(out.size(), frame.size()) << SDL_GetError();
    for (Uint32 p = 0; p < W * H; ++p) {
        // The sampler clamps at the left edge, so the first pixel of a row reads itself.
        const std::uint32_t left = p % W == 0 ? frame[p] : frame[p - 1];
        ASSERT_EQ(out[p], uiShiftPixel(frame[p], left, codes[p])) << "pixel " << p;
    }
    EXPECT_EQ(out[0], 0xFF000000u);
}

struct SsaoUniforms {
    float frame[4], projection[4], fade[4];
};

TEST_F(ShaderGpuTest, OcclusionIsExactlyOneOnBackgroundAndBeyondTheFadeEnd) {
    constexpr Uint32 W = 16, H = 16;
    std::vector<std::uint32_t> depth(W * H, 0);  // 0.0f: nothing drawn
    const float far = 1000.0f;
    std::uint32_t farBits = 0;
    std::memcpy(&farBits, &far, 4);
    for (Uint32 p = 0; p < W * H / 2; ++p) depth[p] = farBits;  // top half at the fade end
    SDL_GPUShader* vs = gpu_.shader("screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* occlusion = gpu_.shader("ssao_occlusion", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, 1);
    SDL_GPUShader* composite = gpu_.shader("ssao_composite", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 0, 0);
    ASSERT_TRUE(vs && occlusion && composite) << SDL_GetError();
    SDL_GPUGraphicsPipeline* occlusionPipeline = gpu_.pipeline(vs, occlusion, kRgba8);
    SDL_GPUGraphicsPipeline* compositePipeline = gpu_.pipeline(vs, composite, kRgba8);
    SDL_GPUTexture* depthTexture =
        gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    SDL_GPUTexture* ao = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(occlusionPipeline && compositePipeline && depthTexture && ao && target && sampler) << SDL_GetError();

    const SsaoUniforms u{{16, 16, 22, 1.1f}, {12, 12, 8, 8}, {100, far, 0.4f, 0.004f}};
    ASSERT_TRUE(gpu_.render(ao, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
        SDL_BindGPUGraphicsPipeline(pass, occlusionPipeline);
        SDL_GPUTextureSamplerBinding binding{depthTexture, sampler};
        SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
        SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }));
    for (std::uint32_t p : gpu_.download(ao, W, H)) ASSERT_EQ(p, 0xFFFFFFFFu);

    // The composite leaves pixels where nothing was drawn at exactly 1 too.
    std::fill(depth.begin(), depth.end(), 0u);
    SDL_GPUTexture* empty = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(gpu_.render(target, [&](SDL_GPUCommandBuffer*, SDL_GPURenderPass* pass) {
        SDL_BindGPUGraphicsPipeline(pass, compositePipeline);
        SDL_GPUTextureSamplerBinding bindings[2] = {{ao, sampler}, {empty, sampler}};
        SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }));
    for (std::uint32_t p : gpu_.download(target, W, H)) ASSERT_EQ(p, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace velmora::render
