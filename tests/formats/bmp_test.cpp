/*
 * Checks parseBmp and colorKeyed. makeBmp turns a BmpSpec into file bytes: a 14-byte file header,
 * an info header padded to its declared size, the palette, then the stored rows. Each test parses
 * those bytes and compares the width, height and 32-bit pixels, built with rgba so red sits in the
 * low byte. The cases cover padded true-colour and 8-bit rows, the row order chosen by the
 * height's sign, the colour-count field, larger info headers, the widest accepted width and the
 * exact message for each refused file.
 */
#include "formats/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::formats {
namespace {

// The defaults describe a 1x1, 24-bit, uncompressed picture with a 40-byte info header, no palette
// and no pixel bytes, so each test sets the pixels and whatever else it exercises.
struct BmpSpec {
    std::uint32_t width = 1;
    // Signed because a negative height is read as rows stored top-down, as
    // RowOrderFollowsTheSignOfTheHeight shows.
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    // Written as the info header's size word and also used to place the palette at 14 + infoSize,
    // so both move together.
    std::uint32_t infoSize = 40;
    std::uint32_t compression = 0;
    // The colour-count word, written separately from palette.size() so a test can declare more,
    // fewer or out-of-range entries than it stores.
    std::uint32_t colourField = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB, written blue, green, red, 0
    std::vector<std::uint8_t> pixels;    // stored rows, padding included
};

// The pixel data follows the palette, as the game's pictures lay it out.
std::vector<std::uint8_t> makeBmp(const BmpSpec& s) {
    testkit::ByteWriter w;
    // File header plus info header plus 4 bytes per palette entry, e.g. 14 + 40 + 4 * 8 = 86 for
    // the eight-entry paletted test.
    const std::uint32_t pixelOffset = 14 + s.infoSize + 4 * static_cast<std::uint32_t>(s.palette.size());
    // File header: the two-letter tag, the total size, a zero word and the pixel offset, 14 bytes
    // in all.
    w.text("BM").u32(pixelOffset + static_cast<std::uint32_t>(s.pixels.size())).u32(0).u32(pixelOffset);
    // Info header: size, width, height, one plane, bit depth and compression, then the image size,
    // two resolution words, the colour count and a zero word, 40 bytes together.
    w.u32(s.infoSize).u32(s.width).i32(s.height).u16(1).u16(s.bits).u32(s.compression);
    w.u32(static_cast<std::uint32_t>(s.pixels.size())).u32(2835).u32(2835).u32(s.colourField).u32(0);
    // Fills the info header out to infoSize, which is what puts the palette of a 124-byte header
    // at offset 138.
    w.padTo(14 + s.infoSize);
    for (std::uint32_t c : s.palette) w.u8(c & 0xFF).u8((c >> 8) & 0xFF).u8((c >> 16) & 0xFF).u8(0);
    w.bytes(s.pixels);
    return w.take();
}

std::vector<std::uint32_t> greyPalette(int n) {
    std::vector<std::uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(0x010101u * static_cast<std::uint32_t>(i));
    return p;
}

// Packs the parser's pixel layout, e.g. rgba(0x30, 0x20, 0x10, 255) = 0xFF102030.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// The 3-byte pixel is padded to a 4-byte row; the stored blue, green, red order comes out as red
// 0x30, with alpha 255 and the padding byte dropped.
TEST(ParseBmp, DecodesOneOpaquePixelFromAPaddedTrueColourRow) {
    BmpSpec s;
    s.pixels = {0x10, 0x20, 0x30, 0xEE};  // blue, green, red, padding
    const auto result = parseBmp(makeBmp(s));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().width, 1u);
    EXPECT_EQ(result.value().height, 1u);
    EXPECT_EQ(result.value().pixels, std::vector<std::uint32_t>{rgba(0x30, 0x20, 0x10, 255)});
}

TEST(ParseBmp, RowOrderFollowsTheSignOfTheHeight) {
    // Two rows of two 24-bit pixels: 6 bytes each, padded to 8.
    const std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const std::vector<std::uint32_t> first = {rgba(3, 2, 1, 255), rgba(6, 5, 4, 255)};
    const std::vector<std::uint32_t> second = {rgba(9, 8, 7, 255), rgba(12, 11, 10, 255)};

    BmpSpec s;
    s.width = 2;
    s.pixels = rows;
    // A negative height keeps the rows in file order, yet the reported height is positive.
    s.height = -2;
    auto topDown = parseBmp(makeBmp(s));
    ASSERT_TRUE(topDown.ok()) << topDown.error().message;
    EXPECT_EQ(topDown.value().height, 2u);
    EXPECT_EQ(std::vector<std::uint32_t>(topDown.value().pixels.begin(), topDown.value().pixels.begin() + 2), first);
    EXPECT_EQ(std::vector<std::uint32_t>(topDown.value().pixels.begin() + 2, topDown.value().pixels.end()), second);

    // With a positive height the last stored row comes out first.
    s.height = 2;
    auto bottomUp = parseBmp(makeBmp(s));
    ASSERT_TRUE(bottomUp.ok()) << bottomUp.error().message;
    EXPECT_EQ(std::vector<std::uint32_t>(bottomUp.value().pixels.begin(), bottomUp.value().pixels.begin() + 2), second);
    EXPECT_EQ(std::vector<std::uint32_t>(bottomUp.value().pixels.begin() + 2, bottomUp.value().pixels.end()), first);
}

TEST(ParseBmp, PalettedRowOrderFollowsTheSignOfTheHeight) {
    // Two rows of three 8-bit indexes, each padded to 4 bytes; the padding index would show
    // as a pixel if the row size were taken without it.
    BmpSpec s;
    s.bits = 8;
    s.width = 3;
    // Entries are 0x00RRGGBB, so 0x110000 decodes as rgba(0x11, 0, 0, 255); entry 7 (red 0xFF)
    // appears only if a padding byte is taken as a pixel.
    s.palette = {0x000000, 0x110000, 0x220000, 0x330000, 0x440000, 0x550000, 0x660000, 0xFF0000};
    s.colourField = static_cast<std::uint32_t>(s.palette.size());
    // Rows start at bytes 0 and 4; a row size of 3 would start the second row at byte 3 and show
    // index 7.
    s.pixels = {1, 2, 3, 7, 4, 5, 6, 7};
    const std::vector<std::uint32_t> first = {rgba(0x11, 0, 0, 255), rgba(0x22, 0, 0, 255), rgba(0x33, 0, 0, 255)};
    const std::vector<std::uint32_t> second = {rgba(0x44, 0, 0, 255), rgba(0x55, 0, 0, 255), rgba(0x66, 0, 0, 255)};
    struct Case {
        std::int32_t height;
        const std::vector<std::uint32_t>& top;
        const std::vector<std::uint32_t>& bottom;
    };
    // Each Case holds references to first and second, which outlive the loop.
    for (const Case& c : {Case{-2, first, second}, Case{2, second, first}}) {
        SCOPED_TRACE(c.height);
        s.height = c.height;
        const auto result = parseBmp(makeBmp(s));
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value().width, 3u);
        EXPECT_EQ(result.value().height, 2u);
        const auto& pixels = result.value().pixels;
        ASSERT_EQ(pixels.size(), 6u);
        EXPECT_EQ(std::vector<std::uint32_t>(pixels.begin(), pixels.begin() + 3), c.top);
        EXPECT_EQ(std::vector<std::uint32_t>(pixels.begin() + 3, pixels.end()), c.bottom);
    }
}

TEST(ParseBmp, ColourCountZeroOrAbove256ReadsAFullPalette) {
    // Zero, just above 256 and the largest value all have to read 256 entries, so index 255
    // resolves to white.
    for (std::uint32_t field : {0u, 257u, 0xFFFFFFFFu}) {
        BmpSpec s;
        s.bits = 8;
        s.width = 3;
        s.colourField = field;
        s.palette = greyPalette(256);
        // Through greyPalette, indexes 0, 128 and 255 map to black, mid grey and white.
        s.pixels = {0, 128, 255, 0};  // three indexes and one padding byte
        const auto result = parseBmp(makeBmp(s));
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value().pixels,
                  (std::vector<std::uint32_t>{rgba(0, 0, 0, 255), rgba(128, 128, 128, 255), rgba(255, 255, 255, 255)}))
            << "colour field " << field;
    }
}

TEST(ParseBmp, IndexesPastAShortPaletteGiveTransparentBlack) {
    BmpSpec s;
    s.bits = 8;
    s.width = 4;
    s.colourField = 2;
    // The pixels start right after these two entries because makeBmp sizes the pixel offset from
    // palette.size().
    s.palette = {0x112233, 0x445566};  // only the two declared entries are in the file
    // Index 2 and index 255 lie past the declared count and decode to 0, all channels and alpha
    // included; width 4 needs no padding.
    s.pixels = {1, 2, 255, 0};
    const auto result = parseBmp(makeBmp(s));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().pixels,
              (std::vector<std::uint32_t>{rgba(0x44, 0x55, 0x66, 255), 0, 0, rgba(0x11, 0x22, 0x33, 255)}));
}

TEST(ParseBmp, PaletteFollowsALargerInfoHeader) {
    BmpSpec s;
    s.bits = 8;
    s.infoSize = 124;
    s.colourField = 1;
    s.palette = {0xABCDEF};
    s.pixels = {0, 0, 0, 0};
    const auto bytes = makeBmp(s);
    // The first palette byte is the blue of 0xABCDEF, at 14 + 124.
    ASSERT_EQ(bytes[138], 0xEF);  // the palette starts at 14 + 124
    const auto result = parseBmp(bytes);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().pixels, std::vector<std::uint32_t>{rgba(0xAB, 0xCD, 0xEF, 255)});
}

// 8192 is the largest width accepted, while 8193 is refused below; an 8-bit row of 8192 bytes is
// already a multiple of 4.
TEST(ParseBmp, AcceptsTheWidestPicture) {
    BmpSpec s;
    s.bits = 8;
    s.width = 8192;
    s.colourField = 1;
    s.palette = {0x000000};
    s.pixels.assign(8192, 0);
    const auto result = parseBmp(makeBmp(s));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().pixels.size(), 8192u);
}

TEST(ParseBmp, RefusesBadFilesWithTheirMessage) {
    // A 1x1 24-bit picture with one padded row, 14 + 40 + 4 = 58 bytes.
    const BmpSpec good = [] {
        BmpSpec s;
        s.pixels = {0, 0, 0, 0};
        return s;
    }();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Copies the good spec, applies the change and builds it, so each case differs from the good
    // file in one field.
    auto with = [&](auto change) {
        BmpSpec s = good;
        change(s);
        return makeBmp(s);
    };
    // Overwrites one 32-bit word of the built file, for fields makeBmp derives itself: offset 10
    // holds the pixel offset, offset 14 the info size.
    auto patched = [&](const BmpSpec& s, std::size_t at, std::uint32_t v) {
        testkit::ByteWriter w;
        w.bytes(makeBmp(s));
        w.patchU32(at, v);
        return w.take();
    };
    // An 8-bit spec with one palette entry, used to place the palette far past the end.
    BmpSpec paletted = good;
    paletted.bits = 8;
    paletted.colourField = 1;
    paletted.palette = {0};
    const auto full = makeBmp(good);

    // 53 bytes is one short of the two headers; pixel offset 59 is past a 58-byte file; width 2 at
    // 24 bits needs 8 bytes per row, not 6; the int32 minimum height must be refused rather than
    // negated; 0xFFFFFFF0 checks that offset plus row bytes does not wrap.
    const std::vector<Case> cases = {
        {"53 bytes", std::vector<std::uint8_t>(full.begin(), full.begin() + 53), "BMP: missing header"},
        {"no BM", [&] { auto b = full; b[1] = 'A'; return b; }(), "BMP: missing header"},
        {"info 39", with([](BmpSpec& s) { s.infoSize = 39; }), "BMP: unsupported info header (39 bytes)"},
        {"info 12", patched(good, 14, 12), "BMP: unsupported info header (12 bytes)"},
        {"RLE", with([](BmpSpec& s) { s.compression = 1; }), "BMP: unsupported compression"},
        {"16 bits", with([](BmpSpec& s) { s.bits = 16; }), "BMP: unsupported bit depth (16 bits)"},
        {"32 bits", with([](BmpSpec& s) { s.bits = 32; }), "BMP: unsupported bit depth (32 bits)"},
        {"width 0", with([](BmpSpec& s) { s.width = 0; }), "BMP: invalid dimensions"},
        {"width 8193", with([](BmpSpec& s) { s.width = 8193; }), "BMP: invalid dimensions"},
        {"width -1", with([](BmpSpec& s) { s.width = 0xFFFFFFFF; }), "BMP: invalid dimensions"},
        {"height 0", with([](BmpSpec& s) { s.height = 0; }), "BMP: invalid dimensions"},
        {"height 8193", with([](BmpSpec& s) { s.height = 8193; }), "BMP: invalid dimensions"},
        {"height -8193", with([](BmpSpec& s) { s.height = -8193; }), "BMP: invalid dimensions"},
        {"height min", with([](BmpSpec& s) { s.height = std::numeric_limits<std::int32_t>::min(); }),
         "BMP: invalid dimensions"},
        {"pixels one byte short", with([](BmpSpec& s) { s.pixels.pop_back(); }), "BMP: truncated pixels"},
        {"row padding missing", with([](BmpSpec& s) { s.width = 2; s.pixels.assign(6, 0); }), "BMP: truncated pixels"},
        {"offset past end", patched(good, 10, 59), "BMP: truncated pixels"},
        {"offset far past end", patched(good, 10, 0xFFFFFFF0), "BMP: truncated pixels"},
        {"palette short",
         with([](BmpSpec& s) { s.bits = 8; s.colourField = 256; s.palette = greyPalette(2); }),
         "BMP: truncated palette"},
        // A palette said to start 4 GiB into the file: its end must not wrap around.
        {"palette far past end", patched(paletted, 14, 0xFFFFFFF8), "BMP: truncated palette"},
    };

    // Every case must fail, and its message must match word for word.
    for (const auto& c : cases) {
        const auto result = parseBmp(c.bytes);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
    }
}

// In these cases alpha is 0 exactly when red, green and blue are each at most 7, and 255
// otherwise, whatever alpha came in.
TEST(ColorKeyed, OnlyNearBlackBecomesTransparent) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = {
        {rgba(7, 7, 7, 255), rgba(7, 7, 7, 0)},
        {rgba(7, 7, 8, 0), rgba(7, 7, 8, 255)},
        {rgba(8, 0, 0, 0), rgba(8, 0, 0, 255)},
        {rgba(0, 8, 0, 0), rgba(0, 8, 0, 255)},
        {rgba(0, 0, 0, 255), rgba(0, 0, 0, 0)},
        {rgba(255, 255, 255, 0), rgba(255, 255, 255, 255)},
    };
    // The input is printed in hex when a case fails.
    for (const auto& c : cases) EXPECT_EQ(colorKeyed(c.in), c.out) << std::hex << c.in;
}

}  // namespace
}  // namespace velmora::formats
