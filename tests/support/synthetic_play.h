#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"

// The hall's save point behind the start point (synthetic_play.cpp), for a short game played
// by keys from a new game: walking backward from the start leads into it. It is on from the
// start and switches itself off when entered (so a game saved in it does not open the save
// screen again when loaded). Entering it turns to a camera that takes the save's thumbnail,
// gives the player one ring (through kStartSaveRingVar) and opens the save screen, which charges the
// ring for a save; the screen's answer lands in kStartSaveAnswerVar.
namespace velmora::testkit::synthetic {

inline constexpr std::int16_t kStartSaveZone = 21;
inline constexpr Point kStartSavePoint{0.0f, 0.0f, -930.0f};
inline constexpr float kStartSaveHalf = 50.0f;
inline constexpr int kStartSaveRingVar = 59;
inline constexpr int kStartSaveAnswerVar = 60;

}  // namespace velmora::testkit::synthetic
