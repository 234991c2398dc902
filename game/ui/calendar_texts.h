#pragma once

#include <array>
#include <string>

// The in-world calendar and clock as the saved games and the sneak screen show them.

namespace velmora::game {

// 13 months of 41 days, years counted from 7216.
extern const std::array<const char*, 13> kMonthNames;

std::string formatSaveDate(int day);
std::string formatSaveTime(int timeOfDay, int dayLength);

}  // namespace velmora::game
