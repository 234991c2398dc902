#pragma once

#include <cstdint>

// The interface's keys as the screens read them from a step's input, under the default
// keyboard bindings (configuration 0), and the slots of the screens the tests drive by them.
namespace velmora::testkit::keys {

inline constexpr std::uint32_t kLeft = 0x1;     // Left arrow
inline constexpr std::uint32_t kRight = 0x2;    // Right arrow
inline constexpr std::uint32_t kUp = 0x4;       // Up arrow
inline constexpr std::uint32_t kDown = 0x8;     // Down arrow
inline constexpr std::uint32_t kReturn = 0x10;  // Return
inline constexpr std::uint32_t kSpace = 0x20;   // Space: a screen's cancel

// The sneak screen with its tabs, and the flying vehicle's screen.
inline constexpr std::int32_t kSneakScreen = 9;
inline constexpr std::int32_t kVehicleScreen = 7;

}  // namespace velmora::testkit::keys
