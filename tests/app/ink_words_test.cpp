// The played runs' word check (check_play_output text): texts set by the game's own text
// drawer in the fonts the test kit writes, shown over a shaded background as the window
// scales the interface, are read back from the picture alone; a wrong, shifted, missing or
// crowded word is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/text_draw.h"
#include "tests/support/ink_words.h"
#include "tests/support/kit_fonts.h"
#include "tests/support/window_bmp.h"

namespace velmora {
namespace {

using testkit::ink::Box;
using testkit::ink::findText;
using testkit::ink::Picture;

using testkit::kitFonts;

constexpr std::uint32_t kInk = 0xF0B446;

// A window's picture of the 640 x 480 grid scaled by `scale`: tiles of several shades and a
// darker band, the kind of background the screens draw over.
Picture background(int scale) {
    Picture p;
    p.width = static_cast<std::uint32_t>(640 * scale);
    p.height = static_cast<std::uint32_t>(480 * scale);
    p.pixels.resize(std::size_t{p.width} * p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t gx = x / static_cast<std::uint32_t>(scale), gy = y / static_cast<std::uint32_t>(scale);
            const std::uint32_t shade = (gx / 64 + gy / 64) % 5 * 8 + gy / 24;
            p.pixels[std::size_t{y} * p.width + x] = (0x18 + shade) << 16 | (0x30 + shade) << 8 | (0x40 + shade);
        }
    }
    return p;
}

// Sets a grid pixel of the picture, as the window scales it.
void plot(Picture& p, int gx, int gy, std::uint32_t colour) {
    const int scale = static_cast<int>(p.width / 640);
    for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
            const auto y = static_cast<std::size_t>(gy * scale + dy), x = static_cast<std::size_t>(gx * scale + dx);
            p.pixels[y * p.width + x] = colour;
        }
    }
}

// `text` set by the game's text drawer at (x, y) of the grid in the font `key`, in the ink.
void drawGameText(Picture& p, int x, int y, const std::string& text, int key) {
    game::TextSurface surface{640, 480, std::vector<std::uint32_t>(640 * 480, 0)};
    game::drawTextString(kitFonts(), {640, 480, 0}, surface, x, y, text, kInk >> 16, kInk >> 8 & 0xFF, kInk & 0xFF, key,
                         nullptr);
    for (int gy = 0; gy < 480; ++gy) {
        for (int gx = 0; gx < 640; ++gx) {
            const std::uint32_t s = surface.pixels[static_cast<std::size_t>(gy) * 640 + static_cast<std::size_t>(gx)];
            if ((s >> 24) != 0) plot(p, gx, gy, (s & 0xFF) << 16 | (s >> 8 & 0xFF) << 8 | (s >> 16 & 0xFF));
        }
    }
}

// The grid box of the ink's pixels.
Box inkBounds(const Picture& p) {
    const int scale = static_cast<int>(p.width / 640);
    Box b{640, 480, -1, -1};
    for (int gy = 0; gy < 480; ++gy) {
        for (int gx = 0; gx < 640; ++gx) {
            if (p.at(static_cast<std::uint32_t>(gx * scale), static_cast<std::uint32_t>(gy * scale)) != kInk) continue;
            b = {std::min(b.left, gx), std::min(b.top, gy), std::max(b.right, gx + 1), std::max(b.bottom, gy + 1)};
        }
    }
    return b;
}

// `text` set glyph by glyph from the kit's font, each glyph `extra` grid pixels further
// right than the font's spacing puts it.
void drawSpacedText(Picture& p, int x, int y, const std::string& text, int key, int extra) {
    const testkit::ink::SetText t = testkit::ink::setText(text, key);
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
        const testkit::ink::Glyph& g = t.glyphs[i];
        for (int row = 0; row < t.rows; ++row) {
            for (int column = 0; column < g.width; ++column) {
                if (g.cell[static_cast<std::size_t>(row * g.width + column)] != 0)
                    plot(p, x + g.left + static_cast<int>(i) * extra + column, y + row, kInk);
            }
        }
    }
}

// The game's own setting of each text, in the fonts the screens use, reads back at both
// scales the window shows; any other text in its place does not.
TEST(InkWords, ReadsTheTextTheGameSetsAndNoOther) {
    struct Case {
        const char* shown;
        int key;
        int scale;
        std::vector<const char*> notShown;
    };
    const Case cases[] = {
        {"MONEY 10", 'J', 2, {"MONEY 16", "MONEY 1", "MONEY 100", "MONEY10", "money 10", "MONEY 1O", "ONEY 10"}},
        {"LOG A: THE PILLAR WAS RAISED", 'J', 2, {"LOG A: THE PILLAR WAS RAISES", "LOG B: THE PILLAR WAS RAISED"}},
        {"Bronze key", 'J', 1, {"Bronze kev", "Bronze  key", "Bronzekey"}},
        {"PAWNSHOP", 'I', 2, {"PAWNSH0P", "PAWNSHOPS", "AWNSHOP"}},
        {"Lanterne allum\xE9", 'C', 2, {"Lanterne allume", "Lanterne allum\xE8", "Lanterne allum\xC9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Picture p = background(c.scale);
        drawGameText(p, 200, 100, c.shown, c.key);
        const Box box{190, 90, 630, 160};
        const testkit::ink::Finding found = findText(p, box, c.shown, c.key);
        EXPECT_TRUE(found.shown) << found.report;
        for (const char* other : c.notShown) {
            const testkit::ink::Finding wrong = findText(p, box, other, c.key);
            EXPECT_FALSE(wrong.shown) << other << ": " << wrong.report;
        }
    }
}

// The text is read only inside its element's box: shifted partly out of it, or shown in
// another box, it is not there; nor where nothing is drawn.
TEST(InkWords, FindsTheTextOnlyWhollyInItsBox) {
    Picture p = background(2);
    drawGameText(p, 300, 200, "SELL", 'J');
    const Box ink = inkBounds(p);
    ASSERT_GT(ink.right, ink.left);
    EXPECT_TRUE(findText(p, {290, 180, 400, 230}, "SELL", 'J').shown);
    const Box shifted[] = {
        {ink.left + 1, 180, 400, 230},   // the first letter's stem left of the box
        {290, 180, ink.right - 1, 230},  // the last letter's foot right of it
        {290, ink.top + 1, 400, 230},    // the letters' tops above it
        {290, 180, 400, ink.bottom - 1},  // their feet below it
        {290, 300, 400, 340},            // another box
    };
    for (const Box& b : shifted) {
        const testkit::ink::Finding f = findText(p, b, "SELL", 'J');
        EXPECT_FALSE(f.shown) << b.left << ", " << b.top << " - " << b.right << ", " << b.bottom << ": " << f.report;
    }
    EXPECT_FALSE(findText(background(2), {290, 180, 400, 230}, "SELL", 'J').shown);
}

// Glyphs set a little wider apart than the font's spacing still read as the word, but not
// as far apart as a space; a thin frame line drawn across the text in its ink is no letter,
// while a blot of the ink beside it is ink too many, and a thick bar through it hides it.
TEST(InkWords, ToleratesSpacingAndFramesButNotStrayInk) {
    {
        Picture p = background(2);
        drawSpacedText(p, 250, 100, "PAWNSHOP", 'J', 1);
        EXPECT_TRUE(findText(p, {200, 90, 500, 130}, "PAWNSHOP", 'J').shown);
    }
    {
        Picture p = background(2);
        drawSpacedText(p, 250, 100, "PAWNSHOP", 'J', 6);
        EXPECT_FALSE(findText(p, {200, 90, 500, 130}, "PAWNSHOP", 'J').shown);
    }
    {
        Picture p = background(2);
        drawGameText(p, 240, 100, "LOG A: THE PILLAR", 'J');
        const Box ink = inkBounds(p);
        for (int y = 80; y < 200; ++y) plot(p, ink.left, y, kInk);      // the frame's left edge on the L's stem
        for (int x = 230; x < 500; ++x) plot(p, x, ink.top - 4, kInk);  // its top edge above the line
        const testkit::ink::Finding f = findText(p, {230, 90, 500, 190}, "LOG A: THE PILLAR", 'J');
        EXPECT_TRUE(f.shown) << f.report;
        EXPECT_FALSE(findText(p, {230, 90, 500, 190}, "LOG B: THE PILLAR", 'J').shown);
    }
    {
        Picture p = background(2);
        drawGameText(p, 240, 100, "QUIT", 'J');
        EXPECT_TRUE(findText(p, {230, 90, 400, 130}, "QUIT", 'J').shown);
        const Box ink = inkBounds(p);
        for (int y = ink.top + 1; y < ink.top + 4; ++y) {
            for (int x = ink.right + 6; x < ink.right + 9; ++x) plot(p, x, y, kInk);
        }
        EXPECT_FALSE(findText(p, {230, 90, 400, 130}, "QUIT", 'J').shown);
    }
    {
        // A bar of the ink struck through the word, thicker than a frame's line.
        Picture p = background(2);
        drawGameText(p, 240, 100, "QUIT", 'J');
        const Box ink = inkBounds(p);
        for (int y = ink.top + 2; y < ink.top + 5; ++y) {
            for (int x = 230; x < 400; ++x) plot(p, x, y, kInk);
        }
        EXPECT_FALSE(findText(p, {230, 90, 400, 130}, "QUIT", 'J').shown);
    }
}

// A part of a screen changed between two screenshots: the share of its box's pixels that
// changed colour, unmoved by shades a rounding apart; pictures of different sizes or not of
// the grid are not compared.
TEST(InkWords, MeasuresWhatChangedInABox) {
    const Picture closed = background(2);
    Picture open = closed;
    for (int y = 240; y < 264; ++y) {
        for (int x = 136; x < 160; ++x) plot(open, x, y, 0x28E828);  // half of a button lit
    }
    plot(open, 200, 250, (closed.at(400, 500) + 0x080808) & 0xFFFFFF);  // a shade apart, outside the button
    EXPECT_EQ(testkit::ink::changedShare(closed, open, {136, 240, 184, 264}), 0.5);
    EXPECT_EQ(testkit::ink::changedShare(closed, open, {136, 240, 160, 264}), 1.0);
    EXPECT_EQ(testkit::ink::changedShare(closed, open, {196, 246, 204, 254}), 0.0);
    EXPECT_FALSE(testkit::ink::changedShare(closed, background(1), {136, 240, 184, 264}).has_value());
    Picture odd = closed;
    odd.width = 1000;
    odd.height = static_cast<std::uint32_t>(odd.pixels.size() / 1000);
    EXPECT_FALSE(testkit::ink::changedShare(odd, odd, {136, 240, 184, 264}).has_value());
    EXPECT_FALSE(testkit::ink::changedShare(closed, open, {184, 240, 136, 264}).has_value());
}

// The play driver's screenshots: 32-bit rows from the bottom, their pixels' top byte the
// window's alpha, which the picture drops; 24-bit rows padded to four bytes read alike;
// anything cut short or out of range is refused.
TEST(InkWords, ReadsTheScreenshotsBmps) {
    const std::vector<std::uint32_t> pixels{0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    std::vector<std::uint32_t> opaque = pixels;
    for (std::uint32_t& p : opaque) p |= 0xFF000000u;
    for (const auto& [bits, height] : {std::pair<std::uint16_t, std::int32_t>{32, 2}, {24, 2}, {24, -2}}) {
        std::string why;
        const auto p = testkit::ink::readBmp(testkit::windowBmp(3, height, bits, opaque), why);
        ASSERT_TRUE(p.has_value()) << bits << ": " << why;
        EXPECT_EQ(p->width, 3u);
        EXPECT_EQ(p->height, 2u);
        EXPECT_EQ(p->pixels, pixels) << bits << " bits, height " << height;
    }
    std::vector<std::uint8_t> good = testkit::windowBmp(3, 2, 32, opaque);
    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(good.begin(), good.end() - 1);  // a row cut short
    bad.push_back(testkit::windowBmp(3, 2, 16, {0, 0, 0, 0, 0, 0}));
    bad.push_back(good);
    bad.back()[18] = 0;  // no width
    bad.back()[19] = 0;
    bad.push_back(good);
    bad.back()[25] = 0x40;  // a height of a billion rows
    bad.push_back(good);
    bad.back()[30] = 1;  // compressed
    bad.emplace_back(good.begin(), good.begin() + 40);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        std::string why;
        EXPECT_FALSE(testkit::ink::readBmp(bad[i], why).has_value()) << "case " << i;
        EXPECT_FALSE(why.empty()) << "case " << i;
    }
}

}  // namespace
}  // namespace velmora
