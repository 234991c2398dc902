// Uses of the game view's frame outside the window: the save thumbnail read back from a
// drawn frame, screenshots written as BMP files and the benchmark.
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/game_view.h"
#include "game/screens/save_thumbnail.h"

namespace velmora::debug {

namespace {

// Gives the elapsed time as fractional milliseconds, so the sub-millisecond phases of a bench
// frame still register.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Submits the commands and waits until the GPU has run them; false when they could not be
// submitted.
bool submitAndWait(SDL_GPUDevice* device, SDL_GPUCommandBuffer* commands) {
    // A null fence means the buffer was not submitted; otherwise the fence is released only after
    // the wait.
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    if (!fence) return false;
    SDL_WaitForGPUFences(device, true, &fence, 1);
    SDL_ReleaseGPUFence(device, fence);
    return true;
}

// Ties the game's thumbnail array length to the save format's thumbnail size, since
// finishThumbnail copies the whole array into the session.
static_assert(std::tuple_size_v<game::SaveThumbnail> == formats::kSaveThumbnailSize);

}  // namespace

// Does anything only when a read-back is pending. The flag is cleared before any later check can
// fail, so a bad read-back is dropped rather than retried; thumbnailRefresh then stays set and
// awaitsThumbnail keeps asking for a frame.
void GameView::finishThumbnail() {
    // 1
    if (!readbackPending || !session || !readback || !device) return;
    readbackPending = false;
    // 2
    SDL_WaitForGPUIdle(device);
    // The recorded size's byte count must exist and fit the buffer's capacity, so the copy below
    // never reads past the mapped memory.
    const std::optional<std::uint32_t> bytes = readbackBytes(readbackWidth, readbackHeight);
    if (!bytes || *bytes > readbackCapacity) return;
    auto* mapped = static_cast<const std::uint8_t*>(SDL_MapGPUTransferBuffer(device, readback, false));
    if (!mapped) return;
    // 3
    std::uint32_t width = readbackWidth;
    const std::vector<std::uint8_t> pixels =
        thumbnailSource(std::vector<std::uint8_t>(mapped, mapped + *bytes), width, readbackHeight,
                        session->uiFrameLeft() > 0);
    // 4
    const game::PixelOrder order = swapchainFormat == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM ? game::PixelOrder::BlueFirst
                                                                                          : game::PixelOrder::RedFirst;
    const game::SaveThumbnail thumbnail = game::makeSaveThumbnail(pixels, static_cast<int>(width),
                                                                  static_cast<int>(readbackHeight), order);
    // Copying the thumbnail and clearing thumbnailRefresh together end the game's wait for a
    // frame.
    std::memcpy(session->thumbnail.data(), thumbnail.data(), thumbnail.size());
    session->thumbnailRefresh = false;
    // 5
    SDL_UnmapGPUTransferBuffer(device, readback);
}

// Draws a fresh frame at the asked size into a texture made for this call, downloads it and writes
// it as a BMP. Failures leave their reason in SDL's error text for lastError.
bool GameView::saveScreenshot(const std::string& path, std::uint32_t w, std::uint32_t h) {
    if (!device) {
        SDL_SetError("no GPU device");
        return false;
    }
    // Sizes come from the command line: the read-back must fit one transfer.
    const std::optional<std::uint32_t> bytes = readbackBytes(w, h);
    if (!bytes) {
        SDL_SetError("a %u x %u picture does not fit one transfer", w, h);
        return false;
    }
    // 1
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    // Uses the same format as the window's frames; the pixel format chosen for the file below
    // depends on it.
    info.format = swapchainFormat;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    info.width = w;
    info.height = h;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(device, &info);
    if (!texture) return false;
    SDL_GPUTransferBufferCreateInfo bufferInfo{};
    bufferInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    bufferInfo.size = *bytes;
    SDL_GPUTransferBuffer* buffer = SDL_CreateGPUTransferBuffer(device, &bufferInfo);
    bool ok = false;
    // 2
    SDL_GPUCommandBuffer* commands = buffer ? SDL_AcquireGPUCommandBuffer(device) : nullptr;
    if (commands) {
        // Set only around this render and reset right after it, so frames drawn for the window
        // keep their time-based grain.
        fixedGrainSeed = timing.mode == FrameTiming::Mode::Deterministic;
        render(commands, texture, w, h);
        fixedGrainSeed = false;
        if (SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands)) {
            SDL_GPUTextureRegion region{};
            region.texture = texture;
            region.w = w;
            region.h = h;
            region.d = 1;
            SDL_GPUTextureTransferInfo into{};
            into.transfer_buffer = buffer;
            SDL_DownloadFromGPUTexture(copy, &region, &into);
            SDL_EndGPUCopyPass(copy);
        }
        ok = submitAndWait(device, commands);
    }
    // 3
    if (ok) finishThumbnail();
    // 4: the pipelines leave the last fragment's alpha in the picture, which viewers would
    // show as holes. The pixels are wrapped without their alpha byte, so the file is a
    // 24-bit BMP that every reader takes as opaque (alpha 255).
    if (ok) {
        ok = false;
        if (void* mapped = SDL_MapGPUTransferBuffer(device, buffer, false)) {
            const SDL_PixelFormat format = swapchainFormat == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM
                                               ? SDL_PIXELFORMAT_XRGB8888
                                               : SDL_PIXELFORMAT_XBGR8888;
            if (SDL_Surface* surface =
                    SDL_CreateSurfaceFrom(static_cast<int>(w), static_cast<int>(h), format, mapped, static_cast<int>(w * 4))) {
                ok = SDL_SaveBMP(surface, path.c_str());
                SDL_DestroySurface(surface);
            }
            SDL_UnmapGPUTransferBuffer(device, buffer);
        }
    }
    // 5
    if (buffer) SDL_ReleaseGPUTransferBuffer(device, buffer);
    SDL_ReleaseGPUTexture(device, texture);
    return ok;
}

// SDL's error text is shared by the thread's SDL calls, so any later failing call replaces the
// screenshot's reason.
std::string GameView::lastError() const { return SDL_GetError(); }

// Runs one engine step and renders one frame into benchTarget, timing the step, the recording of
// commands and the GPU wait separately; the finer timings are the counters that render leaves in
// prepMs and its siblings.
bool GameView::benchFrame(std::uint32_t w, std::uint32_t h, FrameTimings& timings) {
    // 1
    if (!session || !device) return false;
    if (!makeTarget(benchTarget, swapchainFormat, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, h, 1)) return false;
    // 2
    timings = FrameTimings{};
    const auto stepStart = std::chrono::steady_clock::now();
    step(0);
    timings.simMs = millisecondsSince(stepStart);
    timings.frame = frameCount;
    // 3
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    if (!commands) return false;
    const auto renderStart = std::chrono::steady_clock::now();
    render(commands, benchTarget.texture, w, h);
    timings.renderMs = millisecondsSince(renderStart);
    timings.prepMs = prepMs;
    timings.submitMs = submitMs;
    timings.batchMs = batchMs;
    timings.uploadMs = uploadMs;
    timings.encodeMs = encodeMs;
    // 4
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    if (!fence) return false;
    const auto waitStart = std::chrono::steady_clock::now();
    SDL_WaitForGPUFences(device, true, &fence, 1);
    timings.gpuWaitMs = millisecondsSince(waitStart);
    SDL_ReleaseGPUFence(device, fence);
    // 5
    finishThumbnail();
    // 6
    timings.totalMs = timings.simMs + timings.renderMs + timings.gpuWaitMs;
    // The area is the first scene's; objects, triangles and draws are summed over all scenes
    // drawn, and lit counts are not reported.
    if (!sceneStats.empty()) {
        timings.area = sceneStats.front().area;
        for (const SceneStats& s : sceneStats) {
            timings.objects += s.objects;
            timings.triangles += s.triangles;
            timings.draws += s.draws;
        }
    }
    // 7
    return true;
}

// Measures the frames in a row and stops at the first failed frame without writing anything; with
// zero frames the summary covers no frames. An empty path skips the CSV file.
bool GameView::bench(std::uint32_t frames, std::uint32_t w, std::uint32_t h, const std::string& csvPath) {
    // 1
    if (!session) return false;
    // 2
    std::vector<FrameTimings> measured;
    measured.reserve(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        FrameTimings timings;
        if (!benchFrame(w, h, timings)) return false;
        measured.push_back(timings);
    }
    // 3
    if (!csvPath.empty() && !writeBenchCsv(csvPath, measured)) {
        spdlog::error("Bench: cannot open {} for writing", csvPath);
        return false;
    }
    // 4 - 5
    printBenchSummary(stdout, measured, w, h, csvPath);
    // Flushed so that the summary reaches a pipe or file before the program goes on.
    std::fflush(stdout);
    return true;
}

}  // namespace velmora::debug
