#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "core/error_list.h"
#include "game/characters/character_host.h"

namespace velmora::game {

class CameraSystem;
class Dialogue;
class Duel;
class Hud;
class PersoSystem;
class ScenarioEngine;
class ScenarioZones;
class SceneSlots;
struct CharacterGlobals;

// The session's character host: the step's input queues that the game view fills, the
// links to the subsystems that carry out character requests and the hooks the session
// fills with small functions of its own. Each operation forwards to its subsystem or hook;
// when that is missing it falls back to CharacterHost's default for the operation, so a
// session assembled without a subsystem still runs and counts what it left undone.
//
// Camera queries read the camera system's live camera object. Its pivot-bind mode is taken
// to be the eye binding of that object and its offset vector the eye offset (inferred, not
// specified: the camera keeps no field of either name).
class GameCharacterHost : public CharacterHost {
public:
    // Screen codes that never pause the game for a screen (pause menu, shooting screens).
    static constexpr int kPauseScreen = 31;
    static constexpr int kMechScreen = 33;
    static constexpr int kOnFootScreen = 34;
    // The screens that the sneak command and the vehicle open.
    static constexpr int kSneakScreen = 9;
    static constexpr int kSliderScreen = 7;
    // The player's mode while paused for a screen, and the input mask of that pause.
    static constexpr std::int32_t kScreenPauseMode = 9;
    static constexpr std::uint32_t kScreenPauseInputMask = 8255;
    // Values of the character globals' screenPause.
    static constexpr std::int32_t kRunning = 0;
    static constexpr std::int32_t kPauseRequested = 1;
    static constexpr std::int32_t kPaused = 2;
    static constexpr std::int32_t kResumeWithResult = 3;
    static constexpr std::int32_t kPlainResume = 4;

    bool demoMode = false;
    std::deque<std::uint32_t> inputQueue;
    std::deque<std::pair<std::int32_t, std::int32_t>> mouseQueue;
    std::function<void()> dispatchObjectTickHook;
    Dialogue* dialogue = nullptr;
    std::function<void(int, int, int)> openScreenHook;
    std::function<void(int)> selectObjectListHook;
    std::function<void(int)> setObjectListHook;
    std::function<bool(Perso&)> climbLedgeHook;
    std::function<void(Perso&)> playerCharacterHook;
    std::function<void(Perso&, bool&)> updateAttackAnimationHook;
    std::function<void(Perso&, int&, float&, float&, int)> findNearestSceneObjectHook;
    std::function<int(Perso&, int, int)> moveTowardSceneObjectHook;
    std::function<void(Perso&, int)> attachObjectRecordHook;
    std::function<void(Perso&, int)> detachObjectRecordHook;
    std::function<bool(Perso&)> putSinkHook;
    std::function<void(int)> showObjectDescriptionHook;
    std::function<void(int)> displayTextMessageHook;
    std::function<void()> clearMessageHook;
    std::function<void(Perso&)> spawnAttachedObjectHook;
    std::function<void(Perso&)> cutsceneHook;
    std::function<void(Perso&)> updateChildVoicesHook;
    std::function<bool()> sliderCameraExistsHook;
    std::function<void(bool, float)> animateSliderCameraHook;
    std::function<void(bool)> pauseVoicesHook;
    std::function<void(int)> setMusicVolumeTargetHook;
    std::function<bool(Perso&)> boardSliderHook;
    std::function<bool(Perso&)> prepareSliderHook;
    std::function<void(Perso&)> exitSliderHook;
    std::function<void(int)> setScreenFadeModeHook;
    std::function<bool(Perso&)> interactHook;
    std::function<void()> afterShootingHook;
    std::uint32_t lastInputMask = 0;
    // Links: the frame loop gives the first five, the session the last three as their
    // objects are built; null until then and after they go.
    CharacterGlobals* characterGlobals = nullptr;
    ScenarioEngine* scenarioEngine = nullptr;
    SceneSlots* sceneSlots = nullptr;
    ScenarioZones* scenarioZones = nullptr;
    PersoSystem* persoSystem = nullptr;
    Duel* duel = nullptr;
    Hud* hud = nullptr;
    CameraSystem* cameraSystem = nullptr;
    // Zone events that could not start, in order of arrival; a zone that fails every step
    // is listed once with its repeats.
    ErrorList zoneErrors;

    std::uint32_t pollInputDevices() override;
    void mouseDeltas(int& dx, int& dy) override;
    void dispatchObjectTick() override;
    int cameraMode() override;
    int cameraPivotBindMode() override;
    std::array<float, 3> cameraOffset() override;
    void setCameraOffset(const std::array<float, 3>& offset) override;
    void setCameraMode(const CameraModeRequest& request) override;
    void setScreenFadeMode(int mode) override;
    bool sliderCameraExists() override;
    void animateSliderCamera(bool vehicleBank, float time) override;
    void setPersoVisibility(Perso& perso, bool visible) override;
    void suspendCameraUpdate() override;
    void setCameraFlag(std::uint32_t bits, bool on) override;
    void hudGaugesChanged(int statistic, int first, int second) override;
    void addZoneToScene(int address) override;
    void addZoneToSceneForPerso(int address, int perso) override;
    void initializeHudGauges() override;
    void drawHudBar(int value, int length) override;
    void drawHudBarAt(int value, int length, int row, int kind) override;
    void pauseVoices(bool pause) override;
    void setMusicVolumeTarget(int level) override;
    void displayTextMessage(int message) override;
    void sneakMode(Perso& perso) override;
    bool actionNearby(Perso& perso) override;
    void findNearestSceneObject(Perso& perso, int& index, float& distance, float& preference, int previous) override;
    int moveTowardSceneObject(Perso& perso, int object, int mode) override;
    void climbLedge(Perso& perso) override;
    bool scenarioActive4() override;
    void attachObjectRecord(Perso& perso, int object) override;
    void detachObjectRecord(Perso& perso, int object) override;
    void showObjectDescription(int object) override;
    bool putSink(Perso& perso) override;
    void spawnAttachedObject(Perso& perso) override;
    bool prepareSlider(Perso& perso) override;
    void openSliderScreen(Perso& perso) override;
    void exitSlider(Perso& perso) override;
    void resetGridCellFlags() override;
    void duelAI(Perso& perso) override;
    void playerCharacter(Perso& perso) override;
    void updateAttackAnimation(Perso& perso, bool& strike) override;
    void scriptState(Perso& perso) override;
    void sceneReinit(Perso& perso) override;
    void scriptStateMachine(Perso& perso) override;
    void cutscene(Perso& perso) override;
    void scanScenarioZones(Perso& perso) override;
    void updateChildVoices(Perso& perso) override;
    void updateTextMenu(int state, unsigned value) override;
    void afterCharacters(Perso& perso) override;

    // Leaves a screen pause: the player back in its mode, the screen's result written to
    // the scenario variable that waits for it, the voices resumed.
    void resumeGame(Perso& perso);
    // The action a held object asks for: the scenario's blocks take it when the player
    // stands in one of their zones, otherwise the character's own move follows.
    void maybeTriggerPersoAction(Perso& perso);
    // Writes a pending screen result into its scenario variable.
    void flushPendingI2DBitmap();
    // The screen pause for an interface screen; the codes that never pause are ignored.
    void pauseForScreen(int code, int first, int second);

    // Empties every hook: the session does this first when it goes, so no hook can reach a
    // member that is already destroyed.
    void clearHooks();

private:
    void screenPause(int code, int first, int second);
    // The slot of a record of the character system, -1 without one or for any other record.
    std::int32_t slotOf(const Perso& perso) const;
    void writeScreenResult();
};

}  // namespace velmora::game
