#include "core/game_random.h"

#include "core/trace_writer.h"

namespace velmora {

void GameRandom::srand(unsigned seed) {
    const std::uint32_t used = forcedSeed.value_or(seed);
    if (trace) trace->emit(TraceKind::Srand, seed, used, 0, 0, 0, 0);
    state = used;
    seeded = true;
}

int GameRandom::rand(unsigned site) {
    if (override) {
        if (const std::optional<int> value = override(site)) return *value;
    }
    if (!seeded && forcedSeed) {
        state = *forcedSeed;
        seeded = true;
    }
    state = state * kMultiplier + kIncrement;
    const int value = static_cast<int>((state >> 16) & 0x7FFFu);
    if (trace) trace->emit(TraceKind::Rand, static_cast<unsigned>(value), site, 0, 0, 0, 0);
    return value;
}

bool pickRandomValueNotEqual(GameRandom& random, int& last, int low, int high, int& out) {
    if (high == low) {
        last = low;
        out = low;
        return true;
    }
    // In 64 bits: over the widest ranges a 32-bit span wraps to zero or below.
    const std::int64_t span = std::int64_t{high} - low + 1;
    // An empty range; a reversed one is just as empty rather than a source of values
    // outside low..high.
    if (span <= 0) return false;
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const std::int64_t drawn = random.rand(kPickRandomValueNotEqualSite);
        // C remainder, truncated toward zero: a negative value from a replay override lands
        // below low as it did in the game; the sum wraps as the game's 32-bit sum did.
        const std::int64_t sum = std::int64_t{low} + drawn % span;
        const int value = static_cast<int>(static_cast<std::uint32_t>(sum));
        if (value != last) {
            last = value;
            out = value;
            return true;
        }
    }
    return false;
}

}  // namespace velmora
