/*
 * Plays movies and shows splash images in an SDL GPU window. Each picture is decoded to RGBA,
 * copied into a transfer buffer, uploaded into a texture and blitted, scaled, into the swapchain
 * texture acquired for the turn. Each turn's acquired command buffer is submitted. Keyboard and
 * gamepad state become a stop code for game::MovieRun, which decides when playing stops or pauses
 * and whether the caller's following movies are skipped. quitRequested outlives a call, so after a
 * quit event later calls return at once; keepAspect and clearColour are optional callbacks read on
 * each use.
 */
#include "app/window_movie_player.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/host_input.h"
#include "formats/bmp.h"
#include "formats/mpeg_movie.h"
#include "game/session/joystick.h"

namespace velmora::debug {
namespace {

// Counter ticks over ticks per second give seconds; only differences between two readings are
// used.
double nowSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// One RGBA8 layer without mipmaps, usable as a blit source.
SDL_GPUTexture* pictureTexture(SDL_GPUDevice* device, int width, int height) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = static_cast<Uint32>(width);
    info.height = static_cast<Uint32>(height);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    return SDL_CreateGPUTexture(device, &info);
}

// An upload buffer of exactly one picture's size, reused for every frame of a movie.
SDL_GPUTransferBuffer* uploadBuffer(SDL_GPUDevice* device, std::uint32_t bytes) {
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = bytes;
    return SDL_CreateGPUTransferBuffer(device, &info);
}

// The picture's bytes, or nothing when they would not fit one transfer.
bool pictureBytes(int width, int height, std::uint32_t& bytes) {
    // Zero or negative sizes are refused, and so is anything past one 32-bit size: 640 x 480 needs
    // 1228800 bytes, while 32768 x 32768 needs 2^32 and is refused.
    if (width <= 0 || height <= 0) return false;
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height) * 4u;
    if (total > UINT32_MAX) return false;
    bytes = static_cast<std::uint32_t>(total);
    return true;
}

void upload(SDL_GPUCommandBuffer* commands, SDL_GPUTransferBuffer* transfer, SDL_GPUTexture* texture, int width,
            int height) {
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    // Rows are tightly packed from offset 0: pixels per row equals the width and rows per layer
    // the height.
    SDL_GPUTextureTransferInfo from{transfer, 0, static_cast<Uint32>(width), static_cast<Uint32>(height)};
    SDL_GPUTextureRegion to{};
    to.texture = texture;
    to.w = static_cast<Uint32>(width);
    to.h = static_cast<Uint32>(height);
    to.d = 1;
    SDL_UploadToGPUTexture(pass, &from, &to, false);
    SDL_EndGPUCopyPass(pass);
}

// A null window counts as not fullscreen.
bool fullscreen(SDL_Window* window) { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

}  // namespace

// Rounds down to whole stereo pairs of floats: 7 samples give 6, so 24 bytes; 1 sample gives 0 and
// nothing is queued.
std::size_t movieSoundBytes(std::size_t samples) { return samples / 2 * 2 * sizeof(float); }

WindowMoviePlayer::~WindowMoviePlayer() {
    keepAspect = nullptr;
    clearColour = nullptr;
}

void WindowMoviePlayer::clear(const std::array<float, 3>& colour) {
    // The command buffer is submitted even when no swapchain texture came, so no acquired buffer
    // is left open.
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    if (!commands) return;
    SDL_GPUTexture* swapchain = nullptr;
    if (SDL_WaitAndAcquireGPUSwapchainTexture(commands, window, &swapchain, nullptr, nullptr) && swapchain) {
        SDL_GPUColorTargetInfo target{};
        target.texture = swapchain;
        target.clear_color = SDL_FColor{colour[0], colour[1], colour[2], 1.0f};
        target.load_op = SDL_GPU_LOADOP_CLEAR;
        target.store_op = SDL_GPU_STOREOP_STORE;
        // An empty render pass whose load op clears is enough to paint the whole target.
        SDL_EndGPURenderPass(SDL_BeginGPURenderPass(commands, &target, 1, nullptr));
    }
    SDL_SubmitGPUCommandBuffer(commands);
}

int WindowMoviePlayer::stopCode() const {
    const auto state = dikKeyboardState();
    game::MovieKeyTable keys{};
    // Only the first keys.size() entries of the keyboard state are copied, each true when nonzero.
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = state[i] != 0;
    return game::movieStopCode(keys, game::joystickAnyButton(gamepadState(kStickDeadZone)));
}

void WindowMoviePlayer::blit(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* picture, int width, int height,
                             SDL_GPUTexture* swapchain, std::uint32_t swapWidth, std::uint32_t swapHeight) {
    // An unset keepAspect counts as false.
    const game::MovieRect rect = game::movieDestination(width, height, static_cast<int>(swapWidth),
                                                        static_cast<int>(swapHeight), keepAspect && keepAspect());
    SDL_GPUBlitInfo info{};
    info.source.texture = picture;
    info.source.w = static_cast<Uint32>(width);
    info.source.h = static_cast<Uint32>(height);
    info.destination.texture = swapchain;
    // Negative offsets or sizes are clamped to 0 before the unsigned casts.
    info.destination.x = static_cast<Uint32>(std::max(rect.x, 0));
    info.destination.y = static_cast<Uint32>(std::max(rect.y, 0));
    info.destination.w = static_cast<Uint32>(std::max(rect.width, 0));
    info.destination.h = static_cast<Uint32>(std::max(rect.height, 0));
    const bool fullWidth = rect.width >= 0 && static_cast<std::uint32_t>(rect.width) == swapWidth;
    // The target is cleared to black first unless the picture spans the full swapchain width.
    info.load_op = fullWidth ? SDL_GPU_LOADOP_DONT_CARE : SDL_GPU_LOADOP_CLEAR;
    info.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f};
    info.filter = SDL_GPU_FILTER_LINEAR;
    SDL_BlitGPUTexture(commands, &info);
}

void WindowMoviePlayer::play(const std::string& name, game::MoviePoll poll, bool& skipFollowing, bool clearFirst) {
    // After a quit event nothing more is shown.
    if (quitRequested) return;
    if (clearFirst) {
        const std::array<float, 3> colour = clearColour ? clearColour() : std::array<float, 3>{0.0f, 0.0f, 0.0f};
        clear(colour);
        // Each clear acquires and clears its own swapchain texture, so two calls clear two
        // successive frames.
        clear(colour);
    }
    auto bytes = files.read(name);
    // A file that cannot be read or opened as a movie is logged and skipped; the caller gets no
    // error.
    if (!bytes) {
        spdlog::warn("Movie: {}: {}", name, bytes.error().message);
        return;
    }
    auto opened = formats::MpegMovie::open(std::move(bytes).value());
    if (!opened) {
        spdlog::warn("Movie: {}: {}", name, opened.error().message);
        return;
    }
    formats::MpegMovie& movie = *opened.value();
    spdlog::info("Movie: {}: {} x {}, {:.2f} fps, sound {} Hz", name, movie.width(), movie.height(), movie.frameRate(),
                 movie.sampleRate());

    std::uint32_t pictureSize = 0;
    SDL_GPUTexture* texture = nullptr;
    SDL_GPUTransferBuffer* transfer = nullptr;
    if (pictureBytes(movie.width(), movie.height(), pictureSize)) {
        texture = pictureTexture(device, movie.width(), movie.height());
        transfer = uploadBuffer(device, pictureSize);
    } else {
        // Setting the SDL error lets the warning below report a refused size the same way as a
        // failed creation.
        SDL_SetError("picture of %d x %d", movie.width(), movie.height());
    }
    if (!texture || !transfer) {
        spdlog::warn("Movie: {}: {}", name, SDL_GetError());
        // Whatever was created before the failure is released.
        if (texture) SDL_ReleaseGPUTexture(device, texture);
        if (transfer) SDL_ReleaseGPUTransferBuffer(device, transfer);
        return;
    }

    SDL_AudioStream* stream = nullptr;
    if (movie.sampleRate() >= 1) {
        // Audio is started on demand; a movie with no sample rate, or a device that cannot be
        // opened, plays silently, the latter with a warning.
        const bool audio = (SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (audio) {
            // Stereo 32-bit float at the movie's own rate, the pairs movieSoundBytes counts.
            const SDL_AudioSpec spec{SDL_AUDIO_F32LE, 2, movie.sampleRate()};
            stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
            if (stream) SDL_ResumeAudioStreamDevice(stream);
        }
        if (!stream) spdlog::warn("Movie: {}: no sound ({})", name, SDL_GetError());
    }

    game::MovieRun run;
    run.poll = poll;
    run.windowed = !fullscreen(window);
    // MovieRun writes the caller's flag directly when a stop should skip the following movies.
    run.skipFollowing = &skipFollowing;
    double t0 = nowSeconds();
    bool uploaded = false;
    bool finished = false;
    while (run.playing) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // A quit event stops this movie and, through quitRequested, every later call.
            if (event.type == SDL_EVENT_QUIT) {
                quitRequested = true;
                run.playing = false;
            } else if (event.type == SDL_EVENT_WINDOW_FOCUS_GAINED || event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
                run.windowed = !fullscreen(window);
                run.focus(event.type == SDL_EVENT_WINDOW_FOCUS_GAINED);
                // After a focus change the audio device follows run.paused, so sound and picture
                // stop together.
                if (stream) {
                    if (run.paused)
                        SDL_PauseAudioStreamDevice(stream);
                    else
                        SDL_ResumeAudioStreamDevice(stream);
                }
            }
        }
        if (!run.playing) break;
        const double now = nowSeconds();
        if (run.paused) {
            SDL_Delay(16);
            // Moving t0 on while paused keeps the paused time out of the next turn's elapsed time.
            t0 = now;
            continue;
        }
        // Capping at kMaxTurnSeconds means a long stall advances the movie by at most that much
        // instead of jumping ahead.
        const double elapsed = std::min(now - t0, kMaxTurnSeconds);
        // Input is read before decoding, so a stop key ends the run without another picture.
        run.input(stopCode());
        if (!run.playing) break;

        const bool picture = movie.advance(elapsed);
        if (stream) {
            // Sound is taken every turn, new picture or not, so the stream keeps being fed.
            const std::vector<float> sound = movie.takeAudio();
            const std::size_t soundBytes = movieSoundBytes(sound.size());
            if (soundBytes > 0) SDL_PutAudioStreamData(stream, sound.data(), static_cast<int>(soundBytes));
        }
        // The end stops before drawing, and finished later decides whether queued sound may play
        // out.
        if (movie.ended()) {
            finished = true;
            break;
        }
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
        if (commands) {
            // A picture is copied only when its size matches the texture; cycling on map lets it
            // proceed while an earlier upload from this buffer may still be pending.
            if (picture && movie.rgba().size() == pictureSize) {
                void* mapped = SDL_MapGPUTransferBuffer(device, transfer, true);
                if (mapped) {
                    std::memcpy(mapped, movie.rgba().data(), pictureSize);
                    SDL_UnmapGPUTransferBuffer(device, transfer);
                    upload(commands, transfer, texture, movie.width(), movie.height());
                    uploaded = true;
                }
            }
            // Once any picture is uploaded, every later turn blits the last one again, so the
            // window stays painted between new pictures.
            if (uploaded) {
                SDL_GPUTexture* swapchain = nullptr;
                Uint32 w = 0, h = 0;
                if (SDL_WaitAndAcquireGPUSwapchainTexture(commands, window, &swapchain, &w, &h) && swapchain)
                    blit(commands, texture, movie.width(), movie.height(), swapchain, w, h);
            }
            SDL_SubmitGPUCommandBuffer(commands);
        }
        // Until the first picture arrives, a 1 ms delay keeps the loop from spinning.
        if (!uploaded) SDL_Delay(1);
        t0 = now;
    }
    spdlog::info("Movie: {}: {} frame(s), {}", name, movie.framesDecoded(),
                 finished ? "finished" : (skipFollowing ? "stopped (following ones too)" : "stopped"));
    if (stream) {
        // Only a finished movie lets queued sound play out, for at most 50 x 20 ms = 1 s; a
        // stopped one is cut at once.
        for (int i = 0; finished && i < 50 && SDL_GetAudioStreamQueued(stream) > 0; ++i) SDL_Delay(20);
        SDL_DestroyAudioStream(stream);
    }
    // Waiting for the GPU to go idle means no submitted upload or blit still uses the buffer and
    // texture when they are released.
    SDL_WaitForGPUIdle(device);
    SDL_ReleaseGPUTransferBuffer(device, transfer);
    SDL_ReleaseGPUTexture(device, texture);
}

void WindowMoviePlayer::showImage(const std::string& name, std::int32_t milliseconds) {
    if (quitRequested) return;
    int width = 0;
    int height = 0;
    SDL_GPUTexture* texture = nullptr;
    auto bytes = files.read(name);
    // A read failure is carried into the bitmap result so both failures take one warning path.
    Result<formats::Bitmap> bitmap = bytes ? formats::parseBmp(bytes.value()) : Result<formats::Bitmap>(bytes.error());
    if (!bitmap) {
        spdlog::warn("Splash: {}: {}", name, bitmap.error().message);
    } else {
        const formats::Bitmap& b = bitmap.value();
        std::uint32_t size = 0;
        // Width and height are checked against INT32_MAX before the casts to int.
        const bool fits = b.width <= INT32_MAX && b.height <= INT32_MAX &&
                          pictureBytes(static_cast<int>(b.width), static_cast<int>(b.height), size);
        SDL_GPUTransferBuffer* transfer = nullptr;
        if (fits) {
            texture = pictureTexture(device, static_cast<int>(b.width), static_cast<int>(b.height));
            // The transfer buffer is only made once the texture exists.
            transfer = texture ? uploadBuffer(device, size) : nullptr;
        } else {
            SDL_SetError("picture of %u x %u", b.width, b.height);
        }
        // No cycling is needed, since the buffer was just created.
        void* mapped = transfer ? SDL_MapGPUTransferBuffer(device, transfer, false) : nullptr;
        SDL_GPUCommandBuffer* commands = mapped ? SDL_AcquireGPUCommandBuffer(device) : nullptr;
        if (commands) {
            // Copies size bytes, the width times height times 4 that pictureBytes computed.
            std::memcpy(mapped, b.pixels.data(), size);
            SDL_UnmapGPUTransferBuffer(device, transfer);
            upload(commands, transfer, texture, static_cast<int>(b.width), static_cast<int>(b.height));
            SDL_SubmitGPUCommandBuffer(commands);
            // On any failure width and height stay 0 and the texture is released, so the loop
            // below clears the window to black instead.
            width = static_cast<int>(b.width);
            height = static_cast<int>(b.height);
        } else {
            spdlog::warn("Splash: {}: {}", name, SDL_GetError());
            if (mapped) SDL_UnmapGPUTransferBuffer(device, transfer);
            if (texture) SDL_ReleaseGPUTexture(device, texture);
            texture = nullptr;
        }
        // The transfer buffer is released after submission; only the texture is kept for the
        // blits.
        if (transfer) SDL_ReleaseGPUTransferBuffer(device, transfer);
    }
    spdlog::info("Splash: {}: {} x {}, {} ms", name, width, height, milliseconds);

    // A splash uses its own skip flag and the Attract poll, so it never sets the caller's skip for
    // following movies.
    bool ownSkip = false;
    game::MovieRun run;
    run.poll = game::MoviePoll::Attract;
    run.windowed = true;
    run.skipFollowing = &ownSkip;
    // Example: 2500 ms gives a deadline 2.5 s from now; zero or a negative time ends the loop at
    // its first check, before anything is drawn.
    const double deadline = nowSeconds() + static_cast<double>(milliseconds) / 1000.0;
    for (;;) {
        if (nowSeconds() >= deadline) {
            if (!run.playing) spdlog::info("Splash: {}: skipped", name);
            break;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_EVENT_QUIT) quitRequested = true;
        run.input(stopCode());
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
        if (commands) {
            SDL_GPUTexture* swapchain = nullptr;
            Uint32 w = 0, h = 0;
            if (SDL_WaitAndAcquireGPUSwapchainTexture(commands, window, &swapchain, &w, &h) && swapchain) {
                if (texture) {
                    blit(commands, texture, width, height, swapchain, w, h);
                } else {
                    SDL_GPUColorTargetInfo target{};
                    target.texture = swapchain;
                    target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
                    target.load_op = SDL_GPU_LOADOP_CLEAR;
                    target.store_op = SDL_GPU_STOREOP_STORE;
                    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(commands, &target, 1, nullptr));
                }
            }
            SDL_SubmitGPUCommandBuffer(commands);
        }
        // Each turn lasts at least 16 ms; the loop also ends on a quit event or once the stop code
        // ends the run.
        SDL_Delay(16);
        if (!quitRequested && run.playing) continue;
        if (!run.playing) spdlog::info("Splash: {}: skipped", name);
        break;
    }
    SDL_WaitForGPUIdle(device);
    if (texture) SDL_ReleaseGPUTexture(device, texture);
}

}  // namespace velmora::debug
