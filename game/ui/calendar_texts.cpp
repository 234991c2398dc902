#include "game/ui/calendar_texts.h"

#include <cstdio>

namespace velmora::game {

const std::array<const char*, 13> kMonthNames{"Aqed",     "Nadim",     "Andar", "Xenep",    "Nevod",
                                              "Ganevat",  "Osmydep",   "Qomivo", "Taznevet", "Ustanevat",
                                              "Nivat",    "Mozkanep",  "Primevat"};

namespace {

constexpr int kDaysPerYear = 533;
constexpr int kDaysPerMonth = 41;
constexpr int kMonthsPerYear = 13;
constexpr int kFirstYear = 7216;
constexpr int kSecondsPerDay = 10395;  // 21 hours of 15 minutes of 33 seconds

}  // namespace

std::string formatSaveDate(int day) {
    const int year = day / kDaysPerYear;
    int month = day / kDaysPerMonth - year * kMonthsPerYear;
    if (month < 0) month += kMonthsPerYear;
    const int dayOfMonth = day % kDaysPerMonth;
    // A negative day read from a file gives a month outside the table only through the
    // remainder's sign: the index is checked all the same.
    const char* name = month >= 0 && month < kMonthsPerYear ? kMonthNames[static_cast<std::size_t>(month)] : "";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %s %d", dayOfMonth + 1, name, year + kFirstYear);
    return buffer;
}

std::string formatSaveTime(int timeOfDay, int dayLength) {
    // The guard keeps every unit below at 1 or more: no division by zero.
    if (dayLength >= -(kSecondsPerDay - 1) && dayLength <= kSecondsPerDay - 1) return "0:00:00";
    const int hour = dayLength / 21;
    const int minute = dayLength / 315;
    const int second = dayLength / kSecondsPerDay;
    const int hours = timeOfDay / hour;
    const int rest = timeOfDay % hour;
    const int minutes = rest / minute;
    const int seconds = rest % minute / second;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", hours, minutes, seconds);
    return buffer;
}

}  // namespace velmora::game
