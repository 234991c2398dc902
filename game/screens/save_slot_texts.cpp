#include "game/screens/save_slot_texts.h"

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

std::string line(const SlotListView& view, int n) { return view.lineText ? view.lineText(n) : std::string(); }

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

std::string formatUiListEntryText(const SlotListView& view) {
    if (view.row == -1) {
        std::string prefix;
        if (view.slotCode == 30) prefix = line(view, 14);
        if (view.slotCode == 29) prefix = line(view, 12);
        return prefix + " : " + view.selectedName;
    }
    if (view.row == view.count) return line(view, 15);
    if (view.row >= 0 && view.row < view.count) {
        const SaveSlotDetails* details = view.slotDetails ? view.slotDetails(view.selectedName, view.row) : nullptr;
        if (details == nullptr) return {};
        std::string place = details->text.substr(0, 32);
        for (char& c : place) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return place + " - " + formatSaveDate(static_cast<int>(details->hours)) + " - " +
               formatSaveTime(static_cast<int>(details->clock), view.dayLength);
    }
    return {};
}

std::string formatSaveSlotListText(const SlotListView& view) {
    const std::string inner = view.slotCode == 29 && view.editing ? view.typedName : formatUiListEntryText(view);
    return "\" " + inner + " \"";
}

}  // namespace velmora::game
