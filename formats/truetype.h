#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// What the check of a TrueType file learnt: where its (first) font starts, how many glyphs
// it declares, and which of them must never be drawn.
struct TrueTypeLayout {
    std::uint32_t fontStart = 0;
    std::uint16_t glyphCount = 0;
    // One flag per glyph: its points (or those of a component) lie far outside its box.
    // Shipped fonts have a few such glyphs, so they cost the font only those glyphs.
    std::vector<bool> undrawable;

    bool drawable(std::uint32_t glyph) const { return glyph < undrawable.size() && !undrawable[glyph]; }
};

// The glyph outline decoder and rasteriser that read the rune font trust their input: every
// offset, length and count they follow is read straight from the file. This check walks the
// same path first, against the file's size, so that only a font they can read safely is
// handed to them: the table directory (of the first font of a collection); the offsets and
// lengths of head, hhea, hmtx, maxp, cmap, loca and glyf; the character map that will be
// searched (formats 0, 4, 6, 12 and 13); every glyph's contours, flags, coordinates and
// components. It also bounds what a glyph can cost to draw: at most kMaxGlyphVertices
// outline vertices, components nested at most kMaxComponentDepth deep and never in a
// circle. A glyph whose points lie further outside its box than the box is large is not
// refused with the font but marked undrawable, and so is every composite that uses it.
//
// Only TrueType outlines are accepted: a CFF-based font is refused, since the work of its
// charstrings (subroutines calling subroutines) cannot be bounded before they run.
inline constexpr std::uint32_t kMaxGlyphVertices = 16384;
inline constexpr int kMaxComponentDepth = 8;

Result<TrueTypeLayout> checkTrueType(std::span<const std::uint8_t> bytes);

}  // namespace velmora::formats
