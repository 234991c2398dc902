#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"

// The hall's four screen zones (synthetic_terminals.cpp), on from the start and placed along
// the hall's east and west walls, beyond where the aimless play of the long runs and the
// route's walks go. Each opens its screen when the player walks in, as the game's own zones
// do, and opens it again when the player walks out and back in.
namespace velmora::testkit::synthetic {

// The trade counter: the pawnshop (shop 0, slot 20) buys from the inventory; once it has
// closed, the lamp maker (shop 1, slot 21) sells the hall's stock (object list kStockList).
// Each shop's answer lands in a variable of its own.
inline constexpr std::int16_t kCounterZone = 19;
inline constexpr Point kCounterPoint{-900.0f, 0.0f, -450.0f};
inline constexpr int kPawnshopVar = 18;
inline constexpr int kLampMakerVar = 19;
inline constexpr int kPawnshopSlot = 20;
inline constexpr int kLampMakerSlot = 21;
// The player's money: statistic 4.
inline constexpr int kMoneyStat = 4;

// The archive terminal (slot 5, whose texts are IAM/Term): keys 0 to 4 each show a page of
// text; the screen's answer (which of the two logs were read) lands in kTerminalVar.
inline constexpr std::int16_t kTerminalZone = 20;
inline constexpr Point kTerminalPoint{900.0f, 0.0f, -450.0f};
inline constexpr int kTerminalVar = 20;
inline constexpr int kTerminalSlot = 5;

// The store room: the multiplan (slot 2) moves objects between the inventory and the store
// (object list 1). Once it has closed, its script writes kStoreRoomVar: 1.
inline constexpr std::int16_t kStoreRoomZone = 22;
inline constexpr Point kStoreRoomPoint{-900.0f, 0.0f, 300.0f};
inline constexpr int kStoreRoomVar = 21;
inline constexpr int kMultiplanSlot = 2;
// The store room's ledger, kept in the store from the start: an object of a kind the store
// takes (type 14; the store refuses type 1, the kind of every other object), so a player
// can take it out and put it back.
inline constexpr std::int16_t kLedgerObject = 14;
inline constexpr std::int16_t kLedgerType = 14;

// The lift: its keypad (slot 4, texts IAM/Lift) answers the floor chosen into kLiftVar.
inline constexpr std::int16_t kLiftZone = 23;
inline constexpr Point kLiftPoint{900.0f, 0.0f, -800.0f};
inline constexpr int kLiftVar = 22;
inline constexpr int kLiftSlot = 4;

// Each zone's half width, in inches.
inline constexpr float kScreenZoneHalf = 40.0f;

}  // namespace velmora::testkit::synthetic
