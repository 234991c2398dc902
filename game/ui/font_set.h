#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_files.h"
#include "core/result.h"
#include "formats/fnt.h"

namespace velmora::game {

class VectorFont;

// One glyph as the FNT reader holds it: pixel offset into the font's store (0: no glyph),
// the bottom edge relative to the baseline (positive downwards), width and height. Its
// pixels are ink levels, 0 transparent and 1-31 increasing ink; above 31 counts as 31.
using FontGlyph = formats::FntGlyph;

// The output resolution's font scale: 1 at 640 x 480 and below, else the smaller of the two
// axis ratios in steps of 1/8.
double fontScaleForScreen(int width, int height);

// The Unicode code point of a Windows-1252 byte; 0 for the code page's five undefined bytes.
std::uint32_t cp1252ToUnicode(std::uint8_t byte);

// The interface's thirteen bitmap fonts, each addressed by its one-character key. The base
// entries stay as loaded; the active ones, measured and drawn, are rebuilt from them when
// the scale, the vector-glyph switch or a binding changes, so measuring and drawing never
// compute glyphs.
class FontSet {
public:
    struct Entry {
        std::int32_t key = 0;
        std::string name;
        std::int16_t spacing = 0;
        std::int16_t defaultWidth = 0;
        std::int16_t height = 0;
        std::int16_t reserved = 0;
        std::array<FontGlyph, 256> glyphs{};
        // One contiguous store addressed by the glyphs' offsets: the file's bytes for a
        // loaded entry; for a rebuilt one, 2048 zero bytes first so every offset is non-zero.
        std::vector<std::uint8_t> pixels;

        bool hasGlyph(std::uint8_t code) const { return glyphs[code].pixelOffset != 0; }
        // The glyph's width x height levels; empty for an absent glyph or one whose pixels
        // do not lie inside the store.
        std::span<const std::uint8_t> glyphPixels(std::uint8_t code) const;
    };

    // A binding of a font key to the rune font, with the fitted pixels per font unit.
    struct Vector {
        std::int32_t key = 0;
        std::shared_ptr<const VectorFont> font;
        double pixelsPerUnit = 0.0;
    };

    // Largest scale setScale accepts (a 5120 x 3840 output): it bounds the rebuilt stores.
    static constexpr double kMaxScale = 8.0;
    // Bounds on the glyphs of the font files, checked at load before any store is sized from
    // them: each glyph's sides, and the bytes of the store a rebuild at kMaxScale would make
    // for one font and for all of them (no smaller scale makes a larger store). Glyphs may
    // share their pixels, so a small file can name a large font; the screen fonts need a
    // small part of either bound.
    static constexpr int kMaxGlyphSide = 256;
    static constexpr std::uint64_t kMaxScaledFontBytes = std::uint64_t{32} << 20;
    static constexpr std::uint64_t kMaxScaledSetBytes = std::uint64_t{128} << 20;

    // "FONTS/<name>.FNT" for every row of the font table, in the table's order.
    static Result<FontSet> load(const GameFiles& files);

    // A set over entries built elsewhere (tests, tools), active = base, scale 1.
    explicit FontSet(std::vector<Entry> base);

    // s below 1 (or not a number) counts as 1, above kMaxScale as kMaxScale; the same scale
    // again does nothing.
    void setScale(double s);
    void setVectorGlyphs(bool on);
    // Replaces the key's bindings; a font is bound only when the least-squares fit of its
    // ink sizes to the bitmap glyph sizes has a positive slope.
    void setVectorFont(int key, std::shared_ptr<const VectorFont> font);
    void rebuild();

    // The first active entry with this key, else the first active entry; null only for an
    // empty set.
    const Entry* find(int key) const;
    int glyphAdvance(int code, int key) const;
    int glyphWidth(std::uint8_t code, int key) const;
    // Up to the first NUL; the spacing of the last character included.
    int stringWidth(std::string_view text, int key) const;
    double vectorUnitsToPixels(int key) const;

    double scale() const { return scale_; }
    bool vectorGlyphs() const { return vectorGlyphs_; }
    const std::vector<Entry>& baseEntries() const { return base_; }
    const std::vector<Entry>& activeEntries() const { return active_; }
    const std::vector<Vector>& vectors() const { return vectors_; }
    // How many times the active entries were rebuilt.
    std::uint64_t rebuilds() const { return rebuilds_; }

private:
    Entry scaledEntry(const Entry& base, const Vector* binding) const;

    std::vector<Entry> base_;
    std::vector<Entry> active_;
    double scale_ = 1.0;
    std::vector<Vector> vectors_;
    bool vectorGlyphs_ = false;
    std::uint64_t rebuilds_ = 0;
};

}  // namespace velmora::game
