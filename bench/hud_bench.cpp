/*
 * Times one HUD frame of a two-fighter duel. A Hud calls back into its Host, and BenchHost draws
 * each gauge, swim timer, panel and particle view into one 2D list through hud_draw. The loop
 * clears the list before each frame, so only the latest frame's nodes are ever held.
 */
#include <benchmark/benchmark.h>

#include "core/game_random.h"
#include "game/screens/hud.h"
#include "game/screens/hud_draw.h"
#include "render/ui2d_list.h"

namespace velmora {
namespace {

// The session's side of the display as it stands in a duel: both fighters' gauges and their
// particles drawn into the frame's 2D list at 1280 x 960.
struct BenchHost : game::Hud::Host {
    // screen() returns this same value on every call, and every draw call below receives it too.
    game::Hud::Screen out{1280, 960, 0, 1280, 960, 0, 0};
    game::hud_draw::Resources resources;
    render::Ui2dList list;
    int clock = 0;
    BenchHost() {
        // The strip size and the three loaded flags are set here, before anything reads resources.
        resources.stripWidth = 30;
        resources.stripHeight = 200;
        resources.leftStripLoaded = resources.rightStripLoaded = resources.barStripLoaded = 1;
    }
    game::Hud::Screen screen() override { return out; }
    int elapsedTime() override { return clock; }
    // Character 0 gets 150 and any other character gets 60, whatever the second argument, so the
    // two gauges drawn for characters 0 and 1 show different values.
    int stat(int character, int) override { return character == 0 ? 150 : 60; }
    bool hasPlayer() override { return true; }
    void drawGauge(const game::Hud::GaugeView& v) override {
        // Gauge 0 is drawn left-aligned and any other gauge right-aligned. The anchor goes back to
        // centred afterwards, so the timer, panels and particles are drawn centred.
        list.anchor = v.gauge != 0 ? render::Ui2dList::kRightAligned : render::Ui2dList::kLeftAligned;
        game::hud_draw::drawGauge(out, v, resources, list);
        list.anchor = render::Ui2dList::kCentred;
    }
    void drawSwimTimer(const game::Hud::SwimTimerView& v) override {
        game::hud_draw::drawSwimTimer(out, v, resources, list);
    }
    void drawPanels(const game::Hud::PanelsView& v) override {
        game::hud_draw::drawPanels(out, v, resources, list, game::TextLayoutHost{});
    }
    void drawParticle(const game::Hud::ParticleView& v) override { game::hud_draw::drawParticle(v, list); }
};

void BM_HudDuelStep(benchmark::State& state) {
    BenchHost host;
    GameRandom random;
    random.srand(7);
    game::Hud hud;
    hud.host = &host;
    hud.random = &random;
    hud.phasePeriod = 30;
    hud.initializeGauges();
    host.clock = 10000;  // past the panels' four seconds: gauges and particles only
    for (auto _ : state) {
        // Without this clear, nodes would pile up across iterations and each frame would cost more
        // than the one before.
        host.list.clear();
        hud.drawCharacterGauges(0, 1);
        benchmark::DoNotOptimize(host.list.nodes.data());
    }
}
BENCHMARK(BM_HudDuelStep);

}  // namespace
}  // namespace velmora
