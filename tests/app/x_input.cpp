#include "tests/app/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace x_input {

namespace {
Display* g_display = nullptr;
// Whether the display repeated keys before attach switched that off, to switch it back on
// at detach (a display the tests were given rather than one of their own).
bool g_repeatedKeys = false;
}

bool attach(SDL_Window* window) {
    if (!g_display) {
        g_display = XOpenDisplay(nullptr);
        if (!g_display) return false;
        // A key is held through the X server across game steps; on a loaded machine that
        // can reach the server's repeat delay in wall time, and the repeat would type the
        // letter twice.
        XKeyboardState state;
        XGetKeyboardControl(g_display, &state);
        g_repeatedKeys = state.global_auto_repeat == AutoRepeatModeOn;
        if (g_repeatedKeys) XAutoRepeatOff(g_display);
    }
    const auto xwindow = static_cast<Window>(
        SDL_GetNumberProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (xwindow == 0) return false;
    SDL_RaiseWindow(window);
    for (int i = 0; i < 50; ++i) {
        SDL_PumpEvents();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(g_display, xwindow, &attributes) && attributes.map_state == IsViewable) break;
        SDL_Delay(10);
    }
    XSetInputFocus(g_display, xwindow, RevertToParent, CurrentTime);
    XWarpPointer(g_display, 0, xwindow, 0, 0, 0, 0, 10, 10);
    XSync(g_display, False);
    for (int i = 0; i < 100 && SDL_GetKeyboardFocus() != window; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    return SDL_GetKeyboardFocus() == window;
}

void detach() {
    if (!g_display) return;
    if (g_repeatedKeys) XAutoRepeatOn(g_display);
    g_repeatedKeys = false;
    XCloseDisplay(g_display);
    g_display = nullptr;
}

void key(unsigned long keysym, bool down) {
    if (!g_display) return;
    XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, keysym), down ? True : False, CurrentTime);
    XSync(g_display, False);
}

void button(unsigned xButton, bool down) {
    if (!g_display) return;
    XTestFakeButtonEvent(g_display, xButton, down ? True : False, CurrentTime);
    XSync(g_display, False);
}

bool waitFor(bool (*done)(void*), void* context) {
    for (int i = 0; i < 200; ++i) {
        SDL_PumpEvents();
        if (done(context)) return true;
        SDL_Delay(5);
    }
    return false;
}

}  // namespace x_input
