#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "formats/ctl.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// Fills free character slots with walking guides on a grid over the hall, each with its own
// walker on the installation's move graph, until `total` characters (the player included)
// are in the game. False when the installation or the slots do not allow it.
bool addWalkers(PlayedSession& g, int total) {
    game::GameSession& s = g.s();
    auto bytes = s.files.read("ANIMS/KAEL.CTL");
    if (!bytes) return false;
    auto parsed = formats::parseCtl(bytes.value());
    if (!parsed) return false;
    const auto graph = std::make_shared<const formats::CtlFile>(std::move(parsed.value()));
    const std::int32_t entry = s.graph.findEntry(syn::kHall);
    int count = 0;
    for (std::size_t i = 0; i < s.persos.persos.size(); ++i) {
        if (s.persos.persos[i].state != game::kPersoFree) ++count;
    }
    for (std::size_t i = 0; i < s.slots.characterIds.size() && count < total; ++i) {
        if (s.slots.characterIds[i] != -1) continue;
        const auto slot = static_cast<std::int32_t>(i);
        s.slots.characterIds[i] = syn::kGuideId;
        if (!s.persos.load(slot, "MIRA.3DO", entry)) return false;
        const float x = -800.0f + 160.0f * static_cast<float>(count % 10);
        const float z = -100.0f + 80.0f * static_cast<float>(count / 10);
        s.persos.setPosition(slot, {x, 0.0f, z}, 0.0f);
        s.persos.attach(slot);
        s.persos.activate(slot);
        if (!s.updater.startControl(slot, graph, false)) return false;
        s.persos.persos[i].mode = 1;
        ++count;
    }
    return count == total;
}

// One game step of a started game on the synthetic installation while the player walks
// and turns, with the start's two characters (the player and the guide the hall spawns)
// and with 100 characters in the hall.
void BM_GameRunStep(benchmark::State& state) {
    PlayedSession g;
    g.recording = false;
    g.s().start();
    route::settle(g);
    if (!addWalkers(g, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the characters could not be placed");
        return;
    }
    static constexpr std::array<std::uint32_t, 4> kWords = {syn::kForwardInput, syn::kTurnLeftInput,
                                                             syn::kForwardInput, syn::kTurnRightInput};
    std::uint64_t n = 0;
    for (auto _ : state) {
        // Thirty steps of each, round a loop in the middle of the hall.
        g.step(kWords[(n / 30) % kWords.size()]);
        ++n;
    }
    benchmark::DoNotOptimize(g.player());
}
BENCHMARK(BM_GameRunStep)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

// An area loaded into the free scene slot through its nine loading steps, pumped as the
// game pumps them, and released again.
void BM_AreaLoad(benchmark::State& state) {
    PlayedSession g;
    g.recording = false;
    g.s().start();
    route::settle(g);
    game::GameSession& s = g.s();
    const std::int32_t slot = 1 - s.slots.activeSlot;
    for (auto _ : state) {
        auto loaded = s.slots.loadArea(syn::kYard, slot);
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            return;
        }
        bool done = false;
        for (int pump = 0; pump < 64 && !done; ++pump) {
            auto step = s.slots.loadSlotAsync(slot);
            if (!step) {
                state.SkipWithError(step.error().message.c_str());
                return;
            }
            done = step.value();
            s.fileQueue.loadDuringFrame();
        }
        if (!done) {
            state.SkipWithError("the yard did not finish loading");
            return;
        }
        s.slots.release(slot);
    }
}
BENCHMARK(BM_AreaLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::integration
