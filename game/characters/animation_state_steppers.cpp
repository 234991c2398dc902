// The animation player's steppers for the move-graph walker: fades, plain frames and the
// duel sub-steps. Awaiting the skeletal animation subsystem, which replaces this file with
// its complete forms (quad blends of multi-variant banks among them).

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/quaternion.h"
#include "formats/keyframe_sampling.h"
#include "game/characters/animation_state.h"

namespace velmora::game {

namespace {

// The identity rotation in (w, x, y, z) order. It is used when a track has no rotation keys, and
// as the fade source for a track id with no saved slot.
constexpr std::array<float, 4> kIdentityQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
// These carry the same values as BlendFields::kKeepSaved, kComputeRate and kRecomputeRate. While
// kKeepSaved is set, fades read `blend.saved` but do not overwrite it.
constexpr std::uint32_t kKeepSaved = 0x1;
constexpr std::uint32_t kRateNeeded = 0x2;
constexpr std::uint32_t kRateFromPosition = 0x8;
// One-frame sub-steps of a duel step: a few per step in play; damaged frame counts must
// not turn one step into millions.
constexpr int kMaxSubSteps = 4096;

// A key index from a frame number: trunc(frame) at least 0, saturated far past any key.
std::size_t keyIndexOf(float frame) {
    // The negated test sends NaN and negative frames to key 0. The 1e9 cap keeps the cast defined
    // for huge values and infinity. For example, 3.7 gives key 3.
    if (!(frame >= 0.0f)) return 0;
    if (frame >= 1.0e9f) return 1000000000u;
    return static_cast<std::size_t>(frame);
}

// The key is clamped to the last one, so a short track holds its final rotation. With 5 keys, key
// 9 reads key 4.
std::array<float, 4> rotationKey(const formats::AnimTrack& track, std::size_t key) {
    if (track.rotationKeys.empty()) return kIdentityQuaternion;
    return track.rotationKeys[std::min(key, track.rotationKeys.size() - 1)];
}

// The sum of the vertical components of position keys 1 to n.
float verticalSum(const formats::AnimTrack& track, std::size_t n) {
    float sum = 0.0f;
    // Key 0 is skipped and an empty track sums nothing. With 4 keys and n = 10, keys 1 to 3 are
    // summed.
    const std::size_t last = std::min(n, track.translationKeys.size() == 0 ? 0 : track.translationKeys.size() - 1);
    for (std::size_t k = 1; k <= last; ++k) sum += track.translationKeys[k][1];
    return sum;
}

// A NaN frame fails the comparison and becomes 1.
float atLeastOne(float frame) { return frame >= 1.0f ? frame : 1.0f; }

}  // namespace

bool AnimationState::configure(const formats::AnimBank* fromBank, float fromFrame, const formats::AnimBank* toBank,
                               float toFrame, std::uint32_t frames) {
    if (toBank == nullptr) return false;
    // With 0 frames this is a plain bind: the fade, step, reduced flag and previousFrame are
    // cleared, and length becomes the bank's frame count.
    if (frames == 0) {
        blend.frames = 0.0f;
        blend.fromBank = nullptr;
        blend.toBank = nullptr;
        step = 0;
        reduced = 0;
        previousFrame = 0.0f;
        pose.bindTracks(*toBank);
        bank = toBank;
        length = static_cast<float>(toBank->frameCount);
        return true;
    }
    blend.toBank = toBank;
    blend.toFrame = toFrame;
    blend.frames = static_cast<float>(frames);
    if (fromBank != nullptr) {
        blend.position = 0.0f;
        // Clearing kKeepSaved lets this fade refresh the saved rotations. kRateNeeded makes the
        // next displacement compute the rate from both banks.
        blend.flags = (blend.flags & ~(kKeepSaved | kRateNeeded)) | kRateNeeded;
    } else {
        // Without a faded-out bank, the fade starts from the saved rotations. This call runs
        // before fromBank is replaced below, so it still reads the previous fade's banks.
        // kKeepSaved stays set afterwards, which freezes `saved` for the new fade.
        blend.position = previousFrame;
        blend.flags |= kKeepSaved | kRateFromPosition;
        Displacement ignored{};
        if (!applyBlendedFrame(previousFrame, frame, &ignored)) return false;
        blend.flags &= ~kRateFromPosition;
    }
    blend.fromBank = fromBank;
    blend.fromFrame = fromFrame;
    // The next delta measures from frame 0 of the new bank.
    previousFrame = 0.0f;
    pose.bindTracks(*toBank);
    bank = toBank;
    return true;
}

bool AnimationState::delta(Displacement& displacement) {
    displacement = {};
    if (bank == nullptr) return false;
    if (fading()) {
        // Progress is the shown frame over the fade length. Frame 2.5 of a 5-frame fade gives 0.5.
        blend.progress = frame / blend.frames;
        return applyBlendedFrame(previousFrame, frame, &displacement);
    }
    const formats::AnimTrack* root = rootTrack();
    // The negated comparison also rejects NaN frames. Stepping backwards yields no displacement.
    if (root == nullptr || !(frame <= static_cast<float>(bank->frameCount)) || frame < previousFrame) return false;
    pose.applyBoundFrame(frame);
    displacement = interpolateTrackPosition(*root, &orientation, previousFrame, frame);
    return true;
}

bool AnimationState::applyBlendedFrame(float a, float b, Displacement* displacement) {
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr) return false;
    const float scaled = blend.progress * 255.0f;
    // The weight is progress times 255, truncated and clamped to 0..4096, with NaN giving 0.
    // Progress 0.5 gives 127.
    const std::uint32_t w = scaled >= 0.0f ? (scaled < 4096.0f ? static_cast<std::uint32_t>(scaled) : 4096u) : 0u;
    const std::size_t toKey = keyIndexOf(blend.toFrame);
    const std::size_t fromKey = keyIndexOf(blend.fromFrame);
    for (std::size_t i = 0; i < pose.tracks.size(); ++i) {
        const formats::AnimTrack* to = pose.tracks[i];
        if (to == nullptr) continue;
        std::array<float, 4> from = kIdentityQuaternion;
        if (blend.fromBank != nullptr) {
            const formats::AnimTrack* faded = blend.fromBank->findTrack(to->id);
            // A node whose track the faded-out bank lacks is unbound for the rest of the binding
            // and shown as the identity.
            if (faded == nullptr) {
                pose.tracks[i] = nullptr;
                pose.matrices[i] = kIdentity3;
                continue;
            }
            from = rotationKey(*faded, fromKey);
        } else if (to->id < blend.saved.size()) {
            from = blend.saved[to->id];
        }
        const std::array<float, 4> q = slerpQuaternion(from, rotationKey(*to, toKey), w);
        if ((blend.flags & kKeepSaved) == 0 && to->id < blend.saved.size()) blend.saved[to->id] = q;
        pose.matrices[i] = quaternionToMatrix(q);
    }
    const auto top = static_cast<std::size_t>(model->topNode);
    // Only a top node without a parent moves the character. Otherwise the caller's displacement is
    // left as it was.
    if (displacement != nullptr && model->nodes[top].parent < 0) {
        Displacement d{};
        if (displacementDuringBlend(root, b - a, d)) *displacement = d;
    }
    return true;
}

bool AnimationState::displacementDuringBlend(const formats::AnimTrack* track, float span, Displacement& displacement) {
    if (track == nullptr || track->translationKeys.empty()) return false;
    // The rate is computed once per flag. Later calls reuse `blend.rate`.
    if ((blend.flags & (kRateNeeded | kRateFromPosition)) != 0) {
        if (blend.fromBank == nullptr) return false;
        const formats::AnimTrack* faded = blend.fromBank->findTrack(track->id);
        if (faded == nullptr) return false;
        const bool fresh = (blend.flags & kRateNeeded) != 0;
        // A fresh rate sums the incoming root track up to toFrame. A position-based one sums the
        // faded-out track instead.
        const float sum = verticalSum(fresh ? *track : *faded, keyIndexOf(blend.toFrame));
        if (fresh) {
            const float base = verticalSum(*faded, keyIndexOf(blend.fromFrame));
            blend.flags &= ~kRateNeeded;
            // Example: an incoming height sum of 12, an outgoing sum of 2 and 5 frames give a rate
            // of 2 per frame.
            blend.rate = (sum - base) / blend.frames;
            blend.baseY = base;
        } else {
            // The height already reached at `position` becomes the new base, and the rest is
            // spread over the fade length.
            blend.rate = (sum - (blend.position * blend.rate + blend.baseY)) / blend.frames;
        }
    }
    // The root moves only vertically, scaled by the orientation's Y-to-Y term. Rate 2 over a span
    // of 1.5 with the identity gives 3.
    displacement = {0.0f, orientation[4] * span * blend.rate, 0.0f};
    return true;
}

bool AnimationState::updateObject(float target, bool suppressHorizontal, float dt, bool driven,
                                  Displacement& displacement, float& nextFrame, const std::function<void()>& callback) {
    displacement = {};
    frame = atLeastOne(target);
    // Progress follows the clamped frame only while a fade length is set.
    if (blend.frames != 0.0f) blend.progress = frame / blend.frames;
    if (driven) {
        if (callback) callback();
    } else {
        if (!delta(displacement)) return false;
        if (suppressHorizontal) displacement[0] = displacement[2] = 0.0f;
    }
    // The shown frame becomes the start of the next step's displacement. The advanced frame is
    // returned through nextFrame.
    previousFrame = frame;
    frame += dt;
    nextFrame = frame;
    return true;
}

bool AnimationState::updateObjectDuel(float target, bool suppressHorizontal, float dt, DuelMode mode,
                                      const std::function<void(const Displacement&)>& callback, float& nextFrame) {
    frame = atLeastOne(target);
    if (blend.frames != 0.0f) blend.progress = frame / blend.frames;
    if (mode == DuelMode::subSteps) {
        if (!callback) return false;
        const formats::AnimTrack* root = rootTrack();
        float e = previousFrame;
        Displacement last{};
        // The loop walks from previousFrame toward frame in steps of at most one frame, one
        // callback per step. From 2 to 4.5 the steps end at 3, 4 and 4.5. A sub-step that shows
        // nothing repeats the last displacement.
        for (int i = 0; i < kMaxSubSteps; ++i) {
            const float g = std::min(frame, e + 1.0f);
            Displacement d = last;
            if (fading()) {
                blend.progress = g / blend.frames;
                applyBlendedFrame(e, g, &d);
            } else if (root != nullptr && bank != nullptr && e <= g && g <= static_cast<float>(bank->frameCount)) {
                pose.applyBoundFrame(g);
                d = interpolateTrackPosition(*root, &orientation, e, g);
            }
            if (suppressHorizontal) d[0] = d[2] = 0.0f;
            callback(d);
            last = d;
            e = g;
            // The negated test also stops when frame is NaN.
            if (!(g < frame)) break;
        }
    } else if (mode == DuelMode::oneStep) {
        if (!callback) return false;
        Displacement d{};
        if (!delta(d)) return false;
        if (suppressHorizontal) d[0] = d[2] = 0.0f;
        callback(d);
    }
    previousFrame = frame;
    frame += dt;
    nextFrame = frame;
    return true;
}

bool AnimationState::finishObject(bool driven, Displacement& displacement, const std::function<void()>& callback) {
    displacement = {};
    frame = length;
    if (driven) {
        if (callback) callback();
        previousFrame = frame;
        return true;
    }
    if (fading()) {
        // The end frame is the fade length during a fade, or the bank's frame count for
        // single-variant play. Otherwise it keeps `length`.
        frame = blend.frames;
    } else if (step < 2 && bank != nullptr) {
        frame = static_cast<float>(bank->frameCount);
    }
    if (!delta(displacement)) return false;
    previousFrame = frame;
    return true;
}

}  // namespace velmora::game
