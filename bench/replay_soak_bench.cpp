#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/session_port.h"
#include "app/session_recording.h"
#include "bench/memory_use.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using bench::kHeapSlackKiB;
using bench::liveHeapKiB;
using bench::residentKiB;

// A session on the synthetic installation with the saved game loaded, stepped the way the
// game view steps it: game time, input mask, Escape and pause button, then one step.
struct SoakSession {
    testfix::SyntheticSession synthetic;
    SessionPort port{*synthetic.session};

    bool start(std::string& error) { return port.loadSlot(0, error); }

    FrameDigest step(const RecordedFrame& f) {
        port.setGameTime(f.timeMs);
        port.inputQueue().assign(16, f.inputMask);
        port.setEscape(f.escape);
        port.setPauseButton(f.pauseButton);
        port.frame(f.dt);
        FrameDigest d;
        const game::GameSession& s = *synthetic.session;
        d.randState = s.random.state;
        d.area = static_cast<std::uint32_t>(s.slots.activeArea);
        if (const game::Perso* p = port.player()) {
            d.x = p->position[0];
            d.y = p->position[1];
            d.z = p->position[2];
            d.yaw = p->heading;
        }
        return d;
    }
};

// The scripted input of step n, over and over, one step a thirtieth of a second: walk for
// 240 steps, turn left on the spot for 30 (90 degrees), walk 240, turn right while walking
// for 90; the synthetic player walks on the forward key and turns on the arrows.
RecordedFrame scriptedFrame(std::uint32_t n) {
    RecordedFrame f;
    f.dt = 1.0f;
    f.timeMs = n * 33u;
    const std::uint32_t phase = n % 600u;
    constexpr std::uint32_t kForward = 0x04, kLeft = 0x01, kRight = 0x02;
    if (phase < 240u || (phase >= 270u && phase < 510u)) {
        f.inputMask = kForward;
    } else if (phase < 270u) {
        f.inputMask = kLeft;
    } else {
        f.inputMask = kForward | kRight;
    }
    return f;
}

// A long recorded run replayed step by step: the walk is recorded into a trace, read back
// and replayed into a second session, whose digest must equal the recorded one after every
// step; the memory the replay holds must stay flat. Reports the divergent steps (must be 0)
// and the growth of the live heap and of the resident set from a tenth of the replay to its
// end.
void BM_ReplayLongRecording(benchmark::State& state) {
    const auto steps = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        testkit::TempDir dir;
        std::string error;
        {
            SoakSession recorded;
            if (!recorded.start(error)) {
                state.SkipWithError(("saved game 0: " + error).c_str());
                return;
            }
            RecordHeader header;
            header.engine = "velmora_bench";
            header.slot = 0;
            auto recorder = SessionRecorder::create(dir.path(), header);
            if (!recorder) {
                state.SkipWithError(recorder.error().message.c_str());
                return;
            }
            // The run must exercise something: a player who walks, and the area loaded.
            std::uint64_t moves = 0, draws = 0;
            FrameDigest previous;
            for (std::uint32_t n = 1; n <= steps; ++n) {
                const RecordedFrame f = scriptedFrame(n);
                if (!recorder.value().beginFrame(n, f)) {
                    state.SkipWithError("the recording could not be written");
                    return;
                }
                const FrameDigest d = recorded.step(f);
                if (n > 1 && (d.x != previous.x || d.z != previous.z)) ++moves;
                if (n > 1 && d.randState != previous.randState) ++draws;
                previous = d;
                recorder.value().endFrame(d);
            }
            state.counters["steps_with_player_moving"] = static_cast<double>(moves);
            state.counters["steps_with_random_draws"] = static_cast<double>(draws);
            if (recorded.port.player() == nullptr || moves == 0) {
                state.SkipWithError("the recorded run has no walking player");
                return;
            }
        }

        auto recording = SessionRecording::load(dir.path());
        if (!recording) {
            state.SkipWithError(recording.error().message.c_str());
            return;
        }
        SoakSession replayed;
        if (!replayed.start(error)) {
            state.SkipWithError(("saved game 0: " + error).c_str());
            return;
        }
        std::uint64_t divergent = 0, firstDivergent = 0, baseline = 0, heapBaseline = 0;
        for (std::uint32_t n = 1; n <= steps; ++n) {
            const FrameDigest d = replayed.step(recording.value().frame(n));
            const auto expected = recording.value().digest(n);
            if (!expected || !sameDigest(*expected, d)) {
                if (divergent++ == 0) firstDivergent = n;
            }
            if (n == steps / 10) {
                baseline = residentKiB();
                heapBaseline = liveHeapKiB();
            }
        }
        const std::uint64_t end = residentKiB();
        const std::uint64_t heapEnd = liveHeapKiB();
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
        // Flat: nothing the steps keep may grow with the run's length, so the live heap at the
        // end is the one of a tenth of the way in, give or take some allocator rounding. (The
        // resident set is reported too, but a sanitizer's quarantine of freed blocks makes it
        // grow where nothing leaks.)
        if (heapEnd > heapBaseline + kHeapSlackKiB) {
            const std::string text = "live heap grew by " + std::to_string(heapEnd - heapBaseline) + " KiB";
            state.SkipWithError(text.c_str());
            return;
        }
    }
}
BENCHMARK(BM_ReplayLongRecording)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace velmora::debug
