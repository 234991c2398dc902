#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

// The small GPU helpers every renderer uses: one-shot uploads and the built-in shaders by
// name. They keep the host's namespace, where the window and device they serve live.
namespace velmora::debug {

// The resource counts a built-in shader is created with (never storage textures).
struct ShaderResources {
    std::uint32_t samplers = 0;
    std::uint32_t storageBuffers = 0;
    std::uint32_t uniformBuffers = 0;
};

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
