/*
 * Tests AppWindow and the GPU helpers used with it in a real window. The tests cover opening,
 * shutting down and reopening; shader lookup by name; texture and buffer uploads read back from
 * the GPU; display sizes and resolution changes; and overlay frames with and without visible
 * windows. A few pure helpers, the FPS figure and driver display names, are tested without a
 * window. The fixture first probes whether any GPU device can be made and tears that probe and SDL
 * down again, so machines without a device skip. Only then does app.init run, and TearDown pairs
 * it with app.shutdown.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_window.h"
#include "app/imgui_layer.h"
#include "tests/app/log_capture.h"
#include "tests/support/gpu_skip.h"

namespace velmora::debug {
namespace {

// The program's window and GPU device on a display (Xvfb on CI, Mesa's software Vulkan).
// Skips, saying why, only when no device can be made here.
class WindowFixture : public ::testing::Test {
protected:
    // Accepts either an X or a Wayland display, unlike the movie fixture which needs X.
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip("no video device: ", SDL_GetError());
        // The probe asks for a device taking SPIR-V or MSL shaders, with debug mode off. Its error
        // text is copied before SDL_Quit so the skip message still carries it.
        SDL_GPUDevice* probe = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, false, nullptr);
        if (!probe) {
            const std::string why = SDL_GetError();
            SDL_Quit();
            GTEST_SKIP() << testkit::gpuSkip("no GPU device can be made here: ", why);
        }
        SDL_DestroyGPUDevice(probe);
        // The probe leaves no device or SDL state behind before app.init runs.
        SDL_Quit();
        ASSERT_TRUE(app.init("Velmora - The Sorvane", 320, 240)) << SDL_GetError();
    }
    void TearDown() override { app.shutdown(); }

    AppWindow app;
};

// Shutdown must null the window and device and clear overlay.ready. Init must then succeed again,
// and TearDown's shutdown follows that second init.
TEST_F(WindowFixture, OpensWithTheOverlayReadyAndShutsDownTwice) {
    EXPECT_NE(app.window, nullptr);
    EXPECT_NE(app.device, nullptr);
    EXPECT_TRUE(app.overlay.ready);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(app.window)), "Velmora - The Sorvane");
    EXPECT_TRUE(SDL_GetWindowFlags(app.window) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(gpuDriverName(app.device).empty());
    app.shutdown();
    EXPECT_EQ(app.window, nullptr);
    EXPECT_EQ(app.device, nullptr);
    EXPECT_FALSE(app.overlay.ready);
    ASSERT_TRUE(app.init("again", 200, 100)) << SDL_GetError();
}

// An unknown name yields nullptr with an exact SDL error text. The named shaders are only built
// when the device accepts SPIR-V.
TEST_F(WindowFixture, ShadersAreFoundByNameAndSpirvIsPreferred) {
    SDL_GPUShader* unknown = createGpuShader(app.device, "nope", SDL_GPU_SHADERSTAGE_VERTEX, {});
    EXPECT_EQ(unknown, nullptr);
    EXPECT_STREQ(SDL_GetError(), "GPU shaders: unknown shader nope");

    if (SDL_GetGPUShaderFormats(app.device) & SDL_GPU_SHADERFORMAT_SPIRV) {
        SDL_GPUShader* vs = createGpuShader(app.device, "screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, {});
        EXPECT_NE(vs, nullptr) << SDL_GetError();
        if (vs) SDL_ReleaseGPUShader(app.device, vs);
        SDL_GPUShader* fs = createGpuShader(app.device, "ui_color", SDL_GPU_SHADERSTAGE_FRAGMENT, {0, 0, 1});
        EXPECT_NE(fs, nullptr) << SDL_GetError();
        if (fs) SDL_ReleaseGPUShader(app.device, fs);
    }
}

// The odd 7 x 5 size checks uploads whose rows are not a round size. The bytes i x 37 + 11,
// wrapping at 256, differ from their neighbours, so any misplaced byte shows in the comparison.
TEST_F(WindowFixture, TextureUploadRoundTrips) {
    constexpr int kW = 7, kH = 5;
    std::vector<std::uint8_t> pixels(kW * kH * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 37 + 11);
    SDL_GPUTexture* texture = uploadRgbaTexture(app.device, kW, kH, pixels);
    ASSERT_NE(texture, nullptr) << SDL_GetError();
    EXPECT_EQ(downloadRgbaTexture(app.device, texture, kW, kH), pixels);
    SDL_ReleaseGPUTexture(app.device, texture);

    // A vector one byte short of width x height x 4 is refused, as is a zero width.
    std::vector<std::uint8_t> shortBytes(kW * kH * 4 - 1);
    EXPECT_EQ(uploadRgbaTexture(app.device, kW, kH, shortBytes), nullptr) << "a short pixel vector is refused";
    EXPECT_EQ(uploadRgbaTexture(app.device, 0, kH, {}), nullptr);
}

// A 16-byte vertex buffer is overwritten with 8 bytes. Only its first two words may change, and a
// zero-size update is rejected with false.
TEST_F(WindowFixture, BufferUploadAndUpdate) {
    const std::uint32_t first[4] = {1, 2, 3, 4};
    SDL_GPUBuffer* buffer = uploadBuffer(app.device, SDL_GPU_BUFFERUSAGE_VERTEX, first, sizeof first);
    ASSERT_NE(buffer, nullptr) << SDL_GetError();
    const std::uint32_t second[2] = {9, 8};
    EXPECT_TRUE(updateBuffer(app.device, buffer, second, sizeof second));
    EXPECT_FALSE(updateBuffer(app.device, buffer, second, 0));

    // Read the buffer back: the update replaced only its start.
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    info.size = sizeof first;
    SDL_GPUTransferBuffer* down = SDL_CreateGPUTransferBuffer(app.device, &info);
    ASSERT_NE(down, nullptr);
    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(app.device);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUBufferRegion from{buffer, 0, sizeof first};
    SDL_GPUTransferBufferLocation to{down, 0};
    SDL_DownloadFromGPUBuffer(copy, &from, &to);
    SDL_EndGPUCopyPass(copy);
    // The download only completes once the GPU runs the command buffer, so the fence is waited on
    // before the transfer buffer is mapped.
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    ASSERT_NE(fence, nullptr);
    ASSERT_TRUE(SDL_WaitForGPUFences(app.device, true, &fence, 1));
    const auto* mapped = static_cast<const std::uint32_t*>(SDL_MapGPUTransferBuffer(app.device, down, false));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 9u);
    EXPECT_EQ(mapped[1], 8u);
    EXPECT_EQ(mapped[2], 3u);
    EXPECT_EQ(mapped[3], 4u);
    // Released in reverse order of use: unmap first, then the fence, the transfer buffer and the
    // buffer itself.
    SDL_UnmapGPUTransferBuffer(app.device, down);
    SDL_ReleaseGPUFence(app.device, fence);
    SDL_ReleaseGPUTransferBuffer(app.device, down);
    SDL_ReleaseGPUBuffer(app.device, buffer);
}

// With a null window, windowDisplaySizes reports the primary display's desktop mode.
TEST_F(WindowFixture, DisplaySizesAndResolutionChanges) {
    int w = -1, h = -1;
    windowDisplaySizes(nullptr, &w, &h);
    const SDL_DisplayMode* primary = SDL_GetDesktopDisplayMode(SDL_GetPrimaryDisplay());
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(w, primary->w);
    EXPECT_EQ(h, primary->h);

    testkit::LogCapture log;
    int before_w = 0, before_h = 0;
    SDL_GetWindowSize(app.window, &before_w, &before_h);
    // A zero width, a negative height and a null window are each ignored: the size stays the same
    // and nothing is logged. SDL_SyncWindow waits for pending window changes before the size is
    // read back.
    applyWindowResolution(app.window, 0, 480);
    applyWindowResolution(app.window, 640, -1);
    applyWindowResolution(nullptr, 640, 480);
    SDL_SyncWindow(app.window);
    int after_w = 0, after_h = 0;
    SDL_GetWindowSize(app.window, &after_w, &after_h);
    EXPECT_EQ(after_w, before_w);
    EXPECT_EQ(after_h, before_h);
    EXPECT_TRUE(log.lines().empty());
    applyWindowResolution(app.window, 400, 300);
    EXPECT_EQ(log.count("info", "Window: 400 x 300"), 1);
}

TEST_F(WindowFixture, HiddenOverlayStillRunsFramesButDrawsNoWindow) {
    ImGuiLayer& overlay = app.overlay;
    // Runs one overlay frame with the given visibility and prepares it into a fresh command
    // buffer. It then counts ImGui's draw lists and cancels the buffer, so nothing is ever
    // submitted.
    const auto windowsAfterFrame = [&](bool visible) {
        overlay.visible = visible;
        overlay.newFrame(16.0f);
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(app.device);
        overlay.prepare(cmd);
        const int lists = ImGui::GetDrawData()->CmdListsCount;
        SDL_CancelGPUCommandBuffer(cmd);
        return lists;
    };
    EXPECT_EQ(windowsAfterFrame(false), 0);
    windowsAfterFrame(true);  // a new window measures itself on its first frame, unseen
    EXPECT_GT(windowsAfterFrame(true), 0);
    EXPECT_EQ(windowsAfterFrame(false), 0);
    // A minimised turn ends the frame without drawing; the next one works normally.
    overlay.newFrame(16.0f);
    // After newFrame, skip() ends the frame without drawing, and the next frame must still produce
    // draw lists.
    overlay.skip();
    EXPECT_GT(windowsAfterFrame(true), 0);
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    overlay.visible = false;
    // Nothing is asserted here: the call only has to return while the overlay is hidden.
    overlay.processEvent(event);  // a hidden overlay still sees events
}

// Turns milliseconds per frame into frames per second: 20 ms gives 1000 / 20 = 50. Zero or
// negative times give 0 instead of a division.
TEST(Overlay, FpsFigure) {
    EXPECT_EQ(overlayFps(0.0f), 0.0f);
    EXPECT_EQ(overlayFps(-3.0f), 0.0f);
    EXPECT_EQ(overlayFps(20.0f), 50.0f);
}

// Known driver names map to display names, an unknown one comes back unchanged, and a null device
// gives an empty string.
TEST(GpuDriverName, PeopleNames) {
    EXPECT_EQ(gpuDriverDisplayName("direct3d12"), "Direct3D 12");
    EXPECT_EQ(gpuDriverDisplayName("vulkan"), "Vulkan");
    EXPECT_EQ(gpuDriverDisplayName("metal"), "Metal");
    EXPECT_EQ(gpuDriverDisplayName("private"), "private");
    EXPECT_EQ(gpuDriverName(nullptr), "");
}

}  // namespace
}  // namespace velmora::debug
