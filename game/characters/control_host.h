#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora::game {

// How a character's move-graph walker reaches the game. One implementation per character
// slot (PersoControlHost); the walker never sees anything else of the game.
class ControlHost {
public:
    ControlHost() = default;
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;
    virtual ~ControlHost() = default;

    virtual std::uint32_t pollInput() = 0;
    virtual float frameDelta() = 0;
    // Moves the character by a vector given in its own frame.
    virtual void translate(const std::array<float, 3>& v) = 0;
    virtual void addRotation(const std::array<float, 3>& v) = 0;
    virtual void rotatePerFrame(const std::array<float, 3>& v) = 0;
    // Runs an MD command by name.
    virtual bool script(const std::string& name) = 0;
    // The root displacement of one shown frame.
    virtual void moved(const std::array<float, 3>& d) = 0;
    // 0 outside duels; 1, 2 or 3 select the duel stepping modes 0, 1 and 2.
    virtual std::int32_t duelAnimation() = 0;
    virtual bool animatedState() = 0;
    virtual void duelBegin() = 0;
    virtual void duelStepDone() = 0;
    virtual void shootRequestPending() = 0;
    virtual void attackAnimationFinished() = 0;
    virtual void finishShootRequest() = 0;
    virtual void finishAttackAnimation() = 0;
    virtual void finishMoved(const std::array<float, 3>& d) = 0;
    virtual bool combatCompleteAnimation() = 0;
    virtual void animationSet() = 0;
    virtual void mouseLook() = 0;
};

}  // namespace velmora::game
