/*
 * Routes the script opcodes that act on characters, scene objects and the camera. handles tells
 * the caller whether an opcode belongs here, and opcode passes it to a handler. Each handler
 * resolves a character from a scene spawn entry, a slot or the player slot, then calls into the
 * character system, scene graph, updater or scenario state. Handlers report success with done()
 * and failures as errors naming the script command, while several succeed quietly when the player
 * or character is absent. initCameraForPerso sets the camera to follow a character, and a swapped
 * object with player-slot flags switches it to a framing mode.
 */
#include "game/script/tag_characters.h"

#include <algorithm>
#include <array>
#include <string>

#include "game/characters/camera_request.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_world.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_opcode_support.h"

namespace velmora::game {

using tagops::done;
using tagops::low16;
using tagops::number;
using tagops::validPersoSlot;

namespace {

// Every opcode that opcode() routes. handles() searches this list, so it must stay in step with
// the switch, or a listed opcode falls through to the unknown-opcode error.
constexpr std::array<std::uint16_t, 27> kCharacterOpcodes{46, 54, 56, 59, 60, 66, 67, 68, 69, 73, 75, 76, 77, 78,
                                                          79, 86, 90, 91, 93, 98, 104, 105, 127, 129, 130, 138, 139};

// Mode requested when a swapped object carries player-slot flags; the follow mode below is what
// initCameraForPerso sets.
constexpr std::int32_t kFramingCameraMode = 13;
constexpr std::int32_t kFollowCameraMode = 0;

// Scene records store integer coordinates, which become floats for the character system.
std::array<float, 3> toFloats(const std::array<std::int32_t, 3>& v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

}  // namespace

TagCharacters::TagCharacters(const GameFiles& files, SceneSlots& slots, SceneGraph& graph, PersoSystem& persos,
                             CharacterUpdater& updater, formats::ScenarioState& state)
    : files(files), slots(slots), graph(graph), persos(persos), updater(updater), state(state) {}

bool TagCharacters::handles(std::uint16_t opcode) const {
    return std::find(kCharacterOpcodes.begin(), kCharacterOpcodes.end(), opcode) != kCharacterOpcodes.end();
}

Result<vm::TagWorldResult> TagCharacters::opcode(const vm::TagWorldCall& call) {
    switch (call.opcode) {
        case 46: return swapCameraObject(call);
        case 54:
            // Opcode 54 ignores the result, so an unloaded player still succeeds.
            initCameraForPerso(persos.playerSlot);
            return done();
        case 56: return swapActiveCharacter(call);
        case 59: return bindSceneObject(call);
        case 60: return placeSceneObject(call);
        case 66: return selectObject(call);
        case 67: return activateObject(call);
        case 68: return clearActiveObject(call);
        case 69: return detachCharacterItem(call);
        case 73: return gotoSceneAddress(call);
        case 75: return readSelectedObjectId(call);
        case 76: return linkSceneChild(call, true);
        case 77: return linkSceneChild(call, false);
        case 78: return placeCharacter(call);
        case 79: return removeCharacter(call);
        case 86: return readStat(call);
        case 90: return replaceSceneObject(call);
        case 91: return readActiveCharacterId(call);
        case 93: return assignStat(call);
        case 98: return positionObjectAtCharacter(call);
        case 104: return setPersoSlotVisible(true);
        case 105: return setPersoSlotVisible(false);
        case 127: return resetPlayerMovement(call);
        case 129:
            updater.snapToFloor = 1;
            return done();
        case 130:
            updater.snapToFloor = 0;
            return done();
        case 138:
        // Both opcodes share one handler, which tells them apart by call.opcode.
        case 139: return setLookAt(call);
        default: return Error{"TagCharacters: unknown opcode"};
    }
}

int TagCharacters::idBySlot(int slot) const {
    // Out-of-range slots give -1, the id that bankRecord treats as having no record.
    if (!validPersoSlot(slot)) return -1;
    return slots.characterIds[static_cast<std::size_t>(slot)];
}

std::int32_t TagCharacters::contextArea(const vm::TagContext& context) const {
    // A scene slot out of range gives area -1, which callers cast to an unsigned 0xFFFFFFFF.
    if (!SceneSlots::validSlot(context.sceneSlot)) return -1;
    return slots.slots[context.sceneSlot].areaId;
}

Perso* TagCharacters::loadedPerso(int slot) const {
    if (!validPersoSlot(slot)) return nullptr;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    // Unlike player(), this treats a free character as absent.
    return perso.state != kPersoFree ? &perso : nullptr;
}

Perso* TagCharacters::player() const {
    const int slot = persos.playerSlot;
    if (!validPersoSlot(slot)) return nullptr;
    // Returns the player's entry whether it is loaded or not; only a slot out of range gives null.
    return &persos.persos[static_cast<std::size_t>(slot)];
}

void TagCharacters::settlePlayer(Perso& perso) {
    // The jump state is cleared even without physics. With physics, a collision move with an empty
    // object reference settles the player; both callers run this right after moving or resetting
    // the player.
    updater.mdState.jumpState = 0;
    if (updater.physics == nullptr) return;
    ObjectRef none;
    std::array<float, 3> normal{};
    std::array<float, 3> point{};
    updater.physics->moveCharacterWithCollision(perso, none, normal, point);
}

Result<vm::TagWorldResult> TagCharacters::swapActiveCharacter(const vm::TagWorldCall& call) {
    const std::int32_t wanted = call.operands[0];
    const int formerPlayer = persos.playerSlot;
    const int formerId = idBySlot(formerPlayer);
    // Swapping to the current player's id does nothing.
    if (wanted == formerId) return done();

    const std::uint8_t scene = call.context.sceneSlot;
    formats::SceneSpawn* spawn = slots.findSpawn(scene, wanted);
    if (spawn == nullptr) {
        return Error{"SwapTagActiveCharacter: character " + number(wanted) + " not in the entries of scene " +
                     number(scene)};
    }
    const int body = spawn->slot;
    Perso* perso = loadedPerso(body);
    if (perso == nullptr) {
        return Error{"SwapTagActiveCharacter: character " + number(wanted) + " is not loaded (slot " + number(body) +
                     ")"};
    }
    // The target body's position and heading are saved before the spawn entry is rewritten, then
    // applied to that body through setPosition.
    const std::array<float, 3> position = perso->position;
    const float heading = perso->heading;

    // The spawn record now places the body the player leaves, in the loaded area record
    // only.
    if (formerPlayer != -1) {
        spawn->persoId = static_cast<std::int16_t>(formerId);
        // Deactivation and clearing the controller's perso happen only when there was a player.
        // The spawn's slot is rewritten in either case, to -1 when there was no player.
        persos.activate(-1);
        updater.controller.perso = nullptr;
    }
    spawn->slot = static_cast<std::int16_t>(formerPlayer);

    persos.setPosition(body, position, heading);
    persos.attach(body);
    // loadTagCharacterModelBank activates the body and starts its control, but it succeeds without
    // doing so for a free body, so the camera is set only if the body is still loaded.
    auto loaded = loadTagCharacterModelBank(body);
    if (!loaded) return loaded.error();
    if (loadedPerso(body) != nullptr) initCameraForPerso(body);

    // The scenario state's active record is copied from the new character's decoded record unless
    // it already holds it; a missing record is not an error.
    if (wanted == state.activePersoId()) return done();
    const formats::ScenePerso* record = persos.findFicheConst(static_cast<std::int16_t>(wanted));
    if (record == nullptr) return done();
    // Each text is passed as present when its offset is nonzero.
    if (!state.copyActivePerso(record->raw, record->rawTexts[0], record->textOffsets[0] != 0, record->rawTexts[1],
                               record->textOffsets[1] != 0)) {
        return Error{"SwapTagActiveCharacter: record texts of character " + number(wanted) +
                     " too long for the scenario state"};
    }
    return done();
}

Result<vm::TagWorldResult> TagCharacters::swapAndFrameCamera(int slot, std::int16_t objectKey, std::int16_t time,
                                                             std::uint32_t area, int contextSlot, const char* name) {
    const auto areaId = static_cast<std::int32_t>(area);
    // On failure the last message in persos.errors is reported; an empty log falls back to a
    // generic text.
    if (!persos.swapSceneObject(slot, objectKey, areaId, contextSlot)) {
        const std::string why = persos.errors.empty() ? std::string("SwapSceneObject failed") : persos.errors.last();
        return Error{std::string(name) + ": " + why};
    }
    if (graph.objectHasPlayerSlotFlags(objectKey, areaId)) {
        // This writes into the updater's shared request, so fields not set here keep their
        // previous values.
        CameraModeRequest& request = updater.cameraRequest;
        request.mode = kFramingCameraMode;
        // Negative times are raised to 0 before they become the framing duration.
        request.duration = static_cast<float>(std::max<std::int16_t>(time, 0));
        request.easing = 1;
        request.waitEntry = -1;
        updater.host.setCameraMode(request);
    }
    return done();
}

Result<vm::TagWorldResult> TagCharacters::swapCameraObject(const vm::TagWorldCall& call) {
    // Swaps for the player and passes the calling context's pool slot; replaceSceneObject below
    // passes -1 instead.
    return swapAndFrameCamera(persos.playerSlot, low16(call.operands[0]), low16(call.operands[1]),
                              static_cast<std::uint32_t>(contextArea(call.context)), call.context.poolSlot,
                              "SwapTagCameraObject");
}

Result<vm::TagWorldResult> TagCharacters::replaceSceneObject(const vm::TagWorldCall& call) {
    return swapAndFrameCamera(persos.playerSlot, low16(call.operands[0]), low16(call.operands[1]),
                              static_cast<std::uint32_t>(contextArea(call.context)), -1, "ReplaceTagSceneObject");
}

Result<vm::TagWorldResult> TagCharacters::bindSceneObject(const vm::TagWorldCall& call) {
    const auto area = static_cast<std::uint32_t>(contextArea(call.context));
    // Operand 0 is resolved to a slot in the context's area before the object is swapped for that
    // slot, with -1 as context slot.
    auto slot = slots.resolvePersoSlot(call.operands[0], area);
    if (!slot) return withPrefix("BindSceneObjectToCharacter", slot.error());
    return swapAndFrameCamera(slot.value(), low16(call.operands[1]), low16(call.operands[2]), area, -1,
                              "BindSceneObjectToCharacter");
}

Result<vm::TagWorldResult> TagCharacters::placeSceneObject(const vm::TagWorldCall& call) {
    const auto area = static_cast<std::uint32_t>(contextArea(call.context));
    auto slot = slots.resolvePersoSlot(call.operands[0], area);
    if (!slot) return withPrefix("HandleCharacterPlacementTag", slot.error());
    // Same as bindSceneObject, but passes the context's pool slot.
    return swapAndFrameCamera(slot.value(), low16(call.operands[1]), low16(call.operands[2]), area,
                              call.context.poolSlot, "HandleCharacterPlacementTag");
}

Result<vm::TagWorldResult> TagCharacters::placeCharacter(const vm::TagWorldCall& call) {
    const std::int32_t id = call.operands[0];
    // Id -1 only makes the player's model render again; removeCharacter hides it with the same id.
    if (id == -1) {
        if (player() != nullptr) persos.setModelSkipsRender(persos.playerSlot, false);
        return done();
    }
    const std::uint8_t scene = call.context.sceneSlot;
    formats::SceneSpawn* spawn = slots.findSpawn(scene, id);
    if (spawn == nullptr) {
        return Error{"PlaceTagCharacterInScene: character " + number(id) + " not in the entries of scene " +
                     number(scene)};
    }
    const int slot = spawn->slot;
    // A spawn entry with no body (slot -1) is skipped quietly.
    if (slot == -1) return done();
    if (!validPersoSlot(slot)) {
        return Error{"PlaceTagCharacterInScene: character slot " + number(slot) + " out of the table"};
    }
    persos.attach(slot);
    // Sets the spawn's scenario flag bit. A nonzero operand 1 also moves the character to the
    // spawn's position and angle.
    state.writeScenarioFlagBit(spawn->value, 1);
    if (call.operands[1] != 0) {
        persos.setPosition(slot, toFloats(spawn->position), static_cast<float>(spawn->angle));
    }
    return done();
}

Result<vm::TagWorldResult> TagCharacters::removeCharacter(const vm::TagWorldCall& call) {
    const std::int32_t id = call.operands[0];
    if (id == -1) {
        if (player() != nullptr) persos.setModelSkipsRender(persos.playerSlot, true);
        return done();
    }
    formats::SceneSpawn* spawn = slots.findSpawn(call.context.sceneSlot, id);
    // Unlike placeCharacter, an unknown id or an empty spawn succeeds quietly.
    if (spawn == nullptr || spawn->slot == -1) return done();
    const int slot = spawn->slot;
    if (!validPersoSlot(slot)) {
        return Error{"RemoveTagCharacterFromScene: character slot " + number(slot) + " out of the table"};
    }
    persos.detachFromScene(slot);
    // Clears the flag bit that placeCharacter sets.
    state.writeScenarioFlagBit(spawn->value, 0);
    return done();
}

Result<vm::TagWorldResult> TagCharacters::gotoSceneAddress(const vm::TagWorldCall& call) {
    const std::int32_t address = call.operands[0];
    const formats::SceneShortKey* key = slots.findShortKey(address);
    if (key == nullptr) return Error{"GotoTagSceneAddress: address " + number(address) + " not found"};
    Perso* perso = player();
    if (perso == nullptr) return Error{"GotoTagSceneAddress: no player"};
    persos.placeAtPosition(persos.playerSlot, toFloats(key->position), static_cast<float>(key->angle));
    settlePlayer(*perso);
    return done();
}

Result<vm::TagWorldResult> TagCharacters::resetPlayerMovement(const vm::TagWorldCall&) {
    Perso* perso = player();
    if (perso == nullptr) return Error{"ResetTagPlayerMovement: no player"};
    persos.resetMovement(persos.playerSlot);
    settlePlayer(*perso);
    return done();
}

Result<vm::TagWorldResult> TagCharacters::setLookAt(const vm::TagWorldCall& call) {
    const std::int16_t id = low16(call.operands[0]);
    auto slot = slots.resolvePersoSlot(id, static_cast<std::uint32_t>(contextArea(call.context)));
    if (!slot) return withPrefix("EnableTagCharacterLookAt", slot.error());
    if (validPersoSlot(slot.value())) {
        // Opcode 138 makes the character look at the player slot and 139 sets -1; a resolved slot
        // outside the table is ignored.
        persos.persos[static_cast<std::size_t>(slot.value())].lookTarget = call.opcode == 138 ? persos.playerSlot : -1;
    }
    return done();
}

Result<vm::TagWorldResult> TagCharacters::setPersoSlotVisible(bool visible) {
    Perso* perso = player();
    if (perso == nullptr) return done();
    // This fails only when the player exists but has no control; a missing player succeeds.
    if (!perso->control) {
        return Error{"SetPersoVisibility: player " + number(persos.playerSlot) + " has no control slot"};
    }
    perso->control->setRenderEnabled(visible);
    // The hidden argument is always the inverse of visibility.
    perso->control->setHiddenArgument(!visible);
    return done();
}

Result<vm::TagWorldResult> TagCharacters::readActiveCharacterId(const vm::TagWorldCall& call) {
    const std::int32_t variable = call.operands[0];
    // A player slot out of range stores -1.
    if (!state.setScenarioVariable(variable, idBySlot(persos.playerSlot))) {
        return Error{"GetTagActiveCharacterId: variable " + number(variable) + " out of the state"};
    }
    return done();
}

bool TagCharacters::initCameraForPerso(int slot) {
    // Target and eye both follow the same slot with zero duration. Fields not set here keep their
    // values in the updater's shared request.
    if (loadedPerso(slot) == nullptr) return false;
    CameraModeRequest& request = updater.cameraRequest;
    request.mode = kFollowCameraMode;
    request.targetArgA = slot;
    request.eyeArgA = slot;
    request.duration = 0.0f;
    request.waitEntry = -1;
    updater.host.setCameraMode(request);
    return true;
}

}  // namespace velmora::game
