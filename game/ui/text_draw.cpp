/*
 * Draws one run of text into a 32-bit pixel surface in two passes over the same glyphs. The first
 * pass measures the union of the glyph boxes, cuts it to the clip and screen area, then clears
 * that box in the surface. The second pass writes each glyph's non-zero levels through a colour
 * ramp, pixel by pixel, inside the area and the surface. The pen advances the same way in both
 * passes, so the returned end x matches the measured run.
 */
#include "game/ui/text_draw.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace velmora::game {
namespace {

struct Box {
    // Columns x0 .. x1 and rows y0 .. y1, far edges excluded; in 64 bits so that a pen far
    // out of range never overflows.
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Box intersect(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

std::int32_t toI32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TextDrawResult drawTextString(const FontSet& fonts, const TextScreen& screen, TextSurface& surface, int x, int y,
                              std::string_view text, std::uint8_t red, std::uint8_t green, std::uint8_t blue, int key,
                              const TextClip* clip) {
    TextDrawResult result;
    result.endX = x;
    // Nothing to draw: endX stays at x and drawn stays false.
    if (text.empty() || text.front() == '\0') return result;
    text = text.substr(0, std::min(text.size(), text.find('\0')));

    Box area{0, 0, screen.width, screen.height};
    if (clip) {
        // The clip's bottom is pushed down by twice screen.clip: y1 100 with clip 3 gives a bottom
        // edge of 106.
        const std::int64_t bottom = std::int64_t{clip->y1} + 2 * std::int64_t{screen.clip};
        if (clip->x0 >= screen.width || clip->x1 < 0 || clip->y0 >= screen.height || bottom < 0) return result;
        // The far edges stop one short of the screen's last column and row.
        area = {std::max<std::int64_t>(clip->x0, 0), std::max<std::int64_t>(clip->y0, 0),
                std::min<std::int64_t>(clip->x1, std::int64_t{screen.width} - 1),
                std::min<std::int64_t>(bottom, std::int64_t{screen.height} - 1)};
    }

    std::array<std::uint32_t, 32> ramp{};
    for (std::uint32_t v = 0; v < ramp.size(); ++v) {
        // Red goes to the low byte, blue to bits 16 to 23, and alpha is always 0xFF. Level 31
        // gives the full colour; with red 200, level 16 gives 16 * 200 / 31 = 103.
        ramp[v] = (v * red / 31) | ((v * green / 31) << 8) | ((v * blue / 31) << 16) | 0xFF000000u;
    }

    const bool small = screen.width < 640 || screen.height < 480;
    const FontSet::Entry* font = fonts.find(small ? 'L' : key);
    // An unknown font key draws nothing and leaves endX at x, unlike an empty box, which still
    // reports the advanced pen.
    if (!font) return result;
    const std::int64_t lineHeight = std::int64_t{font->height} - (small ? 2 : 0);

    // First pass: the run's extent.
    Box extent{0, 0, 0, 0};
    bool any = false;
    std::int64_t pen = x;
    for (char ch : text) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (font->hasGlyph(code)) {
            const FontGlyph& g = font->glyphs[code];
            // Glyphs hang from a common baseline at y plus the line height, each shifted by its
            // own adjust.
            const std::int64_t bottom = std::int64_t{y} + lineHeight + g.adjust;
            const Box glyph{pen, bottom - g.height, pen + g.width, bottom};
            extent = any ? Box{std::min(extent.x0, glyph.x0), std::min(extent.y0, glyph.y0),
                               std::max(extent.x1, glyph.x1), std::max(extent.y1, glyph.y1)}
                         : glyph;
            any = true;
            pen += g.width + font->spacing;
        } else {
            // A character without a glyph advances the pen but adds nothing to the extent.
            pen += font->defaultWidth + font->spacing;
        }
    }
    const std::int64_t endPen = pen;
    // A run with no glyph at all, or with an extent wholly outside the area, gives an empty box.
    const Box box = any ? intersect(extent, area) : Box{};
    if (box.empty()) {
        result.endX = toI32(endPen);
        return result;
    }

    const Box inSurface = intersect(box, Box{0, 0, surface.width, surface.height});
    const auto stride = static_cast<std::size_t>(std::max(surface.width, 0));
    // A pixel buffer shorter than width * height makes the call write nothing at all, though the
    // box is still reported as drawn.
    const bool surfaceWhole = surface.pixels.size() >= stride * static_cast<std::size_t>(std::max(surface.height, 0));
    const auto pixelAt = [&](std::int64_t px, std::int64_t py) -> std::uint32_t& {
        return surface.pixels[static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px)];
    };
    if (surfaceWhole) {
        for (std::int64_t py = inSurface.y0; py < inSurface.y1; ++py) {
            for (std::int64_t px = inSurface.x0; px < inSurface.x1; ++px) pixelAt(px, py) = 0;
        }
    }

    // Second pass: the ink, inside the drawable area and the surface.
    const Box drawable = intersect(area, Box{0, 0, surface.width, surface.height});
    pen = x;
    for (char ch : text) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (!font->hasGlyph(code)) {
            pen += font->defaultWidth + font->spacing;
            continue;
        }
        const FontGlyph& g = font->glyphs[code];
        const std::span<const std::uint8_t> levels = font->glyphPixels(code);
        const std::int64_t top = std::int64_t{y} + lineHeight + g.adjust - g.height;
        if (surfaceWhole && !levels.empty()) {
            for (std::int64_t r = 0; r < g.height; ++r) {
                const std::int64_t py = top + r;
                if (py < drawable.y0 || py >= drawable.y1) continue;
                for (std::int64_t c = 0; c < g.width; ++c) {
                    const std::int64_t px = pen + c;
                    if (px < drawable.x0 || px >= drawable.x1) continue;
                    const std::uint8_t level = levels[static_cast<std::size_t>(r * g.width + c)];
                    // Level 0 leaves the cleared pixel; levels above 31 use the ramp's last entry.
                    if (level != 0) pixelAt(px, py) = ramp[std::min<std::uint8_t>(level, 31)];
                }
            }
        }
        pen += g.width + font->spacing;
    }

    result.endX = toI32(pen);
    result.x0 = toI32(box.x0);
    result.y0 = toI32(box.y0);
    result.x1 = toI32(box.x1);
    result.y1 = toI32(box.y1);
    result.drawn = true;
    return result;
}

}  // namespace velmora::game
