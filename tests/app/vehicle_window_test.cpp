// The player's flying vehicle in the game view's window: called to the yard's lane,
// boarded, and flown with the forward key, the camera behind it.

#include "game/session/screen_host.h"
#include "tests/app/yard_window.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;

TEST_F(YardWindow, TheFlyingVehicleIsSeenFromBehindWhileItFlies) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1600.0f));
    game::GameSession& s = *view.session;
    ASSERT_TRUE(s.screenHost->callSliderToPosition(s.persos.player()->position));
    for (int i = 0; i < 600 && s.crowd->cameraState() == 2; ++i) view.step(0);
    ASSERT_EQ(s.crowd->cameraState(), 1);
    const game::PasserSystem::Slot& vehicle = *s.crowd->cameraSlot();
    ASSERT_TRUE(yard_window::walkTo(view, vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400));
    ASSERT_TRUE(s.characterHost.actionNearby(*s.persos.player()));
    ASSERT_TRUE(s.characterHost.prepareSlider(*s.persos.player()));
    ASSERT_TRUE(s.screenHost->startCameraFollow());
    const float startX = s.sliderDrive->position[0];
    for (int i = 0; i < 24; ++i) yard_window::hold(view, yard_window::syn::kForwardInput);
    ASSERT_TRUE(s.sliderDrive->on);
    EXPECT_GT(s.sliderDrive->position[0] - startX, 100.0f) << "the forward key flies it";
    EXPECT_EQ(s.cameraSystem->live().mode, 8) << "the vehicle's camera";

    Picture flying;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "flying.bmp", flying)) << view.lastError();
    ASSERT_EQ(flying.width, 640u);
    // The camera rides behind and above the vehicle: its hull fills the lower middle of the
    // picture, under the horizon.
    int hull = 0;
    for (std::uint32_t y = 300; y < 480; ++y) {
        for (std::uint32_t x = 200; x < 360; ++x) hull += yard_window::figure(flying.at(x, y)) ? 1 : 0;
    }
    EXPECT_GT(hull, 160 * 180 / 2) << "the hull below the camera";
    view.shutdown();
}

}  // namespace
}  // namespace velmora::debug
