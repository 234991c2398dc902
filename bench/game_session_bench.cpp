#include <benchmark/benchmark.h>

#include <memory>

#include "core/game_files.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

// One whole game step of a session built from the synthetic installation. The goal is a
// step well under 1% of the 33.3 ms frame budget.
void BM_GameSessionStep(benchmark::State& state) {
    testkit::TempDir dir;
    testkit::SyntheticInstall().writeTo(dir.path());
    GameFiles files{dir.path()};
    auto created = GameSession::create(files);
    if (!created) {
        state.SkipWithError(created.error().message.c_str());
        return;
    }
    std::unique_ptr<GameSession> session = std::move(created.value());
    session->uiDrawingEnabled = true;
    for (auto _ : state) {
        session->frame(1.0f);
        benchmark::DoNotOptimize(session->fadeQuads.data());
    }
}
BENCHMARK(BM_GameSessionStep);

// The same step with the start area loaded and running: its scripts, characters, sky,
// collision world and camera all take part.
void BM_GameSessionStepInStartArea(benchmark::State& state) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    const std::int32_t guide = synthetic.loadStartArea();
    if (guide < 0) {
        state.SkipWithError("the start area spawned no guide");
        return;
    }
    session.persos.playerSlot = guide;
    session.uiDrawingEnabled = true;
    for (auto _ : state) {
        session.world.clockNow += 33;
        session.frame(1.0f);
        benchmark::DoNotOptimize(session.fadeQuads.data());
    }
}
BENCHMARK(BM_GameSessionStepInStartArea);

}  // namespace
}  // namespace velmora::game
