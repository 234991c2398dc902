/*
 * Keeps the interface's bitmap fonts in two layers. load reads, parses and size-checks one FNT
 * file per font table row into the base entries, and rebuild derives the active entries from them
 * whenever setScale, setVectorGlyphs or setVectorFont changes something. An active entry is either
 * a plain copy of its base (scale 1, no vector binding) or a new store whose glyphs are bilinearly
 * resampled from the bitmap or rasterized by a bound vector font at a fitted size. find,
 * glyphWidth, glyphAdvance and stringWidth read only the active entries.
 */
#include "game/ui/font_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/text_encoding.h"
#include "game/ui/font_table.h"
#include "game/ui/vector_font.h"

namespace velmora::game {
namespace {

// Zero bytes at the head of every rebuilt store, so the first real glyph gets a non-zero offset
// and offset 0 keeps meaning "no glyph"; the size bound counts them too.
constexpr std::size_t kRebuiltStoreLead = 2048;
// Ink levels above this blend as this, matching the FNT rule that levels over 31 count as 31.
constexpr std::uint8_t kMaxLevel = 31;

// round(scale x value), halves away from zero, kept inside the field's range.
std::int16_t scaledI16(double scale, std::int16_t value) {
    // Halves round away from zero: scale 1.5 on 3 gives 4.5, then 5, and on -3 gives -5. Clamping
    // before the cast keeps the conversion inside the int16 range, where an out-of-range double to
    // integer conversion is undefined.
    const double r = std::round(scale * value);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// A glyph side after scaling: at least one pixel.
std::int16_t scaledSide(double scale, std::int16_t value) {
    // A zero or negative side still becomes 1, so every scaled glyph has at least one byte and
    // checkGlyphSizes never counts zero.
    return std::max<std::int16_t>(1, scaledI16(scale, value));
}

// Bilinear resampling of w x h levels to w2 x h2, appended to out; source levels are
// clamped to 31 before blending.
void resample(std::span<const std::uint8_t> src, int w, int h, int w2, int h2, std::vector<std::uint8_t>& out) {
    struct Tap {
        int a = 0;
        int b = 0;
        double f = 0.0;
    };
    // Maps each output index to two source indices and a blend weight with pixel centres aligned:
    // for 2 to 4, j=0 gives s=-0.25, so a=b=0; j=1 gives s=0.25, a=0, b=1, f=0.25; j=3 gives
    // s=1.25, a=b=1 after clamping. from is at least 1 here because only non-empty glyphs are
    // resampled.
    const auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<std::size_t>(to));
        for (int j = 0; j < to; ++j) {
            const double s = (j + 0.5) * from / to - 0.5;
            const double fl = std::floor(s);
            const int i = static_cast<int>(fl);
            t[static_cast<std::size_t>(j)] = {std::clamp(i, 0, from - 1), std::clamp(i + 1, 0, from - 1), s - fl};
        }
        return t;
    };
    const std::vector<Tap> cols = taps(w, w2);
    const std::vector<Tap> rows = taps(h, h2);
    // Reads the row-major source at y*w+x and caps the level before it is blended.
    const auto level = [&](int y, int x) {
        return static_cast<double>(std::min(src[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                static_cast<std::size_t>(x)],
                                            kMaxLevel));
    };
    // Rows outer and columns inner append a row-major w2 x h2 block; blends of levels 0 to 31 stay
    // in that range, so lround always fits the byte.
    for (const Tap& r : rows) {
        for (const Tap& c : cols) {
            const double top = (1.0 - c.f) * level(r.a, c.a) + c.f * level(r.a, c.b);
            const double bottom = (1.0 - c.f) * level(r.b, c.a) + c.f * level(r.b, c.b);
            const double v = (1.0 - r.f) * top + r.f * bottom;
            out.push_back(static_cast<std::uint8_t>(std::lround(v)));
        }
    }
}

// Whole mebibytes, rounded up, for the size errors.
std::string mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

// The size checks of a loaded font: every glyph is at most kMaxGlyphSide on each side, and
// the store a rebuild at the largest scale would make for it at most kMaxScaledFontBytes,
// so that a damaged file cannot make a rebuild size its store from absurd numbers. Gives
// that store's size.
Result<std::uint64_t> checkGlyphSizes(const formats::Fnt& font) {
    // Starts from the lead the rebuilt store will carry; a 10 x 12 glyph then adds 80 x 96 = 7680
    // bytes at scale 8.
    std::uint64_t store = kRebuiltStoreLead;
    for (std::size_t code = 0; code < font.glyphs.size(); ++code) {
        const FontGlyph& g = font.glyphs[code];
        // Only the offset is checked, so a glyph whose pixels lie outside the store is still
        // counted, keeping the sum an upper bound on what scaledEntry appends.
        if (g.pixelOffset == 0) continue;
        if (g.width > FontSet::kMaxGlyphSide || g.height > FontSet::kMaxGlyphSide) {
            return makeError("glyph " + std::to_string(code) + " larger than " +
                             std::to_string(FontSet::kMaxGlyphSide) + " pixels");
        }
        // A 256 x 256 glyph becomes 2048 x 2048, 4 MiB; eight of them plus the lead already pass
        // the 32 MiB bound, so a font holds at most seven.
        store += static_cast<std::uint64_t>(scaledSide(FontSet::kMaxScale, g.width)) *
                 static_cast<std::uint64_t>(scaledSide(FontSet::kMaxScale, g.height));
    }
    if (store > FontSet::kMaxScaledFontBytes) {
        return makeError("glyphs larger than a screen font in total: " + mebibytes(store) +
                         " at the largest scale, at most " + mebibytes(FontSet::kMaxScaledFontBytes));
    }
    return store;
}

}  // namespace

// 1920 x 1080 gives min(3, 2.25) = 2.25; 1024 x 768 gives 1.6, then 12.8 rounds to 13, so 1.625.
// Anything smaller than 640 x 480 falls to 1.
double fontScaleForScreen(int width, int height) {
    if (width < 1 || height < 1) return 1.0;
    const double ratio = std::min(width / 640.0, height / 480.0);
    return std::max(1.0, std::round(8.0 * ratio) / 8.0);
}

std::uint32_t cp1252ToUnicode(std::uint8_t byte) { return cp1252CodePoint(byte); }

// The second test subtracts instead of adding, so a huge offset cannot wrap: with a 100-byte
// store, offset 90 and a 4 x 3 glyph, 12 > 10 gives an empty span.
std::span<const std::uint8_t> FontSet::Entry::glyphPixels(std::uint8_t code) const {
    const FontGlyph& g = glyphs[code];
    if (g.pixelOffset == 0 || g.width < 1 || g.height < 1) return {};
    const std::uint64_t count = static_cast<std::uint64_t>(g.width) * static_cast<std::uint64_t>(g.height);
    if (g.pixelOffset > pixels.size() || count > pixels.size() - g.pixelOffset) return {};
    return std::span<const std::uint8_t>(pixels).subspan(g.pixelOffset, static_cast<std::size_t>(count));
}

// base_ is declared before active_, so it is built first and active_ copies the moved-in entries,
// not the moved-from argument.
FontSet::FontSet(std::vector<Entry> base) : base_(std::move(base)), active_(base_) {}

// Any read, parse or size error returns at once and no set is made; only parse and size errors
// carry the font-name prefix.
Result<FontSet> FontSet::load(const GameFiles& files) {
    std::vector<Entry> entries;
    entries.reserve(kFontTable.size());
    std::uint64_t scaledStores = 0;
    for (const FontRow& row : kFontTable) {
        auto bytes = files.read("FONTS/" + std::string(row.name) + ".FNT");
        if (!bytes) return bytes.error();
        auto parsed = formats::parseFnt(bytes.value());
        const std::string prefix = "Fonts: " + std::string(row.name);
        if (!parsed) return withPrefix(prefix, parsed.error());
        // Checked before the entry is kept, so no later rebuild sizes a store from unchecked glyph
        // sides.
        const auto store = checkGlyphSizes(parsed.value());
        if (!store) return withPrefix(prefix, store.error());
        scaledStores += store.value();
        Entry e;
        e.key = row.key;
        e.name = std::string(row.name);
        e.spacing = row.spacing;
        e.defaultWidth = row.defaultWidth;
        e.height = row.height;
        e.reserved = row.reserved;
        e.glyphs = parsed.value().glyphs;
        e.pixels = std::move(parsed.value().data);
        entries.push_back(std::move(e));
    }
    // Each font within its bound is not enough: the session holds all of them at once.
    if (scaledStores > kMaxScaledSetBytes) {
        return makeError("Fonts: glyphs larger than the screen fonts in total: " + mebibytes(scaledStores) +
                         " at the largest scale, at most " + mebibytes(kMaxScaledSetBytes));
    }
    return FontSet(std::move(entries));
}

void FontSet::setScale(double s) {
    if (!(s >= 1.0)) s = 1.0;  // also a NaN
    s = std::min(s, kMaxScale);
    // Compared after clamping: setScale(9) then setScale(10) both become 8, so the second does not
    // rebuild.
    if (s == scale_) return;
    scale_ = s;
    rebuild();
}

void FontSet::setVectorGlyphs(bool on) {
    if (on == vectorGlyphs_) return;
    vectorGlyphs_ = on;
    rebuild();
}

// Erasing first leaves at most one binding per key after the call; a null font only removes the
// binding.
void FontSet::setVectorFont(int key, std::shared_ptr<const VectorFont> font) {
    std::erase_if(vectors_, [key](const Vector& v) { return v.key == key; });
    if (font) {
        const auto base = std::find_if(base_.begin(), base_.end(), [key](const Entry& e) { return e.key == key; });
        // Fits bitmap side = slope x ink side over both axes of each glyph the two fonts share;
        // only the slope is kept. Ink sides 10 and 20 against bitmap sides 5 and 10 give (2*250 -
        // 30*15) / (2*500 - 900) = 0.5.
        double n = 0.0, sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
        const auto add = [&](double x, double y) {
            n += 1.0;
            sx += x;
            sy += y;
            sxy += x * y;
            sxx += x * x;
        };
        if (base != base_.end()) {
            for (int code = 0; code < 256; ++code) {
                const auto c = static_cast<std::uint8_t>(code);
                if (!base->hasGlyph(c)) continue;
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                if (!font->inkBox(c, x0, y0, x1, y1)) continue;
                add(x1 - x0, base->glyphs[c].width);
                add(y1 - y0, base->glyphs[c].height);
            }
        }
        const double denominator = n * sxx - sx * sx;
        // Needs two different ink sizes: with every size equal the denominator is 0 and no binding
        // is made, as when the key has no base entry and n stays 0.
        if (n >= 2.0 && denominator > 0.0) {
            const double slope = (n * sxy - sx * sy) / denominator;
            if (slope > 0.0 && std::isfinite(slope)) vectors_.push_back({key, std::move(font), slope});
        }
    }
    // While vector glyphs are off, bindings are unused, so the rebuild waits until setVectorGlyphs
    // turns them on.
    if (vectorGlyphs_) rebuild();
}

// Key, name and reserved are copied; spacing, default width, height and every glyph's sides and
// adjust are scaled with the same rounding.
FontSet::Entry FontSet::scaledEntry(const Entry& base, const Vector* binding) const {
    Entry e;
    e.key = base.key;
    e.name = base.name;
    e.reserved = base.reserved;
    e.spacing = scaledI16(scale_, base.spacing);
    e.defaultWidth = scaledI16(scale_, base.defaultWidth);
    e.height = scaledI16(scale_, base.height);
    e.pixels.assign(kRebuiltStoreLead, 0);
    std::vector<std::uint8_t> cell;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::span<const std::uint8_t> src = base.glyphPixels(c);
        if (src.empty()) continue;  // absent, or pixels outside a hand-made store
        const FontGlyph& g = base.glyphs[c];
        // e.glyphs starts zeroed, so codes skipped above keep offset 0 and stay absent.
        FontGlyph& out = e.glyphs[c];
        out.width = scaledSide(scale_, g.width);
        out.height = scaledSide(scale_, g.height);
        out.adjust = scaledI16(scale_, g.adjust);
        out.pixelOffset = static_cast<std::uint32_t>(e.pixels.size());
        // A failed rasterize or no binding falls back to bilinear resampling of the bitmap glyph,
        // so each present glyph gets pixels either way.
        if (binding && binding->font->rasterize(c, scale_ * binding->pixelsPerUnit, out.width, out.height, cell)) {
            e.pixels.insert(e.pixels.end(), cell.begin(), cell.end());
        } else {
            resample(src, g.width, g.height, out.width, out.height, e.pixels);
        }
    }
    return e;
}

// clear destroys the old active entries, so any Entry pointer from find taken before setScale,
// setVectorGlyphs or setVectorFont must be fetched again.
void FontSet::rebuild() {
    ++rebuilds_;
    active_.clear();
    active_.reserve(base_.size());
    for (const Entry& base : base_) {
        const Vector* binding = nullptr;
        if (vectorGlyphs_) {
            for (const Vector& v : vectors_) {
                if (v.key == base.key) binding = &v;  // the last binding of the key
            }
        }
        // At scale 1 without a binding the base is copied as is, keeping the file's own store
        // layout and offsets.
        if (!binding && scale_ == 1.0) {
            active_.push_back(base);
        } else {
            active_.push_back(scaledEntry(base, binding));
        }
    }
}

// An unknown key falls back to the first active entry; for a loaded set that is the first font
// table row.
const FontSet::Entry* FontSet::find(int key) const {
    for (const Entry& e : active_) {
        if (e.key == key) return &e;
    }
    return active_.empty() ? nullptr : &active_.front();
}

int FontSet::glyphWidth(std::uint8_t code, int key) const {
    const Entry* e = find(key);
    if (!e) return 0;
    return e->hasGlyph(code) ? e->glyphs[code].width : e->defaultWidth;
}

// An absent glyph advances by the default width plus spacing: a font with spacing -1 and default
// width 6 moves 5 pixels.
int FontSet::glyphAdvance(int code, int key) const {
    const Entry* e = find(key);
    if (!e) return 0;
    // A code outside the byte range has no glyph.
    const bool present = code >= 0 && code < 256 && e->hasGlyph(static_cast<std::uint8_t>(code));
    return (present ? e->glyphs[static_cast<std::size_t>(code)].width : e->defaultWidth) + e->spacing;
}

// Summed in 64 bits so a very long text cannot overflow before the clamp.
int FontSet::stringWidth(std::string_view text, int key) const {
    std::int64_t width = 0;
    for (char ch : text) {
        if (ch == '\0') break;
        width += glyphAdvance(static_cast<std::uint8_t>(ch), key);
    }
    // However long the text, the width stays an int.
    return static_cast<int>(std::clamp<std::int64_t>(width, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// Reads the bindings whether or not vector glyphs are on; 0 when the key has none.
double FontSet::vectorUnitsToPixels(int key) const {
    for (const Vector& v : vectors_) {
        if (v.key == key) return v.pixelsPerUnit;
    }
    return 0.0;
}

}  // namespace velmora::game
