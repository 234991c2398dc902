/*
 * Gives GPU tests a hidden 64 by 64 window claimed by a Vulkan GPU device, plus helpers to create
 * a render target and copy a texture back to memory. SetUp skips the test with a reason when
 * neither video nor a Vulkan device is available. TearDown releases whatever SetUp managed to
 * create, in reverse order. readBack waits on a fence, so it returns only after the GPU has
 * finished the copy.
 */
#include "tests/stack/gpu_fixture.h"

#include "tests/support/gpu_skip.h"

namespace velmora::testkit {

void GpuFixture::SetUp() {
    // A machine with no display cannot run these tests, so this case skips the test instead of
    // failing it.
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        GTEST_SKIP() << gpuSkip("no video device (is a display such as Xvfb running?): ", SDL_GetError());
    }
    window = SDL_CreateWindow("Velmora GPU check", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Asks only for SPIR-V shaders, with debug mode off, and names the vulkan driver so that no
    // other back end is picked.
    device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, "vulkan");
    if (!device) GTEST_SKIP() << gpuSkip("no Vulkan GPU device can be made here: ", SDL_GetError());
    ASSERT_TRUE(SDL_ClaimWindowForGPUDevice(device, window)) << SDL_GetError();
}

void GpuFixture::TearDown() {
    // TearDown also runs after a skip or a failed assertion in SetUp, so each handle is checked
    // first. The window is released from the device before the device is destroyed.
    if (device) {
        if (window) SDL_ReleaseWindowFromGPUDevice(device, window);
        SDL_DestroyGPUDevice(device);
    }
    if (window) SDL_DestroyWindow(window);
    // Pairs with the SDL_Init in SetUp, so each test starts SDL afresh.
    SDL_Quit();
}

SDL_GPUTexture* GpuFixture::makeTarget(SDL_GPUTextureFormat format, std::uint32_t width, std::uint32_t height) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    // COLOR_TARGET lets a render pass clear or draw into the texture; SAMPLER also allows shaders
    // to read it.
    info.usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    return SDL_CreateGPUTexture(device, &info);
}

std::vector<std::uint8_t> GpuFixture::readBack(SDL_GPUTexture* texture, std::uint32_t width, std::uint32_t height) {
    // Assumes 4 bytes per pixel, as in RGBA8; for example, 8 × 4 gives 128 bytes.
    const std::uint32_t size = width * height * 4;
    SDL_GPUTransferBufferCreateInfo tbInfo{};
    tbInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    tbInfo.size = size;
    SDL_GPUTransferBuffer* tb = SDL_CreateGPUTransferBuffer(device, &tbInfo);
    // An empty result signals failure, and callers see it as a size mismatch.
    if (!tb) return {};

    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTextureRegion region{};
    region.texture = texture;
    region.w = width;
    region.h = height;
    region.d = 1;
    SDL_GPUTextureTransferInfo dst{};
    dst.transfer_buffer = tb;
    // Fields left at zero copy the whole texture from its origin, mip level 0 and layer 0, tightly
    // packed at the start of the buffer.
    SDL_DownloadFromGPUTexture(copy, &region, &dst);
    SDL_EndGPUCopyPass(copy);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    std::vector<std::uint8_t> pixels;
    // Mapping before the fence signals could read the buffer before the download finishes. A
    // failed wait or map leaves the result empty.
    if (fence && SDL_WaitForGPUFences(device, true, &fence, 1)) {
        const auto* mapped = static_cast<const std::uint8_t*>(SDL_MapGPUTransferBuffer(device, tb, false));
        if (mapped) {
            pixels.assign(mapped, mapped + size);
            SDL_UnmapGPUTransferBuffer(device, tb);
        }
    }
    // The fence and the transfer buffer are released on every path once they exist.
    if (fence) SDL_ReleaseGPUFence(device, fence);
    SDL_ReleaseGPUTransferBuffer(device, tb);
    return pixels;
}

}  // namespace velmora::testkit
