#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/imgui_layer.h"
#include "render/gpu_helpers.h"

namespace velmora::debug {

// The program's one window with its GPU device and the debug overlay.
struct AppWindow {
    SDL_Window* window = nullptr;
    SDL_GPUDevice* device = nullptr;
    ImGuiLayer overlay;

    bool init(const char* title, int width, int height);
    void shutdown();
};

// Full-screen mode sizes of the window's display (the primary display without a window),
// in SDL's order; the desktop size in the outputs (0, 0 when SDL gives none).
std::vector<std::pair<int, int>> windowDisplaySizes(SDL_Window* window, int* desktopWidth, int* desktopHeight);
// SDL's driver name as people know it; empty without a device or a name.
std::string gpuDriverName(SDL_GPUDevice* device);
std::string gpuDriverDisplayName(std::string_view sdlName);
void applyWindowResolution(SDL_Window* window, int width, int height);

}  // namespace velmora::debug
