#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/font_table.h"
#include "game/ui/vector_font.h"
#include "tests/support/truetype_builder.h"

namespace velmora {
namespace {

// The thirteen fonts as the game has them: a glyph for every printable ASCII code, 4 to 8
// pixels wide and as high as the font's line.
std::vector<game::FontSet::Entry> screenFonts() {
    std::vector<game::FontSet::Entry> fonts;
    for (const game::FontRow& row : game::kFontTable) {
        game::FontSet::Entry e;
        e.key = row.key;
        e.name = std::string(row.name);
        e.spacing = row.spacing;
        e.defaultWidth = row.defaultWidth;
        e.height = row.height;
        e.pixels.assign(2048, 0);
        for (int code = 33; code < 127; ++code) {
            game::FontGlyph& g = e.glyphs[static_cast<std::size_t>(code)];
            g.width = static_cast<std::int16_t>(4 + code % 5);
            g.height = row.height;
            g.pixelOffset = static_cast<std::uint32_t>(e.pixels.size());
            for (int i = 0; i < g.width * g.height; ++i) e.pixels.push_back(static_cast<std::uint8_t>((i * 7 + code) % 32));
        }
        fonts.push_back(std::move(e));
    }
    return fonts;
}

// A rune font covering the capitals, each rune a block about as wide and high as the
// bitmap glyphs at 36 units a pixel.
std::shared_ptr<const game::VectorFont> runeFont() {
    testkit::TrueTypeBuilder builder;
    for (int code = 'A'; code <= 'Z'; ++code) {
        builder.square(static_cast<std::uint16_t>(code), 0, 0, static_cast<std::int16_t>(36 * (4 + code % 5)), 36 * 36);
    }
    return game::VectorFont::parse(builder.build());
}

// A change of output size at 1920 x 1080 with the rune font on: every glyph of the thirteen
// fonts resampled, the capitals of 'I' and 'S' rasterised from their outlines.
void BM_FontSetRebuildAtScale2_25WithRunes(benchmark::State& state) {
    game::FontSet set(screenFonts());
    const auto runes = runeFont();
    set.setVectorFont('I', runes);
    set.setVectorFont('S', runes);
    set.setVectorGlyphs(true);
    set.setScale(2.25);
    if (set.vectorUnitsToPixels('I') <= 0.0) state.SkipWithError("rune font not bound");
    for (auto _ : state) {
        set.rebuild();
        benchmark::DoNotOptimize(set.activeEntries().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 13 * 94);
}
BENCHMARK(BM_FontSetRebuildAtScale2_25WithRunes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
