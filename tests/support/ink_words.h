#pragma once

// Words read off a screenshot of the program's window with nothing else to compare against:
// the ink of a text is told from what lies behind it by its colour, and the text passes only
// when its glyphs stand in the element's box in order, each with the ink box and the shape
// the test kit's pixel font gives it. Used by check_play_output for the played runs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testkit::ink {

// A picture: 0x00RRGGBB pixels, rows from the top.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// An uncompressed 24- or 32-bit BMP (rows from the bottom or, with a negative height, from
// the top), as the play driver writes its screenshots; `why` says what is wrong otherwise.
std::optional<Picture> readBmp(std::span<const std::uint8_t> bytes, std::string& why);

// A box on the interface's 640 x 480 grid; right and bottom excluded.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One glyph of a text as the game sets it on the interface's grid in the kit's font: the
// left of its ink from the left of the text's first ink, its ink's width, and its cell's
// pixels, `rows` high, row by row (only the columns of its ink).
struct Glyph {
    char code = 0;
    int left = 0;
    int width = 0;
    std::vector<std::uint8_t> cell;
};
struct SetText {
    int rows = 0;  // the cell's height: accent rows, the line, the descent
    std::vector<Glyph> glyphs;
};
// `text` on one line in the font of `fontKey` (the first of the font table for an unknown
// key): each cell pixel a square of the font's scale, a glyph as wide as its ink plus one
// blank column and followed by the font's spacing, a character without ink (the space)
// advancing by the font's default width and spacing.
SetText setText(std::string_view text, int fontKey);

// What the search found: whether the text is shown, and a line or two saying where, or how
// near the best attempt came.
struct Finding {
    bool shown = false;
    std::string report;
};

// Whether `picture` (the 640 x 480 grid scaled by a whole factor) shows `text` in the font
// of `fontKey` inside `box`. Tried for each of the commonest colours in the box as the ink:
// the pixels of about that colour are the ink. The text's row of cells lies wholly in the
// box (rows reaching out of it may only be blank); along that row the ink left of the text,
// between its glyphs and right of it is nothing; each glyph's columns hold exactly the
// glyph's pixels over the whole cell height, in order, the gaps between glyphs within one
// cell pixel of the font's. Straight lines longer than the text (a frame drawn across it)
// are no letters: their pixels count as either ink or not.
Finding findText(const Picture& picture, const Box& box, std::string_view text, int fontKey);

// The share (0 to 1) of the pixels in `box` whose colour differs by more than a rounding's
// worth between two pictures of the same grid at the same scale: how much of a screen's
// part changed between two screenshots. None when the pictures do not match so.
std::optional<double> changedShare(const Picture& before, const Picture& after, const Box& box);

}  // namespace velmora::testkit::ink
