#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/game_files.h"
#include "fuzz/fuzz_temp_dir.h"
#include "game/ui/font_set.h"
#include "game/ui/font_table.h"

// The font set's size bounds: the bytes (after a scale byte) stand as every font of the
// table in a private folder; a set that loads keeps every glyph within its side and, rebuilt
// at a scale the input picks, every font's store within the bound of one font and the whole
// set within the bound of all of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::game::FontSet;
    if (size < 1) return 0;
    const std::filesystem::path root = velmora::fuzzing::FuzzTempDir::path();
    velmora::fuzzing::FuzzTempDir::empty();
    std::filesystem::create_directories(root / "FONTS");
    for (const velmora::game::FontRow& row : velmora::game::kFontTable) {
        std::ofstream out(root / "FONTS" / (std::string(row.name) + ".FNT"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        if (!out) std::abort();
    }
    auto loaded = FontSet::load(velmora::GameFiles{root});
    velmora::fuzzing::FuzzTempDir::empty();
    if (!loaded) return 0;
    FontSet& fonts = loaded.value();
    for (const FontSet::Entry& entry : fonts.baseEntries()) {
        for (int code = 0; code < 256; ++code) {
            const auto& g = entry.glyphs[static_cast<std::size_t>(code)];
            if (g.pixelOffset != 0 && (g.width > FontSet::kMaxGlyphSide || g.height > FontSet::kMaxGlyphSide)) std::abort();
        }
    }
    // Up to twice the size: a rebuild at the largest scale is bounded the same way, but
    // would take the fuzzer's time.
    fonts.setScale(1.0 + (data[0] % 9) / 8.0);
    std::uint64_t total = 0;
    for (const FontSet::Entry& entry : fonts.activeEntries()) {
        if (entry.pixels.size() > FontSet::kMaxScaledFontBytes) std::abort();
        total += entry.pixels.size();
        (void)fonts.stringWidth("\xC9gy9", entry.key);
    }
    if (total > FontSet::kMaxScaledSetBytes) std::abort();
    return 0;
}
