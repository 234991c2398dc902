#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/ui/font_set.h"

namespace velmora::game::testing {

// Fonts whose every printable character is a solid block kAdvance pixels wide and
// kGlyphHeight high standing on the baseline, so that widths are counts of characters.
// The space has no glyph and advances by the default width, which is the same.
inline constexpr int kAdvance = 8;
inline constexpr int kGlyphHeight = 10;

inline FontSet makeTestFonts(const std::vector<std::pair<int, int>>& keysAndHeights) {
    std::vector<FontSet::Entry> entries;
    for (const auto& [key, height] : keysAndHeights) {
        FontSet::Entry e;
        e.key = key;
        e.spacing = 0;
        e.defaultWidth = kAdvance;
        e.height = static_cast<std::int16_t>(height);
        e.pixels.assign(2048, 0);
        for (int code = 33; code < 127; ++code) {
            FontGlyph& g = e.glyphs[static_cast<std::size_t>(code)];
            g.pixelOffset = static_cast<std::uint32_t>(e.pixels.size());
            g.width = kAdvance;
            g.height = kGlyphHeight;
            g.adjust = 0;
            e.pixels.insert(e.pixels.end(), kAdvance * kGlyphHeight, 31);
        }
        entries.push_back(std::move(e));
    }
    return FontSet(std::move(entries));
}

// 'J' (the layout's default) 20 high, so a line advances 24; the message, timer, menu and
// small-screen fonts as well.
inline FontSet makeLayoutFonts() { return makeTestFonts({{'J', 20}, {'V', 23}, {'C', 14}, {'D', 17}, {'L', 12}}); }

}  // namespace velmora::game::testing
