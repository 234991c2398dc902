#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::render {

// An area's colour for the time of day and, for day-cycle areas (colour mode 1), the grey
// levels that bound the vertex lighting. Colours are 0x00BBGGRR like the area records.
// The struct's name and field names are inferred, not specified.
struct AreaColors {
    std::uint32_t color = 0;
    std::uint32_t baseGrey = 0;     // mode 1 only, else 0
    std::uint32_t ceilingGrey = 0;  // mode 1 only, else 0
    std::uint32_t dayCycle = 0;     // 1 for mode 1, else 0
};

// Over one hour of game time the colour passes through the area's four colours, one per
// quarter hour, blending linearly towards the next. The time is read as a signed 32-bit
// value, as the game did.
AreaColors areaColors(const std::array<std::uint32_t, 4>& colours, int mode, std::uint32_t timeMs);

// Which scene entry's colour clears the frame: the only candidate when exactly one is
// true, otherwise the fallback.
std::size_t clearColorScene(std::span<const bool> candidates, std::size_t fallback);

}  // namespace velmora::render
