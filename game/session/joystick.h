#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::game {

// A joystick in the form the game's control code reads: two axes in -1000..1000, 32 button
// bytes (128 while pressed) and the right stick's raw axes. Bindings name one byte of this
// record: codes 0-3 the bytes of x (least significant first), 4-7 those of y, 48 + n button n.
struct JoystickState {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::array<std::uint8_t, 32> buttons{};
    std::int32_t rightX = 0;
    std::int32_t rightY = 0;
};

// buttonBits: bit 0 south face, 1 east, 2 west, 3 north, 4 left shoulder, 5 right shoulder,
// 6 back, 7 start, 8 left stick, 9 right stick; the triggers become buttons 10 and 11.
JoystickState joystickFromGamepad(int lx, int ly, bool dLeft, bool dRight, bool dUp, bool dDown,
                                  unsigned buttonBits, int leftTrigger, int rightTrigger,
                                  int deadZone);

// Bits 0-3 from the axes, bits 4-13 from the bindings at those positions.
unsigned joystickInputMask(const JoystickState& js, std::span<const unsigned> bindings);
// While the right stick aims: the horizontal axis turns (bits 10/11) instead of strafing.
unsigned joystickTwinStickMask(const JoystickState& js, std::span<const unsigned> bindings);

// The binding code of the first pressed button (0-11) or moved axis, for key capture.
bool joystickFirstPressedButton(const JoystickState& js, unsigned& code);
bool joystickAnyButton(const JoystickState& js);

// Stick settings are percentages (clamped to 0..100).
int leftStickDeadZone(int setting);
float rightStickGain(int setting);

struct StickLook {
    float dx = 0.0f;
    float dy = 0.0f;
};
// Look speed from the right stick: quadratic from the edge of its 8000 dead zone.
StickLook stickLookDelta(int rx, int ry, float gain);

}  // namespace velmora::game
