#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>

namespace velmora::debug {

// One key as the game knows it (a DirectInput key code) and as SDL knows it (a scancode,
// which is the key's USB HID keyboard usage).
struct DikKey {
    std::uint32_t dik = 0;
    std::uint32_t scancode = 0;
};

inline constexpr std::size_t kDikKeyCount = 105;

// Every key the game can bind, in DirectInput code order apart from the keypad's Enter and
// the extended keys, which follow the main block.
extern const std::array<DikKey, kDikKeyCount> kDikKeys;

// SDL's scancode of a DirectInput key code; SDL_SCANCODE_UNKNOWN for a code without a key.
SDL_Scancode scancodeOfDik(std::uint32_t dik);

}  // namespace velmora::debug
