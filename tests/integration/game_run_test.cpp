// A whole game played through the session the way a player plays it: input words per step
// and nothing else, from a new game through walking, turning, a wall, a step, a ledge, a
// zone's dialogue and its answer, into the next area, a save, and a second session that
// loads the save and plays on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/characters/character_physics.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

constexpr int kSaveSlot = 1;

std::int32_t variable(game::GameSession& s, int n) { return s.world.state.getScenarioVariable(n).value(); }

// Signed distance of (x, z) from the hall's slanted wall line, positive on the side the
// player comes from.
float wallSide(float x, float z) {
    const float ax = syn::kWallA.x, az = syn::kWallA.z;
    const float ux = syn::kWallB.x - ax, uz = syn::kWallB.z - az;
    const float length = std::hypot(ux, uz);
    return ((x - ax) * uz - (z - az) * ux) / length;
}

std::string joined(const std::vector<std::string>& errors) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
}

TEST(GameRun, APlayerPlaysFromANewGameIntoTheYardSavesAndASecondSessionPlaysOn) {
    PlayedSession g;
    game::GameSession& s = g.s();
    s.start();
    route::settle(g);
    ASSERT_NE(g.player(), nullptr);
    game::Perso& p = *g.player();
    ASSERT_EQ(s.slots.activeArea, static_cast<int>(syn::kHall));
    EXPECT_EQ(p.mode, 1);
    EXPECT_NEAR(p.position[2], syn::kStartPoint.z, 1.0f);

    // Walking: up the step and the terrace, off its far edge, through the fountain zone
    // (its entry script runs) and into the slanted wall, along which the player is pushed.
    // Meanwhile the fountain's spray draws from the game's random generator every few steps.
    float highest = 0.0f;
    bool landed = false;
    std::uint32_t random = s.random.state;
    int sinceDraw = 0;
    int longestWithoutDraw = 0;
    for (int i = 0; i < route::kWalkToWallSteps; ++i) {
        g.step(syn::kForwardInput);
        sinceDraw = s.random.state == random ? sinceDraw + 1 : 0;
        longestWithoutDraw = std::max(longestWithoutDraw, sinceDraw);
        random = s.random.state;
        const float feet = p.position[1] + syn::kHipHeight;
        highest = std::min(highest, feet);
        if (highest <= -2.0f * syn::kStepHeight + 0.5f && std::fabs(feet) < 0.5f) landed = true;
        if (p.position[0] >= syn::kWallA.x && p.position[0] <= syn::kWallB.x) {
            EXPECT_GT(wallSide(p.position[0], p.position[2]), 15.0f) << "step " << i;
        }
    }
    EXPECT_NEAR(highest, -2.0f * syn::kStepHeight, 0.5f);
    EXPECT_TRUE(landed);
    EXPECT_LE(longestWithoutDraw, static_cast<int>(syn::kSprayCycleTicks));
    EXPECT_EQ(variable(s, syn::kFountainVar), 50);
    // The wall stopped the way toward +Z: the player stands short of where the walk alone
    // would have taken it and has slid toward the wall's far end.
    EXPECT_LT(p.position[2], syn::kWallB.z);
    EXPECT_GT(p.position[0], syn::kWallB.x);
    EXPECT_EQ(p.heading, 180.0f) << "facing +Z as it started";

    // Turning on the spot: the turn key turns by the move graph's rate each step and stops
    // the walk (within the step it was in), and the other key turns back.
    g.step(syn::kTurnLeftInput);
    const auto standing = p.position;
    for (int i = 1; i < 10; ++i) g.step(syn::kTurnLeftInput);
    EXPECT_FLOAT_EQ(p.heading, 180.0f - 10.0f * syn::kTurnPerStep);
    for (int i = 0; i < 10; ++i) g.step(syn::kTurnRightInput);
    EXPECT_FLOAT_EQ(std::fmod(p.heading, 360.0f), 180.0f);
    EXPECT_EQ(p.position, standing);

    // The guide's corner starts its zone script, which starts the dialogue; Enter answers.
    ASSERT_TRUE(route::reachGuideCorner(g));
    ASSERT_NE(s.dialogue.dialog, nullptr);
    EXPECT_EQ(p.mode, 16);
    EXPECT_EQ(variable(s, syn::kAnswerVar), 0);
    ASSERT_TRUE(route::answerDialogue(g));
    EXPECT_EQ(variable(s, syn::kAnswerVar), 1);  // the first answer's action
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(s.dialogue.entryId, 1);  // its next entry was shown before the end

    // Up the stairs and off the ledge: a fall of more than 3 m reports its event.
    float top = 0.0f;
    ASSERT_TRUE(route::climbAndFallOffLedge(g, top));
    EXPECT_NEAR(top, -syn::kLedgeHeight, 1.0f);
    EXPECT_EQ(variable(s, syn::kLedgeFallVar), 110);
    EXPECT_NEAR(p.position[1], -syn::kHipHeight, 0.5f);
    EXPECT_GT(p.position[0], syn::kLedgeEndX);

    // The door zone loads the yard beside the hall; walking on across the floor's end makes
    // the yard the active area, whose entry script runs.
    ASSERT_TRUE(route::walkIntoYard(g));
    EXPECT_EQ(variable(s, syn::kYardDoorVar), 130);
    EXPECT_EQ(s.slots.activeArea, static_cast<int>(syn::kYard));
    EXPECT_EQ(variable(s, syn::kYardEnteredVar), 30);
    EXPECT_GT(p.position[2], syn::kHallFloorEnd);
    EXPECT_NEAR(p.position[1], -syn::kHipHeight, 0.5f) << "standing on the yard's lawn";
    EXPECT_EQ(p.entry, s.graph.findEntry(syn::kYard));
    EXPECT_TRUE(s.errors().empty()) << joined(s.errors());

    // Saved to a slot; a second session on the same installation loads it.
    ASSERT_TRUE(s.saveCurrentGameToSlot(kSaveSlot)) << joined(s.errors());
    const auto saved = p.position;
    PlayedSession second(g.dir);
    game::GameSession& t = second.s();
    ASSERT_TRUE(t.loadScenarioFromSave(kSaveSlot)) << joined(t.errors());
    route::settle(second);
    ASSERT_NE(second.player(), nullptr);
    game::Perso& q = *second.player();
    EXPECT_EQ(t.slots.activeArea, static_cast<int>(syn::kYard));
    EXPECT_NEAR(q.position[0], saved[0], 2.0f);
    EXPECT_NEAR(q.position[2], saved[2], 2.0f);
    for (int n : {syn::kFountainVar, syn::kAnswerVar, syn::kLedgeFallVar, syn::kYardDoorVar, syn::kYardEnteredVar}) {
        EXPECT_EQ(variable(t, n), variable(s, n)) << "variable " << n;
    }

    // It plays on: the player walks off the yard's floor into the pool and enters the water.
    ASSERT_TRUE(route::walkIntoPool(second));
    EXPECT_EQ(q.mode, game::CharacterPhysics::kModeEnteringWater);
    EXPECT_GT(q.position[1], syn::kWaterSurfaceDepth);
    EXPECT_TRUE(t.errors().empty()) << joined(t.errors());
}

}  // namespace
}  // namespace velmora::integration
