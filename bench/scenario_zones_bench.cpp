#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/scenario_state.h"
#include "game/characters/perso.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_zones.h"
#include "tests/support/scene_world_builder.h"
#include "vm/tag_vm.h"

namespace velmora::game {
namespace {

class NoHost : public vm::TagHost {
public:
    Result<int> getVariable(int) override { return 0; }
    bool setVariable(int, int) override { return true; }
    Result<vm::TagWorldResult> world(const vm::TagWorldCall&) override { return vm::TagWorldResult{}; }
    void contextFreed(const vm::TagContext&) override {}
    int scenarioMode() override { return 1; }
    int elapsedTime() override { return 0; }
    void activateSceneObject(int, int, int, int) override {}
};

// The zones of a full area: 256 of 40 x 40 inches on a 16 x 16 grid with 10-inch gaps,
// every tag enabled, the player registered as the grid's owner.
struct FullArea {
    testkit::MemorySceneSource source;
    formats::ScenarioState state = testkit::liveState();
    NoHost host;
    vm::TagVm vm{host};
    SceneSlots slots{source, state, vm, nullptr};
    ScenarioZones zones;
    Perso player;

    FullArea() {
        auto area = std::make_shared<formats::Area>();
        for (std::int32_t i = 0; i < 256; ++i) {
            const std::int32_t x = (i / 16) * 50;
            const std::int32_t z = (i % 16) * 50;
            formats::SceneZone zone;
            zone.corners = {{{x, 0, z}, {x + 40, 0, z}, {x + 40, 0, z + 40}, {x, 0, z + 40}}};
            zone.tag = static_cast<std::int16_t>(i % 64);
            state.setTagZoneEnabled(static_cast<std::uint16_t>(zone.tag), true);
            area->zones.push_back(zone);
        }
        slots.slots[0].area = area;
        slots.slots[0].areaId = 0;
        zones.rebuild(slots, state);
        std::int16_t row = -1;
        zones.grid.registerOwner(1, row);
        player.zoneOwner = row;
    }
};

// One scan per iteration as the player walks a circle across the area: the grid's update
// for the player's box, the point and facing tests of the zones it lists, and the blocks.
void BM_ScenarioZonesScanWalking(benchmark::State& state) {
    FullArea area;
    float angle = 0.0f;
    std::uint64_t inside = 0;
    for (auto _ : state) {
        angle += 0.01f;
        area.player.position = {400.0f + 300.0f * std::cos(angle), -10.0f, 400.0f + 300.0f * std::sin(angle)};
        area.zones.scan(area.player, 30.0f);
        inside += area.player.inZone;
        // The engine's update frees the blocks of the zones left behind.
        if (area.zones.blocks.count == static_cast<std::int32_t>(ScenarioBlocks::kBlockCount)) area.zones.blocks.reset();
    }
    benchmark::DoNotOptimize(inside);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ScenarioZonesScanWalking);

// The first scan after a rebuild: the player's grid row is placed from scratch.
void BM_ScenarioZonesRebuildAndScan(benchmark::State& state) {
    FullArea area;
    area.player.position = {400.0f, -10.0f, 400.0f};
    for (auto _ : state) {
        area.zones.rebuild(area.slots, area.state);
        area.zones.scan(area.player, 30.0f);
        area.zones.blocks.reset();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ScenarioZonesRebuildAndScan);

}  // namespace
}  // namespace velmora::game
