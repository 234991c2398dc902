#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "game/characters/camera_request.h"

namespace velmora::game {

struct Perso;

// How character code reaches the rest of the game: input, camera, head-up display, voices,
// text menu, scene objects, the vehicle, zones and the per-mode behaviours that live in
// other subsystems. Every operation has a body, so a host that provides nothing still lets
// the character step run: the defaults do nothing, answer a neutral value, or count the
// call under the name of the game routine they stand for.
class CharacterHost {
public:
    // Calls counted by routine name; nothing reads them but the debug tools.
    std::map<std::string, std::uint64_t> callCounts;
    std::int32_t inputConfig = 0;  // the input configuration last applied
    // Failure texts from showError. A failing walker reports the same text every step, so
    // each distinct text is kept once with its repeats.
    ErrorList errors;

    CharacterHost() = default;
    CharacterHost(const CharacterHost&) = delete;
    CharacterHost& operator=(const CharacterHost&) = delete;
    virtual ~CharacterHost() = default;

    void note(const char* name);

    virtual std::uint32_t pollInputDevices();
    virtual void mouseDeltas(int& dx, int& dy);
    virtual void dispatchObjectTick();
    virtual void applyDefaultInputBindings();
    virtual void applyInputBindings(int config);
    virtual int cameraMode();
    virtual int cameraPivotBindMode();
    virtual std::array<float, 3> cameraOffset();
    virtual void setCameraOffset(const std::array<float, 3>& offset);
    virtual void setCameraMode(const CameraModeRequest& request);
    virtual void setScreenFadeMode(int mode);
    virtual bool sliderCameraExists();
    virtual void animateSliderCamera(bool vehicleBank, float time);
    virtual void setPersoVisibility(Perso& perso, bool visible);
    virtual void suspendCameraUpdate();
    virtual void setCameraFlag(std::uint32_t bits, bool on);
    virtual void hudGaugesChanged(int statistic, int first, int second);
    virtual void addZoneToScene(int address);
    virtual void addZoneToSceneForPerso(int address, int perso);
    virtual void initializeHudGauges();
    virtual void drawHudBar(int value, int length);
    virtual void drawHudBarAt(int value, int length, int row, int kind);
    virtual void pauseVoices(bool pause);
    virtual void setMusicVolumeTarget(int level);
    virtual void showError(const char* text);
    virtual void displayTextMessage(int message);
    virtual void sneakMode(Perso& perso);
    virtual bool actionNearby(Perso& perso);
    virtual void findNearestSceneObject(Perso& perso, int& index, float& distance, float& preference, int previous);
    virtual int moveTowardSceneObject(Perso& perso, int object, int mode);
    virtual void climbLedge(Perso& perso);
    virtual bool scenarioActive4();
    virtual void attachObjectRecord(Perso& perso, int object);
    virtual void detachObjectRecord(Perso& perso, int object);
    virtual void showObjectDescription(int object);
    virtual bool putSink(Perso& perso);
    virtual void spawnAttachedObject(Perso& perso);
    virtual bool prepareSlider(Perso& perso);
    virtual void openSliderScreen(Perso& perso);
    virtual void exitSlider(Perso& perso);
    virtual void resetGridCellFlags();
    virtual void duelAI(Perso& perso);
    virtual void playerCharacter(Perso& perso);
    virtual void updateAttackAnimation(Perso& perso, bool& strike);
    virtual void scriptState(Perso& perso);
    virtual void sceneReinit(Perso& perso);
    virtual void scriptStateMachine(Perso& perso);
    virtual void cutscene(Perso& perso);
    // Writes the push-apart vector: three floats at `push`.
    virtual void resolveCollisions(Perso& perso, float* push);
    virtual void applyCharacterPhysics(Perso& perso);
    virtual void scanScenarioZones(Perso& perso);
    virtual void updateChildVoices(Perso& perso);
    virtual void updateTextMenu(int state, unsigned value);
    virtual void renderCharacter(Perso& perso);
    virtual void afterCharacters(Perso& perso);
};

}  // namespace velmora::game
