/*
 * Table-driven checks of the free functions behind enemy behaviour: range projection and the cone
 * test, steering thresholds, approach and goal turns with their turn requests and rates, aim
 * angles and aim frame weights, attack choice by reach and free sides, single-axis movement
 * alternatives, the health-driven behaviour code sequences, edge zones and boss figures. Every
 * function is fed plain values and gives its answer by return value or through reference outputs,
 * so no fixture or shared state is needed. Each table row is traced by name, so a failure reports
 * which case broke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/combat/enemy_geometry.h"

namespace velmora::game::enemy {
namespace {

// Fed to aimAngles, aimFrames, edgeZone and bossStrikeDamage to pin down what each does when
// nothing is a number: reject, weigh nothing, still pick a zone, deal no damage.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Range check and steering ----

TEST(EnemyRange, ProjectsTheTargetOnTheFacingDirection) {
    struct Case {
        const char* name;
        // x, y, z and heading in degrees; the target's heading is 0 in every row.
        std::array<float, 4> self;
        std::array<float, 4> target;
        float forward;
        float lateral;
        bool inRange;  // sight 200, half-angle 60 degrees
    };
    // A character faces -z at heading 0 and +x at heading 90.
    const Case cases[] = {
            {"ahead", {0, 0, 0, 0}, {0, 0, -100, 0}, 100, 0, true},
            {"behind", {0, 0, 0, 0}, {0, 0, 100, 0}, -100, 0, false},
            {"too far", {0, 0, 0, 0}, {0, 0, -300, 0}, 300, 0, false},
            {"heading 90 ahead", {0, 0, 0, 90}, {100, 0, 0, 0}, 100, 0, true},
            {"to the side", {0, 0, 0, 0}, {100, 0, 0, 0}, 0, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeGeometry g = rangeGeometry(c.self, c.target);
        EXPECT_NEAR(g.forward, c.forward, 1e-3f);
        EXPECT_NEAR(g.lateral, c.lateral, 1e-3f);
        // With no height difference the full distance delta is the root of distance2; the next
        // test shows the two part once y differs.
        EXPECT_NEAR(g.delta, std::sqrt(g.distance2), 1e-3f);
        // With sight 200 and cosine 0.5, "too far" fails on distance alone, while "to the side"
        // fails on the cone because forward is 0; "behind" fails on both.
        EXPECT_EQ(inRange(g, 200.0f, 0.5f), c.inRange);
    }
}

TEST(EnemyRange, HeightCountsInTheDistanceAndTheCone) {
    // The target is 100 higher (y grows down) and 100 ahead: distance2 keeps only the horizontal
    // 100 squared, delta the full 141.4, and vertical comes out positive.
    const RangeGeometry g = rangeGeometry({0, 0, 0, 0}, {0, -100, -100, 0});
    EXPECT_NEAR(g.distance2, 10000.0f, 1e-2f);
    EXPECT_NEAR(g.delta, std::sqrt(20000.0f), 1e-3f);
    EXPECT_NEAR(g.vertical, 100.0f, 1e-3f);
    // Within a 60-degree cone at 141 inches but not within a 30-degree one.
    EXPECT_TRUE(inRange(g, 200.0f, 0.5f));
    // forward over delta is 100 / 141.4, about 0.707: above 0.5 but below 0.866.
    EXPECT_FALSE(inRange(g, 200.0f, 0.866f));
}

TEST(EnemySteering, ThresholdsOfFacingTurningAndTurnRequests) {
    struct Case {
        const char* name;
        float forward;
        float distance2;
        float lateral;
        bool askTurn;
        int turn;
        float rate;
    };
    // With delta 100 the rows run by the cosine forward/delta: 1 holds still, 0.95 turns 1 degree
    // a tick, 0.5 turns 5, 0 asks a quarter turn or, with no request allowed, turns 10, and -1
    // asks a half turn; a negative lateral (target left) gives a positive rate and a +90 request.
    const Case cases[] = {
            {"facing", 100, 10000, 5, true, 0, 0},
            {"nearly facing, target left", 95, 10000, -30, true, 0, 1},
            {"nearly facing, target right", 95, 10000, 30, true, 0, -1},
            {"behind asks a half turn", -100, 10000, 1, true, 180, 0},
            {"left asks a quarter turn", 0, 10000, -100, true, 90, 0},
            {"right asks the other quarter", 0, 10000, 100, true, -90, 0},
            {"side without a request turns fast", 0, 10000, 100, false, 0, -10},
            {"half ahead turns at 5", 50, 10000, -80, true, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangeGeometry g;
        g.forward = c.forward;
        g.distance2 = c.distance2;
        // delta is set to the root of distance2 so each row's cosine is simply forward / 100.
        g.delta = std::sqrt(c.distance2);
        g.lateral = c.lateral;
        const Steering s = steer(g, c.askTurn);
        EXPECT_EQ(s.turn, c.turn);
        EXPECT_EQ(s.degreesPerTick, c.rate);
    }
}

// ---- Turns ----

TEST(EnemyTurns, ApproachAngleTurnsOrAsksForATurn) {
    struct Case {
        const char* name;
        float x, z;
        float heading;
        int result;
        float newHeading;
    };
    // At heading 0 a waypoint with positive z lies behind and asks a 180, 90 or -90 turn by side,
    // leaving the heading as it was; ahead, the heading moves 10 degrees at rate 1, and 5 - 10
    // wraps to 355.
    const Case cases[] = {
            {"straight behind", 0, 100, 0, 180, 0},
            {"behind right", 100, 50, 0, 90, 0},
            {"behind left", -100, 50, 0, -90, 0},
            {"turning up", 100, -50, 0, 0, 10},
            {"turning down wraps", -100, -50, 5, 0, 355},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float heading = c.heading;
        EXPECT_EQ(approachTurn(c.x, c.z, 1.0f, heading), c.result);
        EXPECT_NEAR(heading, c.newHeading, 1e-3f);
    }
    // A turn that overshoots snaps onto the waypoint's bearing.
    float heading = 0.0f;
    EXPECT_EQ(approachTurn(1.0f, -100.0f, 1.0f, heading), 0);
    // atan2(-100, 1) is about -89.43 degrees, so the bearing is about 0.57: a 10-degree step would
    // pass it, and the heading lands on 0.57 instead.
    EXPECT_NEAR(heading, degrees(std::atan2(-100.0f, 1.0f)) + 90.0f, 1e-3f);
}

TEST(EnemyTurns, TurnTowardAGoalByItsDifference) {
    struct Case {
        float heading, goal;
        bool animated;
        int angle;
        std::uint32_t kind;
        float fallback;
        std::uint32_t site;
        float newHeading;
    };
    // Unanimated, a difference of 3 snaps onto the goal and 30 is cut to a 5-degree step either
    // way, with 350 to 20 counted as +30; at 100 and beyond the turn is animated: +100 takes the
    // kind-31 quarter, 260 (that is -100) the kind-30 one, and 170 to 190 the kind-32 half turn,
    // whose draw site depends on the side.
    const Case cases[] = {
            {40, 40, false, 0, 0, 0, 0, 40},
            {40, 43, false, 0, 0, 0, 0, 43},
            {40, 70, false, 0, 0, 0, 0, 45},
            {40, 10, false, 0, 0, 0, 0, 35},
            {0, 100, true, 90, 31, 5, 0, 0},
            {0, 170, true, -180, 32, 10, 0x421F37, 0},  // a turn of 170 plays a -180 animation
            {0, 180, true, -180, 32, 10, 0x421F37, 0},
            {0, 260, true, -90, 30, -5, 0, 0},
            {0, 190, true, -180, 32, 10, 0x421E28, 0},
            {350, 20, false, 0, 0, 0, 0, 355},  // across 360
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " -> " + std::to_string(c.goal));
        const TurnChoice t = turnTowardGoal(c.heading, c.goal, 1.0f);
        EXPECT_EQ(t.animated, c.animated);
        if (c.animated) {
            EXPECT_EQ(t.angle, c.angle);
            EXPECT_EQ(t.kind, c.kind);
            EXPECT_EQ(t.fallback, c.fallback);
            EXPECT_EQ(t.site, c.site);
        } else {
            EXPECT_NEAR(t.heading, c.newHeading, 1e-3f);
        }
    }
}

TEST(EnemyTurns, TurnRequestsAndRates) {
    TurnChoice t;
    ASSERT_TRUE(turnRequest(180, 0x425321, t));
    EXPECT_EQ(t.angle, -180);
    EXPECT_EQ(t.kind, 32u);
    EXPECT_EQ(t.site, 0x425321u);
    // Only a half turn keeps the site passed in; a quarter turn comes back with site 0, and 45
    // degrees is no request at all.
    ASSERT_TRUE(turnRequest(-90, 1, t));
    EXPECT_EQ(t.kind, 30u);
    EXPECT_EQ(t.site, 0u);
    EXPECT_FALSE(turnRequest(45, 1, t));
    // The rate is the angle spread over the frames: -180 over 20 frames is -9 degrees a frame.
    EXPECT_EQ(turnRateFor(-180, 20), -9.0f);
    // A turn animation without frames turns nothing instead of dividing by zero.
    EXPECT_EQ(turnRateFor(90, 0), 0.0f);
}

// ---- Aim ----

TEST(EnemyAim, AnglesTowardThePlayer) {
    struct Case {
        const char* name;
        std::array<float, 3> target;
        std::array<float, 3> facing;
        bool ok;
        float yaw, pitch;
    };
    // Targets 90 degrees off to either side come back clamped to 45; straight above, the same
    // point and a NaN coordinate are all rejected.
    const Case cases[] = {
            {"ahead", {0, 0, -100}, {0, 0, -1}, true, 0, 0},
            {"above (y grows down)", {0, -100, -100}, {0, 0, -1}, true, 0, 45},
            {"beside, clamped", {100, 0, 0}, {0, 0, -1}, true, 45, 0},
            {"other side, clamped", {-100, 0, 0}, {0, 0, -1}, true, -45, 0},
            // A facing a hair longer than 1 carries the cosine past 1: no NaN may come out.
            {"cosine past 1", {0, 0, -100}, {0, 0, -1.001f}, true, 0, 0},
            {"straight above", {0, -100, 0}, {0, 0, -1}, false, 0, 0},
            {"same point", {0, 0, 0}, {0, 0, -1}, false, 0, 0},
            {"not a number", {kNaN, 0, -100}, {0, 0, -1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is a marker: a rejected aim must leave both outputs as they were.
        float yaw = 7.0f, pitch = 7.0f;
        EXPECT_EQ(aimAngles({0, 0, 0}, c.target, c.facing, yaw, pitch), c.ok);
        if (c.ok) {
            EXPECT_NEAR(yaw, c.yaw, 1e-3f);
            EXPECT_NEAR(pitch, c.pitch, 1e-3f);
        } else {
            EXPECT_EQ(yaw, 7.0f);
            EXPECT_EQ(pitch, 7.0f);
        }
    }
}

TEST(EnemyAim, FramesAndWeights) {
    struct Case {
        const char* name;
        std::uint32_t frames;
        int count;
        float yaw, pitch;
        bool ok;
        std::array<std::int32_t, 4> expected;
        std::array<std::int32_t, 2> weights;
    };
    // An aim with no cells fails; angles past the range, as yaw 90, give full weights of 256, and
    // NaN angles still fill the four frames but with weights of 0.
    const Case cases[] = {
            {"down left", 35, 9, -10, -16.5f, true, {16, 12, 28, 24}, {128, 56}},
            {"up right", 35, 9, 90, 50, true, {16, 20, 4, 8}, {256, 256}},
            {"no aim cells", 35, 0, 0, 0, false, {}, {}},
            {"not a number weighs nothing", 17, 9, kNaN, kNaN, true, {8, 10, 2, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimFrames out;
        ASSERT_EQ(aimFrames(c.frames, c.count, c.yaw, c.pitch, out), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(out.frames, c.expected);
        EXPECT_EQ(out.weights, c.weights);
    }
}

// ---- Attack choices ----

TEST(EnemyAttackChoice, ShortestReachThatStillReaches) {
    // 6 and 8 share a reach of 50 to force a tie; 9 reaches far beyond any distance used; unknown
    // ids reach nothing.
    const auto reachOf = [](std::uint32_t id) {
        switch (id) {
            case 5: return 100.0f;
            case 6: return 50.0f;
            case 7: return 80.0f;
            case 8: return 50.0f;
            case 9: return 1000000.0f;
            default: return 0.0f;
        }
    };
    struct Case {
        const char* name;
        std::vector<std::uint32_t> options;
        float distance;
        int draw;
        std::uint32_t chosen;
        int draws;
    };
    const Case cases[] = {
            {"near: the shortest", {5, 6, 7, 0}, 40, 0, 6, 0},
            {"the shortest does not reach", {5, 6, 7, 0}, 60, 0, 7, 0},
            {"none reaches", {5, 6, 7, 0}, 200, 0, 0, 0},
            {"stops at the first 0", {5, 0, 6, 7}, 40, 0, 5, 0},
            {"tie, bit 1 clear: the later", {6, 8}, 40, 0, 8, 1},
            {"tie, bit 1 set: the first", {6, 8}, 40, 2, 6, 1},
            {"first too long is never taken", {9}, 40, 0, 0, 0},
            {"later long one taken while none is", {9, 9}, 40, 0, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int draws = 0;
        // The distance goes in squared, and the draw callback counts its calls, so each row also
        // proves whether a draw was made: only the ties draw.
        const std::uint32_t chosen = pickShortestReach(c.options, c.distance * c.distance, reachOf, [&] {
            ++draws;
            return c.draw;
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(draws, c.draws);
    }
}

TEST(EnemyAttackChoice, SideStepCandidates) {
    struct Case {
        int pick;
        bool side0Free, side1Free;
        int candidate;
    };
    // A pick of 2 wants the side-0 step (candidate 2), falling back to the side-1 step (1) and
    // then the plain attack (0); a pick of 1 wants side 1 first and then side 0; a pick of 0 is
    // always the plain attack.
    const Case cases[] = {
            {2, true, true, 2},   {2, false, true, 1}, {2, false, false, 0},
            {1, true, true, 1},   {1, true, false, 2},  // side 1 blocked, side 0 free: the side-0 step
            {1, false, false, 0},                       // both blocked: the plain attack
            {0, true, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sideAttackCandidate(c.pick, c.side0Free, c.side1Free), c.candidate)
                << c.pick << " " << c.side0Free << c.side1Free;
    }
}

TEST(EnemyMovement, AlternativesAfterABlockedStep) {
    std::array<std::array<float, 2>, 3> out{};
    // Every alternative written lies along a single axis, and the return value says how many of
    // out's three slots were filled.
    ASSERT_EQ(movementAlternatives(3, 1, -4, 6, out), 3);
    EXPECT_EQ(out[0], (std::array<float, 2>{0, -4}));
    EXPECT_EQ(out[1], (std::array<float, 2>{6, 0}));
    EXPECT_EQ(out[2], (std::array<float, 2>{0, 6}));
    ASSERT_EQ(movementAlternatives(3, -4, 1, 6, out), 2);
    EXPECT_EQ(out[0], (std::array<float, 2>{-4, 0}));
    EXPECT_EQ(out[1], (std::array<float, 2>{0, 6}));
    ASSERT_EQ(movementAlternatives(-1, -4, 1, 6, out), 2);
    EXPECT_EQ(out[0], (std::array<float, 2>{-4, 0}));
    EXPECT_EQ(out[1], (std::array<float, 2>{0, 1}));
}

// ---- Class-10 behaviour ----

TEST(EnemyBehaviourSequence, HighSequenceRunsThroughAndRestarts) {
    std::int32_t phase = 0, index = 0, step = 0;
    std::vector<int> codes;
    for (int i = 0; i < 20; ++i) codes.push_back(nextBehaviourCode(150, phase, index, step));
    // Seventeen codes, then the sequence starts over with 23, 23, 24; at health 150 the phase
    // stays 0 throughout.
    const std::vector<int> expected{23, 23, 24, 24, 20, 20, 24, 24, 23, 20, 23, 22, 18, 16, 16, 17, 19,
                                    23, 23, 24};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(phase, 0);
}

TEST(EnemyBehaviourSequence, FallingHealthRestartsAtTheNewSequence) {
    std::int32_t phase = 0, index = 3, step = 1;
    // Health 60 moves the phase from 0 to 1 and restarts that phase's sequence at index 0,
    // whatever index and step held.
    EXPECT_EQ(nextBehaviourCode(60, phase, index, step), 24);
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(step, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nextBehaviourCode(60, phase, index, step), 24);
    EXPECT_EQ(nextBehaviourCode(60, phase, index, step), 23);
    // Into the low sequence.
    EXPECT_EQ(nextBehaviourCode(30, phase, index, step), 24);
    EXPECT_EQ(phase, 2);
    // The end of the low sequence restarts with 24.
    index = 11;
    step = 1;
    EXPECT_EQ(nextBehaviourCode(30, phase, index, step), 24);
    EXPECT_EQ(index, 0);
}

TEST(EnemyBehaviourSequence, AnIndexBeyondTheSequenceRestartsIt) {
    // Negative indexes and any at 12 or beyond reset index to 0 and step to 1, and give the
    // phase-1 sequence's first code, 24.
    for (std::int32_t bad : {-3, 12, 13, 1000}) {
        std::int32_t phase = 1, index = bad, step = 9;
        EXPECT_EQ(nextBehaviourCode(80, phase, index, step), 24) << bad;
        EXPECT_EQ(index, 0);
        EXPECT_EQ(step, 1);
    }
}

TEST(EnemyBehaviourSequence, EdgeZones) {
    struct Case {
        float x, z;
        int zone;
    };
    const Case cases[] = {
            {10, 500, 7},   // low x
            {990, 500, 6},  // high x
            {500, 10, 8},   // low z
            {500, 990, 5},  // high z
            {10, 10, 7},    // a corner: x wins a tie
    };
    for (const Case& c : cases) EXPECT_EQ(edgeZone(c.x, c.z, 0, 1000, 0, 1000), c.zone) << c.x << "," << c.z;
    // Nothing that is not a number reaches an integer: the zone is still one of the four.
    const int zone = edgeZone(kNaN, kNaN, 0, 1000, 0, 1000);
    EXPECT_TRUE(zone == 5 || zone == 6 || zone == 7 || zone == 8);
}

// ---- Boss ----

TEST(EnemyBoss, SpeedLifeAndStrikeDamage) {
    // The factor rises as health falls: 2 at 40, 1.5 at 99, 1 at 100.
    EXPECT_EQ(bossSpeedFactor(40), 2.0f);
    EXPECT_EQ(bossSpeedFactor(99), 1.5f);
    EXPECT_EQ(bossSpeedFactor(100), 1.0f);
    // A first argument of 2 gives 1.4 and 0 gives 1.0; 7 leaves the speed passed in untouched.
    EXPECT_EQ(bossBaseSpeed(2, 1.0f), 1.4f);
    EXPECT_EQ(bossBaseSpeed(0, 1.4f), 1.0f);
    EXPECT_EQ(bossBaseSpeed(7, 1.2f), 1.2f);
    // The life is a base, chosen by health, divided by the speed: 30 at health 40, 40 at 99, 60 at
    // 150.
    EXPECT_FLOAT_EQ(bossProjectileLife(40, 1.4f), 30.0f / 1.4f);
    EXPECT_EQ(bossProjectileLife(99, 1.0f), 40.0f);
    // A speed of 0 gives the base life of 60 rather than dividing by zero.
    EXPECT_EQ(bossProjectileLife(150, 0.0f), 60.0f);
    struct Case {
        float distance;
        int damage;
    };
    // Damage falls in bands: 3700 below 80, 2300 below 156, 1200 below 273, and 0 from 273 on and
    // for NaN.
    const Case cases[] = {{0, 3700}, {77.9f, 3700}, {80, 2300}, {155.9f, 2300}, {156, 1200},
                          {272.9f, 1200}, {273, 0}, {kNaN, 0}};
    for (const Case& c : cases) EXPECT_EQ(bossStrikeDamage(c.distance), c.damage) << c.distance;
}

}  // namespace
}  // namespace velmora::game::enemy
