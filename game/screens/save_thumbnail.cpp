/*
 * Reduces a frame of 4-byte pixels to the fixed 128 x 96 save picture by point sampling, packing
 * each sample into 15-bit colour.
 */
#include "game/screens/save_thumbnail.h"

#include <algorithm>

namespace velmora::game {

SaveThumbnail makeSaveThumbnail(std::span<const std::uint8_t> frame, int width, int height, PixelOrder order) {
    SaveThumbnail out{};
    if (width <= 0 || height <= 0) return out;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    // Dividing rather than multiplying cannot overflow: a frame shorter than width * height * 4
    // bytes leaves the picture all zero.
    if (frame.size() / 4 / w < h) return out;
    const std::size_t red = order == PixelOrder::RedFirst ? 0 : 2;
    const std::size_t blue = 2 - red;
    for (std::uint32_t i = 0; i < kSaveThumbnailHeight; ++i) {
        // Row i samples the source at its cell's centre, h * (2i + 1) / 192. For h = 480 and i = 0
        // that is 480 / 192 = 2, and the min keeps the result inside the frame.
        const std::uint32_t y = std::min(h * (2 * i + 1) / 192u, h - 1);
        for (std::uint32_t j = 0; j < kSaveThumbnailWidth; ++j) {
            const std::uint32_t x = std::min(w * (2 * j + 1) / 256u, w - 1);
            const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            // Keeps the top five bits of each colour byte; the fourth byte of each pixel is never
            // read.
            const auto value = static_cast<std::uint16_t>((p[red] >> 3) << 10 | (p[1] >> 3) << 5 | p[blue] >> 3);
            const std::size_t at = (static_cast<std::size_t>(i) * kSaveThumbnailWidth + j) * 2;
            out[at] = static_cast<std::uint8_t>(value);
            out[at + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return out;
}

}  // namespace velmora::game
