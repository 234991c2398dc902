#pragma once

// PLACEHOLDER AWAITING the game session and the game view (debug::GameView). This is not
// the game view: it keeps the interface the program entry drives (timing, init, update,
// events, drawing, shutdown) so that the window, the overlay, the audio output and the main
// loop run, but it runs no session. Each step only advances the step clock and the count;
// drawing clears the picture to black. Recordings and input traces cannot be loaded yet.
// Replace it with the real game view and keep these names.

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio_output.h"
#include "app/command_line.h"
#include "app/session_recording.h"
#include "audio/sound_device.h"
#include "core/frame_timing.h"

namespace velmora::debug {

// The test hooks the program entry hands over from the command line.
struct TestHooks {
    std::vector<InputHold> holds;
    std::int32_t openScreen = -1;
    std::int32_t openScreenAfter = 50;
    std::int32_t speakCharacter = -1;
    std::string speakText;
    std::int32_t speakSteps = 0;
    bool speakArmed = false;
    std::int32_t tagMessage = -1;
    std::int32_t tagMessageSteps = 0;
    bool forceGrayscale = false;
    bool forceNoise = false;
    bool forceFade = false;
    bool forceFadeNoise = false;
    bool forceWeather = false;
};

class GameView {
public:
    GameView() = default;
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    void setTiming(bool deterministic, std::optional<std::uint32_t> seed);
    void setRecordingFolder(const std::filesystem::path& folder) { recordingFolder = folder; }
    bool loadRecording(const std::filesystem::path& folder);
    bool loadReplay(const std::filesystem::path& file);
    bool init(SDL_GPUDevice* device, SDL_Window* window, const std::filesystem::path& gameDir, std::int32_t slot,
              const std::string& save, bool skipMovies, bool interactive);
    void shutdown();
    void setTestHooks(TestHooks hooks) { testHooks = std::move(hooks); }

    void handleEvent(const SDL_Event& event);
    void update(float elapsedMs);
    void drawUi();
    void render(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target, std::uint32_t width,
                std::uint32_t height);
    void finishThumbnail();

    // The session's quit request and the movie player's (both never set here yet).
    bool sessionQuitRequested() const { return false; }
    bool movieQuitRequested() const { return false; }

    std::string statusText;
    std::uint64_t stepCount = 0;
    FrameTiming timing;
    std::optional<std::uint32_t> seed;
    std::filesystem::path recordingFolder;
    TestHooks testHooks;

private:
    bool initialised_ = false;
    std::unique_ptr<audio::SoundDevice> mixer_;
    AudioOutput audioOutput_;
};

}  // namespace velmora::debug
