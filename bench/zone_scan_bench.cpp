#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "game/script/scene_polygon_grid.h"
#include "game/script/zone_geometry.h"

namespace velmora::game {
namespace {

// 256 zones of 40 x 40 inches on a 16 x 16 grid with 10-inch gaps, as a full area would
// have them at most.
ScenePolygonGrid fullGrid() {
    ScenePolygonGrid grid(256, 1);
    std::uint32_t id = 1;
    for (std::int32_t i = 0; i < 16; ++i) {
        for (std::int32_t j = 0; j < 16; ++j) {
            const std::int32_t x = i * 50;
            const std::int32_t z = j * 50;
            grid.addPolygon(id++, {{{x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40}}}, 0);
        }
    }
    return grid;
}

// One zone scan per iteration as the player walks a circle across the grid: the grid's
// sortAndCull for the player's box, then the walk of its overlap list with the point test.
void BM_ZoneScanWalking(benchmark::State& state) {
    ScenePolygonGrid grid = fullGrid();
    std::int16_t row = -1;
    grid.registerOwner(1, row);
    float angle = 0.0f;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        angle += 0.01f;
        const std::array<float, 3> centre{400.0f + 300.0f * std::cos(angle), -10.0f, 400.0f + 300.0f * std::sin(angle)};
        std::int32_t cursor = grid.sortAndCull(row, centre, 30.0f);
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        while (grid.next(cursor, id, value)) {
            const std::size_t index = id - 1;
            const std::int32_t x = static_cast<std::int32_t>(index / 16) * 50;
            const std::int32_t z = static_cast<std::int32_t>(index % 16) * 50;
            hits += pointInQuad({{{x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40}}}, centre[0], centre[2]);
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_ZoneScanWalking);

// The first scan after the zones were rebuilt: the owner is placed from scratch.
void BM_ZoneScanAfterRebuild(benchmark::State& state) {
    ScenePolygonGrid grid = fullGrid();
    std::int16_t row = -1;
    grid.registerOwner(1, row);
    const std::array<float, 3> centre{400.0f, -10.0f, 400.0f};
    std::uint64_t listed = 0;
    for (auto _ : state) {
        grid.dirty[static_cast<std::size_t>(row)] = 1;
        std::int32_t cursor = grid.sortAndCull(row, centre, 30.0f);
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        while (grid.next(cursor, id, value)) ++listed;
    }
    benchmark::DoNotOptimize(listed);
}
BENCHMARK(BM_ZoneScanAfterRebuild);

}  // namespace
}  // namespace velmora::game
