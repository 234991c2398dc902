#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/game_files.h"
#include "game/characters/perso_system.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

namespace syn = testkit::synthetic;

// A game in the synthetic hall with the duel against the sparring partner running: the
// partner brought face to face with the player, the hall's duel event run. The partner is
// made immune so that the fight goes on for as long as the benchmark runs.
struct RunningDuel {
    testkit::TempDir dir;
    std::unique_ptr<GameFiles> files;
    std::unique_ptr<GameSession> session;
    std::uint32_t step = 0;

    bool start() {
        testkit::SyntheticInstall().writeTo(dir.path());
        files.reset(new GameFiles{dir.path()});
        auto created = GameSession::create(*files);
        if (!created) return false;
        session = std::move(created.value());
        session->start();
        for (int i = 0; i < 5; ++i) session->frame(1.0f);
        Perso* player = session->persos.player();
        std::int32_t partner = -1;
        for (std::size_t i = 0; i < session->slots.characterIds.size(); ++i) {
            if (session->slots.characterIds[i] == syn::kSparringId) partner = static_cast<std::int32_t>(i);
        }
        if (player == nullptr || partner < 0) return false;
        const auto at = player->position;
        session->persos.setPosition(partner, {at[0] + syn::kDuelDistance, at[1], at[2]}, 270.0f);
        if (!session->slots.addZone(syn::kDuelEvent, 0, 0)) return false;
        session->frame(1.0f);
        return session->duel.opponent == partner;
    }
    // The player strikes twelve steps out of sixteen.
    void press() {
        session->duel.duelFighters[1].flags |= Duel::kImmune;
        session->characterHost.inputQueue.assign(16, step++ % 16 < 12 ? syn::kStrikeInput : 0u);
    }
};

// One duel step of the characters: both fighters' walkers, the opponent's AI, the fight
// grid's limb tests, the hit checks, the turning and the motion record.
void BM_DuelStepBothFighters(benchmark::State& state) {
    RunningDuel duel;
    if (!duel.start()) {
        state.SkipWithError("the duel did not start");
        return;
    }
    std::uint64_t touching = 0;
    for (auto _ : state) {
        duel.press();
        duel.session->updater.update();
        touching += duel.session->duel.fightGrid.contactCount != 0 ? 1 : 0;
    }
    state.counters["touching"] = benchmark::Counter(static_cast<double>(touching), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DuelStepBothFighters);

// The whole game step during the duel, camera rig included.
void BM_DuelSessionStep(benchmark::State& state) {
    RunningDuel duel;
    if (!duel.start()) {
        state.SkipWithError("the duel did not start");
        return;
    }
    for (auto _ : state) {
        duel.press();
        duel.session->frame(1.0f);
        benchmark::DoNotOptimize(duel.session->duel.rigEye.data());
    }
}
BENCHMARK(BM_DuelSessionStep);

}  // namespace
}  // namespace velmora::game
