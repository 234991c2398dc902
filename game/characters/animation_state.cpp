#include "game/characters/animation_state.h"

#include <cstddef>

#include "core/quaternion.h"
#include "formats/keyframe_sampling.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kNoTrack = 0xFFFFFFFFu;
constexpr std::array<float, 4> kIdentityQuaternion{1.0f, 0.0f, 0.0f, 0.0f};

// Key index of a frame: trunc(max(frame, 1)). NaN counts as 1; frames beyond any key
// count saturate instead of overflowing the conversion.
std::uint64_t keyOfFrame(float frame) {
    if (!(frame >= 1.0f)) return 1;
    if (frame >= 4294967296.0f) return 0xFFFFFFFFull;
    return static_cast<std::uint64_t>(frame);
}

}  // namespace

SkeletonPose::SkeletonPose(const formats::ThreeDoModel& modelIn)
    : model(&modelIn), matrices(modelIn.nodes.size(), kIdentity3), tracks(modelIn.nodes.size(), nullptr) {}

void SkeletonPose::bindTracks(const formats::AnimBank& bank) {
    for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i] = bank.findTrack(model->nodes[i].trackId());
}

void SkeletonPose::bindMasked(const formats::AnimBank& bank, std::span<const std::int32_t> maskIn, std::int32_t key) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::uint32_t id = model->nodes[i].trackId();
        if (id < maskIn.size() && maskIn[id] == key) tracks[i] = bank.findTrack(id);
    }
}

void SkeletonPose::applyKeys(std::uint64_t key, const formats::AnimBank* bank) {
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        const std::uint32_t id = model->nodes[i].trackId();
        if (id == kNoTrack) continue;
        const formats::AnimTrack* track = bank != nullptr ? bank->findTrack(id) : tracks[i];
        if (track == nullptr) {
            matrices[i] = kIdentity3;
        } else if (track->rotationKeys.size() > key) {
            matrices[i] = quaternionToMatrix(track->rotationKeys[static_cast<std::size_t>(key)]);
        }
    }
}

void SkeletonPose::applyBoundFrame(float frame) { applyKeys(keyOfFrame(frame), nullptr); }

void SkeletonPose::applyFrame(const formats::AnimBank& bank, float frame) { applyKeys(keyOfFrame(frame), &bank); }

void SkeletonPose::reset() {
    for (auto& m : matrices) m = kIdentity3;
}

BlendFields::BlendFields() { saved.fill(kIdentityQuaternion); }

AnimationState::AnimationState(const formats::ThreeDoModel& modelIn) : model(&modelIn), pose(modelIn) {}

void AnimationState::setOrientation(const std::array<float, 9>& matrix) {
    orientation = matrix;
    pose.orientation = matrix;
    pose.orientationSet = 1;
}

std::uint32_t AnimationState::animationLength(const formats::AnimBank& bankIn) const {
    if (step < 2) return bankIn.frameCount;
    if (bankIn.frameCount + 1 < step) return 0;
    return (bankIn.frameCount - step + 1) / step;
}

void AnimationState::setAnimation(const formats::AnimBank& bankIn, std::uint32_t playbackStep) {
    blend.frames = 0.0f;
    blend.fromBank = nullptr;
    blend.toBank = nullptr;
    step = playbackStep >= 2 ? playbackStep : 0;
    reduced = step >= 2 ? 1 : 0;
    previousFrame = 0.0f;
    pose.bindTracks(bankIn);
    bank = &bankIn;
    if (step >= 2) {
        const std::int64_t span = static_cast<std::int64_t>(bankIn.frameCount) - step + 1;
        length = static_cast<float>(span) / static_cast<float>(step);
    } else {
        length = static_cast<float>(bankIn.frameCount);
    }
}

const formats::AnimTrack* AnimationState::rootTrack() const {
    const std::int32_t root = model->topNode;
    if (root < 0 || static_cast<std::size_t>(root) >= pose.tracks.size()) return nullptr;
    return pose.tracks[static_cast<std::size_t>(root)];
}

bool AnimationState::bodyFrame(const formats::AnimBank& bankIn, float from, float to, std::array<float, 3>& displacement) {
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr) return false;
    if (!(from <= to) || !(to <= static_cast<float>(bankIn.frameCount))) return false;
    pose.applyBoundFrame(to);
    displacement = interpolateTrackPosition(*root, &orientation, from, to);
    return true;
}

}  // namespace velmora::game
