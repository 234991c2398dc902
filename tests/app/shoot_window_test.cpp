// The shooting screen in the game view's window: once a fight has started, the screenshot
// shows the crosshair at the frame's centre, the ammunition count and, for the player the
// installation rides in a mech, the mech screen's picture around the view.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "game/combat/shooter.h"
#include "game/ui/ui_tables.h"
#include "tests/app/game_window.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_shootscreen.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;


// The elements that show the ammunition count: the on-foot screen's counter and the mech
// screen's crosshair.
constexpr std::size_t kOnFootCounter = 199;
constexpr std::size_t kMechCounter = 206;

class ShootWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = game_window::windowUnavailable(app, "shoot", 640, 480)) GTEST_SKIP() << *why;
    }
    void TearDown() override { app.shutdown(); }

    AppWindow app;
    testkit::TempDir dir;
};

TEST_F(ShootWindow, AFightShowsTheCrosshairAndTheAmmunitionCount) {
    testkit::SyntheticInstall().writeTo(dir.path() / "game");
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, 5u);
    ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", syn::kSavedSlot, "", true, false)) << view.statusText;
    ASSERT_TRUE(view.renderersReady) << view.statusText;
    view.advance(5);
    game::GameSession& s = *view.session;
    ASSERT_NE(s.persos.player(), nullptr);

    // The fight starts as a script starts it, and the shooting mode hands over a count.
    vm::TagContext context{};
    auto started = s.shooter.startSpawnSearch(vm::TagWorldCall{80, context, s.vm, {-1, 0, 0, 0}});
    ASSERT_TRUE(started.ok()) << started.error().message;
    const bool mech = s.pendingSceneRelease == game::Shooter::kMechScreen;
    ASSERT_TRUE(mech || s.pendingSceneRelease == game::Shooter::kOnFootScreen);
    s.shooter.showAmmunition(88);
    view.advance(10);
    ASSERT_TRUE(s.shootScreenVisible) << "the fight camera is live";

    const std::filesystem::path path = dir.path() / "shoot.bmp";
    ASSERT_TRUE(view.saveScreenshot(path.string(), 640, 480)) << view.lastError();
    auto parsed = formats::parseBmp(testkit::readFileBytes(path));
    ASSERT_TRUE(parsed.ok());
    const formats::Bitmap& picture = parsed.value();
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    auto pixel = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * 640 + x]; };
    auto near = [](std::uint32_t p, int red, int green, int blue, int tolerance) {
        return std::abs(int(p & 0xFF) - red) <= tolerance && std::abs(int((p >> 8) & 0xFF) - green) <= tolerance &&
               std::abs(int((p >> 16) & 0xFF) - blue) <= tolerance;
    };

    // The crosshair: white bars 2 pixels wide, 4 to 12 pixels from the centre on each side.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{320, 248}, {319, 232}, {328, 240}, {312, 239}}) {
        EXPECT_TRUE(near(pixel(x, y), 255, 255, 255, 8)) << x << "," << y;
    }

    // The count: its glyphs' full-ink pixels in the counter's colour inside its rectangle,
    // and none of that colour in the same band further right.
    const game::ui::ElementDisplay& counter = game::ui::kElementDisplay[mech ? kMechCounter : kOnFootCounter];
    const auto countIn = [&](int left, int right) {
        int found = 0;
        for (int y = counter.y; y < counter.y + counter.height; ++y) {
            for (int x = left; x < right; ++x) found += near(pixel(x, y), counter.red, counter.green, counter.blue, 24) ? 1 : 0;
        }
        return found;
    };
    EXPECT_GT(countIn(counter.x, counter.x + counter.width), 12);
    EXPECT_EQ(countIn(counter.x + counter.width + 40, counter.x + 2 * counter.width + 40), 0);

    // The mech screen's picture: its frame at the edges, the world seen through its middle.
    if (mech) {
        const auto& frame = syn::kMecaFrameColour;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 240}, {635, 240}, {320, 4}, {320, 475}}) {
            EXPECT_TRUE(near(pixel(x, y), frame[0], frame[1], frame[2], 12)) << x << "," << y;
        }
        EXPECT_FALSE(near(pixel(160, 120), frame[0], frame[1], frame[2], 12));
    }
    view.shutdown();
}

}  // namespace
}  // namespace velmora::debug
