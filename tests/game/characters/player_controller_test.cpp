/*
 * Tests for PlayerController, which turns input flags into per-update movement of a Perso and
 * reports camera and node offsets to a Host. initialize picks speed, acceleration, brake and jump
 * values from a row chosen by the speed stat, and footstep sounds from the variant and stat
 * source. Each update then applies braking, speed limits, jumps, turning, recoil, walk bob and
 * footsteps, moves the perso along the heading of the previous step and keeps only some flags.
 * RecordingPlayerHost captures every host call, and the fixture records footstep ids through the
 * footstep callback after initializing with a 20-frame walk cycle.
 */
#include "game/characters/player_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/perso.h"
#include "tests/game/characters/character_fixtures.h"

namespace velmora::game {
namespace {

// Stores each camera offset and node offset in the order the controller sends them.
class RecordingPlayerHost : public PlayerController::Host {
public:
    std::vector<PlayerController::CameraOffset> cameraOffsets;
    std::vector<std::array<float, 3>> nodeOffsets;

    void setCameraOffset(const PlayerController::CameraOffset& offset) override { cameraOffsets.push_back(offset); }
    void offsetNode(const Perso&, float dx, float dy, float dz) override { nodeOffsets.push_back({dx, dy, dz}); }
};

class PlayerControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({0});
    Perso player;
    PlayerController controller;
    RecordingPlayerHost host;
    std::vector<std::int16_t> sounds;

    // The camera offset (1, 2, 10) is what the target-mode test rotates.
    PlayerController::InitStats stats(std::int32_t speed = 110) {
        PlayerController::InitStats s;
        s.speed = speed;
        s.jump = 100;
        s.statSource = 4;
        s.variant = 1;
        s.cameraOffset = {1.0f, 2.0f, 10.0f};
        return s;
    }

    void SetUp() override {
        player.animation = std::make_unique<AnimationState>(*model);
        player.sphereMaxY = 7.0f;
        // Footstep ids are collected so that tests can check which quarter of the cycle played.
        controller.footstep = [this](const std::int16_t& sound) { sounds.push_back(sound); };
        controller.initialize(player, 20.0f, stats());
    }

    void step(float t = 1.0f) { controller.update(player, t, host); }
};

// Mouse settings, view angle and the footstep callback survive a re-initialize, while forward
// speed and flags are reset.
TEST_F(PlayerControllerTest, InitializeTakesTheSpeedRowAndKeepsTheMouseSettings) {
    controller.mouseSensitivityX = 33;
    controller.invertY = 1;
    controller.viewAngle = 0.5f;
    controller.flags = 0xFFFF;
    controller.forwardSpeed = 9.0f;
    controller.initialize(player, 24.0f, stats(110));
    EXPECT_EQ(controller.perso, &player);
    EXPECT_EQ(controller.mouseSensitivityX, 33);
    EXPECT_EQ(controller.mouseSensitivityY, 15);
    EXPECT_EQ(controller.invertY, 1);
    EXPECT_EQ(controller.viewAngle, 0.5f);
    EXPECT_TRUE(static_cast<bool>(controller.footstep));
    EXPECT_EQ(controller.forwardSpeed, 0.0f);
    EXPECT_EQ(controller.flags, 0u);  // variant 1: no level view
    EXPECT_EQ(controller.cycleFrames, 24.0f);
    EXPECT_EQ(controller.sphereMaxY, 7.0f);
    // Row 12 (bound 115): speed 15, accel 13; 15 x 30 / 100 is 4 in integers.
    EXPECT_FLOAT_EQ(controller.maxSpeed, 9.0f * 1.3f);
    EXPECT_FLOAT_EQ(controller.brake, controller.maxSpeed * 0.2f);
    EXPECT_EQ(controller.accel, 13.0f * 0.043333333f);
    // A jump stat of 100 gives a take-off speed of 39.
    EXPECT_EQ(controller.jumpSpeed, 100.0f * 0.39f);
    EXPECT_EQ(controller.statValue, 4.0f);
    EXPECT_EQ(controller.stepSoundA, 161);
    EXPECT_EQ(controller.stepSoundB, 162);
    EXPECT_EQ(controller.landSound, 191);

    PlayerController::InitStats s = stats(250);
    s.variant = 5;
    s.statSource = 0;
    controller.initialize(player, 24.0f, s);
    // Speed 250 falls in the last row: 24 x 30 / 100 is 7 in integers, plus 5 gives 12, for a
    // maximum of 15.6.
    EXPECT_FLOAT_EQ(controller.maxSpeed, (24 * 30 / 100 + 5) * 1.3f);  // the last row
    EXPECT_EQ(controller.statValue, 3.0f);
    EXPECT_EQ(controller.flags, PlayerController::kLevelView);
    EXPECT_EQ(controller.stepSoundA, 69);
    EXPECT_EQ(controller.stepSoundB, 70);
    EXPECT_EQ(controller.landSound, 68);
}

// Before initialize, every call is ignored: the flags stay 0 and the host gets no call.
TEST_F(PlayerControllerTest, NothingHappensBeforeInitialize) {
    PlayerController idle;
    idle.rotateByMouse(10, 10, 1.0f, false);
    idle.viewPitchInput(1, 1.0f);
    idle.strafeInput(1);
    idle.startJump();
    idle.setTargetMode(true);
    idle.update(player, 1.0f, host);
    EXPECT_EQ(idle.flags, 0u);
    EXPECT_TRUE(host.cameraOffsets.empty());
    EXPECT_TRUE(host.nodeOffsets.empty());
}

// Forward input 1 drives the speed negative and input 0 drives it positive. With kRun held, the
// speed settles at exactly twice the limit.
TEST_F(PlayerControllerTest, RunningStopsAtTwiceTheLimitKeepingTheDirection) {
    const float limit = controller.maxSpeed;
    for (int direction : {1, 0}) {
        controller.forwardSpeed = 0.0f;
        for (int i = 0; i < 200; ++i) {
            controller.flags |= PlayerController::kRun;
            controller.viewPitchInput(direction, 1.0f);
            step();
        }
        EXPECT_EQ(controller.forwardSpeed, direction == 1 ? -2.0f * limit : 2.0f * limit) << direction;
    }
    // Walking on, the speed comes down from the run toward the limit, not to it at once.
    const float running = controller.forwardSpeed;
    controller.viewPitchInput(0, 1.0f);
    step();
    EXPECT_FLOAT_EQ(controller.forwardSpeed, running - 2.0f * controller.accel);
}

// kWalk caps both axes at half the limit: forward input 1 gives -0.5, and strafe input 0 gives
// +0.5.
TEST_F(PlayerControllerTest, WalkingHalvesTheLimitAndStrafingClampsToIt) {
    controller.flags |= PlayerController::kWalk;
    for (int i = 0; i < 200; ++i) {
        controller.viewPitchInput(1, 1.0f);
        controller.strafeInput(0);
        step();
    }
    EXPECT_EQ(controller.forwardSpeed, -0.5f * controller.maxSpeed);
    EXPECT_EQ(controller.strafeSpeed, 0.5f * controller.maxSpeed);
}

// A step time of 0 still brakes once. Strafing brakes at twice the forward rate, so -5 becomes -5
// plus 2 brake.
TEST_F(PlayerControllerTest, WithoutInputTheSpeedBrakesEveryUpdateWhateverTheStepTime) {
    controller.forwardSpeed = 5.0f;
    controller.strafeSpeed = -5.0f;
    step(0.0f);
    EXPECT_FLOAT_EQ(controller.forwardSpeed, 5.0f - controller.brake);
    EXPECT_FLOAT_EQ(controller.strafeSpeed, -5.0f + 2.0f * controller.brake);
    for (int i = 0; i < 100; ++i) step(3.0f);
    EXPECT_EQ(controller.forwardSpeed, 0.0f);  // stops at zero, never overshoots
    EXPECT_EQ(controller.strafeSpeed, 0.0f);
}

// The step moves along the stored moveHeading, which is 0 here, so the offset is all z.
// moveHeading takes the perso's heading of 90 only afterwards.
TEST_F(PlayerControllerTest, MovementFollowsTheHeadingOfTheStepBefore) {
    controller.forwardSpeed = -2.0f;
    player.heading = 90.0f;  // moveHeading is still 0 for this step
    controller.viewPitchInput(1, 1.0f);
    // Speed and acceleration are set again after the input so that the step moves by exactly -2.
    controller.forwardSpeed = -2.0f;
    controller.forwardAccel = 0.0f;
    step();
    ASSERT_EQ(host.nodeOffsets.size(), 1u);
    EXPECT_NEAR(host.nodeOffsets[0][0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(host.nodeOffsets[0][2], -2.0f);
    EXPECT_EQ(controller.moveHeading, 90.0f);
    EXPECT_FLOAT_EQ(player.position[2], -2.0f);
}

// A jump needs airState 0. Negative y is up, and landing starts a cooldown of one time unit.
TEST_F(PlayerControllerTest, JumpRisesLandsAndWaitsForTheCooldown) {
    player.airState = 1;
    controller.startJump();
    EXPECT_EQ(controller.flags & PlayerController::kJumping, 0u);  // airborne: refused
    player.airState = 0;
    controller.startJump();
    EXPECT_NE(controller.flags & PlayerController::kJumping, 0u);
    EXPECT_EQ(controller.riseSpeed, controller.jumpSpeed);
    controller.viewPitchInput(1, 1.0f);  // ignored in the step of the take-off
    EXPECT_EQ(controller.flags & PlayerController::kForwardInput, 0u);

    player.airState = 1;
    step();
    EXPECT_EQ(controller.flags & PlayerController::kJumpStarted, 0u);
    EXPECT_NE(controller.flags & PlayerController::kJumping, 0u);
    EXPECT_FLOAT_EQ(controller.riseSpeed, controller.jumpSpeed - controller.accel);
    // The perso rises by the speed left after one acceleration step, written as a negative y.
    EXPECT_FLOAT_EQ(player.position[1], -controller.riseSpeed);
    player.airState = 0;
    step();
    EXPECT_EQ(controller.flags & PlayerController::kJumping, 0u);  // landed
    EXPECT_EQ(controller.jumpCooldown, 1.0f);
    controller.startJump();
    EXPECT_EQ(controller.flags & PlayerController::kJumping, 0u);  // cooldown
    // Two half steps use up the cooldown of 1.
    step(0.5f);
    step(0.5f);
    EXPECT_EQ(controller.jumpCooldown, 0.0f);
    controller.startJump();
    EXPECT_NE(controller.flags & PlayerController::kJumping, 0u);
}

// Mouse input is ignored while paused. The view pitch is clamped to ±45 and mirrored by invertY,
// and viewAngle is the pitch in radians.
TEST_F(PlayerControllerTest, MouseTurnsTheHeadingAndPitchesTheView) {
    controller.rotateByMouse(10, 20, 1.0f, true);  // paused
    EXPECT_EQ(player.heading, 0.0f);
    controller.rotateByMouse(10, 20, 1.0f, false);
    EXPECT_FLOAT_EQ(player.heading, -2.0f);  // no wrapping here
    EXPECT_FLOAT_EQ(controller.viewPitch, -3.0f);
    EXPECT_FLOAT_EQ(controller.viewAngle, -3.0f * 0.01745328f);
    controller.rotateByMouse(0, -1000, 1.0f, false);
    EXPECT_EQ(controller.viewPitch, 45.0f);
    controller.invertY = 1;
    controller.rotateByMouse(0, -1000, 1.0f, false);
    EXPECT_EQ(controller.viewPitch, -45.0f);

    // With kLevelView the heading still turns (dx 5 takes it from -2 to -3), but the pitch is held
    // at 0.
    controller.flags |= PlayerController::kLevelView;
    controller.rotateByMouse(5, 30, 1.0f, false);
    EXPECT_FLOAT_EQ(player.heading, -3.0f);
    EXPECT_EQ(controller.viewPitch, 0.0f);
}

// In target mode, pitch input tilts the view, clamped to 45, instead of setting forward input.
TEST_F(PlayerControllerTest, TargetModeTiltsTheViewInsteadOfMoving) {
    controller.setTargetMode(true);
    controller.viewPitchInput(1, 30.0f);
    EXPECT_EQ(controller.viewPitch, 45.0f);
    EXPECT_EQ(controller.flags & PlayerController::kForwardInput, 0u);
    step();
    ASSERT_EQ(host.cameraOffsets.size(), 1u);
    const float angle = 45.0f * 0.01745328f;
    EXPECT_FLOAT_EQ(host.cameraOffsets[0].x, 1.0f);
    // The camera's 10 units of z distance are rotated by the 45 degree pitch, and the y of 2 is
    // added on top.
    EXPECT_FLOAT_EQ(host.cameraOffsets[0].y, std::sin(angle) * 10.0f + 2.0f);
    EXPECT_FLOAT_EQ(host.cameraOffsets[0].z, std::cos(angle) * 10.0f);
    controller.setTargetMode(false);
    EXPECT_EQ(controller.viewPitch, 0.0f);
    EXPECT_EQ(controller.flags & PlayerController::kTargetMode, 0u);
}

// A turn adds turnRate once and wraps: 355 plus 10 gives 5. Recoil sways out for the first part of
// its time and back for the rest.
TEST_F(PlayerControllerTest, TurningAndRecoilSway) {
    controller.flags |= PlayerController::kTurning;
    controller.turnRate = 10.0f;
    player.heading = 355.0f;
    step();
    EXPECT_FLOAT_EQ(player.heading, 5.0f);
    EXPECT_EQ(controller.flags & PlayerController::kTurning, 0u);  // consumed
    step();
    EXPECT_EQ(controller.turnRate, 0.0f);

    controller.flags |= PlayerController::kRecoil;
    controller.recoilTime = 3.0f;
    controller.recoilPitch = 2.0f;
    controller.recoilRoll = 1.0f;
    step();  // 2 left: swaying out
    EXPECT_FLOAT_EQ(player.pitch, -2.0f);
    EXPECT_FLOAT_EQ(player.roll, -1.0f);
    step();  // 1 left: swaying back
    EXPECT_FLOAT_EQ(player.pitch, 0.0f);
    step();
    EXPECT_EQ(controller.flags & PlayerController::kRecoil, 0u);
    EXPECT_EQ(player.pitch, 0.0f);
}

TEST_F(PlayerControllerTest, WalkingBobsAndPlaysFootstepsOnEnteringEachQuarter) {
    // Cycle of 20 frames: quarters of 5; phase A below 5 and 10..15, B at 5..10 and 15..20.
    controller.forwardSpeed = -1.0f;
    // 720 / 20 is 36 degrees per frame. Frames 1, 6, 11 and 16 each enter a new quarter and play A
    // or B, while 3 and 8 stay in theirs.
    const std::vector<float> frames{1.0f, 3.0f, 6.0f, 8.0f, 11.0f, 16.0f, 21.0f};
    for (float f : frames) {
        player.animation->previousFrame = player.animation->frame;
        player.animation->frame = f;
        controller.viewPitchInput(1, 1.0f);
        controller.forwardAccel = 0.0f;
        step();
    }
    EXPECT_EQ(sounds, (std::vector<std::int16_t>{161, 162, 161, 162}));  // 21 keeps phase B
    ASSERT_EQ(host.nodeOffsets.size(), frames.size());
    // The bob reported for the step from frame 3 to 6 is the change in 3 cos(frame x 36 degrees)
    // between those frames.
    const float expected = 3.0f * std::cos(6.0f * 720.0f / 20.0f * 0.01745328f) -
                           3.0f * std::cos(3.0f * 720.0f / 20.0f * 0.01745328f);
    EXPECT_FLOAT_EQ(host.nodeOffsets[2][1], expected);
}

// Without movement the cycle is held at frame 1, with no bob and no footsteps.
TEST_F(PlayerControllerTest, StandingStillHoldsTheCycleAtItsFirstFrame) {
    player.animation->frame = 7.0f;
    player.animation->previousFrame = 6.0f;
    step();
    EXPECT_EQ(player.animation->frame, 1.0f);
    EXPECT_EQ(player.animation->previousFrame, 1.0f);
    EXPECT_EQ(host.nodeOffsets[0][1], 0.0f);
    EXPECT_TRUE(sounds.empty());
}

// kNoBob removes the y offset but keeps the frame. A footstep is still checked whenever z moves,
// and the change from frame 2 to 6 enters phase B, which plays 162.
TEST_F(PlayerControllerTest, NoBobFlagStepsByFrameWheneverZMoves) {
    controller.flags |= PlayerController::kNoBob | PlayerController::kJumping;
    controller.forwardSpeed = -1.0f;  // frozen while jumping, still moves along z
    player.animation->frame = 6.0f;
    player.animation->previousFrame = 2.0f;
    player.airState = 1;
    step();
    EXPECT_EQ(host.nodeOffsets[0][1], 0.0f);
    EXPECT_EQ(sounds, (std::vector<std::int16_t>{162}));
    EXPECT_EQ(player.animation->frame, 6.0f);  // not reset: the bob is off

    controller.forwardSpeed = 0.0f;  // no z motion: no step test
    player.animation->frame = 1.0f;
    step();
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(PlayerControllerTest, AWalkCycleOfNoLengthGivesNoBobAndNoFootsteps) {
    // A cycle of zero, negative or NaN length disables bob and footsteps, while the x and z
    // offsets stay finite.
    for (float cycle : {0.0f, -4.0f, std::nanf("")}) {
        controller.initialize(player, cycle, stats());
        controller.forwardSpeed = -1.0f;
        host.nodeOffsets.clear();
        sounds.clear();
        for (float f : {1.0f, 6.0f, 11.0f}) {
            player.animation->frame = f;
            controller.viewPitchInput(1, 1.0f);
            step();
        }
        ASSERT_EQ(host.nodeOffsets.size(), 3u);
        for (const auto& offset : host.nodeOffsets) {
            EXPECT_EQ(offset[1], 0.0f) << cycle;
            EXPECT_TRUE(std::isfinite(offset[0]) && std::isfinite(offset[2]));
        }
        EXPECT_TRUE(sounds.empty()) << cycle;
    }
}

TEST_F(PlayerControllerTest, UpdateKeepsOnlyTheLastingFlags) {
    controller.flags = 0xFFFFFFFFu;
    player.airState = 1;
    step();
    // Kept: 0x10 to 0x400 and 0x1000, less the recoil that ran out (its time was 0).
    EXPECT_EQ(controller.flags, 0x13F0u);
    // Each update copies the perso's floor height into the controller.
    EXPECT_EQ(controller.floorHeight, player.floorHeight);
}

}  // namespace
}  // namespace velmora::game
