#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class TraceWriter;

// The game's own linear congruential generator, so that a seed yields the game's sequence.
// Every draw names the place that asks for it by a fixed call-site number, which goes into
// the trace and lets a replay answer draws per call site.
struct GameRandom {
    static constexpr std::uint32_t kMultiplier = 214013;
    static constexpr std::uint32_t kIncrement = 2531011;

    std::uint32_t state = 1;
    // Replaces every seed given to srand; applied before the first draw if srand never ran.
    std::optional<std::uint32_t> forcedSeed;
    bool seeded = false;
    TraceWriter* trace = nullptr;  // not owned
    // Asked before every draw; a value it gives is the draw, and the generator stays put.
    std::function<std::optional<int>(unsigned site)> override;

    void srand(unsigned seed);
    // 0 to 32767 from the generator (an override may answer anything).
    int rand(unsigned site);
};

// Call site of pickRandomValueNotEqual's draws.
inline constexpr unsigned kPickRandomValueNotEqualSite = 4314833;

// Draws a value in low..high that differs from `last`, storing it in both `last` and `out`.
// False, with nothing changed, when the range is empty or 100000 draws all gave `last`.
bool pickRandomValueNotEqual(GameRandom& random, int& last, int low, int high, int& out);

}  // namespace velmora
