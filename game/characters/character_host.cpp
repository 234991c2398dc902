/*
 * Answers the character code's host calls without a real engine. Most calls only add to a per-name
 * counter through `note`. Queries give fixed results: no input bits, camera mode 0, no nearby
 * action and no slider camera. Out-parameters are filled with zeros or -1, so callers never read
 * unset values. `showError` keeps its text in `errors`, and the binding calls store the chosen
 * configuration in `inputConfig`. Several methods do nothing and record nothing, so a zero count
 * does not prove such a call never happened.
 */
#include "game/characters/character_host.h"

#include <string_view>

namespace velmora::game {

// Counts by the name passed, so different methods that pass the same name add to one entry.
void CharacterHost::note(const char* name) { ++callCounts[name]; }

// Reports no input bits on every poll and, unlike most calls here, is not counted.
std::uint32_t CharacterHost::pollInputDevices() { return 0; }

void CharacterHost::mouseDeltas(int& dx, int& dy) {
    dx = 0;
    dy = 0;
    note("GetMouseDeltas");
}

void CharacterHost::dispatchObjectTick() { note("DispatchObjectTick"); }

// Goes through `applyInputBindings`, so the defaults are stored as config 0 and counted under
// ApplyInputBindings.
void CharacterHost::applyDefaultInputBindings() { applyInputBindings(0); }

void CharacterHost::applyInputBindings(int config) {
    inputConfig = config;
    note("ApplyInputBindings");
}

int CharacterHost::cameraMode() {
    note("GetCameraMode");
    return 0;
}

int CharacterHost::cameraPivotBindMode() { return 0; }

std::array<float, 3> CharacterHost::cameraOffset() { return {0.0f, 0.0f, 0.0f}; }

void CharacterHost::setCameraOffset(const std::array<float, 3>&) {}

void CharacterHost::setCameraMode(const CameraModeRequest&) { note("SetCameraMode"); }

void CharacterHost::setScreenFadeMode(int) { note("SetScreenFadeMode"); }

bool CharacterHost::sliderCameraExists() { return false; }

void CharacterHost::animateSliderCamera(bool, float) { note("BindInstanceAnimationTrack"); }

void CharacterHost::setPersoVisibility(Perso&, bool) { note("SetPersoVisibility"); }

void CharacterHost::suspendCameraUpdate() { note("SuspendCameraUpdate"); }

void CharacterHost::setCameraFlag(std::uint32_t, bool) { note("SetCameraFlag"); }

void CharacterHost::hudGaugesChanged(int, int, int) { note("UpdateHudGaugesOnStatChange"); }

void CharacterHost::addZoneToScene(int) { note("AddZoneToScene"); }

// Drops the character argument and counts as a plain `addZoneToScene` call.
void CharacterHost::addZoneToSceneForPerso(int address, int) { addZoneToScene(address); }

void CharacterHost::initializeHudGauges() { note("InitializeHudGauges"); }

void CharacterHost::drawHudBar(int, int) { note("DrawHudBar"); }

// Shares the DrawHudBar name with the two-argument overload, so the counts cannot tell the two
// apart.
void CharacterHost::drawHudBarAt(int, int, int, int) { note("DrawHudBar"); }

// The argument picks the counter: true grows PauseAllVoices, false grows ResumeAllVoices.
void CharacterHost::pauseVoices(bool pause) { note(pause ? "PauseAllVoices" : "ResumeAllVoices"); }

// Any nonzero level is counted under the "= 10" name, so levels 1 and 10 are recorded alike.
void CharacterHost::setMusicVolumeTarget(int level) {
    note(level != 0 ? "g_nMusicVolumeTarget = 10" : "g_nMusicVolumeTarget = 0");
}

// A null text is stored as an empty string, so each call still adds one entry to `errors`.
void CharacterHost::showError(const char* text) {
    errors.add(text != nullptr ? text : "");
}

void CharacterHost::displayTextMessage(int) { note("DisplayTextMessage"); }

void CharacterHost::sneakMode(Perso&) { note("ExecuteSneakModeCommand"); }

bool CharacterHost::actionNearby(Perso&) {
    note("ExecuteMdActionCommand");
    return false;
}

// An index of -1 and a distance of -1 report that no object was found; the third output keeps the
// caller's value.
void CharacterHost::findNearestSceneObject(Perso&, int& index, float& distance, float&, int) {
    index = -1;
    distance = -1.0f;
    note("FindNearestSceneObject");
}

int CharacterHost::moveTowardSceneObject(Perso&, int, int) {
    note("MoveCharacterTowardTarget");
    return 0;
}

void CharacterHost::climbLedge(Perso&) { note("TryClimbLedge"); }

bool CharacterHost::scenarioActive4() {
    note("CheckScenarioActive");
    return false;
}

void CharacterHost::attachObjectRecord(Perso&, int) { note("AttachObjectRecordToPersoRef"); }

void CharacterHost::detachObjectRecord(Perso&, int) { note("DetachObjectRecordFromPersoRef"); }

void CharacterHost::showObjectDescription(int) { note("QueryInventoryRecord"); }

bool CharacterHost::putSink(Perso&) {
    note("ReleaseSceneRecordCommand");
    return false;
}

void CharacterHost::spawnAttachedObject(Perso&) { note("SpawnAttachedScenarioObject"); }

bool CharacterHost::prepareSlider(Perso&) {
    note("EnterSliderInterfaceMode");
    return false;
}

void CharacterHost::openSliderScreen(Perso&) { note("SetGlobalI2DBitmapSlot"); }

void CharacterHost::exitSlider(Perso&) { note("ExitSliderInterfaceMode"); }

void CharacterHost::resetGridCellFlags() {}

void CharacterHost::duelAI(Perso&) { note("UpdateDuelAI"); }

void CharacterHost::playerCharacter(Perso&) { note("UpdatePlayerCharacter"); }

// Leaves the flag exactly as the caller set it and records nothing.
void CharacterHost::updateAttackAnimation(Perso&, bool&) {}

void CharacterHost::scriptState(Perso&) { note("RunCharacterScriptState"); }

void CharacterHost::sceneReinit(Perso&) { note("ReinitCharacterSceneState"); }

void CharacterHost::scriptStateMachine(Perso&) { note("UpdateScriptStateMachine"); }

void CharacterHost::cutscene(Perso&) { note("UpdateCutsceneSequence"); }

// A null `push` is accepted; otherwise it must point at three floats, and all three are set to
// zero.
void CharacterHost::resolveCollisions(Perso&, float* push) {
    if (push != nullptr) {
        push[0] = 0.0f;
        push[1] = 0.0f;
        push[2] = 0.0f;
    }
    note("ResolveCollisions");
}

void CharacterHost::applyCharacterPhysics(Perso&) { note("ApplyCharacterPhysics"); }

void CharacterHost::scanScenarioZones(Perso&) {}

void CharacterHost::updateChildVoices(Perso&) { note("UpdateChildVoices"); }

void CharacterHost::updateTextMenu(int, unsigned) { note("UpdateTextMenu"); }

void CharacterHost::renderCharacter(Perso&) {}

void CharacterHost::afterCharacters(Perso&) {}

}  // namespace velmora::game
