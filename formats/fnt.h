#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

struct FntGlyph {
    std::uint32_t pixelOffset = 0;  // byte offset of the pixels in the file; 0 = no glyph
    std::int16_t adjust = 0;        // pixels, scaled with the glyph
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// A bitmap font: one grey-level bitmap (one byte per pixel, row by row) per character code.
struct Fnt {
    std::array<FntGlyph, 256> glyphs{};
    std::vector<std::uint8_t> data;  // the whole file; glyph offsets point into it

    // Empty for a code without a glyph.
    std::span<const std::uint8_t> pixels(unsigned char code) const;
};

Result<Fnt> parseFnt(std::span<const std::uint8_t> bytes);

}  // namespace velmora::formats
