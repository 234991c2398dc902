/*
 * Parses a bitmap font whose first 2048 bytes are 256 eight-byte glyph entries, and hands out each
 * glyph's pixels as a view into the copy of the file kept in Fnt::data. parseFnt checks that the
 * pixels of each present glyph lie after the table and inside the file, and pixels() repeats that
 * test so that a Fnt filled in by hand cannot read outside data.
 */
#include "formats/fnt.h"

#include <string>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kTableSize = kGlyphCount * kEntrySize;
// Stored positions count 8-byte units: position 300 puts the pixels at byte 2400.
constexpr std::uint32_t kPositionUnit = 8;

}  // namespace

std::span<const std::uint8_t> Fnt::pixels(unsigned char code) const {
    const FntGlyph& g = glyphs[code];
    if (g.pixelOffset == 0) return {};
    // parseFnt has checked the extent; a hand-made Fnt gets the same check here.
    const std::uint64_t count = static_cast<std::uint64_t>(g.width > 0 ? g.width : 0) *
                                static_cast<std::uint64_t>(g.height > 0 ? g.height : 0);
    // Comparing the count with the room left after the offset, instead of adding it to the offset,
    // keeps the test from wrapping; a negative width or height counts as zero and gives an empty
    // view.
    if (g.pixelOffset > data.size() || count > data.size() - g.pixelOffset) return {};
    return std::span<const std::uint8_t>(data).subspan(g.pixelOffset, static_cast<std::size_t>(count));
}

Result<Fnt> parseFnt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTableSize) return makeError("FNT: file shorter than the glyph table");
    Fnt font;
    font.data.assign(bytes.begin(), bytes.end());
    for (std::size_t code = 0; code < kGlyphCount; ++code) {
        const std::uint8_t* e = bytes.data() + kEntrySize * code;
        const std::uint16_t position = le::u16(e);
        FntGlyph& g = font.glyphs[code];
        // Widened before scaling, so the largest position, 65535, gives 524280 without wrapping.
        g.pixelOffset = std::uint32_t{position} * kPositionUnit;
        g.adjust = le::i16(e + 2);
        g.width = le::i16(e + 4);
        g.height = le::i16(e + 6);
        // A zero position marks a missing glyph; its other fields are still stored but never
        // checked.
        if (position == 0) continue;
        const std::string prefix = "FNT: glyph " + std::to_string(code) + ": ";
        if (g.width < 1 || g.height < 1) return makeError(prefix + "non-positive size");
        if (g.pixelOffset < kTableSize) return makeError(prefix + "pixels inside the table");
        // Done in 64 bits, where the largest offset plus 32767 x 32767 pixels cannot wrap.
        const std::uint64_t end = std::uint64_t{g.pixelOffset} +
                                  static_cast<std::uint64_t>(g.width) * static_cast<std::uint64_t>(g.height);
        if (end > bytes.size()) return makeError(prefix + "pixels outside the file");
    }
    return font;
}

}  // namespace velmora::formats
