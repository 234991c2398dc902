/*
 * Tests SceneObjects against an in-memory world: the fixture builds the world state, a tag VM,
 * slots over a memory scene source and a scene graph whose entry 0 holds the decor for area kArea,
 * then adds two models and a character standing in that entry. Placements are appended to the
 * shared area record and gated by two-bit state flags; loadSlot, loadPlacements and the spawn
 * calls then fill `slots.objectIds` and the object table. Checks read the object's status and
 * holder, its node in the tree, and the deduplicated error list. An object counts as shown when
 * its root node belongs to scene 0, and as hidden when the root still sits in the object's own
 * scene.
 */
#include "game/scene/scene_objects.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "core/rotation.h"
#include "game/characters/perso.h"
#include "game/scene/object_lists.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/scene_world_builder.h"

namespace velmora::game {
namespace {

using Names = std::vector<std::string>;
using Vec3 = std::array<float, 3>;

// Area id wired into slot 0 and into graph entry 0; objects placed for it land in entry 0.
constexpr std::uint32_t kArea = 3;

// Members are built in declaration order and several take earlier ones by reference: vm needs
// world, slots needs source, state and vm, objects needs graph, slots, state and models.
// Reordering them would construct from members not yet built.
class SceneObjectsTest : public ::testing::Test {
protected:
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    SceneSlots slots{source, world.state, vm, nullptr};
    fixtures::MemoryScripts scripts;
    SceneGraph graph{scripts, nullptr};
    fixtures::MemoryObjectModels models;
    SceneObjects objects{graph, slots, world.state, models};
    // Slot 0 points at this record. define and place append to it after construction, so what a
    // test adds before loadSlot is what the loader sees.
    std::shared_ptr<formats::Area> area = std::make_shared<formats::Area>();
    // The character that attach, detach, linkMuzzle and findNearest work on; SetUp gives it a root
    // and a hand node in entry 0.
    Perso perso;

    void SetUp() override {
        // -1 marks a free slot. Tests rely on every slot starting free, and fill the tables with
        // other values to stand for a full table.
        slots.objectIds.fill(-1);
        slots.characterIds.fill(-1);
        slots.slots[0].areaId = static_cast<std::int32_t>(kArea);
        slots.slots[0].area = area;
        graph.loadDecor(kArea, "HALL.3DO");  // no decor source: an empty tree

        // BOX has a root "box", a child "lid" and a node "tir" 5 along Z that serves as the
        // muzzle; the muzzle test's Z of 5 comes from here.
        formats::ThreeDoModel box = testkit::makeModel({{"box"}, {"lid", 0}, {"tir", 0, 0, {}, {0.0f, 0.0f, 5.0f}}});
        // Node 0's word 8 carries the float 12.5 as raw bits; boxTop in the spawn test reads back
        // exactly 12.5.
        box.nodes[0].values[8] = std::bit_cast<std::uint32_t>(12.5f);
        models.models["BOX.3DO"] = fixtures::share(box);
        // PLAIN has a single node and no muzzle, so holding it gives linkMuzzle nothing to link.
        models.models["PLAIN.3DO"] = fixtures::flatDecor({"plain"});

        // A character standing in entry 0 at (100, 0, 0), its hand 10 inches up.
        SceneNodeTree& tree = graph.entries[0].tree;
        // Body plus a hand node "Maing" 10 up along Y. With the root moved to x 100, the hand is
        // at (100, 10, 0), which the muzzle test adds the muzzle's 5 along Z to.
        const std::int32_t scene = tree.addScene(fixtures::share(
            testkit::makeModel({{"body"}, {"Maing", 0, 0, {}, {0.0f, 10.0f, 0.0f}}})));
        perso.entry = 0;
        perso.rootNode = tree.sceneRoots[static_cast<std::size_t>(scene)];
        // makeModel adds nodes in order, so the hand directly follows the root.
        perso.partNodes[kHandPart] = perso.rootNode + 1;
        // The root is taken out of its own scene and linked under node 0, so the character lives
        // in the shown tree where held objects hang under its hand.
        tree.detach(perso.rootNode);
        tree.link(perso.rootNode, 0, -1);
        // This x of 100 is what the muzzle test and attach see; the nearest-object test moves it
        // back to the origin.
        tree.setWorldPosition(perso.rootNode, {100.0f, 0.0f, 0.0f});
    }

    SceneNodeTree& tree() { return graph.entries[0].tree; }
    const SceneNode& node(std::int32_t index) { return tree().nodes[static_cast<std::size_t>(index)]; }
    // Index straight into the table; callers pass only slots inside it.
    const SceneObjects::Object& object(std::int32_t slot) { return objects.objects[static_cast<std::size_t>(slot)]; }

    // Adds an object definition with this id and type; the other header words stay zero. Type 12
    // is used later for an object the inventory refuses.
    void define(std::int16_t id, const std::string& shortName, std::int16_t type = 0) {
        formats::SceneObjectDef definition;
        definition.header = {id, type, 0, 0, 0, 0, 0};
        definition.shortName = shortName;
        area->objectDefs.push_back(definition);
    }
    // A placement whose two-bit state `flag` holds `value`.
    formats::ScenePlacement& place(std::int16_t id, std::uint16_t flag, int value, Vec3 at = {},
                                   std::array<std::int16_t, 3> angles = {}) {
        // 77 is a marker no loader writes here: a placement that still reads 77 afterwards was
        // never given a slot.
        formats::ScenePlacement placement;
        placement.slot = 77;
        placement.objectId = id;
        placement.position = {static_cast<std::int32_t>(at[0]), static_cast<std::int32_t>(at[1]),
                              static_cast<std::int32_t>(at[2])};
        placement.angles = angles;
        placement.flag = flag;
        // The loader reads this flag, so `value` decides whether the placement is skipped, loaded
        // hidden or shown.
        world.state.setTwoBitFlag(flag, static_cast<std::uint8_t>(value));
        area->placements.push_back(placement);
        // The reference points into the vector and holds only until the next push into
        // `placements`.
        return area->placements.back();
    }
    // Scene 0 is the tree's shown scene, which the character was also linked into.
    bool shown(std::int32_t slot) { return node(object(slot).node).scene == 0; }
    // An object that is loaded but not shown keeps its root in the scene its model was added as.
    bool hiddenInItsScene(std::int32_t slot) { return node(object(slot).node).scene == object(slot).scene; }
};

// ---- Placements ---------------------------------------------------------------------------

TEST_F(SceneObjectsTest, TwoBitStateDecidesWhetherAPlacementIsLoadedAndShown) {
    // One definition, four placements of it; placement i uses flag i set to value i, so each state
    // 0 to 3 is tried once.
    define(10, "BOX");
    const int values[] = {0, 1, 2, 3};
    for (int value : values) place(10, static_cast<std::uint16_t>(value), value, {8.0f, 0.0f, 4.0f}, {0, 90, 0});
    objects.loadSlot(0, kArea);

    EXPECT_TRUE(objects.errors.empty());
    const auto& placements = area->placements;
    EXPECT_EQ(placements[0].slot, 77);  // skipped: no slot reserved
    // Slots are handed out from the first free one in placement order: the state 1 placement gets
    // slot 0 and the state 3 one gets slot 1, while states 0 and 2 are skipped.
    EXPECT_EQ(placements[1].slot, 0);
    EXPECT_EQ(placements[2].slot, 77);
    EXPECT_EQ(placements[3].slot, 1);
    EXPECT_EQ(slots.objectIds[0], 10);
    EXPECT_EQ(slots.objectIds[1], 10);
    EXPECT_EQ(slots.objectIds[2], -1);

    // State 1 loads the object without showing it; state 3 shows it.
    EXPECT_EQ(object(0).status, SceneObjects::kLoaded);
    EXPECT_TRUE(hiddenInItsScene(0));
    EXPECT_EQ(object(1).status, SceneObjects::kShown);
    EXPECT_TRUE(shown(1));
    for (std::int32_t slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const SceneNode& root = node(object(slot).node);
        EXPECT_EQ(object(slot).entry, 0);
        EXPECT_EQ(object(slot).holder, SceneObjects::kStanding);
        EXPECT_EQ(root.worldPosition, (Vec3{8.0f, 0.0f, 4.0f}));
        // The placement's angles are degrees; 0.017453292 is pi/180, so the 90 about Y becomes a
        // quarter turn in radians in the part matrix.
        EXPECT_EQ(root.partMatrix, buildRotationMatrix(0.0f, 90.0f * 0.017453292f, 0.0f));
        EXPECT_TRUE(root.hasPartMatrix);
        // Placed objects are marked for object lighting both by the bool and by the node flag.
        EXPECT_TRUE(root.objectLighting);
        EXPECT_NE(root.flags & SceneNode::kFlagObjectLit, 0u);
        // The muzzle stays out of the model.
        EXPECT_EQ(node(object(slot).muzzle).scene, -1);
        EXPECT_EQ(node(object(slot).muzzle).name, "tir");
    }
}

TEST_F(SceneObjectsTest, PlacementsThatCannotBeLoadedAreReportedAndSkipped) {
    define(40, "BOX");
    define(42, "NONE");
    // Every placement in this test has a state value of 1, so each would load if it could.
    place(41, 0, 1);                      // no definition
    place(42, 1, 1);                      // no model
    place(40, 2000, 1);                   // a state outside the scenario: does not exist
    objects.loadSlot(0, kArea);
    // A copy of the first placement, switched to the defined id 40, is loaded for area 8, which
    // has no graph entry.
    std::vector<formats::ScenePlacement> elsewhere = {area->placements[0]};
    elsewhere[0].objectId = 40;
    objects.loadPlacements(8, elsewhere);  // an area without a scene entry
    // Fills each still-free slot with a nonzero id so the next load finds no free slot.
    for (std::size_t i = 0; i < slots.objectIds.size(); ++i) {
        if (slots.objectIds[i] == -1) slots.objectIds[i] = 1;
    }
    place(40, 3, 1);
    std::vector<formats::ScenePlacement> last = {area->placements.back()};
    objects.loadPlacements(kArea, last);

    // Messages come in the order the failures happened and name the object id or model file
    // involved.
    EXPECT_EQ(objects.errors, (Names{"Scene objects: object 41: definition not found",
                                     "Scene objects: NONE.3DO: Memory: no model NONE.3DO",
                                     "Scene objects: BOX.3DO: area 8 has no scene entry",
                                     "Scene objects: object 40: no free slot"}));
    // The out-of-range state placement was skipped before any slot was reserved, so it keeps the
    // 77 marker.
    EXPECT_EQ(area->placements[2].slot, 77);
}

// A slot taken by an object before keeps that object's node indices when it is freed; the
// next placement that reserves it but does not get its object must not inherit them, or
// attaching the slot would take that node (by then perhaps a decor node) into a hand.
TEST_F(SceneObjectsTest, ASlotThatDoesNotGetItsObjectHoldsNoNode) {
    define(10, "BOX");
    define(42, "NONE");
    // Each case is a failure that happens after slot 0 has already been reserved.
    struct Case {
        const char* what;
        std::int16_t id;
        std::uint32_t area;
    };
    for (const Case& c : {Case{"no definition", 41, kArea}, Case{"no model", 42, kArea},
                          Case{"no scene entry", 10, 8}}) {
        SCOPED_TRACE(c.what);
        area->placements.clear();
        // State 3 loads and shows the box in slot 0.
        place(10, 0, 3);
        objects.loadSlot(0, kArea);
        const std::int32_t boxRoot = object(0).node;
        ASSERT_GE(boxRoot, 0);
        // Frees slot 0 while the object keeps its old node indices, as
        // UnloadingPlacementsHidesAndFreesTheirObjects shows.
        objects.unloadObjects(kArea, -1, true);

        // The same placement, so it reserves slot 0 again, but with an object id, or an area, that
        // makes the load fail.
        std::vector<formats::ScenePlacement> next = {area->placements[0]};
        next[0].objectId = c.id;
        objects.loadPlacements(c.area, next);
        EXPECT_EQ(next[0].slot, 0);
        EXPECT_EQ(object(0).node, -1);
        EXPECT_EQ(object(0).entry, -1);
        EXPECT_EQ(object(0).scene, -1);

        // With no node on slot 0, attaching must leave the old box root where it is.
        objects.attach(perso, 0);
        EXPECT_EQ(node(boxRoot).parent, -1);  // still hidden in its own scene
        EXPECT_EQ(node(boxRoot).scene, node(boxRoot).model);
        // Resets for the next case: the character lets go and every slot is free again, so the
        // next box again lands in slot 0.
        perso.heldObject = -1;
        slots.objectIds.fill(-1);
    }
}

// Reloading a linked scene (world opcode 71 on the area that holds it) unloads its objects
// and loads them again; the tree must not gain a copy of each model every time.
TEST_F(SceneObjectsTest, ReloadingALinkedSceneReplacesItsObjectsInsteadOfAddingThem) {
    // These hooks let loadLinkedScene reach the graph and, through it, the objects, so a reload
    // unloads and loads objects itself.
    slots.hooks = &graph;
    graph.objectHooks = &objects;
    // A definition row: id, a type word of 1, ten zero bytes and the short name padded to 10
    // bytes.
    const auto objectDef = [](std::int16_t id, std::string_view shortName) {
        return testkit::ByteWriter().i16(id).i16(1).zeros(10).fixed(shortName, 10).take();
    };
    testkit::SceneRecordBuilder linked = testkit::SceneRecordBuilder::scene();
    // Objects 10 and 11 are placed under flags 5 and 6, which are set below to 3 (shown) and 1
    // (loaded hidden).
    linked.row(1, testkit::placementRow(0, 10, 5));
    linked.row(1, testkit::placementRow(0, 11, 6));
    linked.row(3, objectDef(10, "BOX"));
    linked.row(3, objectDef(11, "PLAIN"));
    source.scenes[7] = linked.build();
    world.state.setTwoBitFlag(5, 3);
    world.state.setTwoBitFlag(6, 1);

    ASSERT_TRUE(slots.loadLinkedScene(kArea, 7));
    // Node and scene counts after the first load are the baseline every reload must return to.
    const std::size_t nodes = tree().nodes.size();
    const std::int32_t scenes = tree().sceneCount();
    ASSERT_GE(object(0).node, 0);
    const Vec3 placed = node(object(0).node).worldPosition;
    // Moves object 0 by 100 along X, so a copy left from before the reload would show a different
    // position.
    objects.setTransform(0, {placed[0] + 100.0f, 2.0f, 3.0f}, {});

    // A thousand reloads make any per-reload growth of the tree plain in its node count.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(slots.loadLinkedScene(kArea, 7));

    EXPECT_EQ(tree().nodes.size(), nodes);
    EXPECT_EQ(tree().sceneCount(), scenes);
    EXPECT_EQ(slots.objectIds[0], 10);
    EXPECT_EQ(slots.objectIds[1], 11);
    EXPECT_EQ(slots.objectIds[2], -1);
    EXPECT_EQ(object(0).status, SceneObjects::kShown);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(object(1).status, SceneObjects::kLoaded);
    EXPECT_TRUE(hiddenInItsScene(1));
    // The replacing copy starts as the model: the earlier move and muzzle are gone.
    EXPECT_EQ(node(object(0).node).worldPosition, placed);
    EXPECT_EQ(node(object(0).muzzle).scene, -1);
    EXPECT_EQ(node(object(0).muzzle).parent, -1);
    // Prints the first error if the list is not empty.
    EXPECT_TRUE(objects.errors.empty()) << objects.errors.front();
}

TEST_F(SceneObjectsTest, UnloadingPlacementsHidesAndFreesTheirObjects) {
    define(10, "BOX");
    // State 3: loaded and shown in slot 0.
    place(10, 0, 3);
    // State 1: loaded hidden in slot 1.
    place(10, 1, 1);
    // Loads every placement for kArea.
    objects.loadObjects(kArea, -1, true);
    const std::int32_t node0 = object(0).node;
    world.state.setTwoBitFlag(1, 0);  // the second no longer exists: left alone

    // Unload skips placements whose state is now 0, so slot 1 stays loaded.
    objects.unloadObjects(kArea, -1, true);

    EXPECT_EQ(object(0).status, SceneObjects::kFree);
    EXPECT_TRUE(hiddenInItsScene(0));
    // The freed object keeps its node index; the slot test above checks that a later failed load
    // does not inherit it.
    EXPECT_EQ(object(0).node, node0);
    EXPECT_EQ(slots.objectIds[0], -1);
    EXPECT_EQ(object(1).status, SceneObjects::kLoaded);
    EXPECT_EQ(slots.objectIds[1], 10);
}

// ---- Spawned objects ------------------------------------------------------------------------

TEST_F(SceneObjectsTest, SpawnedObjectsStayHiddenUntilLinked) {
    // spawn takes an entry index and returns the slot used, here the first free one.
    EXPECT_EQ(objects.spawn(5, "BOX.3DO", 0), 0);
    EXPECT_EQ(objects.spawnInArea(6, "BOX.3DO", kArea), 1);
    EXPECT_EQ(slots.objectIds[0], 5);
    EXPECT_EQ(slots.objectIds[1], 6);
    EXPECT_EQ(object(0).holder, SceneObjects::kSpawned);
    // An object spawned into an area stands like a placed one, while a plain spawn is marked as
    // spawned.
    EXPECT_EQ(object(1).holder, SceneObjects::kStanding);
    EXPECT_TRUE(hiddenInItsScene(0));

    // Sets position (1, 2, 3) and angles (0, 0, 45) before the object is linked.
    objects.setTransform(0, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 45.0f});
    objects.linkToScene(0);
    EXPECT_EQ(object(0).status, SceneObjects::kShown);
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(objects.position(0), (Vec3{1.0f, 2.0f, 3.0f}));
    // boxTop gives the float stored in the model's node 0 word 8, 12.5.
    EXPECT_EQ(objects.boxTop(0), 12.5f);
    // relink takes the object out of the shown scene again, back to loaded and hidden.
    objects.relink(0);
    EXPECT_EQ(object(0).status, SceneObjects::kLoaded);
    EXPECT_TRUE(hiddenInItsScene(0));

    // Slots outside the object table answer their neutral values.
    for (std::int32_t slot : {-1, 48, 1000}) {
        // These calls on slots outside the table change nothing and report no error.
        objects.setTransform(slot, {1.0f, 1.0f, 1.0f}, {});
        objects.linkToScene(slot);
        objects.relink(slot);
        EXPECT_EQ(objects.position(slot), (Vec3{}));
        EXPECT_EQ(objects.boxTop(slot), 0.0f);
    }
}

TEST_F(SceneObjectsTest, SpawnFailuresGiveTheSlotBack) {
    // Every slot is taken except 48, which lies past the end of the object table although
    // `slots.objectIds` has that index.
    for (std::size_t i = 0; i < slots.objectIds.size(); ++i) slots.objectIds[i] = 1;
    slots.objectIds[48] = -1;
    // Both calls reserve 48, find it out of range, fail with -1 and free it again.
    EXPECT_EQ(objects.spawn(5, "BOX.3DO", 0), -1);
    EXPECT_EQ(objects.spawnInArea(5, "BOX.3DO", kArea), -1);
    EXPECT_EQ(slots.objectIds[48], -1);

    slots.objectIds[2] = -1;
    // Slot 2 is free now, but entry 4, area 9's scene entry and the GONE model do not exist, so
    // each call gives slot 2 back.
    EXPECT_EQ(objects.spawn(5, "BOX.3DO", 4), -1);
    EXPECT_EQ(objects.spawnInArea(5, "BOX.3DO", 9), -1);
    EXPECT_EQ(objects.spawn(5, "GONE.3DO", 0), -1);
    EXPECT_EQ(slots.objectIds[2], -1);
    slots.objectIds[48] = 1;
    // With 48 blocked, the first free slot is 2 and the spawn works.
    EXPECT_EQ(objects.spawn(5, "BOX.3DO", 0), 2);
    slots.objectIds.fill(1);
    // With no free slot at all the call returns -1 and adds no message.
    EXPECT_EQ(objects.spawn(5, "BOX.3DO", 0), -1);

    // The same failure twice is kept once and counted.
    EXPECT_EQ(objects.errors,
              (Names{"Scene objects: object 48 out of range", "Scene objects: BOX.3DO: no scene entry 4",
                     "Scene objects: BOX.3DO: area 9 has no scene entry",
                     "Scene objects: GONE.3DO: Memory: no model GONE.3DO"}));
    // The second "object 48 out of range" from spawnInArea is not added again; it is counted as
    // one repeat.
    EXPECT_EQ(objects.errors.repeats(0), 1u);
}

// ---- Characters ------------------------------------------------------------------------------

TEST_F(SceneObjectsTest, HeldObjectHangsUnderTheHandAndGoesBackToItsPlace) {
    define(10, "BOX");
    // Placed at (10, 20, 30) with a quarter turn about Y, both of which detach must restore.
    place(10, 0, 3, {10.0f, 20.0f, 30.0f}, {0, 90, 0});
    objects.loadSlot(0, kArea);
    const std::int32_t hand = perso.partNodes[kHandPart];

    // attach hangs the object's root under the hand and drops its part matrix so it follows the
    // hand.
    objects.attach(perso, 0);
    EXPECT_EQ(perso.heldObject, 0);
    EXPECT_EQ(object(0).holder, SceneObjects::kHeld);
    EXPECT_EQ(node(object(0).node).parent, hand);
    EXPECT_EQ(node(object(0).node).scene, 0);
    EXPECT_FALSE(node(object(0).node).hasPartMatrix);
    // heldName gives the held object's root node name.
    EXPECT_EQ(objects.heldName(perso), "box");
    // Turns the held object so detach has to reset the rotation.
    tree().setRotation(object(0).node, buildRotationMatrix(1.0f, 0.0f, 0.0f));

    // Passing false returns the object to its placement: unparented, still shown, identity
    // rotation, and the placement's position and part matrix again.
    EXPECT_TRUE(objects.detach(perso, false));
    const SceneNode& root = node(object(0).node);
    EXPECT_EQ(perso.heldObject, -1);
    EXPECT_EQ(root.parent, -1);
    EXPECT_EQ(root.scene, 0);
    EXPECT_EQ(root.rotation, kIdentity3);
    EXPECT_EQ(root.worldPosition, (Vec3{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(root.partMatrix, buildRotationMatrix(0.0f, 90.0f * 0.017453292f, 0.0f));
    EXPECT_TRUE(root.hasPartMatrix);
    EXPECT_EQ(object(0).holder, SceneObjects::kStanding);
    EXPECT_EQ(object(0).status, SceneObjects::kShown);
    // Holding nothing: detach returns false and heldName is empty.
    EXPECT_FALSE(objects.detach(perso, false));
    EXPECT_EQ(objects.heldName(perso), "");

    objects.attach(perso, 0);
    // Passing true frees the object and hides it in its own scene.
    EXPECT_TRUE(objects.detach(perso, true));
    EXPECT_TRUE(hiddenInItsScene(0));
    EXPECT_EQ(object(0).status, SceneObjects::kFree);
    EXPECT_TRUE(objects.errors.empty());
}

TEST_F(SceneObjectsTest, CharacterInAnotherEntryCannotTakeTheObject) {
    define(10, "BOX");
    place(10, 0, 3);
    objects.loadSlot(0, kArea);
    // Entry 1 is not the object's entry 0.
    perso.entry = 1;

    // Fails with the message below; the character's heldObject still changes to 0.
    objects.attach(perso, 0);

    EXPECT_EQ(objects.errors, (Names{"Scene objects: object 0: the character is not in the object's node pool"}));
    EXPECT_EQ(perso.heldObject, 0);
    EXPECT_EQ(node(object(0).node).scene, -1);
    // Slot 48 is outside the table, so the call returns without touching heldObject.
    objects.attach(perso, 48);  // outside the table: nothing
    EXPECT_EQ(perso.heldObject, 0);
}

TEST_F(SceneObjectsTest, DroppingForASceneSwapFollowsThePlacementsState) {
    struct Case {
        int stateNow;
        bool hidden;
    };
    // The placement is picked up in state 3; the swap then finds its flag at 3, which puts it back
    // shown, or at 2, which frees and hides it.
    for (const Case c : {Case{3, false}, Case{2, true}}) {
        SCOPED_TRACE(c.stateNow);
        area->placements.clear();
        // Frees all slots so the box of each case lands in slot 0 again.
        slots.objectIds.fill(-1);
        define(10, "BOX");
        place(10, 0, 3, {5.0f, 0.0f, 0.0f});
        objects.loadSlot(0, kArea);
        objects.attach(perso, 0);
        // Changes the placement's flag after the pickup; dropForSceneSwap reads the new value.
        world.state.setTwoBitFlag(0, static_cast<std::uint8_t>(c.stateNow));

        objects.dropForSceneSwap(perso, kArea);

        EXPECT_EQ(perso.heldObject, -1);
        EXPECT_EQ(hiddenInItsScene(0), c.hidden);
        EXPECT_EQ(object(0).status, c.hidden ? SceneObjects::kFree : SceneObjects::kShown);
    }
}

TEST_F(SceneObjectsTest, MuzzleOfAHeldWeapon) {
    // Both spawned hidden in entry 0; only BOX has a muzzle.
    const std::int32_t gun = objects.spawn(30, "BOX.3DO", 0);
    const std::int32_t plain = objects.spawn(31, "PLAIN.3DO", 0);
    // -1 in each element shows whether linkMuzzle wrote anything.
    std::array<float, 3> out{-1.0f, -1.0f, -1.0f};

    EXPECT_FALSE(objects.linkMuzzle(perso, out));  // holds nothing
    objects.attach(perso, plain);
    EXPECT_FALSE(objects.linkMuzzle(perso, out));  // no muzzle
    objects.detach(perso, true);
    objects.attach(perso, gun);
    ASSERT_TRUE(objects.linkMuzzle(perso, out));
    // Root x 100, hand 10 up along Y, muzzle 5 along Z: (100, 10, 5).
    EXPECT_EQ(out, (Vec3{100.0f, 10.0f, 5.0f}));
    EXPECT_EQ(node(object(gun).muzzle).parent, perso.partNodes[kHandPart]);
    EXPECT_TRUE(objects.errors.empty());

    // A second link while the muzzle is still linked fails and reports this error.
    EXPECT_FALSE(objects.linkMuzzle(perso, out));
    EXPECT_EQ(objects.errors, (Names{"cant move object dans add Fire"}));
    // Unlinking takes the muzzle out of every scene (scene -1), so linking works again.
    objects.unlinkMuzzle(perso);
    EXPECT_EQ(node(object(gun).muzzle).scene, -1);
    EXPECT_TRUE(objects.linkMuzzle(perso, out));
}

// ---- Nearest object ---------------------------------------------------------------------------

TEST_F(SceneObjectsTest, NearestObjectStepsFromNearToFarWithinReach) {
    // Puts the character at the origin so each object's distance equals its X.
    tree().setWorldPosition(perso.rootNode, {0.0f, 0.0f, 0.0f});
    std::int32_t slot = 7;
    float distance = 7.0f;
    float threshold = 0.0f;
    // Nothing is spawned yet: the result is slot -1 at distance 0.
    objects.findNearest(perso, slot, distance, threshold, -1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(distance, 0.0f);

    // Slots 0 to 3 stand at 40, 10, 30 and 60 inches; slot 4 at 5 inches is hidden and
    // slot 5 at 2 inches is held by someone.
    for (float x : {40.0f, 10.0f, 30.0f, 60.0f, 5.0f, 2.0f}) {
        // Each spawns into the next free slot, 0 to 5 in turn, and stands 7 up along Y. The
        // distances found below equal X alone, so height does not count.
        const std::int32_t s = objects.spawnInArea(1, "BOX.3DO", kArea);
        objects.setTransform(s, {x, 7.0f, 0.0f}, {});
        objects.linkToScene(s);
    }
    // Slot 4 goes back to hidden and slot 5 is marked held; neither is ever found although both
    // are nearer than slot 1.
    objects.relink(4);
    objects.objects[5].holder = SceneObjects::kHeld;

    struct Step {
        std::int32_t skip;
        std::int32_t slot;
        float distance;
        float threshold;
    };
    // The threshold is the distance squared: 10 gives 100, 30 gives 900, 40 gives 1600. `skip` is
    // the slot found last, and each step finds the next farther one. The slot at 60 is never
    // returned, so it is out of reach.
    const Step steps[] = {
        {-1, 1, 10.0f, 100.0f},  // the nearest
        {1, 2, 30.0f, 900.0f},   // the next one farther
        {2, 0, 40.0f, 1600.0f},  // still within reach
        {0, 1, 10.0f, 100.0f},   // nothing farther within reach: back to the nearest
    };
    // Clears what the empty search left before the stepping starts.
    threshold = 0.0f;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.skip);
        objects.findNearest(perso, slot, distance, threshold, s.skip);
        EXPECT_EQ(slot, s.slot);
        EXPECT_EQ(distance, s.distance);
        EXPECT_EQ(threshold, s.threshold);
    }
}

// ---- Inventory -------------------------------------------------------------------------------

TEST_F(SceneObjectsTest, PickingUpAnObjectMovesItFromTheSceneIntoTheInventory) {
    define(20, "BOX");
    // State 3 under flag 4: loaded and shown in slot 0.
    formats::ScenePlacement& placement = place(20, 4, 3);
    objects.loadSlot(0, kArea);
    ASSERT_EQ(placement.slot, 0);
    // The inventory lists read and write the same world state as the objects.
    ObjectLists lists{&world.state};

    // A full list changes nothing.
    lists.recount(0, 0);
    EXPECT_FALSE(objects.useInventoryItem(0, lists));
    EXPECT_EQ(slots.objectIds[0], 20);
    EXPECT_EQ(object(0).status, SceneObjects::kShown);
    EXPECT_EQ(world.state.getTwoBitFlag(4).value(), 3);

    // Recounting with 18 leaves room in list 0.
    lists.recount(0, 18);
    // Pickup puts id 20 first in list 0, frees and hides the object, marks the placement -1 and
    // lowers its flag from 3 to 2.
    EXPECT_TRUE(objects.useInventoryItem(0, lists));
    EXPECT_EQ(lists.slot(0, 0), 20);
    EXPECT_EQ(lists.count[0], 1);
    EXPECT_EQ(slots.objectIds[0], -1);
    EXPECT_EQ(object(0).status, SceneObjects::kFree);
    EXPECT_TRUE(hiddenInItsScene(0));
    EXPECT_EQ(placement.slot, -1);
    EXPECT_EQ(world.state.getTwoBitFlag(4).value(), 2);
}

TEST_F(SceneObjectsTest, RefusedObjectStillLeavesTheScene) {
    // Type 12 is given in the definition header.
    define(21, "BOX", 12);  // a type the inventory turns away
    place(21, 4, 1);
    objects.loadSlot(0, kArea);
    ObjectLists lists{&world.state};
    lists.recount(0, 18);

    // The call still succeeds: the object leaves the scene and its flag goes from 1 to 0, yet list
    // 0 stays empty.
    EXPECT_TRUE(objects.useInventoryItem(0, lists));
    EXPECT_EQ(lists.count[0], 0);
    EXPECT_EQ(slots.objectIds[0], -1);
    EXPECT_EQ(world.state.getTwoBitFlag(4).value(), 0);
}

}  // namespace
}  // namespace velmora::game
