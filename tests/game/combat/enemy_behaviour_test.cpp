/*
 * Tests the class-10 enemy behaviours: the sequence of behaviour codes picked by health, entering
 * each behaviour type with its state, animation, flying flag and fire timer, the hover draw,
 * ripostes by phase and draw, the touch zone from the nearest map edge, the dead enemy's per-step
 * zone, moving on when a behaviour ends or a zone triggers, and sliding along a wall. Draws come
 * from the fixture's answers keyed by site, and the fixture records which sites were drawn, so
 * each case fixes its random outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/enemy_behaviour_table.h"
#include "tests/game/combat/enemy_fixture.h"

namespace velmora::game::testing {
namespace {

constexpr std::int32_t kEnemy = EnemyFixture::kEnemy;

// A class-10 enemy with one animation of every kind and id its behaviours start.
struct BehaviourFixture : EnemyFixture {
    BehaviourFixture() {
        // Kinds 11, 17, 18 and 19 get ids 111, 117, 118 and 119; three kind-50 animations get ids
        // 1, 6 and 9, the ones types 7, 10 and 8 start.
        for (std::uint32_t kind : {11u, 17u, 18u, 19u}) addAnimation(kind, 100 + kind);
        for (std::uint32_t id : {1u, 6u, 9u}) addAnimation(50, id);
        // Types 3 and 4 expect a fire timer of 12, this value.
        cls.params[0] = 12;  // the class's timing value
        slot(kEnemy).routine = CombatSlot::kRoutineClass10;
        slot(kEnemy).aniClass = 10;
    }
};

// At health 150 five picks give 23, 23, 24, 24, 20; at 60 the next pick starts phase 1 with code
// 24, leaving action 0 and step 1.
TEST(EnemyBehaviour, CodesFollowTheSequenceOfTheHealth) {
    BehaviourFixture f;
    CombatSlot& s = f.slot(kEnemy);
    s.health = 150;
    std::vector<int> codes;
    for (int i = 0; i < 5; ++i) codes.push_back(f.shooter.nextBehaviourCode(kEnemy));
    EXPECT_EQ(codes, (std::vector<int>{23, 23, 24, 24, 20}));
    // Falling to 60 restarts at the mid sequence's first code.
    s.health = 60;
    EXPECT_EQ(f.shooter.nextBehaviourCode(kEnemy), 24);
    EXPECT_EQ(s.phase, 1);
    EXPECT_EQ(s.action, 0);
    EXPECT_EQ(s.step, 1);
}

TEST(EnemyBehaviour, EnteringABehaviourSetsItsStateAnimationFlagAndTimer) {
    struct Case {
        int type;
        int state;
        int kind;  // of the animation started; -1 unchanged
        std::uint32_t id;
        bool flying;
        float fireTimer;
    };
    // Each case starts with kBehaviour set the opposite way from what it expects, so the check
    // shows entry set or cleared it; a kind of -1 means the animation is left as before and a fire
    // timer of -1 means it is untouched.
    const Case cases[] = {
            {0, 17, -1, 0, true, -1},   {1, 18, -1, 0, true, -1},   {2, 19, 17, 117, true, -1},
            {3, 23, 19, 119, true, 12}, {4, 24, 11, 111, false, 12}, {5, 20, 11, 111, false, -1},
            {6, 21, 18, 118, true, -1}, {7, 25, 50, 1, true, -1},    {8, 26, 50, 9, true, -1},
            {9, 22, 18, 118, true, -1}, {10, 27, 50, 6, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        BehaviourFixture f;
        CombatSlot& s = f.slot(kEnemy);
        const formats::AniAnimation* before = &f.cls.animations.back();
        s.moveAnimation = before;
        s.flags = c.flying ? 0u : CombatSlot::kBehaviour;
        s.fireTimer = -1.0f;
        f.shooter.enterBehaviour(f.perso(kEnemy), kEnemy, c.type);
        EXPECT_EQ(s.state, c.state);
        if (c.kind < 0) {
            EXPECT_EQ(s.moveAnimation, before);
        } else {
            ASSERT_NE(s.moveAnimation, nullptr);
            EXPECT_EQ(s.moveAnimation->id, c.id);
        }
        EXPECT_EQ((s.flags & CombatSlot::kBehaviour) != 0, c.flying);
        EXPECT_EQ(s.fireTimer, c.fireTimer);
    }
}

TEST(EnemyBehaviour, HoverDrawsItsTime) {
    BehaviourFixture f;
    f.answers[kSiteHoverTime] = 0x47;  // & 31 = 7
    f.slot(kEnemy).flags = CombatSlot::kBehaviour;
    f.shooter.enterBehaviour(f.perso(kEnemy), kEnemy, 11);
    EXPECT_EQ(f.slot(kEnemy).state, 16);
    // The expected timer, 37, is 30 above the masked draw of 7.
    EXPECT_EQ(f.slot(kEnemy).stateTimer, 37.0f);
    EXPECT_EQ(f.draws, (std::vector<std::uint32_t>{kSiteHoverTime}));
    // Type 11 leaves the flying flag as it was.
    EXPECT_NE(f.slot(kEnemy).flags & CombatSlot::kBehaviour, 0u);
}

// With no animations to find, type 3 still enters state 23 and leaves no animation.
TEST(EnemyBehaviour, AMissingAnimationStillChangesTheState) {
    BehaviourFixture f;
    f.cls.animations.clear();
    f.shooter.enterBehaviour(f.perso(kEnemy), kEnemy, 3);
    EXPECT_EQ(f.slot(kEnemy).state, 23);
    EXPECT_EQ(f.slot(kEnemy).moveAnimation, nullptr);
}

// Phase 1 touches on a draw of 71 and strikes on 70; phase 2 touches on 41 and strikes on 140,
// read as 40; each riposte clears both the backing-off and struck-once flags and draws from the
// site its phase and state choose.
TEST(EnemyBehaviour, RiposteByPhaseAndDraw) {
    struct Case {
        int phase;
        int state;
        int draw;
        int entered;  // 25 touch, 26 strike
        std::uint32_t site;
    };
    const Case cases[] = {
            {0, 19, 99, 26, 0x47EB15},  // phase 0: no draw modulo 100 exceeds 100
            {1, 20, 71, 25, 0x47F1E7},  {1, 20, 70, 26, 0x47F1E7},
            {2, 23, 41, 25, 0x47F021},  {2, 24, 140, 26, 0x47EE3D},  // 140 mod 100 = 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase) + " draw " + std::to_string(c.draw));
        BehaviourFixture f;
        CombatSlot& s = f.slot(kEnemy);
        s.phase = static_cast<std::uint8_t>(c.phase);
        s.state = c.state;
        s.flags |= CombatSlot::kBackingOff | CombatSlot::kStruckOnce;
        s.attackOptions = {7, 0, 0, 0};
        f.setStat(kEnemy, 21, 10, 7);  // 390 inches of reach
        // The squared distance, 100 × 100, stands for 100 inches.
        f.shooter.distance2 = 100.0f * 100.0f;
        f.shooter.currentSlot = kEnemy;
        f.answers[c.site] = c.draw;
        ASSERT_TRUE(f.shooter.riposte(f.perso(kEnemy), kEnemy));
        EXPECT_EQ(s.state, c.entered);
        EXPECT_TRUE(f.drew(c.site));
        EXPECT_EQ(s.flags & (CombatSlot::kBackingOff | CombatSlot::kStruckOnce), 0u);
    }
}

// A reach of 39 falls short of the 100 away, so the riposte fails without a draw and the state
// stays 19.
TEST(EnemyBehaviour, NoRiposteWithoutAnAttackThatReaches) {
    BehaviourFixture f;
    CombatSlot& s = f.slot(kEnemy);
    s.state = 19;
    s.attackOptions = {7, 0, 0, 0};
    f.setStat(kEnemy, 21, 1, 7);  // 39 inches
    f.shooter.distance2 = 100.0f * 100.0f;
    f.shooter.currentSlot = kEnemy;
    EXPECT_FALSE(f.shooter.riposte(f.perso(kEnemy), kEnemy));
    EXPECT_EQ(s.state, 19);
    EXPECT_FALSE(f.drew(0x47EB15));
}

TEST(EnemyBehaviour, TouchZoneByTheNearestLayerEdge) {
    BehaviourFixture f;
    f.loadMap();  // 20 x 20 tiles of 10 from (100, 200)
    struct Case {
        std::array<float, 3> root;
        int zone;
    };
    // The map spans x 100 to 300 and z 200 to 400; points near the low x, high x, low z and high z
    // edges give zones 7, 6, 8 and 5.
    const Case cases[] = {{{105, 0, 300}, 7}, {{295, 0, 300}, 6}, {{200, 0, 205}, 8}, {{200, 0, 395}, 5}};
    for (const Case& c : cases) EXPECT_EQ(f.shooter.nearestEdgeZone(kEnemy, c.root), c.zone) << c.root[0];
    f.slot(kEnemy).layer = -1;
    EXPECT_EQ(f.shooter.nearestEdgeZone(kEnemy, {105, 0, 300}), 7);
    f.slot(kEnemy).layer = 5;  // beyond the map's layers
    // Out of the map's layers, the point that gave 6 gives 7.
    EXPECT_EQ(f.shooter.nearestEdgeZone(kEnemy, {295, 0, 300}), 7);
}

TEST(EnemyBehaviour, DeadEnemyAddsZone3EveryStep) {
    BehaviourFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 5);
    CombatSlot& s = f.slot(kEnemy);
    s.health = 0;
    s.state = 23;
    // Each of the two steps adds zone 3 for the enemy and one bar, and the state stays 23.
    for (int i = 0; i < 2; ++i) f.shooter.updatePersoCombatBehavior(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(f.host.zones, (std::vector<std::array<int, 2>>{{3, kEnemy}, {3, kEnemy}}));
    EXPECT_EQ(f.host.bars, 2);
    EXPECT_EQ(s.state, 23);
}

TEST(EnemyBehaviour, AFinishedBehaviourEntersTheNextCode) {
    BehaviourFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 5);
    CombatSlot& s = f.slot(kEnemy);
    s.health = 150;
    s.state = 21;
    s.moveAnimation = f.shooter.randomEntry(&f.cls, 18);
    // The kind-18 animation behind state 21 is past its end, so this step finishes the behaviour.
    f.perso(kEnemy).animation->frame = 30.0f;  // past its 20 frames: done this step
    f.shooter.updatePersoCombatBehavior(f.perso(kEnemy), kEnemy);
    // The first code of the high sequence is 23: shoot.
    EXPECT_EQ(s.state, 23);
    EXPECT_EQ(f.currentKind(), 19);
    // The tile it stands on is held again after the step.
    EXPECT_EQ(f.navMap.tileType(0, 5, 5), -128);
}

TEST(EnemyBehaviour, ATriggeredZoneMovesOnAtOnce) {
    BehaviourFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 5);
    CombatSlot& s = f.slot(kEnemy);
    s.health = 150;
    s.state = 27;
    s.moveAnimation = f.shooter.entryById(&f.cls, 6);
    f.shooter.behaviourZoneTriggered = true;
    // The triggered flag is consumed in the step, and state 27 moves on to 23.
    f.shooter.updatePersoCombatBehavior(f.perso(kEnemy), kEnemy);
    EXPECT_FALSE(f.shooter.behaviourZoneTriggered);
    EXPECT_EQ(s.state, 23);
}

TEST(EnemyBehaviour, BlockedFlightSlidesOnTheFirstFreeAlternative) {
    BehaviourFixture f;
    // A wall row just ahead (toward -z) of the enemy at (5, 5).
    std::vector<std::string> art(20, std::string(20, '.'));
    // Row 4 is walled, the row just past the enemy's row 5 toward -z.
    art[4] = std::string(20, '#');
    f.loadMap(art);
    f.place(kEnemy, 5, 5);
    f.shooter.forwardX = 0.0f;
    f.shooter.forwardZ = 1.0f;  // moving along -z
    f.shooter.leaveTile(kEnemy);
    std::array<float, 2> step{};
    const float x = f.perso(kEnemy).position[0];
    // Speed 8: forward along -z hits the wall, and the step taken is the first free alternative,
    // (8, 0), moving x by 8.
    f.shooter.stepPathMovement(kEnemy, f.perso(kEnemy), step, 8.0f);
    // After the wall along z the step (0, dz) is blocked too; (speed, 0) is free.
    EXPECT_EQ(step, (std::array<float, 2>{8.0f, 0.0f}));
    EXPECT_EQ(f.perso(kEnemy).position[0], x + 8.0f);
}

}  // namespace
}  // namespace velmora::game::testing
