#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/rotation.h"
#include "formats/anim_bank.h"
#include "formats/three_do.h"

namespace velmora::game {

// One rotation per model node and the bank tracks bound to the nodes.
struct SkeletonPose {
    const formats::ThreeDoModel* model = nullptr;
    std::vector<std::array<float, 9>> matrices;     // per model node
    std::vector<const formats::AnimTrack*> tracks;   // per model node; null: unbound
    std::array<float, 9> orientation = kIdentity3;
    std::uint8_t orientationSet = 0;
    std::array<float, 3> rootOffset{};

    explicit SkeletonPose(const formats::ThreeDoModel& model);

    // Each node takes the bank's track whose id is the node's track id; none when absent.
    void bindTracks(const formats::AnimBank& bank);
    // Only nodes whose track id indexes `mask` with an entry equal to `key` are rebound.
    void bindMasked(const formats::AnimBank& bank, std::span<const std::int32_t> mask, std::int32_t key);
    // Key trunc(max(frame, 1)) of each bound track; a node with a track id but no bound
    // track becomes the identity, a track with too few keys leaves its node as it was.
    void applyBoundFrame(float frame);
    // The same with the tracks looked up in `bank` for this call.
    void applyFrame(const formats::AnimBank& bank, float frame);
    void reset();

private:
    void applyKeys(std::uint64_t key, const formats::AnimBank* bank);
};

// The cross-fade state of an animation player.
struct BlendFields {
    const formats::AnimBank* fromBank = nullptr;
    const formats::AnimBank* toBank = nullptr;
    float progress = 0.0f;
    float fromFrame = 0.0f;
    float toFrame = 0.0f;
    float frames = 0.0f;  // 0: no fade
    std::array<std::array<float, 4>, 48> saved;  // w, x, y, z
    std::uint32_t flags = 0;
    float baseY = 0.0f;
    float position = 0.0f;
    float rate = 0.0f;

    BlendFields();
};

// A character's animation player: binds a bank's tracks to the model's nodes, shows
// frames into its pose and yields the root displacement that moves the character.
//
// Cross-fades, quad blends, aimed frames and the walker's steppers belong to the skeletal
// animation subsystem and are not here yet; what is here is what scene scripts and the
// character slots use.
class AnimationState {
public:
    std::uint8_t isPlayer = 0;
    const formats::ThreeDoModel* model = nullptr;
    SkeletonPose pose;
    std::span<const std::int32_t> mask;  // per track id: 0 body, other values upper-body groups
    std::array<float, 9> orientation = kIdentity3;
    const formats::AnimBank* bank = nullptr;
    float frame = 0.0f;
    float previousFrame = 0.0f;
    float length = 0.0f;
    std::uint32_t step = 0;
    std::uint8_t reduced = 0;
    std::int32_t quadWeightA = 0;
    std::int32_t quadWeightB = 0;
    std::array<std::uint16_t, 4> quadKeys{};
    BlendFields blend;

    explicit AnimationState(const formats::ThreeDoModel& model);

    void setOrientation(const std::array<float, 9>& matrix);
    // Plays `bank` from its start with playback step `playbackStep` (2 or more: that many
    // variants side by side), ending any fade.
    void setAnimation(const formats::AnimBank& bank, std::uint32_t playbackStep);
    std::uint32_t animationLength(const formats::AnimBank& bank) const;
    // With a bound root track and from <= to <= the bank's frame count: shows frame `to`
    // of the bound tracks and writes the root displacement from `from` to `to`, turned by
    // the orientation; otherwise false, `displacement` untouched.
    bool bodyFrame(const formats::AnimBank& bank, float from, float to, std::array<float, 3>& displacement);

    const formats::AnimTrack* rootTrack() const;

    // The steppers the move-graph walker drives, and the fade and frame operations beneath
    // them. Minimal forms awaiting the skeletal animation subsystem: a bank played with a
    // playback step of 2 or more is shown as plain frames instead of quad blends.
    enum class DuelMode : std::uint8_t { noPose = 0, subSteps = 1, oneStep = 2 };
    using Displacement = std::array<float, 3>;

    // Starts a fade of `frames` frames from `fromBank` (none: from the pose shown now) into
    // `toBank`, or binds `toBank` plainly when `frames` is 0; false without `toBank`.
    bool configure(const formats::AnimBank* fromBank, float fromFrame, const formats::AnimBank* toBank, float toFrame,
                   std::uint32_t frames);
    // Shows `frame` and writes the root displacement from `previousFrame` to it.
    bool delta(Displacement& displacement);
    bool applyBlendedFrame(float a, float b, Displacement* displacement);
    bool displacementDuringBlend(const formats::AnimTrack* track, float span, Displacement& displacement);
    // The walker's animated step: shows max(target, 1) (or, when `driven`, leaves the pose
    // to the shooting mode and runs `callback`), then advances the frame by `dt`.
    bool updateObject(float target, bool suppressHorizontal, float dt, bool driven, Displacement& displacement,
                      float& nextFrame, const std::function<void()>& callback);
    // The walker's duel and plain step; modes other than noPose hand each displacement to
    // `callback`, which they require.
    bool updateObjectDuel(float target, bool suppressHorizontal, float dt, DuelMode mode,
                          const std::function<void(const Displacement&)>& callback, float& nextFrame);
    // Shows the last frame of the clip.
    bool finishObject(bool driven, Displacement& displacement, const std::function<void()>& callback);

private:
    bool fading() const { return blend.fromBank != nullptr || blend.toBank != nullptr; }
};

}  // namespace velmora::game
