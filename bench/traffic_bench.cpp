#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/crowd/passer_system.h"
#include "game/session/screen_host.h"
#include "tests/game/crowd/traffic_fixture.h"
#include "tests/integration/game_route.h"
#include "tests/support/opt_builder.h"

namespace velmora::game {
namespace {

// A traffic street of 41 points 200 apart whose lane leads back to its start: at spacing 1
// every point but the first takes a machine, the vehicle and 39 machines.
formats::OptFile trafficStreet() {
    formats::OptFile f;
    f.header = {0, 0, 1, 1};
    f.nodes = {{{0, -40, 0}, 0, 0, 1, 41}};
    f.points.assign(41, {{200.0f, 0.0f, 0.0f}, 0xFFFF});
    f.lanes = {{0, 0, -1, 0, 0}};
    return f;
}

// The 40 traffic objects take one step.
void BM_TrafficUpdate40(benchmark::State& state) {
    crowd_testing::CrowdWorld w;
    w.crowd.trace = nullptr;
    w.models.byName["moto.3DO"] = crowd_testing::flyerModel(20.0f);
    w.models.byName["sli_fn.3DO"] = crowd_testing::flyerModel(40.0f);
    GameRandom random;
    w.crowd.random = &random;
    formats::Area area;
    area.vehicleSkinMask = 1;
    area.trafficSkinMask = 1;
    const std::vector<std::uint8_t> bytes = testkit::optBytes(trafficStreet());
    if (!w.crowd.loadPathBytes("TRAJECTOIRES/STREET.OPT", bytes, area) || w.crowd.trafficCount() != 40) {
        state.SkipWithError("the street did not take 40 traffic objects");
        return;
    }
    for (auto _ : state) {
        w.crowd.update(1.0f);
        benchmark::DoNotOptimize(w.crowd.slots.data());
    }
}
BENCHMARK(BM_TrafficUpdate40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::game

namespace velmora::integration {
namespace {

// One game step of a started game while the player flies the vehicle over the yard's lane,
// the forward key held half of the time.
void BM_GameStepWhileFlying(benchmark::State& state) {
    PlayedSession g;
    g.recording = false;
    g.s().start();
    route::settle(g);
    route::walkIntoYard(g);
    g.walkTo(0.0f, 1600.0f, 20.0f, 400);
    game::GameSession& s = g.s();
    if (!s.screenHost->callSliderToPosition(g.player()->position)) {
        state.SkipWithError("the vehicle did not come");
        return;
    }
    for (int i = 0; i < 600 && s.crowd->cameraState() == 2; ++i) g.step(0);
    const game::PasserSystem::Slot* vehicle = s.crowd->cameraSlot();
    if (vehicle == nullptr) {
        state.SkipWithError("no vehicle");
        return;
    }
    g.walkTo(vehicle->body[0], vehicle->body[2] - 90.0f, 15.0f, 400);
    if (!s.characterHost.actionNearby(*g.player()) || !s.characterHost.prepareSlider(*g.player()) ||
        !s.screenHost->startCameraFollow()) {
        state.SkipWithError("the vehicle could not be flown");
        return;
    }
    std::uint32_t n = 0;
    for (auto _ : state) {
        const std::uint32_t input = (n++ / 30) % 2 == 0 ? testkit::synthetic::kForwardInput : 0u;
        s.updater.inputEvents = input;
        g.step(input);
        benchmark::DoNotOptimize(g.player());
    }
}
BENCHMARK(BM_GameStepWhileFlying)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::integration
