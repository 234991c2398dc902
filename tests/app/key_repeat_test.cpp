#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"

// Keys pressed through the X server are held across game steps; on a loaded machine a key
// held that long in wall time reaches the server's repeat delay, and a repeat would type a
// letter twice. Neither the tests' own displays nor the key presses of the tests repeat.
namespace velmora::debug {
namespace {

constexpr unsigned long kXkA = 'a';

bool repeats(Display* display) {
    XKeyboardState state;
    XGetKeyboardControl(display, &state);
    return state.global_auto_repeat == AutoRepeatModeOn;
}

// The display a window test program starts for itself (scripts/own_display.sh) repeats no
// key, for every client on it.
TEST(KeyRepeat, TheTestsOwnDisplayRepeatsNoKey) {
    const char* display = std::getenv("DISPLAY");
    const char* own = std::getenv("VELMORA_VIRTUAL_DISPLAY");
    if (display == nullptr || own == nullptr || std::string(display) != own)
        GTEST_SKIP() << testkit::gpuSkip("not on a display of its own: run through scripts/own_display.sh");
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(repeats(x));
    XCloseDisplay(x);
}

// The display made to repeat keys as a desktop's does for as long as it lives, then set back.
// Held open meanwhile, so that the server keeps the setting (it resets when its last client
// goes).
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
