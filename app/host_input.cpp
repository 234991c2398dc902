/*
 * Turns SDL's host input into the game's forms. The keyboard is read into a 256-entry array
 * indexed by DirectInput key code through the kDikKeys table. The gamepad is turned into a
 * game::JoystickState through game::joystickFromGamepad. gamepadState alone manages the file-scope
 * gamepad handle: it first closes one that has disconnected, then opens the first listed gamepad
 * if none is open, and only then samples it.
 */
#include "app/host_input.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include "app/dik_keys.h"

namespace velmora::debug {

namespace {

// The program's one gamepad; only gamepadState opens and closes it.
SDL_Gamepad* g_gamepad = nullptr;

// SDL can return null for an unnamed pad; "?" keeps the log lines printable.
const char* gamepadName(SDL_Gamepad* pad) {
    const char* name = SDL_GetGamepadName(pad);
    return name ? name : "?";
}

// The buttons the game sees, by the bit they take in the button set.
constexpr SDL_GamepadButton kPadButtons[] = {
    SDL_GAMEPAD_BUTTON_SOUTH,         SDL_GAMEPAD_BUTTON_EAST,           SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_NORTH,         SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
    SDL_GAMEPAD_BUTTON_BACK,          SDL_GAMEPAD_BUTTON_START,          SDL_GAMEPAD_BUTTON_LEFT_STICK,
    SDL_GAMEPAD_BUTTON_RIGHT_STICK,
};

}  // namespace

std::array<std::uint8_t, 256> dikKeyboardState() {
    std::array<std::uint8_t, 256> out{};
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    // Without a key array from SDL, every key reads as released.
    if (!keys) return out;
    for (const DikKey& key : kDikKeys) {
        // An entry is skipped if its DirectInput code falls outside the 256 slots or its scancode
        // lies past the count SDL reported, so neither array is ever indexed out of range.
        if (key.dik < out.size() && key.scancode < static_cast<std::uint32_t>(count) && keys[key.scancode])
            out[key.dik] = 1;
    }
    return out;
}

game::JoystickState gamepadState(int deadZone) {
    // The disconnect check runs first so the open step below can pick up a replacement in this
    // same call.
    if (g_gamepad && !SDL_GamepadConnected(g_gamepad)) {
        // The name is fetched before the handle is closed, since it is no longer valid after
        // SDL_CloseGamepad.
        spdlog::info("Gamepad: disconnected {}", gamepadName(g_gamepad));
        SDL_CloseGamepad(g_gamepad);
        g_gamepad = nullptr;
    }
    if (!g_gamepad && SDL_HasGamepad()) {
        int count = 0;
        if (SDL_JoystickID* ids = SDL_GetGamepads(&count)) {
            if (count > 0) {
                // Only the first listed id is opened; any others are ignored until this one
                // disconnects.
                g_gamepad = SDL_OpenGamepad(ids[0]);
                if (g_gamepad) spdlog::info("Gamepad: {}", gamepadName(g_gamepad));
            }
            // SDL allocates the id array, so it is freed here whether or not any id was in it.
            SDL_free(ids);
        }
    }
    if (!g_gamepad) return {};

    unsigned bits = 0;
    // Bit i is set when kPadButtons[i] is held: WEST (index 2) and START (index 7) held give bits
    // 0x84.
    for (unsigned i = 0; i < std::size(kPadButtons); ++i) {
        if (SDL_GetGamepadButton(g_gamepad, kPadButtons[i])) bits |= 1u << i;
    }
    game::JoystickState state = game::joystickFromGamepad(
        SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_LEFTX), SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_LEFTY),
        SDL_GetGamepadButton(g_gamepad, SDL_GAMEPAD_BUTTON_DPAD_LEFT),
        SDL_GetGamepadButton(g_gamepad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT),
        SDL_GetGamepadButton(g_gamepad, SDL_GAMEPAD_BUTTON_DPAD_UP),
        SDL_GetGamepadButton(g_gamepad, SDL_GAMEPAD_BUTTON_DPAD_DOWN), bits,
        SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER),
        SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), deadZone);
    // The right stick is copied raw from SDL after the conversion, which is given no right-stick
    // input.
    state.rightX = SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_RIGHTX);
    state.rightY = SDL_GetGamepadAxis(g_gamepad, SDL_GAMEPAD_AXIS_RIGHTY);
    return state;
}

}  // namespace velmora::debug
