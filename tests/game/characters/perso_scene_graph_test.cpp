// The character slots over the real scene graph: characters join the entries' node trees,
// are handed to scene-script objects, and move when an entry goes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/scx_builder.h"

namespace velmora::game {
namespace {

using Names = std::vector<std::string>;

// Model source over an in-memory map keyed by file name. The `std::less<>` comparator lets the
// `string_view` argument be looked up without building a `std::string`. A name that is not in the
// map comes back as an `Error` reading "no model " followed by the name.
class MemoryPersoModels : public PersoModelSource {
public:
    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>, std::less<>> files;
    ModelResult model(std::string_view name) override {
        const auto found = files.find(name);
        if (found == files.end()) return Error{"no model " + std::string(name)};
        return found->second;
    }
};

// A script whose object 5 plays a body animation on its node "actor" (parameter 0 names
// entry 0 of the object's names).
std::vector<std::uint8_t> actorScript() {
    testkit::ScxBuilder::Object actor;
    actor.name = "actor";
    actor.id = 5;
    // This single step is the instruction that `scriptInstructionCount` reports as 1 while the
    // character is handed to object 5.
    actor.steps = {{0x2000004u, 0, 0, -1, -1, 0}};
    actor.objectNames = {"actor"};
    return testkit::ScxBuilder().objectTable({actor}, {0}).build();
}

// `SceneSlotsFixture` is a base class, so it is built before these members and its `slots` and
// `scenario` exist when `system` binds to them. The members are built in declaration order, so
// `graph` is ready before `system` takes a reference to it.
class PersoSceneGraphTest : public ::testing::Test, protected testfix::SceneSlotsFixture {
protected:
    fixtures::MemoryScripts scripts;
    fixtures::MemoryDecors decors;
    MemoryPersoModels models;
    SceneGraph graph{scripts, nullptr};
    PersoSystem system{graph, slots, scenario, models};

    void SetUp() override {
        // Without this hook the graph could not tell the system when an entry is freed, and
        // characters would not move between entries.
        graph.persoHooks = &system;
        graph.decorSource = &decors;
        decors.models["HALL.3DO"] = fixtures::flatDecor({"floor"});
        decors.models["YARD.3DO"] = fixtures::flatDecor({"grass"});
        scripts.add("PLAY.SCX", actorScript());
        models.files["GUARD.3DO"] = testkit::makeSharedModel({{"Corps"}, {"Maing", 0}});
        // Areas 1 and 2 each get the decor and the `PLAY` script, which gives object 5 in both
        // scenes. Calling `loadAssets` with 1 and then 2 for each area is the same sequence the
        // slots fixture uses.
        for (const std::uint32_t area : {1u, 2u}) {
            const formats::Area record = fixtures::areaRecord(area == 1 ? "HALL" : "YARD", "PLAY");
            graph.loadAssets(1, 0, area, record, nullptr);
            graph.loadAssets(2, 0, area, record, nullptr);
        }
        // `ASSERT` inside `SetUp` stops the test before its body runs if any asset failed to load.
        ASSERT_TRUE(graph.errors.empty());
    }

    // Entry -1 lets the system pick the entry itself. `EXPECT` is used rather than `ASSERT` so
    // that a helper returning a reference can still report failures. The reference points into
    // `system.persos` and stays tied to that slot.
    Perso& guard(std::int32_t slot) {
        EXPECT_TRUE(system.load(slot, "GUARD.3DO", -1));
        EXPECT_TRUE(system.attach(slot));
        return system.persos[static_cast<std::size_t>(slot)];
    }
    const SceneNodeTree& tree(std::int32_t entry) { return graph.entries[static_cast<std::size_t>(entry)].tree; }
};

TEST_F(PersoSceneGraphTest, CharactersJoinTheFrontAreasEntry) {
    Perso& p = guard(0);
    EXPECT_EQ(p.entry, 0);
    // A root node in scene 0 is one placed among the entry's drawn nodes.
    EXPECT_EQ(tree(0).nodes[static_cast<std::size_t>(p.rootNode)].scene, 0);
    EXPECT_EQ(tree(0).nodes[static_cast<std::size_t>(p.rootNode)].name, "Corps");

    // After the flip, the front area is the one held in entry 1, so the next character lands
    // there.
    graph.flipActiveSceneOrder();
    Perso& q = guard(1);
    EXPECT_EQ(q.entry, 1);
    EXPECT_EQ(tree(1).nodes[static_cast<std::size_t>(q.rootNode)].scene, 0);
}

TEST_F(PersoSceneGraphTest, CharacterHandedToAScriptObjectUntilItFinishes) {
    Perso& p = guard(0);

    // The arguments are character slot 0, object id 5, area 1 and binding 3. Area 1's scene lives
    // in entry 0, the same entry that already holds the character.
    ASSERT_TRUE(system.swapSceneObject(0, 5, 1, 3));

    formats::ScxObject* actor = graph.findObject(5, 1);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(graph.bindings[3].object, actor);
    EXPECT_EQ(actor->nameNodes, (std::vector<std::int32_t>{p.rootNode}));
    EXPECT_EQ(p.mode, 4);
    EXPECT_EQ(p.scriptArea, 1);
    EXPECT_EQ(p.scriptObject, 5);
    EXPECT_EQ(system.scriptInstructionCount(p), 1);

    std::vector<std::int32_t> released;
    // The lambda keeps a reference to `released`, which is only read before the test returns.
    graph.scriptSlotReleased = [&released](std::int32_t slot) { released.push_back(slot); };
    graph.update(1.0f);  // the default handlers finish the body animation at once
    EXPECT_EQ(system.scriptInstructionCount(p), 0);
    EXPECT_EQ(released, (std::vector<std::int32_t>{3}));
}

TEST_F(PersoSceneGraphTest, HandingOverToAnotherAreasObjectMovesTheModel) {
    Perso& p = guard(0);

    // Area 2's scene is in entry 1, so the model has to leave entry 0. Binding -1 asks for no
    // binding slot.
    ASSERT_TRUE(system.swapSceneObject(0, 5, 2, -1));

    EXPECT_EQ(p.entry, 1);
    EXPECT_EQ(tree(1).nodes[static_cast<std::size_t>(p.rootNode)].name, "Corps");
    EXPECT_EQ(graph.findObject(5, 2)->nameNodes, (std::vector<std::int32_t>{p.rootNode}));
    EXPECT_EQ(graph.findObject(5, 2)->active, 1);

    // A count of -1 means the slot has no script object at all, which is different from 0 for a
    // finished one.
    system.resetScript(0);
    EXPECT_EQ(graph.findObject(5, 2)->active, 0);
    EXPECT_EQ(p.scriptObject, -1);
    EXPECT_EQ(system.scriptInstructionCount(p), -1);
}

TEST_F(PersoSceneGraphTest, HandOverFailures) {
    guard(0);
    // Each call fails for a different reason: slot 5 was never loaded, area 9 has no scene, and
    // object 77 is not in area 1. The first two report to `system.errors` and the third to
    // `graph.errors`.
    EXPECT_FALSE(system.swapSceneObject(5, 5, 1, 3));
    EXPECT_FALSE(system.swapSceneObject(0, 5, 9, 3));
    EXPECT_FALSE(system.swapSceneObject(0, 77, 1, 3));
    EXPECT_EQ(system.errors.texts(), (Names{"SwapSceneObject: character in slot 5 is not loaded",
                                    "SwapSceneObject: no scene for area 9 (character 0's model is in entry 0's node pool)"}));
    EXPECT_EQ(graph.errors, (Names{"SwapSceneObject: object 77 is not in the scene of area 1"}));
    // None of the failed calls may leave binding 3 pointing at an object.
    EXPECT_EQ(graph.bindings[3].object, nullptr);
}

TEST_F(PersoSceneGraphTest, CharactersMoveToTheOtherEntryWhenTheirsIsFreed) {
    Perso& p = guard(0);

    // Unloading slot content for area 1 frees entry 0. Through `persoHooks` the character is
    // rebuilt in entry 1 and stays attached.
    graph.unloadSlotContent(1, -1, true);

    EXPECT_EQ(graph.entries[0].state, SceneGraph::kEntryFree);
    EXPECT_EQ(p.entry, 1);
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(tree(1).nodes[static_cast<std::size_t>(p.rootNode)].name, "Corps");
    EXPECT_EQ(tree(1).nodes[static_cast<std::size_t>(p.rootNode)].scene, 0);

    // With no entry left the character keeps its slot without nodes.
    graph.unloadSlotContent(2, -1, true);
    EXPECT_EQ(p.rootNode, -1);
    EXPECT_EQ(p.state, kPersoAttached);
}

}  // namespace
}  // namespace velmora::game
