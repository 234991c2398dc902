#include "app/game_view.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "core/install_discovery.h"

namespace velmora::debug {

namespace {
std::uint64_t steadyMicros() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}
}  // namespace

GameView::~GameView() { shutdown(); }

void GameView::setTiming(bool deterministic, std::optional<std::uint32_t> newSeed) {
    timing.configure(deterministic ? FrameTiming::Mode::Deterministic : FrameTiming::Mode::Measured, steadyMicros());
    seed = newSeed;
}

bool GameView::loadRecording(const std::filesystem::path&) {
    statusText = "Game view: recordings cannot be replayed yet (the game session is not built)";
    return false;
}

bool GameView::loadReplay(const std::filesystem::path&) {
    statusText = "Game view: input traces cannot be replayed yet (the game session is not built)";
    return false;
}

bool GameView::init(SDL_GPUDevice*, SDL_Window*, const std::filesystem::path& gameDir, std::int32_t,
                    const std::string&, bool, bool) {
    if (gameDir.empty()) {
        statusText = "Game view: no game installation given";
        return false;
    }
    if (!isGameInstall(gameDir)) {
        statusText = "Game view: not a game installation: " + pathToUtf8(gameDir);
        return false;
    }
    mixer_ = std::make_unique<audio::SoundDevice>();
    if (!audioOutput_.open(*mixer_)) spdlog::warn("Audio: continuing without sound");
    spdlog::warn("Game view: the game session is not built yet; the window shows no game");
    initialised_ = true;
    return true;
}

void GameView::shutdown() {
    audioOutput_.close();
    mixer_.reset();
    initialised_ = false;
}

void GameView::handleEvent(const SDL_Event&) {}

void GameView::update(float elapsedMs) {
    if (!initialised_) return;
    const int steps = timing.stepsDue(elapsedMs);
    for (int i = 0; i < steps; ++i) {
        // Awaiting the session: its frame function runs here.
        ++stepCount;
        timing.endFrame(steadyMicros(), FrameClock::Speech{}, false);
    }
}

void GameView::drawUi() {}

void GameView::render(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target, std::uint32_t, std::uint32_t) {
    // Awaiting the frame rendering: a black picture.
    SDL_GPUColorTargetInfo color{};
    color.texture = target;
    color.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
    color.load_op = SDL_GPU_LOADOP_CLEAR;
    color.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commandBuffer, &color, 1, nullptr)) SDL_EndGPURenderPass(pass);
}

void GameView::finishThumbnail() {}

}  // namespace velmora::debug
