#pragma once

#include <SDL3/SDL.h>

// Real key and mouse-button events sent through the X server (XTest), so that SDL's own
// keyboard and mouse state follow them as they would a user's. Only on X11 (Xvfb in CI).
namespace x_input {

// Opens the display, gives the window the keyboard focus and moves the pointer into it.
bool attach(SDL_Window* window);
void detach();
// `keysym` is an X key symbol (XK_Up = 0xFF52, XK_Shift_L = 0xFFE1, ...).
void key(unsigned long keysym, bool down);
// X buttons: 1 left, 2 middle, 3 right, 8 the first extra button.
void button(unsigned xButton, bool down);
// Pumps SDL's events until `done` holds or a second has gone by.
bool waitFor(bool (*done)(void*), void* context);

}  // namespace x_input
