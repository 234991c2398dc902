#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "game/screens/i2d_screens.h"

namespace velmora::game {
namespace {

// The lift (slot 4) played through the screen manager: the keys are reached with the
// direction inputs from the first key, and validate answers floor p - 1 for key p (the
// top floor, 6, for key 0) and closes the lift at once.
TEST(LiftKeypad, EachKeyAnswersItsFloorAndCloses) {
    CharacterGlobals globals;
    I2dScreens::Host host;
    I2dScreens screens{globals, host, nullptr, nullptr, nullptr};
    std::uint32_t clock = 1000;
    const auto step = [&](std::uint32_t input) {
        globals.inputEvents = input;
        screens.pollInput();
        clock += 33;
        screens.update(clock);
    };
    const auto press = [&](std::uint32_t input) {
        step(input);
        step(0);
    };
    step(0);
    struct Case {
        std::vector<std::uint32_t> moves;  // from key 0
        std::int32_t key;
        std::int32_t floor;
    };
    const Case cases[] = {
        {{}, 0, 6},
        {{ui::kInputRight}, 1, 0},
        {{ui::kInputLeft}, 2, 1},
        {{ui::kInputDown}, 3, 2},
        {{ui::kInputDown, ui::kInputRight}, 4, 3},
        {{ui::kInputDown, ui::kInputLeft}, 5, 4},
        {{ui::kInputUp}, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        ASSERT_TRUE(screens.open(I2dScreens::kLift, -1, -1));
        ASSERT_GE(screens.liftKeypad, 0);
        screens.system.widgets[static_cast<std::size_t>(screens.liftKeypad)].selectedPosition = 0;
        step(0);
        for (const std::uint32_t move : c.moves) press(move);
        ASSERT_EQ(screens.system.widgets[static_cast<std::size_t>(screens.liftKeypad)].selectedPosition, c.key);
        press(ui::kInputValidate);
        EXPECT_FALSE(screens.slotPresent(I2dScreens::kLift));
        EXPECT_EQ(screens.lastClosed.slot, I2dScreens::kLift);
        EXPECT_EQ(screens.lastClosed.result, c.floor);
    }
}

}  // namespace
}  // namespace velmora::game
