#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/ctl.h"

namespace velmora::game {

class AnimationState;
class ControlHost;

// A character's move-graph walker: holds the current move of its CTL graph, turns input
// codes into move choices, plays each move's clip through the animation player and reports
// movement, rotation and script commands through the control host.
//
// The queue, latch and flag operations are here. Choosing and entering moves (`advance`,
// `findChild`, `compatible`) and the per-step `update` belong to the move-graph walker of
// the characters subsystem and are not built yet: until then they change nothing and
// answer false (no move entered, no step run), so `start` and `startTable` reset the
// input queue and then report that no move was entered.
class CharacterControl {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kInputSuppressed = 0x1;
    static constexpr std::uint32_t kBlending = 0x2;
    static constexpr std::uint32_t kTakesInput = 0x4;
    static constexpr std::uint32_t kClipEnded = 0x10;
    static constexpr std::uint32_t kFollowingLink = 0x20;
    static constexpr std::uint32_t kMovePlaced = 0x40;
    static constexpr std::uint32_t kRenderEnabled = 0x80;
    static constexpr std::uint32_t kMouseLook = 0x100;
    static constexpr std::uint32_t kFrozen = 0x200;
    static constexpr std::uint32_t kLevelFilter = 0x400;
    static constexpr std::uint32_t kHoldReplaced = 0x800;
    // The input code that stands for no input.
    static constexpr std::uint32_t kNeutralInput = 0x40000000;
    static constexpr std::size_t kQueueSize = 16;
    static constexpr std::size_t kLatchSize = 20;

    // What the walker changes of a move; one per move of every table, same indices.
    struct MoveState {
        formats::CtlRef link;
        float entryFrame = 0.0f;
        std::uint16_t blendFrames = 0;
    };

    std::array<std::uint32_t, 14> bindings{};
    std::uint32_t flags = 0;
    std::uint32_t lastInput = 0;
    std::uint16_t level = 0;
    std::uint8_t finishOnExactEnd = 0;
    const formats::CtlFile* file = nullptr;
    AnimationState* animation = nullptr;
    ControlHost* host = nullptr;
    std::vector<std::vector<MoveState>> moveStates;
    formats::CtlRef current;
    formats::CtlRef previous;
    formats::CtlRef blendTarget;
    float blendStartFrame = 0.0f;
    float firstFrame = 1.0f;
    formats::CtlRef heldMove;
    std::uint16_t holdCounter = 0;
    std::int32_t repeatCount = 0;
    float clipLength = 0.0f;
    float frame = 0.0f;
    float previousFrame = 0.0f;
    std::array<std::uint32_t, kQueueSize> queue{};
    std::int32_t queueCount = 0;
    std::array<std::uint32_t, kLatchSize> latched{};
    std::int32_t ownPollCounter = 0;
    std::int32_t ownResetCounter = 0;
    // The character updater points these at its shared counters.
    std::int32_t* pollCounter = &ownPollCounter;
    std::int32_t* resetCounter = &ownResetCounter;
    std::uint8_t holdBegun = 0;

    CharacterControl(const formats::CtlFile& file, AnimationState& animation, ControlHost& host);
    CharacterControl(const CharacterControl&) = delete;
    CharacterControl& operator=(const CharacterControl&) = delete;

    bool start(bool takesInput);
    bool startTable(int table);
    void queueActions(const std::vector<std::uint32_t>& codes, std::uint32_t mask);
    void resetControlSlot();
    void setRenderEnabled(bool enabled);
    void setHiddenArgument(bool shown);
    bool setInterpolationFrames(std::uint16_t frames);
    std::uint32_t convertInput(std::uint32_t raw) const;
    void pushLatched(std::uint32_t code);
    bool clipIsFinished(formats::CtlRef move) const;
    void popQueue();
    void resetQueue();
    void resetSlot(bool takesInput);

    // Not built yet (the move-graph walker): each answers false and changes nothing.
    bool update();
    bool advance(formats::CtlRef from, formats::CtlRef to, float startFrame);

private:
    void fullResetQueue();
    MoveState* moveState(formats::CtlRef move);
};

}  // namespace velmora::game
