#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "core/game_files.h"
#include "game/crowd/passer_system.h"
#include "tests/game/crowd/crowd_fixture.h"
#include "tests/integration/game_route.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"

namespace velmora::game {
namespace {

// A street of 201 points 40 apart whose lane leads back to its start: at density 4 and
// spacing 1 every point but the first gets a passer, 200 of them.
formats::OptFile street() {
    formats::OptFile f;
    f.header = {0, 1, 1, 0};
    f.nodes = {{{0, 0, 0}, 0, 0, 1, 201}};
    f.points.assign(201, {{40.0f, 0.0f, 0.0f}, 0xFFFF});
    f.lanes = {{0, 0, -1, 0, 0}};
    return f;
}

struct BenchCrowd : crowd_testing::CrowdWorld {
    formats::Area area;
    std::vector<std::uint8_t> bytes;
    GameRandom random;

    explicit BenchCrowd(const formats::OptFile& file) : bytes(testkit::optBytes(file)) {
        crowd.trace = nullptr;
        giveCatalogue();
        models.byName["PSH_FN.3DO"] = crowd_testing::passerModel(20.0f);
        models.byName["FSH_FN.3DO"] = crowd_testing::passerModel(16.0f);
        area.bank1SkinMask = 1;
        area.bank2SkinMask = 1;
        crowd.random = &random;
        crowd.setPasserDensity(4);
    }
    bool load() { return crowd.loadPathBytes("TRAJECTOIRES/STREET.OPT", bytes, area); }
};

// All 200 passers take one step.
void BM_CrowdUpdate200(benchmark::State& state) {
    BenchCrowd b(street());
    if (!b.load() || b.crowd.passerCount() != 200) {
        state.SkipWithError("the street did not take 200 passers");
        return;
    }
    for (auto _ : state) {
        b.crowd.update(1.0f);
        benchmark::DoNotOptimize(b.crowd.slots.data());
    }
}
BENCHMARK(BM_CrowdUpdate200)->Unit(benchmark::kMicrosecond);

// The renderer's two lists over 200 drawn passers.
void BM_CrowdRenderLists(benchmark::State& state) {
    BenchCrowd b(street());
    if (!b.load()) {
        state.SkipWithError("the street did not load");
        return;
    }
    for (auto& slot : b.crowd.slots) slot.visible = 1;
    for (auto& p : b.crowd.passers) p.shadowReady = 1;
    b.crowd.shadowTree = std::make_shared<SceneNodeTree>();
    for (auto _ : state) {
        auto instances = b.crowd.renderInstances();
        auto shadows = b.crowd.renderShadows();
        benchmark::DoNotOptimize(instances.data());
        benchmark::DoNotOptimize(shadows.data());
    }
}
BENCHMARK(BM_CrowdRenderLists)->Unit(benchmark::kMicrosecond);

// A path file read, checked and turned into 200 placed and calibrated passers.
void BM_CrowdLoadPaths(benchmark::State& state) {
    BenchCrowd b(street());
    for (auto _ : state) {
        if (!b.load()) {
            state.SkipWithError("the street did not load");
            return;
        }
        benchmark::DoNotOptimize(b.crowd.passers.data());
    }
}
BENCHMARK(BM_CrowdLoadPaths)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::game

namespace velmora::integration {
namespace {

// One game step of a started game with the player standing in the yard among its passers.
void BM_GameStepInYardWithCrowd(benchmark::State& state) {
    PlayedSession g;
    g.recording = false;
    g.s().start();
    route::settle(g);
    route::walkIntoYard(g);
    if (!g.s().crowd || g.s().crowd->passerCount() == 0) {
        state.SkipWithError("the yard has no passers");
        return;
    }
    for (auto _ : state) {
        g.step(0);
        benchmark::DoNotOptimize(g.player());
    }
}
BENCHMARK(BM_GameStepInYardWithCrowd)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::integration
