#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

#include "core/game_files.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

// Loading an area into a fresh session: the area's decor, textures, sky, scripts, move
// graphs, characters and navigation map read from disk and built, pumped to the end the
// way the frame step pumps it. Only the load is timed, not the session's creation.
void loadArea(benchmark::State& state, std::uint32_t area) {
    testkit::TempDir dir;
    testkit::SyntheticInstall().writeTo(dir.path());
    GameFiles files{dir.path()};
    for (auto _ : state) {
        state.PauseTiming();
        auto created = GameSession::create(files);
        if (!created) {
            state.SkipWithError(created.error().message.c_str());
            return;
        }
        std::unique_ptr<GameSession> session = std::move(created.value());
        state.ResumeTiming();
        auto loaded = session->slots.loadArea(area, 0);
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            return;
        }
        bool done = false;
        for (int pump = 0; pump < 256 && !done; ++pump) {
            auto step = session->slots.loadSlotAsync(0);
            if (!step) {
                state.SkipWithError(step.error().message.c_str());
                return;
            }
            done = step.value();
            session->fileQueue.loadDuringFrame();
        }
        if (!done) {
            state.SkipWithError("the area did not finish loading");
            return;
        }
        if (session->graph.findEntry(area) < 0) {
            state.SkipWithError("the loaded area has no scene entry");
            return;
        }
        benchmark::DoNotOptimize(session->slots.slots.data());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

void BM_AreaLoadHall(benchmark::State& state) { loadArea(state, testkit::synthetic::kHall); }
BENCHMARK(BM_AreaLoadHall)->Unit(benchmark::kMillisecond);

void BM_AreaLoadYard(benchmark::State& state) { loadArea(state, testkit::synthetic::kYard); }
BENCHMARK(BM_AreaLoadYard)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::game
