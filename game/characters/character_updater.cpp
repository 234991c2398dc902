/*
 * Runs one engine step of the character slots. update visits every slot, ages its timers,
 * dispatches by mode to the walker path, the host's callbacks or nothing, then gives the player
 * and target slot their voices and, for the player only, the queued MD commands, and rebuilds the
 * orientation, dialogue menu and head. startControl must run before a slot's walker can step: it
 * builds the PersoControlHost through which the walker moves, turns and scripts the character and
 * drives duels and attacks. The state all of these share is the CharacterGlobals part of the
 * updater, such as frameDelta, inputEvents, duelFreeze and menuState.
 */
#include "game/characters/character_updater.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/float_rounding.h"
#include "core/rotation.h"
#include "game/characters/character_physics.h"
#include "game/combat/duel.h"
#include "game/characters/head_aim.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

// Each loop removes at most eight turns, so 725 becomes 365 and then 5; exactly 360 is kept, as
// only values above it are reduced.
float wrapDegrees(float angle) {
    // One or two turns is all a step adds; an angle that many subtractions would not bring
    // back (damaged graph data, infinity) is reduced in one go instead of looping forever.
    for (int i = 0; i < 8 && angle > 360.0f; ++i) angle -= 360.0f;
    for (int i = 0; i < 8 && angle < 0.0f; ++i) angle += 360.0f;
    // fmod keeps the sign, so -4000 is -1120 after eight additions, -40 after fmod and 320 after
    // the last addition.
    if (angle > 360.0f || angle < 0.0f) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f) angle += 360.0f;
    }
    // A NaN fails every comparison and comes back unchanged.
    return angle;
}

CharacterUpdater::CharacterUpdater(PersoSystem& persoSystemIn, CharacterHost& hostIn)
    : persoSystem(persoSystemIn), host(hostIn) {}

// The slot's old walker, graph and control host are replaced; the walker that start launches is
// built only after orientation and the isPlayer mark are set, so it starts from the character's
// current state.
bool CharacterUpdater::startControl(std::int32_t slot, std::shared_ptr<const formats::CtlFile> graph, bool takesInput) {
    if (!PersoSystem::validSlot(slot) || graph == nullptr) return false;
    Perso& perso = persoSystem.persos[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return false;
    // The walker refers to the graph and the control host: it goes before them.
    perso.control.reset();
    perso.moveGraph = std::move(graph);
    perso.controlSlot = slot;
    // The walker holds this host by reference, so the host is replaced only after the old walker
    // is gone.
    perso.controlHost = std::make_unique<PersoControlHost>(*this, slot);
    perso.animation->isPlayer = slot == persoSystem.playerSlot ? 1 : 0;
    perso.animation->setOrientation(perso.activeOrientation());
    perso.control = std::make_unique<CharacterControl>(*perso.moveGraph, *perso.animation, *perso.controlHost);
    // These point at updater fields, so every walker reads and writes the same two counters.
    perso.control->pollCounter = &pollCounter;
    perso.control->resetCounter = &resetCounter;
    perso.control->finishOnExactEnd = finishOnExactEnd;
    return perso.control->start(takesInput);
}

namespace {

constexpr const char* kWalkerError = "can't use goto next movement ! : ";
constexpr const char* kDialogueWalkerError = "error in control engine while dialogue ()";
// 180 divided by pi, turning atan2's radians into degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// The table id searched in the move graph when a dialogue-mode character restarts its walker.
constexpr std::uint32_t kDialogueTable = 400;

// Modes whose slot gets no child voice update.
bool voicesSilent(std::int32_t mode) {
    // These are the script-state, scene-reinit, state-machine, cutscene and two dialogue modes of
    // update's switch.
    return mode == 4 || mode == 5 || mode == 9 || mode == 10 || mode == 16 || mode == 17;
}

}  // namespace

// Finds the slot by comparing addresses with the slot array, so it works only for a Perso held in
// that array; any other gives -1.
std::int32_t CharacterUpdater::slotOf(const Perso& perso) const {
    const Perso* first = persoSystem.persos.data();
    for (std::int32_t i = 0; i < kPersoSlotCount; ++i) {
        if (first + i == &perso) return i;
    }
    return -1;
}

void CharacterUpdater::updateControl(Perso& perso, const char* errorText) {
    if (perso.control == nullptr) return;
    // The animation gets the current facing before the walker steps, so the step starts from it.
    if (perso.animation != nullptr) perso.animation->setOrientation(perso.activeOrientation());
    if (!perso.control->update()) host.showError(errorText);
}

void CharacterUpdater::followCharacterPath(Perso& perso) {
    const std::int32_t slot = slotOf(perso);
    // A reorient request rebuilds the heading from the root node's world rotation and restarts the
    // walker at its first table.
    if (perso.reorient != 0) {
        perso.reorient = 0;
        // The local facing -Z is turned into world space; with no rotation it stays (0, 0, -1),
        // atan2(-1, 0) is -90 degrees, and adding 90 gives heading 0.
        const std::array<float, 3> facing = transform({0.0f, 0.0f, -1.0f}, persoSystem.rootWorldRotation(slot));
        // Inferred, not specified: the angle is taken in double and rounded once.
        perso.heading = roundToFloat(std::atan2(static_cast<double>(facing[2]), static_cast<double>(facing[0])) *
                                         kDegreesPerRadian +
                                     90.0);
        if (perso.control != nullptr && perso.moveGraph != nullptr) {
            int table = perso.moveGraph->firstTable();
            // Dialogue modes restart at the dialogue table when the graph has one; its index comes
            // from its distance to the start of the table array.
            if (perso.mode == 16 || perso.mode == 17) {
                if (const formats::CtlTable* dialogue = perso.moveGraph->findTable(kDialogueTable)) {
                    table = static_cast<int>(dialogue - perso.moveGraph->tables.data());
                }
            }
            perso.control->startTable(table);
        }
    }
    updateControl(perso, kWalkerError);
    // These modes stop after the walker step: no collision push, physics or zone scan.
    if (perso.mode == 7 || perso.mode == 8 || perso.savedMode == 7) return;

    std::array<float, 3> push{};
    if (physics != nullptr) {
        push = physics->resolveCollisions(perso);
    } else {
        host.resolveCollisions(perso, push.data());
    }
    // In mode 16 the push is computed but not applied; elsewhere position and scene node move by
    // the same amount to stay in step.
    if (perso.mode != 16) {
        for (std::size_t i = 0; i < 3; ++i) perso.position[i] += push[i];
        persoSystem.offsetNode(slot, push);
    }
    if (physics != nullptr) {
        physics->applyCharacterPhysics(perso);
    } else {
        host.applyCharacterPhysics(perso);
    }
    host.scanScenarioZones(perso);
}

void CharacterUpdater::runQueuedMessages(Perso& player) {
    // Bit 0 of the player's flags is cleared before any command runs.
    player.flags &= ~0x1u;
    MdContext context{persoSystem, host, *this, controller, mdState};
    // A command may start a move whose script queues further commands; those go with the
    // rest of the queue, as the queue is emptied after the run.
    const std::size_t count = mdQueue.codes.size();
    // The count is taken before the loop, so commands queued during the run are not run in it; the
    // second bound stops the loop if a handler shrinks the queue.
    for (std::size_t i = 0; i < count && i < mdQueue.codes.size(); ++i) {
        const Md code = mdQueue.codes[i];
        // When set, the trace sees each command just before and just after its handler.
        if (mdTrace) mdTrace(code, true, player);
        runMdHandler(code, context, player);
        if (mdTrace) mdTrace(code, false, player);
    }
    mdQueue.codes.clear();
}

void CharacterUpdater::dialogueMenu() {
    switch (menuState) {
        case 0: host.updateTextMenu(0, 0); break;
        case 1:
        case 3:
        case 6: host.updateTextMenu(menuState, 0); break;
        case 2:
        case 7:
        case 8:
            // Menu states 2, 7 and 8 all drive text menu 2, with input bits 0x4 and 0x8 added to
            // the choice: choice 1 with 0x4 held gives 5.
            host.updateTextMenu(2, static_cast<unsigned>(menuChoice) | (inputEvents & 0xCu));
            break;
        case 4:
        case 5: host.updateTextMenu(menuState, static_cast<unsigned>(menuChoice)); break;
        default: break;
    }
}

void CharacterUpdater::freeHeadLook(Perso& perso, std::int32_t slot) {
    if (!PersoSystem::validSlot(slot)) return;
    // Stored angles lie in [0, 360); values from 180 up become negative, so 350 is -10 and the
    // clamps below work on signed angles.
    float yaw = perso.headYaw >= 180.0f ? perso.headYaw - 360.0f : perso.headYaw;
    float pitch = perso.headPitch >= 180.0f ? perso.headPitch - 360.0f : perso.headPitch;

    // Keys turn the head 6 degrees per tick, so 12 at frameDelta 2.
    const float rate = 6.0f * frameDelta;
    if ((inputEvents & 0x4u) != 0) yaw -= rate;
    if ((inputEvents & 0x8u) != 0) yaw += rate;
    if ((inputEvents & 0x1u) != 0) pitch += rate;
    if ((inputEvents & 0x2u) != 0) pitch -= rate;

    int dx = 0;
    int dy = 0;
    host.mouseDeltas(dx, dy);
    // Mouse moves are scaled by sensitivity, frameDelta and 0.01, and subtracted like the keys.
    yaw -= static_cast<float>(controller.mouseSensitivityX) * static_cast<float>(dx) * frameDelta * 0.01f;
    pitch -= static_cast<float>(controller.mouseSensitivityY) * static_cast<float>(dy) * frameDelta * 0.01f;

    yaw = std::clamp(yaw, -40.0f, 40.0f);
    pitch = std::clamp(pitch, -70.0f, 70.0f);
    // Clamped angles go back to [0, 360): -10 becomes 350.
    if (yaw < 0.0f) yaw += 360.0f;
    if (pitch < 0.0f) pitch += 360.0f;
    perso.headYaw = yaw;
    perso.headPitch = pitch;

    perso.headMatrix = orientationMatrix(yaw, pitch, perso.headRoll);
    persoSystem.pointHeadMatrix(slot);
    // Camera flag 128 is on only in steps where the mouse moved.
    host.setCameraFlag(128, dx != 0 || dy != 0);

    // The player's camera is switched to mode 3, aimed from and at this slot, only when it is not
    // in that mode already.
    if (slot == persoSystem.playerSlot && host.cameraMode() != 3) {
        cameraRequest.mode = 3;
        cameraRequest.targetArgA = slot;
        cameraRequest.eyeArgA = slot;
        cameraRequest.duration = 0.0f;
        cameraRequest.easing = 1;
        cameraRequest.waitEntry = -1;
        host.setCameraMode(cameraRequest);
    }
    // The request is used up here, so free look goes on only while something sets freeHeadLook
    // again each step.
    perso.freeHeadLook = 0;
}

void CharacterUpdater::updateHead(Perso& perso, std::int32_t slot) {
    if ((perso.mode == 1 || perso.mode == 13) && perso.freeHeadLook != 0) {
        freeHeadLook(perso, slot);
    } else {
        if (perso.lookTarget == -1) {
            setCharacterHeadAim(perso, 0.0f, 0.0f, frameDelta);
            persoSystem.pointHeadMatrix(slot);
        }
        if (slot == persoSystem.playerSlot && persoSystem.player() != nullptr && host.cameraMode() == 3) {
            cameraRequest.mode = 16;
            cameraRequest.duration = 0.0f;
            cameraRequest.easing = 1;
            host.setCameraMode(cameraRequest);
        }
    }
    PersoSystem::HeadLookPose pose;
    // A look target aims the head after either branch, so it overrides the centring above.
    if (perso.lookTarget != -1 && persoSystem.prepareHeadLook(slot, perso.lookTarget, pose)) {
        const HeadAngles angles = headAimToward(pose.headRotation, pose.headPosition, pose.targetPosition);
        setCharacterHeadAim(perso, angles.pitch, angles.yaw, frameDelta);
        persoSystem.pointHeadMatrix(slot);
    }
}

void CharacterUpdater::update() {
    // Grid cell flags are reset once per step, before any slot runs.
    host.resetGridCellFlags();
    for (std::int32_t slot = 0; slot < kPersoSlotCount; ++slot) {
        Perso& perso = persoSystem.persos[static_cast<std::size_t>(slot)];
        // Loaded but not attached slots get only a scene reinit in mode 5; every other state is
        // skipped.
        if (perso.state == kPersoLoaded) {
            if (perso.mode == 5) host.sceneReinit(perso);
            continue;
        }
        if (perso.state != kPersoAttached) continue;
        for (float& timer : perso.timers) timer -= frameDelta;

        switch (perso.mode) {
            case 1:
            case 11:
            case 12:
            case 13:
            case 14: followCharacterPath(perso); break;
            case 2: host.duelAI(perso); break;
            case 3:
            case 15: host.playerCharacter(perso); break;
            case 4: host.scriptState(perso); break;
            case 5: host.sceneReinit(perso); break;
            case 6:
            case 8: updateControl(perso, kWalkerError); break;
            case 9: host.scriptStateMachine(perso); break;
            case 10: host.cutscene(perso); break;
            // Mode 17 runs its state machine and then the same dialogue walker step and zone scan
            // as mode 16.
            case 17:
                host.scriptStateMachine(perso);
                [[fallthrough]];
            case 16:
                updateControl(perso, kDialogueWalkerError);
                host.scanScenarioZones(perso);
                break;
            default: break;  // 0, 7 and unknown modes: nothing this step
        }

        const bool isPlayer = slot == persoSystem.playerSlot;
        // Voices go to the player and the target slot unless their mode is silent; only the player
        // runs the MD queue.
        if (isPlayer || slot == targetSlot) {
            if (!voicesSilent(perso.mode)) host.updateChildVoices(perso);
            if (isPlayer) runQueuedMessages(perso);
        }

        // The matrix is rebuilt after the mode step, so turns made this step apply at once.
        perso.orientation = orientationMatrix(perso.pitch, perso.heading, perso.roll);

        // The dialogue menu is driven only while pause bit 0 is clear.
        if ((perso.mode == 16 || perso.mode == 17) && (pauseFlags & 1u) == 0) dialogueMenu();

        updateHead(perso, slot);
        host.renderCharacter(perso);
    }
    // Runs once per step, after all slots, only when there is a player.
    if (Perso* player = persoSystem.player()) host.afterCharacters(*player);
}

// No bounds check here: the slot was checked by startControl, which made this host.
Perso& PersoControlHost::perso() { return updater.persoSystem.persos[static_cast<std::size_t>(slot)]; }

std::uint32_t PersoControlHost::pollInput() { return updater.host.pollInputDevices(); }

float PersoControlHost::frameDelta() { return updater.frameDelta; }

void PersoControlHost::translate(const std::array<float, 3>& v) {
    // Nothing moves on a zero step or while a duel is frozen; otherwise the local vector is turned
    // into world space by the character's orientation.
    if (updater.frameDelta == 0.0f || updater.duelFreeze != 0) return;
    Perso& p = perso();
    const std::array<float, 3> turned = transform(v, p.orientation);
    for (std::size_t i = 0; i < 3; ++i) p.position[i] += turned[i];
    updater.persoSystem.offsetNode(slot, turned);
}

void PersoControlHost::addRotation(const std::array<float, 3>& v) {
    // The turn is added once, not scaled by the step; pitch and heading are wrapped, roll is not.
    if (updater.frameDelta == 0.0f || updater.duelFreeze != 0) return;
    Perso& p = perso();
    p.pitch = wrapDegrees(p.pitch + v[0]);
    p.heading = wrapDegrees(p.heading + v[1]);
    p.roll += v[2];
}

void PersoControlHost::rotatePerFrame(const std::array<float, 3>& v) {
    // The rate is per tick: 3 degrees at frameDelta 2 turns 6. A zero step turns nothing, and only
    // a duel freeze stops it outright.
    if (updater.duelFreeze != 0) return;
    Perso& p = perso();
    const float dt = updater.frameDelta;
    p.pitch = wrapDegrees(p.pitch + v[0] * dt);
    p.heading = wrapDegrees(p.heading + v[1] * dt);
    p.roll += v[2] * dt;
}

bool PersoControlHost::script(const std::string& name) {
    return updater.mdQueue.queue(&perso(), updater.persoSystem.player(), name);
}

void PersoControlHost::moved(const std::array<float, 3>& displacement) {
    Perso& p = perso();
    std::array<float, 3> d = displacement;
    // The scale touches only x and z and only the player: scale 0.5 halves a step of 4 to 2.
    if (updater.mdState.motionScaled != 0 && slot == updater.persoSystem.playerSlot) {
        d[0] *= updater.mdState.motionScale;
        d[2] *= updater.mdState.motionScale;
    }
    p.position[0] += d[0];
    // Height changes only in modes 11 to 14; elsewhere y is dropped from the position but still
    // given to the node.
    if (p.mode >= 11 && p.mode <= 14) p.position[1] += d[1];
    p.position[2] += d[2];
    updater.persoSystem.offsetNode(slot, d);
    // Modes 6 to 8 also shift previousPosition in x and z; modes 6 and 8 drive the slider camera
    // with the animation's previous frame, or 1 without an animation.
    if (p.mode >= 6 && p.mode <= 8) {
        p.previousPosition[0] += d[0];
        p.previousPosition[2] += d[2];
        if ((p.mode == 6 || p.mode == 8) && updater.host.sliderCameraExists()) {
            const float time = p.animation != nullptr ? p.animation->previousFrame : 1.0f;
            updater.host.animateSliderCamera(p.mode == 8, time);
            // In mode 8 the screen fade is set to mode 0 and the character is hidden.
            if (p.mode == 8) {
                updater.host.setScreenFadeMode(0);
                updater.host.setPersoVisibility(p, false);
            }
        }
    }
}

// 0 outside duel mode 2, 1 when the character has no fight index or no duel exists, 3 while
// frozen, else 2.
std::int32_t PersoControlHost::duelAnimation() {
    const Perso& p = perso();
    if (p.mode != 2) return 0;
    if (p.fightIndex == -1 || updater.duel == nullptr) return 1;
    return updater.duelFreeze != 0 ? 3 : 2;
}

bool PersoControlHost::animatedState() {
    const std::int32_t mode = perso().mode;
    // False for modes 0, 4, 5, 9, 10, 17 and for negative modes.
    return (mode >= 1 && mode <= 3) || (mode >= 6 && mode <= 8) || (mode >= 11 && mode <= 16) || mode > 17;
}

void PersoControlHost::duelBegin() {
    if (updater.duel != nullptr) updater.duel->fightGrid.applyChildren(perso().fightIndex);
}

void PersoControlHost::duelStepDone() {
    if (updater.duel != nullptr) updater.duel->fightGrid.collide(perso().fightIndex);
}

namespace {

bool shootingStepMode(std::int32_t mode) {
    return mode == 1 || mode == 3 || (mode >= 11 && mode <= 14) || mode == 16;
}

}  // namespace

void PersoControlHost::takeShootRequest() {
    // Moves the pending request code into fireRequest and clears it; with none pending fireRequest
    // keeps its value.
    if (updater.mdState.shootRequest == 0) return;
    updater.fireRequest = updater.mdState.shootRequest;
    updater.mdState.shootRequest = 0;
}

void PersoControlHost::runAttackAnimation() {
    bool strike = updater.mdState.shootRequest != 0;
    updater.host.updateAttackAnimation(perso(), strike);
    // Afterwards the request is reduced to 1 or 0 by strike, so any other non-zero code becomes 1.
    updater.mdState.shootRequest = strike ? 1 : 0;
}

void PersoControlHost::shootRequestPending() {
    // These two act only in the modes listed in shootingStepMode; their finish variants act in
    // every mode.
    if (shootingStepMode(perso().mode)) takeShootRequest();
}

void PersoControlHost::attackAnimationFinished() {
    if (shootingStepMode(perso().mode)) runAttackAnimation();
}

void PersoControlHost::finishShootRequest() { takeShootRequest(); }

void PersoControlHost::finishAttackAnimation() { runAttackAnimation(); }

// Unlike moved, y is never used and the player's motion scale is not applied.
void PersoControlHost::finishMoved(const std::array<float, 3>& d) {
    Perso& p = perso();
    p.position[0] += d[0];
    p.position[2] += d[2];
    updater.persoSystem.offsetNode(slot, d);
}

bool PersoControlHost::combatCompleteAnimation() {
    // Only mode 15 completes here; it also drops any pending shoot request.
    if (perso().mode != 15) return false;
    updater.mdState.shootRequest = 0;
    return true;
}

// Snaps the scene node to the character's stored position.
void PersoControlHost::animationSet() { updater.persoSystem.setNodePosition(slot, perso().position); }

void PersoControlHost::mouseLook() {
    int dx = 0;
    int dy = 0;
    updater.host.mouseDeltas(dx, dy);
    // Pause bit 0 is passed on, so the controller can tell a held game.
    updater.controller.rotateByMouse(dx, dy, updater.frameDelta, (updater.pauseFlags & 1) != 0);
}

}  // namespace velmora::game
