// The player walks the hall of the synthetic installation under the real character
// physics, driven by input words through its move graph: up a step onto a terrace, off its
// edge in a short fall, and along a slanted wall.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/integration/game_fixture.h"

namespace velmora::integration {
namespace {

using namespace testkit::synthetic;

constexpr std::uint32_t kWalkKey = testkit::synthetic::kForwardInput;  // the input key of the move graph's WALK move

struct Sample {
    float x, y, z;
    std::uint32_t airState;
};

// Where the player stands relative to the wall's line: positive on the side it faces.
float wallSide(const Sample& s) {
    const float nx = kWallB.z - kWallA.z;
    const float nz = kWallA.x - kWallB.x;
    return ((s.x - kWallA.x) * nx + (s.z - kWallA.z) * nz) / std::sqrt(nx * nx + nz * nz);
}

TEST(WalkTest, ThePlayerStepsUpFallsOffALedgeLandsAndSlidesAlongAWall) {
    Game game;
    game.startNewGame();
    game.step();
    game::Perso* p = game.player();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(game.playerWalking);

    std::vector<Sample> trace;
    for (int i = 0; i < 100; ++i) {
        game.walkStep(kWalkKey);
        trace.push_back({p->position[0], p->position[1], p->position[2], p->airState});
    }
    ASSERT_EQ(game.allErrors(), Log{});

    const auto first = [&](auto&& test) {
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (test(trace[i])) return i;
        }
        return trace.size();
    };
    // The walk carries the player from the start toward +Z, onto the step and then the
    // terrace, each time lifted to the higher floor without a fall.
    const std::size_t onStep = first([](const Sample& s) { return std::fabs(s.y + kHipHeight + kStepHeight) < 0.01f; });
    const std::size_t onTerrace = first([](const Sample& s) { return std::fabs(s.y + kHipHeight + 2.0f * kStepHeight) < 0.01f; });
    ASSERT_LT(onStep, trace.size());
    ASSERT_LT(onTerrace, trace.size());
    EXPECT_LT(onStep, onTerrace);
    EXPECT_GT(trace[onStep].z, kStepZ0 - 16.0f);
    EXPECT_LT(trace[onStep].z, kTerraceZ0);
    EXPECT_GT(trace[onTerrace].z, kTerraceZ0 - 16.0f);
    for (std::size_t i = 0; i < onTerrace; ++i) EXPECT_EQ(trace[i].airState, i == 0 ? trace[0].airState : 0u) << i;

    // Past the terrace's edge the player falls (a short fall) and lands on the floor.
    const std::size_t falling = first([](const Sample& s) { return s.z > kTerraceZ1 && s.airState != 0; });
    ASSERT_LT(falling, trace.size());
    EXPECT_EQ(trace[falling].airState, 2u);
    std::size_t landed = falling + 1;
    while (landed < trace.size() && trace[landed].airState != 0) ++landed;
    ASSERT_LT(landed, trace.size());
    EXPECT_NEAR(trace[landed].y, -kHipHeight, 0.01f);
    for (std::size_t i = falling; i < landed; ++i) {
        EXPECT_LT(trace[i].y, -kHipHeight) << i;
        EXPECT_GT(trace[i].y, trace[i - 1].y) << i;
    }

    // Then the slanted wall stops the walk straight ahead: the player slides along it
    // toward its far end, never crossing it, and walks on past its end.
    bool slid = false;
    for (std::size_t i = landed; i < trace.size(); ++i) {
        const Sample& s = trace[i];
        EXPECT_NEAR(s.y, -kHipHeight, 0.01f) << i;
        if (s.x < kWallB.x) {
            EXPECT_GT(wallSide(s), 15.0f) << i;
        }
        if (s.x > trace[i - 1].x + 1.0f) slid = true;
    }
    EXPECT_TRUE(slid);
    EXPECT_GT(trace.back().x, kWallB.x);
    EXPECT_GT(trace.back().z, kWallB.z);
}

// Once the hall's event has loaded the yard beside it, the player's walk from the hall's
// floor onto the yard's makes the physics change its scene entry, and the yard becomes the
// active slot and area; the event's script then drops the hall.
TEST(WalkTest, WalkingOntoTheYardsFloorMakesTheYardActive) {
    Game game;
    game.startNewGame();
    game.step();
    ASSERT_TRUE(game.slots->addZone(kToYardEvent, 0, 0));
    // The player walks up to the hall's end of the floor in the meantime.
    game.moveTo({0.0f, -kHipHeight, kHallFloorEnd - 10.0f});
    game::Perso* p = game.player();
    p->previousPosition = p->position;
    for (int i = 0; i < 20 && game.machine->transition.state != game::AreaTransition::State::ArrivedWithoutObject;
         ++i) {
        game.step();
    }
    ASSERT_EQ(game.machine->transition.state, game::AreaTransition::State::ArrivedWithoutObject);
    ASSERT_EQ(game.slots->activeSlot, 0);
    const std::int32_t yardEntry = game.graph->findEntry(kYard);

    // The walk, between two steps of the scripts, crosses the line.
    for (int i = 0; i < 8 && game.slots->activeSlot == 0; ++i) game.moveCharacters(kWalkKey);
    EXPECT_GT(p->position[2], kHallFloorEnd);
    EXPECT_EQ(game.slots->activeSlot, 1);
    EXPECT_EQ(game.slots->activeArea, static_cast<int>(kYard));
    EXPECT_EQ(p->targetEntry, yardEntry);
    EXPECT_EQ(game.physics->sceneChanges, 1u);

    // The script goes on in the yard and drops the hall; the player walks on, on the floor.
    for (int i = 0; i < 5; ++i) game.walkStep(kWalkKey);
    EXPECT_EQ(game.variable(kYardEnteredVar), 30);
    EXPECT_EQ(game.variable(kLeftHallVar), 40);
    EXPECT_EQ(game.graph->activeChain, std::vector<std::uint32_t>{kYard});
    EXPECT_NEAR(p->position[1], -kHipHeight, 0.01f);
    EXPECT_EQ(p->entry, yardEntry);  // the model went along into the yard's entry
    EXPECT_EQ(game.allErrors(), Log{});
}

}  // namespace
}  // namespace velmora::integration
