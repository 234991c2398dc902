/*
 * Turns raw gamepad readings into a JoystickState, with axes scaled to -1000..1000 and pressed
 * buttons flagged by bit 7. It then folds that state and a table of binding codes into input bit
 * masks. Binding codes name bytes of the state: 0-3 are the bytes of x, 4-7 those of y, and 48-79
 * the buttons. It also derives stick settings: a left dead zone, a right gain and a camera look
 * delta.
 */
#include "game/session/joystick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora::game {

namespace {

constexpr std::size_t kMaskPositions = 14;
constexpr unsigned kFirstButtonCode = 48;
constexpr std::uint8_t kPressed = 128;

// Inside the dead zone the axis reads 0. Otherwise 16384, for example, scales to 16384*1000/32767
// = 500, and the 64-bit product and clamp hold out-of-range raw values at ±1000.
std::int32_t axisValue(int raw, int deadZone) {
    std::int64_t value = raw;
    if (std::llabs(value) < deadZone) return 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value * 1000 / 32767, -1000, 1000));
}

std::uint8_t intByte(std::int32_t value, unsigned index) {
    // Index 0 picks the lowest-order byte of the value's two's-complement bits.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * index));
}

// Bit 7 of the byte a binding code names; codes that name nothing are never active.
bool bindingActive(const JoystickState& js, unsigned code) {
    if (code < 4) return (intByte(js.x, code) & 0x80) != 0;
    if (code < 8) return (intByte(js.y, code - 4) & 0x80) != 0;
    if (code >= kFirstButtonCode && code < kFirstButtonCode + 32) {
        return (js.buttons[code - kFirstButtonCode] & 0x80) != 0;
    }
    return false;
}

unsigned bindingBits(const JoystickState& js, std::span<const unsigned> bindings,
                     unsigned firstCode) {
    unsigned mask = 0;
    std::size_t end = std::min(bindings.size(), kMaskPositions);
    // Positions 0-3 are skipped because callers set those bits from axis signs; positions past 13
    // or past the end of the table are ignored.
    for (std::size_t i = 4; i < end; ++i) {
        unsigned code = bindings[i];
        if (code != 0 && code >= firstCode && bindingActive(js, code)) mask |= 1u << i;
    }
    return mask;
}

}  // namespace

JoystickState joystickFromGamepad(int lx, int ly, bool dLeft, bool dRight, bool dUp, bool dDown,
                                  unsigned buttonBits, int leftTrigger, int rightTrigger,
                                  int deadZone) {
    JoystickState js;
    js.x = axisValue(lx, deadZone);
    js.y = axisValue(ly, deadZone);
    // The d-pad overrides the stick only when exactly one of each opposing pair is held.
    if (dLeft != dRight) js.x = dLeft ? -1000 : 1000;
    if (dUp != dDown) js.y = dUp ? -1000 : 1000;
    for (unsigned k = 0; k < 32; ++k) {
        if ((buttonBits >> k) & 1u) js.buttons[k] = kPressed;
    }
    // Triggers at or past 0x4000 force buttons 10 and 11 pressed, whatever buttonBits says for
    // them.
    if (leftTrigger >= 0x4000) js.buttons[10] = kPressed;
    if (rightTrigger >= 0x4000) js.buttons[11] = kPressed;
    return js;
}

unsigned joystickInputMask(const JoystickState& js, std::span<const unsigned> bindings) {
    unsigned mask = 0;
    if (js.x < 0) mask |= 0x1;
    if (js.x > 0) mask |= 0x2;
    if (js.y < 0) mask |= 0x4;
    if (js.y > 0) mask |= 0x8;
    return mask | bindingBits(js, bindings, 1);
}

unsigned joystickTwinStickMask(const JoystickState& js, std::span<const unsigned> bindings) {
    unsigned mask = 0;
    if (js.x < 0) mask |= 1u << 10;
    if (js.x > 0) mask |= 1u << 11;
    if (js.y < 0) mask |= 0x4;
    if (js.y > 0) mask |= 0x8;
    // firstCode 4 excludes the x-byte codes 0-3, so in this mode the horizontal axis can't fire
    // bindings.
    return mask | bindingBits(js, bindings, 4);
}

bool joystickFirstPressedButton(const JoystickState& js, unsigned& code) {
    for (unsigned button = 0; button < 12; ++button) {
        if (js.buttons[button] & 0x80) {
            code = kFirstButtonCode + button;
            return true;
        }
    }
    if (js.x != 0 || js.y != 0) {
        // Buttons 0-11 win over the stick. Otherwise the result is code 0 when x deflection is
        // larger, and 4 otherwise, ties included.
        code = std::llabs(js.y) < std::llabs(js.x) ? 0u : 4u;
        return true;
    }
    return false;
}

bool joystickAnyButton(const JoystickState& js) {
    return std::any_of(js.buttons.begin(), js.buttons.end(),
                       [](std::uint8_t b) { return (b & 0x80) != 0; });
}

int leftStickDeadZone(int setting) {
    // Setting 0 gives 14000, 50 gives 8000 and 100 gives 2000.
    return 14000 - 120 * std::clamp(setting, 0, 100);
}

float rightStickGain(int setting) {
    // Gain doubles every 25 steps: 0 gives 0.25, 50 gives 1 and 100 gives 4.
    return std::pow(2.0f, static_cast<float>(std::clamp(setting, 0, 100) - 50) / 25.0f);
}

StickLook stickLookDelta(int rx, int ry, float gain) {
    float fx = static_cast<float>(rx);
    float fy = static_cast<float>(ry);
    float e = std::sqrt(fx * fx + fy * fy);
    // Magnitudes below 8000 produce no movement.
    if (!(e >= 8000.0f)) return {};
    float f = std::min((e - 8000.0f) / 24767.0f, 1.0f);
    // The output has length gain*f², weighted 20 across and 15 down. For example, rx 20384, ry 0
    // and gain 1 give f ≈ 0.5 and x ≈ 5, while full deflection gives 20.
    float scale = gain * (f * f / e);
    return {scale * fx * 20.0f, scale * fy * 15.0f};
}

}  // namespace velmora::game
