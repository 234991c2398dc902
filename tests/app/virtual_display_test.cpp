#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"

// The displays window tests run on, and keys pressed on them through the X server.
namespace velmora::debug {
namespace {

constexpr unsigned long kXkA = 'a';

bool repeats(Display* display) {
    XKeyboardState state;
    XGetKeyboardControl(display, &state);
    return state.global_auto_repeat == AutoRepeatModeOn;
}

// Whether the test runs on a display scripts/own_display.sh started for its program.
bool onItsOwnDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* own = std::getenv("VELMORA_VIRTUAL_DISPLAY");
    return display != nullptr && own != nullptr && std::string(display) == own;
}

// Keys pressed through the X server are held across game steps; on a loaded machine a key
// held that long in wall time reaches the server's repeat delay, and a repeat would type a
// letter twice. The display a window test program starts for itself repeats no key, for
// every client on it.
TEST(VirtualDisplay, RepeatsNoKey) {
    if (!onItsOwnDisplay())
        GTEST_SKIP() << testkit::gpuSkip("not on a display of its own: run through scripts/own_display.sh");
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(repeats(x));
    XCloseDisplay(x);
}

// Test cases connect and disconnect one after another. A server that resets when its last
// client leaves refuses a client connecting meanwhile, and the case would find no display.
TEST(VirtualDisplay, TakesEveryConnectionAfterItsLastClientLeft) {
    if (!onItsOwnDisplay())
        GTEST_SKIP() << testkit::gpuSkip("not on a display of its own: run through scripts/own_display.sh");
    int refused = 0;
    for (int i = 0; i < 500; ++i) {
        Display* x = XOpenDisplay(nullptr);
        if (x == nullptr) {
            ++refused;
            continue;
        }
        XCloseDisplay(x);
    }
    EXPECT_EQ(refused, 0) << "of 500 connections";
}

// The display made to repeat keys as a desktop's does for as long as it lives, then set back.
// Held open meanwhile: a server that resets when its last client leaves would forget it.
class RepeatingDisplay {
public:
    RepeatingDisplay() : x(XOpenDisplay(nullptr)) {
        if (x == nullptr) return;
        repeatedBefore_ = repeats(x);
        XAutoRepeatOn(x);
        XSync(x, False);
    }
    ~RepeatingDisplay() {
        if (x == nullptr) return;
        if (!repeatedBefore_) XAutoRepeatOff(x);
        XCloseDisplay(x);
    }
    RepeatingDisplay(const RepeatingDisplay&) = delete;
    RepeatingDisplay& operator=(const RepeatingDisplay&) = delete;

    Display* const x;

private:
    bool repeatedBefore_ = false;
};

// On a display that repeats keys, a key held through the test kit for longer than the
// server's repeat delay comes down once; the display repeats again afterwards.
TEST(KeyRepeat, AKeyHeldPastTheRepeatDelayComesDownOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
    if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
    RepeatingDisplay display;
    ASSERT_NE(display.x, nullptr);
    SDL_Window* window = SDL_CreateWindow("keys", 64, 64, 0);
    ASSERT_NE(window, nullptr);
    int downs = 0;
    int repeated = 0;
    bool attached = x_input::attach(window);
    if (attached) {
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        x_input::key(kXkA, true);
        // Well past the X server's repeat delay (660 ms by default), repeats then coming
        // every 40 ms.
        const Uint64 until = SDL_GetTicks() + 1200;
        while (SDL_GetTicks() < until) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type != SDL_EVENT_KEY_DOWN || e.key.key != SDLK_A) continue;
                ++downs;
                if (e.key.repeat) ++repeated;
            }
            SDL_Delay(5);
        }
        x_input::key(kXkA, false);
        x_input::waitFor([](void*) { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_A]; }, nullptr);
    }
    x_input::detach();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    ASSERT_TRUE(attached) << "the window did not get the keyboard focus";
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(repeated, 0);
    EXPECT_TRUE(repeats(display.x)) << "the display the test kit was given repeats keys as before";
}

}  // namespace
}  // namespace velmora::debug
