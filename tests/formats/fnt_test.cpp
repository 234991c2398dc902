/*
 * Checks parseFnt on fonts made of a 2048-byte table of 256 eight-byte glyph entries followed by
 * pixel bytes. A glyph's position times 8 gives its pixel offset in the file, and width times
 * height gives its pixel count. makeFont builds such files. The tests either read fields back
 * through glyphs and pixels, or match the exact error for short tables and for glyphs whose size
 * or pixels don't fit.
 */
#include "formats/fnt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::formats {
namespace {

struct Glyph {
    unsigned char code;
    std::uint16_t position;
    std::int16_t adjust, width, height;
};

// The entry for code c starts at byte 8*c and holds a u16 position followed by i16 adjust, width
// and height. The final resize keeps the file exactly size bytes long.
std::vector<std::uint8_t> makeFont(std::initializer_list<Glyph> glyphs, std::size_t size) {
    testkit::ByteWriter w;
    w.padTo(size);
    for (const Glyph& g : glyphs) {
        const std::size_t at = 8u * g.code;
        w.patchU16(at, g.position).patchI16(at + 2, g.adjust).patchI16(at + 4, g.width).patchI16(at + 6, g.height);
    }
    auto bytes = w.take();
    bytes.resize(size);
    return bytes;
}

TEST(Fnt, ReadsGlyphsAndGivesTheirPixels) {
    // Position 256 puts A's six 3x2 pixels at 2048. Position 257 puts B's single pixel at 2056, so
    // the file needs 2048 + 9 bytes.
    auto bytes = makeFont({{'A', 256, -3, 3, 2}, {'B', 257, 0, 1, 1}, {'C', 0, 5, 0, 0}}, 2048 + 9);
    for (std::uint8_t i = 0; i < 6; ++i) bytes[2048 + i] = static_cast<std::uint8_t>(10 + i);
    bytes[2056] = 31;
    auto r = parseFnt(bytes);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Fnt& f = r.value();
    // The parsed font keeps every byte of the file, table included.
    EXPECT_EQ(f.data, bytes);
    EXPECT_EQ(f.glyphs['A'].pixelOffset, 2048u);
    EXPECT_EQ(f.glyphs['A'].adjust, -3);
    EXPECT_EQ(f.glyphs['A'].width, 3);
    EXPECT_EQ(f.glyphs['A'].height, 2);
    const auto a = f.pixels('A');
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin(), a.end()), (std::vector<std::uint8_t>{10, 11, 12, 13, 14, 15}));
    const auto b = f.pixels('B');
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], 31);
    // No position, no glyph, whatever its size says.
    EXPECT_EQ(f.glyphs['C'].adjust, 5);
    EXPECT_TRUE(f.pixels('C').empty());
    // Code 0 has an all-zero entry, so it has no pixels either.
    EXPECT_TRUE(f.pixels(0).empty());
}

TEST(Fnt, AZeroTableIsAFontWithoutGlyphs) {
    auto r = parseFnt(std::vector<std::uint8_t>(2048, 0));
    ASSERT_TRUE(r.ok());
    for (int code = 0; code < 256; ++code) EXPECT_TRUE(r.value().pixels(static_cast<unsigned char>(code)).empty());
}

// Worked bounds: position 255 gives offset 2040 and position 1 gives 8, both inside the 2048-byte
// table. Glyph 255 at position 300 starts at 2400 and needs 1024 bytes, so a file of 2400 + 1023
// is one byte short. Position 0xFFFF with 32767 x 32767 pixels must still be reported outside the
// file.
TEST(Fnt, RefusesGlyphsThatDoNotFit) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {std::vector<std::uint8_t>(2047, 0), "FNT: file shorter than the glyph table"},
        {{}, "FNT: file shorter than the glyph table"},
        {makeFont({{0, 256, 0, 1, 1}}, 2048), "FNT: glyph 0: pixels outside the file"},
        {makeFont({{'x', 255, 0, 1, 1}}, 4096), "FNT: glyph 120: pixels inside the table"},
        {makeFont({{'x', 1, 0, 1, 1}}, 4096), "FNT: glyph 120: pixels inside the table"},
        {makeFont({{200, 256, 0, 0, 4}}, 4096), "FNT: glyph 200: non-positive size"},
        {makeFont({{200, 256, 0, 4, -1}}, 4096), "FNT: glyph 200: non-positive size"},
        // The size check comes before the position check.
        {makeFont({{7, 3, 0, -5, 1}}, 4096), "FNT: glyph 7: non-positive size"},
        {makeFont({{255, 300, 0, 32, 32}}, 300 * 8 + 1023), "FNT: glyph 255: pixels outside the file"},
        {makeFont({{1, 0xFFFF, 0, 32767, 32767}}, 4096), "FNT: glyph 1: pixels outside the file"},
        // The first bad glyph in code order is the one reported.
        {makeFont({{9, 255, 0, 1, 1}, {3, 999, 0, 1, 1}}, 4096), "FNT: glyph 3: pixels outside the file"},
    };
    for (const auto& c : cases) {
        auto r = parseFnt(c.bytes);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().message, c.message);
    }
    // Glyph 0 at 2048 with one pixel fits a 2049-byte file exactly, one byte more than the refused
    // 2048-byte case.
    EXPECT_TRUE(parseFnt(makeFont({{0, 256, 0, 1, 1}}, 2049)).ok());
    EXPECT_TRUE(parseFnt(makeFont({{255, 300, 0, 32, 32}}, 300 * 8 + 1024)).ok());
}

}  // namespace
}  // namespace velmora::formats
