/*
 * Tests the fight AI that drives the opponent, fighter slot 1, of a duel through
 * updateFightAiState. AiFixture adds a fight profile with values {100, 300, 50, 50}, a clock the
 * test sets, and a random override that records every site it is asked for and answers from a
 * per-site map, or 0 when the site has no entry. The tests cover starting a profile, the distance
 * choice between advancing and drawing a tactic, cumulative weighted draws for tactics and
 * selections, the timers, recovery from a downed state, and fighting without a profile or during a
 * finisher.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/characters/character_control.h"
#include "game/combat/duel.h"
#include "tests/game/combat/duel_fixture.h"

namespace velmora::game {
namespace {

using testfix::DuelFixture;

// The opponent of a fight fixture with a fight profile of its own (id 1, picked by index
// 0), a clock the test sets, and draws answered per site and recorded.
struct AiFixture : DuelFixture {
    std::uint32_t clock = 1000;
    std::map<std::uint32_t, int> answers;
    std::vector<std::uint32_t> sites;

    AiFixture() {
        formats::CtlProfile p;
        p.id = 1;
        p.values = {100, 300, 50, 50};
        fightFile->profiles.push_back(p);
        // Each reading of duel.gameClock returns the current value of clock, so a test moves time
        // by assigning clock between steps.
        duel.gameClock = [this] { return clock; };
        duel.random.override = [this](std::uint32_t site) {
            sites.push_back(site);
            const auto found = answers.find(site);
            // Unlisted sites answer 0, so a draw the test has not set up takes its lowest outcome.
            return found != answers.end() ? found->second : 0;
        };
    }
    formats::CtlProfile& profile() { return fightFile->profiles.back(); }
    static formats::CtlProfileItem item(std::vector<std::uint32_t> actions) {
        formats::CtlProfileItem i;
        i.actions = std::move(actions);
        return i;
    }
    // Copies only the first queueCount codes of slot 1's control queue, which is what the AI has
    // queued.
    std::vector<std::uint32_t> queued() {
        const CharacterControl& c = *slot(1).control;
        return {c.queue.begin(), c.queue.begin() + c.queueCount};
    }
    // One AI update for the opponent's control slot.
    void step() { duel.updateFightAiState(slot(1).controlSlot); }
};

TEST(DuelAi, StartPicksTheProfileAndDrawsTimerOne) {
    AiFixture f;
    f.answers[0x46531F] = 250;  // 100 + 250 mod 200
    // Setting animation bank 0 binds the profile, puts the AI into state 10 and starts timer 1 at
    // the clock, 1000. The draw is reduced modulo the 200 between the first two profile values,
    // 250 leaves 50, and the end is 1000 + 100 + 50 = 1150.
    f.duel.setFightAnimationBank(f.slot(1).controlSlot, 0);
    EXPECT_EQ(f.opponent().profile, &f.profile());
    EXPECT_EQ(f.opponent().aiState, 10);
    EXPECT_EQ(f.opponent().timer1Start, 1000u);
    EXPECT_EQ(f.opponent().timer1End, 1150u);
    EXPECT_EQ(f.sites, std::vector<std::uint32_t>{0x46531F});
    // A timer whose maximum equals its minimum draws nothing.
    f.profile().values = {70, 70, 0, 0};
    f.sites.clear();
    // With 70 as both bounds, the delay is exactly 70, so the end is 1000 + 70 and no site is
    // drawn.
    f.duel.timer1Delay(f.opponent(), 0x46531F);
    EXPECT_EQ(f.opponent().timer1End, 1070u);
    EXPECT_TRUE(f.sites.empty());
}

TEST(DuelAi, FarAdvancesNearDrawsATactic) {
    AiFixture f;
    f.duel.setFightAnimationBank(f.slot(1).controlSlot, 0);
    // At this distance a step advances: state 104, action mask 2 and five code-2 actions queued.
    f.slot(1).position = {0.0f, 0.0f, 100.0f};
    f.step();
    EXPECT_EQ(f.opponent().aiState, 104);
    EXPECT_EQ(f.duel.actionMask, 2u);
    EXPECT_EQ(f.queued(), (std::vector<std::uint32_t>{2, 2, 2, 2, 2}));

    // State 19 counts as near whatever the distance.
    f.opponent().state = 19;
    f.profile().groups[8].value = 0x0114;  // only the low byte counts: 20
    // Draw 15 is above 10 and at most 20, so group 8 wins. The AI enters state 8, clears the mask
    // and queues only 0x40000000.
    f.answers[0x464A78] = 15;
    f.step();
    EXPECT_EQ(f.opponent().aiState, 8);
    EXPECT_EQ(f.duel.actionMask, 0u);
    EXPECT_EQ(f.queued(), std::vector<std::uint32_t>{0x40000000});
}

TEST(DuelAi, TacticDrawThresholdsLaterTestsWin) {
    struct Case {
        int draw;
        std::int32_t expected;
    };
    // Bounds are cumulative and inclusive: group 8 covers up to 10, group 9 up to 10+20=30, and
    // group 10 up to 30+30=60. Draw 31 therefore gives 10, and a draw above 60 leaves the state at
    // 77.
    const Case cases[] = {{5, 8}, {10, 8}, {11, 9}, {30, 9}, {31, 10}, {60, 10}, {61, 77}, {199, 77}};
    for (const Case& c : cases) {
        AiFixture f;
        f.opponent().profile = &f.profile();
        f.profile().groups[8].value = 10;
        f.profile().groups[9].value = 20;
        f.profile().groups[10].value = 30;
        f.opponent().aiState = 77;
        f.answers[0x464A78] = c.draw;
        // drawWeights is called directly with the profile already set, so no start or step runs
        // first.
        f.duel.drawWeights(f.opponent(), 0x464A78);
        EXPECT_EQ(f.opponent().aiState, c.expected) << c.draw;
    }
}

TEST(DuelAi, SelectionsTakeTheCumulativeGroupOrGroupZero) {
    struct Case {
        int draw;
        std::uint32_t action;  // the first queued code; 0: nothing queued
    };
    // Both selections use the same cumulative bounds 10, 30 and 60. A draw above 60 falls to group
    // 0, whose only item is the action 100.
    const Case cases[] = {{0, 4}, {10, 4}, {11, 5}, {30, 5}, {31, 6}, {60, 6}, {61, 100}, {99, 100}};
    for (const Case& c : cases) {
        AiFixture f;
        f.opponent().profile = &f.profile();
        // Group g gets the single action g, except group 0, which gets 100. Attacks come from
        // groups 4 to 6 and reactions from groups 1 to 3, which is why a reaction is expected as
        // the attack code minus 3.
        for (std::size_t g = 0; g < 7; ++g) {
            f.profile().groups[g].items = {AiFixture::item({g == 0 ? 100u : static_cast<std::uint32_t>(g)})};
        }
        f.profile().groups[4].value = 10;
        f.profile().groups[5].value = 20;
        f.profile().groups[6].value = 30;
        f.profile().groups[1].value = 10;
        f.profile().groups[2].value = 20;
        f.profile().groups[3].value = 30;
        f.duel.actionMask = 0x1000;
        f.answers[0x46517B] = c.draw;
        f.duel.selectRandomAttackAnimation(f.opponent());
        // The queued code carries the current actionMask ORed in, here 0x1000.
        EXPECT_EQ(f.queued(), std::vector<std::uint32_t>{c.action | 0x1000}) << c.draw;
        f.answers[0x465225] = c.draw;
        f.duel.selectRandomReactionAnimation(f.opponent());
        const std::uint32_t reaction = c.action == 100 ? 100 : c.action - 3;
        EXPECT_EQ(f.queued(), std::vector<std::uint32_t>{reaction | 0x1000}) << c.draw;
    }
    // An empty group queues nothing.
    AiFixture f;
    f.opponent().profile = &f.profile();
    // The fixture profile has no items in any group, and the queue count is reset first, so an
    // empty queue means this call added nothing.
    f.slot(1).control->queueCount = 0;
    f.duel.selectRandomAttackAnimation(f.opponent());
    EXPECT_TRUE(f.queued().empty());
}

TEST(DuelAi, DownedFighterRecoversOnlyWithAClock) {
    AiFixture f;
    f.duel.setFightAnimationBank(f.slot(1).controlSlot, 0);
    f.profile().groups[7].items = {AiFixture::item({0x77})};
    // State 6 arms timer 2 at the clock with an end 50 later, and the AI stays in state 10 until
    // the clock passes that end.
    f.opponent().state = 6;
    f.step();
    EXPECT_EQ(f.opponent().timer2Start, 1000u);
    EXPECT_EQ(f.opponent().timer2End, 1050u);
    f.clock = 1050;
    f.step();
    EXPECT_EQ(f.opponent().aiState, 10);  // not yet below the clock
    f.clock = 1051;
    f.step();
    // Once the clock is strictly past the end, the AI enters state 107, disarms timer 2 by zeroing
    // its start and queues group 7's action 0x77.
    EXPECT_EQ(f.opponent().aiState, 107);
    EXPECT_EQ(f.opponent().timer2Start, 0u);
    EXPECT_EQ(f.queued(), std::vector<std::uint32_t>{0x77});

    // Without the clock it reads 0: timer 2 is armed again every step and never ends.
    AiFixture g;
    g.duel.gameClock = nullptr;
    g.duel.setFightAnimationBank(g.slot(1).controlSlot, 0);
    // State 21 is downed too, but with the clock reading 0 the AI never leaves state 10.
    g.opponent().state = 21;
    for (int step = 0; step < 5; ++step) g.step();
    EXPECT_EQ(g.opponent().timer2Start, 0u);
    EXPECT_EQ(g.opponent().aiState, 10);
}

TEST(DuelAi, TimerOneExpiryRollsAttackOrReaction) {
    struct Case {
        int roll;
        std::uint32_t maskBefore;
        std::int32_t aiState;
        std::uint32_t mask;
        std::uint32_t queuedCode;
    };
    const Case cases[] = {
        {60, 0, 108, 8, 4 | 8},  // the roll beats group 0's chance: attack, pressing when unmasked
        {60, 8, 105, 8, 4 | 8},  // already pressing: no new press
        {40, 0, 105, 0, 1},  // a reaction: near but the counter roll fails
    };
    for (const Case& c : cases) {
        AiFixture f;
        f.duel.setFightAnimationBank(f.slot(1).controlSlot, 0);
        // Group 0's value of 50 is the chance the roll is compared against. Groups 4 and 1 each
        // hold one action at full weight, so any selection draw picks them.
        f.profile().groups[0].value = 50;
        f.profile().groups[4].value = 100;
        f.profile().groups[1].value = 100;
        f.profile().groups[4].items = {AiFixture::item({4})};
        f.profile().groups[1].items = {AiFixture::item({1})};
        f.profile().groups[11].value = 10;
        f.answers[0x464C34] = c.roll;
        // The counter roll of 50 is set above group 11's value of 10 in every case.
        f.answers[0x464CA1] = 50;
        f.duel.actionMask = c.maskBefore;
        // Every case starts with kForcedHit set, and each timer 1 expiry must clear it and restart
        // timer 1 at the clock, 5000.
        f.opponent().flags = Duel::kForcedHit;
        f.clock = 5000;  // past timer 1
        f.step();
        EXPECT_EQ(f.opponent().aiState, c.aiState) << c.roll;
        EXPECT_EQ(f.duel.actionMask, c.mask);
        EXPECT_EQ(f.queued(), std::vector<std::uint32_t>{c.queuedCode});
        EXPECT_EQ(f.opponent().flags & Duel::kForcedHit, 0);
        EXPECT_EQ(f.opponent().timer1Start, 5000u);
    }
    // Without the clock timer 1 never expires.
    AiFixture g;
    g.duel.gameClock = nullptr;
    g.duel.setFightAnimationBank(g.slot(1).controlSlot, 0);
    for (int step = 0; step < 5; ++step) g.step();
    EXPECT_EQ(g.opponent().aiState, 10);
}

TEST(DuelAi, NoFightProfileFightsWithNothing) {
    AiFixture f;
    f.fightFile->profiles.clear();
    // With no profile, bank 3 leaves profile null and timer 1 ends at the start clock, because
    // there is no delay to draw.
    f.duel.setFightAnimationBank(f.slot(1).controlSlot, 3);
    EXPECT_EQ(f.opponent().profile, nullptr);
    EXPECT_EQ(f.opponent().timer1End, 1000u);
    const std::int32_t states[] = {0, 1, 2, 6, 19, 21, 1, 2};
    const std::int32_t aiStates[] = {8, 9, 10, 104, 105, 107, 108};
    // Sweeps every AI state against a range of fighter states with the clock moving on each time.
    // The player is put in state 6 whenever the opponent is in state 1. The loop only has to run
    // with a null profile.
    for (std::int32_t ai : aiStates) {
        for (std::int32_t s : states) {
            f.opponent().aiState = ai;
            f.opponent().state = s;
            f.player().state = s == 1 ? 6 : 1;
            f.clock += 500;
            f.step();
        }
    }
    f.slot(1).position = {0.0f, 0.0f, 500.0f};
    f.step();
    // Even without a profile, a far opponent still switches to the advance state 104.
    EXPECT_EQ(f.opponent().aiState, 104);
}

TEST(DuelAi, NothingDuringTheFinisher) {
    AiFixture f;
    f.duel.setFightAnimationBank(f.slot(1).controlSlot, 0);
    // Once the finisher has started, a step leaves the AI state untouched even at a distance that
    // would otherwise advance.
    f.duel.startFinisher(f.player(), f.opponent());
    f.slot(1).position = {0.0f, 0.0f, 500.0f};
    f.step();
    EXPECT_EQ(f.opponent().aiState, 10);
}

}  // namespace
}  // namespace velmora::game
