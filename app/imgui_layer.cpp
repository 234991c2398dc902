/*
 * Drives the Dear ImGui overlay. init creates the context and both back ends, and undoes what it
 * made if a step fails. The ready flag gates every other method, so calls before init or after a
 * failed init do nothing. Each frame runs processEvent for events and then newFrame. It then takes
 * either prepare and later draw inside the render pass, or skip to close a frame that is not
 * drawn.
 */
#include "app/imgui_layer.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>

#include <string>

#include "app/command_line.h"

namespace velmora::debug {

// 16.67 ms gives 60 fps; 0 or a negative time gives 0 instead of a division by zero or a negative
// rate.
float overlayFps(float elapsedMs) { return elapsedMs > 0.0f ? 1000.0f / elapsedMs : 0.0f; }

bool ImGuiLayer::init(SDL_Window* window, SDL_GPUDevice* gpu) {
    device = gpu;
    // The check is against the Dear ImGui this program is built with.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // With no ini file name, ImGui neither loads nor saves window layout.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // Only the context exists at this point, so only the context is destroyed.
    if (!ImGui_ImplSDL3_InitForSDLGPU(window)) {
        ImGui::DestroyContext();
        return false;
    }
    ImGui_ImplSDLGPU3_InitInfo info{};
    info.Device = gpu;
    // The overlay draws into the swapchain picture, so its pipeline must use the swapchain's
    // format.
    info.ColorTargetFormat = SDL_GetGPUSwapchainTextureFormat(gpu, window);
    info.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
    const bool ok = ImGui_ImplSDLGPU3_Init(&info);
    if (ok) {
        ready = true;
    } else {
        // Both back ends and the context are undone in reverse order of creation.
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
    }
    return ok;
}

void ImGuiLayer::shutdown() {
    if (!ready) return;
    // Waiting for idle keeps the back end's GPU resources from being released while submitted
    // commands still use them.
    SDL_WaitForGPUIdle(device);
    ImGui_ImplSDLGPU3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    ready = false;
}

void ImGuiLayer::processEvent(const SDL_Event& event) {
    if (ready) ImGui_ImplSDL3_ProcessEvent(&event);
}

void ImGuiLayer::newFrame(float elapsedMs) {
    if (!ready) return;
    ImGui_ImplSDLGPU3_NewFrame();
    ImGui_ImplSDL3_NewFrame();
    ImGui::NewFrame();
    // The frame was started even while hidden, so prepare or skip always has a frame to end.
    if (!visible) return;
    ImGui::Begin("new-velmora");
    // The version is made into a std::string so that c_str() can feed the %s format.
    const std::string version(engineVersion());
    ImGui::Text("Version: %s", version.c_str());
    ImGui::Text("Frame: %.2f ms (%.0f fps)", double(elapsedMs), double(overlayFps(elapsedMs)));
    ImGui::TextDisabled("F1: show / hide");
    ImGui::End();
}

void ImGuiLayer::prepare(SDL_GPUCommandBuffer* commandBuffer) {
    if (!ready) return;
    // Render closes the frame; its draw data is uploaded here, before the pass in which draw
    // records it.
    ImGui::Render();
    ImGui_ImplSDLGPU3_PrepareDrawData(ImGui::GetDrawData(), commandBuffer);
}

void ImGuiLayer::skip() {
    // Ends the frame without rendering so the next NewFrame starts from a closed frame.
    if (ready) ImGui::EndFrame();
}

void ImGuiLayer::draw(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass) {
    if (!ready) return;
    ImGui_ImplSDLGPU3_RenderDrawData(ImGui::GetDrawData(), commandBuffer, pass);
}

}  // namespace velmora::debug
