/*
 * Drives the vehicle through SliderDrive in a world where it has already been called, boarded and
 * entered. Ground probes and control input come from test-set hooks, so each test decides the
 * ground name under every point and the buttons held. The tests check, in turn: taking the
 * controls, throttle and brake rates, leaving only at low speed, bobbing at hover height, being
 * thrown back off the lanes, the limit on the steering drift, lane names and obstacle distances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/crowd/slider_drive.h"
#include "tests/game/crowd/traffic_fixture.h"

namespace velmora::game {
namespace {

using crowd_testing::TrafficWorld;
using Vec3 = SliderDrive::Vec3;

constexpr float kGroundY = 0.0f;

// The vehicle boarded and entered, its drive over a flat ground at height 0 whose node
// names `nameAt` gives by position; the step's input is `input`.
struct DriveWorld : TrafficWorld {
    SliderDrive drive{crowd, host};
    std::uint32_t input = 0;
    std::function<std::string(float x, float z)> nameAt = [](float, float) { return std::string("OPpiste"); };

    DriveWorld() {
        seatPlayerNear({0.0f, 0.0f, 1700.0f});
        crowd.performSceneAreaTransition({0.0f, 0.0f, 1700.0f});
        // Waits at most 600 ticks while the called vehicle is still coming (camera state 2) so
        // that it is parked before boarding.
        for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) steps(1);
        PasserSystem::Slot& s = slotOf(0);
        // Puts the player 100 short of the vehicle's body along z, beside it at ground height,
        // which is where boardSlider accepts the player.
        player.position = {s.body[0], 0.0f, s.body[2] - 100.0f};
        crowd.boardSlider(player);
        crowd.enterSlider();
        // Negative y is up: a probe at height y over ground at 0 has distance -y, and a hit is
        // reported only when the probe is at or above the ground.
        drive.groundPickHook = [this](float x, float y, float z, SliderDrive::Ground& ground) {
            ground.distance = kGroundY - y;
            ground.name = nameAt(x, z);
            return ground.distance >= 0.0f;
        };
        drive.inputMaskHook = [this] { return input; };
    }

    void run(int n) {
        // Stops early once the drive switches itself off, so a run that leaves the vehicle does no
        // further updates.
        for (int i = 0; i < n && drive.on; ++i) drive.update(1.0f);
    }
};

TEST(SliderDrive, StartSeatsThePlayerAtTheControls) {
    DriveWorld w;
    ASSERT_TRUE(w.drive.start());
    EXPECT_TRUE(w.drive.on);
    EXPECT_EQ(w.player.mode, 7);
    EXPECT_EQ(w.crowd.cameraState(), 3);
    // start keeps the camera state it found, 4 after enterSlider, and sets 3 while flying.
    EXPECT_EQ(w.drive.savedCameraState, 4);
    EXPECT_NE(w.slotOf(0).flags & PasserSystem::kCameraFollows, 0u);
    // Node 2 runs along +x: the heading is the direction's angle turned half round.
    EXPECT_FLOAT_EQ(w.drive.heading, 270.0f);
    EXPECT_EQ(w.drive.position, w.slotOf(0).body);
    EXPECT_EQ(w.crowd.cameraObjectPosition, w.slotOf(0).body) << "the crowd keeps its copy";
    // A world whose host has no player record cannot start, since the host then reports no active
    // scene.
    TrafficWorld empty;
    SliderDrive none(empty.crowd, empty.host);
    EXPECT_FALSE(none.start()) << "no player, no camera object";
}

TEST(SliderDrive, ThrottleAndBrakeFollowTheirRates) {
    DriveWorld w;
    ASSERT_TRUE(w.drive.start());
    w.input = SliderDrive::kForwards;
    w.run(1);
    // One tick of throttle from rest gives 1.845, half the 3.69 the brake takes off per tick.
    EXPECT_FLOAT_EQ(w.drive.speed, 1.845f);
    w.run(20);
    const float fast = w.drive.speed;
    ASSERT_GT(fast, 10.0f);
    // Backwards input while moving forwards brakes by 3.69 (less the drag) and stops at the
    // change of sign instead of reversing.
    w.input = SliderDrive::kBackwards;
    w.run(1);
    // Brake plus a drag of speed squared times 0.1538 over 128; at 20 this is 20 - 3.69 - 0.48 =
    // 15.83.
    EXPECT_NEAR(w.drive.speed, fast - 3.69f - fast * fast * 0.1538f / 128.0f, 1e-4f);
    float previous = w.drive.speed;
    // Brakes for at most 40 ticks; every tick must lower the speed without ever passing below
    // zero.
    for (int i = 0; i < 40 && w.drive.speed > 0.0f; ++i) {
        w.run(1);
        ASSERT_GE(w.drive.speed, 0.0f);
        ASSERT_LT(w.drive.speed, previous);
        previous = w.drive.speed;
    }
    EXPECT_EQ(w.drive.speed, 0.0f);
    // The flight carries the player and the camera object's body along.
    EXPECT_FLOAT_EQ(w.player.position[0], w.drive.position[0]);
    // The camera object's body sits kSeatHeight above the drive's position on y.
    EXPECT_FLOAT_EQ(w.slotOf(0).body[1], w.drive.position[1] + PasserSystem::kSeatHeight);
}

TEST(SliderDrive, LeavingWorksOnlyAtLowSpeed) {
    struct Case {
        float speed;
        bool leaves;
    };
    // 12 is too fast to leave and 9.9 slow enough, so the speed limit for leaving lies between
    // them.
    for (const Case& c : {Case{12.0f, false}, Case{9.9f, true}}) {
        SCOPED_TRACE(c.speed);
        DriveWorld w;
        ASSERT_TRUE(w.drive.start());
        // Raises the vehicle 60 above the ground, so the test can see that leaving sets it down on
        // the ground.
        w.drive.position[1] = -60.0f;
        w.drive.speed = c.speed;
        // Clearing the requests makes back() the request sent for leaving.
        w.host.requests.clear();
        w.drive.updateMotion(0.5f, SliderDrive::kLeave);
        EXPECT_EQ(w.drive.on, !c.leaves);
        if (!c.leaves) continue;
        // Set down on the ground, the player stands 33.149605 above the vehicle's place.
        EXPECT_FLOAT_EQ(w.drive.position[1], kGroundY);
        EXPECT_FLOAT_EQ(w.player.position[1], kGroundY - 33.149605f);
        EXPECT_EQ(w.crowd.cameraState(), 7);
        ASSERT_FALSE(w.host.requests.empty());
        const CameraModeRequest& r = w.host.requests.back();
        EXPECT_EQ(r.mode, 17);
        EXPECT_EQ(r.targetArgA, w.host.slot);
        EXPECT_EQ(r.eyeArgA, w.host.slot);
        EXPECT_FLOAT_EQ(r.duration, 60.0f);
        EXPECT_EQ(r.easing, 1);
    }
}

TEST(SliderDrive, AStoppedVehicleBobsAroundItsHoverHeight) {
    DriveWorld w;
    ASSERT_TRUE(w.drive.start());
    const float hover = kGroundY - SliderDrive::kHoverHeight;
    float low = 1e9f;
    float high = -1e9f;
    for (int i = 0; i < 200; ++i) {
        w.run(1);
        // Each tick the height may stray from hover by at most a sixteenth of kHoverHeight.
        ASSERT_LE(std::fabs(w.drive.position[1] - hover), SliderDrive::kHoverHeight / 16.0f + 1e-4f);
        low = std::min(low, w.drive.position[1]);
        high = std::max(high, w.drive.position[1]);
    }
    EXPECT_GT(high - low, 3.0f) << "it does bob";
}

TEST(SliderDrive, OffTheLanesOnAllCornersItIsThrownBack) {
    DriveWorld w;
    ASSERT_TRUE(w.drive.start());
    // Every ground probe now names a non-lane, so all corners are off the lanes.
    w.nameAt = [](float, float) { return std::string("lawn"); };
    w.drive.wallNormal = {1.0f, 0.0f};
    w.drive.vx = 3.0f;
    w.drive.vz = -4.0f;
    w.drive.speed = 20.0f;
    const Vec3 before = w.drive.position;
    // The expected values show one call moving the vehicle by twice its velocity (3, -4 gives 6,
    // -8), cutting speed from 20 to a quarter, setting recoil to 8 and turning the velocity into
    // its length 5 along the wall normal.
    w.drive.updateAutoCamera();
    EXPECT_FLOAT_EQ(w.drive.position[0], before[0] + 6.0f);
    EXPECT_FLOAT_EQ(w.drive.position[2], before[2] - 8.0f);
    EXPECT_FLOAT_EQ(w.drive.speed, 5.0f);
    EXPECT_EQ(w.drive.recoil, 8);
    EXPECT_FLOAT_EQ(w.drive.vx, 5.0f);
    EXPECT_FLOAT_EQ(w.drive.vz, 0.0f);
}

// Along the border of a lane the drift that steers it back never passes 2.5 degrees.
TEST(SliderDrive, TheDriftStaysWithinItsLimitAlongALaneBorder) {
    DriveWorld w;
    ASSERT_TRUE(w.drive.start());
    // The ground is a lane only for z above a border 40 on the -z side of the start.
    const float border = w.drive.position[2] - 40.0f;
    w.nameAt = [border](float, float z) { return z > border ? std::string("OPpiste") : std::string("lawn"); };
    // Forwards with a right turn, steering the vehicle into the border so that it is pushed back.
    w.input = SliderDrive::kForwards | SliderDrive::kTurnRight;
    bool pushed = false;
    for (int i = 0; i < 150; ++i) {
        w.run(1);
        ASSERT_LE(std::fabs(w.drive.drift), 2.5f);
        pushed = pushed || w.drive.recoil > 0;
        ASSERT_TRUE(std::isfinite(w.drive.position[0]) && std::isfinite(w.drive.position[2]));
    }
    EXPECT_TRUE(pushed) << "the border was met";
}

TEST(SliderDrive, LanesAndObstacleDistances) {
    // Only "X" and names that begin with "OP" are lanes, so "XA", "O", the empty name and "lawn"
    // are not.
    for (const auto& [name, lane] : {std::pair{"X", true}, std::pair{"OP", true}, std::pair{"OPpiste", true},
                                     std::pair{"XA", false}, std::pair{"O", false}, std::pair{"", false},
                                     std::pair{"lawn", false}}) {
        EXPECT_EQ(SliderDrive::isLane(name), lane) << name;
    }
    SliderDrive::Body body;
    body.size = 10.0f;
    EXPECT_EQ(SliderDrive::obstacleDistance(16.0f, 0.0f, body), 0.0f);  // beyond 1.5 x size on an axis
    // The expected value counts the second offset's square twice: 3 and 4 give the root of 9 + 2 *
    // 16.
    EXPECT_FLOAT_EQ(SliderDrive::obstacleDistance(3.0f, 4.0f, body), std::sqrt(9.0f + 32.0f));
    // Both offsets lie within 15 (1.5 times size 10), but their weighted length, the root of 300,
    // does not, and the result is 0.
    EXPECT_EQ(SliderDrive::obstacleDistance(10.0f, 10.0f, body), 0.0f);  // within the box, outside the reach
}

}  // namespace
}  // namespace velmora::game
