#pragma once

#include <array>
#include <cstdint>

namespace velmora::game {

// How a scalar statistic lies in the 276-byte character record.
enum class StatKind : std::uint8_t {
    Signed16 = 0,
    Unsigned16 = 1,
    Word32 = 2,
};

// What a write does with a scalar statistic.
enum class StatWrite : std::uint8_t {
    Clamped,   // compared as unsigned with `clamp`, stored as `clamp` when not below it
    AsGiven,   // the low 16 bits stored as they come
    Refused,   // never written; a write only reaches the hook and the head-up display
};

struct ScalarStat {
    std::int32_t stat;
    std::uint16_t offset;
    StatKind kind;
    StatWrite write;
    std::uint32_t clamp;  // for StatWrite::Clamped
};

inline constexpr std::size_t kScalarStatCount = 24;

// The statistics kept at a fixed place of the character record, by statistic number.
extern const std::array<ScalarStat, kScalarStatCount> kScalarStats;

// The row of `stat`, null when the statistic is not a scalar one.
const ScalarStat* findScalarStat(std::int32_t stat);

}  // namespace velmora::game
