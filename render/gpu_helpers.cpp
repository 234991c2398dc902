/*
 * Moves bytes between host memory and GPU resources through SDL's GPU API, and creates the
 * built-in shaders by name. Each upload first fills a mapped upload transfer buffer through
 * stagedCopy. A copy pass on a fresh command buffer then copies it into the texture or buffer, and
 * the transfer buffer is released as soon as the submit call returns, without waiting for the GPU.
 * The one read-back, downloadRgbaTexture, waits on a fence before mapping its download buffer.
 * Shader creation looks the name up in the generated table and picks SPIR-V or MSL code, depending
 * on which one the device accepts.
 */
#include "render/gpu_helpers.h"

#include <cstring>
#include <string>

#include "render/shaders/shader_table.h"

namespace velmora::debug {

namespace {

// Creates and fills an upload transfer buffer; none when it cannot be made or mapped.
SDL_GPUTransferBuffer* stagedCopy(SDL_GPUDevice* device, const void* bytes, std::uint32_t size) {
    // Upload usage lets the CPU write this buffer and a copy pass read it; its size equals the
    // byte count, so the memcpy below fills it exactly.
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = size;
    SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(device, &info);
    if (!transfer) return nullptr;
    // Mapped without cycling, since the buffer was just created and nothing else is using it.
    void* mapped = SDL_MapGPUTransferBuffer(device, transfer, false);
    if (!mapped) {
        // Released on a mapping failure, so callers only ever release a transfer buffer they
        // actually got back.
        SDL_ReleaseGPUTransferBuffer(device, transfer);
        return nullptr;
    }
    std::memcpy(mapped, bytes, size);
    // Unmapped before it is returned, so that a copy pass can read from it.
    SDL_UnmapGPUTransferBuffer(device, transfer);
    return transfer;
}

// Records one copy pass that copies size bytes from offset 0 of the transfer buffer to offset 0 of
// the buffer, then submits it. Returns false when no command buffer can be acquired or the submit
// fails; it never waits for the copy to finish.
bool submitBufferCopy(SDL_GPUDevice* device, SDL_GPUTransferBuffer* transfer, SDL_GPUBuffer* buffer,
                      std::uint32_t size) {
    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device);
    if (!cmd) return false;
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTransferBufferLocation from{};
    from.transfer_buffer = transfer;
    SDL_GPUBufferRegion to{};
    to.buffer = buffer;
    to.size = size;
    SDL_UploadToGPUBuffer(copy, &from, &to, false);
    SDL_EndGPUCopyPass(copy);
    return SDL_SubmitGPUCommandBuffer(cmd);
}

}  // namespace

// Creates a single-level, single-layer RGBA8 texture for sampling and fills it. Returns null on a
// null device, a non-positive size, a byte count other than width x height x 4, or any creation
// failure; for example, a 4x2 texture needs exactly 32 bytes.
SDL_GPUTexture* uploadRgbaTexture(SDL_GPUDevice* device, int width, int height, const std::vector<std::uint8_t>& bytes) {
    // The copy reads width x height x 4 bytes: a shorter vector would be read past its end.
    if (!device || width <= 0 || height <= 0 ||
        bytes.size() != std::uint64_t(std::uint32_t(width)) * std::uint32_t(height) * 4u || bytes.size() > UINT32_MAX)
        return nullptr;
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = std::uint32_t(width);
    info.height = std::uint32_t(height);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(device, &info);
    if (!texture) return nullptr;
    // The size checks above keep the byte count within 32 bits, so this narrowing cast is exact.
    SDL_GPUTransferBuffer* transfer = stagedCopy(device, bytes.data(), std::uint32_t(bytes.size()));
    if (!transfer) {
        SDL_ReleaseGPUTexture(device, texture);
        return nullptr;
    }
    // When no command buffer can be acquired, the copy is skipped and the new texture is still
    // returned.
    if (SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device)) {
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureTransferInfo from{};
        from.transfer_buffer = transfer;
        SDL_GPUTextureRegion to{};
        to.texture = texture;
        to.w = std::uint32_t(width);
        to.h = std::uint32_t(height);
        to.d = 1;
        SDL_UploadToGPUTexture(copy, &from, &to, false);
        SDL_EndGPUCopyPass(copy);
        SDL_SubmitGPUCommandBuffer(cmd);
    }
    // Released without waiting, as the header describes; the caller never sees the transfer
    // buffer.
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    return texture;
}

// Creates a buffer with the given usage and size and fills it in one upload. Returns null on a
// null device, null bytes, a zero size, or a creation or staging failure.
SDL_GPUBuffer* uploadBuffer(SDL_GPUDevice* device, SDL_GPUBufferUsageFlags usage, const void* bytes,
                            std::uint32_t size) {
    if (!device || !bytes || size == 0) return nullptr;
    SDL_GPUBufferCreateInfo info{};
    info.usage = usage;
    info.size = size;
    SDL_GPUBuffer* buffer = SDL_CreateGPUBuffer(device, &info);
    if (!buffer) return nullptr;
    SDL_GPUTransferBuffer* transfer = stagedCopy(device, bytes, size);
    if (!transfer) {
        SDL_ReleaseGPUBuffer(device, buffer);
        return nullptr;
    }
    submitBufferCopy(device, transfer, buffer, size);
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    return buffer;
}

// Overwrites the first size bytes of an existing buffer. Returns true once the copy has been
// submitted, not once it has finished.
bool updateBuffer(SDL_GPUDevice* device, SDL_GPUBuffer* buffer, const void* bytes, std::uint32_t size) {
    if (!device || !buffer || !bytes || size == 0) return false;
    SDL_GPUTransferBuffer* transfer = stagedCopy(device, bytes, size);
    if (!transfer) return false;
    const bool submitted = submitBufferCopy(device, transfer, buffer, size);
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    return submitted;
}

std::vector<std::uint8_t> downloadRgbaTexture(SDL_GPUDevice* device, SDL_GPUTexture* texture, std::uint32_t width,
                                              std::uint32_t height) {
    // Computed in 64 bits: 40000 x 40000 x 4 is 6.4e9, which is above UINT32_MAX, so it is refused
    // rather than wrapping to a small transfer size.
    const std::uint64_t size64 = std::uint64_t(width) * height * 4u;
    if (!device || !texture || size64 == 0 || size64 > UINT32_MAX) return {};
    const std::uint32_t size = std::uint32_t(size64);
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    info.size = size;
    SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(device, &info);
    if (!transfer) return {};
    std::vector<std::uint8_t> pixels;
    if (SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device)) {
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureRegion from{};
        from.texture = texture;
        from.w = width;
        from.h = height;
        from.d = 1;
        SDL_GPUTextureTransferInfo to{};
        to.transfer_buffer = transfer;
        SDL_DownloadFromGPUTexture(copy, &from, &to);
        SDL_EndGPUCopyPass(copy);
        // Unlike the uploads, this call waits: the transfer buffer only holds the pixels after the
        // GPU has finished the copy.
        SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        // Waits on the single fence; a failed wait or a failed mapping leaves pixels empty, which
        // the header defines as failure.
        if (fence && SDL_WaitForGPUFences(device, true, &fence, 1)) {
            if (const auto* mapped = static_cast<const std::uint8_t*>(SDL_MapGPUTransferBuffer(device, transfer, false))) {
                pixels.assign(mapped, mapped + size);
                SDL_UnmapGPUTransferBuffer(device, transfer);
            }
        }
        // The fence is released whether or not the wait succeeded.
        if (fence) SDL_ReleaseGPUFence(device, fence);
    }
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    return pixels;
}

// The name is checked before the device, so an unknown name is reported even when there is no
// device.
SDL_GPUShader* createGpuShader(SDL_GPUDevice* device, std::string_view name, SDL_GPUShaderStage stage,
                               const ShaderResources& resources) {
    const std::string nameText(name);
    const render::GeneratedShader* entry = render::findGeneratedShader(name);
    if (!entry) {
        SDL_SetError("GPU shaders: unknown shader %s", nameText.c_str());
        return nullptr;
    }
    if (!device) {
        SDL_SetError("GPU shaders: no device");
        return nullptr;
    }
    SDL_GPUShaderCreateInfo info{};
    const SDL_GPUShaderFormat formats = SDL_GetGPUShaderFormats(device);
    // SPIR-V is preferred when the device accepts both formats. The SPIR-V blob carries a stored
    // size and the entry point main, while the MSL text is measured with strlen and uses main0.
    if (formats & SDL_GPU_SHADERFORMAT_SPIRV) {
        info.code = entry->spirv;
        info.code_size = std::size_t(entry->spirvSize);
        info.format = SDL_GPU_SHADERFORMAT_SPIRV;
        info.entrypoint = "main";
    } else if (formats & SDL_GPU_SHADERFORMAT_MSL) {
        info.code = reinterpret_cast<const Uint8*>(entry->metal);
        info.code_size = std::strlen(entry->metal);
        info.format = SDL_GPU_SHADERFORMAT_MSL;
        info.entrypoint = "main0";
    } else {
        const char* driver = SDL_GetGPUDeviceDriver(device);
        SDL_SetError("GPU shaders: backend %s supports neither SPIR-V nor MSL", driver ? driver : "");
        return nullptr;
    }
    info.stage = stage;
    info.num_samplers = resources.samplers;
    info.num_storage_textures = 0;
    info.num_storage_buffers = resources.storageBuffers;
    info.num_uniform_buffers = resources.uniformBuffers;
    // A null result here leaves SDL's own error text in place.
    return SDL_CreateGPUShader(device, &info);
}

}  // namespace velmora::debug
