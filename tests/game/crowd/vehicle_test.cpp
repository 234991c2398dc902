/*
 * Tests the vehicle once it has been called and has parked. Boarding depends on where the player
 * stands and on the player's mode. The test walks the camera states through board (3), enter (4),
 * attach (5) and leave (7), and checks the error text each refused call leaves. It also looks at
 * object references, at the vehicle being kept through a traffic release and rebuilt as object 0,
 * at calls made with no traffic or only a saved vehicle, and at the turn matrix for vertical
 * vectors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/crowd/traffic_fixture.h"

namespace velmora::game {
namespace {

using crowd_testing::TrafficWorld;
using Slot = PasserSystem::Slot;
using Vec3 = PasserSystem::Vec3;

// The vehicle parked at a call, open for boarding, with the player beside it.
struct ParkedVehicle : TrafficWorld {
    ParkedVehicle() {
        seatPlayerNear({0.0f, 0.0f, 1700.0f});
        crowd.performSceneAreaTransition({0.0f, 0.0f, 1700.0f});
        // Ticks for at most 600 steps until the called vehicle stops coming (state 2), leaving it
        // parked in state 1.
        for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) steps(1);
    }
    Slot& vehicle() { return slotOf(0); }
    // The player `ahead` inches along the vehicle's side axis and `across` along its path.
    void standBeside(float ahead, float across) {
        // The first three orientation entries are the vehicle's direction; the player stands
        // `ahead` units back along it from the body, shifted `across` on x only, at height 0.
        const Vec3 f{vehicle().orientation[0], vehicle().orientation[1], vehicle().orientation[2]};
        const Vec3& b = vehicle().body;
        player.position = {b[0] - f[0] * ahead + across, 0.0f, b[2] - f[2] * ahead};
    }
};

TEST(Vehicle, BoardingNeedsTheVehicleInFrontWithinFourMetres) {
    struct Case {
        float ahead;
        float across;
        int mode;
        bool boards;
    };
    // The cases: in front at 100 boards; behind, too far at 160, 150 off to the side, or in mode 3
    // does not.
    for (const Case& c : {Case{100.0f, 0.0f, 1, true}, Case{-100.0f, 0.0f, 1, false}, Case{160.0f, 0.0f, 1, false},
                          Case{60.0f, 150.0f, 1, false}, Case{100.0f, 0.0f, 3, false}}) {
        SCOPED_TRACE(c.ahead * 1000 + c.across + c.mode);
        ParkedVehicle w;
        ASSERT_EQ(w.crowd.cameraState(), 1);
        w.standBeside(c.ahead, c.across);
        w.player.mode = c.mode;
        w.host.requests.clear();
        EXPECT_EQ(w.crowd.boardSlider(w.player), c.boards);
        if (!c.boards) {
            EXPECT_EQ(w.crowd.cameraState(), 1);
            EXPECT_TRUE(w.host.requests.empty());
            continue;
        }
        EXPECT_EQ(w.crowd.cameraState(), 3);
        EXPECT_EQ(w.player.mode, 6);
        // Without seat animations the player sits straight above the body.
        EXPECT_FLOAT_EQ(w.player.position[1], w.vehicle().body[1] - PasserSystem::kSeatHeight);
        EXPECT_EQ(w.player.previousPosition, w.player.position);
        // Boarding succeeds even though it records this error, because the test player has no seat
        // animation table.
        EXPECT_EQ(w.crowd.lastError, "ExecuteMdActionCommand: player graph has no table 0x3C");
        ASSERT_EQ(w.host.requests.size(), 1u);
        EXPECT_EQ(w.host.requests[0].mode, 9);
        EXPECT_EQ(w.host.requests[0].targetArgA, PasserSystem::kObjectRefBase);
        EXPECT_FLOAT_EQ(w.host.requests[0].duration, 60.0f);
    }
}

TEST(Vehicle, EnteringSeatingAndLeavingGoThroughTheirStates) {
    ParkedVehicle w;
    w.standBeside(100.0f, 0.0f);
    ASSERT_TRUE(w.crowd.boardSlider(w.player));
    EXPECT_TRUE(w.crowd.enterSlider());
    EXPECT_EQ(w.crowd.cameraState(), 4);
    // A second enter is refused, since the vehicle is no longer in the open state.
    EXPECT_FALSE(w.crowd.enterSlider());
    EXPECT_EQ(w.crowd.lastError, "slider is not in open mode !");
    // Leaving before sitting records where the vehicle stands and is refused.
    w.crowd.exitPoint = {};
    EXPECT_FALSE(w.crowd.exitSliderCamera(w.player));
    EXPECT_EQ(w.crowd.lastError, "bad mode for slider !");
    EXPECT_EQ(w.crowd.exitPoint, w.vehicle().body);
    // Attaching moves to state 5 and puts the player in mode 8, saved as well; leaving is accepted
    // only after this.
    w.crowd.attachCameraToObject(w.player);
    EXPECT_EQ(w.crowd.cameraState(), 5);
    EXPECT_EQ(w.player.mode, 8);
    EXPECT_EQ(w.player.savedMode, 8);
    EXPECT_EQ(w.crowd.lastError, "AttachCameraToObject: player graph has no table 0x3D");
    ASSERT_TRUE(w.crowd.exitSliderCamera(w.player));
    EXPECT_EQ(w.crowd.cameraState(), 7);
    // Left already: leaving again succeeds and keeps the exit point.
    const Vec3 exit = w.crowd.exitPoint;
    // Moving the body after leaving shows that a repeated leave keeps the earlier exit point.
    w.vehicle().body[0] += 50.0f;
    EXPECT_TRUE(w.crowd.exitSliderCamera(w.player));
    EXPECT_EQ(w.crowd.exitPoint, exit);
}

TEST(Vehicle, WithoutACameraObjectEveryOperationSaysSo) {
    TrafficWorld w;
    w.seatPlayerNear({0.0f, 0.0f, 1700.0f});
    EXPECT_FALSE(w.crowd.enterSlider());
    EXPECT_EQ(w.crowd.lastError, "no active slider !");
    EXPECT_FALSE(w.crowd.exitSliderCamera(w.player));
    EXPECT_EQ(w.crowd.lastError, "no active slider !");
    w.crowd.attachCameraToObject(w.player);
    EXPECT_EQ(w.crowd.lastError, "AttachCameraToObject: no camera object");
    EXPECT_FALSE(w.crowd.boardSlider(w.player));
    // With no camera object the animation returns the zero vector.
    EXPECT_EQ(w.crowd.animateCameraObject(true, 3.0f), Vec3{});
}

TEST(Vehicle, ObjectReferencesNameTrafficObjectsOnly) {
    TrafficWorld w;
    Vec3 out{9.0f, 9.0f, 9.0f};
    EXPECT_TRUE(w.crowd.objectPosition(PasserSystem::kObjectRefBase + 2, out));
    EXPECT_EQ(out, w.slotOf(2).body);
    EXPECT_TRUE(w.crowd.objectDirection(PasserSystem::kObjectRefBase + 2, out));
    EXPECT_EQ(out, w.slotOf(2).direction);
    // These references are refused and leave out unchanged: one 40 past the base, one at index 7
    // (past the seven objects), one below the base and the bare index 3.
    for (int ref : {PasserSystem::kObjectRefBase + 40, PasserSystem::kObjectRefBase + 7, PasserSystem::kObjectRefBase - 1, 3}) {
        out = {9.0f, 9.0f, 9.0f};
        EXPECT_FALSE(w.crowd.objectPosition(ref, out)) << ref;
        EXPECT_EQ(out, (Vec3{9.0f, 9.0f, 9.0f}));
    }
}

// A traffic release keeps the vehicle the camera follows; the next build gives it back as
// object 0 with its state.
TEST(Vehicle, TheVehicleSurvivesATrafficReleaseAndComesBackAsObjectZero) {
    ParkedVehicle w;
    w.standBeside(100.0f, 0.0f);
    ASSERT_TRUE(w.crowd.boardSlider(w.player));
    ASSERT_TRUE(w.crowd.enterSlider());
    // With the camera following, the release saves the vehicle and does not free it, and
    // cameraIndex becomes kSavedCameraIndex.
    w.crowd.markCameraFollow(true);
    w.crowd.releaseTraffic();
    EXPECT_EQ(w.crowd.cameraIndex, PasserSystem::kSavedCameraIndex);
    ASSERT_TRUE(w.crowd.saved.has_value());
    EXPECT_EQ(w.crowd.cameraState(), 4);
    // The saved slot's skin points to the copy kept inside the saved record itself, so it does not
    // depend on the released skins.
    EXPECT_EQ(w.crowd.saved->slot.skin, &w.crowd.saved->skin);
    CollisionEntries::Body body;
    EXPECT_TRUE(w.crowd.body(PasserSystem::kSavedVehicleBody, body));
    EXPECT_EQ(w.crowd.hostedInstances(static_cast<unsigned>(w.host.area), false, {}).size(), 1u);

    // Reloading the paths rebuilds the vehicle as object 0, keeping state 4 and the follow flag.
    // Its skin is now the first vehicle skin with fullDetail 0, and the saved record and its body
    // are gone.
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.crowd.cameraIndex, 0);
    EXPECT_FALSE(w.crowd.saved.has_value());
    EXPECT_EQ(w.crowd.traffic[0].state, 4);
    const Slot& s = w.slotOf(0);
    EXPECT_EQ(s.flags & (PasserSystem::kCameraFollows | PasserSystem::kInUse),
              PasserSystem::kCameraFollows | PasserSystem::kInUse);
    EXPECT_EQ(s.fullDetail, 0);
    EXPECT_EQ(s.skin, &w.crowd.vehicleSkins.front());
    EXPECT_FALSE(w.crowd.body(PasserSystem::kSavedVehicleBody, body));
    EXPECT_EQ(w.crowd.trafficCount(), 7);
}

TEST(Vehicle, ACallWhileTheVehicleIsOnlySavedDoesNothing) {
    TrafficWorld w;
    w.seatPlayerNear({0.0f, 0.0f, 1700.0f});
    // With only a saved vehicle in state 4, a call is refused and changes nothing: no move, no
    // camera request.
    w.crowd.saved.emplace();
    w.crowd.saved->object.state = 4;
    w.crowd.cameraIndex = PasserSystem::kSavedCameraIndex;
    EXPECT_FALSE(w.crowd.performSceneAreaTransition({0.0f, 0.0f, 1700.0f}));
    EXPECT_EQ(w.crowd.cameraIndex, PasserSystem::kSavedCameraIndex);
    EXPECT_EQ(w.player.position, (Vec3{0.0f, 0.0f, 1700.0f}));
    EXPECT_TRUE(w.host.requests.empty());
}

TEST(Vehicle, WithoutTrafficACallMovesThePlayerInstead) {
    TrafficWorld w;
    w.seatPlayerNear({0.0f, 0.0f, 1000.0f});
    w.player.floorOffset = 4.0f;
    w.crowd.releaseTraffic();
    // After a release with nothing saved, there is neither traffic nor a camera object, so the
    // call fails.
    EXPECT_FALSE(w.crowd.performSceneAreaTransition({100.0f, 0.0f, 500.0f})) << "no camera object either";
    w.crowd.saved.emplace();
    w.crowd.cameraIndex = PasserSystem::kSavedCameraIndex;
    w.host.mode = 8;
    // With a saved vehicle and camera mode 8, the call places the player at the target with y set
    // to minus floorOffset. It sets mode 1 and reorient 1 and sends one mode 0 request. The node
    // is offset by the move itself: from (0, 0, 1000) to (100, -4, 500) gives (100, -4, -500).
    ASSERT_TRUE(w.crowd.performSceneAreaTransition({100.0f, 0.0f, 500.0f}));
    EXPECT_EQ(w.crowd.cameraIndex, -1);
    EXPECT_EQ(w.player.position, (Vec3{100.0f, -4.0f, 500.0f}));
    EXPECT_EQ(w.player.mode, 1);
    EXPECT_EQ(w.player.reorient, 1);
    ASSERT_EQ(w.host.requests.size(), 1u);
    EXPECT_EQ(w.host.requests[0].mode, 0);
    EXPECT_EQ(w.host.offsets, (Vec3{100.0f, -4.0f, -500.0f}));
}

TEST(Vehicle, TheTurnMatrixOfAVerticalOrEmptyVectorStaysLevel) {
    // The vertical vector (0, 5, 0) gives the identity matrix.
    const PasserSystem::Mat3 level = buildOrientationMatrix(0.0f, 5.0f, 0.0f, 5.0f);
    EXPECT_EQ(level, (PasserSystem::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // The flat vector (3, 0, 4), of length 5, gives -4/5 and 3/5 in entries 0 and 2.
    const PasserSystem::Mat3 flat = buildOrientationMatrix(3.0f, 0.0f, 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(flat[0], -0.8f);
    EXPECT_FLOAT_EQ(flat[2], 0.6f);
    // A last argument of 0 still gives only finite entries.
    for (float v : buildOrientationMatrix(3.0f, 2.0f, 4.0f, 0.0f)) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace velmora::game
