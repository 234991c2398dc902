/*
 * Tests the enemy combat logic of the shooter through a fresh `CombatFixture` or `EnemyFixture`
 * per case. The areas covered are action commands, the engagement decision, state animations, the
 * per-step update and a whole fight driven through the dispatch. Each test loads a map when it
 * needs one, places the enemy and the player, and seeds random draws by site through `f.answers`.
 * It then calls the shooter and checks the slot fields, the `errors` list, the map's tile types
 * and the door cell counts. `place` takes a tile, which reads as type -128 while held; `leaveTile`
 * gives back the tile's own type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/combat/enemy_state_table.h"
#include "tests/game/combat/enemy_fixture.h"

namespace velmora::game::testing {
namespace {

constexpr std::int32_t kEnemy = EnemyFixture::kEnemy;
constexpr std::int32_t kPlayer = EnemyFixture::kPlayer;

// An ordinary enemy with an animation of every kind its commands and states start.
struct CombatFixture : EnemyFixture {
    // Registers one animation for each listed kind, passing the kind as both arguments of
    // `addAnimation`. Without these, the commands and states under test fail with a "not found"
    // error instead.
    CombatFixture() {
        for (std::uint32_t kind : {9u, 10u, 11u, 13u, 20u, 21u, 22u, 23u, 25u, 33u, 34u, 35u}) addAnimation(kind, kind);
        slot(kEnemy).routine = CombatSlot::kRoutineOther;
        slot(kEnemy).aniClass = 4;
    }
};

// ---- Action commands ----

TEST(EnemyCombatAction, EachCommandTakesItsRow) {
    // Expected outcome of one command. A `state` of -1 means the seeded 99 must survive. `set`
    // bits must be on afterwards, and `cleared` bits must be off although the seed turned them on.
    // A `stateTimer` of -1 is the seeded value left alone. Expected timers follow the statistics
    // at 30 per second: actions 2 and 3 expect 60 (statistic 31 is 2), action 4 expects 90 (23 is
    // 3) and action 9 expects 120 (25 is 4). Action 9 also turns the heading from 10 to 190.
    struct Case {
        int action;
        int state;  // -1 left alone
        int actionField;
        std::uint32_t set;
        std::uint32_t cleared;
        float stateTimer;
        float heading;
    };
    // Statistics 31, 23 and 25 are 2, 3 and 4 seconds.
    const Case cases[] = {
            {0, 3, 0, 0, 0x22 | 0x200000, -1, 10},      {1, 4, 1, 0, 0x2 | 0x200000, -1, 10},
            {2, 6, 2, 0x20, 0x2 | 0x200000, 60, 10},    {3, 6, 3, 0x20, 0x2 | 0x200000, 60, 10},
            {4, 7, 4, 0, 0x2 | 0x200000, 90, 10},       {5, 3, 5, 0x2, 0x200000, -1, 10},
            {6, -1, 6, 0x2, 0x200000, -1, 10},          {7, 14, 7, 0, 0x2 | 0x200000, -1, 10},
            {8, 15, 8, 0x2000, 0x2 | 0x200000, -1, 10}, {9, 7, 9, 0, 0x2 | 0x200000, 120, 190},
            {10, 15, 8, 0x202000, 0x2, -1, 10},
    };
    // Each command runs on its own fixture, so no state, flag or error carries from one case to
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action));
        CombatFixture f;
        f.setStat(kEnemy, 31, 2);
        f.setStat(kEnemy, 23, 3);
        f.setStat(kEnemy, 25, 4);
        CombatSlot& s = f.slot(kEnemy);
        s.state = 99;
        s.stateTimer = -1.0f;
        // A non-zero `downhill` makes the reset by actions 4 and 9 visible; the other actions must
        // leave it at 5.
        s.downhill = 5;
        s.flags = 0x22 | 0x200000;
        f.perso(kEnemy).heading = 10.0f;
        // A parameter of 0 names no point list, so the command is taken as it stands rather than
        // turned into a walk.
        ASSERT_TRUE(f.shooter.combatAction(kEnemy, c.action, 0));
        EXPECT_EQ(s.state, c.state < 0 ? 99 : c.state);
        EXPECT_EQ(s.action, c.actionField);
        EXPECT_EQ(s.flags & c.set, c.set);
        EXPECT_EQ(s.flags & c.cleared, 0u);
        EXPECT_EQ(s.stateTimer, c.stateTimer);
        EXPECT_EQ(f.perso(kEnemy).heading, c.heading);
        // A plain command leaves no pending request behind: `requestedAction` reads -1 afterwards.
        EXPECT_EQ(s.requestedAction, -1);
        if (c.action == 4 || c.action == 9) EXPECT_EQ(s.downhill, 0);
        EXPECT_NE(s.moveAnimation, nullptr);
        EXPECT_TRUE(f.shooter.errors.empty()) << f.shooter.errors.back();
    }
}

// `EnemyFixture` alone adds no animations, so every action from 0 to 10 fails on its animation
// lookup. The failure must leave state and flags exactly as seeded and push exactly one message.
// Actions 2 and 3 share the run message.
TEST(EnemyCombatAction, AMissingAnimationLeavesTheStateAndSaysWhich) {
    const char* messages[] = {
            "PersoCombatAction: idle animation not found",     "PersoCombatAction: walk animation not found",
            "PersoCombatAction: run animation not found",      "PersoCombatAction: run animation not found",
            "PersoCombatAction: retreat animation not found",  "PersoCombatAction: idle animation (5) not found",
            "PersoCombatAction: animation (6) not found",      "PersoCombatAction: animation (7) not found",
            "PersoCombatAction: animation (8) not found",      "PersoCombatAction: animation (9) not found",
            "PersoCombatAction: animation (10) not found",
    };
    for (int action = 0; action <= 10; ++action) {
        SCOPED_TRACE(action);
        EnemyFixture f;
        CombatSlot& s = f.slot(kEnemy);
        s.state = 99;
        s.flags = 0x2;
        EXPECT_FALSE(f.shooter.combatAction(kEnemy, action, 0));
        EXPECT_EQ(s.state, 99);
        EXPECT_EQ(s.flags, 0x2u);
        ASSERT_EQ(f.shooter.errors.size(), 1u);
        EXPECT_EQ(f.shooter.errors.back(), messages[action]);
    }
}

// Three refusals, checked in the order the guards meet them: an inactive shooter, a perso not in
// shooting mode, then an action number outside 0 to 10. Only -1 below zero is accepted, as the
// idle shortcut tested elsewhere.
TEST(EnemyCombatAction, RefusedOutsideAFightAndOutOfShootingMode) {
    CombatFixture f;
    f.shooter.active = false;
    EXPECT_FALSE(f.shooter.combatAction(kEnemy, 0, 0));
    EXPECT_EQ(f.shooter.errors.back(), "PersoCombatAction: no combat array");
    f.shooter.active = true;
    f.perso(kEnemy).mode = 0;
    EXPECT_FALSE(f.shooter.combatAction(kEnemy, 0, 0));
    EXPECT_EQ(f.shooter.errors.back(), "error : perso is not in shoot mode");
    f.perso(kEnemy).mode = Shooter::kModeShooting;
    for (int action : {11, 40, -7}) EXPECT_FALSE(f.shooter.combatAction(kEnemy, action, 0)) << action;
}

// A parameter naming point list 5 turns command 3 into a walk (state 4, action 1). It keeps the
// original command in `requestedAction` and the list id in `actionParam`, and starts at step 0 of
// that list. The waypoint expected is (155, 255).
TEST(EnemyCombatAction, AParameterTurnsTheCommandIntoAWalkOrAnIdle) {
    CombatFixture f;
    formats::MptLayer layer = makeLayer(20, 20);
    formats::MptPoint list;
    list.id = 5;
    list.nodes = {{5, 5, 0, true}, {9, 5, 0, true}};
    layer.points.push_back(list);
    ASSERT_TRUE(f.navMap.load(makeMap({layer}), 1));
    f.place(kEnemy, 5, 5);
    CombatSlot& s = f.slot(kEnemy);
    ASSERT_TRUE(f.shooter.combatAction(kEnemy, 3, 5));
    EXPECT_EQ(s.state, 4);
    EXPECT_EQ(s.action, 1);
    EXPECT_EQ(s.requestedAction, 3);
    EXPECT_EQ(s.actionParam, 5);
    ASSERT_NE(s.pathPoint, nullptr);
    EXPECT_EQ(s.pathPoint->id, 5);
    EXPECT_EQ(s.step, 0);
    EXPECT_EQ(s.waypointX, 155.0f);
    EXPECT_EQ(s.waypointZ, 255.0f);
    // -1 idles; releasing the walked list first.
    ASSERT_TRUE(f.shooter.combatAction(kEnemy, 8, -1));
    EXPECT_EQ(s.state, 3);
    EXPECT_EQ(s.action, 0);
    EXPECT_EQ(s.pathPoint->flags & NavMap::kPointBusy, 0);
    // Without a parameter an action of -1 idles too.
    s.state = 99;
    ASSERT_TRUE(f.shooter.combatAction(kEnemy, -1, 0));
    EXPECT_EQ(s.state, 3);
}

// While `kTransition` is set, a command is stored rather than applied. `deferredAction` and
// `kDeferredAction` hold it, and the state stays 0 until the transition's animation ends. The
// following step then applies it, clears both flags and picks the player as target.
TEST(EnemyCombatAction, ACommandDuringATransitionRunsWhenItEnds) {
    CombatFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 5);
    f.place(kPlayer, 5, 2);
    CombatSlot& s = f.slot(kEnemy);
    s.state = 0;
    f.shooter.setMoveAnimation(f.perso(kEnemy), kEnemy, f.shooter.randomEntry(&f.cls, 10), 0);
    s.flags |= CombatSlot::kTransition;
    ASSERT_TRUE(f.shooter.combatAction(kEnemy, 8, 0));
    EXPECT_EQ(s.state, 0);
    EXPECT_EQ(s.deferredAction, 8);
    EXPECT_NE(s.flags & CombatSlot::kDeferredAction, 0u);

    f.perso(kEnemy).animation->frame = 19.5f;  // the transition ends in this step
    f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(s.action, 8);
    EXPECT_EQ(s.flags & (CombatSlot::kDeferredAction | CombatSlot::kTransition), 0u);
    EXPECT_EQ(s.target, kPlayer);
}

// ---- Engagement decision ----

struct EngageCase {
    const char* name;
    int aniClass;
    int playerRow;  // the enemy stands on row 15, facing -z
    std::uint32_t flags;
    int reach;      // statistic 21 of the attack option; 0 none
    // Value fed to the give-up draw site before the call.
    int giveUpDraw;
    // Value `updateCombatAIBehaviour` must return.
    int result;
    // Expected state after the call; 77 means the seed was left alone.
    int state;
    std::uint32_t flagsAfter;  // tested under 0x20
};

// The enemy stands at row 15 facing -z. Row 5 is ten rows ahead, row 12 three, row 14 one and row
// 18 behind it. With `closeRange` 80, the rows decide between chasing (state 6), attacking when an
// option has reach (10), side stepping (13) and backing off (8). Flag 0x1000000 turns backing off
// into a run. Flag 0x8000 holds the enemy entirely: result 0 and state 77 kept.
TEST(EnemyEngagement, Decisions) {
    const EngageCase cases[] = {
            {"class 12 sees its target", 12, 5, 0, 0, 0, 1, 3, 0x20},
            {"class 12 behind it", 12, 18, 0, 0, 0, 0, 4, 0},
            {"in sight: chases", 4, 5, 0, 0, 0, 0, 6, 0x20},
            {"close: attacks", 4, 12, 0, 3, 0, 1, 10, 0x20},
            {"close, no attack, room: side step", 4, 12, 0, 0, 0, 1, 13, 0x20},
            {"very close, no attack: backs off", 4, 14, 0, 0, 0, 1, 8, 0x20},
            {"never backs off: runs", 4, 14, 0x1000000, 0, 0, 1, 6, 0x20},
            {"combat hold", 4, 12, 0x8000, 3, 0, 0, 77, 0},
    };
    for (const EngageCase& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        f.loadMap();
        f.place(kEnemy, 5, 15);
        f.place(kPlayer, 5, c.playerRow);
        CombatSlot& s = f.slot(kEnemy);
        s.aniClass = c.aniClass;
        // Seeding state 77, which no decision produces, shows whether the call chose a state at
        // all.
        s.state = 77;
        s.flags = c.flags;
        s.closeRange = 80.0f;  // half 40, a quarter 20
        // The first attack option is id 7 only when the case gives a reach, and statistic 21 is
        // written for that option id.
        s.attackOptions = {c.reach > 0 ? 7u : 0u, 0, 0, 0};
        if (c.reach > 0) f.setStat(kEnemy, 21, c.reach, 7);
        // The decision reads `currentSlot`, so it is pointed at the enemy before the call.
        f.shooter.currentSlot = kEnemy;
        f.answers[kSiteGiveUp] = c.giveUpDraw;
        const int result =
                f.shooter.updateCombatAIBehaviour(kEnemy, f.shooter.position(kEnemy), kPlayer, f.shooter.position(kPlayer));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.flags & 0x20, c.flagsAfter);
    }
}

// What hides the player from an enemy ten tiles away across one tile: the walls, types 0, 2
// and 3, as they stop a walker; not a shut door cell, a tile another character holds or
// open ground. The same holds for the engagement decision, for the guard of state 15 and
// for the boss's leap.
TEST(EnemyEngagement, OnlyWallsHideThePlayer) {
    // For each tile kind between the two, `seen` tells whether the enemy may see the player. The
    // same expectation is checked for the engagement decision, for state 15's guard and for the
    // boss leap.
    struct Case {
        const char* what;
        char between;
        bool seen;
    };
    const Case cases[] = {
            {"open ground", '.', true},           {"type 4", '4', true},
            {"type 0", 'o', false},               {"a wall of type 2", '#', false},
            {"a wall of type 3", '3', false},     {"a shut door cell", 'D', true},
            {"a tile another holds", 'H', true},
    };
    enum Check { kEngagement, kGuard, kLeap };
    for (const Case& c : cases) {
        for (Check check : {kEngagement, kGuard, kLeap}) {
            SCOPED_TRACE(std::string(c.what) + (check == kEngagement ? ", engagement" : check == kGuard ? ", guard" : ", leap"));
            CombatFixture f;
            f.addAnimation(60, 5, 90);  // the boss's leap
            std::vector<std::string> art(20, std::string(20, '.'));
            // Row 10, column 5 is the one tile on the straight line between the enemy at row 15
            // and the player at row 5.
            art[10][5] = c.between;
            f.loadMap(art);
            f.place(kEnemy, 5, 15);
            f.place(kPlayer, 5, 5);
            CombatSlot& s = f.slot(kEnemy);
            s.state = 77;
            f.shooter.currentSlot = kEnemy;
            switch (check) {
                case kEngagement:
                    f.shooter.updateCombatAIBehaviour(kEnemy, f.shooter.position(kEnemy), kPlayer,
                                                      f.shooter.position(kPlayer));
                    EXPECT_EQ(s.state == kStateRun, c.seen);
                    EXPECT_EQ((s.flags & CombatSlot::kEngaged) != 0, c.seen);
                    break;
                case kGuard:
                    s.state = kStateGuard;
                    // The guard state steps an animation, so it is given the fixture's first one.
                    s.moveAnimation = &f.cls.animations.front();
                    f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
                    EXPECT_EQ((s.flags & CombatSlot::kEngaged) != 0, c.seen);
                    break;
                case kLeap:
                    // Without leaving, the player's tile reads as held and the leap would fail for
                    // that reason alone, not for the sight line.
                    f.shooter.leaveTile(kPlayer);  // the player's tile is free to land on
                    s.stateTimer = -1.0f;
                    EXPECT_EQ(f.shooter.updatePersoMeleeLeap(f.perso(kEnemy), kEnemy), c.seen);
                    break;
            }
        }
    }
}

// With `chaseRange` 50 and the player ten rows off, an engaged runner gives up and the call
// returns 0. Draw 1 idles (state 3) and keeps its point list. Draw 0 walks (state 4) and drops the
// list. Both clear `kEngaged` and must consume the draw.
TEST(EnemyEngagement, ARunnerBeyondItsChaseRangeGivesUpByADraw) {
    for (int draw : {1, 0}) {
        SCOPED_TRACE(draw);
        CombatFixture f;
        f.loadMap();
        f.place(kEnemy, 5, 15);
        f.place(kPlayer, 5, 5);
        CombatSlot& s = f.slot(kEnemy);
        s.flags = CombatSlot::kEngaged;
        s.chaseRange = 50.0f;
        formats::MptPoint walked;
        s.pathPoint = &walked;
        f.answers[kSiteGiveUp] = draw;
        EXPECT_EQ(f.shooter.updateCombatAIBehaviour(kEnemy, f.shooter.position(kEnemy), kPlayer,
                                                    f.shooter.position(kPlayer)),
                  0);
        EXPECT_EQ(s.state, draw == 1 ? 3 : 4);
        EXPECT_EQ(s.flags & CombatSlot::kEngaged, 0u);
        EXPECT_TRUE(f.drew(kSiteGiveUp));
        EXPECT_EQ(s.pathPoint, draw == 0 ? nullptr : &walked);
        // `walked` lives only for this loop pass, so the slot's pointer to it is cleared before it
        // goes out of scope.
        s.pathPoint = nullptr;
    }
}

// A target with zero health, or an enemy with layer -1, yields 0 with no state change and no
// random draw taken. Checking `draws` shows both exits come before any chance is rolled.
TEST(EnemyEngagement, NothingAgainstADeadTargetOrWithoutALayer) {
    CombatFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 15);
    f.place(kPlayer, 5, 12);
    CombatSlot& s = f.slot(kEnemy);
    s.state = 77;
    f.slot(kPlayer).health = 0;
    EXPECT_EQ(f.shooter.updateCombatAIBehaviour(kEnemy, f.shooter.position(kEnemy), kPlayer, f.shooter.position(kPlayer)), 0);
    f.slot(kPlayer).health = 10;
    s.layer = -1;
    EXPECT_EQ(f.shooter.updateCombatAIBehaviour(kEnemy, f.shooter.position(kEnemy), kPlayer, f.shooter.position(kPlayer)), 0);
    EXPECT_EQ(s.state, 77);
    EXPECT_TRUE(f.draws.empty());
}

// ---- State animations ----

TEST(EnemyStateAnimation, StatesStartTheirAnimationsAndGiveTheirPhase) {
    // `kind` is the animation kind the state must start. -2 means none, which `currentKind`
    // reports as -1. `result` is the return value for a phase argument of 7: most states hand the
    // 7 back, state 1 gives 0, state 11 gives 2 and state 14 gives -1. Every state must clear
    // `kCloseHit`.
    struct Case {
        int state;
        int kind;
        int result;
    };
    const Case cases[] = {{1, 10, 0}, {3, 11, 7}, {8, 13, 7}, {11, 23, 2}, {12, 10, 7}, {28, 11, 7}, {7, -2, 7}, {14, -2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CombatFixture f;
        CombatSlot& s = f.slot(kEnemy);
        s.state = c.state;
        s.flags = CombatSlot::kCloseHit;
        EXPECT_EQ(f.shooter.updatePersoAnimationState(f.perso(kEnemy), kEnemy, 7), c.result);
        EXPECT_EQ(f.currentKind(), c.kind == -2 ? -1 : c.kind);
        EXPECT_EQ(s.flags & CombatSlot::kCloseHit, 0u);
    }
}

// With no animations at all, the close attack state reports its missing animation and returns -1.
// State 5, a point's animation, returns -1 silently, so the error count stays at one.
TEST(EnemyStateAnimation, MissingAnimationsReportAndGiveMinusOne) {
    EnemyFixture f;
    CombatSlot& s = f.slot(kEnemy);
    s.state = 10;
    s.chosenAttack = 44;
    EXPECT_EQ(f.shooter.updatePersoAnimationState(f.perso(kEnemy), kEnemy, 7), -1);
    EXPECT_EQ(f.shooter.errors.back(), "Shooter AI: close attack animation not found");
    // A point's animation that is missing says nothing.
    s.state = 5;
    EXPECT_EQ(f.shooter.updatePersoAnimationState(f.perso(kEnemy), kEnemy, 7), -1);
    EXPECT_EQ(f.shooter.errors.size(), 1u);
}

// The side step draw picks idle (0), side 0 (1) or side 1 (2). Side 0 is the column-6 side: a wall
// there sends draw 1 to side 1 (kind 34). With both sides walled, even draw 2 falls back to the
// idle kind 11.
TEST(EnemyStateAnimation, SideStepByDrawAndFreeSides) {
    struct Case {
        const char* name;
        int draw;
        bool wallLeft, wallRight;  // columns 4 and 6 of row 15
        int kind;
    };
    const Case cases[] = {
            {"idle choice", 0, false, false, 11},
            {"side 0 step", 1, false, false, 33},
            {"side 0 blocked: side 1", 1, false, true, 34},
            {"draw 2: side 1", 2, false, false, 34},
            {"both blocked: idle", 2, true, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        std::vector<std::string> art(20, std::string(20, '.'));
        if (c.wallLeft) art[15][4] = '#';
        if (c.wallRight) art[15][6] = '#';
        f.loadMap(art);
        f.place(kEnemy, 5, 15);
        CombatSlot& s = f.slot(kEnemy);
        s.state = 13;
        f.answers[kSiteSideStep] = c.draw;
        f.shooter.updatePersoAnimationState(f.perso(kEnemy), kEnemy, 0);
        EXPECT_EQ(f.currentKind(), c.kind);
    }
}

// ---- The step ----

TEST(EnemyCombatStep, PausesAfterItsThirdAttack) {
    // `phase` counts attacks, and statistic 18 sets the pause after 3. At 3, with
    // `kPausesAfterAttacks`, the step starts the pause animation (kind 35) as a transition,
    // remembers the animation it replaces and resets the count to 0. At 2, nothing changes.
    for (int attacks : {2, 3}) {
        SCOPED_TRACE(attacks);
        CombatFixture f;
        f.loadMap();
        f.place(kEnemy, 5, 15);
        f.place(kPlayer, 5, 5);
        f.setStat(kEnemy, 18, 3);
        CombatSlot& s = f.slot(kEnemy);
        s.state = 0;
        s.flags |= CombatSlot::kPausesAfterAttacks;
        s.phase = static_cast<std::uint8_t>(attacks);
        const formats::AniAnimation* before = f.shooter.randomEntry(&f.cls, 11);
        f.shooter.setMoveAnimation(f.perso(kEnemy), kEnemy, before, 0);
        f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
        if (attacks == 3) {
            EXPECT_EQ(f.currentKind(), 35);
            EXPECT_EQ(s.previousAnimation, before);
            EXPECT_NE(s.flags & CombatSlot::kTransition, 0u);
            EXPECT_EQ(s.phase, 0);
        } else {
            EXPECT_EQ(f.currentKind(), 11);
            EXPECT_EQ(s.phase, 2);
        }
    }
}

// Zero health leaves shooting mode (mode 0) and drops `kSetUp`. It also gives the held tile (-128)
// back as its own type, 1.
TEST(EnemyCombatStep, DeathTakesTheEnemyOutOfTheFightAndGivesItsTileBack) {
    CombatFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 15);
    ASSERT_EQ(f.navMap.tileType(0, 5, 15), -128);
    CombatSlot& s = f.slot(kEnemy);
    s.health = 0;
    s.state = 6;
    s.flags |= CombatSlot::kSetUp;
    s.moveAnimation = f.shooter.randomEntry(&f.cls, 10);
    f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(f.perso(kEnemy).mode, 0);
    EXPECT_EQ(s.flags & CombatSlot::kSetUp, 0u);
    EXPECT_EQ(f.navMap.tileType(0, 5, 15), 1);
}

// Every step begins by leaving the tile; a fighter that does not move this step must take
// it again, or the tile would read as free under it and its door cell as empty.
TEST(EnemyCombatStep, AFighterThatDoesNotMoveKeepsItsTileAndDoorCell) {
    // Each case leaves the enemy standing still on a door cell for three steps: two standing
    // commands, and an idle with no animation to play.
    struct Case {
        const char* name;
        int action;                 // the command it was given
        bool withAnimation;         // an animation with a loaded bank to play
    };
    const Case cases[] = {
            {"standing (action 5)", 5, true},
            {"standing (action 6)", 6, true},
            {"idle without an animation to play", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        std::vector<std::string> art(6, std::string(20, '.'));
        // The 'D' cell is door cell slot 3, so placing the enemy there counts it once in that
        // slot's occupancy.
        art[5][5] = 'D';  // door cell of slot 3
        f.loadMap(art);
        f.place(kEnemy, 5, 5);
        f.place(kPlayer, 5, 15);
        CombatSlot& s = f.slot(kEnemy);
        ASSERT_EQ(f.navMap.doorSlots()[3].occupancy, 1);
        ASSERT_TRUE(f.shooter.combatAction(kEnemy, c.action, 0));
        if (c.withAnimation) {
            f.shooter.setMoveAnimation(f.perso(kEnemy), kEnemy, f.shooter.randomEntry(&f.cls, 11), 0);
        } else {
            s.moveAnimation = nullptr;
        }
        // With the transition flag cleared, the step runs the state's own update rather than
        // waiting for an animation to end.
        s.flags &= ~CombatSlot::kTransition;
        const auto at = f.perso(kEnemy).position;
        for (int step = 0; step < 3; ++step) {
            f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
            EXPECT_EQ(f.navMap.tileType(0, 5, 5), -128) << "step " << step;
            EXPECT_EQ(f.navMap.doorSlots()[3].occupancy, 1) << "step " << step;
        }
        // The slot remembers the door tile's own type 0x13, which is written back when the tile is
        // released.
        EXPECT_EQ(s.tileType, 0x13);
        EXPECT_EQ(s.tileX, 5);
        EXPECT_EQ(s.tileZ, 5);
        EXPECT_EQ(f.perso(kEnemy).position, at);
        // Its death gives the tile and the door cell back.
        s.health = 0;
        f.perso(kEnemy).mode = Shooter::kModeShooting;
        f.shooter.updatePersoCombatState(f.perso(kEnemy), kEnemy);
        EXPECT_EQ(f.navMap.tileType(0, 5, 5), 0x13);
        EXPECT_EQ(f.navMap.doorSlots()[3].occupancy, 0);
    }
}

// The dispatch records the perso's slot in `currentSlot`, moving it from 7 to the enemy. It sets
// `kUpdatedBefore` on slot 7's flags and clears it on the enemy's own. The footstep hook must fire
// once with the current move animation. With `aiSuspended` set, the hook is not called again.
TEST(EnemyCombatStep, DispatchRunsTheRoutineOfTheClassAndKeepsTheUpdatedFlag) {
    CombatFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 15);
    f.place(kPlayer, 5, 5);
    CombatSlot& s = f.slot(kEnemy);
    s.state = 0;
    f.shooter.setMoveAnimation(f.perso(kEnemy), kEnemy, f.shooter.randomEntry(&f.cls, 11), 0);
    f.shooter.currentSlot = 7;
    int footsteps = 0;
    f.shooter.footstep = [&](const formats::AniAnimation* a, float, float, const Vec3&) {
        EXPECT_EQ(a, s.moveAnimation);
        ++footsteps;
    };
    f.shooter.dispatchPersoUpdate(f.perso(kEnemy));
    EXPECT_EQ(f.shooter.currentSlot, kEnemy);
    EXPECT_NE(f.slot(7).flags & CombatSlot::kUpdatedBefore, 0u);
    EXPECT_EQ(s.flags & CombatSlot::kUpdatedBefore, 0u);
    EXPECT_EQ(footsteps, 1);
    // Suspended, or without an animation, nothing runs.
    f.shooter.aiSuspended = true;
    f.shooter.dispatchPersoUpdate(f.perso(kEnemy));
    EXPECT_EQ(footsteps, 1);
}

}  // namespace
}  // namespace velmora::game::testing

namespace velmora::game::testing {
namespace {

// An enemy told to idle sees the player down the map, runs at it, and strikes it once it is
// in reach: the whole routine through the dispatch, step after step.
TEST(EnemyFight, AnEnemyRunsAtThePlayerAndStrikesIt) {
    // Kinds 9 and 10 are added with the vectors (0, 0, -2) and (0, 0, -3). The enemy's forward
    // progress along -z comes only from stepping these animations.
    EnemyFixture f;
    f.addAnimation(11, 11);
    f.addAnimation(25, 25);
    f.addAnimation(9, 9, 20, {0.0f, 0.0f, -2.0f});
    f.addAnimation(10, 10, 20, {0.0f, 0.0f, -3.0f});
    f.addAnimation(12, 22, 20);
    f.addAnimation(23, 23, 20);
    ASSERT_TRUE(f.loadMap());
    f.place(kPlayer, 5, 2);
    f.place(kEnemy, 5, 17);
    f.shooter.leaveTile(kPlayer);  // the player holds its tile only once beaten
    CombatSlot& s = f.slot(kEnemy);
    s.routine = CombatSlot::kRoutineOther;
    s.aniClass = 4;
    s.attackOptions = {22, 0, 0, 0};
    s.closeRange = 140.0f;  // it attacks within 70 inches, inside the attack's reach
    f.setStat(kEnemy, 31, 10);
    f.setStat(kEnemy, 21, 2, 22);  // 78 inches of reach
    f.setStat(kEnemy, 22, 5, 22);
    f.setStat(kPlayer, 1, 100);
    f.shooter.setMoveAnimation(f.perso(kEnemy), kEnemy, &f.cls.animations[0], 0);
    // Command 0 idles (state 3), so the fight starts from rest and must reach the run and the
    // strike on its own decisions.
    ASSERT_TRUE(f.shooter.combatAction(kEnemy, 0, 0));
    ASSERT_EQ(s.state, 3);

    const float start = f.perso(kEnemy).position[2];
    std::vector<int> states;
    int steps = 0;
    // Bounded at 400 steps, the loop stops as soon as the player's health drops below 100. Each
    // state change is recorded once, so a failure can print the path taken.
    for (; steps < 400 && f.slot(kPlayer).health == 100; ++steps) {
        f.shooter.dispatchPersoUpdate(f.perso(kEnemy));
        if (states.empty() || states.back() != s.state) states.push_back(s.state);
    }
    EXPECT_LT(f.slot(kPlayer).health, 100) << "states: " << ::testing::PrintToString(states);
    // The enemy must have covered more than 50 along -z from its start, so the strike came after a
    // real approach.
    EXPECT_LT(f.perso(kEnemy).position[2], start - 50.0f);
    // The recorded states must include 6, the run, and 10, the close attack.
    EXPECT_NE(std::find(states.begin(), states.end(), 6), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), 10), states.end());
    EXPECT_TRUE(f.shooter.errors.empty()) << f.shooter.errors.back();
}

}  // namespace
}  // namespace velmora::game::testing
