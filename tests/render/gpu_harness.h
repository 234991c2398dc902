/*
 * Wraps one SDL GPU device for tests: the constructor brings up SDL video and a SPIR-V device, and
 * ready() with reason() tell whether that worked, so callers check it before any other call.
 * Shaders come from the generated shader table by name, and pipelines, samplers, textures and
 * buffers are created on the device and recorded in per-kind lists that the destructor releases
 * after waiting for the GPU to go idle. Data moves through transfer buffers in copy passes,
 * render() runs a caller's draw callback inside one render pass, and every submission waits on a
 * fence, so results are ready when a call returns.
 */
#pragma once

// A minimal SDL GPU set-up for running the built-in shaders off screen and reading the result
// back: SPIR-V only (the Vulkan device of a Linux machine; the Metal forms cannot run here).
// Everything the harness makes is released with it.

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/shaders/shader_table.h"

namespace velmora::render::test {

class GpuHarness {
public:
    // A failed SDL_Init leaves sdl_ false, so the destructor skips SDL_Quit; a missing device
    // leaves ready() false with the cause in reason_.
    GpuHarness() {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            reason_ = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        sdl_ = true;
        device_ = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
        if (device_ == nullptr) reason_ = std::string("no SPIR-V GPU device: ") + SDL_GetError();
    }
    // Waits for idle first so nothing in flight still uses an object being released; objects go
    // before the device, and SDL_Quit follows only a successful SDL_Init.
    ~GpuHarness() {
        if (device_ != nullptr) {
            SDL_WaitForGPUIdle(device_);
            for (auto* p : pipelines_) SDL_ReleaseGPUGraphicsPipeline(device_, p);
            for (auto* s : shaders_) SDL_ReleaseGPUShader(device_, s);
            for (auto* t : textures_) SDL_ReleaseGPUTexture(device_, t);
            for (auto* b : buffers_) SDL_ReleaseGPUBuffer(device_, b);
            for (auto* s : samplers_) SDL_ReleaseGPUSampler(device_, s);
            SDL_DestroyGPUDevice(device_);
        }
        if (sdl_) SDL_Quit();
    }
    // Copying is deleted because two harnesses would release the same handles.
    GpuHarness(const GpuHarness&) = delete;
    GpuHarness& operator=(const GpuHarness&) = delete;

    bool ready() const { return device_ != nullptr; }
    const std::string& reason() const { return reason_; }
    SDL_GPUDevice* device() const { return device_; }

    // Returns nullptr if the name is not in the table or creation fails; the three counts are the
    // resources the shader is created with, and only created shaders are recorded for release.
    SDL_GPUShader* shader(const char* name, SDL_GPUShaderStage stage, Uint32 samplers, Uint32 storage, Uint32 uniforms) {
        const GeneratedShader* row = findGeneratedShader(name);
        if (row == nullptr) return nullptr;
        SDL_GPUShaderCreateInfo info{};
        info.code_size = static_cast<size_t>(row->spirvSize);
        info.code = row->spirv;
        info.entrypoint = "main";
        info.format = SDL_GPU_SHADERFORMAT_SPIRV;
        info.stage = stage;
        info.num_samplers = samplers;
        info.num_storage_buffers = storage;
        info.num_uniform_buffers = uniforms;
        SDL_GPUShader* s = SDL_CreateGPUShader(device_, &info);
        if (s != nullptr) shaders_.push_back(s);
        return s;
    }

    // Single-target form of the overload below.
    SDL_GPUGraphicsPipeline* pipeline(SDL_GPUShader* vs, SDL_GPUShader* fs, SDL_GPUTextureFormat target,
                                      const std::vector<SDL_GPUVertexAttribute>& attributes = {}, Uint32 pitch = 0) {
        return pipeline(vs, fs, std::vector<SDL_GPUTextureFormat>{target}, attributes, pitch);
    }

    // `depthFormat` other than INVALID adds a depth target tested with LESS and written.
    SDL_GPUGraphicsPipeline* pipeline(SDL_GPUShader* vs, SDL_GPUShader* fs, const std::vector<SDL_GPUTextureFormat>& targets,
                                      const std::vector<SDL_GPUVertexAttribute>& attributes, Uint32 pitch,
                                      SDL_GPUSampleCount samples = SDL_GPU_SAMPLECOUNT_1,
                                      SDL_GPUTextureFormat depthFormat = SDL_GPU_TEXTUREFORMAT_INVALID) {
        // colors and buffer are locals whose addresses info holds; they live until
        // SDL_CreateGPUGraphicsPipeline has returned.
        std::vector<SDL_GPUColorTargetDescription> colors(targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i) colors[i].format = targets[i];
        SDL_GPUVertexBufferDescription buffer{};
        buffer.slot = 0;
        buffer.pitch = pitch;
        buffer.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
        SDL_GPUGraphicsPipelineCreateInfo info{};
        info.vertex_shader = vs;
        info.fragment_shader = fs;
        // With no attributes the pipeline takes no vertex buffers; otherwise one per-vertex buffer
        // in slot 0 with stride pitch.
        if (!attributes.empty()) {
            info.vertex_input_state.vertex_buffer_descriptions = &buffer;
            info.vertex_input_state.num_vertex_buffers = 1;
            info.vertex_input_state.vertex_attributes = attributes.data();
            info.vertex_input_state.num_vertex_attributes = static_cast<Uint32>(attributes.size());
        }
        info.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
        info.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
        // No culling, so triangles draw whatever their winding.
        info.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
        info.multisample_state.sample_count = samples;
        info.target_info.color_target_descriptions = colors.data();
        info.target_info.num_color_targets = static_cast<Uint32>(colors.size());
        if (depthFormat != SDL_GPU_TEXTUREFORMAT_INVALID) {
            info.depth_stencil_state.compare_op = SDL_GPU_COMPAREOP_LESS;
            info.depth_stencil_state.enable_depth_test = true;
            info.depth_stencil_state.enable_depth_write = true;
            info.target_info.depth_stencil_format = depthFormat;
            info.target_info.has_depth_stencil_target = true;
        }
        SDL_GPUGraphicsPipeline* p = SDL_CreateGPUGraphicsPipeline(device_, &info);
        if (p != nullptr) pipelines_.push_back(p);
        return p;
    }

    // Nearest filtering and edge clamping on every axis, so each sample reads exactly one texel.
    SDL_GPUSampler* nearestSampler() {
        SDL_GPUSamplerCreateInfo info{};
        info.min_filter = SDL_GPU_FILTER_NEAREST;
        info.mag_filter = SDL_GPU_FILTER_NEAREST;
        info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
        info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        SDL_GPUSampler* s = SDL_CreateGPUSampler(device_, &info);
        if (s != nullptr) samplers_.push_back(s);
        return s;
    }

    // A texture of 4-byte (or one-float) texels, filled with `texels`.
    SDL_GPUTexture* texture(SDL_GPUTextureFormat format, Uint32 width, Uint32 height, SDL_GPUTextureUsageFlags usage,
                            const std::vector<std::uint32_t>& texels = {},
                            SDL_GPUSampleCount samples = SDL_GPU_SAMPLECOUNT_1) {
        // A texture whose upload fails still sits in textures_ and is released with the harness,
        // though nullptr is returned; the upload writes texels.size() × 4 bytes, so texels must
        // cover width × height.
        SDL_GPUTextureCreateInfo info{};
        info.type = SDL_GPU_TEXTURETYPE_2D;
        info.format = format;
        info.usage = usage;
        info.width = width;
        info.height = height;
        info.layer_count_or_depth = 1;
        info.num_levels = 1;
        info.sample_count = samples;
        SDL_GPUTexture* t = SDL_CreateGPUTexture(device_, &info);
        if (t == nullptr) return nullptr;
        textures_.push_back(t);
        if (!texels.empty() && !upload(t, width, height, texels)) return nullptr;
        return t;
    }

    // Fills an upload transfer buffer with size bytes from data, copies it into the new buffer and
    // waits; on failure it returns nullptr while a created buffer stays recorded for release.
    SDL_GPUBuffer* buffer(SDL_GPUBufferUsageFlags usage, const void* data, Uint32 size) {
        SDL_GPUBufferCreateInfo info{};
        info.usage = usage;
        info.size = size;
        SDL_GPUBuffer* b = SDL_CreateGPUBuffer(device_, &info);
        if (b == nullptr) return nullptr;
        buffers_.push_back(b);
        SDL_GPUTransferBuffer* tb = transfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, size, data);
        if (tb == nullptr) return nullptr;
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device_);
        SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTransferBufferLocation from{tb, 0};
        SDL_GPUBufferRegion to{b, 0, size};
        SDL_UploadToGPUBuffer(pass, &from, &to, false);
        SDL_EndGPUCopyPass(pass);
        // The transfer buffer is released whether or not the copy succeeded.
        const bool ok = submitAndWait(cmd);
        SDL_ReleaseGPUTransferBuffer(device_, tb);
        return ok ? b : nullptr;
    }

    SDL_GPUBuffer* vertexBuffer(const void* data, Uint32 size) { return buffer(SDL_GPU_BUFFERUSAGE_VERTEX, data, size); }

    // Reads a whole 4-byte-per-texel texture back.
    std::vector<std::uint32_t> download(SDL_GPUTexture* texture, Uint32 width, Uint32 height) {
        // Four bytes per texel: a 16 × 8 texture reads 512 bytes into 128 words.
        const Uint32 size = width * height * 4;
        SDL_GPUTransferBuffer* tb = transfer(SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, size, nullptr);
        if (tb == nullptr) return {};
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device_);
        SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureRegion from{};
        from.texture = texture;
        from.w = width;
        from.h = height;
        from.d = 1;
        SDL_GPUTextureTransferInfo to{tb, 0, width, height};
        SDL_DownloadFromGPUTexture(pass, &from, &to);
        SDL_EndGPUCopyPass(pass);
        std::vector<std::uint32_t> out;
        // out stays empty unless the copy finished and the buffer mapped, so an empty result means
        // failure.
        if (submitAndWait(cmd)) {
            out.resize(width * height);
            void* mapped = SDL_MapGPUTransferBuffer(device_, tb, false);
            if (mapped != nullptr) {
                std::memcpy(out.data(), mapped, size);
                SDL_UnmapGPUTransferBuffer(device_, tb);
            } else {
                out.clear();
            }
        }
        SDL_ReleaseGPUTransferBuffer(device_, tb);
        return out;
    }

    // One render pass into `target` (cleared to 0) that the callback fills with draws.
    template <typename Draw>
    bool render(SDL_GPUTexture* target, Draw&& draw) {
        return render(std::vector<SDL_GPUTexture*>{target}, {}, draw);
    }

    // The same into several targets; a multisampled target resolves into its entry of `resolves`.
    // `depth`, when given, is cleared to 1 on the first pass and kept on later ones, like the colour
    // targets when `keep` is set.
    template <typename Draw>
    bool render(const std::vector<SDL_GPUTexture*>& targets, const std::vector<SDL_GPUTexture*>& resolves, Draw&& draw,
                SDL_GPUTexture* depth = nullptr, bool keep = false) {
        // Returns false if no command buffer is available; otherwise it reports whether the
        // submission completed.
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device_);
        if (cmd == nullptr) return false;
        std::vector<SDL_GPUColorTargetInfo> colors(targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            colors[i].texture = targets[i];
            // Cleared targets take the zero clear_color that the vector's value-initialised
            // entries hold.
            colors[i].load_op = keep ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR;
            colors[i].store_op = SDL_GPU_STOREOP_STORE;
            // A resolve texture turns the store into a resolve.
            if (i < resolves.size() && resolves[i] != nullptr) {
                colors[i].store_op = SDL_GPU_STOREOP_RESOLVE;
                colors[i].resolve_texture = resolves[i];
            }
        }
        // Built every time but passed to the pass only when depth is given.
        SDL_GPUDepthStencilTargetInfo depthInfo{};
        depthInfo.texture = depth;
        depthInfo.clear_depth = 1.0f;
        depthInfo.load_op = keep ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR;
        depthInfo.store_op = SDL_GPU_STOREOP_STORE;
        depthInfo.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
        depthInfo.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(cmd, colors.data(), static_cast<Uint32>(colors.size()),
                                                         depth != nullptr ? &depthInfo : nullptr);
        // The callback gets the command buffer and the open pass; the pass is ended here, so the
        // callback must leave it open.
        draw(cmd, pass);
        SDL_EndGPURenderPass(pass);
        return submitAndWait(cmd);
    }

private:
    // With data null, as for a download, the buffer is returned unmapped; otherwise size bytes are
    // copied in, and a failed map releases the buffer and returns nullptr.
    SDL_GPUTransferBuffer* transfer(SDL_GPUTransferBufferUsage usage, Uint32 size, const void* data) {
        SDL_GPUTransferBufferCreateInfo info{};
        info.usage = usage;
        info.size = size;
        SDL_GPUTransferBuffer* tb = SDL_CreateGPUTransferBuffer(device_, &info);
        if (tb == nullptr || data == nullptr) return tb;
        void* mapped = SDL_MapGPUTransferBuffer(device_, tb, false);
        if (mapped == nullptr) {
            SDL_ReleaseGPUTransferBuffer(device_, tb);
            return nullptr;
        }
        std::memcpy(mapped, data, size);
        SDL_UnmapGPUTransferBuffer(device_, tb);
        return tb;
    }

    // texels.size() × 4 bytes, laid out as width texels per row and height rows.
    bool upload(SDL_GPUTexture* texture, Uint32 width, Uint32 height, const std::vector<std::uint32_t>& texels) {
        const Uint32 size = static_cast<Uint32>(texels.size() * 4);
        SDL_GPUTransferBuffer* tb = transfer(SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, size, texels.data());
        if (tb == nullptr) return false;
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device_);
        SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureTransferInfo from{tb, 0, width, height};
        SDL_GPUTextureRegion to{};
        to.texture = texture;
        to.w = width;
        to.h = height;
        to.d = 1;
        SDL_UploadToGPUTexture(pass, &from, &to, false);
        SDL_EndGPUCopyPass(pass);
        const bool ok = submitAndWait(cmd);
        SDL_ReleaseGPUTransferBuffer(device_, tb);
        return ok;
    }

    // Submits and blocks on the fence; a null fence or a failed wait gives false, and an acquired
    // fence is released either way.
    bool submitAndWait(SDL_GPUCommandBuffer* cmd) {
        SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        if (fence == nullptr) return false;
        const bool ok = SDL_WaitForGPUFences(device_, true, &fence, 1);
        SDL_ReleaseGPUFence(device_, fence);
        return ok;
    }

    // Whether SDL_Init succeeded, so the destructor pairs it with SDL_Quit.
    bool sdl_ = false;
    SDL_GPUDevice* device_ = nullptr;
    std::string reason_;
    // Every object the harness created, released in the destructor.
    std::vector<SDL_GPUGraphicsPipeline*> pipelines_;
    std::vector<SDL_GPUShader*> shaders_;
    std::vector<SDL_GPUTexture*> textures_;
    std::vector<SDL_GPUBuffer*> buffers_;
    std::vector<SDL_GPUSampler*> samplers_;
};

}  // namespace velmora::render::test
