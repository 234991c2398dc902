#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "game/screens/start_menu.h"

namespace velmora {
namespace {

// A saved-games file with every slot used, by 16 players: the names the load list groups.
class FullFileHost : public game::StartMenu::Host {
public:
    bool loadSlotNames(std::array<std::string, game::StartMenu::kSlotCount>& names) override {
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = "Player " + std::to_string(i % 16);
        return true;
    }
};

// Opening the load list on a full saved-games file: the names and details reloaded and the
// players counted, as on every entry to the page.
void BM_StartMenuLoadListOnAFullFile(benchmark::State& state) {
    game::ui::System system;
    FullFileHost host;
    std::int32_t result = -1;
    game::StartMenu menu(system, host, result);
    game::ui::Instance instance;
    instance.slotCode = 29;
    instance.focus = 1;
    menu.initialize(instance);
    for (auto _ : state) {
        system.switchClass(instance, menu.ids.savesPage);
        benchmark::DoNotOptimize(menu.nameCount);
        system.switchClass(instance, menu.ids.mainPage);
    }
    if (menu.nameCount != 16) state.SkipWithError("the load list did not count the players");
}
BENCHMARK(BM_StartMenuLoadListOnAFullFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
