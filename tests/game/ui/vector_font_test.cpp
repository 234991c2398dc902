#include "game/ui/vector_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "tests/game/ui/font_fixtures.h"
#include "tests/support/truetype_builder.h"

namespace velmora::game {
namespace {

using fonttest::entry;
using testkit::TrueTypeBuilder;

// 'A' 400 x 700 units, 'B' 1000 x 1000, 'W' 2000 x 400, the euro sign (0x80 in
// Windows-1252) 600 x 600, 'Q' 1050 x 1050, and an empty space.
std::shared_ptr<VectorFont> runes() {
    const auto bytes = TrueTypeBuilder()
                           .square('A', 100, 0, 500, 700)
                           .square('B', 0, 0, 1000, 1000)
                           .square('W', 0, 0, 2000, 400)
                           .square(0x20AC, 0, 0, 600, 600)
                           .square('Q', 0, 0, 1050, 1050)
                           .empty(' ')
                           .build();
    std::string error;
    auto font = VectorFont::parse(bytes, &error);
    EXPECT_NE(font, nullptr) << error;
    return font;
}

// The cell's rows as text: '#' full ink, '.' none, '+' partial.
std::vector<std::string> picture(const std::vector<std::uint8_t>& cell, int width) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < cell.size(); at += static_cast<std::size_t>(width)) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = cell[at + static_cast<std::size_t>(x)];
            row += v == 31 ? '#' : v == 0 ? '.' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(VectorFont, CoversVisibleGlyphsOnlyAndGivesTheirBoxes) {
    const auto font = runes();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->covers('A'));
    EXPECT_TRUE(font->covers(0x80)) << "through the Windows-1252 table";
    EXPECT_FALSE(font->covers(' ')) << "a glyph without outline";
    EXPECT_FALSE(font->covers('Z')) << "not in the character map";
    EXPECT_FALSE(font->covers(0x81)) << "undefined in Windows-1252";
    int x0 = 1, y0 = 2, x1 = 3, y1 = 4;
    ASSERT_TRUE(font->inkBox('A', x0, y0, x1, y1));
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{100, 0, 500, 700}));
    x0 = 1, y0 = 2, x1 = 3, y1 = 4;
    EXPECT_FALSE(font->inkBox(' ', x0, y0, x1, y1));
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{1, 2, 3, 4})) << "outputs untouched";
}

TEST(VectorFont, RasterisesTheInkCentredInTheCell) {
    const auto font = runes();
    ASSERT_NE(font, nullptr);
    std::vector<std::uint8_t> cell;
    ASSERT_TRUE(font->rasterize('B', 0.01, 12, 6, cell));
    // 10 x 10 pixels of ink in a 12 x 6 cell: one column free on each side, cut above and
    // below.
    EXPECT_EQ(picture(cell, 12), std::vector<std::string>(6, ".##########."));

    // Wider than the cell: centred, cut on both sides; 4 rows high in 10, so rows 3-6.
    ASSERT_TRUE(font->rasterize('W', 0.01, 10, 10, cell));
    const std::string full(10, '#'), none(10, '.');
    EXPECT_EQ(picture(cell, 10),
              (std::vector<std::string>{none, none, none, full, full, full, full, none, none, none}));

    // Half a pixel of room on each side: the two edge columns share the ink alike.
    ASSERT_TRUE(font->rasterize('B', 0.01, 11, 11, cell));
    EXPECT_EQ(cell[5 * 11], cell[5 * 11 + 10]);
    EXPECT_GT(cell[5 * 11], 0);
    EXPECT_LT(cell[5 * 11], 31);
    EXPECT_EQ(cell[5 * 11 + 5], 31);

    // A quarter of a pixel of ink in each edge column (10.5 pixels centred in 12): coverage
    // of about 64 in 255 is 7.8 ink levels, which rounds to 8.
    ASSERT_TRUE(font->rasterize('Q', 0.01, 12, 12, cell));
    EXPECT_EQ(cell[6 * 12], 8);
    EXPECT_EQ(cell[6 * 12 + 11], 8);
    EXPECT_EQ(cell[6 * 12 + 6], 31);

    std::vector<std::uint8_t> kept = {7};
    EXPECT_FALSE(font->rasterize('B', 0.01, 0, 10, kept));
    EXPECT_FALSE(font->rasterize('B', 0.0, 10, 10, kept));
    EXPECT_FALSE(font->rasterize(' ', 0.01, 10, 10, kept));
    EXPECT_FALSE(font->rasterize('B', 1e9, 10, 10, kept));
    EXPECT_FALSE(font->rasterize('B', 0.01, VectorFont::kMaxCell + 1, 10, kept));
    EXPECT_EQ(kept, std::vector<std::uint8_t>{7}) << "a refused call leaves the output";
}

TEST(VectorFont, DamagedOrTruncatedFilesGiveNullAndAReason) {
    const auto bytes = TrueTypeBuilder().square('A', 100, 0, 500, 700).build();
    for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{40}, bytes.size() / 2}) {
        std::string error;
        EXPECT_EQ(VectorFont::parse(std::span(bytes.data(), size), &error), nullptr) << size;
        EXPECT_EQ(error.rfind("TrueType: ", 0), 0u) << error;
    }
    auto damaged = bytes;
    damaged[5] = 200;  // 200 tables in the directory
    std::string error;
    EXPECT_EQ(VectorFont::parse(damaged, &error), nullptr);
    EXPECT_EQ(error, "TrueType: table directory outside the file");
}

TEST(VectorFont, AGlyphWithPointsFarOutsideItsBoxIsNotCoveredButTheFontServes) {
    // 'C' states a box of 100 x 100 units but its points span 9000.
    const auto bytes = TrueTypeBuilder()
                           .square('A', 100, 0, 500, 700)
                           .square('C', 0, 0, 9000, 9000)
                           .statedBox(0, 0, 100, 100)
                           .square('B', 0, 0, 1000, 1000)
                           .build();
    std::string error;
    const auto font = VectorFont::parse(bytes, &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_TRUE(font->covers('A'));
    EXPECT_TRUE(font->covers('B')) << "a glyph after the stray one";
    EXPECT_FALSE(font->covers('C'));
    int x0 = 1, y0 = 2, x1 = 3, y1 = 4;
    EXPECT_FALSE(font->inkBox('C', x0, y0, x1, y1));
    std::vector<std::uint8_t> cell = {7};
    EXPECT_FALSE(font->rasterize('C', 0.01, 10, 10, cell));
    EXPECT_EQ(cell, std::vector<std::uint8_t>{7});
    ASSERT_TRUE(font->rasterize('B', 0.01, 12, 6, cell));
    EXPECT_EQ(picture(cell, 12), std::vector<std::string>(6, ".##########."));

    // Bound to a bitmap font, the stray glyph keeps its bitmap and the others are drawn.
    FontSet set({entry('I', 2, 15, 36,
                       {{'A', 4, 7, 0, std::vector<std::uint8_t>(28, 5)},
                        {'C', 3, 3, 0, std::vector<std::uint8_t>(9, 9)},
                        {'B', 10, 10, 0, std::vector<std::uint8_t>(100, 5)}})});
    set.setVectorFont('I', font);
    set.setVectorGlyphs(true);
    const FontSet::Entry& e = *set.find('I');
    const auto levels = [&](std::uint8_t code) {
        const auto s = e.glyphPixels(code);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    EXPECT_EQ(levels('A'), std::vector<std::uint8_t>(28, 31));
    EXPECT_EQ(levels('C'), std::vector<std::uint8_t>(9, 9));
}

TEST(VectorFont, ACffFontIsRefusedAsOne) {
    std::string error;
    EXPECT_EQ(VectorFont::parse(TrueTypeBuilder().square('A', 100, 0, 500, 700).cffOutlines().build(), &error),
              nullptr);
    EXPECT_EQ(error, "TrueType: CFF outlines are not supported");
}

TEST(FontSet, VectorGlyphsComeFromTheFittedRuneFont) {
    // Bitmap glyphs at level 5, sized as the rune font's ink at 0.01 pixel per unit; the
    // space has a bitmap but no outline.
    const auto base = [] {
        return entry('I', 2, 15, 36,
                     {{'A', 4, 7, 0, std::vector<std::uint8_t>(28, 5)},
                      {'B', 10, 10, 0, std::vector<std::uint8_t>(100, 5)},
                      {' ', 3, 3, 0, std::vector<std::uint8_t>(9, 9)}});
    };
    FontSet set({base(), entry('S', 1, 6, 20, {{'A', 2, 2, 0, {}}})});
    const auto font = runes();
    set.setVectorFont('I', font);
    EXPECT_DOUBLE_EQ(set.vectorUnitsToPixels('I'), 0.01);
    EXPECT_EQ(set.rebuilds(), 0u) << "vector glyphs are off";

    set.setVectorGlyphs(true);
    const FontSet::Entry* e = set.find('I');
    const auto levels = [&](std::uint8_t code) {
        const auto s = e->glyphPixels(code);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    EXPECT_EQ(levels('A'), std::vector<std::uint8_t>(28, 31)) << "drawn from the outline";
    EXPECT_EQ(levels(' '), std::vector<std::uint8_t>(9, 9)) << "no outline: the bitmap stays";
    EXPECT_EQ(set.find('S')->glyphPixels('A').size(), 4u) << "an unbound font is copied";

    set.setScale(2.0);
    e = set.find('I');
    EXPECT_EQ(e->glyphs['A'].width, 8);
    EXPECT_EQ(e->glyphs['A'].height, 14);
    EXPECT_EQ(levels('A'), std::vector<std::uint8_t>(8 * 14, 31));

    // A font whose ink grows as the bitmaps shrink, or that covers nothing, is not bound.
    FontSet inverse({entry('I', 0, 6, 17, {{'A', 10, 10, 0, {}}, {'B', 2, 2, 0, {}}})});
    inverse.setVectorFont('I', font);
    EXPECT_EQ(inverse.vectorUnitsToPixels('I'), 0.0);
    const auto blank = VectorFont::parse(TrueTypeBuilder().empty('A').build());
    ASSERT_NE(blank, nullptr);
    set.setVectorFont('I', blank);
    EXPECT_EQ(set.vectorUnitsToPixels('I'), 0.0);
    EXPECT_EQ(set.find('I')->glyphs['A'].width, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(set.find('I')->glyphPixels('A').begin(), set.find('I')->glyphPixels('A').end()),
              std::vector<std::uint8_t>(8 * 14, 5))
        << "unbound: resampled from the bitmap";
}

}  // namespace
}  // namespace velmora::game
