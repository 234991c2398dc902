/*
 * Checks the joystick helpers with table-driven cases. joystickFromGamepad turns raw pad readings
 * into a JoystickState, and joystickInputMask and joystickTwinStickMask turn that state plus a
 * binding table into a bit mask. The capture helpers pick a binding code from a state, and the
 * stick-settings helpers map 0..100 menu values to dead zones, gains and look deltas. The helper
 * axes builds a state with only x and y set, leaving the buttons at JoystickState's defaults.
 */
#include "game/session/joystick.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::game {
namespace {

JoystickState axes(int x, int y) {
    JoystickState js;
    js.x = x;
    js.y = y;
    return js;
}

// With dead zone 8000, an axis below it reads 0 (7999 gives 0), while one at it is scaled on the
// full range, so 8000 gives 244, -16384 gives -500 and 20000 gives 610. The d-pad forces -1000 or
// 1000: left gives x -1000 and down gives y 1000. Opposite directions pressed together leave the
// stick's own value, here 5000 inside the dead zone giving 0.
TEST(JoystickFromGamepad, AxesDeadZoneDpadAndTriggers) {
    struct Case {
        int lx, ly;
        bool dl, dr, du, dd;
        int expectX, expectY;
    };
    const Case cases[] = {
        {-32768, 32767, false, false, false, false, -1000, 1000},
        {7999, -7999, false, false, false, false, 0, 0},
        {8000, -16384, false, false, false, false, 244, -500},
        {0, 0, true, false, false, true, -1000, 1000},
        {5000, 20000, true, true, true, true, 0, 610},  // both pressed keep the stick
        {20000, 0, false, true, true, false, 1000, -1000},
    };
    for (const Case& c : cases) {
        // The three zeros are the button bits and the two values after them; the last argument,
        // 8000, is the dead zone.
        JoystickState js = joystickFromGamepad(c.lx, c.ly, c.dl, c.dr, c.du, c.dd, 0, 0, 0, 8000);
        EXPECT_EQ(js.x, c.expectX) << c.lx;
        EXPECT_EQ(js.y, c.expectY) << c.ly;
    }

    // Button bits 0, 7 and 31 each set their entry to 128. Of the two values after the bits, 16383
    // leaves button 10 up while 16384 sets button 11, and neither moves the right stick.
    JoystickState js = joystickFromGamepad(0, 0, false, false, false, false, 0x80000081u, 16383,
                                           16384, 8000);
    EXPECT_EQ(js.buttons[0], 128);
    EXPECT_EQ(js.buttons[7], 128);
    EXPECT_EQ(js.buttons[31], 128);
    EXPECT_EQ(js.buttons[10], 0);
    EXPECT_EQ(js.buttons[11], 128);
    EXPECT_EQ(js.rightX, 0);
    EXPECT_EQ(js.rightY, 0);
}

TEST(JoystickInputMask, BindingCodesTestBit7OfTheirByte) {
    // Positions 4..13 carry the codes; each case puts one code at position 4.
    struct Case {
        int x, y;
        unsigned code;
        bool active;
    };
    // Each code picks one byte of x or y, and the mask bit is set when bit 7 of that byte is. Code
    // 4 reads y's least significant byte and code 7 its most significant, while code 3 reads a
    // byte of x, which -1 sets throughout.
    const Case cases[] = {
        {0, 1000, 4, true},     // 1000 = 0x3E8: least significant byte 0xE8
        {0, -1000, 4, false},   // 0x18
        {0, -1, 7, true},       // most significant byte of a negative y
        {-1, 0, 3, true},
        {1000, 0, 0, false},    // code 0 is never tested
        {0, 0, 8, false},       // codes that name no byte
        {0, 0, 80, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> bindings(14, 0);
        bindings[4] = c.code;
        unsigned mask = joystickInputMask(axes(c.x, c.y), bindings);
        // Binding position 4 owns mask bit 4, that is 0x10.
        EXPECT_EQ((mask & 0x10) != 0, c.active) << "code " << c.code << " y " << c.y;
    }

    JoystickState js = axes(-5, 7);
    js.buttons[3] = 128;
    std::vector<unsigned> bindings = {1, 2, 3, 4, 48, 51, 52, 0, 0, 0, 0, 0, 0, 51, 51};
    // The first four mask bits come from the axes, not the table: x = -5 sets bit 0 and y = 7 sets
    // bit 3. Code 51 reads buttons[3], so positions 5 and 13 light bits 5 and 13, while 48 and 52
    // name unpressed buttons. The fifteenth entry gives no bit 14.
    EXPECT_EQ(joystickInputMask(js, bindings), 0x1u | 0x8u | (1u << 5) | (1u << 13));
    // Four or fewer bindings give only the axis bits.
    std::vector<unsigned> shortTable = {48, 51, 51, 51};
    EXPECT_EQ(joystickInputMask(js, shortTable), 0x9u);
}

TEST(JoystickTwinStickMask, HorizontalAxisTurnsAndLowCodesAreSkipped) {
    JoystickState js = axes(-300, 0);
    std::vector<unsigned> bindings(14, 0);
    bindings[4] = 3;  // would be active from x's sign byte, skipped here
    // Here x's sign goes to bits 10 and 11 instead: -300 gives bit 10 and 300 gives bit 11, while
    // y = -1 still gives bit 2.
    EXPECT_EQ(joystickTwinStickMask(js, bindings), 1u << 10);
    EXPECT_EQ(joystickTwinStickMask(axes(300, -1), bindings), (1u << 11) | 0x4u);
    bindings[5] = 7;
    // Code 7, y's top byte, is not skipped: y = -1 sets bit 5 through binding position 5.
    EXPECT_EQ(joystickTwinStickMask(axes(0, -1), bindings), 0x4u | (1u << 5));
}

TEST(JoystickCapture, FirstButtonThenDominantAxis) {
    unsigned code = 99;
    JoystickState js = axes(500, -500);
    // A tie between x and y, 500 against -500, captures code 4; with -600 against 500, x wins and
    // gives 0.
    EXPECT_TRUE(joystickFirstPressedButton(js, code));
    EXPECT_EQ(code, 4u);
    EXPECT_TRUE(joystickFirstPressedButton(axes(-600, 500), code));
    EXPECT_EQ(code, 0u);
    js.buttons[9] = 128;
    js.buttons[2] = 128;
    // A pressed button wins over the axes and the lowest index is taken: buttons 2 and 9 give 48 +
    // 2 = 50.
    EXPECT_TRUE(joystickFirstPressedButton(js, code));
    EXPECT_EQ(code, 50u);

    JoystickState onlyHigh;
    onlyHigh.buttons[12] = 128;
    code = 7;
    // Button 12 is not captured and code keeps its value, yet joystickAnyButton sees it; axes
    // alone never count as a button.
    EXPECT_FALSE(joystickFirstPressedButton(onlyHigh, code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(joystickAnyButton(onlyHigh));
    EXPECT_FALSE(joystickAnyButton(axes(1000, 1000)));
}

TEST(StickSettings, DeadZoneGainAndLookResponse) {
    // The dead zone falls by 120 per step, from 14000 at 0 to 2000 at 100, and inputs outside
    // 0..100 are clamped.
    EXPECT_EQ(leftStickDeadZone(0), 14000);
    EXPECT_EQ(leftStickDeadZone(50), 8000);
    EXPECT_EQ(leftStickDeadZone(100), 2000);
    EXPECT_EQ(leftStickDeadZone(-20), 14000);
    EXPECT_EQ(leftStickDeadZone(250), 2000);
    EXPECT_FLOAT_EQ(rightStickGain(0), 0.25f);
    EXPECT_FLOAT_EQ(rightStickGain(50), 1.0f);
    EXPECT_FLOAT_EQ(rightStickGain(100), 4.0f);

    // The look delta has its own 8000 dead zone. A full stick gives 20 on x and 15 on y, times the
    // gain, and the response grows with the square of the travel past the dead zone.
    StickLook still = stickLookDelta(8000, 0, 1.0f);
    EXPECT_EQ(still.dx, 0.0f);
    EXPECT_EQ(still.dy, 0.0f);
    EXPECT_EQ(stickLookDelta(5000, 5000, 1.0f).dx, 0.0f);
    StickLook full = stickLookDelta(32767, 0, 1.0f);
    EXPECT_NEAR(full.dx, 20.0f, 1e-3f);
    EXPECT_EQ(full.dy, 0.0f);
    StickLook down = stickLookDelta(0, -32768, 2.0f);
    EXPECT_NEAR(down.dy, -30.0f, 1e-3f);
    // Half way from the dead zone: a quarter of the full response.
    StickLook half = stickLookDelta(0, 8000 + 24767 / 2, 1.0f);
    EXPECT_NEAR(half.dy, 15.0f * 0.25f, 0.01f);
}

}  // namespace
}  // namespace velmora::game
