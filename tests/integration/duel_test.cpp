// A duel played in the hall of the synthetic installation: the hall's duel event starts a
// fight against the sparring partner, the player's strikes land on his body parts by the
// fight graph's hit table, the knock-out is replayed twice and the game returns to the
// adventure; and a long fight keeps the heap flat.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/characters/camera_system.h"
#include "game/combat/fight_grid.h"
#include "game/scene/scene_node_tree.h"
#include "game/characters/perso_system.h"
#include "tests/integration/build_digests.h"
#include "tests/integration/game_route.h"
#include "tests/integration/heap_usage.h"
#include "tests/integration/played_session.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

int variable(game::GameSession& s, int index) { return s.world.state.getScenarioVariable(index).value(); }

std::int32_t partnerSlot(game::GameSession& s) {
    for (std::size_t i = 0; i < s.slots.characterIds.size(); ++i) {
        if (s.slots.characterIds[i] == syn::kSparringId) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// A new game in the hall with the sparring partner brought face to face with the player,
// to the player's +x side where its strike reaches his chest, and the duel event run.
struct DuelStart {
    PlayedSession g;
    std::int32_t partner = -1;

    DuelStart() {
        g.s().start();
        route::settle(g);
        partner = partnerSlot(g.s());
        game::Perso* p = g.player();
        if (p == nullptr || partner < 0) return;
        const auto at = p->position;
        g.s().persos.setPosition(partner, {at[0] + syn::kDuelDistance, at[1], at[2]}, 270.0f);
        g.s().slots.addZone(syn::kDuelEvent, 0, 0);
        g.step(0);
    }
    game::Duel& duel() { return g.s().duel; }
    game::Perso& opponent() { return g.s().persos.persos[static_cast<std::size_t>(partner)]; }
};

TEST(Duel, TheDuelEventStartsAFightThatEndsInTheAdventure) {
    DuelStart d;
    game::GameSession& s = d.g.s();
    ASSERT_NE(d.g.player(), nullptr);
    ASSERT_GE(d.partner, 0);
    EXPECT_EQ(d.duel().opponent, d.partner);
    EXPECT_EQ(d.g.player()->mode, 2);
    EXPECT_EQ(d.opponent().mode, 2);
    ASSERT_NE(d.opponent().control, nullptr);
    ASSERT_NE(d.duel().duelFighters[1].profile, nullptr);
    EXPECT_EQ(d.duel().duelFighters[1].aiState, 10);
    EXPECT_GE(d.g.player()->fightIndex, 0);
    EXPECT_GE(d.opponent().fightIndex, 0);
    d.g.steps(3);
    EXPECT_EQ(s.cameraSystem->live().mode, 14);
    EXPECT_EQ(variable(s, syn::kDuelOverVar), 0);  // the script waits for the duel

    // Strikes until two land: the first takes 40 of the partner's 60 health, the second
    // knocks him out.
    int strikes = 0;
    while (d.duel().finisherRunning == 0 && strikes < 20) {
        d.g.steps(12, syn::kStrikeInput);
        d.g.steps(4);
        ++strikes;
    }
    ASSERT_EQ(d.duel().finisherRunning, 1) << "no strike landed";
    EXPECT_EQ(d.duel().finisherWinner, &d.duel().duelFighters[0]);
    EXPECT_EQ(d.duel().duelFighters[1].health, 0);

    // The fall leads into the knock-out, which starts the replay: the letterbox comes on,
    // the recorded steps play twice and the duel ends.
    int replaySteps = 0;
    bool replayed = false;
    for (int i = 0; i < 400 && d.duel().opponent != -1; ++i) {
        d.g.step(0);
        if (s.updater.duelFreeze != 0) {
            replayed = true;
            ++replaySteps;
            EXPECT_EQ(s.screenFade.barMode, 3);
        }
    }
    EXPECT_TRUE(replayed);
    EXPECT_LE(replaySteps, 2 * static_cast<int>(game::Duel::kMaxMotionSamples) + 4);
    EXPECT_EQ(d.duel().opponent, -1);
    EXPECT_EQ(s.updater.duelFreeze, 0);
    d.g.steps(3);

    // Back in the adventure: the script went on past the fight and took the partner out of
    // the scene; the player walks again.
    EXPECT_EQ(variable(s, syn::kDuelOverVar), 150);
    ASSERT_NE(d.g.player(), nullptr);
    EXPECT_EQ(d.g.player()->mode, 1);
    EXPECT_EQ(d.opponent().mode, 0);
    EXPECT_EQ(d.opponent().state, game::kPersoLoaded);
    EXPECT_EQ(d.g.player()->fightIndex, -1);
    EXPECT_NE(s.cameraSystem->live().mode, 14);
    const auto before = d.g.player()->position;
    d.g.steps(20, syn::kForwardInput);
    EXPECT_NE(d.g.player()->position, before);
    EXPECT_TRUE(d.duel().errors.empty()) << *d.duel().errors.begin();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// The partner's figure carries every body part the fight grid strikes at, and the strike
// that lands is the player's hand in the partner's chest: the step's contacts name the
// hand and the "Buste" node, the hand's sphere lies in that node's box, and the node
// stands where the figure puts it, kSparringChestHeight above the partner's feet.
TEST(Duel, AStrikeLandsOnThePartnersChestWhereItStands) {
    DuelStart d;
    game::GameSession& s = d.g.s();
    ASSERT_NE(d.g.player(), nullptr);
    ASSERT_EQ(d.duel().opponent, d.partner);
    const game::Perso& partner = d.opponent();
    EXPECT_EQ(partner.state, game::kPersoAttached);
    // The fifteen boxes of the partner's cell all name nodes of his figure.
    const game::FightGrid::Cell& cell = d.duel().fightGrid.cells[static_cast<std::size_t>(partner.fightIndex)];
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_FALSE(game::FightGrid::freeEntry(cell.boxes[i])) << "box " << i;
        EXPECT_NE(game::FightGrid::modelNodeOf(cell.boxes[i]), nullptr) << "box " << i;
    }
    const std::int32_t chest = partner.partNodes[2];
    const std::int32_t hand = d.g.player()->partNodes[game::kHandPart];
    ASSERT_GE(chest, 0);
    ASSERT_GE(hand, 0);

    const std::int16_t before = d.duel().duelFighters[1].health;
    EXPECT_EQ(before, syn::kSparringHealth);
    std::vector<game::FightGrid::Contact> landed;
    for (int i = 0; i < 200 && landed.empty(); ++i) {
        d.g.step(i % 16 < 12 ? syn::kStrikeInput : 0u);
        if (d.duel().duelFighters[1].health != before) landed = d.duel().fightGrid.contacts;
    }
    ASSERT_FALSE(landed.empty()) << "no strike landed";
    EXPECT_EQ(d.duel().duelFighters[1].health, before - d.duel().duelFighters[1].lastDamage);
    EXPECT_GT(d.duel().duelFighters[1].lastDamage, 0);
    for (const game::FightGrid::Contact& c : landed) {
        EXPECT_EQ(c.cell, d.g.player()->fightIndex);
        EXPECT_EQ(c.object.node, hand);
        EXPECT_EQ(c.box.node, chest) << "struck node " << c.box.tree->nodes[static_cast<std::size_t>(c.box.node)].name;
    }
    const game::FightGrid::Contact& c = landed.front();
    ASSERT_NE(c.box.tree, nullptr);
    EXPECT_EQ(c.box.tree->nodes[static_cast<std::size_t>(c.box.node)].name, "Buste");
    // The chest node stands above the partner's feet; the hand's sphere touches its box.
    const game::SceneNode& chestNode = c.box.tree->nodes[static_cast<std::size_t>(chest)];
    EXPECT_NEAR(chestNode.worldPosition[0], partner.position[0], 0.01f);
    EXPECT_NEAR(chestNode.worldPosition[1], partner.position[1] + syn::kHipHeight - syn::kSparringChestHeight, 0.01f);
    EXPECT_NEAR(chestNode.worldPosition[2], partner.position[2], 0.01f);
    const game::SceneNode& handNode = c.object.tree->nodes[static_cast<std::size_t>(hand)];
    const formats::Node* handModel = game::FightGrid::modelNodeOf(c.object);
    ASSERT_NE(handModel, nullptr);
    // The player's hand box is centred on its node: the sphere's centre is the node.
    const double radius = handModel->boundingSphere().radius;
    EXPECT_LE(game::FightGrid::boxDistance2(handNode.worldPosition, c.box), radius * radius);
    // The hand is between the two, nearer the partner.
    const float toPartner = std::hypot(partner.position[0] - handNode.worldPosition[0],
                                       partner.position[2] - handNode.worldPosition[2]);
    EXPECT_LT(toPartner, syn::kDuelDistance / 2.0f);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// Reloading the adventure scene in the middle of a fight aborts the duel and ends the fight
// scene: no fighter, no grid cell, the player back on its own feet.
TEST(Duel, ASceneReloadAbortsTheFight) {
    DuelStart d;
    game::GameSession& s = d.g.s();
    ASSERT_EQ(d.duel().opponent, d.partner);
    d.g.steps(5, syn::kStrikeInput);
    s.resetEngineAndReloadAdventureScene();
    EXPECT_EQ(d.duel().opponent, -1);
    EXPECT_EQ(d.duel().duelFighters[0].slot, -1);
    EXPECT_EQ(s.updater.targetSlot, -1);
    EXPECT_EQ(d.duel().fightGrid.cells[0].used, 0);
    EXPECT_EQ(d.duel().fightGrid.cells[1].used, 0);
    EXPECT_EQ(d.opponent().control, nullptr);
    ASSERT_NE(d.g.player(), nullptr);
    EXPECT_EQ(d.g.player()->mode, 1);
    EXPECT_EQ(s.unhandledHookCounts.count("AbortForSceneReload"), 0u);
    d.g.steps(5);
    EXPECT_TRUE(d.duel().errors.empty()) << *d.duel().errors.begin();
}

TEST(Duel, ALongFightKeepsTheHeapFlat) {
    DuelStart d;
    ASSERT_GE(d.partner, 0);
    d.g.recording = false;
    ASSERT_EQ(d.duel().opponent, d.partner);
    // The player strikes again and again at a partner who cannot be hurt: the hand touches
    // his chest every strike, the opponent's AI, the record and the camera run every step,
    // and the fight never ends.
    int touching = 0;
    const auto fight = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            d.duel().duelFighters[1].flags |= game::Duel::kImmune;
            d.g.step(i % 16 < 12 ? syn::kStrikeInput : 0u);
            if (d.duel().fightGrid.contactCount != 0) ++touching;
        }
    };
    fight(512);
    const std::size_t start = liveHeapBytes();
    fight(10000);
    const long long grown = static_cast<long long>(liveHeapBytes()) - static_cast<long long>(start);
    std::printf("duel soak: live heap %+lld bytes over 10000 steps, %d steps touching\n", grown, touching);
    EXPECT_LE(grown, 1024);
    EXPECT_GT(touching, 1000);
    EXPECT_LE(d.duel().fightGrid.contacts.size(), game::FightGrid::kMaxContacts);
    EXPECT_EQ(d.duel().opponent, d.partner);
    EXPECT_EQ(d.duel().finisherRunning, 0);
    EXPECT_EQ(d.duel().motionSamples.size(), game::Duel::kMaxMotionSamples);
    EXPECT_TRUE(d.g.s().errors().empty()) << d.g.s().errors().front();
}

// The duel's state is part of the per-step digest: the same fight played twice gives the
// same digests at every step, and the optimised build's run (given the sanitizer run's
// digests in VELMORA_DIGEST_REFERENCE, with ".duel" added) matches it too.
TEST(GameDeterminism, ADuelPlaysTheSameWayInEveryBuild) {
    std::vector<std::vector<game::SessionDigest>> runs;
    for (int run = 0; run < 2; ++run) {
        DuelStart d;
        ASSERT_EQ(d.duel().opponent, d.partner);
        for (int i = 0; i < 240 && d.duel().opponent != -1; ++i) d.g.step(i % 16 < 12 ? syn::kStrikeInput : 0u);
        d.g.steps(10);
        EXPECT_EQ(d.duel().opponent, -1);
        runs.push_back(d.g.digests);
    }
    const auto difference = game::firstDifference(runs[0], runs[1]);
    EXPECT_FALSE(difference) << difference->step << " " << difference->field;
    checkAgainstOtherBuilds(runs[0], ".duel");
}

}  // namespace
}  // namespace velmora::integration
