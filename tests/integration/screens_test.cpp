// The interface screens in a running game, driven as the game view drives the session:
// each step's input bits reach both the player and the screens, Escape raises the pause
// request, and the clock runs on.
#include <gtest/gtest.h>

#include "tests/integration/game_route.h"
#include "tests/integration/played_session.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

constexpr std::uint32_t kReturn = 0x10;  // validate in the pause's bindings
constexpr std::int32_t kPause = 31;
constexpr std::int32_t kBestTimes = 36;

void play(PlayedSession& g, std::uint32_t word, bool escape = false, std::int32_t ms = 33) {
    g.s().updater.inputEvents = word;
    g.s().updater.pauseRequest = escape ? 1 : 0;
    g.s().world.clockNow += ms;
    g.step(word);
}

float walked(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(b[0] - a[0], b[2] - a[2]);
}

TEST(PauseScreen, EscapeFreezesThePlayerAndReturnLetsTheWalkGoOn) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    game::Perso* player = g.player();
    ASSERT_NE(player, nullptr);
    game::I2dScreens& screens = *g.s().interfaceScreens;

    play(g, 0, true);
    ASSERT_TRUE(screens.slotPresent(kPause));
    EXPECT_EQ(g.s().updater.pauseFlags, 1);
    play(g, 0);
    const auto held = player->position;
    for (int i = 0; i < 30; ++i) play(g, syn::kForwardInput);
    EXPECT_EQ(walked(held, player->position), 0.0f) << "the forward key does not move a paused player";
    EXPECT_TRUE(screens.slotPresent(kPause));

    // Held forward moved the menu's selection (Up): back down to the first entry, resume.
    const game::ui::Widget& entries = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    for (int i = 0; i < 4 && entries.selectedPosition != 1; ++i) {
        play(g, 0);
        play(g, 0x8);
    }
    ASSERT_EQ(entries.selectedPosition, 1);
    play(g, 0);
    play(g, kReturn);
    play(g, 0);
    EXPECT_FALSE(screens.slotPresent(kPause));
    EXPECT_EQ(g.s().updater.pauseFlags, 0);
    const auto resumed = player->position;
    for (int i = 0; i < 30; ++i) play(g, syn::kForwardInput);
    EXPECT_GT(walked(resumed, player->position), 60.0f) << "the forward key walks the player again";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

TEST(PauseScreen, ThePausePageIsDrawnOverTheWorldWithItsTexts) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    g.s().uiDrawingEnabled = true;
    play(g, 0, true);
    play(g, 0);
    ASSERT_TRUE(g.s().interfaceScreens->slotPresent(kPause));
    g.s().buildUiFrame();
    int dimQuads = 0;
    int texts = 0;
    for (const render::Ui2dList::Node& node : g.s().frameList.insertionOrder()) {
        if (const auto* quad = std::get_if<render::Ui2dQuad>(&node.command)) {
            // The whole screen darkened, above every other screen's layers.
            if (node.layer == 12 && quad->x0 == 0 && quad->y0 == 0 && quad->x2 == 640 && quad->y2 == 480 &&
                quad->color0 == 0x64000000u) {
                ++dimQuads;
            }
        }
        if (std::holds_alternative<render::Ui2dTextBlit>(node.command)) ++texts;
    }
    EXPECT_EQ(dimQuads, 1);
    EXPECT_GE(texts, 3) << "the title and both entries";
    EXPECT_EQ(g.s().updater.worldBehindScreens, 1) << "the world stays drawn behind the page";
    EXPECT_EQ(g.s().unhandledHookCounts.count("DrawCloudOverlayHook"), 0u);
}

// A best time announced after a long time without screens stays its full ten seconds.
TEST(BestTimesScreen, AnAnnouncementAfterTwentyIdleSecondsStaysTenSeconds) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    for (int i = 0; i < 20; ++i) play(g, 0, false, 1000);
    g.s().characterHost.pauseForScreen(kBestTimes, -1, 2);
    ASSERT_TRUE(g.s().interfaceScreens->slotPresent(kBestTimes));
    for (int i = 0; i < 99; ++i) {
        play(g, 0, false, 100);
        ASSERT_TRUE(g.s().interfaceScreens->slotPresent(kBestTimes)) << "closed after " << (i + 1) * 100 << " ms";
    }
    play(g, 0, false, 100);
    play(g, 0, false, 100);
    EXPECT_FALSE(g.s().interfaceScreens->slotPresent(kBestTimes));
}

}  // namespace
}  // namespace velmora::integration
