/*
 * Tests frame-level inputs with worked values: truncToI32's saturating truncation, areaColors'
 * hourly blend through four colours and its day-cycle grey bounds, clearColorScene's choice of a
 * lone candidate, and EnvironmentAnimation's wrapping advance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/area_colors.h"
#include "render/environment_animation.h"
#include "render/float_to_int.h"

namespace velmora::render {
namespace {

// NaN and every value whose truncation falls outside int32 map to INT32_MIN; in-range values drop
// their fraction toward zero, so −0.5 gives 0 and −1.9 gives −1.
TEST(TruncToI32Test, TruncatesTowardZeroAndGivesTheMinimumOutsideTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {2147483647.9, 2147483647},
        {-2147483648.9, INT32_MIN + 0},  // truncates to -2^31, which is in range
        {-2147483649.0, INT32_MIN},
        {-0.5, 0},
        {1.9, 1},
        {-1.9, -1},
        {1e300, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(truncToI32(c.value), c.expected) << c.value;
    // The float overload follows the same rule: 3e9 exceeds 2^31 − 1.
    EXPECT_EQ(truncToI32(3.0e9f), INT32_MIN);
}

// Each 900,000 ms quarter blends from colours[q] toward colours[q + 1], wrapping to colours[0]
// after the fourth; mode 0 leaves the three day-cycle outputs at zero.
TEST(AreaColorsTest, ColourWalksThroughTheFourColoursOncePerHour) {
    const std::array<std::uint32_t, 4> colours{0x00000000, 0x000000FF, 0x00FF0000, 0x00408020};
    const struct {
        std::uint32_t time;
        std::uint32_t color;
    } cases[] = {
        {0, 0x00000000},
        {450000, 0x0000007F},          // halfway to red: trunc(255 * 0.5)
        {900000, 0x000000FF},
        {1350000, 0x007F0080},         // 255 - trunc(255 * 0.5) and trunc(255 * 0.5)
        {2700000, 0x00408020},
        {3150000, 0x00204010},         // back towards the first colour
        {3600000, 0x00000000},         // the hour wraps
        {3600000 + 900000, 0x000000FF},
    };
    for (const auto& c : cases) {
        const AreaColors result = areaColors(colours, 0, c.time);
        EXPECT_EQ(result.color, c.color) << c.time;
        EXPECT_EQ(result.baseGrey, 0u);
        EXPECT_EQ(result.ceilingGrey, 0u);
        EXPECT_EQ(result.dayCycle, 0u);
    }
}

// w is 64 × the elapsed share of the quarter, truncated (450,000 gives 32); the ceiling is base +
// 0x7F in every case, e.g. 0x60 + 0x7F = 0xDF.
TEST(AreaColorsTest, DayCycleModeGivesTheGreyBoundsOfTheQuarter) {
    const std::array<std::uint32_t, 4> colours{0x10, 0x20, 0x30, 0x40};
    const struct {
        std::uint32_t time;
        std::uint32_t base, ceiling;
    } cases[] = {
        {0, 0x404040, 0xBFBFBF},        // quarter 0: w + 64
        {450000, 0x606060, 0xDFDFDF},   // w = 32
        {900000, 0x808080, 0xFFFFFF},   // quarter 1: 128 - w
        {1350000, 0x606060, 0xDFDFDF},
        {1800000, 0x404040, 0xBFBFBF},  // quarter 2: 64 - w
        {2699999, 0x010101, 0x808080},  // w = 63
        {2700000, 0x000000, 0x7F7F7F},  // quarter 3: w
        {3599999, 0x3F3F3F, 0xBEBEBE},
    };
    for (const auto& c : cases) {
        const AreaColors result = areaColors(colours, 1, c.time);
        EXPECT_EQ(result.baseGrey, c.base) << c.time;
        EXPECT_EQ(result.ceilingGrey, c.ceiling) << c.time;
        EXPECT_EQ(result.dayCycle, 1u);
    }
}

TEST(AreaColorsTest, AClockPastTwoToThe31ReadsAsNegativeLikeTheGame) {
    // -450,000 ms: quarter 0 with a = -0.5, so the colour moves away from the next one.
    const std::array<std::uint32_t, 4> colours{0x00000040, 0x00000080, 0, 0};
    // Colour: 0x40 + (0x80 − 0x40) × −0.5 = 0x20; base grey: 64 + (−32) = 32.
    const AreaColors result = areaColors(colours, 1, static_cast<std::uint32_t>(-450000));
    EXPECT_EQ(result.color, 0x00000020u);
    EXPECT_EQ(result.baseGrey, 0x202020u);  // w = -32
}

// The index of the single true entry wins; two trues, none, or an empty span all return the
// fallback.
TEST(ClearColorSceneTest, OnlyASingleCandidateWins) {
    const bool one[] = {false, true, false};
    const bool two[] = {true, true};
    const bool none[] = {false, false};
    EXPECT_EQ(clearColorScene(one, 7), 1u);
    EXPECT_EQ(clearColorScene(two, 7), 7u);
    EXPECT_EQ(clearColorScene(none, 7), 7u);
    EXPECT_EQ(clearColorScene({}, 3), 3u);
}

// The expectations imply scroll grows by 2 per unit and phases by 0.0004: 254 + 6 = 260 wraps to
// 4, and 0.9999 + 0.0012 wraps to 0.0011.
TEST(EnvironmentAnimationTest, ScrollAndPhasesWrapOncePerStep) {
    EnvironmentAnimation animation;
    animation.scroll = 254.0f;
    animation.phases = {0.9999f, 0.5f};
    animation.advance(3.0f);
    EXPECT_FLOAT_EQ(animation.scroll, 4.0f);
    EXPECT_NEAR(animation.phases[0], 0.0011f, 1e-6);
    EXPECT_NEAR(animation.phases[1], 0.5012f, 1e-6);

    animation.scroll = 255.0f;
    animation.phases = {1.0f, 0.9988f};
    animation.advance(0.5f);
    EXPECT_EQ(animation.scroll, 0.0f);    // exactly 256 wraps
    EXPECT_NEAR(animation.phases[0], 0.0002f, 1e-6);  // above 1 wraps
    EXPECT_NEAR(animation.phases[1], 0.999f, 1e-6);

    animation.phases = {1.0f, 0.25f};
    animation.advance(0.0f);
    EXPECT_EQ(animation.phases[0], 1.0f);  // exactly 1 does not wrap

    animation.scroll = 0.0f;
    // 0 + 2 × 200 = 400, and 400 − 256 = 144.
    animation.advance(200.0f);
    EXPECT_EQ(animation.scroll, 144.0f);  // one subtraction at most
}

}  // namespace
}  // namespace velmora::render
