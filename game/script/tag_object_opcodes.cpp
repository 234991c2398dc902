/*
 * Carries out the tag opcodes that move scene objects between characters and the scene: selecting,
 * activating, dropping and detaching a held object, reading the held object's id, linking a placed
 * object to or from the scene root, and standing an object on a character. Each opcode finds its
 * placement through the scene slots for the area of the context's scene slot, then calls the scene
 * objects. It records the outcome in the character's record, where the activated object id sits at
 * byte 270, and in the placement's two-bit flag in the scenario state. While objects is null most
 * opcodes return at once; readSelectedObjectId still runs, and linkSceneChild and
 * positionObjectAtCharacter still validate first.
 */
#include <array>
#include <string>

#include "formats/le_bytes.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"
#include "game/script/tag_opcode_support.h"

namespace velmora::game {

namespace le = formats::le;
using tagops::done;
using tagops::low16;
using tagops::number;
using tagops::validPersoSlot;

namespace {

// The id of the object a character has activated (-1 none), kept in its record.
constexpr std::size_t kActivatedObjectAt = 270;
// Records shorter than this cannot hold the two-byte activated id; activateObject and
// detachCharacterItem fail on them, and clearActiveObject skips the write.
constexpr std::size_t kActivatedRecordSize = kActivatedObjectAt + 2;

// Objects a character can hold or that can be linked: the slots with a model entry.
constexpr std::int32_t kModelObjectSlots = 48;
// Slots 48 and 49 are valid indexes into objectIds but lie outside the model range, so they can be
// freed and read but never attached or linked.
constexpr std::int32_t kObjectSlots = 50;

// Bits of an object's two-bit state.
constexpr int kObjectExists = 0x1;
// linkSceneChild sets kObjectAtSceneRoot when attaching and clears it when unlinking, and
// clearActiveObject clears it when it puts an object back.
constexpr int kObjectAtSceneRoot = 0x2;

bool modelObjectSlot(std::int32_t slot) { return slot >= 0 && slot < kModelObjectSlots; }
bool objectSlot(std::int32_t slot) { return slot >= 0 && slot < kObjectSlots; }

// Stores the id little-endian: -1 becomes bytes 0xFF, 0xFF, and 300 becomes 0x2C, 0x01.
void setActivatedObject(std::span<std::uint8_t> record, std::int16_t id) {
    const auto bits = static_cast<std::uint16_t>(id);
    record[kActivatedObjectAt] = static_cast<std::uint8_t>(bits & 0xFF);
    record[kActivatedObjectAt + 1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace

// Attaches the object at the operand's placement to the player. A missing placement, a slot of 48
// or above, or a free player slot leaves everything as it is, and the character record is not
// written here.
Result<vm::TagWorldResult> TagCharacters::selectObject(const vm::TagWorldCall& call) {
    if (objects == nullptr) return done();
    // When the context's scene slot has no area, the -1 is passed to findPlacement as 0xFFFFFFFF.
    const auto area = static_cast<std::uint32_t>(contextArea(call.context));
    const formats::ScenePlacement* placement = slots.findPlacement(area, call.operands[0]);
    Perso* holder = loadedPerso(persos.playerSlot);
    if (placement != nullptr && modelObjectSlot(placement->slot) && holder != nullptr) {
        objects->attach(*holder, placement->slot);
    }
    return done();
}

// Operand 0 is a character id and operand 1 an object. The record is found by id while the slot is
// resolved separately, so a character that has a record but no loaded slot still gets the id
// written, with no attach.
Result<vm::TagWorldResult> TagCharacters::activateObject(const vm::TagWorldCall& call) {
    if (objects == nullptr) return done();
    const std::int16_t id = low16(call.operands[0]);
    const std::int32_t object = call.operands[1];
    const auto area = static_cast<std::uint32_t>(contextArea(call.context));
    auto resolved = slots.resolvePersoSlot(id, area);
    // An unresolved character becomes slot -1, which loadedPerso turns into null.
    const int slot = resolved ? resolved.value() : -1;
    const formats::ScenePlacement* placement = slots.findPlacement(area, object);

    const std::span<std::uint8_t> record = persos.ficheBytes(id);
    if (record.size() < kActivatedRecordSize) {
        return Error{"HandleObjectActivateTag: no record for character " + number(id)};
    }
    // Only the low 16 bits are compared, so repeating the same object does nothing; for example,
    // object 70000 matches a stored 4464.
    if (le::i16(record.data() + kActivatedObjectAt) == low16(object)) return done();
    Perso* character = loadedPerso(slot);
    if (placement != nullptr && modelObjectSlot(placement->slot) && character != nullptr) {
        objects->attach(*character, placement->slot);
    }
    // The id is stored even when no attach happened, for example for a placement in slot 48 or for
    // no placement at all.
    setActivatedObject(record, low16(object));
    return done();
}

Result<vm::TagWorldResult> TagCharacters::clearActiveObject(const vm::TagWorldCall& call) {
    if (objects == nullptr) return done();
    Perso* holder = player();
    if (holder == nullptr || holder->heldObject == -1) return done();
    const std::int32_t held = holder->heldObject;

    const formats::ScenePlacement* placement =
        slots.findPlacementBySlot(static_cast<std::uint32_t>(contextArea(call.context)), held);
    // A missing placement becomes a failed result, so the else branch handles it like an object
    // without the existence bit.
    const Result<int> flag = placement != nullptr ? state.getTwoBitFlag(placement->flag) : Result<int>(Error{});
    if (flag && (flag.value() & kObjectExists) != 0) {
        // A placed object goes back to its placement, out of sight.
        objects->detach(*holder, false);
        // The bit is cleared before relink, in the same order as the unlink path of
        // linkSceneChild.
        state.setTwoBitFlag(placement->flag, static_cast<std::uint8_t>(flag.value() & ~kObjectAtSceneRoot));
        objects->relink(held);
    } else {
        // Anything else leaves the world: its object slot is freed and the object hidden
        // in its own scene.
        if (objectSlot(held)) slots.objectIds[static_cast<std::size_t>(held)] = -1;
        objects->detach(*holder, true);
    }

    // The record is found through the character id in the player slot; the size check skips the
    // write when no record of at least 272 bytes comes back.
    const std::span<std::uint8_t> record = persos.ficheBytes(static_cast<std::int16_t>(idBySlot(persos.playerSlot)));
    if (record.size() >= kActivatedRecordSize) setActivatedObject(record, -1);
    return done();
}

// Unlike activateObject, an unresolved character is an error here, while a free slot or a held
// object outside 0..47 ends quietly.
Result<vm::TagWorldResult> TagCharacters::detachCharacterItem(const vm::TagWorldCall& call) {
    if (objects == nullptr) return done();
    const std::int16_t id = low16(call.operands[0]);
    auto resolved = slots.resolvePersoSlot(id, static_cast<std::uint32_t>(contextArea(call.context)));
    if (!resolved) return withPrefix("DetachTagCharacterItem", resolved.error());
    Perso* character = loadedPerso(resolved.value());
    if (character == nullptr || !modelObjectSlot(character->heldObject)) return done();

    // The object is detached before the record is checked, so a missing record fails after the
    // detach has already happened.
    objects->detach(*character, false);
    const std::span<std::uint8_t> record = persos.ficheBytes(id);
    if (record.size() < kActivatedRecordSize) {
        return Error{"DetachTagCharacterItem: no record for character " + number(id)};
    }
    setActivatedObject(record, -1);
    return done();
}

// Writes -1 when the player slot is free or holds nothing in 0..49; otherwise it writes the id
// that objectIds keeps for the held slot.
Result<vm::TagWorldResult> TagCharacters::readSelectedObjectId(const vm::TagWorldCall& call) {
    std::int32_t value = -1;
    if (const Perso* holder = loadedPerso(persos.playerSlot); holder != nullptr && objectSlot(holder->heldObject)) {
        value = slots.objectIds[static_cast<std::size_t>(holder->heldObject)];
    }
    const std::int32_t variable = call.operands[0];
    if (!state.setScenarioVariable(variable, value)) {
        return Error{"ReadTagSelectedObjectId: variable " + number(variable) + " out of the state"};
    }
    return done();
}

// Opcode 76 (attach true) sets the scene-root bit and links the object to the scene, and 77 clears
// the bit and relinks. An unknown placement fails even while objects is null, and an object
// without the existence bit succeeds without any change.
Result<vm::TagWorldResult> TagCharacters::linkSceneChild(const vm::TagWorldCall& call, bool attach) {
    const std::string name = attach ? "AttachTagSceneChild" : "UnlinkTagSceneObject";
    const std::int32_t object = call.operands[0];
    const std::int32_t area = contextArea(call.context);
    const formats::ScenePlacement* placement =
        area == -1 ? nullptr : slots.findPlacement(static_cast<std::uint32_t>(area), object);
    if (placement == nullptr) {
        return Error{name + ": object " + number(object) + " not in the placements of area " + number(area)};
    }
    auto flag = state.getTwoBitFlag(placement->flag);
    if (!flag) return Error{name + ": 2-bit field " + number(placement->flag) + " out of the state"};
    if ((flag.value() & kObjectExists) == 0 || objects == nullptr) return done();
    if (!modelObjectSlot(placement->slot)) {
        return Error{name + ": object " + number(object) + " has no loaded record (slot " + number(placement->slot) +
                     ")"};
    }
    if (attach) {
        state.setTwoBitFlag(placement->flag, static_cast<std::uint8_t>(flag.value() | kObjectAtSceneRoot));
        objects->linkToScene(placement->slot);
    } else {
        state.setTwoBitFlag(placement->flag, static_cast<std::uint8_t>(flag.value() & ~kObjectAtSceneRoot));
        objects->relink(placement->slot);
    }
    return done();
}

// Takes the first slot whose characterIds entry equals the id and searches only as far as both
// tables reach. Id -1 is never searched, so it fails as having no slot.
Result<vm::TagWorldResult> TagCharacters::positionObjectAtCharacter(const vm::TagWorldCall& call) {
    const std::int16_t id = low16(call.operands[0]);
    const std::int16_t field = low16(call.operands[1]);
    int slot = -1;
    if (id != -1) {
        for (std::size_t i = 0; i < slots.characterIds.size() && i < persos.persos.size(); ++i) {
            if (slots.characterIds[i] == id) {
                slot = static_cast<int>(i);
                break;
            }
        }
    }
    if (!validPersoSlot(slot)) return Error{"PositionTagObjectAtCharacter: character " + number(id) + " has no slot"};

    const std::int32_t area = contextArea(call.context);
    // Operand 1 picks the placement by its flags field, not by object id as the other opcodes do.
    const formats::ScenePlacement* placement = slots.findPlacementByFlags(static_cast<std::uint32_t>(area), field);
    if (placement == nullptr) {
        return Error{"PositionTagObjectAtCharacter: no placement with field " + number(field) + " in area " +
                     number(area)};
    }
    if (objects == nullptr) return done();
    if (!modelObjectSlot(placement->slot)) {
        return Error{"PositionTagObjectAtCharacter: placement has no loaded record (slot " + number(placement->slot) +
                     ")"};
    }

    // The object stands on the character's ground point: the character's height plus its
    // ground offset, less the top of the object's box, summed in double precision.
    const Perso& character = persos.persos[static_cast<std::size_t>(slot)];
    // Example: a character at height 10 with sphereMaxY 2 and an object box top of 0.5 puts the
    // object at 11.5. The x and z values copy the character's, and the rotation is zeroed.
    std::array<float, 3> position = character.position;
    position[1] = static_cast<float>(static_cast<double>(character.position[1]) +
                                     static_cast<double>(character.sphereMaxY) -
                                     static_cast<double>(objects->boxTop(placement->slot)));
    objects->setTransform(placement->slot, position, {0.0f, 0.0f, 0.0f});
    return done();
}

}  // namespace velmora::game
