#pragma once

// Shared by the fuzz targets that drive the machine and the world: a deterministic stream
// of choices seeded from the input, and a scenario state with room for every section.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/scenario_state.h"

namespace velmora::fuzzing {

class Choices {
public:
    explicit Choices(std::uint32_t seed) : state_(seed | 1u) {}
    std::uint32_t next(std::uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return bound == 0 ? 0 : state_ % bound;
    }
    std::int32_t between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(next(static_cast<std::uint32_t>(high - low + 1)));
    }

private:
    std::uint32_t state_;
};

// A state of 64 variables, 8 areas (area 0 linked to scene 0, the others to none) and 64
// entries in each bit section.
inline formats::ScenarioState makeScenarioState() {
    std::array<std::uint8_t, formats::ScenarioState::kSize> block{};
    auto putU16 = [&block](std::size_t at, std::uint16_t v) {
        block[at] = static_cast<std::uint8_t>(v);
        block[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const std::array<std::uint32_t, 6> counts = {64, 8, 64, 64, 64, 64};
    std::uint32_t start = 1420;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        const std::uint32_t n = counts[s];
        putU16(8 + 4 * s, static_cast<std::uint16_t>(start));
        putU16(8 + 4 * s + 2, static_cast<std::uint16_t>(start >> 16));
        putU16(32 + 2 * s, static_cast<std::uint16_t>(n));
        switch (s) {
            case 0: start += n * 4; break;
            case 1: start += (n * 2 + 3) & ~3u; break;
            case 2: start += (((n * 2 + 7) / 8) + 3) & ~3u; break;
            case 3:
            case 4: start += (((n + 7) / 8) + 3) & ~3u; break;
            default: start += (n + 7) / 8; break;
        }
    }
    auto parsed = formats::ScenarioState::fromBuffer(block);
    formats::ScenarioState state = std::move(parsed.value());
    for (int area = 0; area < 8; ++area) state.setAreaScene(area, static_cast<short>(area == 0 ? 0 : -1));
    return state;
}

}  // namespace velmora::fuzzing
