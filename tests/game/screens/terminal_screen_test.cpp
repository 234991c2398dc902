/*
 * Tests the terminal screen through a screens stepper whose host records sounds. The cases cover
 * how each slot code maps to a mode and to the keys prepared on opening, and how the keypad input
 * hook moves the selection on its grid and sets the text section. They also cover what slot 5
 * reports from the pages read, slot 19 keeping its key between openings, and slot 11 answering
 * with a sound before a delayed close. Each test opens a slot, steps time and presses inputs, then
 * reads the manager's instances, hold-off, close delay and last closed result.
 */
#include "game/screens/terminal_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "game/screens/i2d_screens.h"
#include "tests/game/screens/screens_stepper.h"

namespace velmora::game {
namespace {

class TerminalTest : public testkit::ScreensStepper<testkit::SoundRecordingHost> {
protected:
    // Bound to the terminal the stepper's screens own, so the tests read its key, widget and class
    // handles directly.
    TerminalScreen& terminal = *screens.terminal;

    // Opens a terminal and lets a hold-off pass.
    void openTerminal(int slot) {
        ASSERT_TRUE(screens.open(slot, -1, -1));
        step(0);
        step(0, 7100);
    }
    // Maps a key index through terminal.keys to its element; index kKeyCount is the exit key,
    // whose text the slot table also sets.
    ui::Element& key(int i) { return screens.system.elements[static_cast<std::size_t>(terminal.keys[static_cast<std::size_t>(i)])]; }
    int selection() { return terminal.selection(); }
};

TEST_F(TerminalTest, ModesAndPreparedKeysFollowTheSlotCode) {
    struct Case {
        int slot;
        int mode;
        std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // value (-1 untouched), text index
        std::int32_t exitText;                                    // -1 untouched
        bool heldOff;
    };
    const Case cases[] = {
        {5, 0, {{0, 5}, {1, 6}, {2, 7}, {3, 8}, {4, 9}}, 10, true},
        {11, 1, {{-1, 0}, {-1, 1}, {-1, 2}}, 3, true},
        {15, 4, {}, 0, false},
        {16, 5, {}, -1, false},
        {17, 6, {}, -1, false},
        {18, 3, {{6, 0}, {7, 1}, {8, 2}, {9, 3}}, 4, false},
        {19, 2, {{-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}, {-1, 4}}, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        EXPECT_EQ(TerminalScreen::modeOf(c.slot), c.mode);
        // Seeds every key, exit key included, with 77 so the checks below can tell fields the
        // opening wrote from ones it left alone.
        for (int i = 0; i <= TerminalScreen::kKeyCount; ++i) {
            key(i).value = 77;
            key(i).textIndex = 77;
        }
        ASSERT_TRUE(screens.open(c.slot, -1, -1));
        const I2dScreens::Instance& instance = screens.instances.back();
        EXPECT_EQ(instance.mode, c.mode);
        EXPECT_EQ(instance.currentClass, terminal.keypadClass);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(key(static_cast<int>(i)).value, c.keys[i].first < 0 ? 77 : c.keys[i].first) << "key " << i;
            EXPECT_EQ(key(static_cast<int>(i)).textIndex, c.keys[i].second) << "key " << i;
        }
        // For slot 15, with no prepared keys, this checks key 0 itself.
        EXPECT_EQ(key(static_cast<int>(c.keys.size())).textIndex, 77) << "the next key is untouched";
        EXPECT_EQ(key(TerminalScreen::kKeyCount).textIndex, c.exitText < 0 ? 77 : c.exitText);
        // Only a hold-off armed for this very instance counts; in the table, slots 5 and 11 arm
        // one and the others do not.
        EXPECT_EQ(screens.holdOff.armed != 0 && screens.holdOff.instance == instance.serial, c.heldOff);
        if (c.heldOff) EXPECT_EQ(screens.holdOff.duration, TerminalScreen::kHoldOffMs);
        // Closes the slot and runs time on before the next case reseeds the keys and opens again.
        screens.processSlotNow(c.slot);
        step(0, 8000);
    }
    // Codes around and between the mapped slots have no mode.
    for (const int slot : {-1, 0, 4, 6, 12, 14, 20, 36}) EXPECT_EQ(TerminalScreen::modeOf(slot), -1) << slot;
}

TEST_F(TerminalTest, TheKeypadMovesOnItsGridAndTheTextFollowsTheSelection) {
    openTerminal(15);
    ui::Widget& keypad = screens.system.widgets[static_cast<std::size_t>(terminal.keypad)];
    const ui::Element& text = screens.system.elements[static_cast<std::size_t>(terminal.terminalText)];
    struct Case {
        std::int32_t from;
        std::uint32_t input;
        std::int32_t to;
    };
    // The grid has rows 0-2, 3-5 and 6-8, then 9 alone and 10 below it: from 4, up gives 1 and
    // down gives 7. Left and right wrap in the top row (2 right is 0), 6 and 8 go down to 9, and
    // edges that lead nowhere leave the selection as it is.
    const Case cases[] = {
        {4, ui::kInputUp, 1},    {4, ui::kInputDown, 7},   {4, ui::kInputLeft, 3},  {4, ui::kInputRight, 5},
        {6, ui::kInputDown, 9},  {9, ui::kInputUp, 7},     {9, ui::kInputDown, 10}, {10, ui::kInputUp, 9},
        {2, ui::kInputRight, 0}, {0, ui::kInputLeft, 2},   {1, ui::kInputUp, 1},    {10, ui::kInputDown, 10},
        {9, ui::kInputLeft, 9},  {10, ui::kInputRight, 10}, {8, ui::kInputDown, 9},
        // Up wins over the others.
        {4, ui::kInputUp | ui::kInputLeft, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " input " << c.input);
        keypad.selectedPosition = c.from;
        I2dScreens::Instance instance;  // the manager's record: its hooks read the serial
        instance.input = c.input;
        // The hook returns 1 only when the selected position changed.
        const int changed = screens.system.call(TerminalScreen::kKeypadInput, instance, terminal.keypad);
        EXPECT_EQ(keypad.selectedPosition, c.to);
        EXPECT_EQ(changed, c.to != c.from ? 1 : 0);
        // The text shows the section whose number equals the selected key.
        EXPECT_EQ(ui::textSection(text.textIndex), c.to);
    }
}

TEST_F(TerminalTest, SlotFiveReportsThePagesRead) {
    struct Case {
        std::vector<int> pages;
        std::int32_t result;
    };
    // Page 4 adds 1 and page 3 adds 2 to the result, so reading both gives 3 and pages 0 to 2 give
    // 0.
    const Case cases[] = {{{}, 0}, {{4}, 1}, {{3}, 2}, {{3, 4}, 3}, {{0, 1, 2}, 0}};
    for (const Case& c : cases) {
        openTerminal(5);
        ASSERT_TRUE(screens.slotPresent(5));
        for (const int page : c.pages) {
            // Down from the top row reaches 3 and 4; key 0 to 2 are the top row.
            if (page == 3 || page == 4) press(ui::kInputDown);
            // From key 0, down lands on 3, so page 4 needs one right and page 3 none; pages 0 to 2
            // need that many rights.
            for (int i = page % 3; i > 0; --i) press(ui::kInputRight);
            press(ui::kInputValidate);
            EXPECT_EQ(screens.instances.back().currentClass, terminal.textClass) << "page " << page;
            step(0, 600);  // the text's scrolling holds input off for a moment
            press(ui::kInputCancel);
            ASSERT_EQ(screens.instances.back().currentClass, terminal.keypadClass);
            // Puts the selection back on key 0 so the next page's moves start from the top left.
            screens.system.widgets[static_cast<std::size_t>(terminal.keypad)].selectedPosition = 0;
        }
        // The exit key closes at once.
        for (int i = 0; i < 4; ++i) press(ui::kInputDown);
        // Four downs from 0 go 0, 3, 6, 9, 10.
        ASSERT_EQ(selection(), 10);
        press(ui::kInputValidate);
        EXPECT_FALSE(screens.slotPresent(5));
        EXPECT_EQ(screens.lastClosed.result, c.result);
    }
}

// The archive terminal (slot 19): choosing key 2 answers 3 and closes after 2000 ms; the
// next opening starts on key 2.
TEST_F(TerminalTest, ATerminalRemembersItsKeyBetweenOpenings) {
    openTerminal(19);
    EXPECT_EQ(selection(), 0);
    press(ui::kInputRight);
    press(ui::kInputRight);
    press(ui::kInputValidate);
    EXPECT_EQ(globals.screenResult, 3);
    // The close comes exactly 2000 ms after the answer: present at 1900, gone at 2000.
    step(0, 1900);
    EXPECT_TRUE(screens.slotPresent(19));
    step(0, 100);
    EXPECT_FALSE(screens.slotPresent(19));
    EXPECT_EQ(screens.lastClosed.result, 3);

    openTerminal(16);  // another terminal in between leaves the page alone
    screens.processSlotNow(16);
    // Opened without letting time run, so the check reads the selection restored at opening.
    ASSERT_TRUE(screens.open(19, -1, -1));
    EXPECT_EQ(selection(), 2);
}

TEST_F(TerminalTest, TheQuestionTerminalAnswersWithSoundAndClosesLater) {
    openTerminal(11);
    press(ui::kInputRight);
    press(ui::kInputValidate);
    EXPECT_EQ(globals.screenResult, 2);
    // Key 1 was left untouched when slot 11 opened; answering writes 6 into its value.
    EXPECT_EQ(key(1).value, 6);
    EXPECT_NE(std::find(host.sounds.begin(), host.sounds.end(), TerminalScreen::kAnswerSound), host.sounds.end());
    // Here the close comes 4500 ms after the answer.
    step(0, 4400);
    EXPECT_TRUE(screens.slotPresent(11));
    step(0, 100);
    EXPECT_FALSE(screens.slotPresent(11));

    // Keys 3 to 9 answer nothing.
    for (int position = 3; position <= 9; ++position) {
        openTerminal(11);
        globals.screenResult = -1;
        screens.system.widgets[static_cast<std::size_t>(terminal.keypad)].selectedPosition = position;
        press(ui::kInputValidate);
        EXPECT_EQ(globals.screenResult, -1) << position;
        // Neither an answer nor a delayed close follows these keys.
        EXPECT_FALSE(screens.closeDelay.armed) << position;
        screens.processSlotNow(11);
    }
}

}  // namespace
}  // namespace velmora::game
