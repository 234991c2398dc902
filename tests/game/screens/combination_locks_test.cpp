/*
 * Drives three combination-lock screens through the screens stepper: four digit wheels, four
 * symbol dials and a six by six board. Each lock is worked either by pressed inputs or by calling
 * its handlers directly with a manager instance record. The tests check the start state, clamping
 * and wrapping at the edges, the sounds each outcome plays, the value written to
 * globals.screenResult, and how long a finished screen stays open. A breadth-first search over
 * each lock's state, using the lock's own handlers, shows that every solution can be reached. A
 * slot must be opened before its handlers are called, and processSlotNow closes it so the next
 * open starts fresh.
 */
#include "game/screens/combination_locks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <map>
#include <queue>
#include <vector>

#include "game/screens/combination_locks_data.h"
#include "game/screens/i2d_screens.h"
#include "tests/game/screens/screens_stepper.h"

namespace velmora::game {
namespace {

class LocksTest : public testkit::ScreensStepper<testkit::SoundRecordingHost> {
protected:
    // Bound once, when the fixture is built, to the object screens.locks points to then.
    CombinationLocks& locks = *screens.locks;

    // Maps a lock slot offset, such as kWheelSlots + i or kDials + i, through locks.elements to
    // the system's element.
    ui::Element& at(int slot) { return screens.system.elements[static_cast<std::size_t>(locks.elements[static_cast<std::size_t>(slot)])]; }
    ui::Element& cursor() { return screens.system.elements[static_cast<std::size_t>(locks.cursor)]; }
    // Index 1 is the digit wheels' widget and index 2 the board cursor's, as the handler calls
    // below use them.
    ui::Widget& widget(int n) { return screens.system.widgets[static_cast<std::size_t>(locks.widgets[static_cast<std::size_t>(n)])]; }
    // The sounds the locks play themselves, without the screens' input sounds (30 to 32,
    // 35 to 37 and 41, 42).
    std::vector<int> lockSounds() const {
        std::vector<int> out;
        for (const int s : host.sounds) {
            if (s == 34 || s == 38 || s == 39 || s == 43) out.push_back(s);
        }
        return out;
    }
};

TEST_F(LocksTest, EveryIdTheLocksNameResolves) {
    // A negative id means a name in the lock data did not resolve to a class, widget or element.
    for (const std::int32_t c : locks.classes) EXPECT_GE(c, 0);
    for (const std::int32_t w : locks.widgets) EXPECT_GE(w, 0);
    for (const std::int32_t e : locks.elements) EXPECT_GE(e, 0);
    EXPECT_GE(locks.cursor, 0);
}

// The solutions are searched for with the locks' own handlers, breadth first over the
// inputs each lock takes, from the state it opens in: each must be reachable, and none may
// be solved before the first input.
TEST_F(LocksTest, EachSolutionIsReachableFromTheStartWithTheLocksInputs) {
    ui::System& system = screens.system;
    I2dScreens::Instance instance;  // the manager's record: its hooks read the serial
    std::int32_t& result = globals.screenResult;

    // Digits: state = four digits and the selected wheel; inputs up, down, left, right.
    {
        ASSERT_TRUE(screens.open(CombinationLocks::kDigitSlot, -1, -1));
        using State = std::array<std::int32_t, 5>;
        const auto read = [&] {
            State s{};
            for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = at(CombinationLocks::kWheelSlots + i).value;
            // The selected wheel is part of the state because left and right change only the
            // selection.
            s[4] = widget(1).selectedPosition;
            return s;
        };
        const auto write = [&](const State& s) {
            for (int i = 0; i < 4; ++i) at(CombinationLocks::kWheelSlots + i).value = s[static_cast<std::size_t>(i)];
            widget(1).selectedPosition = s[4];
        };
        result = 0;
        const State start = read();
        // Input 0 is none of the four directions, so this call only tests whether the untouched
        // start already reads as solved.
        instance.input = 0;
        system.call(CombinationLocks::kDigitInput, instance, locks.widgets[1]);
        EXPECT_EQ(result, 0) << "the digit lock opens solved";
        // depth holds the fewest inputs needed to reach each state, and emplace returning false
        // marks a state already queued, so the search ends once the finite state space is used up.
        std::map<State, int> depth{{start, 0}};
        std::queue<State> queue;
        queue.push(start);
        int solvedAt = -1;
        while (!queue.empty() && solvedAt < 0) {
            const State s = queue.front();
            queue.pop();
            for (const std::uint32_t input : {ui::kInputUp, ui::kInputDown, ui::kInputLeft, ui::kInputRight}) {
                // Every input starts from the same dequeued state, because the previous handler
                // call changed the live elements.
                write(s);
                result = 0;
                instance.input = input;
                system.call(CombinationLocks::kDigitInput, instance, locks.widgets[1]);
                // The handler writes 1 to the screen result on the solving input, and solvedAt
                // counts the inputs from the start, so it must be at least 1.
                if (result == 1) {
                    solvedAt = depth[s] + 1;
                    break;
                }
                const State next = read();
                if (depth.emplace(next, depth[s] + 1).second) queue.push(next);
            }
        }
        EXPECT_GT(solvedAt, 0) << "the digit lock cannot be solved";
        // Closes the digit screen at once so the dial lock opens on a fresh slot.
        screens.processSlotNow(CombinationLocks::kDigitSlot);
    }

    // Dials: state = the four symbols; inputs = the four buttons.
    {
        ASSERT_TRUE(screens.open(CombinationLocks::kDialSlot, -1, -1));
        using State = std::array<std::int32_t, 4>;
        const auto read = [&] {
            State s{};
            for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = at(CombinationLocks::kDials + i).value;
            return s;
        };
        const auto write = [&](const State& s) {
            for (int i = 0; i < 4; ++i) at(CombinationLocks::kDials + i).value = s[static_cast<std::size_t>(i)];
        };
        const State start = read();
        // Each dial opens on one of the 14 symbols.
        for (const std::int32_t symbol : start) EXPECT_TRUE(symbol >= 1 && symbol <= 14);
        std::map<State, int> depth{{start, 0}};
        std::queue<State> queue;
        queue.push(start);
        int solvedAt = -1;
        while (!queue.empty() && solvedAt < 0) {
            const State s = queue.front();
            queue.pop();
            for (int button = 0; button < 4; ++button) {
                write(s);
                result = 0;
                // Button kButtons + n turns dial n one symbol on, so the four buttons are the dial
                // lock's only inputs.
                system.call(CombinationLocks::kRotateDial, instance, locks.elements[static_cast<std::size_t>(CombinationLocks::kButtons + button)]);
                if (result == 1) {
                    solvedAt = depth[s] + 1;
                    break;
                }
                const State next = read();
                if (depth.emplace(next, depth[s] + 1).second) queue.push(next);
            }
        }
        EXPECT_GT(solvedAt, 0) << "the dial lock cannot be solved";
        screens.processSlotNow(CombinationLocks::kDialSlot);
    }

    // Board: state = the cursor's cell, the pieces placed and the mask; inputs the four
    // directions and validate.
    {
        ASSERT_TRUE(screens.open(CombinationLocks::kBoardSlot, -1, -1));
        using State = std::array<std::uint32_t, 3>;
        // The cursor's packed cell, the count of pieces placed and the bitmask of right cells
        // covered are read and written directly on the locks object.
        const auto read = [&] { return State{static_cast<std::uint32_t>(cursor().value), locks.placed, locks.correctCells}; };
        const auto write = [&](const State& s) {
            cursor().value = static_cast<std::int32_t>(s[0]);
            locks.placed = s[1];
            locks.correctCells = s[2];
        };
        const State start = read();
        std::map<State, int> depth{{start, 0}};
        std::queue<State> queue;
        queue.push(start);
        int solvedAt = -1;
        while (!queue.empty() && solvedAt < 0) {
            const State s = queue.front();
            queue.pop();
            // Four placements end the board, right or wrong: nothing goes on from there.
            if (s[1] >= 4) continue;
            for (const std::uint32_t input :
                 {ui::kInputUp, ui::kInputDown, ui::kInputLeft, ui::kInputRight, ui::kInputValidate}) {
                write(s);
                result = 0;
                instance.input = input;
                // Every board input goes through the cursor widget, validate included.
                system.call(CombinationLocks::kCursorInput, instance, locks.widgets[2]);
                if (result == 1) {
                    solvedAt = depth[s] + 1;
                    break;
                }
                const State next = read();
                if (depth.emplace(next, depth[s] + 1).second) queue.push(next);
            }
        }
        EXPECT_GT(solvedAt, 0) << "the board lock cannot be solved";
    }
}

TEST_F(LocksTest, DigitWheelsWrapAndTheFrameStopsAtTheEdges) {
    ASSERT_TRUE(screens.open(CombinationLocks::kDigitSlot, -1, -1));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at(CombinationLocks::kWheelSlots + i).value, 0);
        EXPECT_EQ(at(CombinationLocks::kWheelSlots + i).red, 255);
    }
    ui::Widget& wheels = widget(1);
    ASSERT_EQ(wheels.selectedPosition, 0);
    // The two bits 0x84 together mark the selected wheel's frame; once the lock is solved only 0x4
    // is left.
    EXPECT_NE(at(CombinationLocks::kWheelSlots).styleFlags & 0x84u, 0u);
    press(ui::kInputUp);
    // Up from 0 wraps to 9, and the sprite strip moves 46 pixels per digit, so digit 9 sits at
    // source y 414.
    EXPECT_EQ(at(CombinationLocks::kWheelSlots).value, 9);
    EXPECT_EQ(at(CombinationLocks::kWheelSlots).normalSourceY, 9 * 46);
    press(ui::kInputDown);
    EXPECT_EQ(at(CombinationLocks::kWheelSlots).value, 0);
    press(ui::kInputLeft);
    // Left on the first wheel keeps it selected, and five rights stop on wheel 3, the last of 0 to
    // 3.
    EXPECT_EQ(wheels.selectedPosition, 0);
    for (int i = 0; i < 5; ++i) press(ui::kInputRight);
    EXPECT_EQ(wheels.selectedPosition, 3);
    EXPECT_EQ(at(CombinationLocks::kWheelSlots + 3).styleFlags & 0x84u, 0x84u);
    EXPECT_EQ(at(CombinationLocks::kWheelSlots).styleFlags & 0x84u, 0u) << "the frame moved on";
    EXPECT_EQ(globals.screenResult, 0) << "an unsolved lock answers 0";
}

// Dialling the solution: the wheels turn green, the lock pieces lose their style, sound 34
// plays, and the screen closes 2000 ms later with result 1.
TEST_F(LocksTest, SolvingTheDigitsOpensTheLockAndClosesAfterTwoSeconds) {
    ASSERT_TRUE(screens.open(CombinationLocks::kDigitSlot, -1, -1));
    globals.screenResult = 0;
    for (int wheel = 0; wheel < 4; ++wheel) {
        // Down adds one to the selected wheel, so pressing it kDigitSolution[wheel] times from 0
        // sets that digit.
        if (wheel > 0) press(ui::kInputRight);
        for (int d = 0; d < game::locks::kDigitSolution[static_cast<std::size_t>(wheel)]; ++d) {
            // The lock must not report solved before the last digit is set.
            EXPECT_EQ(globals.screenResult, 0);
            press(ui::kInputDown);
        }
    }
    EXPECT_EQ(globals.screenResult, 1);
    for (int i = 0; i < 4; ++i) {
        const ui::Element& wheel = at(CombinationLocks::kWheelSlots + i);
        EXPECT_EQ(wheel.red, 0);
        EXPECT_EQ(wheel.green, 255);
        EXPECT_EQ(wheel.styleFlags & 0x84u, 0x4u);
    }
    // Once the lock is open, the two lock pieces keep only the second-word bit.
    EXPECT_EQ(at(CombinationLocks::kLockPieces).styleFlags, ui::kSecondWordBit);
    EXPECT_EQ(at(CombinationLocks::kLockPieces + 1).styleFlags, ui::kSecondWordBit);
    EXPECT_EQ(lockSounds(), (std::vector<int>{CombinationLocks::kDigitSound}));
    step(0, 1900);  // 33 ms have passed in the press
    EXPECT_TRUE(open(CombinationLocks::kDigitSlot));
    // 100 ms more passes the 2000 ms mark, and the screen closes with result 1 recorded in
    // lastClosed.
    step(0, 100);
    EXPECT_FALSE(open(CombinationLocks::kDigitSlot));
    EXPECT_EQ(screens.lastClosed.slot, CombinationLocks::kDigitSlot);
    EXPECT_EQ(screens.lastClosed.result, 1);
}

TEST_F(LocksTest, TheBoardCursorStopsAtTheEdgesAndPlacesWhereItStands) {
    ASSERT_TRUE(screens.open(CombinationLocks::kBoardSlot, -1, -1));
    // All four pieces start hidden until they are placed.
    for (int i = 0; i < 4; ++i) EXPECT_NE(at(CombinationLocks::kPieces + i).styleFlags & ui::kStyleHidden, 0u);
    press(ui::kInputLeft);
    press(ui::kInputUp);
    EXPECT_EQ(cursor().value, 0);
    for (int i = 0; i < 7; ++i) press(ui::kInputRight);
    for (int i = 0; i < 7; ++i) press(ui::kInputDown);
    // The cursor keeps the column in the low 16 bits and the row above them; seven rights and
    // seven downs from 0, 0 stop at 5, 5, which packs to 5 | 5 << 16 = 327685.
    EXPECT_EQ(cursor().value, 5 | 5 << 16);
    // Cells are 63 pixels apart: column 5 gives x = 135 + 315 = 450, and row 5 gives a source y of
    // 61 + 315 = 376.
    EXPECT_EQ(cursor().x, 135 + 63 * 5);
    EXPECT_EQ(cursor().normalSourceY, 61 + 63 * 5);
    press(ui::kInputValidate);
    EXPECT_EQ(locks.placed, 1u);
    const ui::Element& piece = at(CombinationLocks::kPieces);
    EXPECT_EQ(piece.styleFlags & ui::kStyleHidden, 0u);
    // The placed piece takes the cursor cell's screen position, so its y uses the same 61 + 63 per
    // row.
    EXPECT_EQ(piece.x, 135 + 63 * 5);
    EXPECT_EQ(piece.y, 61 + 63 * 5);
}

// Four pieces, the same wrong cell thrice among them: the screen closes after 1500 ms with
// result 0; four right cells close after 4000 ms with result 1, sounds 38 then 39.
TEST_F(LocksTest, TheFourthPieceEndsTheBoardRightOrWrong) {
    globals.screenResult = -1;  // as a script leaves it before a screen answers
    ASSERT_TRUE(screens.open(CombinationLocks::kBoardSlot, -1, -1));
    // Three pieces on cell 0, 0 and a fourth one cell to the right cover at most two cells, so
    // they cannot cover every right cell.
    for (int i = 0; i < 3; ++i) press(ui::kInputValidate);  // cell 0, 0 three times
    press(ui::kInputRight);
    press(ui::kInputValidate);
    EXPECT_EQ(locks.placed, 4u);
    EXPECT_EQ(lockSounds(), (std::vector<int>{CombinationLocks::kFourthPieceSound}));
    // Under 1500 ms the board stays open; 100 ms more closes it with result 0, even though
    // screenResult started at -1.
    step(0, 1400);
    EXPECT_TRUE(open(CombinationLocks::kBoardSlot));
    step(0, 100);
    EXPECT_FALSE(open(CombinationLocks::kBoardSlot));
    EXPECT_EQ(screens.lastClosed.result, 0);

    ASSERT_TRUE(screens.open(CombinationLocks::kBoardSlot, -1, -1));
    EXPECT_EQ(locks.placed, 0u) << "the board starts fresh";
    host.sounds.clear();
    std::int32_t column = 0;
    std::int32_t row = 0;
    // Moves the cursor from 0, 0 to each solution cell in turn, columns first, and keeps the
    // position in local counters instead of reading the cursor back.
    for (const game::locks::Cell& cell : game::locks::kBoardSolution) {
        for (; column < cell.column; ++column) press(ui::kInputRight);
        for (; column > cell.column; --column) press(ui::kInputLeft);
        for (; row < cell.row; ++row) press(ui::kInputDown);
        for (; row > cell.row; --row) press(ui::kInputUp);
        press(ui::kInputValidate);
    }
    EXPECT_EQ(globals.screenResult, 1);
    // Every fourth piece plays kFourthPieceSound, and a right board adds kBoardSound after it.
    EXPECT_EQ(lockSounds(), (std::vector<int>{CombinationLocks::kFourthPieceSound, CombinationLocks::kBoardSound}));
    // The right board stays open below 4000 ms and closes once that mark passes.
    step(0, 3900);
    EXPECT_TRUE(open(CombinationLocks::kBoardSlot));
    step(0, 100);
    EXPECT_FALSE(open(CombinationLocks::kBoardSlot));
    EXPECT_EQ(screens.lastClosed.result, 1);
}

// The dial lock opens only when all four dials show their symbols: one dial wrong, any of
// them, keeps it shut whichever button made the others right.
TEST_F(LocksTest, TheDialsOpenOnlyWithAllFourRight) {
    ASSERT_TRUE(screens.open(CombinationLocks::kDialSlot, -1, -1));
    I2dScreens::Instance instance;  // the manager's record: its hooks read the serial
    // Finds the symbol one step before the given one by trying each symbol's successor, and gives
    // -1 if none leads to it.
    const auto before = [](std::int32_t symbol) {
        for (std::int32_t s = 1; s <= locks::kSymbolCount; ++s) {
            if (locks::nextSymbol(s) == symbol) return s;
        }
        return -1;
    };
    struct Case {
        int wrong;   // the dial left off its symbol, -1 none
        int turned;  // the dial whose button is pressed, one step before its symbol
        std::int32_t result;
    };
    // One dial is a step short of its symbol and its button is pressed; the five cases with
    // another dial left wrong must stay shut, and the two with none wrong must open.
    const Case cases[] = {
        {0, 1, 0}, {1, 0, 0}, {2, 3, 0}, {3, 0, 0}, {3, 2, 0}, {-1, 0, 1}, {-1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrong dial " << c.wrong << ", turned " << c.turned);
        for (int i = 0; i < 4; ++i) {
            const std::int32_t symbol = locks::kDialSolution[static_cast<std::size_t>(i)];
            // The turned dial starts one step before its symbol, the wrong dial one step past its
            // own, and the rest sit on their symbols.
            at(CombinationLocks::kDials + i).value =
                i == c.turned ? before(symbol) : i == c.wrong ? locks::nextSymbol(symbol) : symbol;
        }
        globals.screenResult = 0;
        screens.system.call(CombinationLocks::kRotateDial, instance,
                            locks.elements[static_cast<std::size_t>(CombinationLocks::kButtons + c.turned)]);
        // The pressed button must have moved its own dial onto its solution symbol, whatever the
        // result.
        EXPECT_EQ(at(CombinationLocks::kDials + c.turned).value, locks::kDialSolution[static_cast<std::size_t>(c.turned)]);
        EXPECT_EQ(globals.screenResult, c.result);
    }
}

// Each right cell counts once: pieces piled on right cells open the board only when the
// four cells are all covered.
TEST_F(LocksTest, TheBoardCountsRightCellsNotRightPieces) {
    using Cells = std::vector<locks::Cell>;
    // Copies the four solution cells so the cases can repeat and reorder them.
    const Cells right(locks::kBoardSolution.begin(), locks::kBoardSolution.end());
    struct Case {
        const char* name;
        Cells pieces;
        std::int32_t result;
    };
    const Case cases[] = {
        {"four on the first right cell", {right[0], right[0], right[0], right[0]}, 0},
        {"four on the last right cell", {right[3], right[3], right[3], right[3]}, 0},
        {"three right cells, one twice", {right[0], right[1], right[2], right[1]}, 0},
        {"two right cells, twice each", {right[2], right[3], right[2], right[3]}, 0},
        {"the four right cells in another order", {right[3], right[1], right[0], right[2]}, 1},
    };
    I2dScreens::Instance instance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screens.open(CombinationLocks::kBoardSlot, -1, -1));
        globals.screenResult = 0;
        for (const locks::Cell& cell : c.pieces) {
            // Sets the cursor cell directly, column low and row high, then sends validate as a
            // pressed input would.
            cursor().value = static_cast<std::int32_t>(static_cast<std::uint32_t>(cell.column) |
                                                       static_cast<std::uint32_t>(cell.row) << 16);
            instance.input = ui::kInputValidate;
            screens.system.call(CombinationLocks::kCursorInput, instance, locks.widgets[2]);
        }
        // All four pieces are always placed, so only the cells they cover decide the result.
        EXPECT_EQ(locks.placed, 4u);
        EXPECT_EQ(globals.screenResult, c.result);
        // Closes the board at once so the next case opens it with no pieces placed.
        screens.processSlotNow(CombinationLocks::kBoardSlot);
    }
}

TEST_F(LocksTest, DialsStepThroughAllFourteenSymbolsWithTheirSprites) {
    ASSERT_TRUE(screens.open(CombinationLocks::kDialSlot, -1, -1));
    I2dScreens::Instance instance;  // the manager's record: its hooks read the serial
    ui::Element& dial = at(CombinationLocks::kDials + 2);
    // Indexed by symbol value 1 to 14; entry 0 is not used.
    std::vector<bool> seen(15, false);
    std::map<std::pair<int, int>, int> sprites;
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(dial.value >= 1 && dial.value <= 14);
        seen[static_cast<std::size_t>(dial.value)] = true;
        // Keyed on the highlighted sprite's source corner, so two symbols sharing a sprite would
        // merge into one entry and fail the size check.
        sprites[{dial.highlightedSourceX, dial.highlightedSourceY}] = dial.value;
        screens.system.call(CombinationLocks::kRotateDial, instance,
                            locks.elements[static_cast<std::size_t>(CombinationLocks::kButtons + 2)]);
    }
    for (int s = 1; s <= 14; ++s) EXPECT_TRUE(seen[static_cast<std::size_t>(s)]) << "symbol " << s;
    EXPECT_EQ(sprites.size(), 14u) << "every symbol has a sprite of its own";
    // A symbol no dial should hold goes to the cycle's start.
    dial.value = 99;
    screens.system.call(CombinationLocks::kRotateDial, instance,
                        locks.elements[static_cast<std::size_t>(CombinationLocks::kButtons + 2)]);
    // From a value outside 1 to 14, one turn must still land on a valid symbol.
    EXPECT_TRUE(dial.value >= 1 && dial.value <= 14);
}

}  // namespace
}  // namespace velmora::game
