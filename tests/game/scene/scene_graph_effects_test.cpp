/*
 * Tests SceneGraphEffects, the bridge through which scene scripts reach the scene graph,
 * characters, audio, effects and physics. The fixture wires a whole session: graph entry 0 plays
 * area 7 with a decor of Door and Lift under it. The game audio holds that area's scene sound
 * bank, read from a script written to a temporary directory. Without a graph the effects fall back
 * to their own tree and neutral answers. Later tests move a door against the player to check
 * refused, melee and pushing moves, then run a scripted path through the graph.
 */
#include "game/scene/scene_graph_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_world.h"
#include "game/characters/perso_system.h"
#include "game/effects/effect_system.h"
#include "game/effects/game_audio.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_scripts.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_builder.h"
#include "vm/tag_vm.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;
using audio::SoundDevice;

// Every script and model lookup returns an error, so only what a test places in the graph or perso
// slots exists.
class NoScripts : public ScxSource {
public:
    ScxResult scx(std::string_view) override { return Error{"no scripts"}; }
};

class NoModels : public PersoModelSource {
public:
    ModelResult model(std::string_view) override { return Error{"no models"}; }
};

constexpr std::uint32_t kArea = 7;

// A session's worth of collaborators around one scene entry of area 7 whose decor has a
// door with a lift under it, and a scene sound bank of one sound for the area.
class SceneGraphEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneGraph::Entry& entry = graph.entries[0];
        entry.state = SceneGraph::kEntryInUse;
        entry.areaId = kArea;
        // Door is the root, and Lift sits under it with an offset of 10 along Y.
        entry.tree = SceneNodeTree(testkit::makeSharedModel({{"Door", -1, 0, {1, 2, 3}}, {"Lift", 0, 0, {}, {0, 10, 0}}}));
        entry.tree.setWorldPosition(0, {1, 2, 3});
        // After propagating, Lift is at {1, 12, 3}: the door's position plus its offset.
        entry.tree.propagatePositions();
        graph.playingArea = static_cast<std::int32_t>(kArea);

        const std::vector<std::uint8_t> script =
            testkit::ScxBuilder().wavTable({{"hum", 1}}, {testkit::wavFile(1, 22050, 8, {128, 128})}).build();
        dir.write("SCPTDATA/S.SCX", script);
        // Loading the bank for area 7 is what lets soundLoaded and playSound find sound 0 through
        // the effects.
        audio.loadSceneSounds(kArea, "S.SCX", formats::parseScx(script).value());
        ASSERT_NE(audio.soundAt(kArea, 0), GameAudio::kNoBuffer);

        // effects keeps the addresses of these members, so it must not be used after the fixture
        // is gone.
        effects.sceneGraph = &graph;
        effects.persos = &persos;
        effects.audio = &audio;
        effects.effectSystem = &effectSystem;
        effects.physics = &physics;
    }

    SceneNodeTree& decor() { return graph.entries[0].tree; }

    // Members are built in declaration order, and several take references to members above them,
    // so that order must be kept.
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    SceneSlots slots{source, world.state, vm, nullptr};
    NoScripts scripts;
    SceneGraph graph{scripts, nullptr};
    NoModels models;
    PersoSystem persos{graph, slots, world.state, models};
    CharacterHost host;
    CharacterUpdater updater{persos, host};
    CollisionWorld collision;
    CharacterPhysics physics{updater, graph, collision};
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    GameAudio audio{files};
    EffectSystem effectSystem;
    SceneGraphEffects effects;
};

TEST(SceneGraphEffectsAlone, FallsBackToItsOwnTreeAndNeutralAnswers) {
    SceneGraphEffects effects;
    // Without a graph, sceneTree is ownTree, and findNode adds an unknown name there once and
    // returns the same index afterwards.
    EXPECT_EQ(effects.sceneTree(), &effects.ownTree);
    EXPECT_EQ(effects.otherSceneTree(), nullptr);
    const int node = effects.findNode("Marker");
    EXPECT_EQ(effects.findNode("Marker"), node);
    EXPECT_EQ(effects.ownTree.nodes.size(), 1u);
    EXPECT_FALSE(effects.moveBlocked("Marker", {1, 0, 0}));
    EXPECT_EQ(effects.persoOfNode(node), nullptr);
    // updateSfx answers true with nothing to update, while the sound queries answer false or -1.
    EXPECT_TRUE(effects.updateSfx(0, node, {}, 10, 1));
    EXPECT_FALSE(effects.soundLoaded(0, 1));
    EXPECT_EQ(effects.playSound(0, false, ""), -1);
    EXPECT_EQ(effects.findActiveSoundVoice(0, ""), -1);
    EXPECT_FALSE(effects.freeSoundVoice(0, ""));
}

TEST_F(SceneGraphEffectsTest, NodesComeFromThePlayingEntry) {
    EXPECT_EQ(effects.sceneTree(), &decor());
    EXPECT_EQ(effects.findNode("Lift"), 1);
    EXPECT_EQ(effects.findNode("Missing"), -1);
    // findNode only looks names up in a scene's tree and never adds to it.
    EXPECT_EQ(decor().nodes.size(), 2u);  // nothing added to the scene
    EXPECT_TRUE(effects.ownTree.nodes.empty());

    // The other entry counts only when it is loaded with nodes and named as the other area.
    SceneGraph::Entry& other = graph.entries[1];
    other.state = SceneGraph::kEntryParked;
    other.areaId = 9;
    // Being parked with area 9 is not enough: the graph must also name 9 as otherArea, and the
    // tree needs nodes.
    EXPECT_EQ(effects.otherSceneTree(), nullptr);
    graph.otherArea = 9;
    EXPECT_EQ(effects.otherSceneTree(), nullptr);  // its tree is empty
    other.tree = SceneNodeTree(testkit::makeSharedModel({{"Lift"}}));
    EXPECT_EQ(effects.otherSceneTree(), &other.tree);

    // An area without an entry falls back to the interpreter's own markers.
    graph.playingArea = 3;
    EXPECT_EQ(effects.sceneTree(), &effects.ownTree);
    // Lift is then added to the empty own tree, so it gets index 0.
    EXPECT_EQ(effects.findNode("Lift"), 0);
}

TEST_F(SceneGraphEffectsTest, SceneSoundsArePlacedAtTheirNodeAndFoundByTheirOwner) {
    EXPECT_TRUE(effects.soundLoaded(0, 1));
    EXPECT_FALSE(effects.soundLoaded(1, 1));

    const int flat = effects.playSound(0, false, "");
    ASSERT_GE(flat, 0);
    // A sound played without a node is not positioned and has owner token 0.
    const SoundDevice::VoiceRecord unplaced = audio.soundDevice.voice(flat);
    EXPECT_NE(unplaced.flags & SoundDevice::kNotPositioned, 0u);
    EXPECT_EQ(unplaced.ownerToken, 0u);

    const int placed = effects.playSound(0, true, "Lift");
    const SoundDevice::VoiceRecord lift = audio.soundDevice.voice(placed);
    EXPECT_EQ(lift.params.position, (Vec3{1, 12, 3}));
    EXPECT_EQ(lift.params.minDistance, 78.0f);
    EXPECT_EQ(lift.params.maxDistance, 1170.0f);
    // The owner token is the area shifted left 16 bits, ORed with the node index plus one: 7 << 16
    // | 2 = 458754 for Lift at index 1, and | 1 for Door.
    EXPECT_EQ(lift.ownerToken, (kArea << 16) | 2u);
    EXPECT_NE(lift.flags & SoundDevice::kLoop, 0u);

    const int synced = effects.playSyncSound(0, false, "Door");
    const SoundDevice::VoiceRecord door = audio.soundDevice.voice(synced);
    // The sync variant on Door gets a range of 0 to 30, where the placed Lift sound got 78 to
    // 1170.
    EXPECT_EQ(door.params.minDistance, 0.0f);
    EXPECT_EQ(door.params.maxDistance, 30.0f);
    EXPECT_EQ(door.ownerToken, (kArea << 16) | 1u);

    // Voices are found by sound and owner node, and an empty name finds the unplaced voice.
    EXPECT_EQ(effects.findActiveSoundVoice(0, "Lift"), placed);
    EXPECT_EQ(effects.findActiveSoundVoice(0, ""), flat);
    EXPECT_TRUE(effects.freeSoundVoice(placed, "Lift"));
    EXPECT_EQ(effects.findActiveSoundVoice(0, "Lift"), -1);
    // Freeing a voice already freed returns false.
    EXPECT_FALSE(effects.freeSoundVoice(placed, "Lift"));

    EXPECT_EQ(effects.playSound(0, false, "Missing"), -1);
    EXPECT_EQ(effects.playSound(4, false, ""), -1);  // no such sound in the bank
}

TEST_F(SceneGraphEffectsTest, CharactersAreFoundByTheirRootNodeInThePlayingEntry) {
    Perso& perso = persos.persos[5];
    perso.state = kPersoLoaded;
    perso.entry = 0;
    perso.rootNode = 1;
    // The perso is found by its root node only while its entry is the playing entry 0.
    EXPECT_EQ(effects.persoOfNode(1), &perso);
    EXPECT_EQ(effects.persoOfNode(0), nullptr);
    perso.entry = 1;
    EXPECT_EQ(effects.persoOfNode(1), nullptr);
}

TEST_F(SceneGraphEffectsTest, AMovedCharacterTakesItsCollisionBodyAlongUnlessItIsThePlayer) {
    Perso& perso = persos.persos[5];
    perso.staticBodyIndex = 3;
    perso.position = {4, 5, 6};
    effects.persoMoved(perso);
    // The static collision body at staticBodyIndex follows the perso to its new position.
    EXPECT_EQ(persos.bodies.entries[3].position, (Vec3{4, 5, 6}));

    persos.playerSlot = 5;
    perso.position = {7, 8, 9};
    effects.persoMoved(perso);
    // As the player, the perso leaves its body where it was.
    EXPECT_EQ(persos.bodies.entries[3].position, (Vec3{4, 5, 6}));
}

TEST_F(SceneGraphEffectsTest, AMoveThatHitsNothingLeavesThePlayerWhereItWas) {
    EXPECT_FALSE(effects.moveBlocked("Door", {1, 0, 0}));  // no player
    Perso& player = persos.persos[0];
    player.state = kPersoAttached;
    player.entry = 0;
    player.rootNode = 1;
    player.position = {5, 5, 5};
    persos.playerSlot = 0;
    decor().nodes[0].flags |= 0x40;
    // Neither this move nor a move of a missing node is blocked; the door keeps its 0x40 flag and
    // nothing is counted.
    EXPECT_FALSE(effects.moveBlocked("Door", {1, 0, 0}));
    EXPECT_FALSE(effects.moveBlocked("Missing", {1, 0, 0}));
    EXPECT_EQ(player.position, (Vec3{5, 5, 5}));
    EXPECT_EQ(decor().nodes[0].flags & 0x40, 0x40u);
    EXPECT_EQ(effects.blockedMoves, 0u);
}

// The door is a wall 50 inches along +X, facing the player at x 30; moving it by -20 runs
// it into the player's capsule (radius 12) after 8 inches.
class MovingObjectTest : public SceneGraphEffectsTest {
protected:
    // secondFlags sets how the door behaves on contact: 0 blocks it, 0x8 calls the melee hook and
    // 0x100 pushes the player, as the tests below check.
    void placeDoor(std::uint32_t secondFlags) {
        testkit::ModelBuilder door;
        const int node = door.node({"Door"});
        door.quad(node, {{{50, 0, 50}, {50, 0, -50}, {50, -100, -50}, {50, -100, 50}}});
        door.secondFlags(node, secondFlags);
        // The door model replaces the decor, and the character model becomes a second scene of the
        // same tree, whose base node is the player's root.
        decor() = SceneNodeTree(door.shared());
        const std::int32_t scene = decor().addScene(testkit::characterModelBuilder(12.0f).shared());
        const std::int32_t root = decor().sceneBase[static_cast<std::size_t>(scene)];
        Perso& player = persos.persos[0];
        player.state = kPersoAttached;
        player.entry = 0;
        player.rootNode = root;
        player.model = decor().models[static_cast<std::size_t>(scene)];
        // At x 30 with radius 12 the capsule's edge is at 42, 8 short of the door at 50.
        player.position = {30, 0, 0};
        decor().setWorldPosition(root, player.position);
        persos.playerSlot = 0;
    }
    Perso& player() { return persos.persos[0]; }
};

TEST_F(MovingObjectTest, AnObjectRunningIntoThePlayerIsRefusedAndCounted) {
    placeDoor(0);
    EXPECT_FALSE(effects.moveBlocked("Door", {20, 0, 0}));  // moving away
    EXPECT_EQ(effects.blockedMoves, 0u);
    EXPECT_TRUE(effects.moveBlocked("Door", {-20, 0, 0}));
    EXPECT_TRUE(effects.moveBlocked("Door", {-20, 0, 0}));
    EXPECT_EQ(effects.blockedMoves, 2u);
    // A refused move changes neither the player nor its node.
    EXPECT_EQ(player().position, (Vec3{30, 0, 0}));
    EXPECT_EQ(persos.nodePosition(0), (Vec3{30, 0, 0}));
    // The contact the physics recorded is the door, node 0 of the decor.
    EXPECT_EQ(physics.queries.lastContact, (ObjectRef{&decor(), 0, 0}));

    // A door hidden from collision still meets the player, and stays hidden.
    decor().nodes[0].flags |= 0x40;
    EXPECT_TRUE(effects.moveBlocked("Door", {-20, 0, 0}));
    EXPECT_EQ(decor().nodes[0].flags & 0x40, 0x40u);
    EXPECT_EQ(effects.blockedMoves, 3u);
}

TEST_F(MovingObjectTest, ThePhysicsMovesTheCharacterAndItsNodeAlongTheCollision) {
    placeDoor(0);
    collision.trees.push_back(&decor());
    std::array<float, 3> push{};
    // Moving +20 toward the door stops at 37, one inch short of the 8-inch contact, and push[0]
    // holds 7 - 20 = -13.
    EXPECT_EQ(physics.resolveCharacterCollision(player(), {20, 0, 0}, push, 1, 1, nullptr), 1);
    EXPECT_NEAR(player().position[0], 37.0f, 1e-4f);
    EXPECT_NEAR(persos.nodePosition(0)[0], 37.0f, 1e-4f);
    EXPECT_NEAR(push[0], -13.0f, 1e-4f);
    // Only the decor's own nodes collide: the character's nodes in the same tree do not.
    EXPECT_EQ(physics.resolveCharacterCollision(player(), {-20, 0, 0}, push, 1, 1, nullptr), 0);
    // Moving away by -20 meets nothing, so the full move from 37 lands at 17.
    EXPECT_NEAR(player().position[0], 17.0f, 1e-4f);
}

TEST_F(MovingObjectTest, AnObjectThatHitsThePlayerCallsTheMeleeHook) {
    placeDoor(0x8);
    std::vector<std::array<float, 5>> calls;
    effects.objectHitsPlayer = [&](int slot, int damage, const float* move) {
        calls.push_back({static_cast<float>(slot), static_cast<float>(damage), move[0], move[1], move[2]});
        return 0;
    };
    EXPECT_FALSE(effects.moveBlocked("Door", {-20, 0, 0}));
    ASSERT_EQ(calls.size(), 1u);
    // The hook receives slot 0, damage -1 and the door's move {-20, 0, 0}.
    EXPECT_EQ(calls[0], (std::array<float, 5>{0, -1, -20, 0, 0}));
    EXPECT_EQ(effects.blockedMoves, 0u);
    // A hit passed to the hook is neither refused nor counted, and the player stays put.
    EXPECT_EQ(player().position, (Vec3{30, 0, 0}));
}

TEST_F(MovingObjectTest, AnObjectThatPushesThePlayerMovesItByTheAbsorbedPart) {
    placeDoor(0x100);
    EXPECT_FALSE(effects.moveBlocked("Door", {-20, 0, 0}));
    // The player could back off 7 inches (one short of the contact); the other 13 push it.
    EXPECT_NEAR(player().position[0], 17.0f, 1e-4f);
    // previousPosition is moved along with position.
    EXPECT_EQ(player().previousPosition, player().position);
    EXPECT_NEAR(persos.nodePosition(0)[0], 17.0f, 1e-4f);
    EXPECT_EQ(effects.blockedMoves, 0u);
}

TEST_F(SceneGraphEffectsTest, AnimatedObjectPartsAreLocatedByTheirModelNodeId) {
    auto model = std::make_shared<formats::ThreeDoModel>(
        testkit::makeModel({{"Body", -1, 0, {10, 0, 0}}, {"Arm", 0, 0, {}, {0, 0, 2}}}));
    model->nodes[0].id = 1;
    model->nodes[1].id = 2;
    SceneNodeTree tree{std::shared_ptr<const formats::ThreeDoModel>(model)};
    // A quarter turn about Y carries the arm's offset along Z over to X.
    tree.setRotation(0, {0, 0, -1, 0, 1, 0, 1, 0, 0});
    Vec3 at{};
    // locateNode searches the subtree of the given object node for a model node id, writes that
    // node's world position and returns the id.
    EXPECT_EQ(SceneGraphEffects::locateNode(tree, 0, 1, at), 1);
    EXPECT_EQ(at, (Vec3{10, 0, 0}));
    EXPECT_EQ(SceneGraphEffects::locateNode(tree, 0, 2, at), 2);
    // The arm's offset {0, 0, 2} turned a quarter about Y becomes {2, 0, 0}, so the arm sits at 10
    // + 2 = 12 along X.
    EXPECT_EQ(at, (Vec3{12, 0, 0}));
    at = {-1, -1, -1};
    EXPECT_EQ(SceneGraphEffects::locateNode(tree, 0, 3, at), 0);
    // On a miss it returns 0 and leaves the output as it was.
    EXPECT_EQ(at, (Vec3{-1, -1, -1}));
    EXPECT_EQ(SceneGraphEffects::locateNode(tree, 1, 1, at), 0);  // only the object's own subtree

    EXPECT_TRUE(effects.updateSfx(0, 0, {1, 2, 3}, 10, 1));
    effects.effectSystem = nullptr;
    // updateSfx still answers true with no effect system.
    EXPECT_TRUE(effects.updateSfx(0, 0, {1, 2, 3}, 10, 1));
}

// The session's wiring: the graph plays its entry's script through the interpreter, which
// reaches the entry's decor through the effects.
TEST_F(SceneGraphEffectsTest, TheGraphPlaysAnEntrysScriptOnItsOwnDecor) {
    SceneScripts interpreter(&effects);
    // The graph calls the interpreter as its handler, and the interpreter reaches the decor
    // through effects.
    graph.handlers = &interpreter;
    testkit::ScxBuilder::Object object;
    object.name = "Lift";
    object.id = 12;
    object.objectNames = {"Lift"};
    object.steps.push_back({SceneScripts::kMove, 0, 0, -1, 1, 0});
    const std::vector<std::uint32_t> words = {0, 0, 0, 1, 0, 0, std::bit_cast<std::uint32_t>(4.0f), 0, 0, 0, 0, 0, 0, 0, 0};
    // The path's two keys hold the positions {0, 0, 0} and {0, -40, 0}.
    testkit::ScxBuilder::Path up{"up", 4, {{0, {0, 0, 0}, {1, 0, 0, 0}}, {4, {0, -40, 0}, {1, 0, 0, 0}}}};
    graph.entries[0].scx = formats::parseScx(testkit::ScxBuilder()
                                                 .pathTable({{"up", 4}}, {{up}})
                                                 .objectTable({object}, words)
                                                 .build())
                               .value();
    graph.entries[0].decorReady = true;  // the graph brings the decor's positions up to date
    graph.activateSceneObject(12, static_cast<std::int32_t>(kArea), -1, 0);
    // Five updates of 1.0 carry the object past the path's last key, after which it is no longer
    // active.
    for (int step = 0; step < 5; ++step) graph.update(1.0f);
    // Lift, node 1 of the decor, ends at the last key's position.
    EXPECT_EQ(decor().nodes[1].worldPosition, (Vec3{0, -40, 0}));
    EXPECT_EQ(graph.entries[0].scx->objects[0].active, 0);
    EXPECT_TRUE(interpreter.errors.empty());
    // The own tree stayed empty, so the object's node was found in the decor.
    EXPECT_TRUE(effects.ownTree.nodes.empty());
}

}  // namespace
}  // namespace velmora::game
