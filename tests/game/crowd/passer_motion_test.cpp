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

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The yard's network held in memory, its passers placed by hand.
struct MotionWorld : CrowdWorld {
    PasserSystem::Skin skin;
    int draw = 0;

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
        slot.cursor = {start[0] + dir[0] * along, start[1], start[2] + dir[2] * along};
        slot.remaining = (len - along) * 256.0f;
        slot.body = {slot.cursor[0] - dir[0] * behind, 0.0f, slot.cursor[2] - dir[2] * behind};
        slot.baseSpeed = speed;
        slot.speed = speed;
        slot.track = &p.animation->bank;
        slot.bodyId = bodies.addDynamic(PasserSystem::kBodyBase + s);
        std::int32_t& head = point == 1 ? crowd.nodeHeads[static_cast<std::size_t>(node)]
                                        : crowd.pointHeads[nd.firstPoint + static_cast<std::size_t>(point) - 2];
        crowd.pushFront(head, slot.listNode);
        return slot;
    }

    // Every placed slot sits in exactly the list of the element it is on.
    void expectListsHold() {
        std::multiset<int> seen;
        const auto walk = [&](std::int32_t head, auto&& check) {
            for (int guard = 0; head >= 0 && guard < 300; ++guard) {
                const int s = crowd.listNodes[static_cast<std::size_t>(head)].slot;
                seen.insert(s);
                check(crowd.slots[static_cast<std::size_t>(s)]);
                head = crowd.listNodes[static_cast<std::size_t>(head)].next;
            }
        };
        const formats::OptFile& f = *crowd.paths;
        for (std::size_t n = 0; n < f.nodes.size(); ++n) {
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
    PasserSystem::Slot& s = w.place(0, 0, 4, 199.5f, 0.0f, 256.0f);
    w.crowd.groupLocks[0] = 1;
    for (int i = 0; i < 5; ++i) {
        w.crowd.stepTime = 1.0f;
        w.crowd.followPathStep(s);
    }
    EXPECT_NE(s.flags & PasserSystem::kBlocked, 0u);
    EXPECT_EQ(s.flags & PasserSystem::kOnLane, 0u);
    EXPECT_EQ(s.point, 4);
    w.crowd.groupLocks[0] = 0;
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
    const Case cases[] = {{1.0f, false, 0, 256.0f},  {10.0f, false, 1, 200.0f}, {10.0f, true, 0, 7.0f},
                          {30.0f, false, 1, 100.0f}, {30.0f, true, 2, 100.0f},  {60.0f, false, 1, 0.0f}};
    for (const Case& c : cases) {
        MotionWorld w;
        PasserSystem::Slot slot;
        slot.baseSpeed = base;
        slot.speed = c.distance < 2.0f ? 0.0f : 7.0f;
        slot.flags = c.blocked ? PasserSystem::kBlocked : 0;
        const int r = w.crowd.computeTurnRate(slot, {c.distance, 0, 0}, PasserSystem::kPasserThresholds, c.distance);
        EXPECT_EQ(r, c.result) << c.distance << c.blocked;
        EXPECT_EQ(slot.speed, c.speed) << c.distance << c.blocked;
    }
}

TEST(PasserMotionTest, TurningNeverDividesByZero) {
    MotionWorld w;
    const PasserSystem::Mat3 before{0, 0, 1, 0, 1, 0, -1, 0, 0};
    // Straight up or down: no heading, the orientation stays.
    for (const Vec3 v : {Vec3{0, 50, 0}, Vec3{0, -50, 0}}) {
        PasserSystem::Slot slot;
        slot.orientation = before;
        w.crowd.computeTurnRate(slot, v, PasserSystem::kPasserThresholds, 50.0f);
        EXPECT_EQ(slot.orientation, before);
    }
    PasserSystem::Slot slot;
    w.crowd.computeTurnRate(slot, {0, 0, -30}, PasserSystem::kPasserThresholds, 30.0f);
    EXPECT_EQ(slot.orientation, (PasserSystem::Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(PasserMotionTest, AFasterPasserOvertakesStepsAsideAndCoincidentBodiesStayFinite) {
    for (const float gap : {20.0f, 0.0f}) {
        MotionWorld w;
        w.crowd.stepTime = 1.0f;
        // The slow one ahead, the fast one close behind on the same segment.
        PasserSystem::Slot& slow = w.place(0, 0, 2, 100.0f, 0.0f, 10.0f);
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

TEST(PasserMotionTest, EventsStopEveryOtherArrivalAndNobodyWhileInUseOrDisabled) {
    MotionWorld w;
    w.crowd.stepTime = 1.0f;
    // Heading for node 1's point 1; its next point (2) holds the event.
    PasserSystem::Slot& s = w.place(0, 1, 1, 199.5f, 0.0f, 256.0f);
    w.crowd.pickCounter = 2;  // even before the step: this one stops
    w.crowd.followPathStep(s);
    EXPECT_NE(s.flags & PasserSystem::kAtEvent, 0u);
    EXPECT_EQ(s.event, 0);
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
    cls.animations.push_back(crowd_testing::animation(0, testkit::kYardEventAnimation, "salut", 3, 0.0f));
    cls.animations.push_back(crowd_testing::animation(14, 20, "salut", 3, 0.0f));
    cls.animations.push_back(crowd_testing::animation(16, 21, "salut", 3, 0.0f));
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
    EXPECT_EQ(tail, (std::vector<std::string>{"salut:14", "salut:0", "salut:16", "walk:9"}));
}

TEST(PasserMotionTest, PushesAreReportedOncePerNinetyTicks) {
    MotionWorld w;
    w.crowd.eventEnable[0] = 0;
    std::vector<int> zones;
    w.crowd.zoneEvent = [&zones](int code) { zones.push_back(code); };
    PasserSystem::Slot& s = w.place(0, 0, 2, 0.0f, 20.0f, 40.0f);
    w.bodies.entries[static_cast<std::size_t>(s.bodyId)].flags |= CollisionEntries::kPushed;
    for (int i = 0; i < 95; ++i) w.crowd.update(1.0f);
    EXPECT_EQ(zones, (std::vector<int>{15, 15}));
}

TEST(PasserMotionTest, FootstepsSpanTheStepAndStartAtOneAfterAWrap) {
    MotionWorld w;
    w.crowd.eventEnable[0] = 0;
    std::vector<std::pair<float, float>> spans;
    w.crowd.footsteps = [&spans](const formats::AniAnimation* a, float from, float to, const Vec3&) {
        EXPECT_NE(a, nullptr);
        spans.emplace_back(from, to);
    };
    w.place(0, 0, 2, 0.0f, 20.0f, 40.0f);
    for (int i = 0; i < 12; ++i) w.crowd.update(1.0f);
    ASSERT_EQ(spans.size(), 12u);
    for (const auto& [from, to] : spans) {
        EXPECT_LE(from, to);
        if (to < 2.0f) EXPECT_EQ(from, 1.0f);
    }
    EXPECT_EQ(spans[0], (std::pair<float, float>{1.0f, 2.0f}));
}

// The interaction partner keeps repeating until the player's mode leaves 16 and 17.
class PlayerHost : public TrafficCameraHost {
public:
    Perso* perso = nullptr;
    Perso* player() override { return perso; }
};

TEST(PasserMotionTest, TheInteractionFindsAFacingPasserAndEndsWithThePlayersMode) {
    MotionWorld w;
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
    EXPECT_TRUE(w.crowd.findNearbyPersoForInteraction(player));
    EXPECT_EQ(w.crowd.interactionPasser, 0);
    EXPECT_EQ(zones, (std::vector<int>{13}));
    EXPECT_FALSE(w.crowd.findNearbyPersoForInteraction(player)) << "one interaction at a time";

    PlayerHost host;
    host.perso = &player;
    w.crowd.host = &host;
    w.crowd.updateTargetAnimation();
    EXPECT_EQ(w.crowd.interactionPasser, 0);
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
