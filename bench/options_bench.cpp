/*
 * Times the options screen on its fullest binding page. openFullestPage sets the instance's slot
 * code, initialises the screen, enters the controls page, selects position 1 in the entry list and
 * then switches to that page. One benchmark re-enters the page each iteration; the other draws it
 * through drawInstance, with a pre-draw hook that hands each element to runPreDrawHook.
 * KeyboardHost reports slot 29 as the only slot present.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "game/screens/options_screen.h"
#include "game/ui/key_names.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_predraw_hooks.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora {
namespace {

constexpr std::uint32_t kFullestPage = 0x4DD778;  // sixteen entries with the keyboard

// Opens the options screen from the start menu and goes to the binding page of
// configuration 2 with the keyboard chosen.
class KeyboardHost : public game::OptionsScreen::Host {
public:
    // Every slot other than 29 reads as absent.
    bool slotPresent(int slot) override { return slot == 29; }
};

void openFullestPage(game::ui::System& system, game::OptionsScreen& screen, game::ui::Instance& instance) {
    // Slot code 35 is set before initialize. The draw benchmark gives hooks.slotCode the same 35,
    // so its hooks see the same slot as the instance.
    instance.slotCode = 35;
    screen.initialize(instance);
    system.switchClass(instance, system.classAt(game::OptionsScreen::kControlsPage));
    // The selection is set after the controls page is entered and before the switch to the binding
    // page.
    system.widgets[static_cast<std::size_t>(screen.entryList)].selectedPosition = 1;
    system.switchClass(instance, system.classAt(kFullestPage));
}

// Entering the fullest page: every entry read from the settings and configured.
void BM_OptionsEnterFullestPage(benchmark::State& state) {
    game::ui::System system;
    KeyboardHost host;
    game::OptionsScreen screen(system, host);
    game::ui::Instance instance;
    openFullestPage(system, screen, instance);
    // The class index is looked up once, outside the timed loop.
    const int page = system.classAt(kFullestPage);
    for (auto _ : state) {
        screen.enterPage(instance, page);
        benchmark::DoNotOptimize(screen.records.data());
    }
}
BENCHMARK(BM_OptionsEnterFullestPage)->Unit(benchmark::kMicrosecond);

// The fullest options page drawn as the session draws it at 1280 x 960: every entry's
// label and key names through the entries' hook.
void BM_DrawFullestOptionsPage(benchmark::State& state) {
    game::ui::System system;
    KeyboardHost host;
    game::OptionsScreen screen(system, host);
    game::ui::Instance instance;
    openFullestPage(system, screen, instance);
    game::FontSet fonts = game::testing::makeTestFonts({{'J', 20}, {'S', 20}, {'C', 16}});
    game::TextSurface plane;
    plane.width = 1280;
    plane.height = 960;
    plane.pixels.assign(static_cast<std::size_t>(plane.width) * plane.height, 0u);
    game::ui::TextObject texts;
    // Each entry text is followed by a NUL, so "[Entry 0]" takes 10 bytes and the 90 texts sit
    // back to back as terminated strings.
    for (int n = 0; n < 90; ++n) texts.bytes += "[Entry " + std::to_string(n) + "]" + '\0';
    game::ui::UiHookState hooks;
    hooks.system = &system;
    hooks.slotCode = 35;
    // These hooks hold the screen by reference; screen lives until the function returns.
    hooks.optionField = [&screen](int r, int c) { return screen.optionField(r, c); };
    hooks.bindingDisplayMode = screen.deviceMode();
    // A fresh KeyNameHost with language 9 is built for every key name looked up.
    hooks.keyName = [](int device, std::uint32_t code) {
        game::KeyNameHost names;
        names.language = 9;
        return game::keyNameFromScanCode(device, code, names);
    };
    hooks.deviceNames = [&screen](int r) { return screen.displayNames(r); };
    render::Ui2dList list;
    std::int64_t unhandled = 0;
    for (auto _ : state) {
        list.clear();
        // A new env is built each iteration. The hook below captures it by reference, so it passes
        // the current iteration's env to runPreDrawHook.
        game::ui::UiDrawEnv env;
        env.text.fonts = &fonts;
        env.text.width = 1280;
        env.text.height = 960;
        env.text.surface = &plane;
        env.text.texts = &texts;
        env.target = &list;
        env.fade = 200;
        env.preDrawHook = [&](std::uint32_t id, game::ui::UiElementView& view, game::ui::PagePosition position) {
            // runPreDrawHook returning false counts as an unhandled element.
            if (!game::ui::runPreDrawHook(id, view, position, env, hooks)) ++unhandled;
        };
        game::ui::drawInstance(system, instance, env);
        benchmark::DoNotOptimize(list.nodes.size());
    }
    // After the loop, any unhandled element marks the run as an error instead of leaving a plain
    // timing.
    if (unhandled != 0) state.SkipWithError("an entry hook was not handled");
}
BENCHMARK(BM_DrawFullestOptionsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
