#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/combat/shooter.h"
#include "tests/game/combat/enemy_fixture.h"

namespace {

using namespace velmora::game;
using velmora::game::testing::EnemyFixture;

constexpr std::int32_t kEnemies = 20;
constexpr std::int32_t kSide = 60;

// Twenty ordinary enemies around the player on one 60 x 60 map with a few walls, each
// with its idle, walk, run, attack and side-step animations: one step of every enemy's
// routine, as the character update runs them during a fight.
struct Fight : EnemyFixture {
    Fight() {
        for (std::uint32_t kind : {9u, 10u, 11u, 13u, 20u, 21u, 22u, 23u, 25u, 33u, 34u, 35u}) {
            addAnimation(kind, kind, 24, {0.0f, 0.0f, -3.0f});
        }
        std::vector<std::string> art(kSide, std::string(kSide, '.'));
        for (int c = 10; c < 50; c += 2) art[20][static_cast<std::size_t>(c)] = '#';
        loadMap(art, kSide);
        place(kPlayer, 30, 30);
        slot(kPlayer).health = 100;
        for (std::int32_t i = 0; i < kEnemies; ++i) {
            const std::int32_t s = 10 + i;
            character(s, static_cast<std::int16_t>(200 + i));
            CombatSlot& c = slot(s);
            c = slot(kEnemy);
            c.routine = CombatSlot::kRoutineOther;
            c.aniClass = 4;
            c.state = 0;
            c.attackOptions = {22, 0, 0, 0};
            setStat(s, 21, 2, 22);
            setStat(s, 22, 1, 22);
            setStat(s, 32, 50);
            setStat(s, 33, 4);
            setStat(s, 31, 5);
            place(s, 5 + (i % 10) * 5, i < 10 ? 8 : 50, i < 10 ? 180.0f : 0.0f);
            shooter.setMoveAnimation(perso(s), s, &cls.animations[2], 0);
            // Told to idle, as a fight script does: from there each engages on its own.
            shooter.combatAction(s, 0, 0);
        }
        setStat(kPlayer, 1, 30000);
        // Enemy 3 of the fixture stays out of this fight.
        slot(kEnemy).moveAnimation = nullptr;
    }
};

void BM_EnemyFightStep(benchmark::State& state) {
    Fight fight;
    for (auto _ : state) {
        for (std::int32_t i = 0; i < kEnemies; ++i) fight.shooter.dispatchPersoUpdate(fight.perso(10 + i));
        // The player never falls: the fight goes on for as long as the benchmark runs.
        fight.slot(EnemyFixture::kPlayer).health = 30000;
        benchmark::DoNotOptimize(fight.shooter.slots.data());
    }
    state.SetItemsProcessed(state.iterations() * kEnemies);
}
BENCHMARK(BM_EnemyFightStep)->Unit(benchmark::kMicrosecond);

}  // namespace
