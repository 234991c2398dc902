#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/screens/i2d_screens.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora {
namespace {

// One step of the screen manager with the multiplan and the pause screen over it, held
// input flickering so that the engine runs its menu input on every other step.
void BM_ScreenStepTwoOpen(benchmark::State& state) {
    game::CharacterGlobals globals;
    game::I2dScreens::Host host;
    game::I2dScreens screens(globals, host, nullptr, nullptr, nullptr);
    screens.open(2, -1, -1);
    screens.open(31, -1, -1);
    std::uint32_t clock = 0;
    std::uint32_t step = 0;
    for (auto _ : state) {
        globals.inputEvents = (step++ & 1) != 0 ? game::ui::kInputDown : 0u;
        screens.pollInput();
        clock += 33;
        screens.update(clock);
        benchmark::DoNotOptimize(screens.instances.data());
    }
    if (screens.instances.size() != 2) state.SkipWithError("a screen closed during the benchmark");
}
BENCHMARK(BM_ScreenStepTwoOpen)->Unit(benchmark::kMicrosecond);

// The pause page drawn as the session draws it at 1280 x 960, its texts laid out with
// block fonts into a text plane.
void BM_DrawPausePage(benchmark::State& state) {
    game::CharacterGlobals globals;
    game::I2dScreens::Host host;
    game::I2dScreens screens(globals, host, nullptr, nullptr, nullptr);
    screens.open(31, -1, -1);
    game::FontSet fonts = game::testing::makeTestFonts({{'J', 20}, {'C', 16}});
    game::TextSurface plane;
    plane.width = 1280;
    plane.height = 960;
    plane.pixels.assign(static_cast<std::size_t>(plane.width) * plane.height, 0u);
    game::ui::TextObject texts{std::string("PAUSE\0RESUME\0QUIT\0YES\0NO\0", 25)};
    render::Ui2dList list;
    for (auto _ : state) {
        list.clear();
        game::ui::UiDrawEnv env;
        env.text.fonts = &fonts;
        env.text.width = 1280;
        env.text.height = 960;
        env.text.surface = &plane;
        env.text.texts = &texts;
        env.target = &list;
        env.screenImage = 32;
        env.fade = 200;
        game::ui::drawInstance(screens.system, screens.instances[0], env);
        benchmark::DoNotOptimize(list.nodes.size());
    }
}
BENCHMARK(BM_DrawPausePage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
