#include "render/screen_effects.h"

#include <gtest/gtest.h>

namespace velmora::render {
namespace {

TEST(Rgb565Test, QuantizeAndExpandFollowTheByteOrderOfTheFrame) {
    EXPECT_EQ(quantize565(0xFF00FF00u), 0x07E0);  // green
    EXPECT_EQ(expand565(0x07E0), 0xFF00FF00u);
    EXPECT_EQ(quantize565(0x000000FFu), 0xF800);  // red is the low byte
    EXPECT_EQ(quantize565(0x00FF0000u), 0x001F);
    EXPECT_EQ(quantize565(0x00070307u), 0x0000);  // bits below the kept ones vanish
    EXPECT_EQ(expand565(0x0000), 0xFF000000u);
    EXPECT_EQ(expand565(0x8410), 0xFF848284u);    // the top bits repeat in the low ones
    for (std::uint32_t v = 0; v < 0x10000; ++v) {
        ASSERT_EQ(quantize565(expand565(static_cast<std::uint16_t>(v))), v);
    }
}

TEST(Rgb565Test, SegmentValueShiftsBothWaysOnSixteenBits) {
    const struct {
        std::int8_t shift;
        std::uint16_t mask, value, expected;
    } cases[] = {
        {0, 0xFFFF, 0x1234, 0x1234}, {1, 0xFFFE, 0x8001, 0x0002}, {-15, 0x0001, 0x8000, 0x0001},
        {-3, 0x00FF, 0xFF00, 0x00E0}, {15, 0x8000, 0x0001, 0x8000}, {16, 0xFFFF, 0xFFFF, 0},
        {-16, 0xFFFF, 0xFFFF, 0},     {127, 0xFFFF, 0xFFFF, 0},     {-128, 0xFFFF, 0xFFFF, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftSegmentValue(ShiftSegment{0, c.shift, c.mask}, c.value), c.expected) << int{c.shift};
    }
}

TEST(ApplyEffectsTest, NoiseReadsTheUnchangedPictureAndSkipsWhatFallsOutside) {
    // Effect made for a 4-wide frame, applied to a 3 x 2 picture.
    NoiseEffect effect;
    effect.width = 4;
    effect.entries = {
        {0, 1, 0, 0x0001},      // pixel 0 shows pixel 1 | 1
        {1, 0, 0, 0},           // pixel 1 shows pixel 0 as it was
        {2, -1, 0x8410, 0x0841},
        {3, 0, 0x1111, 0},      // column 3 lies outside the picture
        {4, 3, 0, 0},           // source in column 3: skipped
        {6, -1, 0xFFFF, 0},     // (2, 1)
        {99, -1, 0xFFFF, 0},    // below the picture
    };
    std::vector<std::uint32_t> pixels{expand565(0x1000), expand565(0x2000), 7, 8, 9, 10};
    applyNoise(effect, pixels, 3, 2);
    EXPECT_EQ(quantize565(pixels[0]), 0x2001);
    EXPECT_EQ(quantize565(pixels[1]), 0x1000);
    EXPECT_EQ(pixels[2], expand565(0x8410 | 0x0841));
    EXPECT_EQ(pixels[3], 8u);  // (0, 1) untouched: entry 4 was skipped
    EXPECT_EQ(pixels[5], expand565(0xFFFF));

    std::vector<std::uint32_t> untouched{1, 2, 3};
    NoiseEffect zeroWidth = effect;
    zeroWidth.width = 0;
    applyNoise(zeroWidth, untouched, 3, 1);
    applyNoise(NoiseEffect{}, untouched, 3, 1);
    EXPECT_EQ(untouched, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(ApplyEffectsTest, ShiftOrsItsSegmentsAndReadsOutsideSourcesAsZero) {
    ShiftEffect effect;
    effect.width = 2;
    effect.segments = {
        {1, 1, 0xFFFE},   // pixel 1 << 1
        {0, -15, 0x0001}, // top bit of pixel 0
        {-1, 0, 0xFFFF},  // negative source reads 0
        {7, 0, 0xFFFF},   // outside the picture reads 0
        {0, 0, 0xFFFF},
    };
    effect.entries = {
        {0, 2, 2},   // black
        {1, 0, 2},
        {2, 4, 1},   // pixel 2 = (0, 1) shows pixel 0
        {3, 4, 9},   // a count past the list uses what is there
    };
    std::vector<std::uint32_t> pixels{expand565(0x8000), expand565(0x4001), expand565(0x0F0F), 0};
    applyShift(effect, pixels, 2, 2);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(quantize565(pixels[1]), 0x8003);
    EXPECT_EQ(quantize565(pixels[2]), 0x8000);
    EXPECT_EQ(quantize565(pixels[3]), 0x8000);
}

// Patterned pixels read their terms' sources relative to themselves; the plain form lists
// the same pixels with absolute sources, merged into one ascending list.
TEST(ApplyEffectsTest, PatternedPixelsReadSourcesRelativeToThemselves) {
    ShiftEffect effect;
    effect.width = 2;
    effect.terms = {
        {0, 1, 0xFFFE},    // pattern 0: its own bits moved up and the left pixel's top bit
        {-1, -15, 0x0001},
        {-2, 0, 0xFFFF},   // pattern 1: two pixels back, before the picture for pixel 0
        {0, 0, 0x00FF},    // pattern 2 runs past the terms
    };
    effect.patterns = {{0, 2}, {2, 1}, {3, 5}};
    effect.entries = {{2, 0, 0}};  // black, listed the plain way
    effect.segments = {};
    effect.patterned = {{0, 1}, {1, 0}, {3, 2}, {4, 9}, {5, 1}};  // 4 names no pattern; 5 lies outside
    const std::vector<std::uint32_t> picture{expand565(0x8000), expand565(0x4001), expand565(0x1234),
                                             expand565(0xABCD)};
    std::vector<std::uint32_t> pixels = picture;
    applyShift(effect, pixels, 2, 2);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(quantize565(pixels[1]), 0x8003);
    EXPECT_EQ(pixels[2], 0xFF000000u);
    EXPECT_EQ(quantize565(pixels[3]), 0x00CD);

    const ShiftEffect plain = expandShift(effect);
    EXPECT_TRUE(plain.patterned.empty());
    ASSERT_EQ(plain.entries.size(), 6u);
    const std::int32_t order[] = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < plain.entries.size(); ++i) EXPECT_EQ(plain.entries[i].pixel, order[i]) << i;
    ASSERT_EQ(plain.entries[1].count, 2);
    EXPECT_EQ(plain.segments[static_cast<std::size_t>(plain.entries[1].first) + 1].source, 0);
    EXPECT_EQ(plain.entries[4].count, 0) << "no pattern: no terms";
    ASSERT_EQ(plain.entries[5].count, 1);
    EXPECT_EQ(plain.segments[static_cast<std::size_t>(plain.entries[5].first)].source, 3);
    std::vector<std::uint32_t> again = picture;
    applyShift(plain, again, 2, 2);
    EXPECT_EQ(again, pixels);
}

}  // namespace
}  // namespace velmora::render
