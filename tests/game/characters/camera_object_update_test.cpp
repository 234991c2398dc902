/*
 * Checks how CameraSystem updates its live CameraObject each step from what the scripted host
 * reports: characters, walls and floors, objects, track points, the duel rig and the scene camera.
 * A test sets up the host, changes mode with cut, setCameraMode or cutTo, steps, and then reads
 * the live object's eye, target, anchors, offsets, flags and collision state. The cases cover
 * easing shares, pivot angles, shakes, and wall push-out with its height blending. They also cover
 * transitions, binding kinds, and inputs that must not break an update, such as missing objects,
 * zero directions and non-finite angles. unsupportedCounts counts, under a name, each binding or
 * rig update that could not be carried out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/camera_system.h"
#include "tests/game/characters/camera_test_host.h"

namespace velmora::game {
namespace {

using namespace camera_flags;
using testing::cameraRequest;
using testing::ScriptedCameraHost;
using Vec3 = std::array<float, 3>;

// The eye's distance from the anchor once mode 0 settles, as asserted after cut(0). The push-out
// tests place walls as multiples of it.
constexpr float kFollowDistance = 118.11024f;
// Degrees per radian.
constexpr double kDegrees = 57.29577951308232;

class CameraObjectTest : public testing::CameraFixture {
protected:
    // Sets the mode and runs one step, so the new object has been updated once before it is
    // checked.
    void cutTo(const CameraModeRequest& request) {
        camera.setCameraMode(request);
        step();
    }

    CameraObject& live() { return camera.live(); }
};

struct SmoothingCase {
    int frames;
    float share;  // of the gap closed in one tick
};

TEST_F(CameraObjectTest, EyeEasingClosesItsShareOfTheGapPerTick) {
    // n easing frames close 1/n of the gap per tick, except that 1 frame closes the same half as 2
    // frames, and 0 or fewer close it all. A jump of 80 moves the eye 10 with 8 frames and 40 with
    // 1.
    const SmoothingCase cases[] = {{8, 1.0f / 8.0f}, {1, 0.5f}, {2, 0.5f}, {0, 1.0f}, {-3, 1.0f}};
    for (const SmoothingCase& c : cases) {
        SCOPED_TRACE(c.frames);
        host.persos[0].position = {0.0f, 0.0f, 0.0f};
        // Cutting away to mode 2 and back to 7 starts each case from a newly set mode 7 rather
        // than from the previous case's eased eye.
        cut(2);
        cut(7);
        live().eyeSmoothing = c.frames;
        const float before = live().eye[0];
        host.persos[0].position = {80.0f, 0.0f, 0.0f};
        step();
        EXPECT_FLOAT_EQ(live().eye[0], before + 80.0f * c.share);
    }
}

TEST_F(CameraObjectTest, PivotAnglesEaseTheShortWayThroughZero) {
    host.persos[0].angles = {0.0f, 10.0f, 0.0f};
    cut(7);
    ASSERT_FLOAT_EQ(live().pivotAngles[1], 10.0f);
    host.persos[0].angles = {0.0f, 350.0f, 0.0f};
    // From 10 to 350 the short way is -20 degrees, not +340. With 8 easing frames the pivot moves
    // -2.5, to 7.5, and pivotDelta holds that -2.5.
    step();
    EXPECT_FLOAT_EQ(live().pivotAngles[1], 10.0f - 20.0f / 8.0f);
    EXPECT_FLOAT_EQ(live().pivotDelta[1], -2.5f);

    // Within 0.1 degree the pivot takes the anchor's angle.
    live().pivotAngles[1] = 350.0f;
    host.persos[0].angles = {0.0f, 350.05f, 0.0f};
    step();
    EXPECT_EQ(live().pivotAngles[1], 350.05f);
}

TEST_F(CameraObjectTest, PivotSnapsOnlyWithinATenthOfADegree) {
    const struct {
        float anchor;  // the pivot stands at 200
        float pivot;   // after one step with 8 easing frames
    } cases[] = {
        {200.09f, 200.09f}, {199.91f, 199.91f},                       // snapped either way
        {200.2f, 200.0f + 0.2f / 8.0f}, {199.8f, 200.0f - 0.2f / 8.0f},  // eased
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        host.persos[0].angles = {0.0f, 200.0f, 0.0f};
        cut(2);
        cut(7);
        ASSERT_EQ(live().pivotAngles[1], 200.0f);
        host.persos[0].angles = {0.0f, c.anchor, 0.0f};
        step();
        EXPECT_NEAR(live().pivotAngles[1], c.pivot, 1e-4f);
    }
}

TEST_F(CameraObjectTest, HeadLookFollowsTheAnchorsWithoutEasing) {
    cut(7);
    // With kHeadLook the target and the pivot take the anchor's position and heading in one step,
    // despite mode 7's easing.
    live().flags |= kHeadLook;
    host.persos[0].position = {30.0f, -5.0f, 12.0f};
    host.persos[0].angles = {0.0f, 40.0f, 0.0f};
    step();
    EXPECT_EQ(live().target, host.persos[0].position);
    EXPECT_EQ(live().pivotAngles[1], 40.0f);
    EXPECT_NEAR(live().eye[1], -5.0f + 98.425194f, 1e-4f);
    EXPECT_TRUE(live().has(kHeadLook));
    EXPECT_FALSE(live().has(kSnap));
}

TEST_F(CameraObjectTest, SuspendedObjectIsNotUpdatedUnlessItSnaps) {
    cut(7);
    const Vec3 eye = live().eye;
    // kSuspended freezes the eye. Adding kSnap updates it anyway with no easing, so the eye lands
    // on the anchor's x of 50 at once.
    live().flags |= kSuspended;
    host.persos[0].position = {50.0f, 0.0f, 0.0f};
    step();
    EXPECT_EQ(live().eye, eye);
    live().flags |= kSnap;
    step();
    EXPECT_FLOAT_EQ(live().eye[0], 50.0f);
}

TEST_F(CameraObjectTest, BindingMovedFlagsFollowTheAnchors) {
    cut(7);
    step();
    EXPECT_FALSE(live().has(kEyeMoved | kTargetMoved));
    host.persos[0].position = {1.0f, 0.0f, 0.0f};
    step();
    // A move of 1 sets both moved flags for that step. A following move of 0.05 clears them, so
    // the flags describe the last step only.
    EXPECT_TRUE(live().has(kEyeMoved));
    EXPECT_TRUE(live().has(kTargetMoved));
    host.persos[0].position = {1.05f, 0.0f, 0.0f};
    step();
    EXPECT_FALSE(live().has(kEyeMoved | kTargetMoved));
}

TEST_F(CameraObjectTest, ShakeFallsOffOverItsDurationAndEnds) {
    cut(7);
    live().eyeSmoothing = 0;
    live().targetSmoothing = 0;
    step();
    const float eyeY = live().eye[1];
    const float targetY = live().target[1];
    // With r = 30 - t at tick t, both eye and target rise by r / 30 x amplitude x sin(80r
    // degrees). At tick 0 that is sin 2400 = sin 240, about -0.866 of the full amplitude. After
    // the 30 ticks the shake fields are zeroed and the heights return.
    camera.startShake(30.0f, 10);
    // Rounded to float before use, to match the float amplitude field.
    const double amplitude = static_cast<float>(10 * 0.3937007784843445);
    for (int tick = 0; tick < 30; ++tick) {
        step();
        const float r = 30.0f - static_cast<float>(tick);
        const double expected = r / 30.0f * amplitude * std::sin(static_cast<double>(r * 80.0f) / kDegrees);
        EXPECT_NEAR(live().eye[1] - eyeY, expected, 1e-4) << tick;
        EXPECT_NEAR(live().target[1] - targetY, expected, 1e-4) << tick;
    }
    EXPECT_EQ(live().shakeDuration, 0.0f);
    EXPECT_EQ(live().shakeElapsed, 0.0f);
    EXPECT_EQ(live().shakeAmplitude, 0.0f);
    step();
    EXPECT_FLOAT_EQ(live().eye[1], eyeY);
}

TEST_F(CameraObjectTest, PushOutPullsTheEyeInAtOnceAndEasesItBackOut) {
    cut(0);
    // Mode 0 turns on collision, push-out and height tracing.
    ASSERT_TRUE(live().has(kCollision | kPushOut | kHeightTrace));
    live().eyeSmoothing = 0;
    live().targetSmoothing = 0;
    step(1.0f, 2);
    ASSERT_NEAR(live().eye[2], kFollowDistance, 1e-3f);

    // A wall at half the probe (1.2 x the eye distance).
    host.walls.push_back({2, 0.6f * kFollowDistance, false});
    step();
    // The probe reaches 1.2 eye distances, so a wall at 0.6 of the follow distance leaves the eye
    // at 0.6 / 1.2, half the follow distance or about 59.06. The eye gets there in the same step,
    // and pushDistance keeps that value.
    const float pushed = 0.6f * kFollowDistance / 1.2f;
    EXPECT_EQ(live().collisionState, 1);
    EXPECT_NEAR(live().eye[2], pushed, 1e-3f);
    EXPECT_NEAR(live().pushDistance, pushed, 1e-3f);

    host.walls.clear();
    step();
    // With the wall gone the state is 2, and the eye returns by an eighth of the gap per tick even
    // though eyeSmoothing is 0. After one tick that is 59.06 + 59.06 / 8, about 66.44.
    EXPECT_EQ(live().collisionState, 2);
    float expected = pushed + (kFollowDistance - pushed) / 8.0f;
    EXPECT_NEAR(live().eye[2], expected, 1e-3f);
    step();
    expected += (kFollowDistance - expected) / 8.0f;
    EXPECT_NEAR(live().eye[2], expected, 1e-3f);

    // After 200 ticks the eye is within 1e-3 of its distance. The state falls to 0 only after the
    // longer tick closes the rest of the gap.
    step(1.0f, 200);
    EXPECT_NEAR(live().eye[2], kFollowDistance, 1e-3f);
    step(8.0f);  // one tick as long as the easing closes the rest of the gap
    step();
    EXPECT_EQ(live().collisionState, 0);
    EXPECT_NEAR(live().eye[2], kFollowDistance, 1e-3f);
}

TEST_F(CameraObjectTest, PushedEyeStaysInWhileTheModesOwnViewIsBlocked) {
    cut(0);
    live().eyeSmoothing = 0;
    step();
    host.walls.push_back({2, 0.5f * kFollowDistance, false});
    step();
    ASSERT_EQ(live().collisionState, 1);
    const float pushed = live().pushDistance;
    // The character steps toward the wall while the eye lags: the probe from the eased
    // positions falls short of the wall, but the mode's view from the anchors still hits it.
    host.persos[0].position = {0.0f, 0.0f, 5.0f};
    // A very slow eye and an instant target give the lag described above. pushDistance stays
    // unchanged, and the eye stays short of the wall but within 0.9 of the pushed distance from
    // the character's new z of 5.
    live().eyeSmoothing = 1000;
    live().targetSmoothing = 0;
    step();
    EXPECT_EQ(live().collisionState, 1);
    EXPECT_EQ(live().pushDistance, pushed);
    EXPECT_LT(live().eye[2], 0.5f * kFollowDistance);
    EXPECT_GT(live().eye[2], 5.0f + 0.9f * pushed);
}

TEST_F(CameraObjectTest, PushedEyeFollowsARisingAnchorWhileStillBlocked) {
    cut(0);
    live().eyeSmoothing = 0;
    step();
    host.walls.push_back({2, 0.5f * kFollowDistance, false});
    step();
    ASSERT_EQ(live().collisionState, 1);
    const float eyeY = live().eye[1];
    const float targetY = live().target[1];
    // As in the case above the eased probe falls short of the wall while the mode's own
    // view hits it; the character also rises 10 inches (y grows downward).
    host.persos[0].position = {0.0f, -10.0f, 5.0f};
    live().eyeSmoothing = 1000;
    live().targetSmoothing = 0;
    step();
    ASSERT_EQ(live().collisionState, 1);
    // While blocked, both heights drop by exactly the 10 the anchor rose, with no easing.
    EXPECT_FLOAT_EQ(live().eye[1], eyeY - 10.0f);
    EXPECT_FLOAT_EQ(live().target[1], targetY - 10.0f);
}

TEST_F(CameraObjectTest, HeightsBlendBackOnceTheEyeIsPushedPastHalfItsDistance) {
    const struct {
        float wall;   // in eye distances; the probe reaches 1.2
        float blend;  // l: the share of the eye's own height kept
    } cases[] = {
        {0.4f, 0.0f},  // pushed to a third: the anchor heights alone
        {0.9f, 0.5f},  // pushed to three quarters: (0.75 - 0.5) / (1 - 0.5)
        {1.08f, 0.8f}, // pushed to nine tenths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wall);
        host.walls.clear();
        cut(2);
        cut(0);
        live().eyeSmoothing = 0;
        live().targetSmoothing = 0;
        step();
        ASSERT_FLOAT_EQ(live().eye[1], 0.0f);
        host.walls.push_back({2, c.wall * kFollowDistance, false});
        step();
        // Eye and target both at height 0; their goal mixes that with the anchor's height
        // plus the follow set-up's offsets (-0.7 x the character's height), eased by 1/4.
        const float goal = (1.0f - c.blend) * (-0.7f * 70.0f);
        EXPECT_NEAR(live().eye[2], c.wall * kFollowDistance / 1.2f, 1e-3f);
        EXPECT_NEAR(live().eye[1], goal / 4.0f, 1e-4f);
        EXPECT_NEAR(live().target[1], goal / 4.0f, 1e-4f);
    }
}

TEST_F(CameraObjectTest, EyePushedInBelowHalfItsDistanceSinksToTheAnchorHeights) {
    cut(0);
    live().eyeSmoothing = 0;
    live().targetSmoothing = 0;
    step();
    // The wall leaves the eye a third of its distance: heights ease toward the anchor's
    // plus the follow set-up's offsets (-0.7 x the character's height).
    host.walls.push_back({2, 0.4f * kFollowDistance, false});
    step();
    const float goal = -0.7f * 70.0f;
    EXPECT_FLOAT_EQ(live().eye[1], goal / 4.0f);
    EXPECT_FLOAT_EQ(live().target[1], goal / 4.0f);
    // A second step moves another quarter of what is left: -12.25 + (-49 + 12.25) / 4, about
    // -21.44.
    step();
    EXPECT_NEAR(live().eye[1], goal / 4.0f + (goal - goal / 4.0f) / 4.0f, 1e-4f);
}

TEST_F(CameraObjectTest, ChangeAwayFromABlockedDivingCameraPutsItsOwnOffsetsBack) {
    host.persos[0].mode = 11;
    // Character mode 11 with this floor gives mode 0 its underwater diving camera, as the next
    // diving test asserts.
    host.floors.push_back({1, -20.0f, true});
    cut(0);
    const int diving = camera.current;
    host.walls.push_back({2, 60.0f, false});
    step();
    ASSERT_EQ(live().collisionState, 1);
    // Leaving the blocked camera puts the old object back to state 0, restores its follow offset,
    // and sets its easing to 8 frames.
    camera.setCameraMode(cameraRequest(7, 0, 30.0f, 1));
    const CameraObject& previous = camera.objects[static_cast<std::size_t>(diving)];
    EXPECT_EQ(previous.collisionState, 0);
    EXPECT_EQ(previous.eyeOffset, (Vec3{0.0f, 0.0f, -kFollowDistance}));
    EXPECT_EQ(previous.eyeSmoothing, 8);
    // In the water the previous camera stays as it was during the transition.
    EXPECT_EQ(camera.transitionKind, 1);
    // objects[2]'s flags must equal the live object's flags masked to kUnderwaterSwitch.
    EXPECT_EQ(camera.objects[2].flags, live().flags & kUnderwaterSwitch);
}

TEST_F(CameraObjectTest, PreviousCameraKeepsMovingOnlyInTransitionsOfKindZero) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        host.persos[0].position = {0.0f, 0.0f, 0.0f};
        cut(2);
        cut(7);
        const int previous = camera.current;
        CameraModeRequest request = cameraRequest(6, 0, 30.0f, 0);
        request.transitionKind = kind;
        camera.setCameraMode(request);
        const Vec3 eye = camera.objects[static_cast<std::size_t>(previous)].eye;
        host.persos[0].position = {50.0f, 0.0f, 0.0f};
        // In kind 0 the previous object keeps following the character, so its eye moves more than
        // 1 toward the 50 in one step. In kind 1 it does not move.
        step();
        const float moved = camera.objects[static_cast<std::size_t>(previous)].eye[0] - eye[0];
        if (kind == 0) {
            EXPECT_GT(moved, 1.0f);
        } else {
            EXPECT_EQ(moved, 0.0f);
        }
    }
}

TEST_F(CameraObjectTest, DivingCameraBlendsToTheCloseUpWhileBlocked) {
    host.persos[0].mode = 11;
    host.floors.push_back({1, -20.0f, true});
    cut(0);
    // nearRatio starts at -1 for this camera.
    ASSERT_TRUE(live().has(kBlendCollision));
    ASSERT_EQ(live().nearRatio, -1.0f);
    step();
    ASSERT_NEAR(live().eye[2], kFollowDistance, 1e-3f);

    host.walls.push_back({2, 60.0f, false});
    step();
    // While blocked, the camera swaps to the close-up offset and keeps the follow offset in
    // savedEyeOffset.
    EXPECT_EQ(live().collisionState, 1);
    EXPECT_EQ(live().eyeOffset, (Vec3{0.0f, -39.370079f, 0.0f}));
    EXPECT_EQ(live().savedEyeOffset, (Vec3{0.0f, 0.0f, -kFollowDistance}));
    EXPECT_NEAR(live().eye[1], 39.370079f, 1e-4f);
    EXPECT_NEAR(live().eye[2], 0.0f, 1e-4f);

    step(1.0f, 3);
    EXPECT_NE(live().collisionState, 0);
    EXPECT_EQ(live().eyeOffset, (Vec3{0.0f, -39.370079f, 0.0f}));
    // The eye eases over collisionFrames for as long as the block lasts.
    EXPECT_EQ(live().eyeSmoothing, live().collisionFrames);

    host.walls.clear();
    // Unblocked, the camera restores the saved offset and 8 easing frames at once. The eye, at z
    // 0, covers 1/8 of the way to the follow distance.
    step();
    EXPECT_EQ(live().collisionState, 0);
    EXPECT_EQ(live().eyeOffset, (Vec3{0.0f, 0.0f, -kFollowDistance}));
    EXPECT_EQ(live().eyeSmoothing, 8);
    EXPECT_NEAR(live().eye[2], kFollowDistance / 8.0f, 1e-3f);

    // Under water the view sways with the phase of the previous step.
    ASSERT_EQ(camera.underwater, 1);
    // The phase is read before the step because the step uses the previous phase: angle = 5 cos a
    // sin 2a and fov = 70 + 20 sin a cos 3a.
    const double a = static_cast<double>(camera.previousSwayPhase * 3.14f * 14.0f);
    step();
    EXPECT_FLOAT_EQ(live().angle, static_cast<float>(5.0 * std::cos(a) * std::sin(2.0 * a)));
    EXPECT_FLOAT_EQ(live().fov, static_cast<float>(70.0 + 20.0 * std::sin(a) * std::cos(3.0 * a)));
}

struct WaterWallCase {
    int characterMode;  // 13 swims on the surface (water ignored), 1 walks (plain test)
    int cameraMode;
    bool water;
    bool blocked;
};

TEST_F(CameraObjectTest, WaterSurfacesBlockOnlyCamerasThatDoNotIgnoreThem) {
    // Camera mode 0 with a swimming character ignores water walls but not solid ones. Camera mode
    // 21 is blocked by both.
    const WaterWallCase cases[] = {
        {13, 0, true, false},
        {13, 0, false, true},
        {1, 21, true, true},
        {1, 21, false, true},
    };
    for (const WaterWallCase& c : cases) {
        // The trace key is cameraMode x 10 + water, so 211 means camera mode 21 against a water
        // wall.
        SCOPED_TRACE(c.cameraMode * 10 + c.water);
        host.walls.clear();
        host.floors = {{1, -20.0f, true}};
        host.persos[0].mode = c.characterMode;
        cut(2);
        cut(c.cameraMode);
        live().eyeSmoothing = 0;
        step();
        const Vec3 free = live().eye;
        // The wall stands at half the unblocked eye distance. Blocked means the eye ends nearer
        // than 0.9 of that distance; unblocked means the eye does not move.
        host.walls.push_back({2, free[2] / 2.0f, c.water});
        step();
        if (c.blocked) {
            EXPECT_LT(std::fabs(live().eye[2]), std::fabs(free[2]) * 0.9f);
        } else {
            EXPECT_FLOAT_EQ(live().eye[2], free[2]);
        }
    }
}

TEST_F(CameraObjectTest, ObjectCameraKeepsTheSideOfThePreviousEye) {
    const struct {
        float bearing;
        bool flipped;
    } cases[] = {{0.0f, false},  {5.0f, false}, {45.0f, true},    {90.0f, true},
                 {135.0f, true}, {175.0f, false}, {180.0f, false}, {-90.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bearing);
        cut(7);
        // Bearing b from the player (heading 0): direction (sin b, 0, -cos b).
        const double b = c.bearing / kDegrees;
        live().eye = {static_cast<float>(100.0 * std::sin(b)), 0.0f, static_cast<float>(-100.0 * std::cos(b))};
        camera.setCameraMode(cameraRequest(1, 0));
        // The side offset turns negative for bearings 45, 90 and 135 and stays positive for 0, 5,
        // 175, 180 and -90.
        EXPECT_EQ(live().eyeOffset[0], c.flipped ? -24.409449f : 24.409449f);
    }
}

TEST_F(CameraObjectTest, BindingBetweenTwoCharactersScalesAndSurvivesACommonPlace) {
    host.addPerso(1, {0.0f, 0.0f, 0.0f});
    host.addPerso(2, {100.0f, 0.0f, 0.0f});
    CameraState state;
    state.kind = 3;
    state.mode = 12;
    state.eyeBinding = 6;
    state.targetBinding = 6;
    state.eye = {10.0f, 0.0f, -59.055119f};
    state.fov = 60.0f;
    CameraModeRequest request = cameraRequest(12, 1);
    request.state = &state;
    request.targetArgB = request.eyeArgB = 2;
    cutTo(request);
    // Offsets scale with the distance between the characters. 100 x 0.016933333 is about 1.693, so
    // the state's eye z of -59.055119 becomes about -100, and the anchor is the midpoint (50, 0,
    // 0) facing 90.
    const float scale = 100.0f * 0.016933333f;
    EXPECT_FLOAT_EQ(live().eyeOffset[2], -59.055119f * scale);
    EXPECT_FLOAT_EQ(live().eyeOffset[0], 10.0f * scale);
    EXPECT_EQ(live().eyeAnchor, (Vec3{50.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(live().eyeAnchorAngles[1], 90.0f);

    // With both characters at one place the distance is 0. The anchor moves there, the heading
    // stays 90 and the eye stays finite.
    host.persos[2].position = {0.0f, 0.0f, 0.0f};
    step();
    EXPECT_EQ(live().eyeAnchor, (Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(live().eyeAnchorAngles[1], 90.0f);
    EXPECT_TRUE(std::isfinite(live().eye[0]) && std::isfinite(live().eye[2]));
}

TEST_F(CameraObjectTest, ObjectBindingKeepsItsHeadingAlongAZeroDirection) {
    host.objectPositions[40] = {0.0f, 0.0f, 0.0f};
    host.objectDirections[40] = {3.0f, 0.0f, 4.0f};
    cutTo(cameraRequest(9, 40));
    // Direction (3, 0, 4) has length 5, so its x and z are 0.6 and 0.8. atan2(0.8, 0.6) is about
    // 53.13 degrees, and adding 90 gives about 143.13.
    const float heading = static_cast<float>(std::atan2(0.8, 0.6) * kDegrees + 90.0);
    EXPECT_NEAR(live().eyeAnchorAngles[1], heading, 1e-4f);

    host.objectPositions[40] = {20.0f, 0.0f, 0.0f};
    // A zero direction keeps the last heading.
    host.objectDirections[40] = {0.0f, 0.0f, 0.0f};
    step();
    EXPECT_EQ(live().eyeAnchor, (Vec3{20.0f, 0.0f, 0.0f}));
    EXPECT_NEAR(live().eyeAnchorAngles[1], heading, 1e-4f);
    EXPECT_TRUE(std::isfinite(live().eye[0]));

    // With the object gone, the anchor stays where it was, and the eye binding and the target
    // binding each count one miss.
    host.objectPositions.erase(40);
    step();
    EXPECT_EQ(live().eyeAnchor, (Vec3{20.0f, 0.0f, 0.0f}));
    EXPECT_EQ(camera.unsupportedCounts["BindCameraToPersoPositionAndAngle (object)"], 2);  // eye and target
}

TEST_F(CameraObjectTest, TrackPointBindingAndTheAimSideFlip) {
    const int point = 0x20000000 + 7;
    host.objectPositions[40] = {0.0f, 0.0f, 0.0f};
    host.objectDirections[40] = {0.0f, 0.0f, -1.0f};  // heading 0
    host.trackPoints[point] = {{100.0f, 0.0f, 0.0f}, 45};
    CameraModeRequest request = cameraRequest(10, 40);
    request.targetArgA = point;
    cutTo(request);
    // The point lies at bearing 90 from the object: the eye moves to the other side.
    EXPECT_EQ(live().eyeOffset[0], 314.96063f);
    // The track-point aim turns collision off. The target anchor takes the point's position, and
    // the point's stored 45 becomes its yaw.
    EXPECT_FALSE(live().has(kCollision));
    EXPECT_EQ(live().targetAnchor, (Vec3{100.0f, 0.0f, 0.0f}));
    EXPECT_EQ(live().targetAnchorAngles, (Vec3{0.0f, 45.0f, 0.0f}));

    host.trackPoints.clear();
    // Once the point is missing, the target anchor keeps its last place and the miss is counted
    // once.
    step();
    EXPECT_EQ(camera.unsupportedCounts["BindCameraToRawTrackPosition (point)"], 1);
    EXPECT_EQ(live().targetAnchor, (Vec3{100.0f, 0.0f, 0.0f}));

    camera.setCameraMode(request);  // a change: the set-up now misses the point
    EXPECT_EQ(camera.unsupportedCounts["ComputeCameraAimAngleToTarget (track point)"], 0);
    // Only setting mode 10 anew from another mode counts the missing point under the aim-angle
    // name; repeating it while already in mode 10 did not count it.
    cut(0);
    camera.setCameraMode(request);
    EXPECT_EQ(camera.unsupportedCounts["ComputeCameraAimAngleToTarget (track point)"], 1);
}

struct KindCase {
    int kind;
    Vec3 anchor;
    Vec3 angles;
};

TEST_F(CameraObjectTest, CharacterAndSceneObjectBindingKinds) {
    CameraPersoSnapshot& perso = host.addPerso(3, {1.0f, 2.0f, 3.0f});
    perso.rootPosition = {4.0f, 5.0f, 6.0f};
    perso.angles = {10.0f, 20.0f, 30.0f};
    perso.hasHead = 1;
    perso.headAngles = {200.0f, 5.0f, 0.0f};
    CameraPersoNodes& nodes = host.nodes[3];
    nodes.valid = 1;
    nodes.headPosition = {7.0f, 8.0f, 9.0f};
    nodes.headWorldPosition = {11.0f, 12.0f, 13.0f};
    nodes.rootHeading = 33.0f;
    host.sceneObjects[3] = {{14.0f, 15.0f, 16.0f}, {1.0f, 2.0f, 3.0f}};

    // Head binding 1 adds the head angles to the character's, with the head's 200 taken as -160:
    // (10 - 160, 20 + 5, 30 + 0). Bindings 2 and 3 keep only the root heading, 33, as their yaw.
    const KindCase cases[] = {
        {0, {1.0f, 2.0f, 3.0f}, {10.0f, 20.0f, 30.0f}},
        {1, {7.0f, 8.0f, 9.0f}, {10.0f - 160.0f, 25.0f, 30.0f}},
        {2, {4.0f, 5.0f, 6.0f}, {0.0f, 33.0f, 0.0f}},
        {3, {11.0f, 12.0f, 13.0f}, {0.0f, 33.0f, 0.0f}},
        {4, {14.0f, 15.0f, 16.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        cut(7);
        CameraState state;
        state.kind = 20 + c.kind;
        state.mode = 12;
        state.eyeBinding = static_cast<std::int16_t>(c.kind);
        state.targetBinding = static_cast<std::int16_t>(c.kind);
        cutTo([&] {
            CameraModeRequest request = cameraRequest(12, 3);
            request.state = &state;
            return request;
        }());
        EXPECT_EQ(live().targetAnchor, c.anchor);
        EXPECT_EQ(live().targetAnchorAngles, c.angles);
        EXPECT_EQ(live().eyeAnchor, c.anchor);
    }

    // The character cameras of modes 4 and 5 follow the root node.
    cutTo(cameraRequest(4, 3));
    EXPECT_EQ(live().targetAnchor, perso.rootPosition);
    // The target offset's y is 0.7 x 70 = 49, the opposite sign of the follow set-up's -0.7 x 70.
    EXPECT_FLOAT_EQ(live().targetOffset[1], 0.7f * 70.0f);
}

TEST_F(CameraObjectTest, DuelCameraMovesOnlyWithTheRig) {
    cut(7);
    cut(14);
    const Vec3 eye = live().eye;
    host.persos[0].position = {90.0f, 0.0f, 0.0f};
    step();
    // Mode 14 ignores the character. Its eye and moved flag stay put until the duel rig is active.
    EXPECT_EQ(live().eye, eye);
    EXPECT_FALSE(live().has(kEyeMoved));

    host.duel = true;
    host.rigEye = {1.0f, 2.0f, 3.0f};
    host.rigTarget = {4.0f, 5.0f, 6.0f};
    step();
    // With the rig active, the eye and target are copied straight from it and fov becomes 75.
    EXPECT_EQ(live().eye, host.rigEye);
    EXPECT_EQ(live().target, host.rigTarget);
    EXPECT_EQ(live().fov, 75.0f);

    host.rigWorks = false;
    host.rigEye = {0.0f, 0.0f, 0.0f};
    step();
    // When the rig reports failure, the last rig view is kept and the failure is counted once
    // under UpdateDuelCameraRig.
    EXPECT_EQ(live().eye, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(camera.unsupportedCounts["UpdateDuelCameraRig"], 1);
}

TEST_F(CameraObjectTest, SceneCameraModeTakesTheScenesCamera) {
    cut(13);
    const Vec3 eye = live().eye;
    step();
    // Without a scene camera, mode 13 holds the eye. Once the host has one, the eye, target and
    // angle are copied, and its fov goes to viewFov rather than to the object's fov.
    EXPECT_EQ(live().eye, eye);
    host.scene = CameraSceneState{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 7.0f, 50.0f};
    step();
    EXPECT_EQ(live().eye, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(live().target, (Vec3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(live().angle, 7.0f);
    EXPECT_EQ(camera.viewFov, 50.0f);
}

TEST_F(CameraObjectTest, DamagedSceneObjectAnglesDoNotPoisonTheCamera) {
    host.sceneObjects[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 3.0e30f, 0.0f}};
    cutTo(cameraRequest(11, 2));
    live().angleSmoothing = 8;
    // The yaw goes to 3e30, then -2e38, then NaN. The pivot, eased over 8 frames, must stay
    // finite, and the anchor yaw must not become NaN.
    host.sceneObjects[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, -2.0e38f, 0.0f}};
    step();
    host.sceneObjects[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, std::nanf(""), 0.0f}};
    step();
    EXPECT_TRUE(std::isfinite(live().pivotAngles[1]));
    EXPECT_FALSE(std::isnan(live().eyeAnchorAngles[1]));
}

}  // namespace
}  // namespace velmora::game
