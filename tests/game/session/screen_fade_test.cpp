/*
 * Checks ScreenFade, which turns a colour fade and a pair of bars into layered quads each time
 * render advances it by dt. startColorFade takes a mode (1 fades and holds, 2 fades back and
 * ends), a colour, a duration and a delay, and returns false when the request may not follow the
 * current fade. setMode opens or closes the bars, render lists the fade quad before the two bar
 * quads, and reset stops both. Quad sizes follow the width and height passed to render.
 */
#include "game/session/screen_fade.h"

#include <gtest/gtest.h>

namespace velmora::game {
namespace {

TEST(ScreenFade, FadeToWhiteWithNoDurationIsOneFullQuadThenHolds) {
    ScreenFade fade;
    // With duration 0 the fade is complete on the first render, so each render gives one
    // full-screen white quad with flags 1 on layer 9, and the mode stays 1.
    ASSERT_TRUE(fade.startColorFade(1, 0xFFFFFF, 0, 0));
    for (int step = 0; step < 3; ++step) {
        auto quads = fade.render(1.0f, 640, 480, true);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0].quad.color0, 0xFFFFFFu);
        EXPECT_EQ(quads[0].quad.flags, 1u);
        EXPECT_EQ(quads[0].layer, 9);
        EXPECT_EQ(quads[0].quad.x2, 640);
        EXPECT_EQ(quads[0].quad.y2, 480);
    }
    EXPECT_EQ(fade.colorMode, 1);
}

TEST(ScreenFade, OnlyAFadeBackMayFollowAHeldFade) {
    ScreenFade fade;
    ASSERT_TRUE(fade.startColorFade(1, 0, 10, 0));
    // A second mode-1 start while one is held is refused and leaves the colour as it was.
    EXPECT_FALSE(fade.startColorFade(1, 0xFF0000, 5, 0));
    EXPECT_EQ(fade.color, 0u);
    ASSERT_TRUE(fade.startColorFade(2, 0, 10, 0));
    // Once a fade back is running, another fade back is refused too.
    EXPECT_FALSE(fade.startColorFade(2, 0, 10, 0));
}

TEST(ScreenFade, DelayAddsNoQuadUntilConsumed) {
    ScreenFade fade;
    // Delay 10 at dt 2 gives five empty renders; the sixth adds the first quad, still at level 0,
    // with flags 2.
    ASSERT_TRUE(fade.startColorFade(1, 0, 20, 10));
    for (int step = 0; step < 5; ++step) EXPECT_TRUE(fade.render(2.0f, 640, 480, false).empty());
    auto quads = fade.render(2.0f, 640, 480, false);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].quad.flags, 2u);
    EXPECT_EQ(quads[0].quad.color0, 0u);
}

// The delay is counted down by whole steps: the step that takes it to 0 or below still adds
// no quad, and the fade then starts from its beginning, the overshoot not carried into it.
TEST(ScreenFade, ADelayThatTheStepDoesNotDivideHoldsUntilTheStepAfterItRunsOut) {
    struct Case {
        std::int32_t delay;
        float dt;
        int emptySteps;
    };
    // Traced for delay 10, dt 3: 10, 7, 4, 1, -2 over four empty steps, then the fade starts at
    // level 0, and the next step is level 3*255/20 = 38 on every channel; for delay 7, dt 0.5 the
    // fourteenth step reaches exactly 0 and is still empty.
    for (const Case& c : {Case{10, 3.0f, 4}, Case{10, 4.0f, 3}, Case{1, 2.5f, 1}, Case{7, 0.5f, 14}}) {
        ScreenFade fade;
        ASSERT_TRUE(fade.startColorFade(1, 0xFFFFFF, 20, c.delay));
        for (int step = 0; step < c.emptySteps; ++step) {
            EXPECT_TRUE(fade.render(c.dt, 640, 480, false).empty()) << c.delay << " / " << c.dt << " step " << step;
        }
        auto first = fade.render(c.dt, 640, 480, false);
        ASSERT_EQ(first.size(), 1u) << c.delay << " / " << c.dt;
        EXPECT_EQ(first[0].quad.color0, 0u);
        auto second = fade.render(c.dt, 640, 480, false);
        ASSERT_EQ(second.size(), 1u);
        // Computed in double and truncated, then repeated into all three colour bytes.
        const auto level = static_cast<std::uint32_t>(static_cast<double>(c.dt) * 255.0 / 20.0);
        EXPECT_EQ(second[0].quad.color0, level * 0x010101u) << c.delay << " / " << c.dt;
    }
}

TEST(ScreenFade, FadeBackEndsAndColouredFadeCarriesAlphaInTopByte) {
    ScreenFade fade;
    // Duration 4 at dt 2: the first quad has flags 4, the mode is still 2 after the second render
    // and 0 after the third.
    ASSERT_TRUE(fade.startColorFade(2, 0x123456, 4, 0));
    auto first = fade.render(2.0f, 100, 100, false);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].quad.flags, 4u);
    // level 255: top byte 255 - (127 mod 128) = 128.
    EXPECT_EQ(first[0].quad.color0, 0x80123456u);
    fade.render(2.0f, 100, 100, false);
    EXPECT_EQ(fade.colorMode, 2);
    fade.render(2.0f, 100, 100, false);
    EXPECT_EQ(fade.colorMode, 0);
    // With the mode back at 0 render yields no quad.
    EXPECT_TRUE(fade.render(2.0f, 100, 100, false).empty());
}

TEST(ScreenFade, BarsOpenCloseFromZeroAndHaveHeightByScreen) {
    ScreenFade fade;
    // setMode(0) with no bars keeps bar mode 0; setMode(1) sets 3, and after 30 renders setMode(0)
    // sets 4 and restarts barElapsed.
    fade.setMode(0);
    EXPECT_EQ(fade.barMode, 0);
    fade.setMode(1);
    EXPECT_EQ(fade.barMode, 3);
    for (int i = 0; i < 30; ++i) fade.render(1.0f, 640, 480, true);
    fade.setMode(0);
    EXPECT_EQ(fade.barMode, 4);
    EXPECT_EQ(fade.barElapsed, 0.0f);
    auto quads = fade.render(1.0f, 640, 480, true);
    ASSERT_EQ(quads.size(), 2u);
    // Closing bars carry flags 10; each is 2/15 of the screen height, 64 on 480 and 144 on 1080,
    // the first starting at 480-64.
    EXPECT_EQ(quads[0].quad.flags, 10u);
    EXPECT_EQ(quads[0].quad.y0, 480 - 64);
    EXPECT_EQ(quads[1].quad.y0, 64);
    // Closing from elapsed 0: inner 127, outer 255.
    EXPECT_EQ(quads[0].quad.color0, 0x7F7F7Fu);
    EXPECT_EQ(quads[0].quad.color2, 0xFFFFFFu);

    ScreenFade tall;
    tall.setMode(1);
    auto bars = tall.render(1.0f, 1920, 1080, false);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].quad.y0, 144);
    // Newly opened bars carry flags 8 and start with inner colour 0.
    EXPECT_EQ(bars[0].quad.flags, 8u);
    EXPECT_EQ(bars[0].quad.color0, 0u);
}

TEST(ScreenFade, ClosedBarsEndAfterTheirDuration) {
    ScreenFade fade;
    fade.setMode(1);
    fade.setMode(0);
    // Closed straight after opening, the bars are drawn for 61 renders of 1.0; the 62nd is empty
    // and bar mode is back at 0.
    for (int i = 0; i < 61; ++i) EXPECT_EQ(fade.render(1.0f, 640, 480, false).size(), 2u);
    EXPECT_TRUE(fade.render(1.0f, 640, 480, false).empty());
    EXPECT_EQ(fade.barMode, 0);
}

TEST(ScreenFade, FadeQuadComesBeforeBarsAndResetStopsBoth) {
    ScreenFade fade;
    fade.startColorFade(1, 0, 10, 0);
    fade.setMode(1);
    auto quads = fade.render(1.0f, 640, 480, false);
    // One fade quad and two bars, the fade's flags 2 first.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].quad.flags, 2u);
    // reset stops both the fade and the bars, so the next render is empty.
    fade.reset();
    EXPECT_TRUE(fade.render(1.0f, 640, 480, false).empty());
}

}  // namespace
}  // namespace velmora::game
