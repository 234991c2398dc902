#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/ui/vector_font.h"

// Whatever the bytes, the rune font either refuses them or answers every character without
// reading outside them: a covered glyph has a box, and a rasterised cell is exactly the
// cell's size with levels 0-31.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto font = velmora::game::VectorFont::parse(std::span<const std::uint8_t>(data, size));
    if (!font) return 0;
    // Scales from a little under to a little over what the font set asks of a 1000-unit
    // font; the cell from a bitmap glyph's size to a scaled one.
    const double scales[] = {0.004, 0.03, 0.09};
    const int cells[][2] = {{6, 12}, {24, 40}};
    std::vector<std::uint8_t> out;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool covered = font->covers(c);
        if (font->inkBox(c, x0, y0, x1, y1) != covered) std::abort();
        if (covered && !(x0 < x1 && y0 < y1)) std::abort();
        for (const double ppu : scales) {
            for (const auto& cell : cells) {
                if (!font->rasterize(c, ppu, cell[0], cell[1], out)) continue;
                if (!covered || out.size() != static_cast<std::size_t>(cell[0] * cell[1])) std::abort();
                for (const std::uint8_t level : out) {
                    if (level > 31) std::abort();
                }
            }
        }
    }
    return 0;
}
