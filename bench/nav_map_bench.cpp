#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "formats/mpt.h"
#include "game/combat/nav_map.h"

namespace {

using namespace velmora;

// The largest layer a map may hold, open everywhere: the seed at its centre spreads to all
// 65,025 cells, at most 100 a step, as the player's field does during a fight.
formats::MptFile openMap() {
    formats::MptLayer layer;
    layer.columns = 255;
    layer.rows = 255;
    layer.cells.assign(255 * 255, 1);
    formats::MptFile file;
    file.cellSize = 39.0f;
    file.layers.push_back(std::move(layer));
    file.doorSlots.assign(16, formats::MptDoorSlot{-1, -1, -1});
    return file;
}

// One whole field: its initialisation and every step until it is complete.
void BM_NavMapFieldOpenLayer(benchmark::State& state) {
    game::NavMap map;
    if (!map.load(openMap(), 1).ok()) {
        state.SkipWithError("map refused");
        return;
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        map.initializePathField(0, 127, 127);
        while (!map.propagatePathField()) ++steps;
        ++steps;
        benchmark::DoNotOptimize(map.gridAt(0));
    }
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * 255 * 255);
}
BENCHMARK(BM_NavMapFieldOpenLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
