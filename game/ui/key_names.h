#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::game {

// One row of the key-name table. Devices: 1 the keyboard (code = the keyboard layer's scan
// code, extended keys with 0x80 added), 2 the joystick (code = offset in the joystick state:
// X 0, Y 4, Z 8, RX 12, RY 16, button n at 48 + n), 3 the mouse (code = 12 + button number).
struct KeyName {
    std::uint32_t code = 0;
    std::uint32_t device = 0;
    std::string_view name;
};

// 122 keyboard rows, 4 mouse rows, 15 joystick rows and a closing row {0, 0, ""}; searched
// in order.
extern const std::array<KeyName, 142> kKeyNames;

// The character that each of twelve keys types on a national keyboard: (character, scan
// code) pairs, characters in Windows-1252.
struct KeyboardLayout {
    std::int32_t language = 0;  // primary language id, Windows numbering
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
};

inline constexpr std::size_t kKeyboardLayoutCount = 6;
extern const std::array<KeyboardLayout, kKeyboardLayoutCount> kKeyboardLayouts;

// What the key names need to know of the player's keyboard.
struct KeyNameHost {
    std::int32_t language = 0;  // primary language id of the keyboard
    // The character (Windows-1252) that the key of a scan code types, 0 for none; empty
    // when the host cannot tell.
    std::function<std::uint8_t(std::uint32_t scanCode)> typedCharacter;
};

// The text shown for a bound control (Windows-1252): the table's English name, but for the
// keys that type a character, that character; empty when the control has no name.
std::string keyNameFromScanCode(int device, std::uint32_t code, const KeyNameHost& host);

// The Windows virtual-key code that a scan code has on a US keyboard, for the keys that type
// a character; 0 for every other key.
int usVirtualKey(std::uint32_t scanCode);

}  // namespace velmora::game
