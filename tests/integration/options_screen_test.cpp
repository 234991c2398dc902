// The options screen in a running game: opened beside the start menu that replaces the
// pause screen, its entries are drawn by their hook from the screen's own records and texts.
#include <gtest/gtest.h>

#include <variant>

#include "tests/integration/played_session.h"

namespace velmora::integration {
namespace {

constexpr std::int32_t kPause = 31;
constexpr std::int32_t kStartMenu = 29;
constexpr std::int32_t kOptions = 35;

void play(PlayedSession& g, bool escape = false) {
    g.s().updater.inputEvents = 0;
    g.s().updater.pauseRequest = escape ? 1 : 0;
    g.s().world.clockNow += 33;
    g.step(0);
}

int textBlits(const game::GameSession& s) {
    int n = 0;
    for (const render::Ui2dList::Node& node : s.frameList.insertionOrder()) {
        if (std::holds_alternative<render::Ui2dTextBlit>(node.command)) ++n;
    }
    return n;
}

TEST(OptionsScreen, TheEntriesAreDrawnWithTheirLabelsAndValues) {
    PlayedSession g;
    g.s().start();
    g.s().uiDrawingEnabled = true;
    play(g, true);
    game::I2dScreens& screens = *g.s().interfaceScreens;
    ASSERT_TRUE(screens.slotPresent(kPause));
    ASSERT_TRUE(screens.open(kStartMenu, -1, -1));
    ASSERT_FALSE(screens.slotPresent(kPause));
    ASSERT_TRUE(screens.slotPresent(kOptions));
    // Beside the menu's main page the options screen is out of sight; the menu's options
    // page slides it in.
    for (game::I2dScreens::Instance& i : screens.instances) {
        if (i.slotCode == kStartMenu) screens.system.switchClass(i, screens.startMenu->ids.optionsPage);
    }
    for (int i = 0; i < 20; ++i) play(g);  // the page slides in
    g.s().buildUiFrame();
    const int main = textBlits(g.s());
    EXPECT_EQ(g.s().unhandledHookCounts.count("preDraw 0x00493380"), 0u);

    // The display page: eight entries with a label, six of them with a value beside it
    // (the device list names the session's graphics device only once it has one).
    game::ui::Instance* instance = nullptr;
    for (game::I2dScreens::Instance& i : screens.instances) {
        if (i.slotCode == kOptions) instance = &i;
    }
    ASSERT_NE(instance, nullptr);
    screens.system.switchClass(*instance, screens.system.classAt(game::OptionsScreen::kDisplayPage));
    for (int i = 0; i < 20; ++i) play(g);
    g.s().buildUiFrame();
    const int display = textBlits(g.s());
    EXPECT_GE(display, main + 5) << "labels and values of the display page";
    EXPECT_GE(main, 7) << "the main page's seven titles";
}

}  // namespace
}  // namespace velmora::integration
