// The character slots end to end: models read from an installation folder through the
// game's own model source, spawns of loaded area records, the real scene graph with its two
// entries, and slot numbers from outside.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "core/rotation.h"
#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/three_do_builder.h"

namespace velmora::game {
namespace {

using Strings = std::vector<std::string>;

// A character model file: a body with a head and a hand, and one touch sphere.
std::vector<std::uint8_t> guardFile() {
    // The builder makes a model whose root `Corps` has first child `Tete`. `Tete`'s sibling is
    // `Maing`, so both hang under `Corps`. Each node's position starts equal to its offset.
    testkit::ThreeDoSpec spec;
    const auto node = [](std::uint32_t id, const char* name, std::uint32_t parent, std::uint32_t child,
                         std::uint32_t sibling, std::array<float, 3> offset) {
        testkit::ThreeDoSpec::Node n;
        n.id = id;
        n.name = name;
        n.parentId = parent;
        n.childId = child;
        n.siblingId = sibling;
        n.offset = offset;
        n.position = offset;
        return n;
    };
    // `kNone` marks a missing parent, child or sibling link.
    constexpr std::uint32_t kNone = testkit::ThreeDoSpec::kNone;
    spec.nodes = {node(1, "Corps", kNone, 2, kNone, {0, 0, 0}), node(2, "Tete", 1, kNone, 3, {0, -30, 0}),
                  node(3, "Maing", 1, kNone, kNone, {5, -10, 0})};
    spec.topNodeId = 1;
    // The sphere's centre is at y 30 with radius 6. That is where `sphereMinY` 24 (30 − 6) and
    // `sphereMaxY` 36 (30 + 6) come from in the first test.
    spec.touchSpheres = {{0.0f, 30.0f, 0.0f, 6.0f}};
    return testkit::buildThreeDo(spec);
}

formats::ScenePerso record(std::int16_t id, const std::string& model) {
    formats::ScenePerso r;
    r.id = id;
    r.modelName = model;
    return r;
}

// Every spawn starts at {10, 20, 30}. `value` names the scenario flag bit that decides the
// outcome: a spawn on `kSetBit` (set to 1) ends up attached and drawn, while one on `kClearBit`
// (0) stays only loaded.
formats::SceneSpawn spawn(std::int16_t id, std::uint16_t bit) {
    formats::SceneSpawn s;
    s.persoId = id;
    s.position = {10, 20, 30};
    s.value = bit;
    return s;
}

// Models here go through `GamePersoModelSource` over a real folder. Every name is therefore
// resolved as `MESHES/PERSOS/<name>.3DO` inside the `game` directory, and the game files' own path
// rules apply.
class PersoSlotsTest : public ::testing::Test, protected testfix::SceneSlotsFixture {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path() / "game"};
    GamePersoModelSource models{files};
    fixtures::MemoryScripts scripts;
    fixtures::MemoryDecors decors;
    SceneGraph graph{scripts, nullptr};
    PersoSystem system{graph, slots, scenario, models};
    static constexpr std::uint16_t kSetBit = 5;
    static constexpr std::uint16_t kClearBit = 6;

    void SetUp() override {
        // This is the only model the installation holds. Any other name is either not found or not
        // allowed.
        dir.write("game/MESHES/PERSOS/GUARD.3DO", guardFile());
        // A file right outside the installation, which no record may reach.
        dir.write("secret.3DO", guardFile());
        graph.persoHooks = &system;
        graph.decorSource = &decors;
        decors.models["HALL.3DO"] = fixtures::flatDecor({"floor"});
        decors.models["YARD.3DO"] = fixtures::flatDecor({"grass"});
        loadArea(1);
        loadArea(2);
        ASSERT_TRUE(graph.errors.empty());
        // These asserts pin the layout the tests rely on: area 1 in entry 0 and area 2 in entry 1.
        ASSERT_EQ(graph.findEntry(1), 0);
        ASSERT_EQ(graph.findEntry(2), 1);
        scenario.writeScenarioFlagBit(kSetBit, 1);
        scenario.writeScenarioFlagBit(kClearBit, 0);
    }

    // `loadArea` gives area 1 the `HALL` decor and any other area `YARD`, with no script.
    void loadArea(std::uint32_t area) {
        const formats::Area decor = fixtures::areaRecord(area == 1 ? "HALL" : "YARD");
        graph.loadAssets(1, 0, area, decor, nullptr);
        graph.loadAssets(2, 0, area, decor, nullptr);
    }

    Perso& slot(std::int32_t n) { return system.persos[static_cast<std::size_t>(n)]; }
    const SceneNodeTree& tree(std::int32_t entry) { return graph.entries[static_cast<std::size_t>(entry)].tree; }
    const SceneNode& rootOf(const Perso& p) { return tree(p.entry).nodes[static_cast<std::size_t>(p.rootNode)]; }
    // `drawn` walks the sibling chain of scene 0's top nodes until an invalid index. A character
    // counts as drawn only if its root is one of those top-level nodes.
    bool drawn(const Perso& p) {
        for (std::int32_t n = tree(p.entry).sceneRoots[0]; tree(p.entry).validNode(n);
             n = tree(p.entry).nodes[static_cast<std::size_t>(n)].nextSibling) {
            if (n == p.rootNode) return true;
        }
        return false;
    }
};

TEST_F(PersoSlotsTest, SpawnsOfOneModelShareItAndHaveTheirOwnNodes) {
    formats::Area& area = putArea(0, 1);
    // The two records differ only in letter case, which the first check shows still resolves to
    // one shared model.
    area.persos = {record(30, "GUARD"), record(31, "guard")};
    area.spawns = {spawn(30, kSetBit), spawn(31, kClearBit)};

    // Area slot 0 holds area 1, whose scene is in entry 0, so both spawns are placed there.
    system.instantiate(1, -1, true);

    ASSERT_TRUE(system.errors.empty()) << system.errors.last();
    Perso& first = slot(0);
    Perso& second = slot(1);
    EXPECT_EQ(first.model, second.model);  // one model object, whatever the letter case
    EXPECT_EQ(first.entry, 0);
    EXPECT_EQ(second.entry, 0);
    EXPECT_NE(first.modelScene, second.modelScene);
    EXPECT_NE(first.rootNode, second.rootNode);
    EXPECT_NE(first.partNodes[kHeadPart], second.partNodes[kHeadPart]);
    EXPECT_EQ(rootOf(first).name, "Corps");
    EXPECT_EQ(rootOf(second).name, "Corps");
    EXPECT_EQ(first.state, kPersoAttached);
    EXPECT_TRUE(drawn(first));
    EXPECT_EQ(second.state, kPersoLoaded);  // its flag bit is clear
    EXPECT_FALSE(drawn(second));
    // The value is compared bit for bit, so the exact float must match.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(first.gravity), 0x414DC637u);
    EXPECT_EQ(first.sphereMinY, 24.0f);
    EXPECT_EQ(first.sphereMaxY, 36.0f);
    EXPECT_EQ(first.position, (std::array<float, 3>{10, 20, 30}));

    // Setting the bit later does not attach the second by itself.
    scenario.writeScenarioFlagBit(kClearBit, 1);
    EXPECT_EQ(second.state, kPersoLoaded);

    // Each moves on its own nodes; the model outlives the first holder.
    system.setPosition(1, {-5, 0, 0}, 0.0f);
    EXPECT_EQ(system.nodePosition(0), (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(system.nodePosition(1), (std::array<float, 3>{-5, 0, 0}));
    system.unload(0);
    EXPECT_EQ(slot(0).model, nullptr);
    // Slot 1 still holds the model after slot 0 is unloaded, so slot 7 gets the same object, this
    // time placed in entry 1.
    ASSERT_TRUE(system.load(7, "GUARD.3DO", 1));
    EXPECT_EQ(slot(7).model, second.model);
    EXPECT_EQ(slot(7).entry, 1);
}

TEST_F(PersoSlotsTest, TheHundredAndFirstSpawnFindsNoSlot) {
    formats::Area& area = putArea(0, 1);
    // The loop makes ids 1000 to 1100, which is 101 spawns. Each is checked against the active
    // character's id, and all use the clear bit so each stays loaded only.
    for (std::int16_t i = 0; i <= 100; ++i) {
        const auto id = static_cast<std::int16_t>(1000 + i);
        ASSERT_NE(id, static_cast<std::int16_t>(scenario.activePersoId()));
        area.persos.push_back(record(id, "GUARD"));
        area.spawns.push_back(spawn(id, kClearBit));
    }

    system.instantiate(1, -1, true);

    // Slots are given out in spawn order, so spawn i gets slot i for i from 0 to 99.
    for (std::int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(area.spawns[static_cast<std::size_t>(i)].slot, i);
        ASSERT_EQ(slot(i).state, kPersoLoaded) << i;
        ASSERT_EQ(slot(i).id, 1000 + i);
    }
    EXPECT_EQ(area.spawns[100].slot, -1);
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: 1100: no free slot"}));

    // The same failure again is counted, not stored again.
    std::vector<formats::SceneSpawn> late = {spawn(1100, kClearBit)};
    system.instantiateSpawns(1, late);
    system.instantiateSpawns(1, late);
    EXPECT_EQ(late[0].slot, -1);
    // The log keeps one entry for this message and counts repeats. The two later calls bring the
    // count to 2.
    ASSERT_EQ(system.errors.size(), 1u);
    EXPECT_EQ(system.errors.repeats(0), 2u);
}

TEST_F(PersoSlotsTest, ModelNamesReachOnlyTheInstallationsFiles) {
    formats::Area& area = putArea(0, 1);
    // Names with parent steps using either separator are refused by the game files. A name that
    // does not exist fails as not found, and the fourth spawn points to no record at all.
    area.persos = {record(30, "../../secret"), record(31, "..\\..\\secret"), record(32, "NOBODY")};
    area.spawns = {spawn(30, kSetBit), spawn(31, kSetBit), spawn(32, kSetBit), spawn(-1, kSetBit)};

    system.instantiate(1, -1, true);

    EXPECT_EQ(system.errors.texts(),
              (Strings{"Perso: ../../secret.3DO: Game files: path not allowed: MESHES/PERSOS/../../secret.3DO",
                       "Perso: ..\\..\\secret.3DO: Game files: path not allowed: MESHES/PERSOS/..\\..\\secret.3DO",
                       "Perso: NOBODY.3DO: Game files: not found: MESHES/PERSOS/NOBODY.3DO",
                       "Perso: -1: record not found"}));
    // A failed model load still uses up a slot. The character id is written to
    // `slots.characterIds` while the slot itself stays free.
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(area.spawns[static_cast<std::size_t>(i)].slot, i);
        EXPECT_EQ(slot(i).state, kPersoFree);
        EXPECT_EQ(slots.characterIds[static_cast<std::size_t>(i)], 30 + i);  // the id stays taken
    }
    // The failures leave `value270` of the first record at 0.
    EXPECT_EQ(area.persos[0].value270, 0);  // not handled
    // Id -1 is no character: it takes no slot (the id table would still read it as free).
    EXPECT_EQ(area.spawns[3].slot, -1);
    EXPECT_EQ(slots.characterIds[3], -1);
    EXPECT_EQ(slot(3).state, kPersoFree);
}

TEST_F(PersoSlotsTest, AFailedLoadLeavesTheSlotAsItWas) {
    // Slot 3 is attached in entry 0 before any of the failing calls.
    ASSERT_TRUE(system.load(3, "GUARD.3DO", 0));
    ASSERT_TRUE(system.attach(3));
    Perso& p = slot(3);
    const auto model = p.model;
    const std::int32_t root = p.rootNode;
    const std::size_t nodes = tree(0).nodes.size();

    EXPECT_FALSE(system.load(3, "NOBODY.3DO", 0));
    EXPECT_FALSE(system.load(3, "../secret.3DO", 1));
    // A free entry takes no model: its tree is replaced when a scene comes into it.
    graph.unloadSlotContent(2, -1, true);
    EXPECT_FALSE(system.load(3, "GUARD.3DO", 1));
    // Moving the model into the freed entry 1, with either last argument, changes nothing and adds
    // no message, as the list of three errors below shows.
    system.moveModel(3, 1, false, true);
    system.moveModel(3, 1, false, false);

    EXPECT_EQ(p.model, model);
    EXPECT_EQ(p.rootNode, root);
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_TRUE(drawn(p));
    EXPECT_EQ(p.entry, 0);
    // The node count of entry 0 is unchanged, so none of the failed loads left nodes behind.
    EXPECT_EQ(tree(0).nodes.size(), nodes);
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: NOBODY.3DO: Game files: not found: MESHES/PERSOS/NOBODY.3DO",
                                              "Perso: ../secret.3DO: Game files: path not allowed: MESHES/PERSOS/../secret.3DO",
                                              "Perso: GUARD.3DO: no scene entry to receive the model"}));
}

TEST_F(PersoSlotsTest, LoadingOverAPlayerReleasesWhatItHeld) {
    ASSERT_TRUE(system.load(3, "GUARD.3DO", 0));
    ASSERT_TRUE(system.attach(3));
    Perso& p = slot(3);
    const std::int32_t oldRoot = p.rootNode;
    ASSERT_TRUE(system.load(4, "GUARD.3DO", 0));
    // The state of slot 4 set up by these calls fills one of the body table's 8 mover entries,
    // giving `used` 1. Activating slot 3 then makes it the player.
    ASSERT_TRUE(system.attach(4));  // a static body for body id 5
    system.activate(3);
    ASSERT_EQ(system.bodies.used, 1);

    // Loading again over both occupied slots has to undo the player role, the body and the drawn
    // nodes before it builds new ones.
    ASSERT_TRUE(system.load(3, "GUARD.3DO", 0));
    ASSERT_TRUE(system.load(4, "GUARD.3DO", 0));

    // Nothing of the old content stays in the drawn scene or the bodies.
    EXPECT_EQ(system.playerSlot, -1);
    EXPECT_EQ(system.bodies.used, 0);
    // All 8 mover entries are back to 0 after the reload.
    EXPECT_EQ(std::count(system.bodies.movers.begin(), system.bodies.movers.end(), 0), 8);
    EXPECT_NE(p.rootNode, oldRoot);
    // The old root node index may still exist in entry 0's pool, but it is no longer among scene
    // 0's nodes.
    EXPECT_NE(tree(0).nodes[static_cast<std::size_t>(oldRoot)].scene, 0);
    EXPECT_EQ(p.state, kPersoLoaded);
    EXPECT_EQ(p.mode, 0);
}

TEST_F(PersoSlotsTest, ADiscardedEntryAndTheModelReinstalled) {
    ASSERT_TRUE(system.load(2, "GUARD.3DO", 1));
    ASSERT_TRUE(system.attach(2));
    Perso& p = slot(2);
    // The position and a 90 turn are stored in the slot, so they can be restored when the nodes
    // are rebuilt later.
    system.setPosition(2, {1, 2, 3}, 90.0f);
    system.activate(2);

    // Entry 0 goes first: nothing of the character's is there.
    graph.unloadSlotContent(1, -1, true);
    EXPECT_EQ(p.entry, 1);
    EXPECT_TRUE(drawn(p));

    // Entry 1 goes while entry 0 is free: the slot stays without nodes.
    graph.unloadSlotContent(2, -1, true);
    EXPECT_EQ(p.rootNode, -1);
    EXPECT_EQ(p.modelScene, -1);
    EXPECT_EQ(p.partNodes[kHeadPart], -1);
    EXPECT_EQ(p.targetEntry, -1);
    EXPECT_EQ(p.nodeCache[1].rootNode, -1);
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(system.playerSlot, 2);
    // With no nodes, the queries return their neutral answers: identity rotation and a zero part
    // position. Attaching is refused.
    EXPECT_EQ(system.rootWorldRotation(2), kIdentity3);
    EXPECT_EQ(system.partPosition(2, static_cast<std::int32_t>(kHeadPart)), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(system.attach(2));

    // Without an entry in use there is nowhere to put it.
    system.reinstallModel(2);
    EXPECT_EQ(p.rootNode, -1);

    // Loading area 1 fills an entry again, and `headEntry` reports which one reinstalling will
    // use.
    loadArea(1);
    const std::int32_t head = system.headEntry();
    ASSERT_NE(head, -1);
    system.reinstallModel(2);
    ASSERT_NE(p.rootNode, -1);
    EXPECT_EQ(p.entry, head);
    EXPECT_EQ(rootOf(p).name, "Corps");
    EXPECT_TRUE(drawn(p));
    // The rebuilt root takes back the position and orientation stored before the nodes were lost.
    EXPECT_EQ(rootOf(p).worldPosition, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(rootOf(p).partMatrix, p.orientation);
    EXPECT_TRUE(rootOf(p).hasPartMatrix);
    EXPECT_EQ(system.rootWorldRotation(2), p.orientation);
    EXPECT_NE(system.partPosition(2, static_cast<std::int32_t>(kHeadPart)), (std::array<float, 3>{0, 0, 0}));

    // A slot that has nodes is left alone.
    const std::int32_t root = p.rootNode;
    system.reinstallModel(2);
    EXPECT_EQ(p.rootNode, root);
}

// Every public operation given a slot outside 0..99, negative ones included: nothing
// changes, nothing is read outside the slots, and the neutral answer comes back.
TEST_F(PersoSlotsTest, SlotsOutsideTheTableAreRefusedEverywhere) {
    ASSERT_TRUE(system.load(0, "GUARD.3DO", 0));
    ASSERT_TRUE(system.attach(0));
    const std::array<float, 3> zero{0, 0, 0};
    auto bank = std::make_shared<formats::AnimBank>();
    // The values cover just outside each end of 0..99 as well as the extremes of `int16` and
    // `int`.
    for (const std::int32_t bad : {-1, -2, -100, 100, 101, 32767, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        // The log is cleared so that each call being checked has exactly its own message.
        system.errors.clear();
        EXPECT_FALSE(system.load(bad, "GUARD.3DO", 0));
        EXPECT_EQ(system.errors.texts(), (Strings{"Perso: slot " + std::to_string(bad) + " out of range"}));
        EXPECT_FALSE(system.attach(bad));
        system.detachFromScene(bad);
        system.unload(bad);
        system.activate(bad);
        EXPECT_EQ(system.playerSlot, -1);
        system.moveModel(bad, 1, false, true);
        system.reinstallModel(bad);
        system.resetScript(bad);
        system.errors.clear();
        EXPECT_FALSE(system.swapSceneObject(bad, 5, 1, 0));
        EXPECT_EQ(system.errors.texts(),
                  (Strings{"SwapSceneObject: character in slot " + std::to_string(bad) + " is not loaded"}));
        system.setPosition(bad, {1, 1, 1}, 1.0f);
        system.placeAtPosition(bad, {1, 1, 1}, 1.0f);
        system.resetMovement(bad);
        system.offsetNode(bad, {1, 1, 1});
        system.setNodePosition(bad, {1, 1, 1});
        system.clearPartMatrix(bad, 1);
        system.pointHeadMatrix(bad);
        system.setModelSkipsRender(bad, true);
        system.setModelHiddenUnlessPinned(bad, true);
        system.setModelRenderSuppressed(bad, true);
        system.setSpeechPose(bad, bank);
        EXPECT_EQ(system.speechSlot, -1);
        EXPECT_EQ(system.speechBank, nullptr);
        EXPECT_EQ(system.polygonRadius(bad), 0.0f);
        EXPECT_EQ(system.nodePosition(bad), zero);
        EXPECT_EQ(system.partPosition(bad, 1), zero);
        EXPECT_EQ(system.rootWorldRotation(bad), kIdentity3);
        PersoSystem::FirePose fire;
        EXPECT_FALSE(system.firePose(bad, 0, true, fire));
        PersoSystem::HeadLookPose look;
        EXPECT_FALSE(system.prepareHeadLook(bad, 0, look));
        // The second argument is also treated as a slot number and checked in the same way.
        EXPECT_FALSE(system.prepareHeadLook(0, bad, look));
        // Part and fire indices are slot-like numbers from outside too.
        EXPECT_EQ(system.partPosition(0, bad), zero);
        EXPECT_FALSE(system.firePose(0, bad, true, fire));
        system.clearPartMatrix(0, bad);
        // Scene entries other than the two.
        system.moveModel(0, bad, false, false);
        // Entry numbers other than 0 and 1 must be ignored in the same way as bad slots.
        system.entryFreed(bad);
        system.instantiateSlot(bad, 1);
        // `SceneSpawn::slot` is an `int16`, so only values that fit there can be stored and tried
        // through `unloadSpawns`.
        if (bad >= INT16_MIN && bad <= INT16_MAX) {
            std::vector<formats::SceneSpawn> spawns = {spawn(30, kSetBit)};
            spawns[0].slot = static_cast<std::int16_t>(bad);
            system.unloadSpawns(spawns);
        }
    }
    // Slot 0 went through all of it untouched.
    Perso& p = slot(0);
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(p.entry, 0);
    EXPECT_TRUE(drawn(p));
    // The hide and suppress calls on bad slots must not have set these flags on slot 0's root.
    // Slot 0 also keeps its one body.
    EXPECT_EQ(rootOf(p).flags & (PersoSystem::kNodeHidden | PersoSystem::kNodeRenderSuppressed), 0u);
    EXPECT_EQ(system.bodies.used, 1);
}


}  // namespace
}  // namespace velmora::game
