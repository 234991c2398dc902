#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora::testkit {

// Rows kept above a capital letter for its accent.
inline constexpr std::size_t kPixelAccentRows = 2;
// Rows of the cell: the accent rows, seven rows down to the baseline, two below it.
inline constexpr std::size_t kPixelCellRows = kPixelAccentRows + 9;
inline constexpr std::size_t kPixelCellColumns = 5;
// Rows of the cell below the baseline.
inline constexpr std::size_t kPixelDescentRows = 2;

// One character of the test kit's pixel font: a row of five bits per cell row, top first,
// the leftmost column in bit 4.
using PixelCell = std::array<std::uint8_t, kPixelCellRows>;

// The cell of a Windows-1252 code: every printable character has one (space and the
// no-break space are empty cells); control codes and the five undefined codes have none.
std::optional<PixelCell> pixelGlyph(std::uint8_t code);

// The size of a cell pixel in the bitmap font the test kit writes for a line height: the
// largest whole number that keeps the cell's rows above the baseline within the line.
inline int pixelFontScale(int lineHeight) {
    const int scale = lineHeight / static_cast<int>(kPixelCellRows - kPixelDescentRows);
    return scale < 1 ? 1 : scale;
}

}  // namespace velmora::testkit
