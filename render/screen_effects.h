#pragma once

#include <cstdint>
#include <vector>

namespace velmora::render {

// The game's 16-bit picture effects, kept as plain data on RGB565 values: which pixel
// shows which colour, or which other pixels' bits. Pixels are addressed by p = y * width + x
// for the frame width the effect was made for. An effect is immutable once made and shared
// by pointer between the 2D list, the session and the renderer.

// Television static: pixel `pixel` shows the RGB565 value of pixel `source` of the picture
// before the effect with `mask` ORed in, or `color | mask` when `source` is negative.
struct NoiseEffect {
    struct Entry {
        std::int32_t pixel = 0;
        std::int32_t source = -1;
        std::uint16_t color = 0;
        std::uint16_t mask = 0;
    };

    std::int32_t width = 1;
    std::vector<Entry> entries;  // ascending pixel order
};

// One term of a shifted pixel: the bits `mask` of the source pixel's value shifted left by
// `shift` (right when negative).
struct ShiftSegment {
    std::int32_t source = 0;
    std::int8_t shift = 0;
    std::uint16_t mask = 0;
};

// A term of a shared pattern: a ShiftSegment whose source lies `offset` pixels from the
// pixel that uses the pattern.
struct ShiftTerm {
    std::int32_t offset = 0;
    std::int8_t shift = 0;
    std::uint16_t mask = 0;
};

// The fade shift: a pixel's new value is the OR of its segments, each applied to its own
// source pixel; an entry without segments is black.
//
// A frame of the shift changes a hundred thousand pixels with a few hundred different term
// lists, so most pixels are listed in `patterned` instead: the pixel and the index of its
// pattern, whose terms read sources relative to the pixel. A pixel is listed once, in one of
// the two lists; a pattern index outside `patterns`, like terms outside `terms`, stands for
// no terms.
struct ShiftEffect {
    struct Entry {
        std::int32_t pixel = 0;
        std::int32_t first = 0;  // index of its first segment
        std::int32_t count = 0;
    };
    struct PatternPixel {
        std::int32_t pixel = 0;
        std::int32_t pattern = 0;
    };
    struct Pattern {
        std::int32_t first = 0;  // index of its first term
        std::int32_t count = 0;
    };

    std::int32_t width = 1;
    std::vector<Entry> entries;         // ascending pixel order
    std::vector<ShiftSegment> segments;  // each entry's terms consecutive
    std::vector<PatternPixel> patterned;  // ascending pixel order
    std::vector<Pattern> patterns;
    std::vector<ShiftTerm> terms;  // each pattern's terms consecutive

    bool empty() const { return entries.empty() && patterned.empty(); }
};

// The same effect with every pixel an entry of its own segments, in ascending pixel order:
// the plain form to compare effects by.
ShiftEffect expandShift(const ShiftEffect& effect);

// A CPU frame pixel (bytes red, green, blue, alpha) as RGB565, and back with alpha 255.
inline std::uint16_t quantize565(std::uint32_t rgba) {
    const std::uint32_t r = rgba & 0xFFu;
    const std::uint32_t g = (rgba >> 8) & 0xFFu;
    const std::uint32_t b = (rgba >> 16) & 0xFFu;
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

inline std::uint32_t expand565(std::uint16_t c) {
    const std::uint32_t r5 = (c >> 11) & 0x1Fu;
    const std::uint32_t g6 = (c >> 5) & 0x3Fu;
    const std::uint32_t b5 = c & 0x1Fu;
    const std::uint32_t r = (r5 << 3) | (r5 >> 2);
    const std::uint32_t g = (g6 << 2) | (g6 >> 4);
    const std::uint32_t b = (b5 << 3) | (b5 >> 2);
    return r | g << 8 | b << 16 | 0xFF000000u;
}

// (shift >= 0 ? value << shift : value >> -shift) & mask, on 16 bits; a shift of 16 or more
// either way moves every bit out.
inline std::uint16_t shiftSegmentValue(const ShiftSegment& segment, std::uint16_t value) {
    const int shift = segment.shift;
    std::uint32_t shifted = 0;
    if (shift >= 0 && shift < 16) shifted = static_cast<std::uint32_t>(value) << shift;
    if (shift < 0 && shift > -16) shifted = static_cast<std::uint32_t>(value) >> -shift;
    return static_cast<std::uint16_t>(shifted & segment.mask);
}

// Apply an effect to a width x height picture of 32-bit pixels: the same rules as the
// renderer's shaders, for tests and CPU frames. Every new value is computed from the
// unchanged picture before any is written. Pixels outside the picture (or past the end of
// `pixels`) are left alone; a source outside it reads as skipped (noise) or as 0 (shift).
void applyNoise(const NoiseEffect& effect, std::vector<std::uint32_t>& pixels, int width, int height);
void applyShift(const ShiftEffect& effect, std::vector<std::uint32_t>& pixels, int width, int height);

}  // namespace velmora::render
