#pragma once

// A game view in the program's window, driven as the main loop drives it: one turn at a
// time (the events, the due steps, a drawn frame), keys pressed through the X server as a
// player presses them, and screenshots read back.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug::game_window {

// Keys by their X key symbols; a letter's symbol is its lower-case character.
inline constexpr unsigned long kXkBackSpace = 0xFF08;
inline constexpr unsigned long kXkReturn = 0xFF0D;
inline constexpr unsigned long kXkEscape = 0xFF1B;
inline constexpr unsigned long kXkLeft = 0xFF51;
inline constexpr unsigned long kXkUp = 0xFF52;
inline constexpr unsigned long kXkRight = 0xFF53;
inline constexpr unsigned long kXkDown = 0xFF54;
inline constexpr unsigned long kXkShift = 0xFFE1;

// SDL's key for an X key symbol.
inline SDL_Keycode sdlKey(unsigned long xkey) {
    switch (xkey) {
        case kXkBackSpace: return SDLK_BACKSPACE;
        case kXkReturn: return SDLK_RETURN;
        case kXkEscape: return SDLK_ESCAPE;
        case kXkLeft: return SDLK_LEFT;
        case kXkUp: return SDLK_UP;
        case kXkRight: return SDLK_RIGHT;
        case kXkDown: return SDLK_DOWN;
        case kXkShift: return SDLK_LSHIFT;
        default: break;
    }
    // Letters, digits and the space have their ASCII codes in both.
    return static_cast<SDL_Keycode>(xkey);
}

// Why no window with a GPU device can be had here, or nothing when `app` has one.
inline std::optional<std::string> windowUnavailable(AppWindow& app, const char* title, int width, int height) {
    if (!std::getenv("DISPLAY")) return testkit::gpuSkip("no display: run under xvfb-run -a");
    if (!SDL_Init(SDL_INIT_VIDEO)) return testkit::gpuSkip(SDL_GetError());
    if (!app.init(title, width, height)) return testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
    return std::nullopt;
}

// One main-loop turn: the events, the due steps (two at 1/15 s) and a drawn frame.
inline void turn(GameView& view, AppWindow& app) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) view.handleEvent(e);
    view.update(1000.0f / 15.0f);
    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(app.device);
    ASSERT_NE(cmd, nullptr);
    SDL_GPUTexture* target = nullptr;
    Uint32 w = 0, h = 0;
    if (SDL_WaitAndAcquireGPUSwapchainTexture(cmd, app.window, &target, &w, &h) && target)
        view.render(cmd, target, w, h);
    SDL_SubmitGPUCommandBuffer(cmd);
}

// The game's picture, by default at 640 x 480, read back from the file it was saved to; empty
// when it could not be taken (the failure is reported).
inline formats::Bitmap screenshot(GameView& view, const std::filesystem::path& path, std::uint32_t width = 640,
                                  std::uint32_t height = 480) {
    EXPECT_TRUE(view.saveScreenshot(path.string(), width, height)) << view.lastError();
    auto parsed = formats::parseBmp(testkit::readFileBytes(path));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? parsed.value() : formats::Bitmap{};
}

// The fixture: a window, a game view in it and a folder for the installation and the
// pictures. A test's SetUp opens the window (skipping without one), starts the view and
// attaches the keyboard; TearDown lets every key go and closes it all.
template <typename Base = ::testing::Test>
class GameWindow : public Base {
protected:
    void TearDown() override {
        if (attached) {
            for (const unsigned long key : used) x_input::key(key, false);
            x_input::detach();
        }
        view.shutdown();
        app.shutdown();
    }

    // The keyboard goes to the window; false when it did not get the focus.
    bool attach() {
        attached = x_input::attach(app.window);
        return attached;
    }

    // The synthetic installation's saved game (the player in the hall) in the window, on the
    // deterministic clock, with the keyboard going to the window.
    void startTheSavedGame() {
        testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", testkit::synthetic::kSavedSlot, "", true,
                              false))
            << view.statusText;
        ASSERT_TRUE(attach()) << "the window did not get the keyboard focus";
    }

    void turn() {
        game_window::turn(view, app);
        if (thumbnails) view.finishThumbnail();
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }
    // A key pressed for `held` turns and let go, then `after` turns (by default
    // `turnsAfterPress`).
    void press(unsigned long key, int held = 2, int after = -1) {
        used.push_back(key);
        x_input::key(key, true);
        pressed = key;
        ASSERT_TRUE(x_input::waitFor(&isDown, this)) << std::hex << key;
        turns(held);
        x_input::key(key, false);
        ASSERT_TRUE(x_input::waitFor(&isUp, this)) << std::hex << key;
        turns(after < 0 ? turnsAfterPress : after);
    }
    static bool isDown(void* self) {
        const SDL_Scancode sc = SDL_GetScancodeFromKey(sdlKey(static_cast<GameWindow*>(self)->pressed), nullptr);
        return SDL_GetKeyboardState(nullptr)[sc];
    }
    static bool isUp(void* self) { return !isDown(self); }
    // A key held down or let go without waiting (a modifier held over other presses).
    void key(unsigned long k, bool down) {
        used.push_back(k);
        x_input::key(k, down);
    }

    // The picture saved under `name` in the test's folder (VELMORA_KEEP_SCREENSHOTS names
    // another folder to keep them in).
    formats::Bitmap screenshot(const std::string& name, std::uint32_t width = 640, std::uint32_t height = 480) {
        const char* keep = std::getenv("VELMORA_KEEP_SCREENSHOTS");
        const std::filesystem::path folder = keep != nullptr ? std::filesystem::path(keep) : dir.path();
        return game_window::screenshot(view, folder / name, width, height);
    }

    testkit::TempDir dir;
    AppWindow app;
    GameView view;
    // Turns after a key is let go, for the screens' input throttles and hold-offs.
    int turnsAfterPress = 1;
    // Each turn also finishes a save thumbnail that was asked for.
    bool thumbnails = false;
    unsigned long pressed = 0;
    std::vector<unsigned long> used;
    bool attached = false;
};

}  // namespace velmora::debug::game_window
