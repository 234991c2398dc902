#pragma once

#include <array>
#include <cstdint>

#include "game/session/joystick.h"

namespace velmora::debug {

// The whole keyboard by DirectInput key code: 1 for each key of the key table that SDL
// reports held, 0 for everything else.
std::array<std::uint8_t, 256> dikKeyboardState();

// The first connected gamepad in the game's joystick form; all zero without one. The
// gamepad is opened on first use and kept open; a disconnected one is closed and the next
// one opened in the same call. Main thread only.
game::JoystickState gamepadState(int deadZone);

}  // namespace velmora::debug
