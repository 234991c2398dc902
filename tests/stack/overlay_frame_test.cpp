/*
 * Renders one Dear ImGui frame through the SDL3 platform and SDL GPU renderer back ends into an
 * offscreen RGBA texture, then reads the texture back and checks pixels inside and outside the
 * overlay's window. The fixture supplies the device, the window, makeTarget and readBack. The
 * order matters: the context, then the platform and renderer back ends, then both back ends'
 * NewFrame before ImGui::NewFrame, and draw data prepared before the render pass opens. Teardown
 * runs in reverse once the GPU is idle.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>

#include "tests/stack/gpu_fixture.h"

namespace velmora {
namespace {

using OverlayFrame = testkit::GpuFixture;

// One overlay frame through the SDL3 platform and SDL GPU renderer back ends, drawn into
// an offscreen target: the overlay's window must leave pixels that are not the clear colour.
TEST_F(OverlayFrame, DrawsAnImGuiFrameThroughTheSdlGpuBackEnds) {
    constexpr std::uint32_t kW = 320, kH = 240;
    SDL_GPUTexture* target = makeTarget(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, kW, kH);
    ASSERT_NE(target, nullptr) << SDL_GetError();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file, ImGui neither loads nor saves window positions, so the layout comes only
    // from this test.
    io.IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplSDL3_InitForSDLGPU(window));
    ImGui_ImplSDLGPU3_InitInfo init{};
    init.Device = device;
    init.ColorTargetFormat = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    init.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
    ASSERT_TRUE(ImGui_ImplSDLGPU3_Init(&init));

    ImGui_ImplSDLGPU3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    // ImGui_ImplSDL3_NewFrame sets the display size from the window, so it is overridden
    // afterwards to match the 320 x 240 target.
    io.DisplaySize = ImVec2(float(kW), float(kH));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("Overlay");
    ImGui::Text("Clock: deterministic");
    ImGui::End();
    ImGui::Render();
    ImDrawData* draw = ImGui::GetDrawData();
    ASSERT_GT(draw->TotalVtxCount, 0);

    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device);
    // Uploads the vertex and index buffers on this command buffer; it must run before the render
    // pass begins.
    ImGui_ImplSDLGPU3_PrepareDrawData(draw, cmd);
    SDL_GPUColorTargetInfo color{};
    color.texture = target;
    color.clear_color = SDL_FColor{0, 0, 0, 1};
    color.load_op = SDL_GPU_LOADOP_CLEAR;
    color.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(cmd, &color, 1, nullptr);
    ImGui_ImplSDLGPU3_RenderDrawData(draw, cmd, pass);
    SDL_EndGPURenderPass(pass);
    ASSERT_TRUE(SDL_SubmitGPUCommandBuffer(cmd)) << SDL_GetError();

    const auto pixels = readBack(target, kW, kH);
    ASSERT_EQ(pixels.size(), std::size_t(kW) * kH * 4);
    auto at = [&](int x, int y) { return pixels.data() + (std::size_t(y) * kW + x) * 4; };
    // The window spans x 10..210 and y 10..110, so (100, 60) lies inside it, while (300, 220)
    // keeps the black clear colour.
    const std::uint8_t* inside = at(100, 60);
    const std::uint8_t* outside = at(300, 220);
    EXPECT_GT(inside[0] + inside[1] + inside[2], 0) << "the overlay window was not drawn";
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);

    // Waits until the submitted work finishes, so the back ends do not release buffers the GPU may
    // still be reading.
    SDL_WaitForGPUIdle(device);
    ImGui_ImplSDLGPU3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_ReleaseGPUTexture(device, target);
}

}  // namespace
}  // namespace velmora
