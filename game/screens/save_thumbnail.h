#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::game {

// Byte order of a frame's pixels.
enum class PixelOrder : std::uint8_t { RedFirst = 0, BlueFirst = 1 };

inline constexpr int kSaveThumbnailWidth = 128;
inline constexpr int kSaveThumbnailHeight = 96;
using SaveThumbnail = std::array<std::uint8_t, kSaveThumbnailWidth * kSaveThumbnailHeight * 2>;

// The 128 x 96 picture stored with a save: little-endian 16-bit pixels (red in bits 10-14,
// green 5-9, blue 0-4), row by row from the top, each the source sample nearest its cell's
// centre. All black when the frame is empty or shorter than its size says.
SaveThumbnail makeSaveThumbnail(std::span<const std::uint8_t> frame, int width, int height, PixelOrder order);

}  // namespace velmora::game
