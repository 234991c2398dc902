// The hall's follow camera takes over from the door's scene camera on a new game.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/characters/camera_system.h"
#include "tests/integration/played_session.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// The door's scene (about 90 steps) and the camera's move from it (30 ticks) are over.
constexpr int kDoorSceneSteps = 130;

float horizontal(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

// The hall's follow camera as its record binds it to the player: the target at the chest,
// 40 inches above the feet; the eye 70 inches above them and 180 behind, on the far side
// from `ahead`. The player's position is at its hips, kHipHeight above the feet; the
// world's y grows downward.
void expectFollowing(const game::CameraSystem& camera, const game::Perso& player, const std::array<float, 3>& ahead,
                     const std::string& when) {
    SCOPED_TRACE(when);
    const auto& at = player.position;
    const float feet = at[1] + syn::kHipHeight;
    EXPECT_LT(horizontal(camera.viewTarget, at), 5.0f) << "the camera looks at the player";
    EXPECT_NEAR(feet - camera.viewTarget[1], 40.0f, 5.0f) << "at its chest";
    EXPECT_NEAR(horizontal(camera.viewEye, at), 180.0f, 10.0f) << "from 180 inches away";
    EXPECT_NEAR(feet - camera.viewEye[1], 70.0f, 8.0f) << "and 70 up";
    const float behind =
        (camera.viewEye[0] - at[0]) * (ahead[0] - at[0]) + (camera.viewEye[2] - at[2]) * (ahead[2] - at[2]);
    EXPECT_LT(behind, 0.0f) << "behind the player";
}

TEST(HallCamera, OnceTheDoorsSceneIsOverTheHallsCameraFollowsThePlayer) {
    PlayedSession g;
    g.s().start();
    g.steps(kDoorSceneSteps);
    ASSERT_NE(g.player(), nullptr);
    const game::CameraSystem& camera = *g.s().cameraSystem;
    const std::array<float, 3> start = g.player()->position;
    // Facing +z at the start: the point ahead is where the walk below goes.
    expectFollowing(camera, *g.player(), {start[0], start[1], start[2] + 100.0f}, "standing where the game starts");

    g.steps(20, syn::kForwardInput);
    g.steps(30);  // the eye's easing catches up
    const std::array<float, 3> walked = g.player()->position;
    ASSERT_GT(horizontal(walked, start), 200.0f) << "the player walked";
    const std::array<float, 3> ahead = {2.0f * walked[0] - start[0], walked[1], 2.0f * walked[2] - start[2]};
    expectFollowing(camera, *g.player(), ahead, "after a walk");
    EXPECT_TRUE(g.s().errors().empty());
}

}  // namespace
}  // namespace velmora::integration
