/*
 * Checks the duel rules through DuelFixture: damage arithmetic and 16-bit health, how a melee hit
 * resolves against the defender's state, flags, defence and the attack's hit window, knock-outs
 * and the finisher, throws, the per-step decoding of a move's duel word, the turning rule, the
 * replay of recorded motion samples that ends a duel, pushing overlapping fighters apart, and the
 * early exits of starting and stepping a duel. Most tests build a fresh fixture per case, because
 * cases edit the move table and fighter state. Contact is set by hand on fightGrid.contactCount
 * before each resolveMeleeCombat call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/characters/character_control.h"
#include "game/characters/character_physics.h"
#include "game/characters/collision_world.h"
#include "game/combat/duel.h"
#include "tests/game/combat/duel_fixture.h"

namespace velmora::game {
namespace {

using testfix::DuelFixture;
using testfix::FightMoves;

// Differences are taken in double and the result narrowed to float once, at the end.
float distanceBetween(const Perso& a, const Perso& b) {
    const double dx = double{a.position[0]} - b.position[0];
    const double dy = double{a.position[1]} - b.position[1];
    const double dz = double{a.position[2]} - b.position[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The expected values fit base × (1 + strength) × (1 − armour), doubled when the player defends,
// truncated toward zero, with 1 for a product of 0 or less: 10 × 1.5 × 0.5 = 7.5 gives 7, 10 × 1 ×
// (1 − 1.5) = −5 gives 1, and 2,000,000,000 × 2 = 4,000,000,000 comes back as 1,000,000.
TEST(DuelDamage, HeavyDamageScalesTruncatesAndNeverDealsNothingForNothing) {
    struct Case {
        bool playerDefends;
        std::int32_t base;
        float strength;
        float armour;
        std::int32_t expected;
    };
    const Case cases[] = {
        {false, 10, 0.0f, 0.0f, 10},
        {true, 10, 0.0f, 0.0f, 20},  // the player takes twice the base
        {false, 10, 0.5f, 0.5f, 7},  // 7.5 truncated
        {false, 1, 0.0f, 0.5f, 0},   // a product between 0 and 1 deals nothing
        {false, 0, 0.0f, 0.0f, 1},   // a product of 0 or less deals 1
        {false, -5, 0.0f, 0.0f, 1},
        {false, 10, 0.0f, 1.5f, 1},
        {false, 2000000000, 1.0f, 0.0f, 1000000},  // brought into range before the cast
    };
    DuelFixture f;
    for (const Case& c : cases) {
        // One fixture serves all cases, so each case sets both strength and armour before calling.
        Duel::Fighter& defender = c.playerDefends ? f.player() : f.opponent();
        Duel::Fighter& attacker = c.playerDefends ? f.opponent() : f.player();
        attacker.strength = c.strength;
        defender.armour = c.armour;
        EXPECT_EQ(f.duel.heavyDamage(attacker, defender, c.base), c.expected) << c.base << " " << c.playerDefends;
    }
    // lightDamage is 2 for the player's fighter and 1 for the opponent's; the hit tests' health of
    // 99 is this 1 taken from the opponent.
    EXPECT_EQ(f.duel.lightDamage(f.player()), 2);
    EXPECT_EQ(f.duel.lightDamage(f.opponent()), 1);
}

TEST(DuelDamage, HealthSaturatesAtSixteenBitsInsteadOfWrapping) {
    DuelFixture f;
    Duel::Fighter& b = f.opponent();
    b.health = 100;
    // 100 − 65600 = −65500 is clamped to INT16_MIN, and the damage recorded is clamped to
    // INT16_MAX.
    f.duel.applyDamage(b, 65600);  // wrapped, 100 - 65600 would read as 36
    EXPECT_EQ(b.health, INT16_MIN);
    EXPECT_EQ(b.lastDamage, INT16_MAX);
    b.health = 100;
    f.duel.applyDamage(b, 30);
    EXPECT_EQ(b.health, 70);
    EXPECT_EQ(b.lastDamage, 30);
}

// The defaults describe a hit that lands: an attacker in frames 3 to 4 of the window 3 to 6, one
// contact, a defender in state 0 with defence 1 and reactions 20 and 21 on the attack.
struct HitCase {
    const char* name;
    std::uint32_t attackFlags = 0;
    std::uint16_t attackerHitFlags = 0;
    std::int32_t defenderState = 0;
    std::int32_t defenderFlags = 0;
    std::uint16_t defence = 1;  // hit flags of the defender's current move
    std::array<std::int32_t, 2> reactions{20, 21};
    float frameFrom = 3.0f;
    float frameTo = 4.0f;
    std::uint16_t contacts = 1;
    std::int32_t played = -1;  // the defender's move afterwards; -1: still the idle move
    std::int16_t health = 100;
};

// Health 90 means the attack's full 10 landed, 99 means a guarded hit took the light damage of 1,
// and 100 means no hit; defence bit 1 picks the first reaction, bit 2 the second, and with both
// set the second wins.
TEST(DuelHits, OutcomeByStatesFlagsDefenceAndWindow) {
    const HitCase cases[] = {
        {.name = "lands, first reaction", .played = FightMoves::kReactionA, .health = 90},
        {.name = "lands, second reaction", .defence = 2, .played = FightMoves::kReactionB, .health = 90},
        {.name = "second reaction wins", .defence = 3, .played = FightMoves::kReactionB, .health = 90},
        {.name = "lands without reaction", .defence = 0, .health = 90},
        {.name = "no first reaction: guarded", .reactions = {-1, 21}, .health = 99},
        {.name = "blocked by state 3", .attackFlags = 4, .defenderState = 3},
        {.name = "blocked by state 4", .attackFlags = 2, .defenderState = 4},
        {.name = "stance 1 guards", .attackFlags = 4, .attackerHitFlags = 1, .defenderState = 1,
         .played = FightMoves::kCode3, .health = 99},
        {.name = "stance 2 guards", .attackFlags = 2, .attackerHitFlags = 2, .defenderState = 2,
         .played = FightMoves::kCode4, .health = 99},
        {.name = "state 8 guards both", .attackFlags = 6, .defenderState = 8, .health = 99},
        {.name = "guarding high", .attackFlags = 4, .defenderFlags = Duel::kGuarding, .played = FightMoves::kCode4,
         .health = 99},
        {.name = "guarding low", .defenderFlags = Duel::kGuarding, .played = FightMoves::kCode3, .health = 99},
        {.name = "forced hit through the guard", .attackFlags = 4, .defenderState = 1, .defenderFlags = Duel::kForcedHit,
         .played = FightMoves::kReactionA, .health = 90},
        {.name = "immune", .defenderFlags = Duel::kImmune},
        {.name = "holding the other", .defenderFlags = Duel::kHolding},
        {.name = "down takes code 9", .defenderState = 6, .played = FightMoves::kCode9, .health = 90},
        {.name = "before the window", .frameFrom = 0.0f, .frameTo = 1.0f},
        {.name = "after the window", .frameFrom = 8.0f, .frameTo = 9.0f},
        {.name = "window opening past this step", .frameFrom = 1.0f, .frameTo = 5.0f},
        {.name = "no contact", .contacts = 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, since each case rewrites the attack and idle moves of its own
        // graph.
        DuelFixture f;
        f.move(FightMoves::kAttack).attackFlags = c.attackFlags;
        f.move(FightMoves::kAttack).hitFlags = c.attackerHitFlags;
        f.move(FightMoves::kAttack).reactionIds = c.reactions;
        // The defender plays the idle move, so the idle move's hit flags are the defence the
        // attack meets.
        f.move(FightMoves::kIdle).hitFlags = c.defence;
        Duel::Fighter& a = f.player();
        Duel::Fighter& b = f.opponent();
        a.currentMove = DuelFixture::ref(FightMoves::kAttack);
        a.frameFrom = c.frameFrom;
        a.frameTo = c.frameTo;
        b.currentMove = DuelFixture::ref(FightMoves::kIdle);
        b.state = c.defenderState;
        b.flags = c.defenderFlags;
        f.duel.fightGrid.contactCount = c.contacts;
        f.duel.resolveMeleeCombat(a, b);
        EXPECT_EQ(f.playing(1), DuelFixture::ref(c.played == -1 ? FightMoves::kIdle : c.played));
        EXPECT_EQ(b.health, c.health);
        // No case here knocks out, so the finisher stays off.
        EXPECT_EQ(f.duel.finisherRunning, 0);
    }
}

// Three resolves of one attack take 10 once, 100 to 90; only after the player's step sees another
// move and then the attack again does the next resolve land, 90 to 80.
TEST(DuelHits, AMoveIsResolvedOnceUntilANewMoveBegins) {
    DuelFixture f;
    Duel::Fighter& a = f.player();
    Duel::Fighter& b = f.opponent();
    a.frameFrom = 3.0f;
    a.frameTo = 4.0f;
    a.currentMove = DuelFixture::ref(FightMoves::kAttack);
    f.move(FightMoves::kIdle).hitFlags = 1;
    for (int step = 0; step < 3; ++step) {
        f.duel.fightGrid.contactCount = 1;
        f.duel.resolveMeleeCombat(a, b);
    }
    EXPECT_EQ(b.health, 90);
    // A move change, seen by the fighter's step, clears the resolved move.
    f.slot(0).control->setMove(DuelFixture::ref(FightMoves::kIdle), 1.0f, false);
    f.duel.updateDuelCharacter(a);
    f.slot(0).control->setMove(DuelFixture::ref(FightMoves::kAttack), 1.0f, false);
    f.duel.updateDuelCharacter(a);
    // The window frames and contact are set again after the steps, before the resolve.
    a.frameFrom = 3.0f;
    a.frameTo = 4.0f;
    f.duel.fightGrid.contactCount = 1;
    f.duel.resolveMeleeCombat(a, b);
    EXPECT_EQ(b.health, 80);
}

// Both 5 − 10 and 100 − 65600 end at health 0, not below it, and each starts the finisher with the
// attacker as winner; the loser plays the code 5 move and neither control keeps taking input.
TEST(DuelHits, KnockOutStartsTheFinisherEvenForHugeDamage) {
    struct Case {
        std::int32_t damage;
        std::int16_t health;
    };
    for (const Case c : {Case{10, 5}, Case{65600, 100}}) {
        SCOPED_TRACE(c.damage);
        DuelFixture f;
        f.move(FightMoves::kAttack).damage = c.damage;
        f.move(FightMoves::kIdle).hitFlags = 1;
        Duel::Fighter& a = f.player();
        Duel::Fighter& b = f.opponent();
        b.health = c.health;
        a.currentMove = DuelFixture::ref(FightMoves::kAttack);
        a.frameFrom = 3.0f;
        a.frameTo = 4.0f;
        f.duel.fightGrid.contactCount = 1;
        f.duel.resolveMeleeCombat(a, b);
        EXPECT_EQ(b.health, 0);
        EXPECT_EQ(f.duel.finisherRunning, 1);
        EXPECT_EQ(f.duel.finisherWinner, &a);
        EXPECT_EQ(f.duel.finisherLoser, &b);
        EXPECT_EQ(f.playing(1), DuelFixture::ref(FightMoves::kCode5));
        EXPECT_EQ(f.slot(0).control->flags & CharacterControl::kTakesInput, 0u);
        EXPECT_EQ(f.slot(1).control->flags & CharacterControl::kTakesInput, 0u);
        // No more hits once the finisher runs.
        f.duel.resolveMeleeCombat(b, a);
        EXPECT_EQ(a.health, 100);
    }
}

TEST(DuelHits, ThrowPlacesTheThrowerAndPlaysBothMoves) {
    DuelFixture f;
    // Reaction id 40 is the throw move, tried because the attacker is in state 10.
    f.move(FightMoves::kAttack).reactionIds = {40, -1};
    Duel::Fighter& a = f.player();
    Duel::Fighter& b = f.opponent();
    a.currentMove = DuelFixture::ref(FightMoves::kAttack);
    a.state = 10;
    a.frameFrom = 3.0f;
    a.frameTo = 4.0f;
    f.duel.fightGrid.contactCount = 1;
    // Health stays 100 for states 0 and 2, so no throw happened.
    for (std::int32_t state : {0, 2}) {  // a defender outside 1, 6, 8, 13 and 21 cannot be thrown
        b.state = state;
        f.duel.resolveMeleeCombat(a, b);
        EXPECT_EQ(b.health, 100);
        // Clearing resolvedMove lets the same attack be resolved again on the next try.
        a.resolvedMove = {};
    }
    b.state = 1;
    // The defender stands at x 5, z 40; with the throw's offset of 20 on Z the thrower goes to x
    // 5, z 60.
    f.slot(1).position = {5.0f, 0.0f, 40.0f};
    f.duel.resolveMeleeCombat(a, b);
    EXPECT_EQ(a.state, 11);
    EXPECT_EQ(b.state, 12);
    // 100 less the throw's damage of 30.
    EXPECT_EQ(b.health, 70);
    EXPECT_EQ(f.playing(0), DuelFixture::ref(FightMoves::kThrow));
    EXPECT_EQ(f.playing(1), DuelFixture::ref(FightMoves::kThrown));
    EXPECT_FLOAT_EQ(f.slot(0).position[0], 5.0f);
    EXPECT_FLOAT_EQ(f.slot(0).position[2], 60.0f);
}

TEST(DuelStep, MoveWordDecodesIntoStateFallFrameAndHold) {
    DuelFixture f;
    // Read from the low byte up, as the checks below expect: 0x11 is state 17, 0x02 is wordByte1,
    // 0x0C is fall frame 12 and 0x41 is moveFlags.
    f.move(FightMoves::kReactionA).duelWord = 0x41'0C'02'11u;  // state 17 (hold), fall frame 12
    f.move(FightMoves::kReactionA).moveWords[0] = formats::kCtlMoveStriking;
    f.move(FightMoves::kReactionA).strikingParts = 0x1000 | 0x40;
    f.slot(0).fightIndex = 0;
    f.duel.fightGrid.allocate(ObjectRef{});
    f.slot(0).control->setMove(DuelFixture::ref(FightMoves::kReactionA), 1.0f, false);
    Duel::Fighter& a = f.player();
    f.duel.updateDuelCharacter(a);
    EXPECT_EQ(a.state, 17);
    EXPECT_EQ(a.wordByte1, 2);
    EXPECT_EQ(a.fallFrame, 12.0f);
    EXPECT_EQ(a.moveFlags, 0x41);
    EXPECT_EQ(a.flags & Duel::kHolding, Duel::kHolding);
    EXPECT_EQ(f.opponent().flags & Duel::kHeld, Duel::kHeld);
    EXPECT_EQ(a.currentMove, DuelFixture::ref(FightMoves::kReactionA));

    // Leaving the hold state moves 17 and the reaction into the previous fields and clears the
    // hold flags on both fighters.
    f.slot(0).control->setMove(DuelFixture::ref(FightMoves::kIdle), 1.0f, false);
    f.duel.updateDuelCharacter(a);
    EXPECT_EQ(a.previousState, 17);
    EXPECT_EQ(a.flags & Duel::kHolding, 0);
    EXPECT_EQ(f.opponent().flags & Duel::kHeld, 0);
    EXPECT_EQ(a.previousMove, DuelFixture::ref(FightMoves::kReactionA));

    // Paused: nothing moves on.
    f.updater.frameDelta = 0.0f;
    // With a zero frame delta the step does not pick up this move change.
    f.slot(0).control->setMove(DuelFixture::ref(FightMoves::kReactionA), 1.0f, false);
    f.duel.updateDuelCharacter(a);
    EXPECT_EQ(a.currentMove, DuelFixture::ref(FightMoves::kIdle));
}

// Turning sets the player's heading toward the opponent; states 1, 9 and 21, an opponent in state
// 9, the kNoTurnTable and kHeld flags and move flag 0x20 keep the heading at 17, while kAlwaysTurn
// turns even from state 12.
TEST(DuelStep, TurningRuleFacesTheFightersUnlessAStateHoldsThem) {
    struct Case {
        std::int32_t state;
        std::int32_t otherState;
        std::int32_t flags;
        std::int32_t moveFlags;
        bool turns;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},      {1, 0, 0, 0, false},  {9, 0, 0, 0, false},
        {21, 0, 0, 0, false},    {0, 9, 0, 0, false},  {0, 0, Duel::kNoTurnTable, 0, false},
        {0, 0, Duel::kHeld, 0, false}, {0, 0, 0, 0x20, false}, {12, 0, Duel::kAlwaysTurn, 0, true},
    };
    for (const Case& c : cases) {
        DuelFixture f;
        f.slot(0).heading = 17.0f;
        f.slot(1).position = {40.0f, 0.0f, 0.0f};
        f.player().state = c.state;
        f.player().flags = c.flags;
        f.player().moveFlags = c.moveFlags;
        f.opponent().state = c.otherState;
        f.duel.afterCharacters();
        // Toward +X from the origin: atan2(0 - 40, 0 - 0) + 180 = 90 degrees.
        EXPECT_FLOAT_EQ(f.slot(0).heading, c.turns ? 90.0f : 17.0f) << c.state << " " << c.flags;
    }
}

// 61 samples of x 0 to 60 are recorded; only 60 are kept, so the first, x 0, is dropped.
TEST(DuelReplay, KeepsTheLastSixtySteps) {
    DuelFixture f;
    for (int step = 0; step < 61; ++step) {
        f.slot(0).position[0] = static_cast<float>(step);
        f.duel.recordMotionSample();
    }
    ASSERT_EQ(f.duel.motionSamples.size(), Duel::kMaxMotionSamples);
    EXPECT_EQ(f.duel.motionSamples.front().playerPosition[0], 1.0f);
    EXPECT_EQ(f.duel.motionSamples.back().playerPosition[0], 60.0f);
}

// Whether there are 0, 1, 2 or 60 samples, stepping both fighters ends the duel within the
// 1000-step cap: opponent becomes -1, the freeze returns to 0, the opponent's slot loses its
// control and mode, and the player's slot is left in mode 1 only if the player won.
TEST(DuelReplay, TwoPassesThenTheDuelEndsWhateverTheSampleCount) {
    struct Case {
        std::size_t samples;
        bool opponentWins;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{60, true}}) {
        SCOPED_TRACE(c.samples);
        DuelFixture f;
        for (std::size_t i = 0; i < c.samples; ++i) f.duel.recordMotionSample();
        f.duel.startFinisher(c.opponentWins ? f.opponent() : f.player(), c.opponentWins ? f.player() : f.opponent());
        // Freeze 1 starts the first replay pass.
        f.updater.duelFreeze = 1;
        int steps = 0;
        while (f.duel.opponent != -1 && steps < 1000) {
            f.duel.updateDuelCharacter(f.player());
            if (f.duel.opponent != -1) f.duel.updateDuelCharacter(f.opponent());
            ++steps;
        }
        EXPECT_LT(steps, 1000);
        EXPECT_EQ(f.duel.opponent, -1);
        EXPECT_EQ(f.updater.duelFreeze, 0);
        EXPECT_EQ(f.slot(0).mode, c.opponentWins ? 0 : 1);
        EXPECT_EQ(f.slot(1).mode, 0);
        EXPECT_EQ(f.slot(1).control, nullptr);
        EXPECT_EQ(f.duel.duelFighters[0].slot, -1);
    }
}

// Each replay pass plays the samples up to the one before the last: the player's fighter
// takes sample 0 and then, step by step, the samples after the opponent's first, up to
// sample count - 2; the opponent's up to count - 3. The second pass plays the same.
TEST(DuelReplay, EachPassPlaysUpToTheSampleBeforeTheLast) {
    struct Case {
        std::size_t samples;
        std::vector<float> player;    // the samples the player's fighter is put back to
        std::vector<float> opponent;  // the opponent's
    };
    const Case cases[] = {
            {3, {0}, {}},
            {4, {0, 2}, {1}},
            {5, {0, 2, 3}, {1, 2}},
            {8, {0, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        DuelFixture f;
        for (std::size_t i = 0; i < c.samples; ++i) {
            f.slot(0).position[0] = static_cast<float>(i);
            // The opponent's samples are offset by 100, so each fighter's restored sample can be
            // told apart.
            f.slot(1).position[0] = 100.0f + static_cast<float>(i);
            f.duel.recordMotionSample();
        }
        f.updater.duelFreeze = 1;
        for (std::int32_t pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            std::vector<float> player;
            std::vector<float> opponent;
            // The loop runs only while the freeze equals the pass number, so it stops as soon as
            // the pass ends.
            for (int step = 0; step < 100 && f.updater.duelFreeze == pass; ++step) {
                // -1 marks an untouched position: a step that restores a sample writes a value of
                // 0 or more.
                f.slot(0).position[0] = -1.0f;
                f.slot(1).position[0] = -1.0f;
                f.duel.updateDuelCharacter(f.player());
                if (f.slot(0).position[0] >= 0.0f) player.push_back(f.slot(0).position[0]);
                f.duel.updateDuelCharacter(f.opponent());
                if (f.slot(1).position[0] >= 0.0f) opponent.push_back(f.slot(1).position[0] - 100.0f);
            }
            EXPECT_EQ(player, c.player);
            EXPECT_EQ(opponent, c.opponent);
        }
    }
}

// The first replayed step puts the player back to sample 0, with position at the origin, heading
// 45 and the reaction move, and moves the cursor to 1.
TEST(DuelReplay, SamplesPutTheFightersBack) {
    DuelFixture f;
    f.player().currentMove = DuelFixture::ref(FightMoves::kReactionA);
    f.slot(0).heading = 45.0f;
    f.duel.recordMotionSample();
    f.slot(0).position = {100.0f, 0.0f, 100.0f};
    f.slot(0).heading = 10.0f;
    f.duel.recordMotionSample();
    f.duel.recordMotionSample();
    f.updater.duelFreeze = 1;
    f.duel.updateDuelCharacter(f.player());
    EXPECT_EQ(f.slot(0).position, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(f.slot(0).heading, 45.0f);
    EXPECT_EQ(f.playing(0), DuelFixture::ref(FightMoves::kReactionA));
    EXPECT_EQ(f.duel.replayCursor, 1u);
}

// With a minimum separation of 30, moving the player leaves the two exactly 30 apart and the
// opponent where it was; states 11 and 12, the kNoTurnTable flag and a gap of 40 leave the player
// still.
TEST(DuelSeparation, PushesEachFighterAwayFromTheOther) {
    struct Case {
        std::array<float, 3> player;
        std::array<float, 3> opponent;
        std::int32_t state;
        std::int32_t flags;
        bool pushed;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 0, 0, true},
        {{5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, -5.0f}, 0, 0, true},
        {{3.0f, 0.0f, 3.0f}, {3.0f, 0.0f, 3.0f}, 0, 0, true},  // one point: they part along X
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 11, 0, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 12, 0, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 0, Duel::kNoTurnTable, false},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, 0, 0, false},  // far enough apart
    };
    for (const Case& c : cases) {
        DuelFixture f;
        CollisionWorld world;
        CharacterPhysics physics(f.updater, f.graph, world);
        // The physics lives in this loop pass only, so the updater's pointer to it is cleared at
        // the end of the pass.
        f.updater.physics = &physics;
        f.duel.minimumSeparation = 30.0f;
        f.slot(0).position = c.player;
        f.slot(1).position = c.opponent;
        f.player().state = c.state;
        f.player().flags = c.flags;
        const float before = distanceBetween(f.slot(0), f.slot(1));
        f.duel.separateOverlappingPersos(f.slot(0));
        const float after = distanceBetween(f.slot(0), f.slot(1));
        EXPECT_EQ(f.slot(1).position, c.opponent);  // only the character being moved moves
        if (c.pushed) {
            EXPECT_NEAR(after, 30.0f, 1e-3f);
            // Apart: the player moved away from the opponent.
            EXPECT_GT(after, before);
            // Already 30 apart, moving the opponent then leaves it in place.
            f.duel.separateOverlappingPersos(f.slot(1));
            EXPECT_EQ(f.slot(1).position, c.opponent);
        } else {
            EXPECT_EQ(f.slot(0).position, c.player);
        }
        f.updater.physics = nullptr;
    }
}

// With no opponent, starting a duel changes nothing and records no error; with no player slot it
// records one error and leaves opponent at -1; with a zero frame delta the AI step leaves health,
// frames and samples as they were.
TEST(DuelStart, NoOpponentNoPlayerAndPausedStepsDoNothing) {
    DuelFixture f;
    f.duel.opponent = -1;
    f.duel.startPersoDuel(-1, 1);
    EXPECT_EQ(f.duel.duelFighters[0].slot, 0);
    EXPECT_EQ(f.duel.errors.size(), 0u);

    f.system.playerSlot = -1;
    f.duel.startPersoDuel(1, 0);
    EXPECT_EQ(f.duel.opponent, -1);
    ASSERT_EQ(f.duel.errors.size(), 1u);
    EXPECT_EQ(*f.duel.errors.begin(), "StartPersoDuel: no player");

    f.system.playerSlot = 0;
    f.duel.opponent = 1;
    f.updater.frameDelta = 0.0f;
    f.player().health = 55;
    f.duel.updateDuelAI(f.slot(0));
    f.duel.updateDuelAI(f.slot(1));
    EXPECT_EQ(f.player().health, 55);
    EXPECT_EQ(f.player().frameTo, 0.0f);
    EXPECT_TRUE(f.duel.motionSamples.empty());
}

}  // namespace
}  // namespace velmora::game
