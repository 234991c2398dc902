#pragma once

#include <cstdint>

namespace velmora::game::ui {

// Input bits: the same in an instance's input, the manager's input words and the input mask.
inline constexpr std::uint32_t kInputLeft = 0x1;
inline constexpr std::uint32_t kInputRight = 0x2;
inline constexpr std::uint32_t kInputUp = 0x4;
inline constexpr std::uint32_t kInputDown = 0x8;
inline constexpr std::uint32_t kInputValidate = 0x10;
inline constexpr std::uint32_t kInputCancel = 0x20;
inline constexpr std::uint32_t kInputSpecial = 0x2000;
// Every bit above fires on a press edge only after activation.
inline constexpr std::uint32_t kInputEdgeMask = 0x203F;

// Instance states.
inline constexpr std::int32_t kInstanceCreated = 1;
inline constexpr std::int32_t kInstanceActive = 2;
inline constexpr std::int32_t kInstanceClosing = 3;

// One open screen: which screen, which page is current, its state and this step's input.
struct Instance {
    std::int32_t slotCode = 0;  // row of the screen asset table
    std::int32_t mode = 0;      // owned by the screen's controller
    std::int32_t state = kInstanceCreated;
    std::int32_t currentClass = -1;
    std::int32_t previousClass = -1;
    std::int32_t requestedClass = -1;
    std::uint32_t input = 0;
    std::uint8_t focus = 0;
    std::int32_t argument = -1;  // the opener's extra argument
    std::uint8_t held = 0;       // the controller holds the instance: the manager skips its update
    std::uint8_t keepPreviousPage = 0;
    std::uint8_t hidden = 0;
    std::uint8_t silent = 0;
    std::uint8_t throttled = 0;
};

}  // namespace velmora::game::ui
