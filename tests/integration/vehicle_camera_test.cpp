// Where the game's own camera stands at the player's flying vehicle, played by keys: once
// the called vehicle has parked, the follow camera comes round behind the player and stays
// there as he walks to it; set down by the vehicle, the player is seated in its hull under
// the camera that waits where it was put, gets out beside the hull, and once he has walked
// away from it the follow camera takes him from behind again.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "game/characters/collision_geometry.h"
#include "tests/integration/game_route.h"
#include "tests/integration/vehicle_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using vehicle_route::VehicleRoute;

// The follow camera's eye distance (the mode's eye offset) and the eye that the camera put
// down for the player leaving the vehicle: this far aside and this far up.
constexpr float kFollowDistance = 118.11024f;
constexpr float kWaitingAside = 39.370079f;
constexpr float kWaitingUp = 78.740158f;
// Beyond this distance from the waiting eye the follow camera takes over.
constexpr float kStrayDistance = 236.22047f;

// The published eye seen from the player: along the way he faces, to his side, and up
// (the world's y grows downward).
struct EyeFromPlayer {
    float ahead = 0.0f;
    float side = 0.0f;
    float up = 0.0f;
    float across = 0.0f;  // over the ground, in any direction
};

EyeFromPlayer eyeFromPlayer(PlayedSession& g) {
    const game::Perso& p = *g.player();
    const auto& eye = g.s().cameraSystem->viewEye;
    const float h = p.heading * 0.017453292f;
    const float fx = std::sin(h), fz = -std::cos(h);
    const float dx = eye[0] - p.position[0], dz = eye[2] - p.position[2];
    return {dx * fx + dz * fz, dx * fz - dz * fx, p.position[1] - eye[1], std::hypot(dx, dz)};
}

TEST(VehicleCamera, AfterTheCalledVehicleParksTheFollowCameraComesBehindThePlayerAndStays) {
    PlayedSession g;
    g.recording = false;
    ASSERT_TRUE(route::startInYard(g));
    ASSERT_TRUE(g.walkTo(0.0f, 1600.0f, 20.0f, 400));
    VehicleRoute r;
    vehicle_route::callTheVehicle(g, r);
    ASSERT_TRUE(r.parked);
    game::GameSession& s = g.s();
    const game::CameraSystem& camera = *s.cameraSystem;
    ASSERT_EQ(camera.live().mode, 0) << "the crowd gives the camera back to the player";
    ASSERT_TRUE(camera.transitionActive);

    // The move from the vehicle's camera never brings the eye near the player's body.
    float nearest = 1e9f;
    for (int i = 0; i < 61 && camera.transitionActive; ++i) {
        nearest = std::min(nearest, eyeFromPlayer(g).across);
        g.step(0);
    }
    ASSERT_FALSE(camera.transitionActive);
    EXPECT_GT(nearest, 100.0f) << "the eye passes the player at a distance";
    // Then it stands the mode's distance behind him, at the height of his hips.
    const EyeFromPlayer settled = eyeFromPlayer(g);
    EXPECT_NEAR(settled.ahead, -kFollowDistance, 1.0f) << "behind the player";
    EXPECT_NEAR(settled.side, 0.0f, 1.0f);
    EXPECT_NEAR(settled.up, 0.0f, 1.0f);

    // Walking up to the vehicle, he walks away from the eye, which follows behind him.
    const game::PasserSystem::Slot& vehicle = *s.crowd->cameraSlot();
    int walked = 0;
    float closest = 1e9f;
    float mostAhead = -1e9f;
    for (int i = 0; i < 400; ++i) {
        const game::Perso& p = *g.player();
        const float dx = vehicle.body[0] - p.position[0], dz = vehicle.body[2] - 90.0f - p.position[2];
        if (std::hypot(dx, dz) < 15.0f) break;
        const std::uint32_t word = PlayedSession::steer(PlayedSession::headingToward(dx, dz) - p.heading);
        g.step(word);
        if ((word & syn::kForwardInput) == 0) continue;
        ++walked;
        const EyeFromPlayer e = eyeFromPlayer(g);
        closest = std::min(closest, e.across);
        mostAhead = std::max(mostAhead, e.ahead);
    }
    ASSERT_GT(walked, 8) << "he walked to the vehicle";
    EXPECT_GT(closest, 100.0f) << "the eye stays off his body";
    EXPECT_LT(mostAhead, -60.0f) << "the eye stays behind him";
}

TEST(VehicleCamera, LeftByTheVehicleThePlayerStandsBesideItAndTheFollowCameraTakesHimFromBehind) {
    PlayedSession g;
    g.recording = false;
    const VehicleRoute taken = vehicle_route::takeTheControls(g);
    ASSERT_TRUE(taken.driving);
    VehicleRoute r;
    ASSERT_TRUE(vehicle_route::flyAndLeave(g, r));
    game::GameSession& s = g.s();
    const game::CameraSystem& camera = *s.cameraSystem;
    ASSERT_EQ(camera.live().mode, 17) << "the camera that waits where it is put";

    // The camera's eye, put down at the row's place from him, seated, stays there.
    for (int i = 0; i < 61 && camera.transitionActive; ++i) g.step(0);
    ASSERT_FALSE(camera.transitionActive);
    const std::array<float, 3> waiting = camera.viewEye;
    const EyeFromPlayer over = eyeFromPlayer(g);
    EXPECT_NEAR(over.up, kWaitingUp, 1.0f);
    EXPECT_NEAR(over.across, kWaitingAside, 1.0f);

    // Out: he steps clear of the hull on its boarding side (its own -x), under the eye that
    // keeps its place.
    g.step(syn::kActionInput);
    for (int i = 0; i < 12; ++i) {
        g.step(0);
        EXPECT_EQ(camera.viewEye, waiting) << "getting out, step " << i;
    }
    ASSERT_EQ(g.player()->mode, 1) << "out of the vehicle";
    const game::PasserSystem::Slot& vehicle = *s.crowd->cameraSlot();
    const game::Perso& p = *g.player();
    const std::array<float, 3> side = game::collision::transformVector({1.0f, 0.0f, 0.0f}, vehicle.orientation);
    const float dx = p.position[0] - vehicle.body[0], dz = p.position[2] - vehicle.body[2];
    EXPECT_LT(dx * side[0] + dz * side[2], -(syn::kVehicleWidth / 2.0f + 12.0f)) << "clear of the hull";
    EXPECT_LT(std::hypot(dx, dz), syn::kVehicleWidth) << "beside it";

    // Away, his back to the vehicle: the waiting eye keeps its place until he is far
    // enough, then the follow camera moves in behind him.
    const std::array<float, 3> exit = g.player()->position;
    int steps = 0;
    for (; steps < 400 && camera.live().mode == 17; ++steps) {
        EXPECT_EQ(camera.viewEye, waiting) << "step " << steps;
        const game::Perso& q = *g.player();
        const float wx = exit[0] - q.position[0], wz = exit[2] - 400.0f - q.position[2];
        g.step(PlayedSession::steer(PlayedSession::headingToward(wx, wz) - q.heading));
    }
    ASSERT_EQ(camera.live().mode, 0) << "the follow camera once he strayed";
    const game::Perso& q = *g.player();
    const float strayed = std::hypot(q.position[0] - waiting[0], q.position[1] - waiting[1], q.position[2] - waiting[2]);
    EXPECT_GT(strayed, kStrayDistance);
    for (int i = 0; i < 61 && camera.transitionActive; ++i) g.step(0);
    ASSERT_FALSE(camera.transitionActive);
    const EyeFromPlayer behind = eyeFromPlayer(g);
    EXPECT_NEAR(behind.ahead, -kFollowDistance, 1.0f) << "behind the player";
    EXPECT_NEAR(behind.side, 0.0f, 1.0f);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

}  // namespace
}  // namespace velmora::integration
