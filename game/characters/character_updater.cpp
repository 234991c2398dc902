#include "game/characters/character_updater.h"

#include <cmath>
#include <utility>

#include "core/rotation.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

float wrapDegrees(float angle) {
    // One or two turns is all a step adds; an angle that many subtractions would not bring
    // back (damaged graph data, infinity) is reduced in one go instead of looping forever.
    for (int i = 0; i < 8 && angle > 360.0f; ++i) angle -= 360.0f;
    for (int i = 0; i < 8 && angle < 0.0f; ++i) angle += 360.0f;
    if (angle > 360.0f || angle < 0.0f) {
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f) angle += 360.0f;
    }
    return angle;
}

CharacterUpdater::CharacterUpdater(PersoSystem& persoSystemIn, CharacterHost& hostIn)
    : persoSystem(persoSystemIn), host(hostIn) {}

bool CharacterUpdater::startControl(std::int32_t slot, std::shared_ptr<const formats::CtlFile> graph, bool takesInput) {
    if (!PersoSystem::validSlot(slot) || graph == nullptr) return false;
    Perso& perso = persoSystem.persos[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return false;
    // The walker refers to the graph and the control host: it goes before them.
    perso.control.reset();
    perso.moveGraph = std::move(graph);
    perso.controlSlot = slot;
    perso.controlHost = std::make_unique<PersoControlHost>(*this, slot);
    perso.animation->isPlayer = slot == persoSystem.playerSlot ? 1 : 0;
    perso.animation->setOrientation(perso.activeOrientation());
    perso.control = std::make_unique<CharacterControl>(*perso.moveGraph, *perso.animation, *perso.controlHost);
    perso.control->pollCounter = &pollCounter;
    perso.control->resetCounter = &resetCounter;
    perso.control->finishOnExactEnd = finishOnExactEnd;
    return perso.control->start(takesInput);
}

Perso& PersoControlHost::perso() { return updater.persoSystem.persos[static_cast<std::size_t>(slot)]; }

std::uint32_t PersoControlHost::pollInput() { return updater.host.pollInputDevices(); }

float PersoControlHost::frameDelta() { return updater.frameDelta; }

void PersoControlHost::translate(const std::array<float, 3>& v) {
    if (updater.frameDelta == 0.0f || updater.duelFreeze != 0) return;
    Perso& p = perso();
    const std::array<float, 3> turned = transform(v, p.orientation);
    for (std::size_t i = 0; i < 3; ++i) p.position[i] += turned[i];
    updater.persoSystem.offsetNode(slot, turned);
}

void PersoControlHost::addRotation(const std::array<float, 3>& v) {
    if (updater.frameDelta == 0.0f || updater.duelFreeze != 0) return;
    Perso& p = perso();
    p.pitch = wrapDegrees(p.pitch + v[0]);
    p.heading = wrapDegrees(p.heading + v[1]);
    p.roll += v[2];
}

void PersoControlHost::rotatePerFrame(const std::array<float, 3>& v) {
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
    if (updater.mdState.motionScaled != 0 && slot == updater.persoSystem.playerSlot) {
        d[0] *= updater.mdState.motionScale;
        d[2] *= updater.mdState.motionScale;
    }
    p.position[0] += d[0];
    if (p.mode >= 11 && p.mode <= 14) p.position[1] += d[1];
    p.position[2] += d[2];
    updater.persoSystem.offsetNode(slot, d);
    if (p.mode >= 6 && p.mode <= 8) {
        p.previousPosition[0] += d[0];
        p.previousPosition[2] += d[2];
        if ((p.mode == 6 || p.mode == 8) && updater.host.sliderCameraExists()) {
            const float time = p.animation != nullptr ? p.animation->previousFrame : 1.0f;
            updater.host.animateSliderCamera(p.mode == 8, time);
            if (p.mode == 8) {
                updater.host.setScreenFadeMode(0);
                updater.host.setPersoVisibility(p, false);
            }
        }
    }
}

std::int32_t PersoControlHost::duelAnimation() {
    const Perso& p = perso();
    if (p.mode != 2) return 0;
    if (p.fightIndex == -1 || updater.duel == nullptr) return 1;
    return updater.duelFreeze != 0 ? 3 : 2;
}

bool PersoControlHost::animatedState() {
    const std::int32_t mode = perso().mode;
    return (mode >= 1 && mode <= 3) || (mode >= 6 && mode <= 8) || (mode >= 11 && mode <= 16) || mode > 17;
}

// Awaiting the duel's fight grid.
void PersoControlHost::duelBegin() {}

// Awaiting the duel's fight grid.
void PersoControlHost::duelStepDone() {}

namespace {

bool shootingStepMode(std::int32_t mode) {
    return mode == 1 || mode == 3 || (mode >= 11 && mode <= 14) || mode == 16;
}

}  // namespace

void PersoControlHost::takeShootRequest() {
    if (updater.mdState.shootRequest == 0) return;
    updater.fireRequest = updater.mdState.shootRequest;
    updater.mdState.shootRequest = 0;
}

void PersoControlHost::runAttackAnimation() {
    bool strike = updater.mdState.shootRequest != 0;
    updater.host.updateAttackAnimation(perso(), strike);
    updater.mdState.shootRequest = strike ? 1 : 0;
}

void PersoControlHost::shootRequestPending() {
    if (shootingStepMode(perso().mode)) takeShootRequest();
}

void PersoControlHost::attackAnimationFinished() {
    if (shootingStepMode(perso().mode)) runAttackAnimation();
}

void PersoControlHost::finishShootRequest() { takeShootRequest(); }

void PersoControlHost::finishAttackAnimation() { runAttackAnimation(); }

void PersoControlHost::finishMoved(const std::array<float, 3>& d) {
    Perso& p = perso();
    p.position[0] += d[0];
    p.position[2] += d[2];
    updater.persoSystem.offsetNode(slot, d);
}

bool PersoControlHost::combatCompleteAnimation() {
    if (perso().mode != 15) return false;
    updater.mdState.shootRequest = 0;
    return true;
}

void PersoControlHost::animationSet() { updater.persoSystem.setNodePosition(slot, perso().position); }

void PersoControlHost::mouseLook() {
    int dx = 0;
    int dy = 0;
    updater.host.mouseDeltas(dx, dy);
    updater.controller.rotateByMouse(dx, dy, updater.frameDelta, (updater.pauseFlags & 1) != 0);
}

}  // namespace velmora::game
