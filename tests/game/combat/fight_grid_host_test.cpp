#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "formats/three_do.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/combat/duel.h"
#include "game/scene/scene_node_tree.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

// A fighter's control host brings the other fighter's pose up to date when a duel move
// begins and tests its own limbs after each duel step, by its character's grid cell.
TEST(FightGridControlHost, ReachesTheCellOfItsCharacter) {
    struct Case {
        std::int16_t fightIndex;
        bool duelSet;
        std::array<int, 2> afterBegin;  // pose updates of cells 0 and 1
        std::array<int, 2> afterStep;
    };
    const Case cases[] = {
        {0, true, {0, 1}, {1, 1}},
        {1, true, {1, 0}, {1, 1}},
        {-1, true, {0, 0}, {0, 0}},
        {2, true, {0, 0}, {0, 0}},
        {0x7FFF, true, {0, 0}, {0, 0}},
        {0, false, {0, 0}, {0, 0}},
    };
    formats::ThreeDoModel model;
    model.nodes.resize(2);
    SceneNodeTree tree(model);
    for (const Case& c : cases) {
        testfix::PersoSystemFixture fixture;
        CharacterHost characterHost;
        CharacterUpdater updater{fixture.system, characterHost};
        Duel duel;
        if (c.duelSet) updater.duel = &duel;
        std::array<int, 2> updates{};
        for (std::int32_t cell = 0; cell < 2; ++cell) {
            duel.fightGrid.allocate(ObjectRef{&tree, cell, 1});
            duel.fightGrid.cells[static_cast<std::size_t>(cell)].partner = static_cast<std::uint16_t>(1 - cell);
            duel.fightGrid.cells[static_cast<std::size_t>(cell)].nodeUpdate = [&updates, cell] {
                ++updates[static_cast<std::size_t>(cell)];
            };
        }
        fixture.slot(4).fightIndex = c.fightIndex;
        PersoControlHost host(updater, 4);
        SCOPED_TRACE(testing::Message() << "cell " << c.fightIndex << " duel " << c.duelSet);
        host.duelBegin();
        EXPECT_EQ(updates, c.afterBegin);
        host.duelStepDone();
        EXPECT_EQ(updates, c.afterStep);
    }
}

}  // namespace
}  // namespace velmora::game
