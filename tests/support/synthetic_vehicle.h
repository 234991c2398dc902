#pragma once

#include <cstdint>

// The player's side of the synthetic flying vehicle: the key that boards it and gets out
// of it, and the move-graph tables the vehicle starts on the player.
namespace velmora::testkit::synthetic {

// The action key: beside the parked vehicle, in front of it, it boards the vehicle; seated
// in the vehicle it gets the player out. Action 10 of the first control configuration, the
// right Ctrl key under the default bindings, so that a player at the keyboard can press it.
inline constexpr std::uint32_t kActionInput = 0x400;
// Boarding: its move sends the command that readies the vehicle and opens its screen.
inline constexpr std::uint32_t kBoardTable = 0x3C;
// Seated: the action key's move sends the command that gets the player out.
inline constexpr std::uint32_t kSeatTable = 0x3D;
// The boarding move's first root key, which the seat takes as its offset from the
// vehicle's own reference animation (whose first root key is kBoardReferenceZ along z).
inline constexpr float kBoardRootZ = 6.0f;
inline constexpr float kBoardReferenceZ = 2.5f;
// The vehicle's hull: kVehicleLength along its own z (it flies along -z), kVehicleWidth
// along x.
inline constexpr float kVehicleLength = 110.0f;
inline constexpr float kVehicleWidth = 60.0f;
// Set down by the vehicle, the player is seated in the middle of its hull, where he is seen
// until the action key gets him out: the seated move's first root key, which the seat takes
// as its offset from the vehicle's seating reference animation, is 0, as that animation's.
// Got out, he faces the hull's boarding side (its own -x) and steps out forward, the clip
// carrying him kStepOutStride a frame over kStepOutFrames frames, to stand clear of the hull
// (about 54 inches from its middle) before he walks.
inline constexpr float kStepOutStride = 9.0f;
inline constexpr std::uint32_t kStepOutFrames = 8;

}  // namespace velmora::testkit::synthetic
