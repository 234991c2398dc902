/*
 * Brings up SDL video and gamepad support, one resizable window, a GPU device claimed for that
 * window and the ImGui overlay, in that order. init stops at the first stage that fails and leaves
 * what it already made in place. shutdown checks each pointer before releasing it, so it undoes a
 * partial start as well as a full one. The free helpers list the display's full-screen sizes, turn
 * SDL's GPU driver names into readable ones, and resize or re-mode the window.
 */
#include "app/app_window.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <string>

namespace velmora::debug {

bool AppWindow::init(const char* title, int width, int height) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        spdlog::error("SDL_Init: {}", SDL_GetError());
        return false;
    }
    window = SDL_CreateWindow(title, width, height, SDL_WINDOW_RESIZABLE);
    if (!window) {
        spdlog::error("SDL_CreateWindow: {}", SDL_GetError());
        return false;
    }
    // Validation stays on as the design asks; it costs time, which benchmarks should note.
    device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, true, nullptr);
    // The device accepts SPIR-V or MSL shaders, so SDL can pick a Vulkan or Metal backend.
    // Claiming the window gives the device a swapchain for it, and a failure at either stage is
    // logged with SDL's last error.
    if (!device || !SDL_ClaimWindowForGPUDevice(device, window)) {
        spdlog::error("GPU: {}", SDL_GetError());
        return false;
    }
    // The driver name is fetched twice so that a null name logs as empty text instead of reaching
    // the formatter.
    spdlog::info("GPU: backend {}", SDL_GetGPUDeviceDriver(device) ? SDL_GetGPUDeviceDriver(device) : "");
    // The overlay needs both the window and the device that claimed it, so it is set up last.
    if (!overlay.init(window, device)) {
        spdlog::error("ImGui: initialization failed");
        return false;
    }
    return true;
}

void AppWindow::shutdown() {
    // The overlay goes first, while its device still exists. The window is released from the
    // device before the device is destroyed, and the device is destroyed before the window.
    overlay.shutdown();
    if (device) {
        if (window) SDL_ReleaseWindowFromGPUDevice(device, window);
        SDL_DestroyGPUDevice(device);
    }
    if (window) SDL_DestroyWindow(window);
    // With both pointers cleared, a second shutdown skips every SDL release.
    device = nullptr;
    window = nullptr;
    SDL_Quit();
}

std::vector<std::pair<int, int>> windowDisplaySizes(SDL_Window* window, int* desktopWidth, int* desktopHeight) {
    // Without a window, or when SDL cannot tell the window's display and returns 0, the primary
    // display is used.
    SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : 0;
    if (!display) display = SDL_GetPrimaryDisplay();
    // Either output may be null. Outputs start at 0, so a failed desktop-mode query leaves (0, 0).
    if (desktopWidth) *desktopWidth = 0;
    if (desktopHeight) *desktopHeight = 0;
    if (const SDL_DisplayMode* desktop = SDL_GetDesktopDisplayMode(display)) {
        if (desktopWidth) *desktopWidth = desktop->w;
        if (desktopHeight) *desktopHeight = desktop->h;
    }
    std::vector<std::pair<int, int>> sizes;
    int count = 0;
    // SDL returns one allocated array of mode pointers, freed here after each width and height is
    // copied. A null result leaves the list empty.
    if (SDL_DisplayMode** modes = SDL_GetFullscreenDisplayModes(display, &count)) {
        for (int i = 0; i < count; ++i) sizes.emplace_back(modes[i]->w, modes[i]->h);
        SDL_free(modes);
    }
    return sizes;
}

std::string gpuDriverDisplayName(std::string_view name) {
    if (name == "metal") return "Metal";
    if (name == "vulkan") return "Vulkan";
    if (name == "direct3d12") return "Direct3D 12";
    // Unknown names come back unchanged.
    return std::string(name);
}

std::string gpuDriverName(SDL_GPUDevice* device) {
    if (!device) return {};
    const char* name = SDL_GetGPUDeviceDriver(device);
    if (!name) return {};
    return gpuDriverDisplayName(name);
}

void applyWindowResolution(SDL_Window* window, int width, int height) {
    // A missing window or a non-positive size is ignored.
    if (!window || width <= 0 || height <= 0) return;
    // In full screen the display mode sets the size, so the closest mode the display offers
    // (high-density modes left out) is applied instead of the exact size. When no mode matches,
    // nothing changes.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_DisplayID display = SDL_GetDisplayForWindow(window);
        if (!display) display = SDL_GetPrimaryDisplay();
        SDL_DisplayMode mode{};
        if (SDL_GetClosestFullscreenDisplayMode(display, width, height, 0.0f, false, &mode))
            SDL_SetWindowFullscreenMode(window, &mode);
        return;
    }
    SDL_SetWindowSize(window, width, height);
    // A windowed resize also re-centres the window.
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    spdlog::info("Window: {} x {}", width, height);
}

}  // namespace velmora::debug
