#include "game/ui/vector_font.h"

#include <algorithm>
#include <cmath>

#include "formats/truetype.h"
#include "game/ui/font_set.h"

// The rasteriser's functions stay private to this file (other parts of the program carry
// their own copy), and its debug assertions never stop the game: checkTrueType has made
// sure the paths they guard are not taken.
#define STBTT_STATIC
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#endif
#include <stb_truetype.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace velmora::game {

struct VectorFont::State {
    std::vector<std::uint8_t> bytes;  // the rasteriser's record points into these
    stbtt_fontinfo info{};
    formats::TrueTypeLayout layout;
};

VectorFont::VectorFont(std::unique_ptr<State> state) : state_(std::move(state)) {}
VectorFont::~VectorFont() = default;

std::shared_ptr<VectorFont> VectorFont::parse(std::span<const std::uint8_t> bytes, std::string* error) {
    const auto failWith = [error](std::string text) -> std::shared_ptr<VectorFont> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    const auto layout = formats::checkTrueType(bytes);
    if (!layout) return failWith(layout.error().message);
    auto state = std::make_unique<State>();
    state->bytes.assign(bytes.begin(), bytes.end());
    state->layout = layout.value();
    const int offset = stbtt_GetFontOffsetForIndex(state->bytes.data(), 0);
    if (offset < 0 || static_cast<std::uint32_t>(offset) != state->layout.fontStart ||
        !stbtt_InitFont(&state->info, state->bytes.data(), offset)) {
        return failWith("TrueType: font not recognised");
    }
    return std::shared_ptr<VectorFont>(new VectorFont(std::move(state)));
}

int VectorFont::glyphIndex(std::uint8_t code) const {
    const std::uint32_t unicode = cp1252ToUnicode(code);
    if (unicode == 0) return 0;
    const int glyph = stbtt_FindGlyphIndex(&state_->info, static_cast<int>(unicode));
    // A character map may name glyphs the font does not have, and a glyph the check found
    // unsafe to draw counts as missing.
    return glyph > 0 && state_->layout.drawable(static_cast<std::uint32_t>(glyph)) ? glyph : 0;
}

bool VectorFont::covers(std::uint8_t code) const {
    const int glyph = glyphIndex(code);
    if (glyph == 0 || stbtt_IsGlyphEmpty(&state_->info, glyph)) return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    return stbtt_GetGlyphBox(&state_->info, glyph, &x0, &y0, &x1, &y1) && x0 < x1 && y0 < y1;
}

bool VectorFont::inkBox(std::uint8_t code, int& x0, int& y0, int& x1, int& y1) const {
    if (!covers(code)) return false;
    return stbtt_GetGlyphBox(&state_->info, glyphIndex(code), &x0, &y0, &x1, &y1) != 0;
}

bool VectorFont::rasterize(std::uint8_t code, double pixelsPerUnit, int width, int height,
                           std::vector<std::uint8_t>& out) const {
    // Bounded so that the scaled box stays far inside an int and the cell a sane size.
    constexpr double kMaxPixelsPerUnit = 64.0;
    if (!(pixelsPerUnit > 0.0 && pixelsPerUnit <= kMaxPixelsPerUnit)) return false;
    if (width < 1 || height < 1 || width > kMaxCell || height > kMaxCell) return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!inkBox(code, x0, y0, x1, y1)) return false;
    const int glyph = glyphIndex(code);

    const auto ppu = static_cast<float>(pixelsPerUnit);
    const float ox = (static_cast<float>(width) - static_cast<float>(x1 - x0) * ppu) / 2.0f;
    const float oy = (static_cast<float>(height) - static_cast<float>(y1 - y0) * ppu) / 2.0f;
    const float left = static_cast<float>(x0) * ppu;
    const float top = -static_cast<float>(y1) * ppu;
    const float shiftX = (ox - std::floor(ox)) - (left - std::floor(left));
    const float shiftY = (oy - std::floor(oy)) - (top - std::floor(top));
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&state_->info, glyph, ppu, ppu, shiftX, shiftY, &bx0, &by0, &bx1, &by1);
    const int bw = bx1 - bx0, bh = by1 - by0;
    // The ink should about fill the cell; one many times larger is cut away anyway and is
    // not worth a bitmap of its size.
    if (bw < 0 || bh < 0 || bw > 4 * width + 16 || bh > 4 * height + 16) return false;

    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (bw == 0 || bh == 0) return true;
    std::vector<unsigned char> bitmap(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
    stbtt_MakeGlyphBitmapSubpixel(&state_->info, bitmap.data(), bw, bh, bw, ppu, ppu, shiftX, shiftY, glyph);
    const int cellX = static_cast<int>(std::floor(ox));
    const int cellY = static_cast<int>(std::floor(oy));
    for (int by = 0; by < bh; ++by) {
        const int cy = cellY + by;
        if (cy < 0 || cy >= height) continue;
        for (int bx = 0; bx < bw; ++bx) {
            const int cx = cellX + bx;
            if (cx < 0 || cx >= width) continue;
            // Coverage 0-255 to ink 0-31, rounded: floor(c x 31 / 255 + 0.5).
            const unsigned c = bitmap[static_cast<std::size_t>(by) * static_cast<std::size_t>(bw) +
                                      static_cast<std::size_t>(bx)];
            out[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cx)] =
                static_cast<std::uint8_t>((c * 62 + 255) / 510);
        }
    }
    return true;
}

}  // namespace velmora::game
