#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"

// The dial and the board lock met in play (synthetic_locks.cpp): two doors by the hall's
// west wall, beyond where aimless play goes. Entering a door
// switches it off and opens its lock; the lock's answer lands in the door's variable, so
// the scenario knows the lock was opened (1) or given up (0). Both doors are on from the
// start.
namespace velmora::testkit::synthetic {

// The dial lock (slot 14): its answer in kDialLockAnswerVar.
inline constexpr std::int16_t kDialDoorZone = 24;
inline constexpr Point kDialDoorPoint{-900.0f, 0.0f, -650.0f};
inline constexpr int kDialLockAnswerVar = 24;
// The board lock (slot 12): its answer in kBoardLockAnswerVar.
inline constexpr std::int16_t kBoardDoorZone = 25;
inline constexpr Point kBoardDoorPoint{-900.0f, 0.0f, -200.0f};
inline constexpr int kBoardLockAnswerVar = 25;
// Each door's half width, in inches.
inline constexpr float kLockDoorHalf = 40.0f;

}  // namespace velmora::testkit::synthetic
