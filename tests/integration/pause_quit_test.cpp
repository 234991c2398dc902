// The pause screen's quit, confirmed, ends the game in play wherever the player was: the
// title comes back with nothing running behind it, and a new game started from it plays.

#include <gtest/gtest.h>

#include <functional>

#include "tests/integration/game_route.h"
#include "tests/integration/vehicle_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using route::idle;
using route::press;

// Escape, then the second entry (quit) and the confirmation's first entry (yes).
void quitFromThePause(PlayedSession& g) {
    route::key(g, 0, true);
    route::idle(g, 12);
    press(g, route::keys::kDown, 3);
    press(g, route::keys::kReturn, 3);
    press(g, route::keys::kUp, 3);
    press(g, route::keys::kReturn, 3);
}

TEST(PauseQuit, TheConfirmedQuitBringsTheTitleBackWhereverThePlayerWas) {
    struct Case {
        const char* where;
        std::function<bool(PlayedSession&)> reach;
    };
    const Case cases[] = {
        {"walking in the hall", [](PlayedSession& g) { return g.walkTo(-300.0f, -500.0f, 30.0f, 200); }},
        {"in the guide's dialogue", [](PlayedSession& g) { return route::reachGuideCorner(g); }},
        {"in the arena's fight",
         [](PlayedSession& g) { return route::walkIntoYard(g) && route::enterArena(g); }},
        {"flying the vehicle",
         [](PlayedSession& g) {
             if (!route::walkIntoYard(g) || !vehicle_route::takeTheControlsInTheYard(g).driving) return false;
             vehicle_route::fly(g, syn::kForwardInput, 20);
             return g.s().sliderDrive->on;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        PlayedSession g;
        ASSERT_TRUE(route::startNewGameFromMenu(g));
        ASSERT_TRUE(c.reach(g));
        game::GameSession& s = g.s();
        quitFromThePause(g);
        idle(g, 5);

        EXPECT_FALSE(route::screenOpen(g, route::kPauseScreen));
        EXPECT_TRUE(route::screenOpen(g, route::kStartMenuScreen)) << "the title's menu";
        EXPECT_EQ(s.interfaceScreens->slotClassAddress(route::kStartMenuScreen), game::GameSession::kStartMenuMainPage);
        EXPECT_EQ(g.player(), nullptr) << "nothing plays behind the title";
        EXPECT_FALSE(s.sceneLoaded());
        EXPECT_EQ(s.updater.pauseFlags, 0);
        EXPECT_EQ(s.dialogue.dialog, nullptr);
        EXPECT_FALSE(s.shooter.active);
        EXPECT_EQ(s.loop->cinematicScene, 0);
        EXPECT_FALSE(s.sliderDrive->on);
        EXPECT_EQ(s.crowd->cameraIndex, -1) << "no vehicle of the game that ended";
        // Only the title's menu and its options companion stay open.
        for (const game::I2dScreens::Instance& instance : s.interfaceScreens->instances) {
            EXPECT_TRUE(instance.slotCode == route::kStartMenuScreen || instance.companion != 0) << instance.slotCode;
        }

        // The title plays a new game as at the program's start: the player in the hall at
        // the scenario's start, walking on the forward key.
        const std::uint32_t games = s.newGamesStarted;
        idle(g, 24);                                         // the title comes into view
        press(g, route::keys::kReturn, route::kMenuPause);  // new game: the name field
        route::type(g, "Tess");
        press(g, route::keys::kReturn, route::kMenuPause);
        press(g, route::keys::kReturn, route::kMenuPause);
        for (int i = 0; i < 60 && g.player() == nullptr; ++i) route::key(g, 0);
        idle(g, 5);
        ASSERT_NE(g.player(), nullptr) << "the new game's player";
        EXPECT_EQ(s.newGamesStarted, games + 1);
        EXPECT_EQ(s.gameName, "Tess");
        EXPECT_EQ(g.player()->mode, 1);
        EXPECT_NEAR(g.player()->position[0], syn::kStartPoint.x, 1.0f);
        EXPECT_NEAR(g.player()->position[2], syn::kStartPoint.z, 1.0f);
        const auto from = g.player()->position;
        for (int i = 0; i < 20; ++i) route::key(g, syn::kForwardInput);
        EXPECT_GT(std::hypot(g.player()->position[0] - from[0], g.player()->position[2] - from[2]), 60.0f);
        EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    }
}

}  // namespace
}  // namespace velmora::integration
