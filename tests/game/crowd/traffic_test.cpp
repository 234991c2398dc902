#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/crowd/traffic_fixture.h"

namespace velmora::game {
namespace {

using crowd_testing::TrafficWorld;
using Slot = PasserSystem::Slot;

int slotsInUse(const PasserSystem& crowd) {
    int n = 0;
    for (const Slot& s : crowd.slots) n += (s.flags & PasserSystem::kInUse) != 0 ? 1 : 0;
    return n;
}

TEST(Traffic, TheVehicleAndTheMachinesStandAlongTheTrafficNodes) {
    TrafficWorld w;
    PasserSystem& crowd = w.crowd;
    ASSERT_TRUE(crowd.trafficLoaded);
    // Four points of 350 per node, objects 195 apart once past the first: three on node 2
    // (points 2 to 4) and four on node 3.
    ASSERT_EQ(crowd.trafficCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const PasserSystem::TrafficObject& t = crowd.traffic[static_cast<std::size_t>(i)];
        const Slot& s = w.slotOf(i);
        EXPECT_EQ(t.vehicle, i == 0 ? 1 : 0);
        EXPECT_EQ(s.skin->name, i == 0 ? "sli_fn" : "moto");
        EXPECT_EQ(s.level, i == 0 ? 2 : 1);
        EXPECT_FLOAT_EQ(s.radius, 2.0f * (i == 0 ? crowd_testing::kSliderSize : crowd_testing::kMotoSize));
        EXPECT_FLOAT_EQ(t.maxSpeed, 5120.0f);
        EXPECT_FLOAT_EQ(s.baseSpeed, 256.0f);
        EXPECT_EQ(s.owner, i);
        EXPECT_EQ(s.ownerKind, 2);
        EXPECT_NE(s.flags & PasserSystem::kOnPath, 0u);
        EXPECT_GE(s.node, 2);
        CollisionEntries::Body body;
        EXPECT_TRUE(crowd.body(PasserSystem::kBodyBase + t.slot, body));
    }
    EXPECT_EQ(crowd.traffic[7].slot, -1);
}

// A machine refused for lack of skins gives its slot back: every refusal would otherwise
// hold one of the 240 slots for good.
TEST(Traffic, ARefusedMachineReleasesTheSlotItTook) {
    struct Case {
        std::uint16_t vehicleMask;
        std::uint16_t trafficMask;
        int built;
    };
    // One vehicle skin and no machine: only the vehicle. Two vehicle skins: the others wear
    // the second.
    for (const Case& c : {Case{1, 0, 1}, Case{3, 0, 7}, Case{1, 1, 7}}) {
        SCOPED_TRACE(c.vehicleMask * 10 + c.trafficMask);
        TrafficWorld w(c.vehicleMask, c.trafficMask);
        EXPECT_EQ(w.crowd.trafficCount(), c.built);
        EXPECT_EQ(slotsInUse(w.crowd), c.built);
        if (c.built != 1) continue;
        const int next = w.crowd.allocateSlot();
        EXPECT_EQ(w.crowd.createTrafficObject(5), -1);
        EXPECT_EQ(w.crowd.allocateSlot(), next);
        EXPECT_EQ(slotsInUse(w.crowd), 1);
    }
}

TEST(Traffic, AMachineSpeedsUpToItsTopSpeedAndItsSoundFollowsIt) {
    TrafficWorld w;
    std::vector<int> heard;
    PasserSystem::Vec3 heardAt{};
    w.crowd.updateTrafficSound = [&](PasserSystem::TrafficObject&, const Slot& slot, int i) {
        heard.push_back(i);
        if (i == 1) heardAt = slot.body;
    };
    Slot& s = w.slotOf(1);
    const PasserSystem::Vec3 start = s.body;
    w.steps(1);
    EXPECT_FLOAT_EQ(s.baseSpeed, 512.0f);
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    w.steps(40);
    EXPECT_FLOAT_EQ(s.baseSpeed, 5120.0f);
    EXPECT_GT(std::hypot(s.body[0] - start[0], s.body[2] - start[2]), 300.0f);
    EXPECT_EQ(heardAt, s.body) << "the sound is placed where the machine is";
    EXPECT_FLOAT_EQ(s.renderPosition[1], s.body[1] - 30.75f);
}

// Machine 1 heads along +x for node 2's point 3, its cursor at x 0 and its body 250 behind
// (far enough for the cursor to wait rather than race). With `heldUp` machine 2, which it
// looks ahead to, has its cursor 50 ahead of machine 1's, within their radii (40 + 40).
Slot& arrangeMachine(TrafficWorld& w, float speed, bool heldUp) {
    Slot& s = w.slotOf(1);
    s.body = {s.cursor[0] - 250.0f, s.cursor[1], s.cursor[2]};
    s.baseSpeed = speed;
    Slot& ahead = w.slotOf(2);
    ahead.cursor = {s.cursor[0] + (heldUp ? 50.0f : 400.0f), s.cursor[1], s.cursor[2]};
    return s;
}

// Held up, a machine loses 768 of speed per tick down to 0; free, it gains 256 per tick up
// to 5120. Its body moves by the new speed.
TEST(Traffic, AMachineBrakesBehindAnotherAndSpeedsUpWhenFree) {
    struct Case {
        bool heldUp;
        float dt;
        float speed;
        float after;
    };
    for (const Case& c : {Case{true, 1.0f, 3000.0f, 2232.0f}, Case{true, 0.5f, 3000.0f, 2616.0f},
                          Case{true, 1.0f, 500.0f, 0.0f}, Case{false, 1.0f, 3000.0f, 3256.0f},
                          Case{false, 0.5f, 3000.0f, 3128.0f}, Case{false, 1.0f, 5000.0f, 5120.0f}}) {
        SCOPED_TRACE(testing::Message() << c.heldUp << " " << c.dt << " " << c.speed);
        TrafficWorld w;
        Slot& s = arrangeMachine(w, c.speed, c.heldUp);
        const float x = s.body[0];
        w.crowd.stepTime = c.dt;
        w.crowd.updateTrafficMovement(1);
        EXPECT_EQ((s.flags & PasserSystem::kBlocked) != 0, c.heldUp);
        EXPECT_FLOAT_EQ(s.baseSpeed, c.after);
        EXPECT_NEAR(s.body[0], x + c.after * c.dt / 256.0f, 1e-3f);
    }
}

// While the player stands on a lane object within 195 of a machine that is closing in, the
// machine brakes by 768 per tick after its gain of 256, down to 256; the step it takes is
// still the one of its gained speed.
TEST(Traffic, AMachineSlowsDownClosingInOnThePlayerOnALane) {
    struct Case {
        const char* what;
        float playerAhead;  // the player's x from the machine's body; negative behind it
        bool onLane;
        float dt;
        float speed;
        float after;
    };
    const Case cases[] = {
        {"closing in", 100.0f, true, 1.0f, 3000.0f, 2488.0f},
        {"closing in, half a tick", 100.0f, true, 0.5f, 3000.0f, 2744.0f},
        {"closing in just within reach", 190.0f, true, 1.0f, 3000.0f, 2488.0f},
        {"closing in slowly", 100.0f, true, 1.0f, 400.0f, 256.0f},
        {"moving away", -100.0f, true, 1.0f, 3000.0f, 3256.0f},
        {"out of reach", 200.0f, true, 1.0f, 3000.0f, 3256.0f},
        {"player off the lanes", 100.0f, false, 1.0f, 3000.0f, 3256.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficWorld w;
        Slot& s = arrangeMachine(w, c.speed, false);
        const float x = s.body[0];
        w.seatPlayerNear({x + c.playerAhead, s.body[1], s.body[2]});
        w.crowd.playerOnLane = c.onLane;
        w.crowd.stepTime = c.dt;
        w.crowd.updateTrafficMovement(1);
        EXPECT_FLOAT_EQ(s.baseSpeed, c.after);
        const float gained = std::min(5120.0f, c.speed + 256.0f * c.dt);
        EXPECT_NEAR(s.body[0], x + gained * c.dt / 256.0f, 1e-3f);
    }
}

TEST(Traffic, AFastPushIsReportedOncePer90TicksAndNeverForTheRiddenVehicle) {
    TrafficWorld w;
    std::vector<int> zones;
    w.crowd.zoneEvent = [&](int code) { zones.push_back(code); };
    w.seatPlayerNear({0.0f, 0.0f, 0.0f});
    w.player.mode = 9;
    w.steps(10);  // over 1706.6666 by now
    const auto push = [&](int object) {
        w.bodies.entries[static_cast<std::size_t>(w.slotOf(object).bodyId)].flags |= CollisionEntries::kPushed;
    };
    push(1);
    push(2);
    w.steps(1);
    EXPECT_EQ(zones, std::vector<int>{17});
    EXPECT_EQ(w.crowd.pushedTraffic, 1);
    EXPECT_EQ(w.host.ticks, 1);
    w.steps(80);
    EXPECT_EQ(zones.size(), 1u) << "still within 90 ticks";
    w.steps(15);
    EXPECT_EQ(zones.size(), 2u);
    // The player flying the vehicle: no push of any machine is reported.
    zones.clear();
    w.crowd.pushedTraffic = -1;
    w.crowd.cameraIndex = 0;
    w.crowd.traffic[0].state = 4;
    w.steps(100);
    EXPECT_TRUE(zones.empty());
}

TEST(Traffic, ACalledVehicleComesParksAndReturnsToTraffic) {
    TrafficWorld w;
    w.seatPlayerNear({0.0f, 0.0f, 1700.0f});
    ASSERT_TRUE(w.crowd.performSceneAreaTransition({0.0f, 0.0f, 1700.0f}));
    EXPECT_EQ(w.crowd.cameraIndex, 0);
    EXPECT_EQ(w.crowd.cameraState(), 2);
    // The nearest point of the traffic paths: on node 2, straight north of the call.
    EXPECT_EQ(w.crowd.callPoint, (PasserSystem::Vec3{0.0f, testkit::kYardTrafficHeight, testkit::kYardTrafficNear}));
    EXPECT_EQ(w.host.fades, std::vector<int>{1});
    int steps = 0;
    while (w.crowd.cameraState() == 2 && steps < 600) {
        w.steps(1);
        ++steps;
    }
    ASSERT_EQ(w.crowd.cameraState(), 1) << "parked";
    const Slot& s = w.slotOf(0);
    EXPECT_NE(s.flags & PasserSystem::kActive, 0u) << "open for boarding";
    // The camera followed the vehicle (mode 8 on object 0) and went back to the player.
    ASSERT_GE(w.host.requests.size(), 2u);
    EXPECT_EQ(w.host.requests.front().mode, 8);
    EXPECT_EQ(w.host.requests.front().targetArgA, PasserSystem::kObjectRefBase);
    EXPECT_EQ(w.host.requests.back().mode, 0);
    EXPECT_EQ(w.host.requests.back().targetArgA, w.host.slot);
    EXPECT_FLOAT_EQ(w.host.requests.back().duration, 60.0f);
    const PasserSystem::Vec3 parked = s.body;
    w.steps(599);
    EXPECT_EQ(w.crowd.cameraState(), 1);
    EXPECT_EQ(s.body, parked);
    w.steps(1);
    EXPECT_EQ(w.crowd.cameraIndex, -1) << "back in traffic after 600 ticks";
    EXPECT_EQ(w.crowd.traffic[0].state, 0);
}

TEST(Traffic, AVehicleLeftBehindWaitsUntilThePlayerIsFarAndLooksAway) {
    TrafficWorld w;
    w.seatPlayerNear({0.0f, 0.0f, 1700.0f});
    w.crowd.cameraIndex = 0;
    w.crowd.traffic[0].state = 7;
    Slot& s = w.slotOf(0);
    s.flags |= PasserSystem::kCameraFollows;
    w.crowd.exitPoint = {-500.0f, -40.0f, 1750.0f};
    struct Case {
        float dx;
        float heading;
        bool stays;
    };
    // Near, or far and facing it, it stays; far with the vehicle behind it returns.
    for (const Case& c : {Case{200.0f, 90.0f, true}, Case{500.0f, 270.0f, true}, Case{500.0f, 90.0f, false}}) {
        SCOPED_TRACE(c.dx);
        w.player.position = {s.body[0] + c.dx, 0.0f, s.body[2]};
        w.player.heading = c.heading;
        w.steps(1);
        EXPECT_EQ(w.crowd.cameraIndex == 0, c.stays);
    }
    EXPECT_EQ(s.body, w.crowd.exitPoint);
    EXPECT_EQ(s.flags & (PasserSystem::kCameraFollows | PasserSystem::kActive), 0u);
}

}  // namespace
}  // namespace velmora::game
