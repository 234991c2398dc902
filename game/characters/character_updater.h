#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/ctl.h"
#include "game/characters/camera_request.h"
#include "game/characters/character_host.h"
#include "game/characters/control_host.h"
#include "game/characters/md_commands.h"
#include "game/characters/perso.h"
#include "game/characters/player_controller.h"

namespace velmora::game {

class CharacterPhysics;
class Duel;
class PersoSystem;

// The per-step state that character code shares with the rest of the game. It heads the
// character updater; the frame loop, the screens, the dialogue, the duel and the session
// hosts read and write it through a reference.
struct CharacterGlobals {
    float frameDelta = 1.0f;  // step time in ticks of 1/30 s
    std::uint8_t pauseRequest = 0;
    std::int32_t resetCounter = 0;  // every walker resets its input queue when it changes
    std::uint8_t pauseFlags = 0;    // bit 0: the pause screen holds the game
    std::uint32_t inputEvents = 0;
    std::uint32_t previousEvents = 0;
    std::uint32_t inputMask = 0;
    std::uint32_t freshEvents = 0;
    std::int32_t menuChoice = 0;
    std::int32_t menuState = 0;  // the dialogue's text menu, 0 to 8
    std::uint8_t dialogueLatch = 1;
    std::uint8_t savedRenderEnabled = 0;
    std::uint8_t snapToFloor = 0;
    std::int32_t duelFreeze = 0;
    CameraModeRequest cameraRequest;
    // 0 none; -1 a bank move of the player is pending; otherwise the move-graph table
    // index + 1 of a track after which the scene changes.
    std::int32_t sceneRequest = 0;
    std::int32_t sceneTarget = -1;
    std::uint8_t fireRequest = 0;
    std::int32_t screenPause = 0;
    std::uint8_t worldBehindScreens = 1;
    std::int32_t screenResult = -1;
    std::uint8_t bankMoveArmed = 1;
    std::int32_t hours = 52;
    std::int32_t gameClock = 2000000;  // milliseconds
    float clockTicks = 0.0f;
    std::int32_t hourLength = 3600000;
    std::int32_t diveStart = 0;
    std::int32_t outOfAir = 0;
    // The value the screen manager reports with a closed screen, and whether the
    // videophone has closed for good.
    std::int32_t screenValue = 0;
    std::int32_t videophoneDone = 0;
};

// Runs one engine step of every attached character by its mode, and creates each
// character's walker with its control host.
class CharacterUpdater : public CharacterGlobals {
public:
    PlayerController controller;
    MdState mdState;
    MdQueue mdQueue;
    CharacterPhysics* physics = nullptr;
    std::int32_t pollCounter = 0;
    std::int32_t targetSlot = -1;
    std::uint8_t finishOnExactEnd = 0;
    Duel* duel = nullptr;
    std::function<void(Md code, bool before, Perso& perso)> mdTrace;
    PersoSystem& persoSystem;
    CharacterHost& host;

    CharacterUpdater(PersoSystem& persoSystem, CharacterHost& host);
    CharacterUpdater(const CharacterUpdater&) = delete;
    CharacterUpdater& operator=(const CharacterUpdater&) = delete;

    // Gives a slot its move graph and starts its walker: false for a slot outside 0..99,
    // a slot without an animation player or a null graph; otherwise whether the walker
    // started.
    bool startControl(std::int32_t slot, std::shared_ptr<const formats::CtlFile> graph, bool takesInput);
    // One walker step for the character; a failing step is reported with `errorText`.
    void updateControl(Perso& perso, const char* errorText);
    // The step of the modes that walk the move graph: walker, collision push, physics and
    // the zone scan.
    void followCharacterPath(Perso& perso);
    // Runs and empties the player's queued MD commands.
    void runQueuedMessages(Perso& player);
    // Drives the dialogue's text menu from menuState.
    void dialogueMenu();
    // One step of the head turned by keys and mouse; nothing for a slot outside 0..99.
    void freeHeadLook(Perso& perso, std::int32_t slot);
    // The whole character step.
    void update();

private:
    std::int32_t slotOf(const Perso& perso) const;
    void updateHead(Perso& perso, std::int32_t slot);
};

// The control host of one character slot: the walker's callbacks reach the character, the
// character system, the globals and the character host through it.
class PersoControlHost : public ControlHost {
public:
    CharacterUpdater& updater;
    std::int32_t slot;

    PersoControlHost(CharacterUpdater& updater, std::int32_t slot) : updater(updater), slot(slot) {}

    std::uint32_t pollInput() override;
    float frameDelta() override;
    void translate(const std::array<float, 3>& v) override;
    void addRotation(const std::array<float, 3>& v) override;
    void rotatePerFrame(const std::array<float, 3>& v) override;
    bool script(const std::string& name) override;
    void moved(const std::array<float, 3>& d) override;
    std::int32_t duelAnimation() override;
    bool animatedState() override;
    // Bring the other fighter's pose up to date, and test this fighter's limbs against it.
    void duelBegin() override;
    void duelStepDone() override;
    void shootRequestPending() override;
    void attackAnimationFinished() override;
    void finishShootRequest() override;
    void finishAttackAnimation() override;
    void finishMoved(const std::array<float, 3>& d) override;
    bool combatCompleteAnimation() override;
    void animationSet() override;
    void mouseLook() override;

private:
    Perso& perso();
    void takeShootRequest();
    void runAttackAnimation();
};

// Brings pitch or heading back into [0, 360] after a turn.
float wrapDegrees(float angle);

}  // namespace velmora::game
