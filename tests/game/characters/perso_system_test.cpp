/*
 * Tests for PersoSystem, the table of character slots and the single player role, run against the
 * state that PersoSystemFixture provides (system, scenario, slots, graph and the
 * loaded/slot/putArea/putScene helpers). Record lookups go first to the active record in the
 * scenario and then to the areas and scenes of the loaded slots. Activating a slot moves the
 * player role, together with its grid row, mover body, render index and control host. Placement,
 * attach/detach, unload, entry freeing and the speech pose each change a slot's fields and its
 * collision bodies in ways these tests pin down. The last fixture uses a CharacterUpdater as the
 * CharacterGlobals that triggerPersoBankMove reads and updates over two calls.
 */
#include "game/characters/perso_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/script/scene_polygon_grid.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;
using Strings = std::vector<std::string>;

class PersoSystemTest : public ::testing::Test, protected testfix::PersoSystemFixture {
protected:
    // True when any collision entry carries this id. In these tests a slot's body and grid owner
    // use the slot number plus one as their id, so slot 3 shows up as 4.
    bool bodyHeld(std::int32_t id) const {
        return std::any_of(system.bodies.entries.begin(), system.bodies.entries.end(),
                           [id](const CollisionEntries::Entry& e) { return e.id == id; });
    }
};

TEST_F(PersoSystemTest, StartsEmpty) {
    EXPECT_EQ(system.playerSlot, -1);
    EXPECT_EQ(system.speechSlot, -1);
    EXPECT_EQ(system.zoneGrid, nullptr);
    // A fresh system already has 320 collision entries and 8 mover places, even though no slot is
    // in use.
    EXPECT_EQ(system.bodies.entries.size(), 320u);
    EXPECT_EQ(system.bodies.movers.size(), 8u);
    for (const Perso& p : system.persos) {
        EXPECT_EQ(p.id, -1);
        EXPECT_EQ(p.state, kPersoFree);
        EXPECT_EQ(p.rootNode, -1);
        EXPECT_EQ(p.orientation, kIdentity3);
        EXPECT_EQ(p.heldObject, -1);
        EXPECT_EQ(p.scriptObject, -1);
    }
    // slotOf goes by address: an element of persos gives its index, and a Perso outside the array
    // gives -1.
    EXPECT_EQ(system.slotOf(system.persos[42]), 42);
    Perso stranger;
    EXPECT_EQ(system.slotOf(stranger), -1);
    EXPECT_EQ(system.player(), nullptr);
}

TEST_F(PersoSystemTest, ActiveRecordBytesAndDecodedCopy) {
    // Both -1 and the scenario's active id resolve to the same 276-byte active record, which lives
    // in the scenario's own storage.
    const std::span<std::uint8_t> byMinusOne = system.ficheBytes(-1);
    const std::span<std::uint8_t> byId = system.ficheBytes(static_cast<std::int16_t>(scenario.activePersoId()));
    ASSERT_EQ(byMinusOne.size(), 276u);
    EXPECT_EQ(byMinusOne.data(), scenario.activePersoRecord().data());
    EXPECT_EQ(byId.data(), byMinusOne.data());

    // Writes go to the live state; the decoded copy is refreshed by each lookup.
    std::memcpy(byMinusOne.data() + 8, "HEROS", 5);
    // findFiche gives a decoded copy of the active record, so only bytes written before the lookup
    // are visible in it.
    const formats::ScenePerso* first = system.findFiche(-1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->raw[8], 'H');
    byMinusOne[8] = 'Z';
    const formats::ScenePerso* second = system.findFicheConst(static_cast<std::int16_t>(scenario.activePersoId()));
    // A second lookup hands back the same copy object with its bytes refreshed, so 'Z' written
    // after the first lookup shows through both pointers.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->raw[8], 'Z');

    // No scene record is loaded: other ids find nothing.
    EXPECT_TRUE(system.ficheBytes(77).empty());
    EXPECT_EQ(system.findFiche(77), nullptr);
}

// Checks the search order and the storage that non-active records come from. Id 31 sits in slot
// 1's area as 0xAB and in slot 0's scene as 0xCD.
TEST_F(PersoSystemTest, RecordsOfTheLoadedSlots) {
    formats::ScenePerso guard;
    guard.id = 31;
    guard.raw[0] = 0xAB;
    formats::ScenePerso other = guard;
    other.raw[0] = 0xCD;
    putArea(1, 12).persos = {guard};
    putScene(0, 20).persos = {other, [] {
                                  formats::ScenePerso p;
                                  p.id = 32;
                                  return p;
                              }()};
    // Slot 0 needs an area before its scene can be searched; this area holds no persos, so the
    // search falls through to the scene.
    putArea(0, 10);

    // Slot 0 (its area, then its scene) comes before slot 1.
    ASSERT_NE(system.findFiche(31), nullptr);
    // 0xCD wins because slot 0's scene is searched before slot 1's area.
    EXPECT_EQ(system.findFiche(31)->raw[0], 0xCD);
    // Scene records are returned in place rather than as copies, as the pointer equality shows.
    EXPECT_EQ(system.findFiche(32), &slots.slots[0].scene->persos[1]);
    std::span<std::uint8_t> bytes = system.ficheBytes(31);
    ASSERT_EQ(bytes.size(), 276u);
    // Writing through the span changes the scene's own record.
    bytes[1] = 7;
    EXPECT_EQ(slots.slots[0].scene->persos[0].raw[1], 7);

    // A slot counts only with an area; its scene only with a scene id.
    slots.slots[0].areaId = -1;
    // With slot 0 dropped, id 31 comes from slot 1's area (0xAB), and id 32, which only exists in
    // slot 0's scene, is not found.
    EXPECT_EQ(system.findFiche(31)->raw[0], 0xAB);
    EXPECT_EQ(system.findFiche(32), nullptr);
    slots.slots[0].areaId = 10;
    // With the area restored and the scene id cleared, only the scene stops counting.
    slots.slots[0].sceneId = -1;
    EXPECT_EQ(system.findFiche(32), nullptr);
    EXPECT_EQ(system.findFicheConst(33), nullptr);
}

// findByHandle matches entry and root node only among slots that are not free.
TEST_F(PersoSystemTest, FindByHandleSkipsFreeSlots) {
    slot(2).entry = 1;
    slot(2).rootNode = 40;  // free: does not count
    Perso& a = loaded(5);
    a.entry = 1;
    a.rootNode = 40;
    Perso& b = loaded(9, kPersoAttached);
    b.entry = 1;
    b.rootNode = 40;
    // Slots 5 and 9 both match; the lower slot is returned.
    EXPECT_EQ(system.findByHandle(1, 40), 5);
    // A different entry, or a root node of -1, finds nothing.
    EXPECT_EQ(system.findByHandle(0, 40), -1);
    EXPECT_EQ(system.findByHandle(1, -1), -1);
}

// Covers what moves with the player role when it passes to another slot and when it is cleared.
TEST_F(PersoSystemTest, ActivateMovesThePlayerRoleGridRowAndBodies) {
    ScenePolygonGrid grid(256, 1);
    system.zoneGrid = &grid;
    Perso& other = loaded(1, kPersoAttached);
    other.renderIndex = 0;
    Perso& first = loaded(3, kPersoAttached);
    // The static body is created with id 4, slot 3's id, so the test can see it leave the
    // collision entries.
    first.staticBodyIndex = static_cast<std::int16_t>(system.bodies.addStatic(4, {1, 2, 3}));
    first.scriptArea = 7;
    first.scriptObject = 2;

    system.activate(3);
    EXPECT_EQ(system.playerSlot, 3);
    EXPECT_EQ(system.player(), &first);
    EXPECT_EQ(first.mode, 1);
    // The player takes grid row 0 and writes its id (4) as the owner of that row.
    EXPECT_EQ(first.zoneOwner, 0);
    EXPECT_EQ(grid.owners[0].id, 4u);
    // Activation removes the static body and registers the same id as mover 0.
    EXPECT_EQ(first.staticBodyIndex, -1);
    EXPECT_FALSE(bodyHeld(4));
    EXPECT_EQ(first.bodyIndex, 0);
    EXPECT_EQ(system.bodies.movers[0], 4);
    // The render index is the smallest number that no other in-use slot holds.
    EXPECT_EQ(first.renderIndex, 1);  // 0 is taken by slot 1
    EXPECT_EQ(first.scriptArea, -1);
    EXPECT_EQ(first.scriptObject, -1);

    // A walker on the player goes with the player role.
    CharacterHost host;
    CharacterUpdater updater(system, host);
    // A control host on the player is dropped when the role moves on.
    first.controlSlot = 3;
    first.controlHost = std::make_unique<PersoControlHost>(updater, 3);
    Perso& second = loaded(5);
    system.activate(5);
    EXPECT_EQ(system.playerSlot, 5);
    // The old player goes back to mode 0 and keeps its attached state, but loses its row, control,
    // mover body and render index.
    EXPECT_EQ(first.mode, 0);
    EXPECT_EQ(first.state, kPersoAttached);
    EXPECT_EQ(first.zoneOwner, -1);
    EXPECT_EQ(first.controlSlot, -1);
    EXPECT_EQ(first.controlHost, nullptr);
    EXPECT_EQ(first.bodyIndex, -1);
    EXPECT_EQ(first.renderIndex, -1);
    EXPECT_EQ(second.zoneOwner, 0);
    // Slot 5 reuses row 0 and mover 0 under its own id, 6.
    EXPECT_EQ(grid.owners[0].id, 6u);
    EXPECT_EQ(system.bodies.movers[0], 6);
    EXPECT_EQ(second.mode, 1);

    // Activating -1 ends the role: the row owner and all 8 movers return to 0, and the slot stays
    // loaded.
    system.activate(-1);
    EXPECT_EQ(system.playerSlot, -1);
    EXPECT_EQ(grid.owners[0].id, 0u);
    EXPECT_EQ(second.mode, 0);
    EXPECT_EQ(second.state, kPersoLoaded);
    EXPECT_EQ(std::count(system.bodies.movers.begin(), system.bodies.movers.end(), 0), 8);
}

// An activation that is refused still ends the current player role and frees its grid row.
TEST_F(PersoSystemTest, ActivateRefusesFreeAndOutOfRangeSlots) {
    ScenePolygonGrid grid(4, 1);
    system.zoneGrid = &grid;
    loaded(0);
    system.activate(0);
    // 100 and 150 are past the end of the table, and -7 is negative.
    for (std::int32_t bad : {50, 100, 150, -7}) {
        system.activate(bad);  // 50 is free
        EXPECT_EQ(system.playerSlot, -1) << bad;
        EXPECT_EQ(grid.owners[0].id, 0u) << bad;
    }

    // Without a grid no row is taken.
    system.zoneGrid = nullptr;
    system.activate(0);
    EXPECT_EQ(system.playerSlot, 0);
    EXPECT_EQ(slot(0).zoneOwner, -1);
}

// setPosition and placeAtPosition treat the player differently from other slots; resetMovement
// puts the player back at the origin.
TEST_F(PersoSystemTest, PlacementOfPlayerAndOthers) {
    Perso& other = loaded(2, kPersoAttached);
    other.staticBodyIndex = static_cast<std::int16_t>(system.bodies.addStatic(3, {0, 0, 0}));
    other.velocity = {1, 2, 3};
    other.pitch = 10.0f;
    other.sphereMaxY = 30.0f;
    Perso& hero = loaded(4, kPersoAttached);
    system.activate(4);
    hero.velocity = {1, 2, 3};
    hero.pitch = 10.0f;
    hero.airState = 2;
    hero.fallDistance = 5.0f;
    hero.maxDrop = 6.0f;

    system.setPosition(2, {10, 20, 30}, 45.0f);
    EXPECT_EQ(other.position, (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(other.previousPosition, other.position);
    EXPECT_EQ(other.lastFloorHeight, kNoHeight);
    EXPECT_EQ(other.heading, 45.0f);
    // The static body moves with the character.
    EXPECT_EQ(system.bodies.entries[static_cast<std::size_t>(other.staticBodyIndex)].position, other.position);
    EXPECT_EQ(other.velocity, (std::array<float, 3>{1, 2, 3}));  // only the player stops
    // The orientation is rebuilt from the current pitch (10) and the new heading (45), with roll
    // 0.
    EXPECT_EQ(other.orientation, orientationMatrix(10.0f, 45.0f, 0.0f));

    system.setPosition(4, {-1, -2, -3}, 90.0f);
    EXPECT_EQ(hero.position, (std::array<float, 3>{-1, -2, -3}));
    // For the player, velocity, pitch, air state, fall distance and max drop are all zeroed, so
    // the orientation uses pitch 0.
    EXPECT_EQ(hero.velocity, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hero.pitch, 0.0f);
    EXPECT_EQ(hero.airState, 0);
    EXPECT_EQ(hero.fallDistance, 0.0f);
    EXPECT_EQ(hero.maxDrop, 0.0f);
    EXPECT_EQ(hero.orientation, orientationMatrix(0.0f, 90.0f, 0.0f));

    // The given point is where the feet go.
    system.placeAtPosition(2, {10, 100, 30}, 180.0f);
    // The feet go to y 100, so the centre sits at 100 minus sphereMaxY 30, which gives 70.
    EXPECT_EQ(other.position, (std::array<float, 3>{10, 70, 30}));
    EXPECT_EQ(other.previousPosition, other.position);
    EXPECT_EQ(system.bodies.entries[static_cast<std::size_t>(other.staticBodyIndex)].position, other.position);
    EXPECT_EQ(other.heading, 180.0f);

    // Without a root node the movement resets to the origin.
    hero.velocity = {4, 4, 4};
    hero.pitch = 33.0f;
    hero.lastFloorHeight = 1.0f;
    system.resetMovement(4);
    // Pitch was set to 33, yet the orientation comes back with pitch 0 and the heading of 90 from
    // the earlier setPosition.
    EXPECT_EQ(hero.position, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hero.velocity, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hero.lastFloorHeight, kNoHeight);
    EXPECT_EQ(hero.orientation, orientationMatrix(0.0f, 90.0f, 0.0f));

    // No expectation follows: for slots -1 and 100 these calls must simply return.
    for (std::int32_t bad : {-1, 100}) {
        system.setPosition(bad, {1, 1, 1}, 0.0f);
        system.placeAtPosition(bad, {1, 1, 1}, 0.0f);
        system.resetMovement(bad);
    }
}

TEST_F(PersoSystemTest, AttachAndDetachKeepTheStaticBody) {
    Perso& p = loaded(6);
    // Attaching needs a root node, and a refusal registers no body.
    EXPECT_FALSE(system.attach(6));  // no root node
    EXPECT_FALSE(bodyHeld(7));

    SceneNodeTree& tree = graph.entries[0].tree;
    while (tree.nodes.size() < 13) tree.add("n", -1);
    p.entry = 0;
    p.rootNode = 12;
    p.modelScene = 0;
    p.targetEntry = 0;
    p.position = {5, 6, 7};
    // A successful attach sets the attached state, registers body 7 at the character's position
    // and reports no error.
    ASSERT_TRUE(system.attach(6));
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_TRUE(bodyHeld(7));
    EXPECT_EQ(system.bodies.entries[static_cast<std::size_t>(p.staticBodyIndex)].position, p.position);
    EXPECT_TRUE(system.errors.empty());

    // Detaching returns the slot to loaded and removes its static body.
    system.detachFromScene(6);
    EXPECT_EQ(p.state, kPersoLoaded);
    EXPECT_EQ(p.staticBodyIndex, -1);
    EXPECT_FALSE(bodyHeld(7));

    // A target entry other than the model's is reported; the model's entry is used.
    p.targetEntry = 1;
    ASSERT_TRUE(system.attach(6));
    EXPECT_EQ(p.targetEntry, 0);
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: 6: target scene is not its model's"}));

    // Out-of-range slots are refused, and detaching slot -1 is ignored.
    EXPECT_FALSE(system.attach(100));
    EXPECT_FALSE(system.attach(-1));
    system.detachFromScene(-1);
}

TEST_F(PersoSystemTest, UnloadEndsThePlayerAndEmptiesTheSlot) {
    ScenePolygonGrid grid(4, 1);
    system.zoneGrid = &grid;
    Perso& p = loaded(8, kPersoAttached);
    p.staticBodyIndex = static_cast<std::int16_t>(system.bodies.addStatic(9, {0, 0, 0}));
    Perso& hero = loaded(9, kPersoAttached);
    system.activate(9);
    hero.animation = std::make_unique<AnimationState>(*hero.model);

    // Unloading an ordinary slot removes its body (id 9) and clears id, model and state.
    system.unload(8);
    EXPECT_FALSE(bodyHeld(9));
    EXPECT_EQ(p.state, kPersoFree);
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.model, nullptr);

    // Unloading the player ends the role, frees the grid row and releases the animation, which
    // leaves no collision entry in use.
    system.unload(9);
    EXPECT_EQ(system.playerSlot, -1);
    EXPECT_EQ(grid.owners[0].id, 0u);
    EXPECT_EQ(hero.animation, nullptr);
    EXPECT_EQ(system.bodies.used, 0);
    system.unload(100);
}

// Every refused case returns false with one message; slots out of range, free and without a root
// node all get the same wording.
TEST_F(PersoSystemTest, SwapSceneObjectReportsWhatItCannotDo) {
    loaded(3);  // no root node
    const struct {
        std::int32_t slot;
        const char* message;
    } refused[] = {
        {150, "SwapSceneObject: character in slot 150 is not loaded"},
        {-2, "SwapSceneObject: character in slot -2 is not loaded"},
        {20, "SwapSceneObject: character in slot 20 is not loaded"},
        {3, "SwapSceneObject: character in slot 3 is not loaded"},
    };
    for (const auto& c : refused) {
        system.errors.clear();
        EXPECT_FALSE(system.swapSceneObject(c.slot, 4, 7, -1));
        EXPECT_EQ(system.errors.texts(), (Strings{c.message}));
    }

    // With nodes but no scene entry for the area, the script object is still stopped.
    Perso& p = slot(3);
    p.entry = 0;
    p.rootNode = 2;
    p.scriptArea = 9;
    p.scriptObject = 1;
    system.errors.clear();
    EXPECT_FALSE(system.swapSceneObject(3, 4, 7, 2));
    EXPECT_EQ(system.errors.texts(), (Strings{"SwapSceneObject: no scene for area 7 (character 3's model is in entry 0's node pool)"}));
    EXPECT_EQ(p.scriptArea, -1);
    EXPECT_EQ(p.scriptObject, -1);
    EXPECT_EQ(p.mode, 0);
}

// Freeing entry 1 clears only what refers to it. A slot living in entry 1 loses its nodes but
// keeps its attached state; a slot in entry 0 keeps its root and drops only its target and cached
// nodes for entry 1.
TEST_F(PersoSystemTest, EntryFreedForgetsItsNodes) {
    Perso& inFreed = loaded(1, kPersoAttached);
    inFreed.entry = 1;
    inFreed.rootNode = 30;
    inFreed.modelScene = 2;
    inFreed.partNodes[kHeadPart] = 31;
    inFreed.targetEntry = 1;
    inFreed.nodeCache[1].rootNode = 30;
    inFreed.nodeCache[0].rootNode = 8;
    Perso& elsewhere = loaded(2);
    elsewhere.entry = 0;
    elsewhere.rootNode = 4;
    elsewhere.targetEntry = 1;
    elsewhere.nodeCache[1].rootNode = 44;

    system.entryFreed(1);
    EXPECT_EQ(inFreed.rootNode, -1);
    EXPECT_EQ(inFreed.modelScene, -1);
    EXPECT_EQ(inFreed.partNodes[kHeadPart], -1);
    EXPECT_EQ(inFreed.targetEntry, -1);
    EXPECT_EQ(inFreed.state, kPersoAttached);
    EXPECT_EQ(inFreed.nodeCache[1].rootNode, -1);
    // The cache for entry 0 is untouched.
    EXPECT_EQ(inFreed.nodeCache[0].rootNode, 8);
    EXPECT_EQ(elsewhere.rootNode, 4);
    EXPECT_EQ(elsewhere.targetEntry, -1);
    EXPECT_EQ(elsewhere.nodeCache[1].rootNode, -1);
}

// The model's tracks 10 and 11 map to bones 0 and 1, and the bank has a track only for 11.
TEST_F(PersoSystemTest, SpeechPoseKeepsTheLastMouthShape) {
    auto model = testfix::modelWithTracks({10, 11});
    Perso& speaker = loaded(4);
    speaker.animation = std::make_unique<AnimationState>(*model);
    auto bank = std::make_shared<formats::AnimBank>();
    bank->frameCount = 2;
    bank->tracks.push_back(testfix::track(11, 3));

    const std::array<float, 9> body = orientationMatrix(0.0f, 20.0f, 0.0f);
    speaker.animation->pose.matrices[0] = body;
    // While the bank is set, bone 1 stays at identity.
    system.setSpeechPose(4, bank);
    EXPECT_EQ(system.speechSlot, 4);
    EXPECT_EQ(system.speechBank, bank);
    EXPECT_EQ(speaker.animation->pose.matrices[1], kIdentity3);

    // Clearing the bank writes its last pose for bone 1, the yTurn(1) rotation built by the
    // fixture, and drops the slot and bank.
    system.setSpeechPose(4, nullptr);
    EXPECT_EQ(system.speechSlot, -1);
    EXPECT_EQ(system.speechBank, nullptr);
    EXPECT_EQ(speaker.animation->pose.matrices[1], quaternionToMatrix(testfix::yTurn(1)));
    EXPECT_EQ(speaker.animation->pose.matrices[0], body);  // a bone the bank has no track for
}

// Each refusal appends one message, in call order. Slot 3 is within range, so it fails only on the
// entry of -1.
TEST_F(PersoSystemTest, LoadRefusals) {
    EXPECT_FALSE(system.load(100, "GUARD.3DO", 0));
    EXPECT_FALSE(system.load(-1, "GUARD.3DO", 0));
    EXPECT_FALSE(system.load(3, "GUARD.3DO", -1));
    EXPECT_EQ(system.errors.texts(), (Strings{"Perso: slot 100 out of range", "Perso: slot -1 out of range",
                                      "Perso: GUARD.3DO: no scene entry to receive the model"}));
}

// addRenderMesh returns the smallest number that no non-free slot uses: 0 on an empty table, and 1
// when 0 and 2 are taken.
TEST_F(PersoSystemTest, RenderMeshNumbersAreTheSmallestFree) {
    EXPECT_EQ(system.addRenderMesh(), 0);
    loaded(10).renderIndex = 0;
    loaded(11).renderIndex = 2;
    slot(12).renderIndex = 1;  // a free slot's number does not count
    EXPECT_EQ(system.addRenderMesh(), 1);
}

// Sets up a player that can run a move: slot 2 is attached and activated with an animation, a move
// graph with tables 100 and 150, and a control host and control. The CharacterUpdater doubles as
// the globals.
class BankMoveTest : public PersoSystemTest {
protected:
    CharacterHost host;
    CharacterUpdater updater{system, host};
    CharacterGlobals& globals = updater;
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({10});

    Perso& walkingPlayer() {
        Perso& p = loaded(2, kPersoAttached);
        system.activate(2);
        p.animation = std::make_unique<AnimationState>(*model);
        p.moveGraph = testfix::graphWithTables({100, 150});
        p.controlHost = std::make_unique<PersoControlHost>(updater, 2);
        p.control = std::make_unique<CharacterControl>(*p.moveGraph, *p.animation, *p.controlHost);
        // 0x1234 is a marker: the input stays there unless a move is started.
        p.control->lastInput = 0x1234;
        return p;
    }
};

// The bank move takes two calls. The first, with an object held, starts table 150, shows one
// message and disarms. The second sets scene request 0 and re-arms without another message.
TEST_F(BankMoveTest, RunsTheMoveOnTheFirstCallAndClearsOnTheSecond) {
    Perso& p = walkingPlayer();
    p.heldObject = 5;
    globals.sceneRequest = -1;
    triggerPersoBankMove(system, host, globals, false);
    EXPECT_EQ(p.control->lastInput, CharacterControl::kNeutralInput);  // table 150 started
    EXPECT_EQ(host.callCounts, (Counts{{"DisplayTextMessage", 1}}));
    EXPECT_EQ(globals.bankMoveArmed, 0);
    EXPECT_EQ(globals.sceneRequest, -1);

    triggerPersoBankMove(system, host, globals, false);
    EXPECT_EQ(globals.sceneRequest, 0);
    EXPECT_EQ(globals.bankMoveArmed, 1);
    EXPECT_EQ(host.callCounts, (Counts{{"DisplayTextMessage", 1}}));
}

TEST_F(BankMoveTest, EmptyHandsSilenceAndBlockedCases) {
    Perso& p = walkingPlayer();
    globals.sceneRequest = -1;
    // heldObject keeps its default of -1 here, so nothing runs and nothing is shown.
    triggerPersoBankMove(system, host, globals, false);  // nothing held
    EXPECT_EQ(p.control->lastInput, 0x1234u);
    EXPECT_TRUE(host.callCounts.empty());
    EXPECT_EQ(globals.bankMoveArmed, 0);

    // Held object 0 counts as held.
    globals.bankMoveArmed = 1;
    p.heldObject = 0;
    triggerPersoBankMove(system, host, globals, true);  // silent: the move without the message
    EXPECT_EQ(p.control->lastInput, CharacterControl::kNeutralInput);
    EXPECT_TRUE(host.callCounts.empty());

    const struct {
        std::int32_t mode;
        std::int32_t request;
    } blocked[] = {{3, -1}, {1, 0}, {1, 4}};
    for (const auto& c : blocked) {
        p.mode = c.mode;
        globals.sceneRequest = c.request;
        globals.bankMoveArmed = 1;
        triggerPersoBankMove(system, host, globals, false);
        EXPECT_EQ(globals.bankMoveArmed, 1) << c.mode << " " << c.request;
        EXPECT_EQ(globals.sceneRequest, c.request);
    }

    // With no player, the call changes nothing.
    system.activate(-1);
    globals.sceneRequest = -1;
    triggerPersoBankMove(system, host, globals, false);
    EXPECT_EQ(globals.bankMoveArmed, 1);
}

}  // namespace
}  // namespace velmora::game
