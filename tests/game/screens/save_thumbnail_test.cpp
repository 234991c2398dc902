/*
 * Checks makeSaveThumbnail, which turns a frame of four bytes per pixel into a fixed-size
 * thumbnail of 16-bit pixels with five bits each of red, green and blue. The source frames encode
 * each pixel's own position in its colour, and pixel reads the result back, so each thumbnail
 * pixel shows which source pixel it sampled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/screens/save_thumbnail.h"

namespace velmora::game {
namespace {

std::uint16_t pixel(const SaveThumbnail& t, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kSaveThumbnailWidth + static_cast<std::size_t>(x)) * 2;
    // Pixels are stored low byte first.
    return static_cast<std::uint16_t>(t[at] | t[at + 1] << 8);
}

// Each source pixel says where it is: red = column * 8, green = row * 8 (both wrap), blue 0xF8.
std::vector<std::uint8_t> positionFrame(int w, int h) {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &f[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 8);
            p[2] = 0xF8;
            p[3] = 0xFF;
        }
    }
    return f;
}

TEST(SaveThumbnail, SamplesTheCellCentresInEitherByteOrder) {
    const auto frame = positionFrame(640, 480);
    const SaveThumbnail t = makeSaveThumbnail(frame, 640, 480, PixelOrder::RedFirst);
    // Columns 2, 7, 12 and rows 2, 7, 12 of the source.
    const int columns[] = {2, 7, 12};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int x = columns[j], y = columns[i];
            // Each 8-bit channel keeps its top five bits. Source column 7 gives red 56, so 7 <<
            // 10, and the constant blue 0xF8 gives 0x1F.
            const int want = ((x * 8 & 0xFF) >> 3) << 10 | ((y * 8 & 0xFF) >> 3) << 5 | 0x1F;
            EXPECT_EQ(pixel(t, j, i), want) << j << "," << i;
        }
    }
    const SaveThumbnail swapped = makeSaveThumbnail(frame, 640, 480, PixelOrder::BlueFirst);
    // Read blue first, byte 0 (column 7 × 8 = 56) lands in the low bits as 7, and byte 2 (0xF8)
    // lands in the high bits as 0x1F.
    EXPECT_EQ(pixel(swapped, 1, 1), 0x1F << 10 | 7 << 5 | 7);
    EXPECT_EQ(pixel(swapped, 0, 0) & 0x8000, 0);
}

TEST(SaveThumbnail, SmallFramesRepeatAndBadFramesGiveBlack) {
    const auto tiny = positionFrame(2, 1);
    const SaveThumbnail t = makeSaveThumbnail(tiny, 2, 1, PixelOrder::RedFirst);
    // The 2 × 1 frame has one row, so row 95 of column 0 and row 0 of column 63 both come from
    // source column 0. Column 64 gives a different value, so it comes from the frame's other
    // column.
    EXPECT_EQ(pixel(t, 0, 95), pixel(t, 63, 0));
    EXPECT_NE(pixel(t, 64, 0), pixel(t, 63, 0));

    const SaveThumbnail black{};
    const auto frame = positionFrame(16, 16);
    // An empty buffer, a zero or negative size, a buffer one byte short of width × height × 4, or
    // an enormous size each give the all-zero thumbnail.
    EXPECT_EQ(makeSaveThumbnail({}, 16, 16, PixelOrder::RedFirst), black);
    EXPECT_EQ(makeSaveThumbnail(frame, 0, 16, PixelOrder::RedFirst), black);
    EXPECT_EQ(makeSaveThumbnail(frame, 16, -1, PixelOrder::RedFirst), black);
    EXPECT_EQ(makeSaveThumbnail(std::span(frame).first(frame.size() - 1), 16, 16, PixelOrder::RedFirst), black);
    EXPECT_EQ(makeSaveThumbnail(frame, 0x7FFFFFFF, 0x7FFFFFFF, PixelOrder::RedFirst), black);
}

}  // namespace
}  // namespace velmora::game
