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
    bool hasNode(const game::SceneNodeTree& tree, std::string_view name) const { return tree.find(name, 0) >= 0; }
    static bool contains(const Log& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

TEST_F(FirstRunTest, TheHallLoadsThroughTheNineStepsAndRunsItsBytecode) {
    game.startNewGame();
    game.step();

    const Log steps = {"step 1 slot 0 area 0", "step 2 slot 0 area 0", "step 3 slot 0 area 0",
                       "step 4 slot 0 area 0", "step 5 slot 0 area 0", "step 6 slot 0 area 0",
                       "step 7 slot 0 area 0", "step 8 slot 0 area 0", "step 9 slot 0"};
    EXPECT_EQ(game.graph->steps, steps);
    EXPECT_EQ(game.sceneEvents, (Log{"[step 2] effectsLoaded 0 HALL.SCX", "[step 3] navigationMap HALL.MPT 0",
                                     "[step 0] music 3 1", "[step 0] objectActivated 1",
                                     "[step 0] transitionCamera 0"}));

    // 1: the decor stands as the entry's node tree.
    const auto& entry = game.graph->entries[0];
    EXPECT_EQ(entry.state, game::SceneGraph::kEntryInUse);
    EXPECT_EQ(entry.areaId, kHall);
    EXPECT_EQ(entry.decorName, "ANEKBAH.3DO");  // the hall is named after its district
    EXPECT_TRUE(entry.decorReady);
    for (const char* node : {"hall", "floor", "pillar", "arch"}) EXPECT_TRUE(hasNode(entry.tree, node)) << node;
    // 2: the entry is shown and has its own copy of the scene script.
    EXPECT_EQ(game.graph->activeChain, std::vector<std::uint32_t>{kHall});
    ASSERT_TRUE(entry.scx.has_value());
    EXPECT_EQ(entry.scx->objects.size(), 2u);
    // 3: the navigation map; 4: the sky.
    ASSERT_EQ(game.navigationMaps.count("HALL.MPT"), 1u);
    EXPECT_EQ(game.navigationMaps["HALL.MPT"].layers.size(), 1u);
    EXPECT_EQ(game.graph->sky.name, "SKY.3DO");
    EXPECT_GE(game.graph->sky.root, 0);
    // 5: the guide stands in the hall; the session then placed the player.
    const game::Perso* player = game.player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(game.slots->characterIds[static_cast<std::size_t>(game.persos->playerSlot)], kPlayerId);
    const auto guide = std::find(game.slots->characterIds.begin(), game.slots->characterIds.end(), kGuideId);
    ASSERT_NE(guide, game.slots->characterIds.end());
    EXPECT_EQ(game.persos->persos[static_cast<std::size_t>(guide - game.slots->characterIds.begin())].state,
              game::kPersoAttached);
    EXPECT_EQ(player->state, game::kPersoAttached);
    EXPECT_NEAR(player->position[2], kStartPoint.z, 1.0f);
    // 6: the key lies in the hall, shown; 7: the crowd's catalogue; 8: no crowd paths.
    EXPECT_EQ(game.slots->objectIds[0], kKeyObject);
    EXPECT_EQ(game.objects->objects[0].status, game::SceneObjects::kShown);
    EXPECT_EQ(game.crowd.catalogues.count("CROWD.ANI"), 1u);
    EXPECT_FALSE(contains(game.crowd.calls, "loadScenePaths .OPT 0"));
    // 9: the area's and the linked scene's entry scripts ran; the hall switched the
    // fountain on, and its music plays.
    EXPECT_EQ(game.slots->activeArea, static_cast<int>(kHall));
    EXPECT_EQ(game.slots->slots[0].sceneId, kHallScene);
    EXPECT_EQ(game.slots->currentMusic, kHallMusic);
    EXPECT_EQ(game.variable(kHallEnteredVar), 10);
    EXPECT_EQ(game.variable(kSceneEnteredVar), 20);
    EXPECT_EQ(game.world->state.getScenarioFlag(kFountainZone).value(), 1);
    EXPECT_TRUE(zoneEntered(kFountainZone));
    EXPECT_TRUE(zoneEntered(kGuideZone));
    EXPECT_FALSE(zoneEntered(kAlcoveZone));
    EXPECT_FALSE(zoneEntered(kGateZone));
    EXPECT_EQ(game.world->lists.stock[0], kKeyObject);
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Running);
    EXPECT_EQ(game.allErrors(), Log{});
}

// The hall's entry script starts the door of its scene script, which then plays on the
// entry's copy every step: it slides the pillar up along its path, waits, and stops; its
// camera editing moves the scene camera meanwhile.
TEST_F(FirstRunTest, TheHallsEntryScriptStartsTheDoor) {
    game.startNewGame();
    game.step();
    const auto& door = game.graph->entries[0].scx->objects[0];
    ASSERT_EQ(door.id, kDoorObject);
    EXPECT_EQ(door.active, 1);
    EXPECT_TRUE(contains(game.sceneEvents, "[step 0] transitionCamera 0"));

    game.steps(10);
    EXPECT_EQ(door.step, 0u);
    EXPECT_TRUE(game.graph->sceneCameraActive);
    const game::SceneNodeTree& hall = game.graph->entries[0].tree;
    const int pillar = hall.find("pillar", 0);
    ASSERT_GE(pillar, 0);
    // Up is toward a smaller y.
    const float rising = hall.nodes[static_cast<std::size_t>(pillar)].worldPosition[1];
    EXPECT_LT(rising, 0.0f);
    EXPECT_GT(rising, -40.0f);

    game.steps(60);
    EXPECT_EQ(door.step, 1u);
    EXPECT_FLOAT_EQ(hall.nodes[static_cast<std::size_t>(pillar)].worldPosition[1], -80.0f);
    game.steps(40);
    EXPECT_EQ(door.active, 0);
    EXPECT_FALSE(game.graph->sceneCameraActive);

    // The player's action where no zone takes it runs the hall's event 26: the bell rings
    // once (its one command finishes in the step that starts it).
    ASSERT_TRUE(game.slots->addZone(kActionEvent, 0, 0));
    game.step();
    EXPECT_EQ(game.variable(kActionVar), 60);
    EXPECT_TRUE(contains(game.sceneEvents, "[step 0] objectActivated 2"));
    EXPECT_EQ(game.graph->entries[0].scx->objects[1].active, 0);
    EXPECT_EQ(game.allErrors(), Log{});
}

TEST_F(FirstRunTest, TheHallsEventTakesThePlayerToTheYard) {
    game.startNewGame();
    game.step();
    ASSERT_TRUE(game.slots->addZone(kToYardEvent, 0, 0));

    // The event loads the yard into the other slot; once loaded, the yard is shown beside
    // the hall and the event's script is let go.
    for (int i = 0; i < 20 && game.machine->transition.state != game::AreaTransition::State::ArrivedWithoutObject;
         ++i) {
        game.step();
    }
    ASSERT_EQ(game.machine->transition.state, game::AreaTransition::State::ArrivedWithoutObject);
    EXPECT_EQ(game.slots->slots[1].areaId, static_cast<int>(kYard));
    EXPECT_EQ(game.machine->areaSwitchSlot, -1);
    const auto& yard = game.graph->entries[static_cast<std::size_t>(game.graph->findEntry(kYard))];
    EXPECT_TRUE(yard.decorReady);
    EXPECT_TRUE(hasNode(yard.tree, "tree"));
    EXPECT_TRUE(contains(game.sceneEvents, "[step 2] effectsLoaded 1 YARD.SCX"));
    EXPECT_EQ(game.graph->activeChain, (std::vector<std::uint32_t>{kHall, kYard}));
    // Of the two decors only the node both truly share, the arch over the doorway, is the
    // yard's duplicate: the hall's is drawn and walked on, the yard's lawn is too.
    const auto duplicate = [&yard](std::string_view name) {
        const int node = yard.tree.find(name, 0);
        return node >= 0 && (yard.tree.nodes[static_cast<std::size_t>(node)].flags & game::SceneGraph::kNodeDuplicate) != 0;
    };
    EXPECT_TRUE(duplicate("arch"));
    EXPECT_FALSE(duplicate("lawn"));
    EXPECT_FALSE(duplicate("tree"));
    // The hall is still the active area: nothing but the character physics switches it,
    // when the player walks onto the yard's decor.
    EXPECT_EQ(game.slots->activeSlot, 0);
    EXPECT_EQ(game.slots->activeArea, static_cast<int>(kHall));

    // The player steps into the yard, which becomes the active area; the script goes on and
    // drops the area that is not active, the hall, from the view.
    game.walkInto(kGatePoint, kYard);
    game.step();
    EXPECT_EQ(game.variable(kYardEnteredVar), 30);
    EXPECT_EQ(game.variable(kLeftHallVar), 40);
    EXPECT_EQ(game.machine->transition.state, game::AreaTransition::State::None);
    EXPECT_EQ(game.slots->activeSlot, 1);
    EXPECT_EQ(game.slots->activeArea, static_cast<int>(kYard));
    EXPECT_EQ(game.graph->activeChain, std::vector<std::uint32_t>{kYard});
    EXPECT_EQ(game.graph->entries[static_cast<std::size_t>(game.graph->findEntry(kHall))].state,
              game::SceneGraph::kEntryParked);
    // The yard's arch is drawn again now that the hall's is not.
    EXPECT_FALSE(duplicate("arch"));
    EXPECT_EQ(game.allErrors(), Log{});

    // The yard's gate zone answers the player's position.
    EXPECT_TRUE(zoneEntered(kGateZone));
    game.steps(2);
    EXPECT_EQ(game.variable(kGateVar), 100);
}

TEST_F(FirstRunTest, ZonesTriggerFromThePlayersPosition) {
    game.startNewGame();
    game.step();
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.player()->inZone, 0);
    EXPECT_EQ(game.variable(kFountainVar), 0);

    // Into the fountain: the camera cuts to its scene camera and its entry script runs.
    game.moveTo(kFountainPoint);
    game.step();
    EXPECT_EQ(game.player()->inZone, 1);
    EXPECT_EQ(game.zoneHost.cuts, std::vector<std::int16_t>{kFountainZone});
    game.step();
    EXPECT_EQ(game.variable(kFountainVar), 50);
    EXPECT_EQ(game.zones.blocks.count, 1);

    // Out again: the block is released.
    game.moveTo(kOutsidePoint);
    game.steps(2);
    EXPECT_EQ(game.player()->inZone, 0);
    EXPECT_EQ(game.zones.blocks.count, 0);

    // The alcove's zone is switched off: standing in it does nothing.
    game.moveTo(kAlcovePoint);
    game.steps(2);
    EXPECT_EQ(game.player()->inZone, 0);
    EXPECT_EQ(game.variable(kFountainVar), 50);

    // The guide's corner starts dialogue 0.
    game.moveTo(kGuidePoint);
    game.steps(2);
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Dialogue);
    EXPECT_TRUE(contains(game.sessionHost.calls, "loadDialogue 0"));
    EXPECT_EQ(game.allErrors(), Log{});
}

}  // namespace
}  // namespace velmora::integration
