#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora::game {

// The game's TrueType rune font ("FONTS/VELMORA.TTF"): whether a character has a glyph,
// the glyph's ink box, and the glyph drawn into a cell as the 32 ink levels the bitmap
// fonts use. Characters are Windows-1252 codes. Read-only once parsed, so the font set's
// bindings share it.
class VectorFont {
public:
    // Largest cell rasterize fills; more than any scaled screen glyph.
    static constexpr int kMaxCell = 4096;

    // The first font of a file or collection; null when the bytes are not a font that can
    // be read safely or have no Unicode character map, with the reason in *error.
    static std::shared_ptr<VectorFont> parse(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    ~VectorFont();
    VectorFont(const VectorFont&) = delete;
    VectorFont& operator=(const VectorFont&) = delete;

    // A visible glyph: mapped, not glyph 0, with an outline and a non-empty box, and not
    // one whose points stray far outside that box (the font's other glyphs still serve).
    bool covers(std::uint8_t code) const;
    // The covered glyph's box in font units, y upwards; outputs untouched when not covered.
    bool inkBox(std::uint8_t code, int& x0, int& y0, int& x1, int& y1) const;
    // Fills out with width x height levels 0-31, the ink centred in the cell at
    // pixelsPerUnit; false (out unchanged) for a bad size or scale or an uncovered code.
    bool rasterize(std::uint8_t code, double pixelsPerUnit, int width, int height, std::vector<std::uint8_t>& out) const;

private:
    struct State;
    explicit VectorFont(std::unique_ptr<State> state);
    // The code's glyph index, 0 for none.
    int glyphIndex(std::uint8_t code) const;

    std::unique_ptr<State> state_;
};

}  // namespace velmora::game
