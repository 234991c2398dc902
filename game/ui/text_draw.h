#pragma once

#include <cstdint>
#include <string_view>

#include "game/ui/font_set.h"
#include "game/ui/text_surface.h"

namespace velmora::game {

// What one run of text touched: the pen after the run and the box it cleared and drew in.
struct TextDrawResult {
    std::int32_t endX = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool drawn = false;  // the box is non-empty
};

// Draws one run of text (up to its first NUL) in one font and one colour: the box of the
// run inside the drawable area is cleared, then each glyph's ink is written through a
// 32-level ramp of the colour. Nothing is written outside the clip, the screen or the
// surface. On a screen smaller than 640 x 480 every key draws with the small font 'L'.
TextDrawResult drawTextString(const FontSet& fonts, const TextScreen& screen, TextSurface& surface, int x, int y,
                              std::string_view text, std::uint8_t red, std::uint8_t green, std::uint8_t blue, int key,
                              const TextClip* clip);

}  // namespace velmora::game
