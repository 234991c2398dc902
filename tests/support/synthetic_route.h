#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_shops.h"

// What the whole route through the synthetic game needs beyond the areas' own content
// (synthetic_route.cpp): the key's niche and the digit lock's door in the hall's north-east
// corner, away from the other ways through the hall, and the save point on the yard's west
// side, away from the crowd's loop and the way to the arena; the lock and the save point lie
// beyond where the aimless play of the long runs goes. All three zones are on from the
// start and switch themselves off when entered.
namespace velmora::testkit::synthetic {

// The key's niche: entering it puts the key into the player's inventory (list 0), beside
// the lamp the player starts with (the list takes it in front).
inline constexpr std::int16_t kKeyNicheZone = 14;
inline constexpr Point kKeyNichePoint{550.0f, 0.0f, 450.0f};
// The lock's door: entering it opens the digit lock (slot 13), whose answer lands in
// kDigitLockVar and is copied into kLockCopyVar, as the hall's lock event does.
inline constexpr std::int16_t kLockDoorZone = 15;
inline constexpr Point kLockDoorPoint{850.0f, 0.0f, 700.0f};
// The save point: entering it gives the player one ring (statistic 5, which a save made
// from a save point costs) through kRingVar, then opens the save screen (slot 30) with its
// answer in kSavePointVar.
inline constexpr std::int16_t kSavePointZone = 16;
inline constexpr Point kSavePointPoint{-750.0f, 0.0f, 1050.0f};
inline constexpr int kRingVar = 57;
inline constexpr int kSavePointVar = 58;
inline constexpr int kRingStat = 5;
// Each zone's half width, in inches.
inline constexpr float kRouteZoneHalf = 40.0f;

}  // namespace velmora::testkit::synthetic
