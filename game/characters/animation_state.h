#pragma once

// Skeletal animation of characters: a pose of one rotation per model node, and the player
// that binds keyframe banks to it, steps frames, cross-fades between banks, mixes variant
// blocks (approach and reach poses) and aims upper bodies for shooting.
//
// Frames select keys without interpolation: frame f shows key trunc(f). Every key read is
// checked against the track's key count; a track too short for the frame asked leaves its
// node as it was. Frame numbers come from move graphs and banks, so every float that
// becomes an index or weight is range-checked first (NaN counts as the lowest value).
//
// Matrices follow the engine's row-vector convention (core/rotation.h): a child bone's
// model-space rotation is its own matrix times its parent's, as the scene node tree
// composes them.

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
    // Model-space rotation and position of one node.
    struct Bone {
        std::array<float, 9> rotation = kIdentity3;
        std::array<float, 3> position{};
    };

    const formats::ThreeDoModel* model = nullptr;
    std::vector<std::array<float, 9>> matrices;     // per model node
    std::vector<const formats::AnimTrack*> tracks;   // per model node; null: unbound
    std::array<float, 9> orientation = kIdentity3;
    std::uint8_t orientationSet = 0;
    std::array<float, 3> rootOffset{};

    explicit SkeletonPose(const formats::ThreeDoModel& model);

    // Each node takes the bank's track whose id is the node's track id; none when absent.
    void bindTracks(const formats::AnimBank& bank);
    // Only nodes whose track id indexes `mask` with an entry equal to `key` are rebound
    // (possibly to none); the others keep their tracks.
    void bindMasked(const formats::AnimBank& bank, std::span<const std::int32_t> mask, std::int32_t key);
    // Key trunc(max(frame, 1)) of each bound track; a node with a track id but no bound
    // track becomes the identity, a track with too few keys leaves its node as it was.
    void applyBoundFrame(float frame);
    // The same with the tracks looked up in `bank` for this call (nothing is bound).
    void applyFrame(const formats::AnimBank& bank, float frame);
    // The same with an exact key index.
    void applyKey(const formats::AnimBank& bank, std::uint64_t key);
    // Mixes four variant blocks of the bound tracks at key i = trunc(max(frame, 0)):
    // slerp(slerp(k[i+keys0], k[i+keys1], weightA), slerp(k[i+keys3], k[i+keys2], weightA),
    // weightB). A track without a key for every offset leaves its node; a node without a
    // bound track becomes the identity.
    void applyQuadBlendFrame(float frame, std::int32_t weightA, std::int32_t weightB,
                             const std::array<std::uint16_t, 4>& keys);
    void reset();
    // Model-space rotation and position of every node, indexed like the model's nodes and
    // computed parents first. A node whose parent chain does not end (a loop) is taken as a
    // root where the loop closes.
    std::vector<Bone> bones() const;

private:
    void applyKeys(std::uint64_t key, const formats::AnimBank* bank);
};

// The cross-fade state of an animation player.
struct BlendFields {
    // Bits of `flags`.
    static constexpr std::uint32_t kKeepSaved = 0x1;
    static constexpr std::uint32_t kComputeRate = 0x2;
    static constexpr std::uint32_t kRecomputeRate = 0x8;
    static constexpr std::size_t kSavedTracks = 48;

    const formats::AnimBank* fromBank = nullptr;  // none: fade out of `saved`
    const formats::AnimBank* toBank = nullptr;
    float progress = 0.0f;   // 0 to 1
    float fromFrame = 0.0f;  // held frame of `fromBank`
    float toFrame = 0.0f;    // frame of `toBank` faded in
    float frames = 0.0f;     // length in frames; 0: no fade
    std::array<std::array<float, 4>, kSavedTracks> saved;  // last faded rotation per track id (w, x, y, z)
    std::uint32_t flags = 0;
    float baseY = 0.0f;     // vertical sum of the faded-out bank up to `fromFrame`
    float position = 0.0f;  // frame position inside the fade
    float rate = 0.0f;      // vertical root displacement per frame

    BlendFields();
};

// A character's animation player: binds a bank's tracks to the model's nodes, shows
// frames into its pose and yields the root displacement that moves the character.
//
// "displacement" arguments are three floats that an operation sets to 0 before anything
// else unless its comment says otherwise. During a cross-fade the root moves only
// vertically, at a constant rate between the two banks' heights.
class AnimationState {
public:
    using Displacement = std::array<float, 3>;
    using Callback = std::function<void()>;
    using DisplacementCallback = std::function<void(const Displacement&)>;

    // What the shooting mode aims the upper body with.
    struct AimInput {
        float yaw = 0.0f;            // radians
        float pitch = 0.0f;          // radians
        float overlayWeight = 0.0f;  // 0 to 1
        const formats::AnimBank* overlayBank = nullptr;
    };

    enum class DuelMode : std::uint8_t {
        noPose = 0,    // frames advance, nothing is shown
        subSteps = 1,  // one call of the callback per frame crossed
        oneStep = 2,   // one frame shown for the whole step
    };

    // Wrapped: the frame ran past the bank and restarted at 1. FadeEnded: a finished fade
    // was ended.
    struct TickResult {
        Displacement displacement{};
        bool wrapped = false;
        bool fadeEnded = false;
    };

    std::uint8_t isPlayer = 0;  // no cross-fades are started or applied for the player
    const formats::ThreeDoModel* model = nullptr;
    SkeletonPose pose;
    std::span<const std::int32_t> mask;  // per track id: 0 body, other values upper-body groups
    std::array<float, 9> orientation = kIdentity3;
    const formats::AnimBank* bank = nullptr;
    float frame = 0.0f;
    float previousFrame = 0.0f;
    float length = 0.0f;
    std::uint32_t step = 0;  // 0, or the number of variants side by side in the bank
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
    // Frames of one variant with the current step; 0 when the step exceeds the bank.
    std::uint32_t animationLength(const formats::AnimBank& bank) const;
    // Starts a fade into `toBank` of `frames` frames, from `fromBank` held at `fromFrame`,
    // or without `fromBank` from the pose shown now; with 0 frames a plain bind.
    bool configure(const formats::AnimBank* fromBank, float fromFrame, const formats::AnimBank* toBank, float toFrame,
                   std::uint32_t frames);
    // Ends any fade and shows frame 1 of `bank`; returns its displacement.
    Displacement play(const formats::AnimBank& bank);
    // Shows frame b after a; true when it showed a frame of a running fade.
    bool commit(float a, float b, Displacement& displacement);
    bool commitAimed(float a, float b, const AimInput& input, Displacement& displacement);
    // Rebinds to `bank`; a character other than the player fades into it over five frames
    // from `back` frames before the frame shown. True when a fade started.
    bool bindAnimation(const formats::AnimBank& bank, float back);
    // Rebinds the bones of one mask group; group 0 (the body) with the fade rule of
    // bindAnimation.
    bool bindMasked(const formats::AnimBank& bank, std::int32_t maskKey, float back);
    // Shows `frame` and writes the root displacement from `previousFrame` to it.
    bool delta(Displacement& displacement);
    // Shows the fade at `progress`; `displacement` may be null.
    bool applyBlendedFrame(float a, float b, Displacement* displacement);
    // The vertical root displacement of a fade over `span` frames.
    bool displacementDuringBlend(const formats::AnimTrack* rootTrack, float span, Displacement& displacement);
    // Shows an aimed upper body over the clip frame b; `displacement` may be null.
    bool applyAimedFrame(float a, float b, const AimInput& input, Displacement* displacement);
    // Shows the quad-blended frame b and writes the mixed displacement from a to b.
    void quadBlendFrame(const formats::AnimTrack& rootTrack, float a, float b, Displacement& displacement);
    bool interpolateBlocks(const formats::AnimBank& bank, float a, float b, Displacement& displacement);
    // With a bound root track and a <= b <= the bank's frame count: shows frame b of the
    // bound tracks and writes the root displacement from a to b, turned by the
    // orientation; otherwise false, `displacement` untouched.
    bool bodyFrame(const formats::AnimBank& bank, float a, float b, Displacement& displacement);
    // The root displacement of the last shown step; untouched without a root node.
    void trackDisplacement(Displacement& displacement);

    // The walker's animated step: shows max(target, 1) (unless `driven`, when the shooting
    // mode poses the body and `callback` runs instead), then advances by dt.
    bool updateObject(float target, bool suppressHorizontal, float dt, bool driven, Displacement& displacement,
                      float& nextFrame, const Callback& callback);
    // The walker's duel and plain steps; the displacement goes to the callback.
    bool updateObjectDuel(float target, bool suppressHorizontal, float dt, DuelMode mode,
                          const DisplacementCallback& callback, float& nextFrame);
    // Shows the last frame of the clip.
    bool finishObject(bool driven, Displacement& displacement, const Callback& callback);

    void primeApproachBlend();
    // Mixes the approach variants for an angle in degrees.
    void setApproachBlend(float angle);
    // Mixes the reach variants for two angles in degrees (banks of 6 or 9 variants).
    void setReachBlend(float horizontal, float vertical);
    void applyAimPoseNow();

    // Self-contained steppers.
    bool update(float dt, Displacement& displacement);
    void seek(float frame);
    TickResult tick(float dt);

    // The bound track of the model's root node, or null.
    const formats::AnimTrack* rootTrack() const;

private:
    bool fadeSet() const { return blend.fromBank != nullptr || blend.toBank != nullptr; }
    bool fadeRunning() const { return blend.fromBank != nullptr && blend.toBank != nullptr; }
    void clearFade();
    void refreshProgress();
    bool rootHasNoParent() const;
    bool rebind(const formats::AnimBank& newBank, float back, bool bodyOnly);
    // The fade rotation of one bound node (false: the faded-out bank lacks its track, and
    // the node was unbound and set to the identity).
    bool blendNode(std::size_t node, unsigned weight, std::uint64_t fromKey, std::uint64_t toKey);
    void reapplyQuadBlend();
    std::int64_t variantBlock() const;
};

}  // namespace velmora::game
