/*
 * Serves the character code's host callbacks for the running game. Each call goes to a linked
 * system (camera system, HUD, duel, dialogue, scene slots, scenario engine or zones, perso
 * system), or to a std::function hook set by the session; when neither is present it falls back to
 * the CharacterHost base behaviour. Screen pauses run through CharacterGlobals. screenPause saves
 * the player's mode, pauses voices and opens the screen through a hook. scriptStateMachine or
 * resumeGame later restore the mode and write the screen's result into the scenario variable named
 * by sceneTarget. Input masks and mouse deltas come from queues that each poll drains one entry at
 * a time.
 */
#include "game/session/game_character_host.h"

#include <cmath>
#include <string>

#include "core/rotation.h"
#include "game/characters/camera_system.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"
#include "game/scene/scene_slots.h"
#include "game/screens/hud.h"
#include "game/script/dialogue.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"

namespace velmora::game {

namespace {

// Converts scriptState's atan2 result from radians to degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// The modes a character resumes to after a screen pause: the one it was in when that was
// mode 8, else the default mode 1.
constexpr std::int32_t kResumeKeepsMode = 8;
constexpr std::int32_t kDefaultMode = 1;
// Mode numbers compared against Perso::mode; afterCharacters picks its work by them.
constexpr std::int32_t kDuelMode = 2;
constexpr std::int32_t kShootingMode = 3;

}  // namespace

// Answers -1 when no perso system is linked, and callers such as scanScenarioZones pass that on as
// is.
std::int32_t GameCharacterHost::slotOf(const Perso& perso) const {
    return persoSystem != nullptr ? persoSystem->slotOf(perso) : -1;
}

// Takes one queued mask per call and keeps answering the last one once the queue is empty. With a
// queue of {4}, two polls both return 4; before any entry arrives, the stored mask is returned.
std::uint32_t GameCharacterHost::pollInputDevices() {
    if (!inputQueue.empty()) {
        lastInputMask = inputQueue.front();
        inputQueue.pop_front();
    }
    return lastInputMask;
}

// A delta is used once: unlike the input mask, an empty queue reports no motion rather than
// repeating the previous delta.
void GameCharacterHost::mouseDeltas(int& dx, int& dy) {
    dx = 0;
    dy = 0;
    if (mouseQueue.empty()) return;
    dx = mouseQueue.front().first;
    dy = mouseQueue.front().second;
    mouseQueue.pop_front();
}

// A set hook replaces the base behaviour entirely; many methods below follow this hook-or-base
// shape.
void GameCharacterHost::dispatchObjectTick() {
    if (dispatchObjectTickHook) {
        dispatchObjectTickHook();
    } else {
        CharacterHost::dispatchObjectTick();
    }
}

int GameCharacterHost::cameraMode() {
    if (cameraSystem == nullptr) return CharacterHost::cameraMode();
    return cameraSystem->live().mode;
}

int GameCharacterHost::cameraPivotBindMode() {
    if (cameraSystem == nullptr) return 0;
    return cameraSystem->live().eyeBinding;
}

std::array<float, 3> GameCharacterHost::cameraOffset() {
    if (cameraSystem == nullptr) return {0.0f, 0.0f, 0.0f};
    return cameraSystem->live().eyeOffset;
}

void GameCharacterHost::setCameraOffset(const std::array<float, 3>& offset) {
    if (cameraSystem != nullptr) cameraSystem->live().eyeOffset = offset;
}

void GameCharacterHost::setCameraMode(const CameraModeRequest& request) {
    if (cameraSystem != nullptr) {
        cameraSystem->setCameraMode(request);
    } else {
        CharacterHost::setCameraMode(request);
    }
    // The globals' own request is used up even when there is no camera to take it: left
    // filled, its fields would leak into the next request that character code builds.
    if (characterGlobals != nullptr && &request == &characterGlobals->cameraRequest) {
        characterGlobals->cameraRequest.reset();
    }
}

void GameCharacterHost::setScreenFadeMode(int mode) {
    if (setScreenFadeModeHook) {
        setScreenFadeModeHook(mode);
    } else {
        CharacterHost::setScreenFadeMode(mode);
    }
}

// With no hook there is no slider camera, so callers see false.
bool GameCharacterHost::sliderCameraExists() { return sliderCameraExistsHook ? sliderCameraExistsHook() : false; }

void GameCharacterHost::animateSliderCamera(bool vehicleBank, float time) {
    if (animateSliderCameraHook) animateSliderCameraHook(vehicleBank, time);
}

// Rendering and the hidden argument are always set opposite to each other; a character without a
// control is left untouched.
void GameCharacterHost::setPersoVisibility(Perso& perso, bool visible) {
    if (perso.control == nullptr) return;
    perso.control->setRenderEnabled(visible);
    perso.control->setHiddenArgument(!visible);
}

// Only sets kSuspended on the live camera; clearing it takes a setCameraFlag call with that bit
// and on false.
void GameCharacterHost::suspendCameraUpdate() {
    if (cameraSystem == nullptr) {
        CharacterHost::suspendCameraUpdate();
        return;
    }
    cameraSystem->live().flags |= camera_flags::kSuspended;
}

// Sets or clears exactly the given bits: flags 0b0101 with bits 0b0100 and on false become 0b0001.
void GameCharacterHost::setCameraFlag(std::uint32_t bits, bool on) {
    if (cameraSystem == nullptr) {
        CharacterHost::setCameraFlag(bits, on);
        return;
    }
    std::uint32_t& flags = cameraSystem->live().flags;
    flags = on ? (flags | bits) : (flags & ~bits);
}

void GameCharacterHost::hudGaugesChanged(int statistic, int first, int second) {
    if (hud != nullptr) {
        hud->onStatChange(statistic, first, second);
    } else {
        CharacterHost::hudGaugesChanged(statistic, first, second);
    }
}

void GameCharacterHost::addZoneToScene(int address) { addZoneToSceneForPerso(address, 0); }

void GameCharacterHost::addZoneToSceneForPerso(int address, int perso) {
    // Demo mode adds no zones. A failed add is recorded in zoneErrors together with the address
    // and is not passed back to the caller.
    if (demoMode || sceneSlots == nullptr) return;
    // The character argument only reaches the scene slots' id lookups, which answer -1 for
    // a slot outside 0..99.
    auto started = sceneSlots->addZone(address, sceneSlots->activeSlot, perso);
    if (!started) zoneErrors.add("AddZoneToScene(" + std::to_string(address) + "): " + started.error().message);
}

void GameCharacterHost::initializeHudGauges() {
    if (hud != nullptr) {
        hud->initializeGauges();
    } else {
        CharacterHost::initializeHudGauges();
    }
}

void GameCharacterHost::drawHudBar(int value, int length) {
    if (hud != nullptr) {
        // A plain bar is drawn at row 0 with kind 1, values that drawHudBarAt takes explicitly.
        hud->drawBar(value, length, 0, 1);
    } else {
        CharacterHost::drawHudBar(value, length);
    }
}

void GameCharacterHost::drawHudBarAt(int value, int length, int row, int kind) {
    if (hud != nullptr) {
        hud->drawBar(value, length, row, kind);
    } else {
        CharacterHost::drawHudBarAt(value, length, row, kind);
    }
}

void GameCharacterHost::pauseVoices(bool pause) {
    if (pauseVoicesHook) {
        pauseVoicesHook(pause);
    } else {
        CharacterHost::pauseVoices(pause);
    }
}

void GameCharacterHost::setMusicVolumeTarget(int level) {
    if (setMusicVolumeTargetHook) {
        setMusicVolumeTargetHook(level);
    } else {
        CharacterHost::setMusicVolumeTarget(level);
    }
}

void GameCharacterHost::displayTextMessage(int message) {
    if (displayTextMessageHook) {
        displayTextMessageHook(message);
    } else {
        CharacterHost::displayTextMessage(message);
    }
}

// Needs the perso system, the globals and a player, else does nothing. From kRunning it steps
// through kPauseRequested to kPaused in one call, pausing voices and clearing worldBehindScreens.
// When the game is already paused those are left as they are, and only the mode, input mask and
// screen are handled.
void GameCharacterHost::screenPause(int code, int first, int second) {
    if (persoSystem == nullptr || characterGlobals == nullptr) return;
    Perso* player = persoSystem->player();
    if (player == nullptr) return;
    CharacterGlobals& globals = *characterGlobals;
    if (globals.screenPause == kRunning) {
        globals.screenPause = kPauseRequested;
        pauseVoices(true);
        globals.worldBehindScreens = 0;
        globals.screenPause = kPaused;
    }
    // The mode is saved only on entering the pause mode, so a second screen opened while paused
    // keeps the mode from before the first one.
    if (player->mode != kScreenPauseMode) {
        player->savedMode = player->mode;
        player->mode = kScreenPauseMode;
    }
    globals.inputMask = kScreenPauseInputMask;
    // The screen itself opens only through the hook; without the hook the pause state is still
    // set.
    if (openScreenHook) openScreenHook(code, first, second);
}

void GameCharacterHost::pauseForScreen(int code, int first, int second) {
    // These three codes never pause here; every other code goes through screenPause.
    if (code == kPauseScreen || code == kMechScreen || code == kOnFootScreen) return;
    screenPause(code, first, second);
}

// Acts on the player from the perso system. A player holding an object puts it down and no screen
// opens. Otherwise list 0 is selected, the message is cleared and screenResult is reset to -1
// before the sneak screen opens, so the result stays -1 until the screen sets one.
void GameCharacterHost::sneakMode(Perso&) {
    Perso* player = persoSystem != nullptr ? persoSystem->player() : nullptr;
    if (player != nullptr && player->heldObject != -1) {
        putSink(*player);
        return;
    }
    if (selectObjectListHook) selectObjectListHook(0);
    if (clearMessageHook) clearMessageHook();
    if (player == nullptr) return;
    if (characterGlobals != nullptr) characterGlobals->screenResult = -1;
    screenPause(kSneakScreen, -1, -1);
}

// Boarding a slider takes precedence over any other action. With an interact hook set, a character
// in the shooting mode has no nearby action.
bool GameCharacterHost::actionNearby(Perso& perso) {
    if (boardSliderHook && boardSliderHook(perso)) return true;
    if (!interactHook) return CharacterHost::actionNearby(perso);
    if (perso.mode == kShootingMode) return false;
    return interactHook(perso);
}

void GameCharacterHost::findNearestSceneObject(Perso& perso, int& index, float& distance, float& preference,
                                               int previous) {
    if (findNearestSceneObjectHook) {
        findNearestSceneObjectHook(perso, index, distance, preference, previous);
    } else {
        CharacterHost::findNearestSceneObject(perso, index, distance, preference, previous);
    }
}

int GameCharacterHost::moveTowardSceneObject(Perso& perso, int object, int mode) {
    if (moveTowardSceneObjectHook) return moveTowardSceneObjectHook(perso, object, mode);
    return CharacterHost::moveTowardSceneObject(perso, object, mode);
}

void GameCharacterHost::climbLedge(Perso& perso) {
    if (climbLedgeHook) {
        climbLedgeHook(perso);
    } else {
        CharacterHost::climbLedge(perso);
    }
}

bool GameCharacterHost::scenarioActive4() {
    return scenarioEngine != nullptr && scenarioEngine->checkScenarioActive(4);
}

void GameCharacterHost::attachObjectRecord(Perso& perso, int object) {
    if (attachObjectRecordHook) {
        attachObjectRecordHook(perso, object);
    } else {
        CharacterHost::attachObjectRecord(perso, object);
    }
}

void GameCharacterHost::detachObjectRecord(Perso& perso, int object) {
    if (detachObjectRecordHook) {
        detachObjectRecordHook(perso, object);
    } else {
        CharacterHost::detachObjectRecord(perso, object);
    }
}

void GameCharacterHost::showObjectDescription(int object) {
    if (showObjectDescriptionHook) {
        showObjectDescriptionHook(object);
    } else {
        CharacterHost::showObjectDescription(object);
    }
}

bool GameCharacterHost::putSink(Perso& perso) {
    if (putSinkHook) return putSinkHook(perso);
    return CharacterHost::putSink(perso);
}

void GameCharacterHost::spawnAttachedObject(Perso& perso) {
    if (spawnAttachedObjectHook) {
        spawnAttachedObjectHook(perso);
    } else {
        CharacterHost::spawnAttachedObject(perso);
    }
}

bool GameCharacterHost::prepareSlider(Perso& perso) {
    if (prepareSliderHook) return prepareSliderHook(perso);
    return CharacterHost::prepareSlider(perso);
}

// Hides the character's model before the slider screen opens and starts the screen's result at -1.
void GameCharacterHost::openSliderScreen(Perso& perso) {
    if (persoSystem != nullptr) persoSystem->setModelRenderSuppressed(slotOf(perso), true);
    if (characterGlobals != nullptr) characterGlobals->screenResult = -1;
    screenPause(kSliderScreen, -1, -1);
}

void GameCharacterHost::exitSlider(Perso& perso) {
    if (exitSliderHook) {
        exitSliderHook(perso);
    } else {
        CharacterHost::exitSlider(perso);
    }
}

void GameCharacterHost::resetGridCellFlags() {
    if (duel != nullptr) duel->fightGrid.resetFlags();
}

void GameCharacterHost::duelAI(Perso& perso) {
    if (duel != nullptr) duel->updateDuelAI(perso);
}

void GameCharacterHost::playerCharacter(Perso& perso) {
    if (playerCharacterHook) {
        playerCharacterHook(perso);
    } else {
        CharacterHost::playerCharacter(perso);
    }
}

void GameCharacterHost::updateAttackAnimation(Perso& perso, bool& strike) {
    if (updateAttackAnimationHook) updateAttackAnimationHook(perso, strike);
}

// Does nothing while the script still has instructions left (count above 0), and reports an error
// when no script is assigned (below 0). At 0 the script is done: its area and object are cleared.
// The player returns to mode 1 with reorient 1; any other character returns to its saved mode with
// reorient 2, toward a heading taken from its root rotation.
void GameCharacterHost::scriptState(Perso& perso) {
    if (persoSystem == nullptr) return;
    const std::int32_t count = persoSystem->scriptInstructionCount(perso);
    if (count < 0) {
        showError("perso has no script assigned ! ");
        return;
    }
    if (count > 0) return;
    perso.scriptArea = -1;
    perso.scriptObject = -1;
    const std::int32_t slot = slotOf(perso);
    if (slot != -1 && slot == persoSystem->playerSlot) {
        perso.mode = kDefaultMode;
        perso.reorient = 1;
        return;
    }
    perso.mode = perso.savedMode;
    // The heading comes from the rotated forward vector (0, 0, -1). Unrotated, it gives atan2(-1,
    // 0) = -90 degrees, plus 90 makes 0; a facing of (1, 0, 0) gives 0 + 90 = 90.
    const std::array<float, 3> facing = transform({0.0f, 0.0f, -1.0f}, persoSystem->rootWorldRotation(slot));
    perso.reorient = 2;
    perso.scriptEndHeading = static_cast<float>(
        std::atan2(static_cast<double>(facing[2]), static_cast<double>(facing[0])) * kDegreesPerRadian + 90.0);
}

void GameCharacterHost::sceneReinit(Perso& perso) {
    if (dialogue != nullptr) {
        dialogue->reinitCharacterSceneState(perso);
    } else {
        CharacterHost::sceneReinit(perso);
    }
}

// Acts on the pause state, then scans scenario zones in every state, paused included.
void GameCharacterHost::scriptStateMachine(Perso& perso) {
    if (characterGlobals == nullptr) return;
    CharacterGlobals& globals = *characterGlobals;
    switch (globals.screenPause) {
        // Restores the mode as resumeGame does, but leaves the input mask, the screen result and
        // the voices as they are.
        case kPlainResume:
            perso.mode = perso.savedMode == kResumeKeepsMode ? kResumeKeepsMode : kDefaultMode;
            globals.worldBehindScreens = 1;
            globals.screenPause = kRunning;
            break;
        case kResumeWithResult:
            resumeGame(perso);
            break;
        // Completes a pause requested elsewhere, the same way screenPause does from kRunning.
        case kPauseRequested:
            pauseVoices(true);
            globals.worldBehindScreens = 0;
            globals.screenPause = kPaused;
            break;
        default:
            break;
    }
    scanScenarioZones(perso);
}

void GameCharacterHost::cutscene(Perso& perso) {
    if (cutsceneHook) {
        cutsceneHook(perso);
    } else {
        CharacterHost::cutscene(perso);
    }
}

// Without scenario zones or a perso system no scan happens; the radius used is that of the
// character's own slot.
void GameCharacterHost::scanScenarioZones(Perso& perso) {
    if (scenarioZones == nullptr || persoSystem == nullptr) return;
    scenarioZones->scan(perso, persoSystem->polygonRadius(slotOf(perso)));
}

void GameCharacterHost::updateChildVoices(Perso& perso) {
    if (updateChildVoicesHook) {
        updateChildVoicesHook(perso);
    } else {
        CharacterHost::updateChildVoices(perso);
    }
}

void GameCharacterHost::updateTextMenu(int state, unsigned value) {
    if (dialogue != nullptr) {
        dialogue->update(state, value);
    } else {
        CharacterHost::updateTextMenu(state, value);
    }
}

// Duel gauges redraw only when the duel's own afterCharacters returns true; modes other than 1, 2
// and 3 do nothing.
void GameCharacterHost::afterCharacters(Perso& perso) {
    switch (perso.mode) {
        case kShootingMode:
            if (afterShootingHook) afterShootingHook();
            break;
        case kDuelMode:
            if (duel != nullptr && duel->afterCharacters() && hud != nullptr) {
                hud->drawCharacterGauges(duel->duelFighters[0].slot, duel->duelFighters[1].slot);
            }
            break;
        case kDefaultMode:
            if (hud != nullptr) hud->updateActiveGauge();
            break;
        default:
            break;
    }
}

// Needs characterGlobals linked, which its callers check. A sceneTarget of -1 means no variable
// awaits a result. Otherwise, say with target 12 and result 3, scenario variable 12 becomes 3 and
// the target goes back to -1, so the result is written only once.
void GameCharacterHost::writeScreenResult() {
    CharacterGlobals& globals = *characterGlobals;
    if (globals.sceneTarget == -1) return;
    if (scenarioEngine != nullptr) scenarioEngine->setScenarioVariable(globals.sceneTarget, globals.screenResult);
    globals.sceneTarget = -1;
}

void GameCharacterHost::resumeGame(Perso& perso) {
    if (characterGlobals == nullptr) return;
    CharacterGlobals& globals = *characterGlobals;
    // Only a saved mode 8 survives the resume; a saved mode 3, for example, comes back as 1.
    perso.mode = perso.savedMode == kResumeKeepsMode ? kResumeKeepsMode : kDefaultMode;
    globals.worldBehindScreens = 1;
    globals.screenPause = kRunning;
    globals.inputMask = 0;
    // The result reaches the scenario variable before the player's pending action is tried.
    writeScreenResult();
    pauseVoices(false);
    maybeTriggerPersoAction(perso);
}

void GameCharacterHost::maybeTriggerPersoAction(Perso& perso) {
    // Only a character holding an object can start its move here.
    if (characterGlobals == nullptr || persoSystem == nullptr || perso.heldObject == -1) return;
    tryStartPersoMove(*persoSystem, *this, *characterGlobals, perso);
}

// Writes any pending screen result without resuming the game.
void GameCharacterHost::flushPendingI2DBitmap() {
    if (characterGlobals != nullptr) writeScreenResult();
}

// Empties the hooks, so the hook-based methods fall back to the CharacterHost behaviour, or do
// nothing, until hooks are set again.
void GameCharacterHost::clearHooks() {
    dispatchObjectTickHook = nullptr;
    openScreenHook = nullptr;
    selectObjectListHook = nullptr;
    setObjectListHook = nullptr;
    climbLedgeHook = nullptr;
    playerCharacterHook = nullptr;
    updateAttackAnimationHook = nullptr;
    findNearestSceneObjectHook = nullptr;
    moveTowardSceneObjectHook = nullptr;
    attachObjectRecordHook = nullptr;
    detachObjectRecordHook = nullptr;
    putSinkHook = nullptr;
    showObjectDescriptionHook = nullptr;
    displayTextMessageHook = nullptr;
    clearMessageHook = nullptr;
    spawnAttachedObjectHook = nullptr;
    cutsceneHook = nullptr;
    updateChildVoicesHook = nullptr;
    sliderCameraExistsHook = nullptr;
    animateSliderCameraHook = nullptr;
    pauseVoicesHook = nullptr;
    setMusicVolumeTargetHook = nullptr;
    boardSliderHook = nullptr;
    prepareSliderHook = nullptr;
    exitSliderHook = nullptr;
    setScreenFadeModeHook = nullptr;
    interactHook = nullptr;
    afterShootingHook = nullptr;
}

}  // namespace velmora::game
