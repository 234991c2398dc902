#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"

// The hall's save point (synthetic_play.cpp), behind the start point: entering it gives the
// player one ring (statistic kRingsStat, through kSavePointVar) and opens the save screen
// (slot code kSaveScreenCode), which charges the ring for a save. A game played by keys from
// a new game walks backward from the start into it.
namespace velmora::testkit::synthetic {

inline constexpr std::int16_t kSavePointZone = 21;
inline constexpr Point kSavePoint{0.0f, 0.0f, -930.0f};
inline constexpr float kSavePointHalf = 50.0f;
inline constexpr int kSavePointVar = 57;
inline constexpr int kRingsStat = 5;
inline constexpr std::int32_t kSaveScreenCode = 30;

}  // namespace velmora::testkit::synthetic
