/*
 * Exercises CameraSystem against a ScriptedCameraHost through CameraFixture. Each test issues
 * requests built by cameraRequest through setCameraMode and advances time with step. It then
 * checks the live object, the blended view and what the host logged. Waits released through
 * completeCameraWait, underwater switches, thumbnail arms and slot lookups are read from the
 * host's logs. Transitions, easing values, cuts and the unsupported-request counters are read from
 * the camera's public fields. Most tests first call cut to settle a known mode without a
 * transition before sending the request under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/characters/camera_system.h"
#include "tests/game/characters/camera_test_host.h"

namespace velmora::game {
namespace {

using testing::cameraRequest;
using testing::ScriptedCameraHost;
using Vec3 = std::array<float, 3>;

using CameraSystemTest = testing::CameraFixture;

// Seeds fields that initialize must reset next to fields it must keep, so that one call shows
// which side each field falls on.
TEST_F(CameraSystemTest, InitializeResetsTheObjectsButKeepsWaitEntriesAndTheView) {
    camera.objects[1].waitEntry = 1;
    camera.objects[1].eye = {5.0f, 5.0f, 5.0f};
    camera.source = 1;
    camera.viewEye = {1.0f, 2.0f, 3.0f};
    camera.underwater = 1;
    camera.transitionActive = 1;
    camera.waitId = 4;
    camera.current = 1;
    camera.initialize();
    for (std::size_t n = 0; n < 4; ++n) {
        const CameraObject& object = camera.objects[n];
        EXPECT_EQ(object.id, static_cast<int>(n + 1));
        EXPECT_EQ(object.mode, -1);
        EXPECT_EQ(object.kind, -1);
        EXPECT_EQ(object.eyeBinding, -1);
        EXPECT_EQ(object.targetArgB, -1);
        EXPECT_EQ(object.eye, (Vec3{}));
        // Only object 1 had a wait entry, so only that slot keeps its 1 and the others read 0.
        EXPECT_EQ(object.waitEntry, n == 1 ? 1 : 0);
    }
    EXPECT_EQ(camera.current, 0);
    EXPECT_EQ(camera.transitionActive, 0);
    EXPECT_EQ(camera.waitId, -1);
    EXPECT_EQ(camera.easing, -1);
    EXPECT_EQ(camera.source, 1);
    EXPECT_EQ(camera.viewEye, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(camera.underwater, 1);
}

TEST_F(CameraSystemTest, ConfirmingRequestReleasesItsWaitAndTheTransitionsWait) {
    cut(0);
    camera.setCameraMode(cameraRequest(3, 0, 30.0f, 1, 7));
    step();
    ASSERT_EQ(camera.transitionActive, 1);
    // Remembered to show that a confirming request swaps no objects.
    const int live = camera.current;

    // Without a wait id the confirmation changes nothing.
    camera.setCameraMode(cameraRequest(3, 0, 30.0f, 1));
    EXPECT_EQ(camera.transitionActive, 1);
    EXPECT_TRUE(host.completedWaits.empty());

    // The same mode with wait id 9 is a confirmation. The request's own wait 9 is released first,
    // then the pending transition's wait 7, and the transition ends in place.
    camera.setCameraMode(cameraRequest(3, 0, 30.0f, 1, 9));
    EXPECT_EQ(host.completedWaits, (std::vector<int>{9, 7}));
    EXPECT_EQ(camera.transitionActive, 0);
    EXPECT_EQ(camera.waitId, -1);
    EXPECT_EQ(camera.current, live);
    EXPECT_EQ(camera.live().mode, 3);
}

TEST_F(CameraSystemTest, DuelKeepsItsCameraForEveryModeBut14) {
    cut(0);
    // With the player in mode 2 the requested mode 3 is refused and the follow camera (mode 0)
    // stays, but the request's wait 4 is still released.
    host.persos[0].mode = 2;
    camera.setCameraMode(cameraRequest(3, 0, 0.0f, 1, 4));
    EXPECT_EQ(camera.live().mode, 0);
    EXPECT_EQ(host.completedWaits, (std::vector<int>{4}));

    // Mode 14 is the one mode that passes, and it binds the eye to 8.
    camera.setCameraMode(cameraRequest(14, 0));
    EXPECT_EQ(camera.live().mode, 14);
    EXPECT_EQ(camera.live().eyeBinding, 8);
}

TEST_F(CameraSystemTest, ModeBitsAboveSixteenAreIgnored) {
    // 0x10003 keeps only its low sixteen bits, which leaves mode 3.
    camera.setCameraMode(cameraRequest(0x10003, 0));
    EXPECT_EQ(camera.live().mode, 3);
}

TEST_F(CameraSystemTest, Mode16SwapsBackToThePreviousCameraAndBlends) {
    cut(0);
    const int follow = camera.current;
    const Vec3 followEye = camera.live().eye;
    const Vec3 followOffset = camera.live().eyeOffset;
    // Mode 7 swaps objects, so current moves away from the follow object and there is a second eye
    // to blend from.
    cut(7);
    ASSERT_NE(camera.current, follow);
    const Vec3 highEye = camera.live().eye;

    // Mode 16 restores the previous object with its eye offset and blends over 10 ticks with
    // easing 0.
    camera.setCameraMode(cameraRequest(16, 0, 10.0f, 0));
    EXPECT_EQ(camera.current, follow);
    EXPECT_EQ(camera.live().mode, 0);
    EXPECT_EQ(camera.live().eyeOffset, followOffset);
    EXPECT_EQ(camera.transitionActive, 1);
    // After 5 of the 10 ticks a linear easing stands at 0.5, so the view is the midpoint of the
    // two eyes.
    step(1.0f, 5);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(camera.viewEye[i], 0.5f * followEye[i] + 0.5f * highEye[i], 1e-4f) << i;
    }
}

// An easing and a duration for which no transition can run.
struct CutCase {
    int easing;
    float duration;
};

TEST_F(CameraSystemTest, TransitionsThatCannotRunAreCutsThatReleaseTheirWait) {
    // Zero, negative and infinite durations, and easing -1 with no time. Each must leave
    // transitionActive at 0, release wait 12 at once and still apply mode 7.
    const CutCase cases[] = {{0, 0.0f},  {1, 0.0f},  {3, 0.0f}, {1, -5.0f},
                             {-1, 0.0f}, {1, std::numeric_limits<float>::infinity()}};
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.easing);
        // The host log carries over between iterations, so it is cleared for each case.
        host.completedWaits.clear();
        cut(0);
        camera.setCameraMode(cameraRequest(7, 0, c.duration, c.easing, 12));
        EXPECT_EQ(camera.transitionActive, 0);
        EXPECT_EQ(host.completedWaits, (std::vector<int>{12}));
        EXPECT_EQ(camera.live().mode, 7);
    }
}

TEST_F(CameraSystemTest, SpeedMatchedEasingsEndAtOnceWithoutACarriedSpeed) {
    // Easings 2 and 4 match the speed the view already had. With no carried speed, the first step
    // ends the transition, releases wait 6 and puts the view on the live eye.
    for (int easing : {2, 4}) {
        SCOPED_TRACE(easing);
        host.completedWaits.clear();
        cut(0);
        camera.setCameraMode(cameraRequest(7, 0, 30.0f, easing, 6));
        EXPECT_EQ(camera.transitionActive, 1);
        step();
        EXPECT_EQ(camera.transitionActive, 0);
        EXPECT_EQ(host.completedWaits, (std::vector<int>{6}));
        EXPECT_EQ(camera.viewEye, camera.live().eye);
    }
}

TEST_F(CameraSystemTest, SpeedMatchedEasingContinuesACarriedSpeed) {
    cut(0);
    camera.setCameraMode(cameraRequest(7, 0, 30.0f, 2, 6));
    // As if the view had been moving: a speed of 0.1 of the distance per tick.
    camera.easeDistance = 10.0f;
    camera.easedDelta = 0.1f;
    step();
    ASSERT_EQ(camera.transitionActive, 1);
    const Vec3& to = camera.live().eye;
    const Vec3& from = camera.objects[static_cast<std::size_t>(camera.source)].eye;
    // b is the distance between the source eye and the destination eye.
    const float b = std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    // The step replaces the seeded easeDistance of 10 with b.
    EXPECT_NEAR(camera.easeDistance, b, 1e-3f);
    EXPECT_NEAR(camera.transitionDuration, b, 1e-3f);  // linear over 1 / r, r = 10 / b * 0.1 per tick
    // One tick into a linear curve over b ticks gives 1 / b.
    EXPECT_NEAR(camera.easedValue, 1.0f / camera.transitionDuration, 1e-6f);
}

// The eased value expected halfway through a 30-tick transition for one easing.
struct CurveCase {
    int easing;
    float atHalf;
};

TEST_F(CameraSystemTest, EasingCurvesOverThirtyTicks) {
    // Easings 0 and 1 reach 0.5 at half time, easing 3 reaches 0.25, and -1 stays at 0.
    const CurveCase cases[] = {{0, 0.5f}, {1, 0.5f}, {3, 0.25f}, {-1, 0.0f}};
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.easing);
        host.completedWaits.clear();
        cut(0);
        // Index of the object being left, read before the request swaps objects.
        const std::size_t from = static_cast<std::size_t>(camera.current);
        camera.setCameraMode(cameraRequest(7, 0, 30.0f, c.easing, 3));
        step(1.0f, 15);
        EXPECT_FLOAT_EQ(camera.easedValue, c.atHalf);
        const CameraObject& to = camera.live();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(camera.viewEye[i], c.atHalf * to.eye[i] + (1.0f - c.atHalf) * camera.objects[from].eye[i],
                        1e-4f);
        }
        // At 30 of 30 ticks the value has reached its end (0 for easing -1), but the transition
        // and its wait last one more step.
        step(1.0f, 15);
        EXPECT_FLOAT_EQ(camera.easedValue, c.easing == -1 ? 0.0f : 1.0f);
        EXPECT_EQ(camera.transitionActive, 1);
        EXPECT_TRUE(host.completedWaits.empty());
        step();
        EXPECT_EQ(camera.transitionActive, 0);
        EXPECT_EQ(host.completedWaits, (std::vector<int>{3}));
        EXPECT_EQ(camera.viewEye, camera.live().eye);
    }
}

TEST_F(CameraSystemTest, EaseInAndOutAtAQuarterAndThreeQuartersOfItsTime) {
    // Easing 1 over 40 ticks: 2t²/T² up to half time, then -1 + 4t/T - 2t²/T².
    cut(0);
    camera.setCameraMode(cameraRequest(7, 0, 40.0f, 1, 3));
    step(1.0f, 10);
    // 10 ticks: 2 · 100 / 1600 = 0.125.
    EXPECT_FLOAT_EQ(camera.easedValue, 0.125f);
    step(1.0f, 20);
    // 30 ticks: -1 + 120/40 - 2 · 900/1600 = -1 + 3 - 1.125 = 0.875.
    EXPECT_FLOAT_EQ(camera.easedValue, 0.875f);
}

TEST_F(CameraSystemTest, ChangeDuringATransitionStartsFromTheBlendedView) {
    cut(0);
    camera.setCameraMode(cameraRequest(7, 0, 30.0f, 0, 3));
    step(1.0f, 15);
    // The test reads the half-way blend from object 2.
    const Vec3 blended = camera.objects[2].eye;

    // A request during a transition copies the blend into object 3 and makes it the source. It
    // releases the old wait 3 and takes wait 4.
    camera.setCameraMode(cameraRequest(6, 0, 30.0f, 0, 4));
    EXPECT_EQ(camera.source, 3);
    EXPECT_EQ(camera.objects[3].eye, blended);
    EXPECT_EQ(host.completedWaits, (std::vector<int>{3}));
    EXPECT_EQ(camera.transitionActive, 1);
    EXPECT_EQ(camera.waitId, 4);
    step();
    // One tick of a linear 30-tick transition is 1/30 of the way from the blended eye.
    const float v = 1.0f / 30.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(camera.viewEye[i], v * camera.live().eye[i] + (1.0f - v) * blended[i], 1e-3f);
    }
}

TEST_F(CameraSystemTest, Mode21CutsWhenThePlayerIsFarFromThePreviousEye) {
    // A 300 offset still blends; 400 passes the threshold and turns the request into a cut.
    for (float far : {300.0f, 400.0f}) {
        SCOPED_TRACE(far);
        host.persos[0].position = {0.0f, 0.0f, 0.0f};
        cut(7);
        const Vec3 eye = camera.live().eye;
        // The player is moved off the previous eye along x only, so the offset equals the
        // distance.
        host.persos[0].position = {eye[0] + far, eye[1], eye[2]};
        camera.setCameraMode(cameraRequest(21, 0, 30.0f, 1));
        EXPECT_EQ(camera.transitionActive, far < 393.70078f ? 1 : 0);
    }
}

TEST_F(CameraSystemTest, LeavingTheVehicleCameraCutsWhenItsEyeIsHiddenFromThePlayer) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        host.walls.clear();
        // Object 40 sits at z = 500 facing +z, and mode 8 follows it.
        host.objectPositions[40] = {0.0f, 0.0f, 500.0f};
        host.objectDirections[40] = {0.0f, 0.0f, 1.0f};
        camera.setCameraMode(cameraRequest(8, 40));
        step();
        ASSERT_EQ(camera.live().mode, 8);
        // A plane at z = 100 between the object at z = 500 and the player at the origin turns the
        // switch back to mode 0 into a cut.
        if (wall) host.walls.push_back({2, 100.0f, false});
        camera.setCameraMode(cameraRequest(0, 0, 30.0f, 1));
        EXPECT_EQ(camera.transitionActive, wall ? 0 : 1);
    }
}

TEST_F(CameraSystemTest, UnloadedSceneEntryReturnsToTheFollowCameraAtOnce) {
    CameraModeRequest request = cameraRequest(7, 0);
    // Ties the camera to scene entry 1, which the host reports active until the test clears it.
    request.waitEntry = 1;
    camera.setCameraMode(request);
    step();
    EXPECT_EQ(camera.live().mode, 7);
    // Once entry 1 goes inactive, the next step falls back to mode 0. It clears the entry and the
    // arguments, with no blend.
    host.entryActive[1] = false;
    step();
    EXPECT_EQ(camera.live().mode, 0);
    EXPECT_EQ(camera.live().waitEntry, -1);
    EXPECT_EQ(camera.live().eyeArgA, 0);
    EXPECT_EQ(camera.live().targetArgB, -1);
    EXPECT_EQ(camera.transitionActive, 0);
}

TEST_F(CameraSystemTest, Mode17ReturnsToTheFollowCameraOnceTheTargetStrays) {
    cut(17);
    const Vec3 eye = camera.live().eye;
    EXPECT_EQ(camera.live().eyeBinding, -1);
    EXPECT_TRUE(camera.live().has(camera_flags::kReturnToFollow));
    // With the player far along -z, the eye must hold still and the target must stay within 236.3
    // of it until the mode ends.
    host.persos[0].position = {0.0f, 0.0f, -400.0f};
    int steps = 0;
    while (camera.live().mode == 17 && steps < 100) {
        EXPECT_EQ(camera.live().eye, eye);
        EXPECT_LE(std::hypot(camera.live().target[1] - eye[1], camera.live().target[2] - eye[2],
                             camera.live().target[0] - eye[0]),
                  236.3f);
        step();
        ++steps;
    }
    // More than one step shows the return is not immediate.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(camera.live().mode, 0);
    // The return blends over 60 ticks with easing 1.
    EXPECT_EQ(camera.transitionActive, 1);
    EXPECT_EQ(camera.transitionDuration, 60.0f);
    EXPECT_EQ(camera.easing, 1);
}

TEST_F(CameraSystemTest, SwayPhaseWrapsOnceAboveOne) {
    // One tick from 0.9998 lands at 0.0002, so the phase crosses 1 and is brought back below it.
    camera.swayPhase = 0.9998f;
    camera.advanceEnvironmentMap(1.0f);
    EXPECT_FLOAT_EQ(camera.previousSwayPhase, 0.9998f);
    EXPECT_NEAR(camera.swayPhase, 0.0002f, 1e-6f);
}

TEST_F(CameraSystemTest, StartShakeSetsTheLiveObjectsShakeInInches) {
    cut(0);
    // Elapsed shake time must survive a new startShake.
    camera.live().shakeElapsed = 2.0f;
    camera.startShake(30.0f, 10);
    EXPECT_EQ(camera.live().shakeDuration, 30.0f);
    // 10 times the factor, rounded to float, is 3.9370079.
    EXPECT_EQ(camera.live().shakeAmplitude, static_cast<float>(10 * 0.3937007784843445));
    EXPECT_FLOAT_EQ(camera.live().shakeAmplitude, 3.9370079f);
    EXPECT_EQ(camera.live().shakeElapsed, 2.0f);

    // An infinite duration is refused and the previous 30 stays.
    camera.startShake(std::numeric_limits<float>::infinity(), 10);
    EXPECT_EQ(camera.live().shakeDuration, 30.0f);
}

TEST_F(CameraSystemTest, UnservableRequestsAreCounted) {
    cut(0);
    const int before = camera.current;
    // Mode 12 needs a scene state. Without one the request is counted, but the objects have
    // already been swapped.
    camera.setCameraMode(cameraRequest(12, 0));
    EXPECT_EQ(camera.unsupportedCounts["SetCameraMode(0xC without state)"], 1);
    EXPECT_NE(camera.current, before);  // the objects stay swapped

    // 40 and -3 both fall outside the mode table and share one counter.
    camera.setCameraMode(cameraRequest(40, 0));
    camera.setCameraMode(cameraRequest(-3, 0));
    EXPECT_EQ(camera.unsupportedCounts["SetCameraMode(mode outside table)"], 2);

    // 80 distinct texts overflow the capped table and the extras go to droppedUnsupported. A text
    // already in the table still counts up.
    for (int i = 0; i < 80; ++i) camera.unsupported(("text " + std::to_string(i)).c_str());
    EXPECT_EQ(camera.unsupportedCounts.size(), CameraSystem::kMaxUnsupportedTexts);
    EXPECT_GT(camera.droppedUnsupported, 0u);
    camera.unsupported("SetCameraMode(mode outside table)");
    EXPECT_EQ(camera.unsupportedCounts["SetCameraMode(mode outside table)"], 3);
}

TEST_F(CameraSystemTest, SceneCameraStateIsAppliedAndItsKindDecidesWhetherItRuns) {
    CameraState state;
    state.kind = 5;
    state.mode = 12;
    state.eye = {1.0f, 2.0f, 3.0f};
    state.target = {4.0f, 5.0f, 6.0f};
    state.angle = 190.0f;
    state.fov = 60.0f;
    CameraModeRequest request = cameraRequest(12, 0);
    request.state = &state;
    camera.setCameraMode(request);
    EXPECT_EQ(camera.live().kind, 5);
    EXPECT_EQ(camera.live().eye, state.eye);
    EXPECT_EQ(camera.live().target, state.target);
    // An angle of 190 is wrapped to -170.
    EXPECT_EQ(camera.live().angle, -170.0f);
    const int live = camera.current;

    // The same kind again with a wait id is a confirmation: no swap, and wait 2 is released.
    request.waitId = 2;
    camera.setCameraMode(request);
    EXPECT_EQ(camera.current, live);
    EXPECT_EQ(host.completedWaits, (std::vector<int>{2}));

    CameraState other = state;
    // A different kind is a new camera and swaps objects.
    other.kind = 6;
    request.state = &other;
    camera.setCameraMode(request);
    EXPECT_NE(camera.current, live);
    EXPECT_EQ(camera.live().kind, 6);

    // A scene camera of another mode stands for that mode's row.
    CameraState follow = state;
    follow.mode = 7;
    request.state = &follow;
    camera.setCameraMode(request);
    EXPECT_EQ(camera.live().mode, 7);
    // The mode-7 row applies and the kind is reset to -1.
    EXPECT_EQ(camera.live().kind, -1);
}

TEST_F(CameraSystemTest, DivingCameraSwitchesThePlayerUnderwaterAndBack) {
    host.persos[0].mode = 11;
    // A water plane at y = -20 that pickBelow can report.
    host.floors.push_back({1, -20.0f, true});
    cut(0);
    EXPECT_FLOAT_EQ(camera.waterLevel, -20.0f);
    EXPECT_TRUE(camera.live().has(camera_flags::kUnderwaterSwitch));
    EXPECT_EQ(camera.underwater, 1);
    EXPECT_EQ(host.underwaterCalls, (std::vector<bool>{true}));

    // The camera rises with the swimmer and leaves the water.
    host.persos[0].position = {0.0f, -200.0f, 0.0f};
    // 60 ticks let the camera follow the swimmer up. The one false call marks the exit from the
    // water.
    step(1.0f, 60);
    EXPECT_EQ(camera.underwater, 0);
    EXPECT_EQ(host.underwaterCalls, (std::vector<bool>{true, false}));

    host.persos[0].position = {0.0f, 0.0f, 0.0f};
    step(1.0f, 60);
    ASSERT_EQ(camera.underwater, 1);
    host.persos[0].mode = 1;
    cut(7);  // a camera without the switch takes the player out of the water state
    EXPECT_EQ(camera.underwater, 0);
    // Each change is reported once, which gives four calls in order.
    EXPECT_EQ(host.underwaterCalls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CameraSystemTest, SaveCameraArmsOneThumbnailRefresh) {
    // Mode 20 arms the refresh when it is entered; later steps do not arm it again.
    cut(20);
    EXPECT_EQ(host.thumbnailArms, 1);
    step(1.0f, 3);
    EXPECT_EQ(host.thumbnailArms, 1);
}

TEST_F(CameraSystemTest, SlotsOutsideTheTableNeverReachTheHost) {
    // Negative, too large and high-bit slots, against modes that read a slot.
    for (int slot : {-1, -7, 100, 0x20000005}) {
        for (int mode : {0, 2, 3, 4, 5, 12, 17, 21}) {
            camera.setCameraMode(cameraRequest(mode, slot));
            step();
        }
    }
    // Every slot that reached perso or persoNodes must lie in 0..99, whatever the camera did with
    // the bad ones.
    for (int slot : host.slotsAsked) {
        EXPECT_GE(slot, 0);
        EXPECT_LE(slot, 99);
    }
}

}  // namespace
}  // namespace velmora::game
