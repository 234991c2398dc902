/*
 * Checks the constant tables that drive enemy combat: the action table, indexed by command number,
 * the animation table, looked up by state, together with its turn sites, and the class-10
 * behaviour sequences, entries and riposte lookups. Each test lists its expected rows in a local
 * case array and compares every field under a SCOPED_TRACE that names the row. Where a table has a
 * size, the case count is asserted against that size first, so a row added or removed fails before
 * any row is compared. The tables are read-only, so the tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/combat/enemy_action_table.h"
#include "game/combat/enemy_behaviour_table.h"
#include "game/combat/enemy_state_table.h"

namespace velmora::game {
namespace {

// ---- Action commands ----

struct ActionCase {
    // Row index into kEnemyActions. Cases are listed in order from 0 to 10, and actions 2 and 3
    // expect identical rows.
    int action;
    EnemyAnimationPick pick;
    std::uint32_t kind;
    std::uint32_t fallbackKind;
    // Either an action number or kActionIsCommand, which only rows 2 and 3 use. Rows 8 and 10 both
    // expect 8 here.
    int actionField;
    // State the command enters, or kStateUnchanged, which only action 6 uses.
    int state;
    // The masks of flag bits cleared and set. The loop checks that they never overlap: for
    // example, action 10 clears 0x2 and sets 0x202000.
    std::uint32_t clear;
    std::uint32_t set;
    EnemyAim aim;
    ActionExtra extra;
    const char* missing;
};

TEST(EnemyActionTable, EachCommandStartsItsAnimationStateAndFlags) {
    const ActionCase cases[] = {
            {0, EnemyAnimationPick::idleChoice, 0, 0, 0, 3, 0x22, 0, EnemyAim::byClass, ActionExtra::none,
             "PersoCombatAction: idle animation not found"},
            {1, EnemyAnimationPick::byKind, 9, 0, 1, 4, 0x2, 0, EnemyAim::plain, ActionExtra::walkPointList,
             "PersoCombatAction: walk animation not found"},
            {2, EnemyAnimationPick::byKind, 10, 9, kActionIsCommand, 6, 0x2, 0x20, EnemyAim::byClass,
             ActionExtra::runTimer, "PersoCombatAction: run animation not found"},
            {3, EnemyAnimationPick::byKind, 10, 9, kActionIsCommand, 6, 0x2, 0x20, EnemyAim::byClass,
             ActionExtra::runTimer, "PersoCombatAction: run animation not found"},
            {4, EnemyAnimationPick::byKind, 10, 9, 4, 7, 0x2, 0, EnemyAim::byClass, ActionExtra::retreatTimer,
             "PersoCombatAction: retreat animation not found"},
            {5, EnemyAnimationPick::idleChoice, 0, 0, 5, 3, 0, 0x2, EnemyAim::plain, ActionExtra::none,
             "PersoCombatAction: idle animation (5) not found"},
            {6, EnemyAnimationPick::byKind, 10, 9, 6, kStateUnchanged, 0, 0x2, EnemyAim::plain, ActionExtra::none,
             "PersoCombatAction: animation (6) not found"},
            {7, EnemyAnimationPick::byKind, 10, 9, 7, 14, 0x2, 0, EnemyAim::plain, ActionExtra::none,
             "PersoCombatAction: animation (7) not found"},
            {8, EnemyAnimationPick::byKind, 11, 0, 8, 15, 0x2, 0x2000, EnemyAim::plain, ActionExtra::none,
             "PersoCombatAction: animation (8) not found"},
            {9, EnemyAnimationPick::byKind, 10, 9, 9, 7, 0x2, 0, EnemyAim::byClass, ActionExtra::turnAndRetreat,
             "PersoCombatAction: animation (9) not found"},
            {10, EnemyAnimationPick::byKind, 25, 0, 8, 15, 0x2, 0x202000, EnemyAim::plain, ActionExtra::none,
             "PersoCombatAction: animation (10) not found"},
    };
    // With 11 cases, this stops the test as soon as the table gains or loses a row, before
    // anything is indexed.
    ASSERT_EQ(std::size(cases), kEnemyActions.size());
    for (const ActionCase& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action));
        // The action number doubles as the row index, so the cases must stay in order from 0 to 10
        // with no gaps.
        const EnemyActionRow& row = kEnemyActions[static_cast<std::size_t>(c.action)];
        EXPECT_EQ(row.pick, c.pick);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.fallbackKind, c.fallbackKind);
        EXPECT_EQ(row.actionField, c.actionField);
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.clearFlags, c.clear);
        EXPECT_EQ(row.setFlags, c.set);
        EXPECT_EQ(row.aim, c.aim);
        EXPECT_EQ(row.extra, c.extra);
        EXPECT_EQ(row.missing, c.missing);
        // A flag is never both cleared and set by one command.
        EXPECT_EQ(row.clearFlags & row.setFlags, 0u);
    }
    // Only rows 0 and 5 have their site pinned by this test.
    EXPECT_EQ(kEnemyActions[0].site, 0x423300u);
    EXPECT_EQ(kEnemyActions[5].site, 0x423792u);
}

// ---- Animations by state ----

struct StateCase {
    int state;
    EnemyAnimationPick pick;
    std::uint32_t kind;
    std::uint32_t fallbackKind;
    EnemyAim aim;
    StateAnimationSpecial special;
    // A phase number or kResultValue. Rows 5 and 6 start no found animation, yet they still give 4
    // and 1.
    int result;
    // Rows whose pick is none or byPointId expect an empty message.
    const char* missing;
};

TEST(EnemyStateTable, EachStateStartsItsAnimationAndGivesItsPhase) {
    const StateCase cases[] = {
            {1, EnemyAnimationPick::byKind, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, 0,
             "Shooter AI: run animation not found"},
            {2, EnemyAnimationPick::byKind, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, 0,
             "Shooter AI: run animation not found"},
            {3, EnemyAnimationPick::idleChoice, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: idle animation not found"},
            {4, EnemyAnimationPick::byKind, 9, 0, EnemyAim::plain, StateAnimationSpecial::walkOrCommand, 4,
             "Shooter AI: walk animation not found"},
            {5, EnemyAnimationPick::byPointId, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, 4, ""},
            {6, EnemyAnimationPick::none, 0, 0, EnemyAim::plain, StateAnimationSpecial::runCommand, 1, ""},
            {7, EnemyAnimationPick::none, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, kResultValue, ""},
            {8, EnemyAnimationPick::byKind, 13, 11, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: idle and back-off animation not found"},
            {9, EnemyAnimationPick::idleChoice, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: idle animation not found"},
            {10, EnemyAnimationPick::byAttackId, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, 2,
             "Shooter AI: close attack animation not found"},
            {11, EnemyAnimationPick::byKind, 23, 11, EnemyAim::plain, StateAnimationSpecial::none, 2,
             "Shooter AI: animation 0xB not found"},
            {12, EnemyAnimationPick::byKind, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: animation 0xC not found"},
            {13, EnemyAnimationPick::sideStep, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: animation 0xD not found"},
            {28, EnemyAnimationPick::byKind, 11, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
             "Shooter AI: animation 0x1C not found"},
    };
    // The 14 cases cover states 1 to 13 and 28, so the table may hold no other state.
    ASSERT_EQ(std::size(cases), kEnemyStateAnimations.size());
    for (const StateCase& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        // The lookup goes by state number rather than by position, because states 14 to 27 have no
        // row.
        const EnemyStateAnimationRow* row = enemyStateAnimation(c.state);
        // ASSERT ends the whole test on the first missing row, so later rows and the null checks
        // below do not run.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->pick, c.pick);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->fallbackKind, c.fallbackKind);
        EXPECT_EQ(row->aim, c.aim);
        EXPECT_EQ(row->special, c.special);
        EXPECT_EQ(row->result, c.result);
        EXPECT_EQ(row->missing, c.missing);
    }
    // Only state 3's site is pinned. The dereference relies on the row for state 3, which the loop
    // has just asserted is present.
    EXPECT_EQ(enemyStateAnimation(3)->site, 0x4277ADu);
    // States that start nothing: the link crossing's successors, the guard and any other.
    for (int state : {0, 14, 15, 16, 27, 29, -1}) EXPECT_EQ(enemyStateAnimation(state), nullptr) << state;
}

TEST(EnemyStateTable, TurnSitesAreDistinct) {
    const std::uint32_t sites[] = {kSiteTurnToLink,    kSiteTurnWalkList,   kSiteTurnRunAim,   kSiteTurnRunCornered,
                                   kSiteTurnRunNoWay,  kSiteTurnBackOff,    kSiteTurnTurnedIdle, kSiteTurnRetreat,
                                   kSiteTurnSideStep,  kSiteTurnWalkPoint,  kSiteTurnGuard};
    // A set collapses duplicate values, so its size falls below 11 if any two turn-site constants
    // are equal.
    EXPECT_EQ(std::set<std::uint32_t>(std::begin(sites), std::end(sites)).size(), std::size(sites));
}

// ---- Class-10 behaviour ----

TEST(EnemyBehaviourTable, SequencesEndWithTheTerminatorAndHoldOnlyBehaviourCodes) {
    // The size counts the terminator. The last step is compared by code only, against the step
    // just before the terminator.
    struct Case {
        const char* name;
        std::span<const BehaviourStep> steps;
        std::size_t size;
        BehaviourStep first;
        BehaviourStep last;
    };
    const Case cases[] = {
            {"high", kSequenceHigh, 14, {23, 1}, {19, 1}},
            {"mid", kSequenceMid, 10, {24, 5}, {19, 1}},
            {"low", kSequenceLow, 13, {24, 5}, {19, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.steps.size(), c.size);
        // The final step is the terminator, code 0 with one repetition. It is left out of the
        // range checks below.
        EXPECT_EQ(c.steps.back().code, 0);
        EXPECT_EQ(c.steps.back().repetitions, 1);
        EXPECT_EQ(c.steps.front().code, c.first.code);
        EXPECT_EQ(c.steps.front().repetitions, c.first.repetitions);
        // Index size - 2 is the last real step, and all three sequences end on code 19.
        EXPECT_EQ(c.steps[c.size - 2].code, c.last.code);
        // The condition i + 1 < size stops before the terminator, and written this way it cannot
        // underflow.
        for (std::size_t i = 0; i + 1 < c.steps.size(); ++i) {
            EXPECT_GE(c.steps[i].code, 16);
            EXPECT_LE(c.steps[i].code, 27);
            EXPECT_GE(c.steps[i].repetitions, 1);
        }
    }
    // Spot checks inside the sequences: the high sequence's third step repeats code 24 twice, and
    // the low sequence's fifth step repeats code 20 five times.
    EXPECT_EQ(kSequenceHigh[2].code, 24);
    EXPECT_EQ(kSequenceHigh[2].repetitions, 2);
    EXPECT_EQ(kSequenceLow[4].code, 20);
    EXPECT_EQ(kSequenceLow[4].repetitions, 5);
}

TEST(EnemyBehaviourTable, CodesEnterTheStateOfTheirNumber) {
    // Code -> type -> entered state is the identity on 16..27.
    for (int code = 16; code <= 27; ++code) {
        const int type = behaviourTypeOfCode(code);
        ASSERT_GE(type, 0);
        ASSERT_LT(type, 12);
        // Each entry holds one state, and the 12 codes need 12 different states. So the codes map
        // to 12 distinct types and fill 0 to 11 exactly once.
        EXPECT_EQ(kBehaviourEntries[static_cast<std::size_t>(type)].state, code) << code;
    }
    // Codes outside 16 to 27 fall back to type 0. They therefore share the entry, and the entered
    // state, of whichever code in 16 to 27 maps to type 0.
    for (int code : {0, 15, 28, -5}) EXPECT_EQ(behaviourTypeOfCode(code), 0) << code;
}

TEST(EnemyBehaviourTable, BehaviourEntries) {
    struct Case {
        int type;
        BehaviourAnimation animation;
        std::uint32_t value;
        FlyingFlag flying;
        BehaviourTimer timer;
    };
    // Nine of the 12 types are pinned, and types 1, 6 and 9 are not checked. Type 0 leaves the
    // animation unchanged but still sets the flying flag, while type 11 changes neither and only
    // selects hoverDraw.
    const Case cases[] = {
            {0, BehaviourAnimation::unchanged, 0, FlyingFlag::set, BehaviourTimer::none},
            {2, BehaviourAnimation::byKind, 17, FlyingFlag::set, BehaviourTimer::none},
            {3, BehaviourAnimation::byKind, 19, FlyingFlag::set, BehaviourTimer::fireTimerClassTime},
            {4, BehaviourAnimation::byKind, 11, FlyingFlag::cleared, BehaviourTimer::fireTimerClassTime},
            {5, BehaviourAnimation::byKind, 11, FlyingFlag::cleared, BehaviourTimer::none},
            {7, BehaviourAnimation::byId, 1, FlyingFlag::set, BehaviourTimer::none},
            {8, BehaviourAnimation::byId, 9, FlyingFlag::set, BehaviourTimer::none},
            {10, BehaviourAnimation::byId, 6, FlyingFlag::set, BehaviourTimer::none},
            {11, BehaviourAnimation::unchanged, 0, FlyingFlag::unchanged, BehaviourTimer::hoverDraw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // The type doubles as the index into kBehaviourEntries.
        const BehaviourEntry& e = kBehaviourEntries[static_cast<std::size_t>(c.type)];
        EXPECT_EQ(e.animation, c.animation);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.flying, c.flying);
        EXPECT_EQ(e.timer, c.timer);
    }
}

TEST(EnemyBehaviourTable, RiposteSitesAndThresholds) {
    EXPECT_EQ(riposteSite(19), 0x47EB15u);
    EXPECT_EQ(riposteSite(20), 0x47F1E7u);
    EXPECT_EQ(riposteSite(23), 0x47F021u);
    EXPECT_EQ(riposteSite(24), 0x47EE3Du);
    // Code 21 has no riposte site and gives 0.
    EXPECT_EQ(riposteSite(21), 0u);
    // One threshold per phase, falling from 100 to 40 as the phase goes from high to low.
    EXPECT_EQ(riposteThreshold(kPhaseHigh), 100);
    EXPECT_EQ(riposteThreshold(kPhaseMid), 70);
    EXPECT_EQ(riposteThreshold(kPhaseLow), 40);
    // The cut-offs sit at 100 and 50: 101 is high while 100 is mid, and 51 is mid while 50 is low.
    // Values between these pairs are not checked.
    EXPECT_EQ(behaviourPhaseOf(101), kPhaseHigh);
    EXPECT_EQ(behaviourPhaseOf(100), kPhaseMid);
    EXPECT_EQ(behaviourPhaseOf(51), kPhaseMid);
    EXPECT_EQ(behaviourPhaseOf(50), kPhaseLow);
}

}  // namespace
}  // namespace velmora::game
