// The character slots over real node trees: a system whose scene side answers from two
// trees held by the test, as the scene graph's two entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_node_tree.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using Strings = std::vector<std::string>;

// Looks models up by exact name and records every name asked for, found or not; a missing name
// gives an Error whose text the system prefixes with "Perso: <name>: ", as the load-failure test
// expects.
class MapModelSource : public PersoModelSource {
public:
    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>> files;
    std::vector<std::string> asked;
    ModelResult model(std::string_view name) override {
        asked.emplace_back(name);
        const auto it = files.find(std::string(name));
        if (it == files.end()) return Error{"PERSOS/" + std::string(name) + ": not found"};
        return it->second;
    }
};

// A PersoSystem whose scene hooks answer from two trees, entries 0 and 1, and from fields the
// tests set; script-object calls are only logged in graphCalls.
class TreePersoSystem : public PersoSystem {
public:
    using PersoSystem::PersoSystem;

    // Mutable because entryTree is const yet hands out a non-const tree.
    mutable std::array<SceneNodeTree, 2> trees;
    // Entry 0 starts in use and entry 1 does not; tests switch them to move characters between
    // trees.
    std::array<bool, 2> inUse{true, false};
    // -1 means no chain head; headEntry then takes the first entry in use.
    std::int32_t chainHead = -1;
    std::map<std::int32_t, std::int32_t> areaEntries;
    // Returned by every bind; -1 makes swapSceneObject fail.
    std::int32_t boundObject = -1;
    std::vector<std::string> graphCalls;

protected:
    // Any entry but 0 or 1 has no tree, so a load into entry 2 finds nowhere to put the model.
    SceneNodeTree* entryTree(std::int32_t entry) const override {
        return entry == 0 || entry == 1 ? &trees[static_cast<std::size_t>(entry)] : nullptr;
    }
    bool entryInUse(std::int32_t entry) const override {
        return (entry == 0 || entry == 1) && inUse[static_cast<std::size_t>(entry)];
    }
    std::int32_t entryOfArea(std::int32_t area) const override {
        const auto it = areaEntries.find(area);
        return it == areaEntries.end() ? -1 : it->second;
    }
    std::int32_t chainHeadEntry() const override { return chainHead; }
    void resetScriptObject(std::int32_t object, std::int32_t area) override {
        graphCalls.push_back("reset " + std::to_string(object) + " in " + std::to_string(area));
    }
    std::int32_t bindScriptObject(std::int32_t object, std::int32_t area, std::int32_t node, std::int32_t binding) override {
        graphCalls.push_back("bind " + std::to_string(object) + " in " + std::to_string(area) + " to node " +
                             std::to_string(node) + " binding " + std::to_string(binding));
        return boundObject;
    }
    // Object times ten, e.g. object 42 gives 420.
    std::int32_t scriptObjectInstructions(std::int32_t object, std::int32_t) const override { return object * 10; }
};

// A character model: a face-less shadow root, then the body root with a head, a hand
// holding two fire nodes (only the first has its aim node) and a pinned node.
std::shared_ptr<const formats::ThreeDoModel> guardModel() {
    formats::ThreeDoModel model = testkit::makeModel({
        {"Shadow", -1},                                     // 0
        {"Corps", -1, 0, {0, 50, 0}},                       // 1
        {"Tete", 1, 0, {0, 20, 0}, {0, -30, 0}},            // 2
        {"Maing", 1, 0, {5, 40, 0}, {5, -10, 0}},           // 3
        {"Tire1", 3, 0, {5, 40, 10}, {0, 0, 10}},           // 4
        {"Vise1", 3, 0, {5, 40, 6}, {0, 0, 6}},             // 5
        {"TireX", 3, 0, {5, 40, 12}, {0, 0, 12}},           // 6
        {"Badge", 1, 0x200000, {1, 1, 1}, {1, -49, 1}},     // 7: pinned
    });
    // Corps gets 8 triangles and 2 quads, 10 faces against the shadow's 3, so it becomes the
    // render root.
    model.nodes[1].triangleCount = 8;
    model.nodes[1].quadCount = 2;
    model.nodes[0].triangleCount = 3;
    // Ids run from 20, so model node 2, the head, has id 22, which the speech bank test uses.
    for (std::size_t i = 0; i < model.nodes.size(); ++i) model.nodes[i].id = static_cast<std::uint32_t>(20 + i);
    const float radius = 33.5f;
    // The radius is stored as raw float bytes in node 1's values[3]; polygonRadius reads 33.5
    // back.
    std::memcpy(&model.nodes[1].values[3], &radius, sizeof radius);
    // Touch spheres at y 10 radius 5 and y 40 radius 12 match the sphereMinY of 5 and sphereMaxY
    // of 52 the load test expects.
    model.touchSpheres = {{{0, 10, 0}, 5}, {{0, 40, 0}, 12}};
    return std::make_shared<const formats::ThreeDoModel>(std::move(model));
}

class PersoNodesTest : public ::testing::Test, protected testfix::SceneSlotsFixture {
protected:
    MapModelSource models;
    // Never reached: the system's scene side answers from the test's trees.
    testfix::NoScripts scripts;
    SceneGraph unusedGraph{scripts, nullptr};
    TreePersoSystem system{unusedGraph, slots, scenario, models};

    // Because each tree already holds a decor as scene 0, a loaded character's model becomes scene
    // 1.
    void SetUp() override {
        models.files["GUARD.3DO"] = guardModel();
        models.files["PLAIN.3DO"] = testkit::makeSharedModel({{"Corps", -1}});
        // Each entry holds a decor of one node, as scene 0 of its tree.
        for (auto& tree : system.trees) tree.addScene(testkit::makeSharedModel({{"Decor", -1}}));
    }
    Perso& slot(std::int32_t n) { return system.persos[static_cast<std::size_t>(n)]; }
    SceneNodeTree& tree(std::int32_t entry) { return system.trees[static_cast<std::size_t>(entry)]; }
    // Indexes the tree of the slot's current entry, so after a move between entries it reads the
    // new tree.
    SceneNode& node(const Perso& p, std::int32_t index) {
        return tree(p.entry).nodes[static_cast<std::size_t>(index)];
    }
    // Node index of model node `i` of the slot's model scene.
    std::int32_t modelNode(const Perso& p, std::int32_t i) {
        return tree(p.entry).sceneBase[static_cast<std::size_t>(p.modelScene)] + i;
    }
    // Walks the sibling chain from the scene's first root until validNode fails, so an empty scene
    // or a node outside the chain gives false.
    bool inSceneRoots(const SceneNodeTree& t, std::int32_t scene, std::int32_t index) {
        for (std::int32_t n = t.sceneRoots[static_cast<std::size_t>(scene)]; t.validNode(n);
             n = t.nodes[static_cast<std::size_t>(n)].nextSibling) {
            if (n == index) return true;
        }
        return false;
    }
    // Loads GUARD.3DO, into entry 0 unless told otherwise, and prints the last error if the load
    // fails.
    Perso& loadGuard(std::int32_t n, std::int32_t entry = 0) {
        EXPECT_TRUE(system.load(n, "GUARD.3DO", entry)) << (system.errors.empty() ? "" : system.errors.last());
        return slot(n);
    }
};

TEST_F(PersoNodesTest, LoadInstallsTheModelsNodes) {
    Perso& p = loadGuard(4);
    EXPECT_EQ(models.asked, (Strings{"GUARD.3DO"}));
    EXPECT_EQ(p.state, kPersoLoaded);
    EXPECT_EQ(p.entry, 0);
    EXPECT_EQ(p.targetEntry, 0);
    EXPECT_EQ(p.modelScene, 1);
    EXPECT_EQ(p.rootNode, modelNode(p, 1));  // the root with the most faces
    // The render root carries the flag that goes with its object lighting; its nodes do not.
    EXPECT_TRUE(node(p, p.rootNode).objectLighting);
    EXPECT_EQ(node(p, p.rootNode).flags & SceneNode::kFlagObjectLit, SceneNode::kFlagObjectLit);
    EXPECT_EQ(node(p, modelNode(p, 2)).flags & SceneNode::kFlagObjectLit, 0u);
    EXPECT_EQ(p.partNodes[kHeadPart], modelNode(p, 2));
    EXPECT_EQ(p.partNodes[kHandPart], modelNode(p, 3));
    EXPECT_EQ(p.partNodes[0], -1);  // no "Visage"
    // Load sets this gravity and no floor height yet.
    EXPECT_EQ(p.gravity, 12.860892f);
    EXPECT_EQ(p.lastFloorHeight, kNoHeight);
    EXPECT_EQ(p.sphereMinY, 5.0f);
    EXPECT_EQ(p.sphereMaxY, 52.0f);
    ASSERT_NE(p.animation, nullptr);
    EXPECT_EQ(p.animation->model, p.model.get());
    // A load alone builds the animation but no walker and no move graph.
    EXPECT_EQ(p.control, nullptr);
    EXPECT_EQ(p.moveGraph, nullptr);

    // Fire nodes in walk order, hidden with their aim nodes; the one without an aim node
    // is reported and has no direction.
    EXPECT_EQ(p.fireNodes, (std::array<std::int32_t, 4>{modelNode(p, 4), modelNode(p, 6), -1, -1}));
    // Tire1 lies 4 units past Vise1 along z, giving 0, 0, 1; TireX has no aim node, so its
    // direction stays zero and the last two fire slots stay -1.
    EXPECT_EQ(p.fireDirections[0], (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(p.fireDirections[1], (std::array<float, 3>{0, 0, 0}));
    // Tire1, Vise1 and TireX all carry hide bit 2; the head does not.
    for (std::int32_t i : {4, 5, 6}) EXPECT_EQ(node(p, modelNode(p, i)).flags & 2u, 2u) << i;
    EXPECT_EQ(node(p, modelNode(p, 2)).flags & 2u, 0u);
    EXPECT_EQ(system.errors.texts(), (Strings{"LoadPersoModel: fire node \"TireX\" has no \"ViseX\" node"}));

    // The entry's cache remembers the nodes.
    EXPECT_EQ(p.nodeCache[0].rootNode, p.rootNode);
    EXPECT_EQ(p.nodeCache[0].fireNodes, p.fireNodes);
    // Only the entry the model went into has a cached root.
    EXPECT_EQ(p.nodeCache[1].rootNode, -1);
}

TEST_F(PersoNodesTest, LoadFailuresLeaveTheSlotAsItWas) {
    Perso& p = loadGuard(4);
    const std::int32_t root = p.rootNode;
    system.errors.clear();
    // One failure for a missing file and one for entry 2, which has no tree; neither touches slot
    // 4.
    EXPECT_FALSE(system.load(4, "MISSING.3DO", 0));
    EXPECT_FALSE(system.load(4, "GUARD.3DO", 2));
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: MISSING.3DO: PERSOS/MISSING.3DO: not found",
                                      "Perso: GUARD.3DO: no scene entry to receive the model"}));
    EXPECT_EQ(p.rootNode, root);
    EXPECT_EQ(p.state, kPersoLoaded);

    // Nor may an entry that is not in use: its tree is replaced when a scene comes in.
    EXPECT_FALSE(system.load(4, "GUARD.3DO", 1));
    EXPECT_EQ(system.errors.last(), "Perso: GUARD.3DO: no scene entry to receive the model");
    // The failed load leaves the slot in entry 0.
    EXPECT_EQ(p.entry, 0);
    system.inUse = {true, true};

    // Without an entry given, the head entry receives the model.
    system.chainHead = 1;
    // Entry -1 sends the model to the chain head, entry 1, and targetEntry stays -1.
    Perso& q = loadGuard(5, -1);
    EXPECT_EQ(q.entry, 1);
    EXPECT_EQ(q.targetEntry, -1);
    system.chainHead = -1;
    // With no chain head, headEntry is the first entry in use: 1 when only it is, 0 when both are.
    system.inUse = {false, true};
    EXPECT_EQ(system.headEntry(), 1);
    system.inUse = {true, true};
    EXPECT_EQ(system.headEntry(), 0);
}

TEST_F(PersoNodesTest, RootIsTheFirstTopNodeWithTheMostFaces) {
    // Each top node gets n triangles and n quads; the first node with the most faces wins, so 5, 5
    // gives node 0, 2, 7, 7 gives node 1 and all zeros gives node 0.
    const struct {
        std::vector<std::uint32_t> faces;  // per top node: triangles, and as many quads
        std::int32_t root;                 // model node index
    } cases[] = {{{3, 10}, 1}, {{5, 5}, 0}, {{0, 0, 0}, 0}, {{2, 7, 7}, 1}, {{1, 0, 9}, 2}};
    // A new slot per case, so no case loads into a slot that is already loaded.
    std::int32_t slotNumber = 0;
    for (const auto& c : cases) {
        std::vector<testkit::ModelNodeSpec> specs;
        for (std::size_t i = 0; i < c.faces.size(); ++i) specs.push_back({"Top" + std::to_string(i), -1});
        formats::ThreeDoModel model = testkit::makeModel(specs);
        for (std::size_t i = 0; i < c.faces.size(); ++i) {
            model.nodes[i].triangleCount = c.faces[i];
            model.nodes[i].quadCount = c.faces[i];
        }
        models.files["TOPS.3DO"] = std::make_shared<const formats::ThreeDoModel>(std::move(model));
        ASSERT_TRUE(system.load(slotNumber, "TOPS.3DO", 0));
        const Perso& p = slot(slotNumber++);
        EXPECT_EQ(p.rootNode, modelNode(p, c.root)) << testing::PrintToString(c.faces);
        // Whichever node wins carries the object lighting.
        EXPECT_TRUE(node(p, p.rootNode).objectLighting);
    }
}

// Fire nodes come in depth-first order, at most four; names of three characters do not
// count. Each is hidden with its aim node; one without an aim node has no direction.
TEST_F(PersoNodesTest, TheFirstFourFireNodesInWalkOrder) {
    formats::ThreeDoModel model = testkit::makeModel({
        {"Corps", -1},                          // 0
        {"Bras", 0},                            // 1
        {"TireA", 0, 0, {0, 0, 10}, {0, 0, 10}},  // 2
        {"Tire", 0},                            // 3
        {"TireC", 1},                           // 4: under Bras, so walked first
        {"TireD", 0},                           // 5
        {"Tir", 0},                             // 6
        {"ViseA", 0, 0, {0, 0, 4}, {0, 0, 4}},  // 7
        {"Canon", 2},                           // 8: under TireA
        {"TireE", 0},                           // 9: the fifth, left alone
    });
    models.files["GUNNER.3DO"] = std::make_shared<const formats::ThreeDoModel>(std::move(model));
    ASSERT_TRUE(system.load(4, "GUNNER.3DO", 0));
    const Perso& p = slot(4);

    // Walk order: Corps, Bras, TireC, TireA, Canon, Tire, TireD, Tir, ViseA, TireE.
    EXPECT_EQ(p.fireNodes, (std::array<std::int32_t, 4>{modelNode(p, 4), modelNode(p, 2), modelNode(p, 3),
                                                          modelNode(p, 5)}));
    // TireA finds ViseA, 6 units behind it along z.
    EXPECT_EQ(p.fireDirections[1], (std::array<float, 3>{0, 0, 1}));
    // The aim node is found by substring: "Vise" names ViseA too.
    EXPECT_EQ(p.fireDirections[2], (std::array<float, 3>{0, 0, -1}));
    // TireC and TireD have no aim node, so no direction, and each is reported once.
    for (std::size_t f : {0u, 3u}) EXPECT_EQ(p.fireDirections[f], (std::array<float, 3>{0, 0, 0})) << f;
    EXPECT_EQ(system.errors.texts(), (Strings{"LoadPersoModel: fire node \"TireC\" has no \"ViseC\" node",
                                              "LoadPersoModel: fire node \"TireD\" has no \"ViseD\" node"}));
    // All four fire nodes, ViseA as an aim node and Canon under TireA are hidden.
    for (std::int32_t hidden : {2, 3, 4, 5, 7, 8}) EXPECT_EQ(node(p, modelNode(p, hidden)).flags & 2u, 2u) << hidden;
    // Corps, Bras, Tir and the fifth fire node TireE stay shown.
    for (std::int32_t shown : {0, 1, 6, 9}) EXPECT_EQ(node(p, modelNode(p, shown)).flags & 2u, 0u) << shown;
    // The missing aim nodes are reported but do not fail the load.
    EXPECT_EQ(p.state, kPersoLoaded);
}

TEST_F(PersoNodesTest, AttachLinksTheRootIntoTheScene) {
    Perso& p = loadGuard(4);
    p.position = {1, 2, 3};
    // Attaching moves the root from the model scene's roots into scene 0's, and its nodes take
    // scene 0.
    ASSERT_TRUE(system.attach(4));
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_TRUE(inSceneRoots(tree(0), 0, p.rootNode));
    EXPECT_FALSE(inSceneRoots(tree(0), p.modelScene, p.rootNode));
    EXPECT_EQ(node(p, p.rootNode).scene, 0);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).scene, 0);

    // Detaching puts the root back among the model scene's roots.
    system.detachFromScene(4);
    EXPECT_EQ(p.state, kPersoLoaded);
    EXPECT_FALSE(inSceneRoots(tree(0), 0, p.rootNode));
    EXPECT_TRUE(inSceneRoots(tree(0), p.modelScene, p.rootNode));

    ASSERT_TRUE(system.attach(4));
    // Saved so the nodes can still be found once unload frees the slot.
    const std::int32_t root = p.rootNode;
    const std::int32_t modelScene = p.modelScene;
    system.unload(4);
    // Unload frees the slot and returns the nodes to the model scene rather than dropping them
    // from the tree.
    EXPECT_EQ(p.state, kPersoFree);
    EXPECT_FALSE(inSceneRoots(tree(0), 0, root));
    EXPECT_TRUE(inSceneRoots(tree(0), modelScene, root));
}

TEST_F(PersoNodesTest, PlacementMovesTheRootNode) {
    Perso& p = loadGuard(4);
    // setPosition writes the root's world position but leaves its rotation identity.
    system.setPosition(4, {10, 40, 10}, 90.0f);
    EXPECT_EQ(node(p, p.rootNode).worldPosition, (std::array<float, 3>{10, 40, 10}));
    EXPECT_EQ(node(p, p.rootNode).worldRotation, kIdentity3);  // the pose is not written here
    EXPECT_EQ(system.nodePosition(4), (std::array<float, 3>{10, 40, 10}));

    // The root keeps its offset from the stored position; the feet go to the point.
    system.offsetNode(4, {0, 10, 0});
    // With the node 10 above the stored position, the position ends at 48 and the node at 58,
    // keeping that offset.
    system.placeAtPosition(4, {0, 100, 0}, 0.0f);
    EXPECT_EQ(p.position, (std::array<float, 3>{0, 48, 0}));
    EXPECT_EQ(system.nodePosition(4), (std::array<float, 3>{0, 58, 0}));

    system.setNodePosition(4, {7, 8, 9});
    // resetMovement takes the node's position back into position and previousPosition.
    system.resetMovement(4);
    EXPECT_EQ(p.position, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(p.previousPosition, p.position);
    // The root at 7, 8, 9 plus the hand's model offset 5, -10, 0 gives 12, -2, 9.
    EXPECT_EQ(system.partPosition(4, kHandPart), (std::array<float, 3>{12, -2, 9}));
    // Part 17 is out of range and part 0 has no node; both give zeros.
    EXPECT_EQ(system.partPosition(4, 17), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(system.partPosition(4, 0), (std::array<float, 3>{0, 0, 0}));  // no such part
    // Slot 5 has no model, so its radius is 0.
    EXPECT_EQ(system.polygonRadius(4), 33.5f);
    EXPECT_EQ(system.polygonRadius(5), 0.0f);
}

TEST_F(PersoNodesTest, PoseOrientationAndHeadGoIntoTheNodes) {
    Perso& p = loadGuard(4);
    p.heading = 90.0f;
    p.orientation = orientationMatrix(0.0f, 90.0f, 0.0f);
    p.animation->pose.matrices[2] = quaternionToMatrix(testfix::yTurn(1));
    // rootWorldRotation gives the orientation; by then the pose matrix set at index 2 shows in the
    // head node's rotation.
    EXPECT_EQ(system.rootWorldRotation(4), p.orientation);
    EXPECT_EQ(node(p, modelNode(p, 2)).rotation, quaternionToMatrix(testfix::yTurn(1)));
    EXPECT_TRUE(node(p, p.rootNode).hasPartMatrix);

    // The head's override follows the head matrix only once it is in use.
    p.headMatrix = orientationMatrix(0.0f, 30.0f, 0.0f);
    // Until pointHeadMatrix puts the head matrix in use, syncPose leaves the head node without an
    // override.
    system.syncPose(p);
    EXPECT_FALSE(node(p, p.partNodes[kHeadPart]).hasPartMatrix);
    system.pointHeadMatrix(4);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).partMatrix, p.headMatrix);
    p.headMatrix = kIdentity3;
    // Once in use, a later head matrix reaches the node at the next syncPose.
    system.syncPose(p);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).partMatrix, kIdentity3);
    // clearPartMatrix ends the override again.
    system.clearPartMatrix(4, static_cast<std::int32_t>(kHeadPart));
    EXPECT_FALSE(node(p, p.partNodes[kHeadPart]).hasPartMatrix);

    // An override orientation wins over the orientation.
    p.overrideOrientation = orientationMatrix(0.0f, 45.0f, 0.0f);
    EXPECT_EQ(system.rootWorldRotation(4), *p.overrideOrientation);
}

TEST_F(PersoNodesTest, SpeechBankReplacesTheSpeakersMouth) {
    Perso& p = loadGuard(4);
    auto bank = std::make_shared<formats::AnimBank>();
    bank->tracks.push_back(testfix::track(22, 2));  // the head's track (node 2 has id 22)
    // The bank has a track only for id 22, the head.
    system.setSpeechPose(4, bank);
    system.syncPose(p);
    // syncPose writes the bank's rotation into the head node alone; the hand keeps identity and
    // the animation pose is unchanged.
    EXPECT_EQ(node(p, modelNode(p, 2)).rotation, quaternionToMatrix(testfix::yTurn(1)));
    EXPECT_EQ(p.animation->pose.matrices[2], kIdentity3);  // the pose itself is left alone
    EXPECT_EQ(node(p, modelNode(p, 3)).rotation, kIdentity3);
}

TEST_F(PersoNodesTest, FireAndHeadLookPoses) {
    Perso& looker = loadGuard(4);
    Perso& target = loadGuard(5);
    system.setPosition(5, {100, 0, 0}, 0.0f);
    PersoSystem::FirePose fire;
    // Fire index 0 is Tire1: its parent is Maing, the hand node, and the position is the fire
    // node's transformed position.
    ASSERT_TRUE(system.firePose(4, 0, true, fire));
    EXPECT_EQ(fire.parentName, "Maing");
    EXPECT_EQ(fire.position, node(looker, looker.fireNodes[0]).transformedPosition);
    // Index 2 has no fire node, 4 is past the four fire slots and slot 100 does not exist.
    EXPECT_FALSE(system.firePose(4, 2, true, fire));
    EXPECT_FALSE(system.firePose(4, 4, true, fire));
    EXPECT_FALSE(system.firePose(100, 0, true, fire));

    // A head pose is set so the reset below shows.
    looker.animation->pose.matrices[2] = quaternionToMatrix(testfix::yTurn(2));
    PersoSystem::HeadLookPose look;
    // prepareHeadLook clears the looker's head pose and gives the head's world rotation and the
    // target head's position, at x 100 where the target was placed.
    ASSERT_TRUE(system.prepareHeadLook(4, 5, look));
    EXPECT_EQ(looker.animation->pose.matrices[2], kIdentity3);
    EXPECT_EQ(look.headRotation, node(looker, looker.partNodes[kHeadPart]).worldRotation);
    EXPECT_EQ(look.targetPosition, node(target, target.partNodes[kHeadPart]).transformedPosition);
    EXPECT_EQ(look.targetPosition[0], 100.0f);
    // Slots 100 and -1 are out of range and slot 9 has no nodes.
    EXPECT_FALSE(system.prepareHeadLook(4, 100, look));
    EXPECT_FALSE(system.prepareHeadLook(4, -1, look));
    EXPECT_FALSE(system.prepareHeadLook(4, 9, look));  // a slot without nodes
}

TEST_F(PersoNodesTest, RenderFlagsOverTheModel) {
    Perso& p = loadGuard(4);
    const std::int32_t badge = modelNode(p, 7);
    // Hides every node except the pinned Badge.
    system.setModelHiddenUnlessPinned(4, true);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).flags & 2u, 2u);
    EXPECT_EQ(node(p, badge).flags & 2u, 0u);
    EXPECT_EQ(node(p, p.rootNode).flags & 2u, 0u);  // the render root's flag is the pinned bit
    // setModelSkipsRender sets bit 2 on the root; after a second call the Badge carries it too,
    // and false clears the root's again.
    system.setModelSkipsRender(4, true);
    EXPECT_EQ(node(p, p.rootNode).flags & 2u, 2u);
    system.setModelSkipsRender(4, true);
    EXPECT_EQ(node(p, badge).flags & 2u, 2u);
    system.setModelSkipsRender(4, false);
    EXPECT_EQ(node(p, p.rootNode).flags & 2u, 0u);
    // Suppressing render sets bit 0x40, the pinned Badge included.
    system.setModelRenderSuppressed(4, true);
    EXPECT_EQ(node(p, badge).flags & 0x40u, 0x40u);
    system.setModelRenderSuppressed(100, true);

    // Player or not shows in three flag bits on every node.
    loadGuard(5);
    // Activating slot 4 clears the non-player bits on its nodes; activating slot 5 sets them on
    // slot 4's nodes and clears them on slot 5's.
    system.activate(4);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).flags & PersoSystem::kNodeNonPlayer, 0u);
    system.activate(5);
    EXPECT_EQ(node(p, p.partNodes[kHeadPart]).flags & PersoSystem::kNodeNonPlayer, PersoSystem::kNodeNonPlayer);
    EXPECT_EQ(node(slot(5), slot(5).rootNode).flags & PersoSystem::kNodeNonPlayer, 0u);
}

TEST_F(PersoNodesTest, FreedEntryMovesItsCharactersToTheOtherEntry) {
    Perso& attached = loadGuard(4);
    system.setPosition(4, {3, 4, 5}, 0.0f);
    ASSERT_TRUE(system.attach(4));
    Perso& loadedOnly = loadGuard(5);
    system.inUse = {true, true};

    // Entry 0 goes away with entry 1 in use: both characters move to entry 1, but only the
    // attached one is linked into scene 0 there and keeps its world position.
    system.entryFreed(0);
    EXPECT_EQ(attached.entry, 1);
    EXPECT_EQ(attached.targetEntry, 1);
    EXPECT_EQ(attached.state, kPersoAttached);
    ASSERT_TRUE(tree(1).validNode(attached.rootNode));
    EXPECT_TRUE(inSceneRoots(tree(1), 0, attached.rootNode));
    EXPECT_EQ(tree(1).nodes[static_cast<std::size_t>(attached.rootNode)].worldPosition, (std::array<float, 3>{3, 4, 5}));
    // The cache drops entry 0's nodes and remembers the new root for entry 1.
    EXPECT_EQ(attached.nodeCache[0].rootNode, -1);
    EXPECT_EQ(attached.nodeCache[1].rootNode, attached.rootNode);
    EXPECT_EQ(loadedOnly.entry, 1);
    // The loaded-only character has no target entry, so it is not linked into scene 0.
    EXPECT_EQ(loadedOnly.targetEntry, -1);
    EXPECT_FALSE(inSceneRoots(tree(1), 0, loadedOnly.rootNode));

    // With no other entry in use the characters keep their slots without nodes, until
    // reinstallModel puts them into the head entry.
    system.inUse = {false, true};
    // Entry 1 goes away with no other entry in use: the attached character loses its nodes and
    // target but keeps its attached state.
    system.entryFreed(1);
    EXPECT_EQ(attached.rootNode, -1);
    EXPECT_EQ(attached.targetEntry, -1);
    EXPECT_EQ(attached.state, kPersoAttached);
    system.inUse = {true, false};
    // With entry 0 now the only one in use, reinstallModel puts the character there and links it
    // into scene 0.
    system.reinstallModel(4);
    EXPECT_EQ(attached.entry, 0);
    EXPECT_TRUE(tree(0).validNode(attached.rootNode));
    EXPECT_TRUE(inSceneRoots(tree(0), 0, attached.rootNode));
}

TEST_F(PersoNodesTest, PhysicsMoveCarriesTheNodesStateAcross) {
    Perso& p = loadGuard(4);
    system.setPosition(4, {3, 4, 5}, 0.0f);
    const std::array<float, 9> turned = orientationMatrix(0.0f, 30.0f, 0.0f);
    SceneNode& head = node(p, p.partNodes[kHeadPart]);
    // A flag bit, rotation, part matrix and scale are set on the head so the move can be checked
    // to carry each of them.
    head.flags |= 0x4000;
    head.rotation = turned;
    head.partMatrix = orientationMatrix(10.0f, 0.0f, 0.0f);
    head.hasPartMatrix = true;
    head.scale = {2, 2, 2};
    system.inUse = {true, true};
    // Moving to entry 1 builds the nodes there with the head's state, the root's lighting and the
    // world position.
    system.moveModel(4, 1, false, true);
    EXPECT_EQ(p.entry, 1);
    const SceneNode& moved = node(p, p.partNodes[kHeadPart]);
    EXPECT_EQ(moved.flags & 0x4000u, 0x4000u);
    EXPECT_EQ(moved.rotation, turned);
    EXPECT_EQ(moved.partMatrix, orientationMatrix(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(moved.hasPartMatrix);
    EXPECT_EQ(moved.scale, (std::array<float, 3>{2, 2, 2}));
    EXPECT_TRUE(node(p, p.rootNode).objectLighting);
    EXPECT_EQ(node(p, p.rootNode).worldPosition, (std::array<float, 3>{3, 4, 5}));
    // The old tree keeps the nodes, back in their model scene; returning reuses them.
    const std::int32_t oldRoot = p.nodeCache[0].rootNode;
    EXPECT_TRUE(inSceneRoots(tree(0), p.nodeCache[0].modelScene, oldRoot));
    const std::size_t nodesBefore = tree(0).nodes.size();
    // Moving back reuses the cached nodes: entry 0's tree gains no nodes and the old root returns.
    system.moveModel(4, 0, false, true);
    EXPECT_EQ(p.rootNode, oldRoot);
    EXPECT_EQ(tree(0).nodes.size(), nodesBefore);
}

TEST_F(PersoNodesTest, SwapSceneObjectHandsTheCharacterToTheScript) {
    Perso& hero = loadGuard(4);
    ASSERT_TRUE(system.attach(4));
    system.activate(4);
    // The swap runs without a walker.
    hero.control = nullptr;
    hero.velocity = {1, 1, 1};
    hero.pitch = 20.0f;
    // Skipping render hides the nodes before the swap; the swap shows them again except the pinned
    // ones.
    system.setModelSkipsRender(4, true);
    // Area 7 lies in entry 0, where the hero already is.
    system.areaEntries[7] = 0;
    system.boundObject = 42;
    // The object is bound to the root with binding 3, and the bound object 42 becomes the hero's
    // script object in area 7.
    ASSERT_TRUE(system.swapSceneObject(4, 5, 7, 3));
    EXPECT_EQ(system.graphCalls, (Strings{"bind 5 in 7 to node " + std::to_string(hero.rootNode) + " binding 3"}));
    EXPECT_EQ(hero.scriptArea, 7);
    EXPECT_EQ(hero.scriptObject, 42);
    // The hero goes to mode 4 with savedMode 1, and its velocity and pitch are cleared.
    EXPECT_EQ(hero.mode, 4);
    EXPECT_EQ(hero.savedMode, 1);
    EXPECT_EQ(hero.velocity, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hero.pitch, 0.0f);
    EXPECT_EQ(node(hero, hero.partNodes[kHeadPart]).flags & 2u, 0u);
    EXPECT_EQ(node(hero, modelNode(hero, 7)).flags & 2u, 2u);  // pinned nodes stay hidden
    EXPECT_EQ(node(hero, hero.rootNode).flags & 2u, 2u);       // the render root is pinned
    // 42 times 10 from the stubbed instruction count.
    EXPECT_EQ(system.scriptInstructionCount(hero), 420);

    // A second swap stops the first object; a character in another entry moves there.
    Perso& other = loadGuard(5);
    ASSERT_TRUE(system.attach(5));
    other.mode = 1;
    // Area 9 lies in entry 1, so this character is moved there and linked into scene 0.
    system.areaEntries[9] = 1;
    system.inUse = {true, true};
    system.graphCalls.clear();
    ASSERT_TRUE(system.swapSceneObject(5, 6, 9, -1));
    EXPECT_EQ(other.entry, 1);
    EXPECT_TRUE(inSceneRoots(tree(1), 0, other.rootNode));
    EXPECT_EQ(other.mode, 4);
    EXPECT_EQ(other.savedMode, 1);

    system.graphCalls.clear();
    system.boundObject = -1;
    // A bind that returns -1 fails the swap; the hero's earlier object 42 is reset first and its
    // script object is now -1.
    EXPECT_FALSE(system.swapSceneObject(4, 8, 7, 0));
    EXPECT_EQ(system.graphCalls.front(), "reset 42 in 7");
    EXPECT_EQ(hero.scriptObject, -1);

    system.graphCalls.clear();
    hero.scriptArea = 7;
    hero.scriptObject = 3;
    // resetScript resets the object in its area and clears the area, after which the instruction
    // count reads -1.
    system.resetScript(4);
    EXPECT_EQ(system.graphCalls, (Strings{"reset 3 in 7"}));
    EXPECT_EQ(hero.scriptArea, -1);
    EXPECT_EQ(system.scriptInstructionCount(hero), -1);
}

// Both value270 and its raw byte start at 5, so a test can see a successful load overwrite them.
formats::ScenePerso personRecord(std::int16_t id, const std::string& model) {
    formats::ScenePerso record;
    record.id = id;
    record.modelName = model;
    record.value270 = 5;
    record.raw[270] = 5;
    return record;
}

// The slot starts at 77 so a test can tell a slot written by instantiation; the last argument is
// the scenario flag bit that decides attached or only loaded.
formats::SceneSpawn spawnAt(std::int16_t id, std::array<std::int32_t, 3> position, std::int16_t heading, std::uint16_t bit) {
    formats::SceneSpawn spawn;
    spawn.slot = 77;
    spawn.persoId = id;
    spawn.position = position;
    spawn.angle = heading;
    spawn.value = bit;
    return spawn;
}

TEST_F(PersoNodesTest, SpawnsTakeTheLowestFreeSlotsAndLoadTheirCharacters) {
    formats::Area& area = putArea(0, 10);
    // GHOST has no model file, and the scene spawn's id 32 has no record at all.
    area.persos = {personRecord(30, "PLAIN"), personRecord(31, "GHOST")};
    area.spawns = {spawnAt(30, {1, 2, 3}, 90, 5), spawnAt(31, {0, 0, 0}, 0, 6), spawnAt(30, {4, 5, 6}, 0, 6)};
    formats::Scene& scene = putScene(0, 20);
    scene.spawns = {spawnAt(32, {0, 0, 0}, 0, 5)};
    scenario.writeScenarioFlagBit(5, 1);
    // Slot 1 is taken, so the spawns get 0, 2, 3 and 4.
    slots.characterIds[1] = 99;  // taken by someone else
    system.areaEntries[10] = 0;

    // A failed load or a missing record still keeps its slot's id, as 31 and 32 show below.
    system.instantiateSlot(0, 10);
    EXPECT_EQ(area.spawns[0].slot, 0);
    EXPECT_EQ(area.spawns[1].slot, 2);
    EXPECT_EQ(area.spawns[2].slot, 3);
    EXPECT_EQ(scene.spawns[0].slot, 4);
    EXPECT_EQ((std::vector<std::int16_t>(slots.characterIds.begin(), slots.characterIds.begin() + 6)),
              (std::vector<std::int16_t>{30, 99, 31, 30, 32, -1}));
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: GHOST.3DO: PERSOS/GHOST.3DO: not found", "Perso: 32: record not found"}));

    Perso& first = slot(0);
    EXPECT_EQ(first.id, 30);
    // Bit 5 is set in the scenario, so the first spawn is attached; bit 6 is clear, so slot 3 is
    // only loaded, and GHOST's slot 2 stays free.
    EXPECT_EQ(first.state, kPersoAttached);  // its flag bit is set
    EXPECT_EQ(first.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(first.heading, 90.0f);
    EXPECT_EQ(slot(3).state, kPersoLoaded);  // its flag bit is clear
    EXPECT_EQ(slot(2).state, kPersoFree);
    // A loaded record gets -1, both in value270 and as two 0xFF bytes at 270 and 271; GHOST's
    // record keeps 5.
    EXPECT_EQ(area.persos[0].value270, -1);
    EXPECT_EQ(area.persos[0].raw[270], 0xFF);
    EXPECT_EQ(area.persos[0].raw[271], 0xFF);
    EXPECT_EQ(area.persos[1].value270, 5);  // its load failed

    // The player stays through the unload; everyone else goes, and their slots are freed.
    system.activate(3);
    // Every slot but the active slot 3 is unloaded and its id reset to -1; slot 1's 99 belongs to
    // no spawn and stays.
    system.unloadScene(10, 20, true);
    EXPECT_EQ(slot(0).state, kPersoFree);
    EXPECT_EQ(slot(3).state, kPersoLoaded);
    EXPECT_EQ((std::vector<std::int16_t>(slots.characterIds.begin(), slots.characterIds.begin() + 6)),
              (std::vector<std::int16_t>{-1, 99, -1, 30, -1, -1}));
}

TEST_F(PersoNodesTest, SpawnEdgeCases) {
    formats::Area& area = putArea(1, 12);
    area.persos = {personRecord(30, "PLAIN")};
    // The first spawn's flag bit is 60000; the second, id 77, finds no slot left.
    area.spawns = {spawnAt(30, {0, 0, 0}, 0, 60000), spawnAt(77, {0, 0, 0}, 0, 0)};
    system.areaEntries[12] = 0;
    // Slots 1 onward are marked taken, leaving only slot 0 for the first spawn.
    for (std::size_t i = 1; i < slots.characterIds.size(); ++i) slots.characterIds[i] = 1;

    system.instantiate(12, -1, true);
    EXPECT_EQ(area.spawns[0].slot, 0);
    EXPECT_EQ(slot(0).state, kPersoLoaded);  // its flag bit cannot be read: not attached
    // The spawn that found no slot keeps -1 and is reported.
    EXPECT_EQ(area.spawns[1].slot, -1);
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: 77: no free slot"}));

    // Slot numbers from outside: a bad scene slot places nothing, spawns with a slot
    // outside 0..99 unload nothing.
    system.instantiateSlot(2, 12);
    system.instantiateSlot(-1, 12);
    area.spawns[0].slot = 100;
    system.unloadSpawns(area.spawns);
    EXPECT_EQ(slot(0).state, kPersoLoaded);
    // An unknown area and scene add no error; only the no-free-slot report remains.
    system.unloadScene(0xFFFFFFFFu, -1, true);
    EXPECT_EQ(system.errors.size(), 1u);
}

}  // namespace
}  // namespace velmora::game
