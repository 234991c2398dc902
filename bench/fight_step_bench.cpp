#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "game/combat/shooter.h"
#include "tests/integration/game_tour.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// One game step of a started game in the yard, among its passers, while the arena's enemy
// fights the player: the tour's way into the enemy zone, then steps with the player
// turning toward the enemy and never firing. The player's health is kept where the fight
// found it, so the fight goes on for as long as the benchmark runs.
void BM_GameStepInTheYardDuringAFight(benchmark::State& state) {
    PlayedSession g;
    g.recording = false;
    g.stepMs = tour::kStepMs;
    g.s().start();
    route::settle(g);
    if (!route::walkIntoYard(g)) {
        state.SkipWithError("the player did not reach the yard");
        return;
    }
    tour::Outcome out;
    if (!tour::enterEnemyZone(g, out)) {
        state.SkipWithError("the enemy's fight did not start");
        return;
    }
    game::GameSession& s = g.s();
    if (!s.crowd || s.crowd->passerCount() == 0) {
        state.SkipWithError("the yard has no passers");
        return;
    }
    const std::int32_t enemy = tour::slotOf(s, syn::kEnemyId);
    const auto player = static_cast<std::size_t>(s.persos.playerSlot);
    if (enemy < 0) {
        state.SkipWithError("no enemy in the yard");
        return;
    }
    const std::int32_t health = s.shooter.slots[player].health;
    for (auto _ : state) {
        const auto& at = s.persos.persos[static_cast<std::size_t>(enemy)].position;
        g.step(0, tour::mouseFor(s, tour::aimChange(s, at[0], at[2])), 0);
        s.shooter.slots[player].health = health;
        benchmark::DoNotOptimize(g.player());
    }
    if (!s.shooter.active) state.SkipWithError("the fight ended while it was measured");
}
BENCHMARK(BM_GameStepInTheYardDuringAFight)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::integration
