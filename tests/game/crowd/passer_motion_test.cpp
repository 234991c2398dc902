/*
 * Tests the per-tick motion of passers on the yard's path network: following points and lanes,
 * lane locks, cursor speed against body distance, blocking and overtaking with side steps, event
 * stops and pendings, push and footstep callbacks, and player interaction. MotionWorld puts the
 * yard in memory and builds the heads, slots and list nodes by hand instead of through the loader,
 * so tests can place passers exactly and call the stepping methods one at a time. place()
 * allocates a slot, sets its geometry and pushes it onto the list of the element it stands on.
 * expectListsHold walks every list and checks that each placed slot appears exactly once, in the
 * right list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/characters/perso.h"
#include "tests/game/crowd/crowd_fixture.h"
#include "tests/support/crowd_paths.h"

namespace velmora::game {
namespace {

using crowd_testing::CrowdWorld;
using Vec3 = PasserSystem::Vec3;

// True only when all three components are finite.
bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The yard's network held in memory, its passers placed by hand.
struct MotionWorld : CrowdWorld {
    // Shared by every slot that place() creates: two sizes, 20 and 10, with one level.
    PasserSystem::Skin skin;
    int draw = 0;

    // Builds what loadScenePaths would build. Every head starts at -1 (empty), the single group
    // lock starts free, there is one blank pending per event, and each slot owns the list node of
    // its own index with no successor.
    MotionWorld() {
        giveCatalogue();
        crowd.randomOverride = [this](unsigned) { return draw; };
        crowd.paths = testkit::yardPaths();
        const formats::OptFile& f = *crowd.paths;
        crowd.nodeHeads.assign(f.nodes.size(), -1);
        crowd.pointHeads.assign(f.points.size(), -1);
        crowd.laneHeads.assign(f.lanes.size(), -1);
        crowd.groupLocks = {0};
        crowd.eventEnable = {testkit::kYardEventAnimation};
        crowd.pendings.assign(f.events.size(), {});
        crowd.slots.assign(PasserSystem::kSlotCount, {});
        crowd.listNodes.resize(PasserSystem::kSlotCount);
        for (int i = 0; i < PasserSystem::kSlotCount; ++i) {
            crowd.slots[static_cast<std::size_t>(i)].listNode = i;
            crowd.listNodes[static_cast<std::size_t>(i)] = {i, -1};
        }
        crowd.passers.assign(PasserSystem::kPasserCount, {});
        skin.size = {20.0f, 10.0f, 0, 0};
        skin.levels = 1;
    }

    // Passer n on node `node` heading for `point`, its cursor `along` from the segment's
    // start, its body `behind` behind the cursor.
    PasserSystem::Slot& place(int n, int node, int point, float along, float behind, float speed) {
        const formats::OptFile& f = *crowd.paths;
        const formats::OptNode& nd = f.nodes[static_cast<std::size_t>(node)];
        Vec3 start = nd.origin;
        for (int k = 0; k < point - 1; ++k) {
            const Vec3& d = f.points[nd.firstPoint + static_cast<std::size_t>(k)].delta;
            for (int c = 0; c < 3; ++c) start[c] += d[c];
        }
        const Vec3& d = f.points[nd.firstPoint + static_cast<std::size_t>(point - 1)].delta;
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const Vec3 dir{d[0] / len, d[1] / len, d[2] / len};
        const int s = crowd.allocateSlot();
        PasserSystem::Slot& slot = crowd.slots[static_cast<std::size_t>(s)];
        PasserSystem::Passer& p = crowd.passers[static_cast<std::size_t>(n)];
        p.slot = s;
        p.bank = 1;
        p.speedFactor = 1.0f;
        p.size = 20.0f;
        p.animation = &crowd.catalogue->classes[0].animations[0];
        p.length = 10.0f;
        p.time = 1.0f;
        slot.flags = PasserSystem::kInUse | PasserSystem::kOnPath;
        slot.skin = &skin;
        slot.level = 1;
        slot.radius = 10.0f;
        slot.owner = n;
        slot.ownerKind = 1;
        slot.node = node;
        slot.lane = nd.firstLane;
        slot.point = point;
        slot.segmentStart = start;
        slot.direction = dir;
        // Only x and z advance along the direction; the cursor keeps the start's height.
        slot.cursor = {start[0] + dir[0] * along, start[1], start[2] + dir[2] * along};
        slot.remaining = (len - along) * 256.0f;
        // The body sits `behind` units back along the direction, at height 0. A negative `behind`
        // puts it ahead of its cursor.
        slot.body = {slot.cursor[0] - dir[0] * behind, 0.0f, slot.cursor[2] - dir[2] * behind};
        slot.baseSpeed = speed;
        slot.speed = speed;
        // Points the slot at the animation's own bank, so updates apply its root motion unless a
        // test clears it.
        slot.track = &p.animation->bank;
        slot.bodyId = bodies.addDynamic(PasserSystem::kBodyBase + s);
        // Point 1 is listed on its node. Point p >= 2 uses pointHeads[firstPoint + p - 2], so node
        // 0's point 2 is pointHeads[firstPoint].
        std::int32_t& head = point == 1 ? crowd.nodeHeads[static_cast<std::size_t>(node)]
                                        : crowd.pointHeads[nd.firstPoint + static_cast<std::size_t>(point) - 2];
        crowd.pushFront(head, slot.listNode);
        return slot;
    }

    // Every placed slot sits in exactly the list of the element it is on.
    void expectListsHold() {
        std::multiset<int> seen;
        const auto walk = [&](std::int32_t head, auto&& check) {
            // Stops after 300 entries, so a list that loops back on itself ends the walk.
            for (int guard = 0; head >= 0 && guard < 300; ++guard) {
                const int s = crowd.listNodes[static_cast<std::size_t>(head)].slot;
                seen.insert(s);
                check(crowd.slots[static_cast<std::size_t>(s)]);
                head = crowd.listNodes[static_cast<std::size_t>(head)].next;
            }
        };
        const formats::OptFile& f = *crowd.paths;
        for (std::size_t n = 0; n < f.nodes.size(); ++n) {
            // A node's own list holds only slots heading for point 1 and not on a lane.
            walk(crowd.nodeHeads[n], [&](const PasserSystem::Slot& s) {
                EXPECT_EQ(s.node, static_cast<int>(n));
                EXPECT_EQ(s.point, 1);
                EXPECT_EQ(s.flags & PasserSystem::kOnLane, 0u);
            });
            for (int p = 2; p <= f.nodes[n].pointCount; ++p) {
                walk(crowd.pointHeads[f.nodes[n].firstPoint + static_cast<std::size_t>(p) - 2], [&](const PasserSystem::Slot& s) {
                    EXPECT_EQ(s.node, static_cast<int>(n));
                    EXPECT_EQ(s.point, p);
                });
            }
        }
        for (std::size_t l = 0; l < f.lanes.size(); ++l) {
            // Lane lists hold only slots marked on a lane, with that lane's index.
            walk(crowd.laneHeads[l], [&](const PasserSystem::Slot& s) {
                EXPECT_EQ(s.lane, static_cast<int>(l));
                EXPECT_NE(s.flags & PasserSystem::kOnLane, 0u);
            });
        }
        for (const auto& p : crowd.passers) {
            if (p.slot >= 0) EXPECT_EQ(seen.count(p.slot), 1u) << "slot " << p.slot;
        }
        EXPECT_EQ(crowd.listMisses, 0u);
    }
};

TEST(PasserMotionTest, PassersWalkTheLoopKeepingTheirListsAndDistance) {
    MotionWorld w;
    w.crowd.eventEnable[0] = 0;  // no stops: this is about walking
    // Both start at speed 400 with their bodies 30 behind: passer 0 on node 0 toward point 2,
    // passer 1 on node 1 toward point 3.
    w.place(0, 0, 2, 0.0f, 30.0f, 400.0f);
    w.place(1, 1, 3, 0.0f, 30.0f, 400.0f);
    std::set<int> nodesVisited;
    bool laneTaken = false;
    for (int step = 0; step < 3000; ++step) {
        w.crowd.update(1.0f);
        for (int n = 0; n < 2; ++n) {
            const PasserSystem::Slot& s = w.crowd.slots[static_cast<std::size_t>(w.crowd.passers[static_cast<std::size_t>(n)].slot)];
            ASSERT_TRUE(finite(s.body)) << step;
            nodesVisited.insert(s.node);
            laneTaken = laneTaken || (s.flags & PasserSystem::kOnLane) != 0;
            // The body follows its cursor and never strays from the yard's loop.
            const float dx = s.cursor[0] - s.body[0];
            const float dz = s.cursor[2] - s.body[2];
            // Bounds check: the body stays within 200 of its cursor and inside the box x in [-520,
            // 520], z in [1080, 1720] around the yard's two rows.
            ASSERT_LT(std::sqrt(dx * dx + dz * dz), 200.0f) << step;
            ASSERT_GE(s.body[0], -520.0f);
            ASSERT_LE(s.body[0], 520.0f);
            ASSERT_GE(s.body[2], 1080.0f);
            ASSERT_LE(s.body[2], 1720.0f);
        }
        if (step % 100 == 0) w.expectListsHold();
    }
    EXPECT_EQ(nodesVisited, (std::set<int>{0, 1}));
    EXPECT_TRUE(laneTaken);
    w.expectListsHold();
    // Both have gone round: the lock of lane 0 was taken and given back each time.
    EXPECT_GE(w.crowd.groupLocks[0], 0);
    EXPECT_LE(w.crowd.groupLocks[0], 1);
}

TEST(PasserMotionTest, AHeldLaneLockStopsTheObjectAtItsNodesEnd) {
    MotionWorld w;
    // Half a unit before the end of node 0's last segment, at 256 per tick, so one step reaches
    // the node's end.
    PasserSystem::Slot& s = w.place(0, 0, 4, 199.5f, 0.0f, 256.0f);
    w.crowd.groupLocks[0] = 1;
    for (int i = 0; i < 5; ++i) {
        w.crowd.stepTime = 1.0f;
        w.crowd.followPathStep(s);
    }
    // With the lock held it stays blocked on point 4 and does not enter the lane.
    EXPECT_NE(s.flags & PasserSystem::kBlocked, 0u);
    EXPECT_EQ(s.flags & PasserSystem::kOnLane, 0u);
    EXPECT_EQ(s.point, 4);
    w.crowd.groupLocks[0] = 0;
    // Once the lock is free, one step moves it onto the lane at point 0, takes the lock and puts
    // it at the lane list's head.
    w.crowd.followPathStep(s);
    EXPECT_NE(s.flags & PasserSystem::kOnLane, 0u);
    EXPECT_EQ(s.point, 0);
    EXPECT_EQ(w.crowd.groupLocks[0], 1) << "taken on entering the lane";
    EXPECT_EQ(w.crowd.laneHeads[0], s.listNode);
    w.expectListsHold();
    // Past the lane's first stretch the lock is given back; its last stretch leads to node 1.
    s.speed = 2560.0f;
    for (int i = 0; i < 100 && (s.flags & PasserSystem::kOnLane) != 0; ++i) {
        w.crowd.followPathStep(s);
        // Reaching point 1 means it has left the first stretch, so the lock must already be back.
        if (s.point == 1) EXPECT_EQ(w.crowd.groupLocks[0], 0);
    }
    EXPECT_EQ(s.flags & PasserSystem::kOnLane, 0u);
    EXPECT_EQ(s.node, 1);
    EXPECT_EQ(s.point, 1);
    EXPECT_EQ(w.crowd.groupLocks[0], 0);
    w.expectListsHold();
}

TEST(PasserMotionTest, TheCursorRunsAheadWaitsOrDoublesByTheBodysDistance) {
    struct Case {
        float distance;
        bool blocked;
        int result;
        float speed;
    };
    const float base = 100.0f;
    // Each row gives the body's distance from its cursor, whether the slot is blocked, the
    // returned rate and the resulting speed against base 100. At 10 unblocked the speed doubles to
    // 200. At 30 it equals base, at 60 it is 0, and at 1 it is 256.
    const Case cases[] = {{1.0f, false, 0, 256.0f},  {10.0f, false, 1, 200.0f}, {10.0f, true, 0, 7.0f},
                          {30.0f, false, 1, 100.0f}, {30.0f, true, 2, 100.0f},  {60.0f, false, 1, 0.0f}};
    for (const Case& c : cases) {
        MotionWorld w;
        PasserSystem::Slot slot;
        slot.baseSpeed = base;
        // Starting at 7 in every case but the closest shows when a case leaves the speed
        // untouched, as the blocked distance-10 row does.
        slot.speed = c.distance < 2.0f ? 0.0f : 7.0f;
        slot.flags = c.blocked ? PasserSystem::kBlocked : 0;
        const int r = w.crowd.computeTurnRate(slot, {c.distance, 0, 0}, PasserSystem::kPasserThresholds, c.distance);
        EXPECT_EQ(r, c.result) << c.distance << c.blocked;
        EXPECT_EQ(slot.speed, c.speed) << c.distance << c.blocked;
    }
}

TEST(PasserMotionTest, TurningNeverDividesByZero) {
    MotionWorld w;
    // A rotation that differs from identity, so an unchanged result shows the call left it alone.
    const PasserSystem::Mat3 before{0, 0, 1, 0, 1, 0, -1, 0, 0};
    // Straight up or down: no heading, the orientation stays.
    for (const Vec3 v : {Vec3{0, 50, 0}, Vec3{0, -50, 0}}) {
        PasserSystem::Slot slot;
        slot.orientation = before;
        w.crowd.computeTurnRate(slot, v, PasserSystem::kPasserThresholds, 50.0f);
        EXPECT_EQ(slot.orientation, before);
    }
    PasserSystem::Slot slot;
    // A flat vector straight along -z gives the identity orientation.
    w.crowd.computeTurnRate(slot, {0, 0, -30}, PasserSystem::kPasserThresholds, 30.0f);
    EXPECT_EQ(slot.orientation, (PasserSystem::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(PasserMotionTest, AFasterPasserOvertakesStepsAsideAndCoincidentBodiesStayFinite) {
    // Gap 0 adds coincident bodies, where the direction between them has no length.
    for (const float gap : {20.0f, 0.0f}) {
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        // The slow one ahead, the fast one close behind on the same segment.
        PasserSystem::Slot& slow = w.place(0, 0, 2, 100.0f, 0.0f, 10.0f);
        // Placed second, so it starts at the head of the point list, with slow after it.
        PasserSystem::Slot& fast = w.place(1, 0, 2, 100.0f - gap, 0.0f, 40.0f);
        if (gap == 0.0f) fast.body = slow.body;
        const int slowSlot = w.crowd.passers[0].slot;
        const int fastSlot = w.crowd.passers[1].slot;
        w.crowd.updateCharacterMove(w.crowd.passers[1]);
        EXPECT_EQ(fast.neighbour, slowSlot) << gap;
        // They changed places in the list: the fast one is now ahead.
        const std::int32_t head = w.crowd.pointHeads[0];
        EXPECT_EQ(w.crowd.listNodes[static_cast<std::size_t>(head)].slot, slowSlot) << gap;
        EXPECT_EQ(w.crowd.listNodes[static_cast<std::size_t>(w.crowd.listNodes[static_cast<std::size_t>(head)].next)].slot,
                  fastSlot);
        EXPECT_NE(fast.flags & PasserSystem::kSidestep, 0u) << gap;
        const PasserSystem::Passer& p = w.crowd.passers[1];
        EXPECT_TRUE(std::isfinite(p.sidestep[0]) && std::isfinite(p.sidestep[1])) << gap;
        EXPECT_GT(p.sidestepLeft, 0.0f);
        EXPECT_TRUE(finite(fast.body));
        for (float m : fast.orientation) EXPECT_TRUE(std::isfinite(m)) << gap;
        w.expectListsHold();
    }
}

// The object ahead blocks while the cursors are closer than the two radii together: 10
// behind and 30 ahead make 40, more than either radius or twice either.
TEST(PasserMotionTest, TheObjectAheadBlocksWithinTheSumOfBothRadii) {
    struct Case {
        float gap;
        bool blocked;
    };
    for (const Case& c : {Case{35.0f, true}, Case{39.5f, true}, Case{40.0f, false}, Case{45.0f, false}}) {
        SCOPED_TRACE(c.gap);
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        PasserSystem::Slot& ahead = w.place(0, 0, 2, 100.0f, 0.0f, 0.0f);
        PasserSystem::Slot& behind = w.place(1, 0, 2, 100.0f - c.gap, 0.0f, 0.0f);
        ahead.radius = 30.0f;
        w.crowd.followPathStep(behind);
        EXPECT_EQ(behind.neighbour, w.crowd.passers[0].slot);
        EXPECT_EQ((behind.flags & PasserSystem::kBlocked) != 0, c.blocked);
    }
}

// A passer held up by the one ahead walks on only when that one is slower and not held up
// itself; unblocked, its cursor runs at twice its speed (its body is 10 behind it), held
// up it stands.
TEST(PasserMotionTest, AnOvertakerIsFreedOnlyBehindASlowerFreeNeighbour) {
    struct Case {
        const char* what;
        float aheadSpeed;
        bool aheadBlocked;
        bool freed;
    };
    for (const Case& c : {Case{"slower and free", 10.0f, false, true}, Case{"as fast", 40.0f, false, false},
                          Case{"slower but held up itself", 10.0f, true, false}}) {
        SCOPED_TRACE(c.what);
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        // Cursors 15 apart (radii 10 and 10); bodies 55 apart, too far to change places.
        PasserSystem::Slot& ahead = w.place(0, 0, 2, 100.0f, -30.0f, c.aheadSpeed);
        PasserSystem::Slot& fast = w.place(1, 0, 2, 85.0f, 10.0f, 40.0f);
        if (c.aheadBlocked) ahead.flags |= PasserSystem::kBlocked;
        fast.track = nullptr;  // no root motion: the body stays 10 behind its cursor
        w.crowd.updateCharacterMove(w.crowd.passers[1]);
        EXPECT_EQ(fast.neighbour, w.crowd.passers[0].slot);
        EXPECT_EQ((fast.flags & PasserSystem::kBlocked) == 0, c.freed);
        EXPECT_EQ((fast.flags & PasserSystem::kStanding) == 0, c.freed);
        // Freed, its cursor runs at twice its speed of 40.
        if (c.freed) EXPECT_FLOAT_EQ(fast.speed, 80.0f);
        EXPECT_EQ(fast.flags & PasserSystem::kSidestep, 0u);
    }
}

// With (dx, dz) from the overtaker's body to the other's, u its length and R = 20 the two
// radii: the side step is (((dx - dz) / u) R + dx, ((dz + dx) / u) R + dz), and the
// overtaker faces along it.
TEST(PasserMotionTest, TheSideStepLeadsPastTheSlowerBody) {
    struct Case {
        float dx;
        float dz;
        float sx;
        float sz;
    };
    // With dx 12, dz 5, u 13: ((12 - 5) / 13) * 20 + 12 = 140/13 + 12 and ((5 + 12) / 13) * 20 + 5
    // = 340/13 + 5. With dx 0, dz -30, u 30 this gives (20, -50).
    for (const Case& c : {Case{12.0f, 5.0f, 140.0f / 13.0f + 12.0f, 340.0f / 13.0f + 5.0f},
                          Case{-5.0f, 12.0f, -340.0f / 13.0f - 5.0f, 140.0f / 13.0f + 12.0f},
                          Case{0.0f, -30.0f, 20.0f, -50.0f}}) {
        SCOPED_TRACE(c.dx * 100 + c.dz);
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        PasserSystem::Slot& slow = w.place(0, 0, 2, 100.0f, 0.0f, 10.0f);
        PasserSystem::Slot& fast = w.place(1, 0, 2, 90.0f, 0.0f, 40.0f);
        // Fixing fast's body and placing slow's relative to it makes (dx, dz) exactly the case's
        // values.
        fast.body = {-150.0f, 0.0f, 1200.0f};
        slow.body = {fast.body[0] + c.dx, 0.0f, fast.body[2] + c.dz};
        fast.track = nullptr;
        w.crowd.updateCharacterMove(w.crowd.passers[1]);
        const PasserSystem::Passer& p = w.crowd.passers[1];
        ASSERT_NE(fast.flags & PasserSystem::kSidestep, 0u);
        EXPECT_NEAR(p.sidestep[0], c.sx, 1e-4f);
        EXPECT_NEAR(p.sidestep[1], c.sz, 1e-4f);
        // The distance left to side-step is the length of the side-step vector.
        EXPECT_NEAR(p.sidestepLeft, std::hypot(c.sx, c.sz), 1e-4f);
        const float g = std::hypot(c.sx, c.sz);
        EXPECT_NEAR(fast.orientation[0], -c.sz / g, 1e-5f);
        EXPECT_NEAR(fast.orientation[2], c.sx / g, 1e-5f);
        EXPECT_NEAR(fast.orientation[8], -c.sz / g, 1e-5f);
    }
}

// A passer walking to an event's spot arrives once it is closer than its own radius: it
// stands on the spot, faces the event's angle and starts the event animation.
TEST(PasserMotionTest, AnApproachingPasserArrivesWithinItsRadiusOfTheSpot) {
    struct Case {
        float radius;
        float away;
        bool arrives;
    };
    for (const Case& c : {Case{10.0f, 9.0f, true}, Case{10.0f, 11.0f, false}, Case{25.0f, 20.0f, true},
                          Case{25.0f, 30.0f, false}}) {
        SCOPED_TRACE(c.radius * 100 + c.away);
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        PasserSystem::Slot& s = w.place(0, 1, 2, 0.0f, 0.0f, 0.0f);
        s.radius = c.radius;
        s.track = nullptr;  // no root motion: the body stays where it is
        s.flags |= PasserSystem::kAtEvent;
        s.pending = 0;
        PasserSystem::Pending& pending = w.crowd.pendings[0];
        pending.inUse = 1;
        pending.event = 0;
        pending.state = 0;
        pending.angle = 90.0f;
        // Offset along x only, so the distance to the spot is exactly `away`.
        pending.target = {s.body[0] + c.away, s.body[1], s.body[2]};
        pending.eventAnimation = &w.crowd.catalogue->classes[0].animations[1];
        const Vec3 before = s.body;
        w.crowd.updateJumpPhysics(w.crowd.passers[0]);
        // State goes from 0 to 2 on arrival and stays 0 otherwise. The body then snaps onto the
        // target.
        EXPECT_EQ(pending.state, c.arrives ? 2 : 0);
        EXPECT_EQ(s.body, c.arrives ? pending.target : before);
        if (c.arrives) {
            EXPECT_EQ(w.crowd.passers[0].animation, pending.eventAnimation);
            // An angle of 90 gives the first row (0, _, 1).
            EXPECT_NEAR(s.orientation[0], 0.0f, 1e-6f);
            EXPECT_NEAR(s.orientation[2], 1.0f, 1e-6f);
        }
    }
}

TEST(PasserMotionTest, EventsStopEveryOtherArrivalAndNobodyWhileInUseOrDisabled) {
    MotionWorld w;
    w.crowd.stepTime = 1.0f;
    // Heading for node 1's point 1; its next point (2) holds the event.
    PasserSystem::Slot& s = w.place(0, 1, 1, 199.5f, 0.0f, 256.0f);
    w.crowd.pickCounter = 2;  // even before the step: this one stops
    w.crowd.followPathStep(s);
    EXPECT_NE(s.flags & PasserSystem::kAtEvent, 0u);
    EXPECT_EQ(s.event, 0);
    // The counter advances on every arrival that reaches an enabled event. An even value stops the
    // passer and an odd one lets it walk on.
    EXPECT_EQ(w.crowd.pickCounter, 3u);

    MotionWorld odd;
    odd.crowd.stepTime = 1.0f;
    PasserSystem::Slot& t = odd.place(0, 1, 1, 199.5f, 0.0f, 256.0f);
    odd.crowd.pickCounter = 3;
    odd.crowd.followPathStep(t);
    EXPECT_EQ(t.flags & PasserSystem::kAtEvent, 0u);
    EXPECT_EQ(odd.crowd.pickCounter, 4u);

    MotionWorld off;
    off.crowd.stepTime = 1.0f;
    off.crowd.eventEnable[0] = 0;
    PasserSystem::Slot& u = off.place(0, 1, 1, 199.5f, 0.0f, 256.0f);
    off.crowd.pickCounter = 2;
    off.crowd.followPathStep(u);
    EXPECT_EQ(u.flags & PasserSystem::kAtEvent, 0u);
    EXPECT_EQ(off.crowd.pickCounter, 2u) << "a disabled event draws nothing";
}

TEST(PasserMotionTest, AStoppedPasserTakesThePendingAndGivesItBackAfterItsLoops) {
    MotionWorld w;
    // The event's animation (id 7, "salut") with its entry and exit of the same name.
    formats::AniClass& cls = w.crowd.catalogue->classes[0];
    // Adds three animations under one name, with kinds 0, 14 and 16. They show up in `played` as
    // name:kind.
    cls.animations.push_back(crowd_testing::animation(0, testkit::kYardEventAnimation, "salut", 3, 0.0f));
    cls.animations.push_back(crowd_testing::animation(14, 20, "salut", 3, 0.0f));
    cls.animations.push_back(crowd_testing::animation(16, 21, "salut", 3, 0.0f));
    // Half a unit before node 1's point 1, so the first update reaches the event's point with the
    // counter even.
    w.place(0, 1, 1, 199.5f, 30.0f, 256.0f);
    w.crowd.pickCounter = 2;
    std::vector<std::string> played;
    int guard = 0;
    const PasserSystem::Passer& p = w.crowd.passers[0];
    const PasserSystem::Slot& s = w.crowd.slots[static_cast<std::size_t>(p.slot)];
    const formats::AniAnimation* last = nullptr;
    bool stopped = false;
    while (guard++ < 2000) {
        w.crowd.update(1.0f);
        if ((s.flags & PasserSystem::kAtEvent) != 0) {
            stopped = true;
            EXPECT_EQ(w.crowd.eventEnable[0], 0) << "nobody else stops while it is in use";
        }
        if (p.animation != last) {
            last = p.animation;
            played.push_back(p.animation->name + ":" + std::to_string(p.animation->kind));
        }
        // Ends the loop on the first tick after the stop is over.
        if (stopped && (s.flags & PasserSystem::kAtEvent) == 0) break;
        ASSERT_TRUE(finite(s.body));
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(s.flags & PasserSystem::kAtEvent, 0u);
    EXPECT_EQ(w.crowd.eventEnable[0], testkit::kYardEventAnimation);
    EXPECT_EQ(w.crowd.pendings[0].inUse, 0);
    // Entry, the event animation twice (loops 1), exit, then walking again.
    ASSERT_GE(played.size(), 4u);
    const std::vector<std::string> tail(played.end() - 4, played.end());
    // kind 9 is the walk animation, as the loading test checks.
    EXPECT_EQ(tail, (std::vector<std::string>{"salut:14", "salut:0", "salut:16", "walk:9"}));
}

TEST(PasserMotionTest, PushesAreReportedOncePerNinetyTicks) {
    MotionWorld w;
    w.crowd.eventEnable[0] = 0;
    std::vector<int> zones;
    w.crowd.zoneEvent = [&zones](int code) { zones.push_back(code); };
    PasserSystem::Slot& s = w.place(0, 0, 2, 0.0f, 20.0f, 40.0f);
    // Set once and never cleared by the test, so the body counts as pushed on every tick.
    w.bodies.entries[static_cast<std::size_t>(s.bodyId)].flags |= CollisionEntries::kPushed;
    for (int i = 0; i < 95; ++i) w.crowd.update(1.0f);
    // Two reports in 95 ticks fit one at the start and one 90 ticks later.
    EXPECT_EQ(zones, (std::vector<int>{15, 15}));
}

TEST(PasserMotionTest, FootstepsSpanTheStepAndStartAtOneAfterAWrap) {
    MotionWorld w;
    w.crowd.eventEnable[0] = 0;
    std::vector<std::pair<float, float>> spans;
    // Called once per update with the animation and the frame span it advanced over.
    w.crowd.footsteps = [&spans](const formats::AniAnimation* a, float from, float to, const Vec3&) {
        EXPECT_NE(a, nullptr);
        spans.emplace_back(from, to);
    };
    w.place(0, 0, 2, 0.0f, 20.0f, 40.0f);
    for (int i = 0; i < 12; ++i) w.crowd.update(1.0f);
    ASSERT_EQ(spans.size(), 12u);
    for (const auto& [from, to] : spans) {
        EXPECT_LE(from, to);
        // A span ending below 2 has just wrapped, so it starts from frame 1.
        if (to < 2.0f) EXPECT_EQ(from, 1.0f);
    }
    EXPECT_EQ(spans[0], (std::pair<float, float>{1.0f, 2.0f}));
}

// The interaction partner keeps repeating until the player's mode leaves 16 and 17.
class PlayerHost : public TrafficCameraHost {
public:
    // Returned as the player, so updateTargetAnimation can read the Perso's mode.
    Perso* perso = nullptr;
    Perso* player() override { return perso; }
};

TEST(PasserMotionTest, TheInteractionFindsAFacingPasserAndEndsWithThePlayersMode) {
    MotionWorld w;
    // The passer stands at an event with its pending in state 2 and angle 0, the same state an
    // arrived passer reaches in the arrival test.
    PasserSystem::Slot& s = w.place(0, 1, 2, 0.0f, 0.0f, 0.0f);
    s.flags |= PasserSystem::kAtEvent;
    s.pending = 0;
    s.body = {0, 0, 1000};
    PasserSystem::Pending& pending = w.crowd.pendings[0];
    pending.inUse = 1;
    pending.state = 2;
    pending.angle = 0.0f;
    pending.event = 0;
    pending.eventAnimation = &w.crowd.catalogue->classes[0].animations[1];
    std::vector<int> zones;
    w.crowd.playerZoneEvent = [&zones](int code) { zones.push_back(code); };
    Perso player;
    // In front of the passer's facing (dz > 0.2 from the player to it) and facing it.
    player.position = {0, 0, 950};
    player.heading = 180.0f;
    player.mode = 16;
    // A match records the passer and reports code 13 to the player-zone callback.
    EXPECT_TRUE(w.crowd.findNearbyPersoForInteraction(player));
    EXPECT_EQ(w.crowd.interactionPasser, 0);
    EXPECT_EQ(zones, (std::vector<int>{13}));
    EXPECT_FALSE(w.crowd.findNearbyPersoForInteraction(player)) << "one interaction at a time";

    PlayerHost host;
    host.perso = &player;
    // updateTargetAnimation reads the player only through the host.
    w.crowd.host = &host;
    w.crowd.updateTargetAnimation();
    EXPECT_EQ(w.crowd.interactionPasser, 0);
    // While the mode is 16 the interaction stays. Moving to 1 ends it and clears the passer to -1.
    player.mode = 1;
    w.crowd.updateTargetAnimation();
    EXPECT_EQ(w.crowd.interactionPasser, -1);

    // Facing away, too far or on the character's own spot: nobody.
    for (const auto& [position, heading] : {std::pair{Vec3{0, 0, 950}, 0.0f}, std::pair{Vec3{0, 0, 800}, 180.0f},
                                            std::pair{Vec3{0, 0, 1000}, 180.0f}}) {
        MotionWorld again;
        PasserSystem::Slot& t = again.place(0, 1, 2, 0.0f, 0.0f, 0.0f);
        t.flags |= PasserSystem::kAtEvent;
        t.pending = 0;
        t.body = {0, 0, 1000};
        again.crowd.pendings[0].state = 2;
        Perso other;
        other.position = position;
        other.heading = heading;
        EXPECT_FALSE(again.crowd.findNearbyPersoForInteraction(other)) << position[2] << " " << heading;
    }
}

}  // namespace
}  // namespace velmora::game
