/*
 * Tests the film grain and ambient occlusion post effects. It checks their pure uniform and index
 * helpers, then draws with each renderer on a real GPU device and downloads the target to compare
 * pixels. Both GPU tests go through the PostEffectsGpu fixture, which skips when no device exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/post_effects.h"
#include "render/shader_reference.h"
#include "tests/render/gpu_harness.h"
#include "tests/support/gpu_skip.h"

namespace velmora::debug {
namespace {

constexpr SDL_GPUTextureFormat kRgba8 = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;

TEST(PostEffects, SampleCountsAndGrainUniforms) {
    const struct {
        int samples, index;
    } counts[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 3}, {16, 3}, {-4, 0}};
    for (const auto& c : counts) EXPECT_EQ(SsaoRenderer::compositeIndex(c.samples), c.index) << c.samples;

    // Level 2 gives strength 0.03 and level 3 gives 0.05. Among the heights tried, only 1440
    // raises the cell size to 2.
    EXPECT_EQ(FilmGrainRenderer::uniforms(720, 2, 9).strength, 0.03f);
    EXPECT_EQ(FilmGrainRenderer::uniforms(720, 1, 9).cell, 1.0f);
    EXPECT_EQ(FilmGrainRenderer::uniforms(360, 3, 9).cell, 1.0f);
    EXPECT_EQ(FilmGrainRenderer::uniforms(1440, 3, 9).cell, 2.0f);
    EXPECT_EQ(FilmGrainRenderer::uniforms(1440, 3, 9).strength, 0.05f);
    EXPECT_EQ(filmGrainSeed(1000), 30u);
    EXPECT_EQ(filmGrainSeed(33), 0u);

    // The packed array puts width and height first and two constants next, then the six remaining
    // view values, then two more constants.
    const auto u = SsaoRenderer::uniforms({640, 480, 500, 400, 320, 240, 100, 200});
    const std::array<float, 12> want{640, 480, 22.0f, 1.1f, 500, 400, 320, 240, 100, 200, 0.4f, 0.004f};
    EXPECT_EQ(u, want);
}

class PostEffectsGpu : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gpu_.ready()) GTEST_SKIP() << testkit::gpuSkip("no GPU device to draw with: ", gpu_.reason());
    }
    // Runs `encode` in one command buffer and waits for it.
    template <typename Encode>
    void run(Encode&& encode) {
        // Each call uses its own command buffer, and waiting for the GPU to go idle ensures a
        // later download sees the finished draw.
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(gpu_.device());
        ASSERT_NE(cmd, nullptr);
        encode(cmd);
        ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd));
        SDL_WaitForGPUIdle(gpu_.device());
    }
    render::test::GpuHarness gpu_;
};

TEST_F(PostEffectsGpu, FilmGrainWritesTheGrainOfItsLevelAndLeavesTheTargetAloneOutsideTheLevels) {
    constexpr Uint32 W = 24, H = 16;
    std::vector<std::uint32_t> source(W * H);
    // The multiply-and-shift gives neighbouring pixels unrelated opaque colours, so a misplaced
    // grain offset would show.
    for (Uint32 i = 0; i < W * H; ++i) source[i] = 0xFF000000u | (i * 2654435761u >> 8 & 0x00FFFFFFu);
    // The constant sentinel shows whether apply wrote anything at all.
    const std::vector<std::uint32_t> sentinel(W * H, 0xFF112233u);
    SDL_GPUTexture* src = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, source);
    SDL_GPUTexture* target =
        gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER, sentinel);
    ASSERT_TRUE(src && target) << SDL_GetError();

    FilmGrainRenderer grain;
    std::string error;
    ASSERT_TRUE(grain.init(gpu_.device(), kRgba8, &error)) << error;
    // Levels 0, 4 and -1 all fall outside the grain levels, so none of the three runs may touch
    // the target.
    for (int level : {0, 4, -1}) run([&](SDL_GPUCommandBuffer* cmd) { grain.apply(cmd, src, target, W, H, level, 5); });
    EXPECT_EQ(gpu_.download(target, W, H), sentinel);

    run([&](SDL_GPUCommandBuffer* cmd) { grain.apply(cmd, src, target, W, H, 2, 77); });
    const auto out = gpu_.download(target, W, H);
    ASSERT_EQ(out.size(), source.size());
    for (Uint32 y = 0; y < H; ++y) {
        for (Uint32 x = 0; x < W; ++x) {
            const std::uint32_t s = source[y * W + x];
            // A little-endian RGBA8 texel keeps red in the lowest byte, so shifts of 0, 8 and 16
            // read red, green and blue.
            const render::ShaderColor colour{static_cast<float>(s & 0xFF) / 255.0f, static_cast<float>(s >> 8 & 0xFF) / 255.0f,
                                             static_cast<float>(s >> 16 & 0xFF) / 255.0f, 1.0f};
            // The CPU reference must get the same strength (0.03 for level 2), cell size and seed
            // that apply used.
            const auto want = render::filmGrainPixel(colour, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                     0.03f, 1.0f, 77);
            for (int c = 0; c < 3; ++c) {
                const int got = static_cast<int>(out[y * W + x] >> (8 * c) & 0xFF);
                // A tolerance of one level allows for the GPU rounding to bytes differently from
                // unormByte.
                ASSERT_NEAR(got, render::unormByte(want[static_cast<std::size_t>(c)]), 1) << x << "," << y;
            }
        }
    }
    grain.shutdown();
    // A second shutdown must be harmless.
    grain.shutdown();
}

TEST_F(PostEffectsGpu, OcclusionSkipsAnUnsetCameraAndKeepsItsTextureWhileTheSizeHolds) {
    constexpr Uint32 W = 16, H = 12;
    const std::vector<std::uint32_t> picture(W * H, 0xFF808080u);
    std::vector<std::uint32_t> depth(W * H);
    for (Uint32 i = 0; i < W * H; ++i) {
        // Depths run 50, 59, …, 104 and repeat every 7 pixels. The float's bits are copied into
        // the upload word for the R32_FLOAT texture.
        const float d = 50.0f + static_cast<float>(i % 7) * 9.0f;
        std::memcpy(&depth[i], &d, 4);
    }
    SDL_GPUTexture* target =
        gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER, picture);
    SDL_GPUTexture* linear = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    ASSERT_TRUE(target && linear) << SDL_GetError();

    SsaoRenderer ssao;
    std::string error;
    ASSERT_TRUE(ssao.init(gpu_.device(), kRgba8, &error)) << error;
    // A view with only its size set counts as an unset camera: apply must leave the picture as it
    // was and create no occlusion texture.
    SsaoRenderer::View unset;
    unset.width = W;
    unset.height = H;
    run([&](SDL_GPUCommandBuffer* cmd) { ssao.apply(cmd, linear, target, W, H, unset, 1); });
    EXPECT_EQ(gpu_.download(target, W, H), picture);
    EXPECT_EQ(ssao.occlusion, nullptr);

    const SsaoRenderer::View view{W, H, 12.0f, 12.0f, W / 2.0f, H / 2.0f, 400.0f, 800.0f};
    run([&](SDL_GPUCommandBuffer* cmd) { ssao.apply(cmd, linear, target, W, H, view, 1); });
    SDL_GPUTexture* first = ssao.occlusion;
    ASSERT_NE(first, nullptr);
    run([&](SDL_GPUCommandBuffer* cmd) { ssao.apply(cmd, linear, target, W, H, view, 1); });
    // The same size keeps the same occlusion texture rather than making a new one.
    EXPECT_EQ(ssao.occlusion, first);
    // The composite only ever darkens and keeps alpha.
    for (const std::uint32_t p : gpu_.download(target, W, H)) {
        // The picture starts at 0x80 grey, so any red above 0x80 would mean the composite
        // brightened it.
        EXPECT_LE(p & 0xFF, 0x80u);
        EXPECT_EQ(p >> 24, 0xFFu);
    }
    // A new size must reallocate the occlusion texture and record the new dimensions.
    ASSERT_TRUE(ssao.ensureOcclusion(W / 2, H / 2));
    EXPECT_EQ(ssao.occlusionWidth, W / 2);
    EXPECT_EQ(ssao.occlusionHeight, H / 2);
}

}  // namespace
}  // namespace velmora::debug
