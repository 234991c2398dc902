// The dial and the board lock met in play: from the start of the game the player walks by
// keys into each lock's door in the hall, the lock opens, is solved by keys alone and closes
// by itself, and its answer reaches the scenario through the door's variable. A board
// filled on wrong cells answers 0 instead.
#include <gtest/gtest.h>

#include <cstddef>

#include "game/screens/combination_locks.h"
#include "game/screens/combination_locks_data.h"
#include "tests/integration/game_route.h"
#include "tests/support/synthetic_locks.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
namespace keys = route::keys;
using game::CombinationLocks;

// Each test begins a fresh played session at the game's start and lets it settle before walking
// anywhere, so the lock answer variables start at 0.
class LockDoors : public ::testing::Test {
protected:
    void SetUp() override {
        g.s().start();
        route::settle(g);
    }

    // Walks to within 10 units of the door in at most 400 steps, ignoring whether the walk
    // arrived; success rests only on the lock's screen opening within 10 steps, and the 4 idle
    // steps let it take keys.
    bool enter(const syn::Point& door, int slot) {
        g.walkTo(door.x, door.z, 10.0f, 400);
        if (!route::waitForScreen(g, slot, true, 10)) return false;
        route::idle(g, 4);
        return true;
    }
    game::ui::System& system() { return g.s().interfaceScreens->system; }
    game::CombinationLocks& locks() { return *g.s().interfaceScreens->locks; }
    // The lock keeps indices into the UI system's element table; the value is read from the system
    // element at that index.
    std::int32_t value(int slot) {
        return system().elements[static_cast<std::size_t>(locks().elements[static_cast<std::size_t>(slot)])].value;
    }
    // The cursor element's value packs the column in the low 16 bits and the row above them, so
    // column 2, row 3 reads 0x30002.
    std::int32_t cursorCell() { return system().elements[static_cast<std::size_t>(locks().cursor)].value; }
    // Position selected in the lock's first widget; the dial test expects it to equal the dial
    // being set.
    int selectedButton() {
        return system().widgets[static_cast<std::size_t>(locks().widgets[0])].selectedPosition;
    }
    // The cursor from where it stands to the cell, a key press a cell, then Return.
    void placeOn(const game::locks::Cell& cell) {
        // The cursor is read once, then for each axis only one of the two loops runs: from column
        // 1, row 0 to column 3, row 2 that is two Right, two Down, then Return.
        const std::int32_t at = cursorCell();
        for (int c = at & 0xFFFF; c < cell.column; ++c) route::press(g, keys::kRight);
        for (int c = at & 0xFFFF; c > cell.column; --c) route::press(g, keys::kLeft);
        for (int r = at >> 16; r < cell.row; ++r) route::press(g, keys::kDown);
        for (int r = at >> 16; r > cell.row; --r) route::press(g, keys::kUp);
        route::press(g, keys::kReturn);
    }

    PlayedSession g;
};

TEST_F(LockDoors, TheBoardDoorOpensTheBoardAndFourRightCellsAnswerOne) {
    ASSERT_EQ(route::variable(g, syn::kBoardLockAnswerVar), 0);
    ASSERT_TRUE(enter(syn::kBoardDoorPoint, CombinationLocks::kBoardSlot)) << "the door opened the board";
    for (std::size_t i = 0; i < game::locks::kBoardSolution.size(); ++i) {
        const game::locks::Cell& cell = game::locks::kBoardSolution[i];
        placeOn(cell);
        ASSERT_EQ(cursorCell(), cell.column | cell.row << 16) << "piece " << i;
    }
    // Checked right after the last piece, while the board is still open.
    EXPECT_EQ(g.s().updater.screenResult, 1) << "four pieces on the four right cells";
    // Up to 200 steps for the board to close, then 3 idle steps before the scenario's variable is
    // checked.
    ASSERT_TRUE(route::waitForScreen(g, CombinationLocks::kBoardSlot, false, 200)) << "the board closes by itself";
    route::idle(g, 3);
    EXPECT_EQ(route::variable(g, syn::kBoardLockAnswerVar), 1) << "the scenario got the board's answer";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

TEST_F(LockDoors, FourWrongCellsOnTheBoardAnswerZero) {
    ASSERT_TRUE(enter(syn::kBoardDoorPoint, CombinationLocks::kBoardSlot));
    // The cursor starts on cell 0, 0, so four Returns drop every piece there without moving it.
    for (int i = 0; i < 4; ++i) route::press(g, keys::kReturn);  // four pieces on cell 0, 0
    ASSERT_TRUE(route::waitForScreen(g, CombinationLocks::kBoardSlot, false, 200));
    route::idle(g, 3);
    EXPECT_EQ(route::variable(g, syn::kBoardLockAnswerVar), 0);
}

TEST_F(LockDoors, TheDialDoorOpensTheDialsAndTheRightSymbolsAnswerOne) {
    ASSERT_EQ(route::variable(g, syn::kDialLockAnswerVar), 0);
    ASSERT_TRUE(enter(syn::kDialDoorPoint, CombinationLocks::kDialSlot)) << "the door opened the dials";
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(selectedButton(), static_cast<int>(i));
        const int dial = CombinationLocks::kDials + static_cast<int>(i);
        // Each Return steps the dial's symbol; the loop is capped at the symbol count so a dial
        // that never matches fails the assertion instead of looping.
        for (int n = 0; n < game::locks::kSymbolCount && value(dial) != game::locks::kDialSolution[i]; ++n) {
            route::press(g, keys::kReturn);
        }
        ASSERT_EQ(value(dial), game::locks::kDialSolution[i]) << "dial " << i;
        // Right moves the selection to the next dial, so it is skipped after the last one.
        if (i < 3) route::press(g, keys::kRight);
    }
    EXPECT_EQ(g.s().updater.screenResult, 1);
    ASSERT_TRUE(route::waitForScreen(g, CombinationLocks::kDialSlot, false, 200)) << "the dials close by themselves";
    route::idle(g, 3);
    EXPECT_EQ(route::variable(g, syn::kDialLockAnswerVar), 1) << "the scenario got the dials' answer";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
