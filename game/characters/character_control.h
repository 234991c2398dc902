#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/ctl.h"

namespace velmora::game {

class AnimationState;
class ControlHost;

// A character's move-graph walker: holds the current move of its CTL graph, turns input
// codes into move choices, plays each move's clip through the animation player and reports
// movement, rotation and script commands through the control host.
//
// Graph data is not trusted beyond what the reader checks: every chain of links, blends
// and return links is followed at most as many times as the graph has moves (a longer one
// has gone round a cycle: the walk stops with `error` set and the current move kept), the
// action loop stops at the first action that takes no bit off the input, a move whose bank
// index is -1 or past
// the banks plays an empty clip without touching the animation player, and the clip-end
// carry stays bounded for huge or non-finite frame counters. No operation allocates after
// construction.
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
    // Input polls one step may make.
    static constexpr int kPollsPerStep = 16;
    static constexpr std::string_view kChainError = "Move graph: chain of links does not end";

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

    // The key matching rule: bits 0-14 of a key are required input bits, bits 15-28 forbid
    // input bits 0-13, and the key 0x80000000 takes only inputs up to 0x2000.
    bool compatible(std::uint32_t key, std::uint32_t input) const;
    // The frame window test against `previousFrame` and `frame`; a window of (0, 0) always
    // passes, a NaN anywhere fails.
    bool windowPasses(const formats::CtlMove& move) const;
    formats::CtlRef findChild(formats::CtlRef from, std::uint32_t code, std::uint32_t maskA, std::uint32_t maskB,
                              bool windowTest) const;
    bool setMove(formats::CtlRef move, float startFrame, bool dropPrevious);
    bool update();
    bool advance(formats::CtlRef from, formats::CtlRef to, float startFrame);
    bool updateAnimation(float targetFrame, bool suppressHorizontal);
    void queueMessage(const formats::CtlMove& move);
    bool pollInputRepeat(std::uint32_t& out);
    void applyRotationBlock(const formats::CtlMove& move, bool perFrame);

    // Why the last `advance` or `setMove` failed when a chain of the graph did not end;
    // empty otherwise. Static text: the character updater may report it.
    std::string_view error;

private:
    void fullResetQueue();
    MoveState* moveState(formats::CtlRef move);
    const formats::CtlMove* moveOf(formats::CtlRef move) const { return file->move(move); }
    const formats::AnimBank* bankOf(const formats::CtlMove* move) const;
    bool keyMatches(const formats::CtlMove& move, std::uint32_t code) const;
    std::int32_t queued() const;
    void entryQueueEffects(const formats::CtlMove& move);
    bool followLink(formats::CtlRef& move, std::size_t& steps);
    bool advanceMove(formats::CtlRef from, formats::CtlRef to, float startFrame);
    void spreadBlocks(const formats::CtlMove& move);

    // Links a chain may follow before it counts as a cycle: the graph's move count.
    std::size_t chainLimit_ = 0;
};

}  // namespace velmora::game
