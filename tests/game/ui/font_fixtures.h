#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "tests/support/byte_writer.h"

namespace velmora::game::fonttest {

struct GlyphSpec {
    std::uint8_t code = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t adjust = 0;
    std::vector<std::uint8_t> levels;  // width x height; empty: all level 31
};

// A font entry built in memory: the store starts with 8 zero bytes so every glyph offset
// is non-zero.
inline FontSet::Entry entry(int key, std::int16_t spacing, std::int16_t defaultWidth, std::int16_t height,
                            const std::vector<GlyphSpec>& glyphs) {
    FontSet::Entry e;
    e.key = key;
    e.name = std::string(1, static_cast<char>(key));
    e.spacing = spacing;
    e.defaultWidth = defaultWidth;
    e.height = height;
    e.pixels.assign(8, 0);
    for (const GlyphSpec& g : glyphs) {
        FontGlyph& out = e.glyphs[g.code];
        out.pixelOffset = static_cast<std::uint32_t>(e.pixels.size());
        out.width = g.width;
        out.height = g.height;
        out.adjust = g.adjust;
        const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
        if (g.levels.empty()) {
            e.pixels.insert(e.pixels.end(), n, 31);
        } else {
            e.pixels.insert(e.pixels.end(), g.levels.begin(), g.levels.end());
        }
    }
    return e;
}

// An FNT file: the 2048-byte glyph table (position in units of 8 bytes, adjust, width,
// height), then each glyph's pixels.
inline std::vector<std::uint8_t> fntFile(const std::vector<GlyphSpec>& glyphs) {
    testkit::ByteWriter w;
    w.zeros(2048);
    for (const GlyphSpec& g : glyphs) {
        w.padTo((w.size() + 7) / 8 * 8);
        w.patchU16(8u * g.code, static_cast<std::uint16_t>(w.size() / 8));
        w.patchI16(8u * g.code + 2, g.adjust);
        w.patchI16(8u * g.code + 4, g.width);
        w.patchI16(8u * g.code + 6, g.height);
        const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
        for (std::size_t i = 0; i < n; ++i) w.u8(g.levels.empty() ? 31 : g.levels[i]);
    }
    return w.take();
}

// An FNT file whose glyphs for codes first .. last all point at one shared block of
// width x height pixels: a small file that names a large font.
inline std::vector<std::uint8_t> sharedBlockFntFile(std::uint8_t first, std::uint8_t last, std::int16_t width,
                                                    std::int16_t height) {
    testkit::ByteWriter w;
    w.zeros(2048);
    for (unsigned code = first; code <= last; ++code) {
        w.patchU16(8u * code, 2048 / 8);
        w.patchI16(8u * code + 4, width);
        w.patchI16(8u * code + 6, height);
    }
    w.zeros(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return w.take();
}

}  // namespace velmora::game::fonttest
