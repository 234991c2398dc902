#include <benchmark/benchmark.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/session_recording.h"
#include "bench/memory_use.h"
#include "game/session/session_digest.h"
#include "tests/integration/game_tour.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using integration::PlayedSession;

// The part of the game's digest the program's recording keeps per step.
FrameDigest frameDigestOf(const game::SessionDigest& d) {
    FrameDigest f;
    f.randState = d.randomState;
    f.area = static_cast<std::uint32_t>(d.area);
    f.x = std::bit_cast<float>(d.playerX);
    f.y = std::bit_cast<float>(d.playerY);
    f.z = std::bit_cast<float>(d.playerZ);
    f.yaw = std::bit_cast<float>(d.playerYaw);
    return f;
}

// The recording's game time of step n, as the tour's clock reads it.
std::uint32_t stepTimeMs(std::uint32_t n) { return n * integration::tour::kStepMs; }

// The long tour across the game (both areas in laps, the yard's crowd, the arena fight) as a
// recording: played once as input, its input and per-step digests written as the
// program's recording files, read back and replayed into a new session, whose digests must
// equal the recorded ones after every step: the recording's own (random state, area,
// player) and the whole game's (characters, scenario, text, HUD, duel, screens, crowd with
// traffic and vehicle, combat). The memory the replay holds must stay flat. Reports the
// divergent steps (must be 0), the growth of the live heap and of the resident set from a
// tenth of the replay to its end, and how many steps changed the crowd, the fight and the
// random state.
void BM_ReplayLongRecordingAcrossTheGame(benchmark::State& state) {
    const auto steps = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        testkit::TempDir dir;
        std::vector<game::SessionDigest> whole;
        {
            PlayedSession played;
            const integration::tour::Outcome out = integration::tour::play(played, steps);
            if (!out.reachedYard || !out.fightWon || !out.enemyFightWon || out.failedWalks != 0 || played.inputs.size() != steps) {
                state.SkipWithError("the tour did not get round: the yard, the arena's two fights and the walks between the areas");
                return;
            }
            RecordHeader header;
            header.engine = "velmora_bench";
            auto recorder = SessionRecorder::create(dir.path(), header);
            if (!recorder) {
                state.SkipWithError(recorder.error().message.c_str());
                return;
            }
            for (std::uint32_t n = 1; n <= steps; ++n) {
                const PlayedSession::Input& in = played.inputs[n - 1];
                RecordedFrame f;
                f.timeMs = stepTimeMs(n);
                f.inputMask = in.word;
                f.mouseDx = in.dx;
                f.mouseDy = in.dy;
                if (!recorder.value().beginFrame(n, f)) {
                    state.SkipWithError("the recording could not be written");
                    return;
                }
                recorder.value().endFrame(frameDigestOf(played.digests[n - 1]));
            }
            const integration::tour::Coverage c = integration::tour::coverage(played.digests);
            state.counters["area_switches"] = static_cast<double>(c.areaSwitches);
            state.counters["laps"] = static_cast<double>(out.laps);
            state.counters["steps_in_fights"] = static_cast<double>(out.fightSteps);
            state.counters["steps_changing_crowd"] = static_cast<double>(c.of("crowd"));
            state.counters["steps_changing_combat"] = static_cast<double>(c.of("combat"));
            state.counters["steps_with_random_draws"] = static_cast<double>(c.of("random state"));
            if (c.areaSwitches < 2 || c.of("crowd") == 0 || c.of("combat") == 0 || c.of("random state") == 0) {
                state.SkipWithError("the tour left the crowd, the fight or the random generator untouched");
                return;
            }
            whole = std::move(played.digests);
        }

        auto recording = SessionRecording::load(dir.path());
        if (!recording) {
            state.SkipWithError(recording.error().message.c_str());
            return;
        }
        PlayedSession replayed;
        replayed.recording = false;
        replayed.s().start();
        std::uint64_t divergent = 0, firstDivergent = 0, baseline = 0, heapBaseline = 0;
        for (std::uint32_t n = 1; n <= steps; ++n) {
            const RecordedFrame f = recording.value().frame(n);
            replayed.s().world.clockNow = static_cast<std::int32_t>(f.timeMs);
            replayed.step(f.inputMask, f.mouseDx, f.mouseDy);
            const game::SessionDigest d = game::digestSession(replayed.s());
            const auto expected = recording.value().digest(n);
            if (!expected || !sameDigest(*expected, frameDigestOf(d)) || !(d == whole[n - 1])) {
                if (divergent++ == 0) firstDivergent = n;
            }
            if (n == steps / 10) {
                baseline = bench::residentKiB();
                heapBaseline = bench::liveHeapKiB();
            }
        }
        const std::uint64_t end = bench::residentKiB();
        const std::uint64_t heapEnd = bench::liveHeapKiB();
        state.counters["heap_growth_KiB"] = static_cast<double>(heapEnd > heapBaseline ? heapEnd - heapBaseline : 0);
        state.counters["divergent_steps"] = static_cast<double>(divergent);
        state.counters["first_divergent_step"] = static_cast<double>(firstDivergent);
        state.counters["rss_growth_KiB"] = static_cast<double>(end > baseline ? end - baseline : 0);
        state.counters["rss_end_KiB"] = static_cast<double>(end);
        if (divergent != 0) {
            const std::string text = "replay diverged at step " + std::to_string(firstDivergent);
            state.SkipWithError(text.c_str());
            return;
        }
        if (heapEnd > heapBaseline + bench::kHeapSlackKiB) {
            const std::string text = "live heap grew by " + std::to_string(heapEnd - heapBaseline) + " KiB";
            state.SkipWithError(text.c_str());
            return;
        }
        if (!replayed.s().errors().empty()) {
            state.SkipWithError(("the replay reported: " + replayed.s().errors().front()).c_str());
            return;
        }
    }
}
BENCHMARK(BM_ReplayLongRecordingAcrossTheGame)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace velmora::debug
