// The first run of subsystems 1 to 3 on the synthetic installation: a new game loads the
// hall through the nine loading steps and runs its bytecode, the hall's event takes the
// player to the yard through the area transition, and the player's position triggers the
// zones, one of which starts a dialogue.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/integration/game_fixture.h"

namespace velmora::integration {
namespace {

using namespace testkit::synthetic;

class FirstRunTest : public ::testing::Test {
protected:
    Game game;

    bool zoneEntered(std::int16_t tag) const {
        return std::any_of(game.zones.refs.begin(), game.zones.refs.end(),
                           [&](const game::ZoneRef& ref) { return ref.zone->tag == tag; });
    }
};

TEST_F(FirstRunTest, TheHallLoadsThroughTheNineStepsAndRunsItsBytecode) {
    game.startNewGame();

    const Log expected = {"step 1 slot 0 area 0", "step 2 slot 0 area 0", "step 3 slot 0 area 0",
                          "step 4 slot 0 area 0", "step 5 slot 0 area 0", "step 6 slot 0 area 0",
                          "step 7 slot 0 area 0", "step 8 slot 0 area 0", "step 9 slot 0",
                          "music 3 1"};
    EXPECT_EQ(game.sceneSide.steps, expected);
    EXPECT_EQ(game.slots->activeArea, static_cast<int>(kHall));
    EXPECT_EQ(game.slots->slots[0].sceneId, kHallScene);
    EXPECT_EQ(game.slots->currentMusic, kHallMusic);

    // The area's and the linked scene's entry scripts ran; the hall switched the fountain on.
    EXPECT_EQ(game.variable(kHallEnteredVar), 10);
    EXPECT_EQ(game.variable(kSceneEnteredVar), 20);
    EXPECT_EQ(game.world->state.getScenarioFlag(kFountainZone).value(), 1);
    EXPECT_TRUE(zoneEntered(kFountainZone));
    EXPECT_TRUE(zoneEntered(kGuideZone));
    EXPECT_FALSE(zoneEntered(kAlcoveZone));
    EXPECT_FALSE(zoneEntered(kGateZone));
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Running);
    EXPECT_EQ(game.engineErrors(), std::vector<std::string>{});
}

TEST_F(FirstRunTest, TheHallsEventTakesThePlayerToTheYard) {
    game.startNewGame();
    ASSERT_TRUE(game.slots->addZone(kToYardEvent, 0, 0));

    for (int i = 0; i < 20 && game.variable(kLeftHallVar) == 0; ++i) game.step();
    EXPECT_EQ(game.variable(kLeftHallVar), 40);
    EXPECT_EQ(game.variable(kYardEnteredVar), 30);
    EXPECT_EQ(game.slots->slots[1].areaId, static_cast<int>(kYard));
    EXPECT_EQ(game.machine->transition.state, game::AreaTransition::State::None);
    EXPECT_EQ(game.machine->areaSwitchSlot, -1);
    EXPECT_TRUE(zoneEntered(kGateZone));
    EXPECT_EQ(game.engineErrors(), std::vector<std::string>{});

    // The yard's gate zone answers the player's position.
    game.moveTo(kGatePoint);
    game.step();
    game.step();
    EXPECT_EQ(game.variable(kGateVar), 100);
}

TEST_F(FirstRunTest, ZonesTriggerFromThePlayersPosition) {
    game.startNewGame();
    game.step();
    EXPECT_EQ(game.player.inZone, 0);
    EXPECT_EQ(game.variable(kFountainVar), 0);

    // Into the fountain: the camera cuts to its scene camera and its entry script runs.
    game.moveTo(kFountainPoint);
    game.step();
    EXPECT_EQ(game.player.inZone, 1);
    EXPECT_EQ(game.zoneHost.cuts, std::vector<std::int16_t>{kFountainZone});
    game.step();
    EXPECT_EQ(game.variable(kFountainVar), 50);
    EXPECT_EQ(game.zones.blocks.count, 1);

    // Out again: the block is released.
    game.moveTo(kOutsidePoint);
    game.step();
    game.step();
    EXPECT_EQ(game.player.inZone, 0);
    EXPECT_EQ(game.zones.blocks.count, 0);

    // The alcove's zone is switched off: standing in it does nothing.
    game.moveTo(kAlcovePoint);
    game.step();
    game.step();
    EXPECT_EQ(game.player.inZone, 0);
    EXPECT_EQ(game.variable(kFountainVar), 50);

    // The guide's corner starts dialogue 0.
    game.moveTo(kGuidePoint);
    game.step();
    game.step();
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Dialogue);
    EXPECT_NE(std::find(game.sessionHost.calls.begin(), game.sessionHost.calls.end(), "loadDialogue 0"),
              game.sessionHost.calls.end());
    EXPECT_EQ(game.engineErrors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora::integration
