/*
 * Compares laying out and drawing 1 KiB of interface markup with measuring the same text alone.
 * Fixture owns fonts scaled by 2, a 1280 x 960 surface, the markup and parameters that light
 * section 1; host() hands out pointers to these members, so the fixture must outlive the host.
 * Both loops lay the text into the box from 40, 40 to 1240, 920, with a fresh render state each
 * time.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/text_layout.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora {
namespace {

// 1 KiB of interface markup: words of varied length, colour and alignment codes, bracketed
// sections (one of them lit) and hard line breaks, as a terminal page carries them.
std::string markup() {
    const std::vector<std::string> pieces = {
        "{C}Terminal ", "[access] ", "granted ", "{I255200100}", "the archive ", "of the ", "{B}lower{B} ",
        "districts\n", "{G}", "[entry one] ", "{fD}", "restricted ", "{fJ}", "records ", "follow ", "below:\n",
        "{D}", "supplies ", "{I000255000}", "[sealed] ", "shipments ", "and ", "logs\n",
    };
    std::string text;
    // Pieces are appended in turn until the text reaches 1024 bytes, then it is cut to exactly
    // 1024, which can split a word or a markup code at the end.
    for (std::size_t i = 0; text.size() < 1024; ++i) text += pieces[i % pieces.size()];
    text.resize(1024);
    return text;
}

struct Fixture {
    game::FontSet fonts = game::testing::makeTestFonts({{'J', 17}, {'D', 17}, {'L', 12}});
    game::TextSurface surface{1280, 960, std::vector<std::uint32_t>(1280 * 960, 0)};
    std::vector<game::TextCall> calls;
    std::string text = markup();
    game::TextRenderParams params;

    Fixture() {
        fonts.setScale(2.0);  // fontScaleForScreen(1280, 960)
        calls.reserve(512);
        params.flags = game::kTextHighlight;
        params.highlightSection = 1;
    }

    game::TextLayoutHost host() {
        game::TextLayoutHost h;
        h.fonts = &fonts;
        h.screen.width = 1280;
        h.screen.height = 960;
        h.surface = &surface;
        h.calls = &calls;
        return h;
    }
};

void BM_TextLayoutDraw1KiB(benchmark::State& state) {
    Fixture f;
    const game::TextLayoutHost host = f.host();
    for (auto _ : state) {
        // Cleared each iteration so calls holds one layout's runs, reported as the runs counter
        // after the loop.
        f.calls.clear();
        game::TextRenderState s;
        benchmark::DoNotOptimize(game::configureTextRenderer(s, host, 40, 40, 1240, 920, f.text, &f.params));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.text.size()));
    state.counters["runs"] = static_cast<double>(f.calls.size());
}
BENCHMARK(BM_TextLayoutDraw1KiB);

void BM_TextLayoutMeasure1KiB(benchmark::State& state) {
    Fixture f;
    const game::TextLayoutHost host = f.host();
    game::TextRenderParams measuring = f.params;
    // The copy keeps the highlight settings and adds kTextMeasureOnly, leaving f.params as the
    // drawing loop uses it.
    measuring.flags |= game::kTextMeasureOnly;
    for (auto _ : state) {
        game::TextRenderState s;
        benchmark::DoNotOptimize(game::configureTextRenderer(s, host, 40, 40, 1240, 920, f.text, &measuring));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_TextLayoutMeasure1KiB);

}  // namespace
}  // namespace velmora
