#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/game_files.h"
#include "game/session/movies.h"

namespace velmora::debug {

// Plays the game's movies and shows its splash pictures in the program's window, taking
// the window and the input over for as long as each lasts. The game does not step
// meanwhile. GPU objects and the audio stream live only for one call; the device, the
// window and the files belong to the game view.
class WindowMoviePlayer final : public game::MoviePlayer {
public:
    WindowMoviePlayer(SDL_GPUDevice* device, SDL_Window* window, GameFiles files)
        : device(device), window(window), files(std::move(files)) {}
    ~WindowMoviePlayer() override;

    void play(const std::string& name, game::MoviePoll poll, bool& skipFollowing, bool clearFirst) override;
    void showImage(const std::string& name, std::int32_t milliseconds) override;
    // Clears the window to an opaque colour and presents it.
    void clear(const std::array<float, 3>& colour);

    // The colour a movie may clear the window to first (black when empty).
    std::function<std::array<float, 3>()> clearColour;
    // Whether pictures keep their aspect ratio (false when empty).
    std::function<bool()> keepAspect;
    SDL_GPUDevice* device = nullptr;
    SDL_Window* window = nullptr;
    GameFiles files;
    // Set when a quit event arrives during a movie or picture; never cleared.
    bool quitRequested = false;

    // The longest stretch of movie one turn decodes: after a stall the picture is late
    // rather than skipped ahead.
    static constexpr double kMaxTurnSeconds = 0.1;
    static constexpr int kStickDeadZone = 8000;

private:
    // The stop code of the keyboard and the gamepad as they are now.
    int stopCode() const;
    // Blits a picture of that size to its place in the acquired swapchain texture.
    void blit(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* picture, int width, int height,
              SDL_GPUTexture* swapchain, std::uint32_t swapWidth, std::uint32_t swapHeight);
};

// Bytes of movie sound handed to the audio stream for `samples` decoded floats: whole
// stereo float frames only (a stray odd sample is dropped, never half a frame).
std::size_t movieSoundBytes(std::size_t samples);

}  // namespace velmora::debug
