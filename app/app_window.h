#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/imgui_layer.h"

namespace velmora::debug {

// The program's one window with its GPU device and the debug overlay.
struct AppWindow {
    SDL_Window* window = nullptr;
    SDL_GPUDevice* device = nullptr;
    ImGuiLayer overlay;

    bool init(const char* title, int width, int height);
    void shutdown();
};

// The resource counts a built-in shader is created with (never storage textures).
struct ShaderResources {
    std::uint32_t samplers = 0;
    std::uint32_t storageBuffers = 0;
    std::uint32_t uniformBuffers = 0;
};

// Full-screen mode sizes of the window's display (the primary display without a window),
// in SDL's order; the desktop size in the outputs (0, 0 when SDL gives none).
std::vector<std::pair<int, int>> windowDisplaySizes(SDL_Window* window, int* desktopWidth, int* desktopHeight);
// SDL's driver name as people know it; empty without a device or a name.
std::string gpuDriverName(SDL_GPUDevice* device);
std::string gpuDriverDisplayName(std::string_view sdlName);
void applyWindowResolution(SDL_Window* window, int width, int height);

// One-shot uploads: each makes, submits and releases its own transfer buffer, without
// waiting for the GPU. The results belong to the caller.
SDL_GPUTexture* uploadRgbaTexture(SDL_GPUDevice* device, int width, int height, const std::vector<std::uint8_t>& bytes);
SDL_GPUBuffer* uploadBuffer(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, const void* bytes,
                            std::uint32_t size);
bool updateBuffer(SDL_GPUDevice* device, SDL_GPUBuffer* buffer, const void* bytes, std::uint32_t size);

// Reads an RGBA8 texture back (waits for the GPU); empty on failure.
std::vector<std::uint8_t> downloadRgbaTexture(SDL_GPUDevice* device, SDL_GPUTexture* texture, std::uint32_t width,
                                              std::uint32_t height);

// The built-in shader of that name for that stage; none with the reason in SDL's error text.
SDL_GPUShader* createGpuShader(SDL_GPUDevice* device, std::string_view name, SDL_GPUShaderStage stage,
                               const ShaderResources& resources);

}  // namespace velmora::debug
