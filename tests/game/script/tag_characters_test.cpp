// The character opcodes, run from bytecode through the tag machine and the world: the
// player taking over another body, scene-script objects framing characters, characters
// entering and leaving the scene, moves to scene addresses, look targets, visibility and
// the camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/le_bytes.h"
#include "tests/game/script/tag_characters_fixture.h"
#include "tests/support/scx_builder.h"

namespace velmora::game {
namespace {

using testkit::TagAssembler;

// Builds a script of one opcode with no operands; run appends the EndTagScriptBlock that closes
// it.
TagAssembler one(std::string_view opcode) {
    TagAssembler a;
    a.op(opcode);
    return a;
}
// Passes the operands to TagAssembler::op in order, so one("PlaceTagCharacterInScene", 20, 1)
// assembles that opcode with the operands 20 and 1.
template <typename... Args>
TagAssembler one(std::string_view opcode, Args... args) {
    TagAssembler a;
    a.op(opcode, args...);
    return a;
}

// Each test starts from the rig with area kArea in scene slot 0 and a walk move graph in the
// installation folder.
class TagCharactersTest : public ::testing::Test, protected testfix::TagCharactersRig {
protected:
    // The area must come first, because character and spawn append their records to the area
    // already in scene slot 0; the graph written here has a start move, so bodies given the bank
    // WALK can get a walker.
    void SetUp() override {
        area(0, kArea);
        install.write("ANIMS/WALK.CTL", testfix::moveGraphFile(true));
    }

    // Character `id` in `slot`, placed by a spawn of the area, attached to the scene and
    // able to walk.
    Perso& body(std::int32_t slot, std::int16_t id) {
        // Scene slot 0 and the first bank WALK tie this body's record to the ANIMS/WALK.CTL
        // written in SetUp.
        Perso& p = character(slot, id, 0, {"WALK", "", ""});
        // The spawn's slot is the character slot, so slots.findSpawn(0, id) later shows which slot
        // the spawn places.
        spawn(id, static_cast<std::int16_t>(slot));
        // Attached before any opcode runs, so the tests start from a body already in the scene.
        persos.attach(slot);
        return p;
    }
    // The same, made the player.
    Perso& player(std::int32_t slot, std::int16_t id) {
        Perso& p = body(slot, id);
        (void)characters.loadTagCharacterModelBank(slot);  // the player even when its walker cannot start
        // Loading the bank must make this slot the player; a mismatch fails the calling test, but
        // the body is still returned.
        EXPECT_EQ(persos.playerSlot, slot);
        // Requests made while becoming the player are dropped, so each test counts only those
        // caused by the opcodes it runs.
        host.cameraRequests.clear();
        return p;
    }
    // Looks up the spawn of character id in the area of scene slot 0.
    formats::SceneSpawn* spawnOf(std::int16_t id) { return slots.findSpawn(0, id); }
};

// The dispatcher must claim exactly the listed numbers below 300, and direct calls with unclaimed
// numbers must fail with a single message.
TEST_F(TagCharactersTest, OnlyTheCharacterOpcodesAreCarriedOut) {
    const std::vector<std::uint16_t> mine = {46, 54,  56,  59,  60,  66,  67,  68,  69,  73,  75,  76,  77, 78,
                                             79, 86,  90,  91,  93,  98,  104, 105, 127, 129, 130, 138, 139};
    for (std::uint16_t op = 0; op < 300; ++op) {
        const bool expected = std::find(mine.begin(), mine.end(), op) != mine.end();
        EXPECT_EQ(characters.handles(op), expected) << op;
    }
    // One byte of code is enough here because the opcodes below are called directly rather than
    // run by the machine.
    std::vector<std::uint8_t> code{3};
    vm::TagContext* context = vm.createContext(0, code, 0, 0, 0);
    ASSERT_NE(context, nullptr);
    // Includes the neighbours of claimed numbers (45 and 47 around 46, 55 around 54 and 56, 97 and
    // 99 around 98) as well as 0 and 256.
    for (std::uint16_t op : {45, 47, 55, 97, 99, 0, 256}) {
        auto r = characters.opcode(vm::TagWorldCall{op, *context, vm, {1, 2, 3, 4}, 4});
        ASSERT_FALSE(r) << op;
        EXPECT_EQ(r.error().message, "TagCharacters: unknown opcode") << op;
    }
}

TEST_F(TagCharactersTest, FallReactionAndActiveCharacterId) {
    // Disabling the fall reaction sets snapToFloor to 1 and enabling clears it, so the flag reads
    // inverted against the opcode names.
    EXPECT_EQ(run(one("DisableTagCharacterFallReaction")), "");
    EXPECT_EQ(updater.snapToFloor, 1);
    EXPECT_EQ(run(one("EnableTagCharacterFallReaction")), "");
    EXPECT_EQ(updater.snapToFloor, 0);

    // Without a player the id written to variable 3 is -1.
    EXPECT_EQ(run(one("GetTagActiveCharacterId", 3)), "");
    EXPECT_EQ(variable(3), -1);
    player(7, 42);
    EXPECT_EQ(run(one("GetTagActiveCharacterId", 3)), "");
    EXPECT_EQ(variable(3), 42);
    // An index outside the scenario state fails, naming the index.
    EXPECT_EQ(run(one("GetTagActiveCharacterId", 500)), "GetTagActiveCharacterId: variable 500 out of the state");
}

TEST_F(TagCharactersTest, CameraOnThePlayer) {
    EXPECT_EQ(run(one("InitTagCamera")), "");  // no player: no request
    EXPECT_TRUE(host.cameraRequests.empty());
    // Refuses a free slot and indices outside the table, -1 and 100 here.
    EXPECT_FALSE(characters.initCameraForPerso(9));  // a free slot
    EXPECT_FALSE(characters.initCameraForPerso(-1));
    EXPECT_FALSE(characters.initCameraForPerso(100));

    player(7, 42);
    updater.cameraRequest.easing = 3;  // fields not written keep their values
    EXPECT_EQ(run(one("InitTagCamera")), "");
    ASSERT_EQ(host.cameraRequests.size(), 1u);
    const CameraModeRequest& r = host.cameraRequests[0];
    // Framing the player in slot 7 asks for mode 0 with target and eye both 7, no duration and
    // waitEntry -1.
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.targetArgA, 7);
    EXPECT_EQ(r.eyeArgA, 7);
    EXPECT_EQ(r.duration, 0.0f);
    EXPECT_EQ(r.waitEntry, -1);
    EXPECT_EQ(r.easing, 3);
}

// Body 20 in slot 3 is taken over while no slot is the player.
TEST_F(TagCharactersTest, TakingOverABodyWithoutAPlayer) {
    Perso& p = body(3, 20);
    p.position = {10.0f, 20.0f, 30.0f};
    p.heading = 90.0f;
    ASSERT_EQ(run(one("SwapTagActiveCharacter", 20)), "");

    // Becoming the player gives the body a control while it stays attached, with its position and
    // heading unchanged.
    EXPECT_EQ(persos.playerSlot, 3);
    EXPECT_NE(p.control, nullptr);
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(p.position, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(p.heading, 90.0f);
    // The spawn keeps its character and no longer places a body.
    EXPECT_EQ(spawnOf(20)->slot, -1);

    // The camera frames the new player; its record becomes the active one.
    ASSERT_EQ(host.cameraRequests.size(), 1u);
    EXPECT_EQ(host.cameraRequests[0].targetArgA, 3);
    EXPECT_EQ(state.activePersoId(), 20);
    // Slot -1 reads the active record; text 6 is the display name characterRecord writes, "Name"
    // followed by the id.
    EXPECT_EQ(characters.characterStatText(-1, 6), "Name20");
}

TEST_F(TagCharactersTest, TakingOverABodyFromAnotherPlayer) {
    // The old player in slot 4 is also the controller's body, so the swap must release both.
    Perso& old = player(4, 9);
    body(3, 20);
    updater.controller.perso = &old;
    ASSERT_EQ(run(one("SwapTagActiveCharacter", 20)), "");

    EXPECT_EQ(persos.playerSlot, 3);
    // The body left behind loses its mode, its control and the controller's pointer, but stays in
    // the scene.
    EXPECT_EQ(old.mode, 0);
    EXPECT_EQ(old.control, nullptr);
    EXPECT_EQ(old.state, kPersoAttached);
    EXPECT_EQ(updater.controller.perso, nullptr);
    // The spawn now places the body the player left.
    EXPECT_EQ(slots.slots[0].area->spawns[1].persoId, 9);
    // Index 1 is the spawn body(3, 20) added after the one of player(4, 9); after the swap it
    // names character 9 in slot 4.
    EXPECT_EQ(slots.slots[0].area->spawns[1].slot, 4);
}

// Asking for the body one already is keeps the player slot and the spawn's slot, and makes no
// camera request.
TEST_F(TagCharactersTest, TakingOverTheBodyOneAlreadyIs) {
    // No player and -1: the same "nobody".
    ASSERT_EQ(run(one("SwapTagActiveCharacter", -1)), "");
    EXPECT_EQ(persos.playerSlot, -1);

    player(4, 9);
    ASSERT_EQ(run(one("SwapTagActiveCharacter", 9)), "");
    EXPECT_EQ(persos.playerSlot, 4);
    EXPECT_EQ(spawnOf(9)->slot, 4);
    EXPECT_TRUE(host.cameraRequests.empty());
}

// Makes the active record character 20's: id 20 little-endian at bytes 272 and 273, and WALK at
// offset 72, where characterRecord writes the first bank name.
TEST_F(TagCharactersTest, TakingOverTheActiveCharacterKeepsItsRecord) {
    body(3, 20);
    std::span<std::uint8_t> active = state.activePersoRecordMutable();
    active[272] = 20;
    active[273] = 0;
    // A marker byte that the area's record of 20 lacks (characterRecord zeros it), so an overwrite
    // of the active record would show.
    active[170] = 123;
    const std::string bank = "WALK";  // its graphs are read from the active record
    std::copy(bank.begin(), bank.end(), active.begin() + 72);
    const std::vector<std::uint8_t> before(active.begin(), active.end());
    ASSERT_EQ(run(one("SwapTagActiveCharacter", 20)), "");
    EXPECT_EQ(persos.playerSlot, 3);
    // All the bytes of the active record must be left as they were before the swap.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), state.activePersoRecord().begin()));
}

// Only the area exists, so record 20 is in no scene's entries; the message names the context's
// scene slot, 0 here and 1 below.
TEST_F(TagCharactersTest, TakingOverABodyFails) {
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 20)), "SwapTagActiveCharacter: character 20 not in the entries of scene 0");
    area(1, kOtherArea);
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 20), 1),
              "SwapTagActiveCharacter: character 20 not in the entries of scene 1");

    spawn(21, 30);   // slot 30 holds nobody
    spawn(22, 150);  // no such slot
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 21)), "SwapTagActiveCharacter: character 21 is not loaded (slot 30)");
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 22)), "SwapTagActiveCharacter: character 22 is not loaded (slot 150)");
}

// The missing graph fails the swap after the old player is released: no slot is the player, yet
// its spawn, the camera and the active record (id 0) are left untouched.
TEST_F(TagCharactersTest, AFailedGraphLoadKeepsTheBodiesMoved) {
    Perso& old = player(4, 9);
    character(3, 20, 0, {"MISSING", "", ""});
    spawn(20, 3);
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 20)),
              "ANIMS/MISSING.CTL: Game files: not found: ANIMS/MISSING.CTL");
    EXPECT_EQ(persos.playerSlot, -1);
    EXPECT_EQ(old.mode, 0);
    EXPECT_EQ(spawnOf(9)->slot, 4);
    EXPECT_TRUE(host.cameraRequests.empty());
    EXPECT_EQ(state.activePersoId(), 0);
}

// Text 0 has offset 300 and lands in field 15 as is; text 1 has offset 0 and is not copied, so
// field 14 stays empty.
TEST_F(TagCharactersTest, TakingOverCopiesTheRecordTexts) {
    body(3, 20);
    formats::ScenePerso& record = slots.slots[0].area->persos.back();
    record.textOffsets = {300, 0};
    record.rawTexts = {"sign\xE9s", "ignored"};
    ASSERT_EQ(run(one("SwapTagActiveCharacter", 20)), "");
    EXPECT_EQ(characters.characterStatText(-1, 15), "sign\xE9s");
    EXPECT_EQ(characters.characterStatText(-1, 14), "");

    // A text that does not fit the scenario state is refused after the swap itself.
    body(5, 21);
    // 256 bytes do not fit, and the failure comes after the swap: slot 5 is the player, but the
    // active record still holds character 20.
    formats::ScenePerso& longer = slots.slots[0].area->persos.back();
    longer.textOffsets = {0, 300};
    longer.rawTexts = {"", std::string(256, 'x')};
    EXPECT_EQ(run(one("SwapTagActiveCharacter", 21)),
              "SwapTagActiveCharacter: record texts of character 21 too long for the scenario state");
    EXPECT_EQ(persos.playerSlot, 5);
    EXPECT_EQ(state.activePersoId(), 20);
}

// Spawn of 20 in slot 3 at {100, -50, 25}, angle 270, flag bit 7.
TEST_F(TagCharactersTest, PlacingAndRemovingCharacters) {
    Perso& p = character(3, 20);
    spawn(20, 3, 0, {100, -50, 25}, 270, 7);
    p.position = {1.0f, 2.0f, 3.0f};

    // Operand 0 keeps the body where it stands, while placing still sets the spawn's flag bit and
    // removing clears it.
    ASSERT_EQ(run(one("PlaceTagCharacterInScene", 20, 0)), "");  // where it stands
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(state.readScenarioFlagBit(7).value(), 1);
    EXPECT_EQ(p.position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));

    ASSERT_EQ(run(one("RemoveTagCharacterFromScene", 20)), "");
    EXPECT_EQ(p.state, kPersoLoaded);
    EXPECT_EQ(state.readScenarioFlagBit(7).value(), 0);

    // Operand 1 moves the body to the spawn point, taking the spawn's angle as its heading.
    ASSERT_EQ(run(one("PlaceTagCharacterInScene", 20, 1)), "");  // at its spawn point
    EXPECT_EQ(p.state, kPersoAttached);
    EXPECT_EQ(p.position, (std::array<float, 3>{100.0f, -50.0f, 25.0f}));
    EXPECT_EQ(p.heading, 270.0f);
}

TEST_F(TagCharactersTest, PlacingAndRemovingEdges) {
    // Unknown characters: placing fails, removing does not.
    EXPECT_EQ(run(one("PlaceTagCharacterInScene", 20, 1)),
              "PlaceTagCharacterInScene: character 20 not in the entries of scene 0");
    EXPECT_EQ(run(one("RemoveTagCharacterFromScene", 20)), "");

    // A spawn without a slot is passed over by both.
    spawn(21, -1, 0, {}, 0, 3);
    EXPECT_EQ(run(one("PlaceTagCharacterInScene", 21, 1)), "");
    EXPECT_EQ(run(one("RemoveTagCharacterFromScene", 21)), "");
    EXPECT_EQ(state.readScenarioFlagBit(3).value(), 0);

    spawn(22, 100, 0, {}, 0, 4);
    spawn(23, -2, 0, {}, 0, 4);
    // Slots 100 and -2 fail as outside the table, before flag bit 4 is written.
    EXPECT_EQ(run(one("PlaceTagCharacterInScene", 22, 1)), "PlaceTagCharacterInScene: character slot 100 out of the table");
    EXPECT_EQ(run(one("RemoveTagCharacterFromScene", 23)),
              "RemoveTagCharacterFromScene: character slot -2 out of the table");
    EXPECT_EQ(state.readScenarioFlagBit(4).value(), 0);

    // -1 shows and hides the player's model, and does nothing without a player.
    EXPECT_EQ(run(one("PlaceTagCharacterInScene", -1, 0)), "");
    EXPECT_EQ(run(one("RemoveTagCharacterFromScene", -1)), "");
    Perso& p = player(6, 30);
    // Reads the hidden flag on the root node of the player's scene entry, which both opcodes
    // toggle for operand -1.
    const auto skips = [this, &p] {
        return (graph.entries[static_cast<std::size_t>(p.entry)].tree.nodes[static_cast<std::size_t>(p.rootNode)].flags &
                PersoSystem::kNodeHidden) != 0;
    };
    ASSERT_EQ(run(one("RemoveTagCharacterFromScene", -1)), "");
    EXPECT_TRUE(skips());
    ASSERT_EQ(run(one("PlaceTagCharacterInScene", -1, 0)), "");
    EXPECT_FALSE(skips());
}

TEST_F(TagCharactersTest, GoingToASceneAddress) {
    // A short key at {300, 40, -60} with angle 45 under address 12.
    formats::SceneShortKey key;
    key.position = {300, 40, -60};
    key.angle = 45;
    key.address = 12;
    slots.slots[0].area->shortKeys.push_back(key);

    // An unknown address is reported before the missing player.
    EXPECT_EQ(run(one("GotoTagSceneAddress", 13)), "GotoTagSceneAddress: address 13 not found");
    EXPECT_EQ(run(one("GotoTagSceneAddress", 12)), "GotoTagSceneAddress: no player");
    EXPECT_EQ(run(one("ResetTagPlayerMovement")), "ResetTagPlayerMovement: no player");

    // The rig sets sphereMaxY to 10, so the key's y of 40 puts the body at 30.
    Perso& p = player(2, 50);
    p.velocity = {5.0f, 5.0f, 5.0f};
    // A jump in progress must be cleared by the goto.
    updater.mdState.jumpState = 1;
    ASSERT_EQ(run(one("GotoTagSceneAddress", 12)), "");
    EXPECT_EQ(p.position, (std::array<float, 3>{300.0f, 40.0f - 10.0f, -60.0f}));  // the key is the ground point
    EXPECT_EQ(p.heading, 45.0f);
    EXPECT_EQ(updater.mdState.jumpState, 0);

    updater.mdState.jumpState = 1;
    // Clears the jump state again, without any move.
    ASSERT_EQ(run(one("ResetTagPlayerMovement")), "");
    EXPECT_EQ(updater.mdState.jumpState, 0);
}

TEST_F(TagCharactersTest, LookTargets) {
    player(2, 50);
    character(5, 60);
    spawn(60, 5);
    // Enabling sets the look target of character 60 to the player slot 2; disabling sets -1.
    ASSERT_EQ(run(one("EnableTagCharacterLookAt", 60)), "");
    EXPECT_EQ(perso(5).lookTarget, 2);
    ASSERT_EQ(run(one("DisableTagCharacterLookAt", 60)), "");
    EXPECT_EQ(perso(5).lookTarget, -1);

    // Found by the id table alone, loaded or not.
    slots.characterIds[8] = 61;
    perso(8).lookTarget = 4;
    ASSERT_EQ(run(one("DisableTagCharacterLookAt", 61)), "");
    EXPECT_EQ(perso(8).lookTarget, -1);
    // An id in no slot is passed over without failure.
    EXPECT_EQ(run(one("EnableTagCharacterLookAt", 99)), "");  // nobody

    // A context whose area is in no slot cannot resolve anyone; both opcodes say so alike.
    slots.slots[1].areaId = 9;
    EXPECT_EQ(run(one("DisableTagCharacterLookAt", 60), 1),
              "EnableTagCharacterLookAt: Scene slots: area 9 not in any slot");
}

TEST_F(TagCharactersTest, ShowingAndHidingThePlayer) {
    // With no player, hiding does nothing and succeeds.
    EXPECT_EQ(run(one("HideActivePerso")), "");  // no player
    Perso& p = player(2, 50);
    ASSERT_NE(p.control, nullptr);
    const auto renders = [&p] { return (p.control->flags & CharacterControl::kRenderEnabled) != 0; };
    // The walker's hidden argument follows the opposite of the visibility, as in the game.
    const auto suppressed = [&p] { return (p.control->flags & CharacterControl::kInputSuppressed) != 0; };
    // Hiding clears both kRenderEnabled and kInputSuppressed; showing sets both.
    ASSERT_EQ(run(one("HideActivePerso")), "");
    EXPECT_FALSE(renders());
    EXPECT_FALSE(suppressed());
    ASSERT_EQ(run(one("ShowActivePerso")), "");
    EXPECT_TRUE(renders());
    EXPECT_TRUE(suppressed());

    // Without a control the show fails, naming the player slot 2.
    p.control.reset();
    EXPECT_EQ(run(one("ShowActivePerso")), "SetPersoVisibility: player 2 has no control slot");
}

// ---- scene-script objects framing characters ----

class FramingTest : public TagCharactersTest {
protected:
    static constexpr std::int16_t kFramed = 5;    // has camera editings
    static constexpr std::int16_t kUnframed = 6;  // has none

    // Both objects share one step; only the first object, framed, gets editings, which decide
    // whether binding it asks for a camera.
    void SetUp() override {
        testkit::ScxBuilder::Object framed;
        framed.name = "framed";
        framed.id = kFramed;
        framed.steps = {{0x6000017u, 0, 0, -1, 100, 0}};
        testkit::ScxBuilder::Object unframed = framed;
        unframed.name = "unframed";
        unframed.id = kUnframed;
        auto parsed = formats::parseScx(testkit::ScxBuilder().objectTable({framed, unframed}, {0}).build());
        // A failed parse stops SetUp here, skipping the test body.
        ASSERT_TRUE(parsed) << parsed.error().message;
        formats::Scx scx = std::move(parsed).value();
        scx.objects[0].editings = {0, 3, 0, 0};
        scripts.scripts["PLAY.SCX"] = std::make_shared<const formats::Scx>(std::move(scx));
        SceneSlots::Slot& s = slots.slots[0];
        // Rebuilds scene slot 0 with the PLAY script, loading the graph in both phases as the
        // rig's area does, so findObject can resolve kFramed in kArea.
        s.area = std::make_shared<formats::Area>(fixtures::areaRecord("ROOM", "PLAY"));
        s.areaId = kArea;
        s.sceneId = -1;
        graph.loadAssets(1, 0, kArea, *s.area, nullptr);
        graph.loadAssets(2, 0, kArea, *s.area, nullptr);
        ASSERT_NE(graph.findObject(kFramed, kArea), nullptr);
        install.write("ANIMS/WALK.CTL", testfix::moveGraphFile(true));
    }
};

TEST_F(FramingTest, SwapTagCameraObjectBindsToTheWaitingContext) {
    Perso& p = player(2, 50);
    // The time comes from local 0 as -3; a negative time asks for no duration.
    ASSERT_EQ(run(one("SwapTagCameraObject", kFramed, TagAssembler::local(0)), 0, std::array<std::int16_t, 3>{-3, 0, 0}),
              "");
    EXPECT_EQ(p.scriptObject, kFramed);
    EXPECT_EQ(p.mode, 4);
    // The framed object is bound to the running context's pool slot, which leaves it waiting in
    // the Action state.
    EXPECT_EQ(graph.bindings[static_cast<std::size_t>(lastPoolSlot)].object, graph.findObject(kFramed, kArea));
    EXPECT_EQ(lastWaitState, vm::TagWaitState::Action);
    ASSERT_EQ(host.cameraRequests.size(), 1u);
    // Framing asks for camera mode 13 with easing 1 and waitEntry -1.
    EXPECT_EQ(host.cameraRequests[0].mode, 13);
    EXPECT_EQ(host.cameraRequests[0].duration, 0.0f);  // a negative time asks for none
    EXPECT_EQ(host.cameraRequests[0].easing, 1);
    EXPECT_EQ(host.cameraRequests[0].waitEntry, -1);
}

TEST_F(FramingTest, ReplaceTagSceneObjectWithoutEditingsLeavesTheCamera) {
    Perso& p = player(2, 50);
    // The object without editings is bound to the player but makes no binding and no camera
    // request.
    ASSERT_EQ(run(one("ReplaceTagSceneObject", kUnframed, 40)), "");
    EXPECT_EQ(p.scriptObject, kUnframed);
    EXPECT_TRUE(std::all_of(graph.bindings.begin(), graph.bindings.end(),
                            [](const SceneGraph::ScriptBinding& b) { return b.object == nullptr; }));
    EXPECT_TRUE(host.cameraRequests.empty());

    // The framed object asks for the camera, with the operand 40 as its duration.
    ASSERT_EQ(run(one("ReplaceTagSceneObject", kFramed, 40)), "");
    ASSERT_EQ(host.cameraRequests.size(), 1u);
    EXPECT_EQ(host.cameraRequests[0].duration, 40.0f);
}

TEST_F(FramingTest, CharactersNamedById) {
    character(4, 60);
    spawn(60, 4);
    persos.attach(4);
    // Names the character by id 60, found in slot 4; its object and mode change as for the player,
    // and the third operand gives the duration, 10.
    ASSERT_EQ(run(one("BindSceneObjectToCharacter", 60, kFramed, 10)), "");
    EXPECT_EQ(perso(4).scriptObject, kFramed);
    EXPECT_EQ(perso(4).mode, 4);
    ASSERT_EQ(host.cameraRequests.size(), 1u);
    EXPECT_EQ(host.cameraRequests[0].duration, 10.0f);

    // Binds the object to the context's pool slot; kUnframed asks for no camera.
    ASSERT_EQ(run(one("HandleCharacterPlacementTag", 60, kUnframed, 0)), "");
    EXPECT_EQ(perso(4).scriptObject, kUnframed);
    EXPECT_EQ(graph.bindings[static_cast<std::size_t>(lastPoolSlot)].object, graph.findObject(kUnframed, kArea));

    // Unknown characters reach the character system as slot -1.
    EXPECT_EQ(run(one("BindSceneObjectToCharacter", 77, kFramed, 0)),
              "BindSceneObjectToCharacter: SwapSceneObject: character in slot -1 is not loaded");
    EXPECT_EQ(run(one("HandleCharacterPlacementTag", 77, kFramed, 0)),
              "HandleCharacterPlacementTag: SwapSceneObject: character in slot -1 is not loaded");
    EXPECT_EQ(run(one("SwapTagCameraObject", kFramed, 0)),
              "SwapTagCameraObject: SwapSceneObject: character in slot -1 is not loaded");

    // Slot 1 claims area 9, which no slot holds, so the character cannot be resolved from a
    // context of scene slot 1.
    slots.slots[1].areaId = 9;
    EXPECT_EQ(run(one("HandleCharacterPlacementTag", 60, kFramed, 0), 1),
              "HandleCharacterPlacementTag: Scene slots: area 9 not in any slot");
}

}  // namespace
}  // namespace velmora::game
