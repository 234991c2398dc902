/*
 * Tests the host input reads. scancodeOfDik maps a DIK code to an SDL scancode through kDikKeys.
 * gamepadState folds the first open SDL gamepad into a game::JoystickState. dikKeyboardState turns
 * SDL's keyboard state into one byte per DIK code. The gamepad tests drive VirtualPad joysticks,
 * so they need no device. The keyboard test sends a real key press through the X server and skips
 * when there is no display.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/dik_keys.h"
#include "app/host_input.h"
#include "tests/app/log_capture.h"
#include "tests/app/virtual_pad.h"
#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"

namespace velmora::debug {
namespace {

TEST(DikKeys, TableHas105DistinctKeysAndTheTellingRows) {
    std::set<std::uint32_t> diks, scancodes;
    for (const DikKey& k : kDikKeys) {
        EXPECT_LT(k.dik, 256u);
        EXPECT_NE(k.scancode, 0u);
        diks.insert(k.dik);
        scancodes.insert(k.scancode);
    }
    // The sets drop duplicates, so a repeated DIK code or scancode in the table would leave fewer
    // than 105 here.
    EXPECT_EQ(diks.size(), 105u);
    EXPECT_EQ(scancodes.size(), 105u);

    struct Row {
        std::uint32_t dik;
        std::uint32_t scancode;
    };
    const Row rows[] = {{0x01, 41}, {0x1E, 4},  {0x2A, 225}, {0x9C, 88},  {0xB7, 70},  {0xC5, 72},
                        {0x56, 100}, {0xDD, 101}, {0xC8, 82},  {0xCB, 80}, {0x0B, 39}, {0x53, 99}};
    // Streaming r.dik makes a failing row name its DIK code.
    for (const Row& r : rows) EXPECT_EQ(scancodeOfDik(r.dik), static_cast<SDL_Scancode>(r.scancode)) << r.dik;
}

// Codes absent from the table map to SDL_SCANCODE_UNKNOWN, including zero and codes at or above
// 256.
TEST(DikKeys, CodesWithoutAKeyHaveNoScancode) {
    EXPECT_EQ(scancodeOfDik(0x1E), SDL_SCANCODE_A);
    EXPECT_EQ(scancodeOfDik(0x54), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(scancodeOfDik(0x11E), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(scancodeOfDik(0), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(scancodeOfDik(0xFFFFFFFFu), SDL_SCANCODE_UNKNOWN);
}

class Gamepads : public ::testing::Test {
protected:
    void SetUp() override {
        // The gamepad subsystem and its virtual joysticks need no device.
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << "no gamepad subsystem: " << SDL_GetError();
        gamepadState(0);  // forget a gamepad left open by an earlier test
    }
    void TearDown() override {
        // The pads are unplugged before gamepadState(0), so that call drops the handle of a pad
        // that no longer exists.
        a.detach();
        b.detach();
        gamepadState(0);
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    }
    VirtualPad a, b;
};

TEST_F(Gamepads, NoGamepadGivesTheZeroState) {
    const game::JoystickState s = gamepadState(8000);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.rightX, 0);
    for (auto byte : s.buttons) EXPECT_EQ(byte, 0);
}

TEST_F(Gamepads, ButtonsTriggersSticksAndTheDpad) {
    ASSERT_TRUE(a.attach("pad A"));
    gamepadState(8000);  // opened before it moves: SDL maps trigger motion as it arrives
    a.axis(SDL_GAMEPAD_AXIS_LEFTX, 32767);
    a.button(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
    a.button(SDL_GAMEPAD_BUTTON_START, true);
    a.button(SDL_GAMEPAD_BUTTON_RIGHT_STICK, true);
    // SDL reads a trigger's joystick axis -32768..32767 as 0..32767: 1 is 16384, 0 is 16383.
    a.axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 1);
    a.axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);
    a.axis(SDL_GAMEPAD_AXIS_RIGHTX, -32768);
    a.axis(SDL_GAMEPAD_AXIS_LEFTY, 20000);
    const game::JoystickState s = gamepadState(8000);
    // The left stick is at full right, yet d-pad left yields full deflection the other way, -1000.
    EXPECT_EQ(s.x, -1000) << "the d-pad overrides the stick";
    // The stick's range scales to ±1000 with integer division: 20000 * 1000 / 32767 = 610.
    EXPECT_EQ(s.y, 20000 * 1000 / 32767);
    // A pressed button reads 128 and an unpressed one reads 0.
    EXPECT_EQ(s.buttons[7], 128);
    EXPECT_EQ(s.buttons[9], 128);
    EXPECT_EQ(s.buttons[10], 128) << "left trigger above 16383";
    EXPECT_EQ(s.buttons[11], 0) << "right trigger at 16383";
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.rightX, -32768) << "the right stick stays raw";
}

// Pad B's SOUTH press is ignored while A is open. Once A is detached, the next gamepadState call
// logs the disconnect, opens B and already returns B's buttons.
TEST_F(Gamepads, TheFirstOfTwoIsUsedAndUnpluggingItSwitchesInTheSameCall) {
    velmora::testkit::LogCapture log;
    ASSERT_TRUE(a.attach("pad A"));
    ASSERT_TRUE(b.attach("pad B"));
    b.button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    EXPECT_EQ(gamepadState(8000).buttons[0], 0) << "the second pad is not read";
    EXPECT_EQ(log.count("info", "Gamepad: pad A"), 1);
    a.detach();
    EXPECT_EQ(gamepadState(8000).buttons[0], 128);
    EXPECT_EQ(log.count("info", "Gamepad: disconnected pad A"), 1);
    EXPECT_EQ(log.count("info", "Gamepad: pad B"), 1);
}

// Through the X server, so SDL's keyboard state is the one a real key press leaves.
TEST(DikKeyboard, LeftShiftHeldSetsOnlyItsByte) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
    if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
    SDL_Window* window = SDL_CreateWindow("keys", 64, 64, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(x_input::attach(window));
    x_input::key(0xFFE1 /* XK_Shift_L */, true);
    // Waiting until SDL's keyboard state shows the key ensures dikKeyboardState reads after the
    // press has arrived.
    EXPECT_TRUE(x_input::waitFor([](void*) { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LSHIFT]; }, nullptr));
    const auto state = dikKeyboardState();
    x_input::key(0xFFE1, false);
    // Waiting for the release keeps a later test from starting with shift still held.
    x_input::waitFor([](void*) { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LSHIFT]; }, nullptr);
    x_input::detach();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Only DIK 0x2A, the table's row for scancode 225, reads 1.
    for (std::size_t d = 0; d < state.size(); ++d) EXPECT_EQ(state[d], d == 0x2A ? 1 : 0) << d;
}

}  // namespace
}  // namespace velmora::debug
