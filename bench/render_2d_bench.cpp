#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "render/screen_fade_noise.h"
#include "render/ui2d_list.h"
#include "render/ui_renderer.h"

namespace velmora {
namespace {

// A busy interface frame: 4,000 commands of every drawable kind, spread over the layers in
// a scrambled order so that both linking paths (a layer already in use, a new layer) run.
void fillBusyFrame(render::Ui2dList& list) {
    int queued = 0;
    for (int i = 0; queued < 4000; ++i) {
        const int layer = (i * 7) % 16;
        bool ok = false;
        switch (i % 10) {
            case 0: ok = list.queueTriangle(render::Ui2dTriangle{i % 960, 0, 0, 5, 5, 0, 9, 0, 0, 0}, layer); break;
            case 1: ok = list.queueQuad(render::Ui2dQuad{0, 0, 0, 20, 0, 0, 20, 20, 0, 0, 20, 0, 0}, layer); break;
            case 2: ok = list.queueBlit(render::Ui2dBlit{{0, 0, 32, 32}, {i % 900, 0, i % 900 + 32, 32}, 7}, layer); break;
            case 3: ok = list.queueTextBlit(render::Ui2dTextBlit{{0, 0, 64, 16}, {0, 0, 64, 16}}, layer); break;
            default: ok = list.queueLine(render::Ui2dLine{i % 960 - 10, i % 480, 0xFF000000u, i % 960 + 10, i % 480, 0xFFFFFFFFu, 8}, layer); break;
        }
        if (!ok) ok = list.queueCloud(1280, 960, layer, 512);  // budgets of the small kinds used up
        if (ok) ++queued;
    }
}

void BM_Ui2dListFillAndClear(benchmark::State& state) {
    render::Ui2dList list;
    fillBusyFrame(list);
    list.clear();
    for (auto _ : state) {
        fillBusyFrame(list);
        benchmark::DoNotOptimize(list.nodes.data());
        list.clear();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4000);
}
BENCHMARK(BM_Ui2dListFillAndClear);

// The same frame through the whole per-frame cycle: fill, place into a wide frame, walk.
void BM_Ui2dListFillPlaceAndWalk(benchmark::State& state) {
    render::Ui2dList list;
    std::vector<render::Ui2dList::NodeRef> drawn;
    for (auto _ : state) {
        list.clear();
        fillBusyFrame(list);
        list.placeInFrame(160, 960);
        list.ordered(drawn);
        benchmark::DoNotOptimize(drawn.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4000);
}
BENCHMARK(BM_Ui2dListFillPlaceAndWalk);

// The game's generator over a seed the benchmark owns.
std::function<int(unsigned)> gameRandom(std::uint32_t& seed) {
    return [&seed](unsigned) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFFu);
    };
}

// One engine step of the fade shift at 1280 x 960, from the session's screen-effect
// generator; the argument is the time since the start in ms (0 is the densest step).
void BM_FadeShiftStep1280x960(benchmark::State& state) {
    std::uint32_t seed = 1;
    const std::function<int(unsigned)> random = gameRandom(seed);
    render::ScreenFadeNoise fade;
    const auto elapsed = static_cast<unsigned>(state.range(0));
    std::size_t entries = 0;
    for (auto _ : state) {
        fade.start(10000);
        const auto effect = fade.apply(10000 + elapsed, 1280, 960, random);
        entries = effect->entries.size() + effect->patterned.size();
        benchmark::DoNotOptimize(effect.get());
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_FadeShiftStep1280x960)->Arg(0)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The whole fade shift of one frame on the CPU at 1280 x 960: the engine step that makes
// the effect, then the UI renderer's geometry for it (what its upload sends to the GPU).
void BM_FadeShiftFrame1280x960(benchmark::State& state) {
    std::uint32_t seed = 1;
    const std::function<int(unsigned)> random = gameRandom(seed);
    render::ScreenFadeNoise fade;
    const auto elapsed = static_cast<unsigned>(state.range(0));
    render::Ui2dList list;
    std::size_t bytes = 0;
    for (auto _ : state) {
        fade.start(10000);
        list.shift = fade.apply(10000 + elapsed, 1280, 960, random);
        const debug::UiGeometry geometry = debug::buildUiGeometry(list, 1280, 960, {});
        bytes = geometry.vertices.size() * sizeof(debug::UiVertex) +
                geometry.shift.size() * sizeof(debug::UiShiftInstance) +
                geometry.shiftCodes.size() * sizeof(debug::UiShiftCodes);
        benchmark::DoNotOptimize(geometry.shift.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FadeShiftFrame1280x960)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
