#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/characters/control_host.h"

namespace velmora::testkit {

// A walker's host that answers nothing: no input, one tick per step, no script, plain
// animation state. Tests override what they watch.
class NullControlHost : public game::ControlHost {
public:
    std::uint32_t pollInput() override { return 0; }
    float frameDelta() override { return 1.0f; }
    void translate(const std::array<float, 3>&) override {}
    void addRotation(const std::array<float, 3>&) override {}
    void rotatePerFrame(const std::array<float, 3>&) override {}
    bool script(const std::string&) override { return false; }
    void moved(const std::array<float, 3>&) override {}
    std::int32_t duelAnimation() override { return 0; }
    bool animatedState() override { return true; }
    void duelBegin() override {}
    void duelStepDone() override {}
    void shootRequestPending() override {}
    void attackAnimationFinished() override {}
    void finishShootRequest() override {}
    void finishAttackAnimation() override {}
    void finishMoved(const std::array<float, 3>&) override {}
    bool combatCompleteAnimation() override { return false; }
    void animationSet() override {}
    void mouseLook() override {}
};

}  // namespace velmora::testkit
