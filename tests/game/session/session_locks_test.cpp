// The shop-like screens in a played game on the synthetic installation: their pictures are
// found as the screen table spells them, and a lock opened by a script hands its result
// back to that script.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/screens/combination_locks.h"
#include "game/screens/combination_locks_data.h"
#include "game/screens/i2d_screens.h"
#include "game/ui/ui_instance.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_shops.h"

namespace velmora::game {
namespace {

namespace syn = testkit::synthetic;

constexpr std::int32_t kStepMs = 33;

class PlayedLocks : public ::testing::Test {
protected:
    testfix::SyntheticSession synthetic;
    GameSession& s = *synthetic.session;

    void startNewGame() {
        s.start();
        for (int i = 0; i < 30; ++i) step();
        ASSERT_NE(s.persos.player(), nullptr);
        ASSERT_TRUE(s.errors().empty()) << s.errors().front();
    }
    void step(std::uint32_t input = 0) {
        s.world.clockNow += kStepMs;
        s.characterHost.inputQueue.assign(16, input);
        s.updater.inputEvents = input;  // as the window's input port sets it each step
        s.frame(1.0f);
    }
    // A key held for one step and let go for the next.
    void press(std::uint32_t input) {
        step(input);
        step();
    }
    void event(std::int16_t id) { ASSERT_TRUE(s.slots.addZone(id, s.slots.activeSlot, 0)); }
    std::int32_t variable(int n) { return s.world.state.getScenarioVariable(n).value(); }
    bool open(int slot) { return s.interfaceScreens->slotPresent(slot); }
};

// Every slot of the shop-like screens finds its picture; slot 18 spells the terminals'
// picture "ecran36.bmp", in another letter case than the file and the other terminals.
TEST_F(PlayedLocks, EveryScreenFindsItsPictureWhateverTheLetterCase) {
    for (const int slot : {2, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 28, 32}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        const auto picture = s.screenImage(slot + 1);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, 640u);
        EXPECT_EQ(picture->height, 480u);
    }
}

// The hall's script opens the digit lock and waits; dialling the solution opens it, the
// screen closes two seconds later, and the script gets result 1 and copies it on.
TEST_F(PlayedLocks, TheHallScriptGetsTheDigitLocksResult) {
    startNewGame();
    ASSERT_EQ(variable(syn::kDigitLockVar), 0);
    event(syn::kDigitLockEvent);
    for (int i = 0; i < 3 && !open(CombinationLocks::kDigitSlot); ++i) step();
    ASSERT_TRUE(open(CombinationLocks::kDigitSlot));
    step();
    for (int wheel = 0; wheel < 4; ++wheel) {
        if (wheel > 0) press(ui::kInputRight);
        for (int d = 0; d < locks::kDigitSolution[static_cast<std::size_t>(wheel)]; ++d) press(ui::kInputDown);
    }
    ASSERT_EQ(s.updater.screenResult, 1);
    int steps = 0;
    while (open(CombinationLocks::kDigitSlot) && steps < 200) {
        step();
        ++steps;
    }
    EXPECT_GE(steps * kStepMs, 2000 - 2 * kStepMs);
    EXPECT_LE(steps * kStepMs, 2000 + 2 * kStepMs);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(variable(syn::kDigitLockVar), 1);
    EXPECT_EQ(variable(syn::kLockCopyVar), 1) << "the script went on after the screen";
    EXPECT_EQ(s.persos.player()->mode, 1) << "the player is back in play";
}

// Four pieces on wrong cells: the board closes after 1500 ms and the script gets 0.
TEST_F(PlayedLocks, TheBoardLockWithFourWrongCellsAnswersZero) {
    startNewGame();
    event(syn::kBoardLockEvent);
    for (int i = 0; i < 3 && !open(CombinationLocks::kBoardSlot); ++i) step();
    ASSERT_TRUE(open(CombinationLocks::kBoardSlot));
    step();
    for (int i = 0; i < 4; ++i) press(ui::kInputValidate);  // cell 0, 0 holds no solution
    int steps = 0;
    while (open(CombinationLocks::kBoardSlot) && steps < 200) {
        step();
        ++steps;
    }
    EXPECT_LE(steps * kStepMs, 1500 + 2 * kStepMs);
    EXPECT_GE(steps * kStepMs, 1500 - 2 * kStepMs);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(s.interfaceScreens->lastClosed.result, 0);
    EXPECT_EQ(variable(syn::kBoardLockVar), 0);
}

}  // namespace
}  // namespace velmora::game
