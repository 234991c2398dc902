/*
 * Checks the save-slot text formatters: dates counted in days, times of day from milliseconds and
 * a day length, and the slot list's rows built from a SlotListView whose callbacks give line texts
 * and per-row save details.
 */
#include "game/screens/save_slot_texts.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmora::game {
namespace {

TEST(SaveSlotTexts, DatesRunThroughThirteenMonthsOf41Days) {
    struct Case {
        int day;
        const char* text;
    };
    // Day 41 starts the second month, and 533 = 13 × 41 starts year 7217; day -1 expects day
    // number 0 of the first month, not a step back into the year before.
    for (const Case& c : {Case{0, "1 Aqed 7216"}, Case{40, "41 Aqed 7216"}, Case{41, "1 Nadim 7216"},
                          Case{532, "41 Primevat 7216"}, Case{533, "1 Aqed 7217"}, Case{-1, "0 Aqed 7216"}}) {
        EXPECT_EQ(formatSaveDate(c.day), c.text) << c.day;
    }
    // A day word read from a damaged file still names a month of the table.
    EXPECT_EQ(formatSaveDate(INT_MIN).find(" 7216") == std::string::npos, true);
    EXPECT_FALSE(formatSaveDate(INT_MIN).empty());
}

TEST(SaveSlotTexts, TimesSplitTheDayIntoHoursMinutesAndSeconds) {
    const int day = 10395 * 100;  // a hundred milliseconds per in-world second
    EXPECT_EQ(formatSaveTime(0, day), "0:00:00");
    // Traced from the expected text: a 21st of the day is one hour and a 315th one minute, so the
    // day holds 21 × 15 × 33 = 10395 seconds; this value is 3 hours, 2 minutes and 700 ms, which
    // is 7 seconds.
    EXPECT_EQ(formatSaveTime(day / 21 * 3 + day / 315 * 2 + 100 * 7, day), "3:02:07");
    // Short days have no seconds to count: never a division by zero.
    for (int length : {0, 1, -1, 10394, -10394}) EXPECT_EQ(formatSaveTime(123456, length), "0:00:00") << length;
    EXPECT_FALSE(formatSaveTime(INT_MAX, INT_MIN).empty());
}

TEST(SaveSlotTexts, ListRowsShowHeaderSavesAndTheNewSaveRow) {
    const SaveSlotDetails details{533, 0, "harbour gate"};
    SlotListView view;
    view.slotCode = 30;
    view.count = 1;
    view.selectedName = "Ana";
    view.lineText = [](int n) { return "line" + std::to_string(n); };
    view.slotDetails = [&details](const std::string& name, int row) -> const SaveSlotDetails* {
        return name == "Ana" && row == 0 ? &details : nullptr;
    };
    struct Case {
        int slotCode;
        int row;
        const char* text;
    };
    for (const Case& c : {Case{30, -1, "line14 : Ana"}, Case{29, -1, "line12 : Ana"}, Case{31, -1, " : Ana"},
                          Case{30, 0, "HARBOUR GATE - 1 Aqed 7217 - 0:00:00"}, Case{30, 1, "line15"},
                          Case{30, 2, ""}, Case{30, -2, ""}}) {
        view.slotCode = c.slotCode;
        view.row = c.row;
        EXPECT_EQ(formatUiListEntryText(view), c.text) << c.slotCode << " " << c.row;
    }
    view.count = 2;
    view.row = 1;
    // Row 1 now lies below count 2, so it asks slotDetails for a save, gets null and keeps only
    // the quotes and spaces.
    EXPECT_EQ(formatSaveSlotListText(view), "\"  \"") << "a slot that cannot be found keeps its quotes";
    view.slotCode = 29;
    view.editing = true;
    view.typedName = "{Bo}";
    EXPECT_EQ(formatSaveSlotListText(view), "\" {Bo} \"");
    view.lineText = nullptr;
    view.editing = false;
    view.row = -1;
    EXPECT_EQ(formatUiListEntryText(view), " : Ana");
}

}  // namespace
}  // namespace velmora::game
