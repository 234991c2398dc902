// The scene-object opcodes: objects given to characters and taken back, the object a
// character has activated, placed objects linked to and from the scene root, and objects
// stood at a character's feet.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "formats/le_bytes.h"
#include "tests/game/script/tag_characters_fixture.h"

namespace velmora::game {
namespace {

using testkit::TagAssembler;

// Wraps one opcode and its operands in a fresh assembler, so each run() call in these tests
// executes that opcode on its own.
template <typename... Args>
TagAssembler one(std::string_view opcode, Args... args) {
    TagAssembler a;
    a.op(opcode, args...);
    return a;
}

// Each test starts from the rig with scene slot 0 holding area kArea and a box model that
// PositionTagObjectAtCharacter measures; the helpers build a player and placed objects, then read
// results back from object slots, the scene graph, character records and two-bit state.
class TagObjectOpcodesTest : public ::testing::Test, protected testfix::TagCharactersRig {
protected:
    // Character id of the player; thePlayer() puts it in a character slot, 2 by default, and makes
    // it the active one.
    static constexpr std::int16_t kPlayerId = 50;
    // Height written into the box model's node; standing an object subtracts it, so 40 + 3 - 12.5
    // gives the 30.5 checked in StandingAnObjectAtACharactersFeet.
    static constexpr float kBoxTop = 12.5f;

    void SetUp() override {
        area(0, kArea);
        formats::ThreeDoModel box = testkit::makeModel({{"box"}});
        // Node value 8 holds the float's bit pattern rather than a converted integer, hence
        // std::bit_cast.
        box.nodes[0].values[8] = std::bit_cast<std::uint32_t>(kBoxTop);
        // Registered under the name placed() loads, so every placed object shares this one model.
        objectModels.models["BOX.3DO"] = fixtures::share(std::move(box));
    }

    // The player, standing in the area's scene entry.
    Perso& thePlayer(std::int32_t slot = 2) {
        Perso& p = character(slot, kPlayerId);
        spawn(kPlayerId, static_cast<std::int16_t>(slot));
        persos.attach(slot);
        // Activating the slot makes this the character that opcodes taking no character, or -1,
        // act on; ClearingAnyOtherObject undoes it with activate(-1) to test the no-player case.
        persos.activate(slot);
        return p;
    }

    // Object `id` in object slot `slot`, placed by the area with two-bit field `field` in
    // state `flags`.
    formats::ScenePlacement& placed(std::int16_t id, std::int32_t slot, std::uint16_t field, std::uint8_t flags) {
        EXPECT_TRUE(objects.loadModelInEntry(slot, "BOX.3DO", 0, true));
        // The transform and the placement position below agree at (7, 8, 9), the position checked
        // after an object is returned.
        objects.setTransform(slot, {7.0f, 8.0f, 9.0f}, {0.0f, 90.0f, 0.0f});
        // The slot's object id is what ReadTagSelectedObjectId reports and what clearing sets to
        // -1 for objects taken out of the world.
        slots.objectIds[static_cast<std::size_t>(slot)] = id;
        formats::ScenePlacement placement;
        placement.slot = static_cast<std::int16_t>(slot);
        placement.objectId = id;
        placement.position = {7, 8, 9};
        placement.flag = field;
        // Appended to the area in scene slot 0; the link and stand opcodes find objects through
        // this list, by id or by field.
        slots.slots[0].area->placements.push_back(placement);
        // In these tests, values 1 and 3 mark the object present, 3 also linked to the scene root;
        // 0 and 2 mark it absent, and the link opcodes then leave it alone.
        EXPECT_TRUE(state.setTwoBitFlag(field, flags));
        // The reference points into the area's placement vector, so it stays valid only until the
        // next push_back onto that vector.
        return slots.slots[0].area->placements.back();
    }

    // Reads the little-endian int16 at byte 270 of a character record, where activation stores the
    // object id; -1 selects the active character's record, as HandleObjectActivateTag does.
    std::int32_t activated(std::int16_t id) {
        std::span<std::uint8_t> record = persos.ficheBytes(id);
        return formats::le::i16(record.data() + 270);
    }
    int twoBits(int field) { return state.getTwoBitFlag(field).value(); }
    // Scene of the node the object hangs from: 0 when linked under the scene root, the object's
    // own scene when hidden or unlinked.
    std::int32_t rootScene(std::int32_t objectSlot) {
        const SceneObjects::Object& o = objects.objects[static_cast<std::size_t>(objectSlot)];
        return graph.entries[static_cast<std::size_t>(o.entry)].tree.nodes[static_cast<std::size_t>(o.node)].scene;
    }
    // True when the object's node is parented to the character's hand part node, which is where
    // selecting puts it.
    bool heldUnderHand(std::int32_t objectSlot, const Perso& p) {
        const SceneObjects::Object& o = objects.objects[static_cast<std::size_t>(objectSlot)];
        const auto& node = graph.entries[static_cast<std::size_t>(o.entry)].tree.nodes[static_cast<std::size_t>(o.node)];
        return node.parent == p.partNodes[kHandPart];
    }
};

TEST_F(TagObjectOpcodesTest, SelectingGivesThePlayerThePlacedObject) {
    // Field 4 in state 3: present and at the scene root, the state the later select and activate
    // tests also start from.
    placed(30, 1, 4, 3);
    EXPECT_EQ(run(one("HandleObjectSelectTag", 30)), "");  // no player: nothing
    EXPECT_EQ(objects.objects[1].holder, SceneObjects::kStanding);

    Perso& p = thePlayer();
    EXPECT_EQ(run(one("HandleObjectSelectTag", 31)), "");  // not placed: nothing
    EXPECT_EQ(p.heldObject, -1);
    ASSERT_EQ(run(one("HandleObjectSelectTag", 30)), "");
    // heldObject is the object slot, 1, not the object id 30.
    EXPECT_EQ(p.heldObject, 1);
    EXPECT_EQ(objects.objects[1].holder, SceneObjects::kHeld);
    EXPECT_TRUE(heldUnderHand(1, p));
}

TEST_F(TagObjectOpcodesTest, ActivatingRecordsTheObjectOnce) {
    placed(30, 1, 4, 3);
    Perso& p = thePlayer();
    // Activation both attaches the object and writes its id into the character record.
    ASSERT_EQ(run(one("HandleObjectActivateTag", kPlayerId, 30)), "");
    EXPECT_EQ(p.heldObject, 1);
    EXPECT_EQ(activated(kPlayerId), 30);

    // The same id again attaches nothing, though the character no longer holds it.
    objects.detach(p, false);
    ASSERT_EQ(run(one("HandleObjectActivateTag", kPlayerId, 30)), "");
    EXPECT_EQ(p.heldObject, -1);

    // -1 names the active character's record, whoever stands in the area.
    ASSERT_EQ(run(one("HandleObjectActivateTag", -1, 30)), "");
    EXPECT_EQ(activated(-1), 30);
    EXPECT_EQ(p.heldObject, -1);

    // Unlike DetachTagCharacterItem, an unknown character here is an error rather than a silent
    // no-op.
    EXPECT_EQ(run(one("HandleObjectActivateTag", 99, 30)), "HandleObjectActivateTag: no record for character 99");
}

TEST_F(TagObjectOpcodesTest, ClearingAPlacedObjectReturnsItToItsPlacement) {
    placed(30, 1, 4, 3);
    Perso& p = thePlayer();
    ASSERT_EQ(run(one("HandleObjectActivateTag", kPlayerId, 30)), "");

    // For a placed object: it keeps its slot and id, its field drops from 3 to 1, it goes back to
    // its placement, and the record's activated id becomes -1.
    ASSERT_EQ(run(one("ClearTagActiveObject")), "");
    EXPECT_EQ(p.heldObject, -1);
    EXPECT_EQ(slots.objectIds[1], 30);
    EXPECT_EQ(twoBits(4), 1);  // still there, no longer at the scene root
    EXPECT_EQ(objects.objects[1].status, SceneObjects::kLoaded);
    EXPECT_EQ(rootScene(1), objects.objects[1].scene);
    EXPECT_EQ(objects.position(1), (std::array<float, 3>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(activated(kPlayerId), -1);
}

TEST_F(TagObjectOpcodesTest, ClearingAnyOtherObjectTakesItOutOfTheWorld) {
    placed(30, 1, 4, 2);  // placed, but its state says it does not exist
    EXPECT_TRUE(objects.loadModelInEntry(3, "BOX.3DO", 0, false));
    slots.objectIds[3] = 33;  // created on demand: no placement
    Perso& p = thePlayer();

    // Both kinds end the same way: slot freed, id set to -1, node hidden in its own scene.
    for (std::int32_t held : {1, 3}) {
        objects.attach(p, held);
        ASSERT_EQ(run(one("ClearTagActiveObject")), "");
        EXPECT_EQ(p.heldObject, -1);
        EXPECT_EQ(slots.objectIds[static_cast<std::size_t>(held)], -1);
        EXPECT_EQ(objects.objects[static_cast<std::size_t>(held)].status, SceneObjects::kFree);
        EXPECT_EQ(rootScene(held), objects.objects[static_cast<std::size_t>(held)].scene);  // hidden
    }
    // The absent placed object's field stays at 2: clearing does not write the state.
    EXPECT_EQ(twoBits(4), 2);

    // Nothing held, or no player: nothing to clear.
    EXPECT_EQ(run(one("ClearTagActiveObject")), "");
    persos.activate(-1);
    EXPECT_EQ(run(one("ClearTagActiveObject")), "");
}

TEST_F(TagObjectOpcodesTest, DetachingACharactersItem) {
    placed(30, 1, 4, 3);
    Perso& p = thePlayer();
    ASSERT_EQ(run(one("HandleObjectActivateTag", kPlayerId, 30)), "");
    ASSERT_EQ(run(one("DetachTagCharacterItem", kPlayerId)), "");
    EXPECT_EQ(p.heldObject, -1);
    EXPECT_EQ(objects.objects[1].holder, SceneObjects::kStanding);
    // Unlike ClearTagActiveObject, detaching relinks the object under the scene root at its
    // placement.
    EXPECT_EQ(rootScene(1), 0);  // back at its placement, shown
    EXPECT_EQ(objects.position(1), (std::array<float, 3>{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(activated(kPlayerId), -1);

    // Nobody, or holding nothing: nothing happens.
    EXPECT_EQ(run(one("DetachTagCharacterItem", 77)), "");
    EXPECT_EQ(run(one("DetachTagCharacterItem", kPlayerId)), "");

    // A character whose record has gone loses its object before the failure.
    Perso& other = character(5, 60);
    spawn(60, 5);
    persos.attach(5);
    objects.attach(other, 1);
    auto& records = slots.slots[0].area->persos;
    records.erase(records.end() - 1);
    EXPECT_EQ(run(one("DetachTagCharacterItem", 60)), "DetachTagCharacterItem: no record for character 60");
    EXPECT_EQ(other.heldObject, -1);

    // Scene slot 1 now names area 9, which no slot holds; run with 1 as its second argument fails
    // on the area lookup, and the scene-slot message comes back behind the opcode's name.
    slots.slots[1].areaId = 9;
    EXPECT_EQ(run(one("DetachTagCharacterItem", 60), 1), "DetachTagCharacterItem: Scene slots: area 9 not in any slot");
}

TEST_F(TagObjectOpcodesTest, ReadingTheSelectedObject) {
    placed(30, 1, 4, 3);
    // Variable 6 starts at 5, so the -1 written for the no-player case is seen to be written.
    ASSERT_TRUE(state.setScenarioVariable(6, 5));
    EXPECT_EQ(run(one("ReadTagSelectedObjectId", 6)), "");
    EXPECT_EQ(variable(6), -1);  // no player

    Perso& p = thePlayer();
    EXPECT_EQ(run(one("ReadTagSelectedObjectId", 6)), "");
    EXPECT_EQ(variable(6), -1);  // nothing held
    objects.attach(p, 1);
    EXPECT_EQ(run(one("ReadTagSelectedObjectId", 6)), "");
    // The value read is the slot's object id, 30, not the slot number.
    EXPECT_EQ(variable(6), 30);
    EXPECT_EQ(run(one("ReadTagSelectedObjectId", 900)), "ReadTagSelectedObjectId: variable 900 out of the state");
}

TEST_F(TagObjectOpcodesTest, LinkingPlacedObjectsToTheSceneRoot) {
    placed(30, 1, 4, 1);
    // Attaching turns state 1 into 3 and shows the object under the scene root; unlinking reverses
    // both.
    ASSERT_EQ(run(one("AttachTagSceneChild", 30)), "");
    EXPECT_EQ(twoBits(4), 3);
    EXPECT_EQ(objects.objects[1].status, SceneObjects::kShown);
    EXPECT_EQ(rootScene(1), 0);

    ASSERT_EQ(run(one("UnlinkTagSceneObject", 30)), "");
    EXPECT_EQ(twoBits(4), 1);
    EXPECT_EQ(objects.objects[1].status, SceneObjects::kLoaded);
    EXPECT_EQ(rootScene(1), objects.objects[1].scene);

    // An object whose state says it does not exist is left alone.
    ASSERT_TRUE(state.setTwoBitFlag(4, 2));
    ASSERT_EQ(run(one("UnlinkTagSceneObject", 30)), "");
    EXPECT_EQ(twoBits(4), 2);
    ASSERT_TRUE(state.setTwoBitFlag(4, 0));
    ASSERT_EQ(run(one("AttachTagSceneChild", 30)), "");
    EXPECT_EQ(twoBits(4), 0);
    EXPECT_EQ(objects.objects[1].status, SceneObjects::kLoaded);
}

TEST_F(TagObjectOpcodesTest, LinkingFailures) {
    EXPECT_EQ(run(one("AttachTagSceneChild", 30)), "AttachTagSceneChild: object 30 not in the placements of area 5");
    // Scene slot 1 holds no area, so the area reported is -1.
    EXPECT_EQ(run(one("UnlinkTagSceneObject", 30), 1),
              "UnlinkTagSceneObject: object 30 not in the placements of area -1");

    formats::ScenePlacement& bad = placed(31, 2, 4, 1);
    // Each bad placement value fails before any object is touched: a field beyond the state, then
    // object slots -1 and 48 with no loaded record.
    bad.flag = 5000;
    EXPECT_EQ(run(one("UnlinkTagSceneObject", 31)), "UnlinkTagSceneObject: 2-bit field 5000 out of the state");
    bad.flag = 4;
    bad.slot = -1;
    EXPECT_EQ(run(one("AttachTagSceneChild", 31)), "AttachTagSceneChild: object 31 has no loaded record (slot -1)");
    bad.slot = 48;
    EXPECT_EQ(run(one("UnlinkTagSceneObject", 31)), "UnlinkTagSceneObject: object 31 has no loaded record (slot 48)");
}

TEST_F(TagObjectOpcodesTest, StandingAnObjectAtACharactersFeet) {
    placed(30, 1, 4, 3);
    Perso& p = character(6, 60);
    // The sum is taken in double precision: in single precision 2^24 + 3 would round up
    // first, and the result would be 16777208 rather than 16777206.
    p.position = {100.0f, 16777216.0f, -20.0f};
    p.sphereMaxY = 3.0f;
    // The object's y is the character's y plus sphereMaxY minus kBoxTop, x and z are copied, and
    // the angles are zeroed.
    ASSERT_EQ(run(one("PositionTagObjectAtCharacter", 60, 4)), "");
    EXPECT_EQ(objects.objects[1].position, (std::array<float, 3>{100.0f, 16777206.0f, -20.0f}));
    EXPECT_EQ(objects.objects[1].angles, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));

    p.position = {1.0f, 40.0f, 2.0f};
    perso(6).state = kPersoFree;  // the character need not be loaded
    ASSERT_EQ(run(one("PositionTagObjectAtCharacter", 60, 4)), "");
    // 40 + 3 - 12.5 = 30.5.
    EXPECT_EQ(objects.objects[1].position, (std::array<float, 3>{1.0f, 30.5f, 2.0f}));
}

TEST_F(TagObjectOpcodesTest, StandingAnObjectFails) {
    placed(30, 1, 4, 3).slot = -1;
    character(6, 60);
    // -1 is not the active character here: it is looked up like any id and has no slot.
    EXPECT_EQ(run(one("PositionTagObjectAtCharacter", -1, 4)), "PositionTagObjectAtCharacter: character -1 has no slot");
    EXPECT_EQ(run(one("PositionTagObjectAtCharacter", 61, 4)), "PositionTagObjectAtCharacter: character 61 has no slot");
    // The placement is found by its two-bit field, so field 5 fails although object 30 is placed.
    EXPECT_EQ(run(one("PositionTagObjectAtCharacter", 60, 5)),
              "PositionTagObjectAtCharacter: no placement with field 5 in area 5");
    EXPECT_EQ(run(one("PositionTagObjectAtCharacter", 60, 4)),
              "PositionTagObjectAtCharacter: placement has no loaded record (slot -1)");
}

TEST_F(TagObjectOpcodesTest, WithoutSceneObjects) {
    placed(30, 1, 4, 1);
    Perso& p = thePlayer();
    // With no scene-object store, every opcode below returns success and changes nothing.
    characters.objects = nullptr;
    const std::vector<std::uint8_t> before(state.bytes().begin(), state.bytes().end());
    for (TagAssembler script : {one("HandleObjectSelectTag", 30), one("HandleObjectActivateTag", kPlayerId, 30),
                                one("ClearTagActiveObject"), one("DetachTagCharacterItem", kPlayerId),
                                one("AttachTagSceneChild", 30), one("UnlinkTagSceneObject", 30),
                                one("PositionTagObjectAtCharacter", kPlayerId, 4)}) {
        EXPECT_EQ(run(script), "");
    }
    EXPECT_EQ(p.heldObject, -1);
    // 0 rather than 30 or -1: the record was never written.
    EXPECT_EQ(activated(kPlayerId), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), state.bytes().begin()));

    // The checks before the objects are needed still fail.
    EXPECT_EQ(run(one("AttachTagSceneChild", 31)), "AttachTagSceneChild: object 31 not in the placements of area 5");
    EXPECT_EQ(run(one("PositionTagObjectAtCharacter", 77, 4)), "PositionTagObjectAtCharacter: character 77 has no slot");
}

}  // namespace
}  // namespace velmora::game
