/*
 * Clears an 8 by 4 RGBA8 offscreen texture to a fixed colour with a render pass that draws
 * nothing, then reads it back and checks every pixel. It also checks that the fixture really chose
 * the Vulkan driver.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "tests/stack/gpu_fixture.h"

namespace velmora {
namespace {

using GpuClear = testkit::GpuFixture;

TEST_F(GpuClear, ClearsAnOffscreenTextureAndReadsItBack) {
    EXPECT_STREQ(SDL_GetGPUDeviceDriver(device), "vulkan");
    SDL_GPUTexture* target = makeTarget(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, 8, 4);
    ASSERT_NE(target, nullptr) << SDL_GetError();

    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device);
    ASSERT_NE(cmd, nullptr) << SDL_GetError();
    SDL_GPUColorTargetInfo color{};
    color.texture = target;
    // In a UNORM format, 0.25 becomes 0.25 × 255 = 63.75, which is stored as 64, so the blue check
    // allows an error of 1.
    color.clear_color = SDL_FColor{1.0f, 0.0f, 0.25f, 1.0f};
    color.load_op = SDL_GPU_LOADOP_CLEAR;
    color.store_op = SDL_GPU_STOREOP_STORE;
    // The pass has no draws. LOADOP_CLEAR alone fills the texture, and STOREOP_STORE keeps the
    // result once the pass ends.
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(cmd, &color, 1, nullptr);
    ASSERT_NE(pass, nullptr) << SDL_GetError();
    SDL_EndGPURenderPass(pass);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd)) << SDL_GetError();

    const auto pixels = readBack(target, 8, 4);
    // 8 × 4 pixels at 4 bytes each gives 128 bytes.
    ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 0], 255);
        EXPECT_EQ(pixels[i + 1], 0);
        EXPECT_NEAR(pixels[i + 2], 64, 1);
        EXPECT_EQ(pixels[i + 3], 255);
    }
    SDL_ReleaseGPUTexture(device, target);
}

}  // namespace
}  // namespace velmora
