#include "game/ui/text_draw.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/game/ui/font_fixtures.h"

namespace velmora::game {
namespace {

using fonttest::entry;

constexpr std::uint32_t kUntouched = 0x12345678u;

// 'D': spacing 1, default width 6, line height 10; 'a' is 2 x 3 with levels 1-6 resting on
// the baseline, 'b' 1 x 2 reaching one row below it. 'L' has a single 1 x 1 glyph 'a'.
FontSet fonts() {
    return FontSet({entry('D', 1, 6, 10, {{'a', 2, 3, 0, {1, 2, 3, 4, 5, 6}}, {'b', 1, 2, 1, {31, 40}}}),
                    entry('L', 0, 6, 12, {{'a', 1, 1, 0, {31}}})});
}

TextSurface surface(int width, int height) {
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, kUntouched)};
}

std::uint32_t at(const TextSurface& s, int x, int y) {
    return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)];
}

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

TEST(DrawTextString, ClearsTheRunsBoxAndInksThroughTheRamp) {
    const FontSet set = fonts();
    TextSurface s = surface(640, 480);
    const TextDrawResult r = drawTextString(set, {640, 480, 0}, s, 10, 20, "ab", 255, 128, 0, 'D', nullptr);
    ASSERT_TRUE(r.drawn);
    // 'a' fills columns 10-11, rows 27-29; 'b' column 13, rows 29-30.
    EXPECT_EQ(r.endX, 15);
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 27);
    EXPECT_EQ(r.x1, 14);
    EXPECT_EQ(r.y1, 31);
    EXPECT_EQ(at(s, 10, 27), rgba(255 / 31, 128 / 31, 0));
    EXPECT_EQ(at(s, 11, 29), rgba(6 * 255 / 31, 6 * 128 / 31, 0));
    EXPECT_EQ(at(s, 13, 29), rgba(255, 128, 0));
    EXPECT_EQ(at(s, 13, 30), rgba(255, 128, 0)) << "levels above 31 draw as 31";
    EXPECT_EQ(at(s, 12, 27), 0u) << "inside the box, no ink: cleared";
    EXPECT_EQ(at(s, 9, 27), kUntouched);
    EXPECT_EQ(at(s, 14, 27), kUntouched);
    EXPECT_EQ(at(s, 10, 26), kUntouched);
    EXPECT_EQ(at(s, 10, 31), kUntouched);
}

TEST(DrawTextString, ClipsAtTheEdgesOfTheScreenTheClipAndTheSurface) {
    const FontSet set = fonts();
    {
        // Half off the left edge and past the right edge without a clip.
        TextSurface s = surface(640, 480);
        const auto left = drawTextString(set, {640, 480, 0}, s, -1, 0, "a", 255, 255, 255, 'D', nullptr);
        EXPECT_EQ(left.x0, 0);
        EXPECT_EQ(at(s, 0, 7), rgba(2 * 255 / 31, 2 * 255 / 31, 2 * 255 / 31));
        const auto right = drawTextString(set, {640, 480, 0}, s, 639, 0, "a", 255, 255, 255, 'D', nullptr);
        EXPECT_EQ(right.x1, 640);
        EXPECT_EQ(at(s, 639, 7), rgba(255 / 31, 255 / 31, 255 / 31));
    }
    {
        // A clip reaching beyond the screen still stops one short of its last column.
        TextSurface s = surface(640, 480);
        const TextClip wide{0, 0, 1000, 1000};
        const auto r = drawTextString(set, {640, 480, 0}, s, 638, 0, "a", 255, 255, 255, 'D', &wide);
        EXPECT_EQ(r.x1, 639);
        EXPECT_NE(at(s, 638, 7), kUntouched);
        EXPECT_EQ(at(s, 639, 7), kUntouched);
    }
    {
        // The screen's clip flag lets a clip's bottom reach two rows further.
        const TextClip band{0, 0, 100, 8};
        TextSurface plain = surface(640, 480);
        drawTextString(set, {640, 480, 0}, plain, 10, 0, "a", 255, 255, 255, 'D', &band);
        EXPECT_NE(at(plain, 10, 7), kUntouched);
        EXPECT_EQ(at(plain, 10, 8), kUntouched);
        TextSurface flagged = surface(640, 480);
        drawTextString(set, {640, 480, 1}, flagged, 10, 0, "a", 255, 255, 255, 'D', &band);
        EXPECT_NE(at(flagged, 10, 9), kUntouched);
    }
    {
        // A run entirely left of the clip draws nothing and still reports its end.
        TextSurface s = surface(640, 480);
        const TextClip right{100, 0, 200, 480};
        const auto r = drawTextString(set, {640, 480, 0}, s, 10, 20, "ab?", 255, 255, 255, 'D', &right);
        EXPECT_FALSE(r.drawn);
        EXPECT_EQ(r.endX, 10 + 3 + 2 + 7);
        EXPECT_EQ(s.pixels, surface(640, 480).pixels);
    }
    {
        // A surface smaller than the screen: what falls outside it is dropped.
        TextSurface s = surface(12, 8);
        const auto r = drawTextString(set, {640, 480, 0}, s, 11, 0, "aab", 255, 255, 255, 'D', nullptr);
        EXPECT_TRUE(r.drawn);
        EXPECT_NE(at(s, 11, 7), kUntouched);
        EXPECT_EQ(s.pixels.size(), 96u);
    }
}

TEST(DrawTextString, SmallScreensUseTheSmallFontTwoRowsHigher) {
    const FontSet set = fonts();
    TextSurface small = surface(320, 240);
    drawTextString(set, {320, 240, 0}, small, 5, 0, "a", 255, 255, 255, 'D', nullptr);
    EXPECT_EQ(at(small, 5, 9), rgba(255, 255, 255)) << "'L': line height 12 - 2, the 1 x 1 glyph";
    TextSurface full = surface(640, 480);
    drawTextString(set, {640, 480, 0}, full, 5, 0, "a", 255, 255, 255, 'L', nullptr);
    EXPECT_EQ(at(full, 5, 11), rgba(255, 255, 255));
}

TEST(DrawTextString, EmptyRunsReturnAtOnce) {
    const FontSet set = fonts();
    TextSurface s = surface(64, 64);
    for (const std::string_view text : {std::string_view(), std::string_view("\0a", 2)}) {
        const auto r = drawTextString(set, {640, 480, 0}, s, 7, 0, text, 255, 255, 255, 'D', nullptr);
        EXPECT_FALSE(r.drawn);
        EXPECT_EQ(r.endX, 7);
    }
    const auto cut = drawTextString(set, {640, 480, 0}, s, 0, 0, std::string_view("a\0b", 3), 255, 255, 255, 'D',
                                    nullptr);
    EXPECT_EQ(cut.endX, 3) << "the run ends at its NUL";
}

}  // namespace
}  // namespace velmora::game
