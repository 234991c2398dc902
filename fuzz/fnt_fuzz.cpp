/*
 * Parses the input as a font and aborts if an accepted glyph's pixel span has the wrong size or
 * leaves the font's data.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/fnt.h"

// Whatever the bytes, an accepted font's glyph pixels lie inside its data.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = velmora::formats::parseFnt(std::span<const std::uint8_t>(data, size));
    if (!r.ok()) return 0;
    const auto& font = r.value();
    // The font keeps the whole input as its data.
    if (font.data.size() != size) std::abort();
    for (int code = 0; code < 256; ++code) {
        const auto& g = font.glyphs[static_cast<std::size_t>(code)];
        const auto pixels = font.pixels(static_cast<unsigned char>(code));
        // A zero pixel offset marks a glyph without pixels.
        if (g.pixelOffset == 0) {
            if (!pixels.empty()) std::abort();
            continue;
        }
        if (pixels.size() != static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height)) std::abort();
        // The span must start and end within the kept data.
        if (pixels.data() < font.data.data() || pixels.data() + pixels.size() > font.data.data() + size) std::abort();
    }
    return 0;
}
