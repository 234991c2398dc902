/*
 * Poses a model's node hierarchy from keyframed animation banks and reports how far the root moves
 * between two frames. SkeletonPose keeps one rotation matrix and one bound track per node, fills
 * the matrices from a single key or a four-key blend, and bones() composes them down each parent
 * chain. AnimationState owns the pose, the current bank, frame, previousFrame and the fade fields.
 * Binding calls pick tracks and set up fades, blend setters fill quadKeys and the two quad
 * weights, and steppers advance frame and call delta. delta fails until a bank with a root track
 * is bound, so binding must come first.
 */
#include "game/characters/animation_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/float_rounding.h"
#include "core/quaternion.h"
#include "formats/keyframe_sampling.h"

namespace velmora::game {

namespace {

using Quaternion = std::array<float, 4>;

// Node track id meaning the node has no track; applyKeys and applyAimedFrame skip such nodes and
// leave their matrix as it was.
constexpr std::uint32_t kNoTrack = 0xFFFFFFFFu;
constexpr Quaternion kIdentityQuaternion{1.0f, 0.0f, 0.0f, 0.0f};
// Far beyond any key count a bank can hold; index arithmetic below stays exact in u64.
constexpr std::int64_t kKeyLimit = std::int64_t{1} << 40;
// Bounds the sub-steps of one duel step; a real step crosses a handful of frames.
constexpr std::uint32_t kMaxSubSteps = 65536;

// trunc(value) limited to lo..hi; NaN gives `nanValue`. The range is checked in floating
// point before the conversion.
std::int64_t truncLimited(double value, std::int64_t lo, std::int64_t hi, std::int64_t nanValue) {
    // NaN must be caught here because it fails both range comparisons below and would otherwise
    // reach the cast.
    if (std::isnan(value)) return nanValue;
    if (value <= static_cast<double>(lo)) return lo;
    if (value >= static_cast<double>(hi)) return hi;
    // Inside the range the cast truncates toward zero: 3.7 gives 3, -2.9 gives -2.
    return static_cast<std::int64_t>(value);
}

// Key index of a frame: trunc(max(frame, 1)). NaN counts as 1; frames beyond any key
// count saturate instead of overflowing the conversion.
std::uint64_t keyOfFrame(float frame) { return static_cast<std::uint64_t>(truncLimited(frame, 1, kKeyLimit, 1)); }

// trunc(max(frame, 0)), NaN as 0.
std::uint64_t keyFromZero(float frame) { return static_cast<std::uint64_t>(truncLimited(frame, 0, kKeyLimit, 0)); }

// |trunc(value)| for a weight; NaN is 0.
std::int64_t weightOf(float value) {
    // Limited to ±0xFFFFFFFF so the negation below cannot overflow; -3.9 gives -3, then 3.
    const std::int64_t w = truncLimited(value, -0xFFFFFFFFll, 0xFFFFFFFFll, 0);
    return w < 0 ? -w : w;
}

// Negative weights become 0, and the upper bound keeps the value within 32 bits.
unsigned slerpWeight(std::int64_t w) { return static_cast<unsigned>(std::clamp<std::int64_t>(w, 0, 0xFFFFFFFFll)); }

// NaN fails the comparison and so also gives 1; 0.4 gives 1, while 2.5 stays 2.5.
float atLeastOne(float frame) { return frame >= 1.0f ? frame : 1.0f; }

// Rotation key min(k, last key); the identity for a track without keys.
const Quaternion& keyOrLast(const formats::AnimTrack& track, std::uint64_t k) {
    const auto& keys = track.rotationKeys;
    // An empty track yields the identity rotation instead of indexing an empty vector.
    if (keys.empty()) return kIdentityQuaternion;
    // Example: with five keys, k = 9 reads key 4 and k = 2 reads key 2.
    return keys[static_cast<std::size_t>(std::min<std::uint64_t>(k, keys.size() - 1))];
}

// Sum of the vertical components of position keys 1..n; keys past the track's count are
// 0. Summed in double and rounded once (inferred, not specified).
float verticalSum(const formats::AnimTrack& track, float frame) {
    // Example: frame 3.6 gives n = 3, so with ten keys the vertical parts of keys 1, 2 and 3 are
    // summed; key 0 is never included.
    const std::uint64_t n = keyFromZero(frame);
    // With zero or one key, last is 0 and the loop adds nothing, so an empty track is never
    // indexed.
    const std::size_t last = std::min<std::uint64_t>(n, track.translationKeys.empty() ? 0 : track.translationKeys.size() - 1);
    double sum = 0.0;
    for (std::size_t k = 1; k <= last; ++k) sum += track.translationKeys[k][1];
    return roundToFloat(sum);
}

}  // namespace

// ---- SkeletonPose ----

SkeletonPose::SkeletonPose(const formats::ThreeDoModel& modelIn)
    : model(&modelIn), matrices(modelIn.nodes.size(), kIdentity3), tracks(modelIn.nodes.size(), nullptr) {}

// Every node is rebound, so no track from an earlier bank survives; each node gets whatever
// findTrack returns for its id.
void SkeletonPose::bindTracks(const formats::AnimBank& bank) {
    for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i] = bank.findTrack(model->nodes[i].trackId());
}

// Only nodes whose track id indexes the mask at value key are rebound; other nodes keep their
// current track, including those with ids past the mask's end.
void SkeletonPose::bindMasked(const formats::AnimBank& bank, std::span<const std::int32_t> maskIn, std::int32_t key) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::uint32_t id = model->nodes[i].trackId();
        if (id < maskIn.size() && maskIn[id] == key) tracks[i] = bank.findTrack(id);
    }
}

// With bank null the tracks bound to the pose are used; otherwise each node's track is looked up
// in bank for this call only.
void SkeletonPose::applyKeys(std::uint64_t key, const formats::AnimBank* bank) {
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        const std::uint32_t id = model->nodes[i].trackId();
        if (id == kNoTrack) continue;
        const formats::AnimTrack* track = bank != nullptr ? bank->findTrack(id) : tracks[i];
        // A missing track resets the node to identity, but a track too short for key leaves the
        // previous matrix in place.
        if (track == nullptr) {
            matrices[i] = kIdentity3;
        } else if (track->rotationKeys.size() > key) {
            matrices[i] = quaternionToMatrix(track->rotationKeys[static_cast<std::size_t>(key)]);
        }
    }
}

// keyOfFrame truncates with a floor of 1: frame 0.4 shows key 1, and frame 2.9 shows key 2.
void SkeletonPose::applyBoundFrame(float frame) { applyKeys(keyOfFrame(frame), nullptr); }

// Shows the same keys as applyBoundFrame, but reads them from bank's tracks without rebinding the
// pose.
void SkeletonPose::applyFrame(const formats::AnimBank& bank, float frame) { applyKeys(keyOfFrame(frame), &bank); }

void SkeletonPose::applyKey(const formats::AnimBank& bank, std::uint64_t key) { applyKeys(key, &bank); }

// The four entries of keys are offsets added to the frame's key. Rotations are mixed bilinearly:
// offsets 0 and 1 by weightA, offsets 3 and 2 by weightA, then the two results by weightB.
void SkeletonPose::applyQuadBlendFrame(float frame, std::int32_t weightA, std::int32_t weightB,
                                       const std::array<std::uint16_t, 4>& keys) {
    // Truncated with a floor of 0, unlike applyBoundFrame's floor of 1.
    const std::uint64_t i = keyFromZero(frame);
    const std::uint64_t widest = *std::max_element(keys.begin(), keys.end());
    const unsigned wA = slerpWeight(weightA);
    const unsigned wB = slerpWeight(weightB);
    for (std::size_t node = 0; node < matrices.size(); ++node) {
        const formats::AnimTrack* track = tracks[node];
        if (track == nullptr) {
            matrices[node] = kIdentity3;
            continue;
        }
        const auto& k = track->rotationKeys;
        // A node whose track lacks any of the four keys keeps its previous matrix. Example: frame
        // 2.5 with keys {3, 1, 1, 3} reads keys 5, 3, 3 and 5, so the track needs at least six
        // keys.
        if (k.size() <= i + widest) continue;
        const auto at = [&](int n) { return k[static_cast<std::size_t>(i + keys[static_cast<std::size_t>(n)])]; };
        const Quaternion a = slerpQuaternion(at(0), at(1), wA);
        const Quaternion b = slerpQuaternion(at(3), at(2), wA);
        matrices[node] = quaternionToMatrix(slerpQuaternion(a, b, wB));
    }
}

// Sets every matrix to identity without touching the bound tracks.
void SkeletonPose::reset() {
    for (auto& m : matrices) m = kIdentity3;
}

// Walks each parent chain upward onto an explicit stack and then pops it, so a parent is computed
// before its children without recursion.
std::vector<SkeletonPose::Bone> SkeletonPose::bones() const {
    const std::size_t count = std::min(matrices.size(), model->nodes.size());
    std::vector<Bone> out(count);
    // 0: not reached, 1: waiting on the chain, 2: computed.
    std::vector<std::uint8_t> state(count, 0);
    std::vector<std::size_t> chain;
    chain.reserve(count);
    // A negative parent, or one at or past count, counts as no parent, which makes the node a
    // root.
    const auto parentOf = [&](std::size_t n) -> std::int64_t {
        const std::int32_t p = model->nodes[n].parent;
        return p >= 0 && static_cast<std::size_t>(p) < count ? p : -1;
    };
    for (std::size_t start = 0; start < count; ++start) {
        if (state[start] != 0) continue;
        std::size_t n = start;
        // Climbs from start until it reaches a root, an out-of-range parent or a parent already
        // reached; a parent still in state 1 means the links form a loop.
        for (;;) {
            state[n] = 1;
            chain.push_back(n);
            const std::int64_t p = parentOf(n);
            // Loop example: node 0 with parent 1 and node 1 with parent 0 give chain [0, 1]. Node
            // 1 pops first and is treated as a root, then node 0 becomes its child.
            if (p < 0 || state[static_cast<std::size_t>(p)] != 0) break;
            n = static_cast<std::size_t>(p);
        }
        // Pops from the topmost ancestor down, so each popped node's parent is already in state 2
        // unless the node is a root or closes a loop.
        while (!chain.empty()) {
            const std::size_t k = chain.back();
            chain.pop_back();
            const formats::Node& node = model->nodes[k];
            const std::int64_t p = parentOf(k);
            Bone& bone = out[k];
            // A child turns its offset by the parent's rotation and adds the parent's position;
            // its own rotation is its matrix multiplied with the parent's rotation.
            if (p >= 0 && state[static_cast<std::size_t>(p)] == 2) {
                const Bone& parent = out[static_cast<std::size_t>(p)];
                bone.rotation = multiply(matrices[k], parent.rotation);
                const std::array<float, 3> turned = transform(node.offset, parent.rotation);
                bone.position = {turned[0] + parent.position[0], turned[1] + parent.position[1],
                                 turned[2] + parent.position[2]};
            } else {
                // A root, or where a parent loop closes.
                bone.rotation = orientationSet != 0 ? multiply(matrices[k], orientation) : matrices[k];
                // Roots are placed at rootOffset plus node.position, while children use
                // node.offset relative to their parent.
                bone.position = {rootOffset[0] + node.position[0], rootOffset[1] + node.position[1],
                                 rootOffset[2] + node.position[2]};
            }
            // Marking the node done lets later chains stop here and read its result.
            state[k] = 2;
        }
    }
    return out;
}

// ---- BlendFields ----

BlendFields::BlendFields() { saved.fill(kIdentityQuaternion); }

// ---- AnimationState: binding ----

AnimationState::AnimationState(const formats::ThreeDoModel& modelIn) : model(&modelIn), pose(modelIn) {}

// Kept in two places: the state's copy orients root displacements, and the pose's copy is applied
// to roots in bones() once orientationSet is 1.
void AnimationState::setOrientation(const std::array<float, 9>& matrix) {
    orientation = matrix;
    pose.orientation = matrix;
    pose.orientationSet = 1;
}

// Zeroing frames also stops refreshProgress from dividing. Saved rotations, flags, rate and baseY
// are left as they are.
void AnimationState::clearFade() {
    blend.frames = 0.0f;
    blend.fromBank = nullptr;
    blend.toBank = nullptr;
}

// Example: frame 3 in a 5-frame fade gives progress 0.6, which applyBlendedFrame turns into weight
// trunc(0.6 × 255) = 153.
void AnimationState::refreshProgress() {
    if (blend.frames != 0.0f) blend.progress = frame / blend.frames;
}

// An out-of-range topNode counts as having a parent, which suppresses root displacement in the
// blended and aimed paths.
bool AnimationState::rootHasNoParent() const {
    const std::int32_t root = model->topNode;
    if (root < 0 || static_cast<std::size_t>(root) >= model->nodes.size()) return false;
    return model->nodes[static_cast<std::size_t>(root)].parent < 0;
}

// Null when topNode is out of range or its node has no bound track; delta and the other frame
// paths fail on null.
const formats::AnimTrack* AnimationState::rootTrack() const {
    const std::int32_t root = model->topNode;
    if (root < 0 || static_cast<std::size_t>(root) >= pose.tracks.size()) return nullptr;
    return pose.tracks[static_cast<std::size_t>(root)];
}

// With a step of 2 or more the count is (frameCount − step + 1) / step in integers: 20 frames at
// step 6 give 15 / 6 = 2, while setAnimation's float length is 2.5.
std::uint32_t AnimationState::animationLength(const formats::AnimBank& bankIn) const {
    if (step < 2) return bankIn.frameCount;
    const std::int64_t span = static_cast<std::int64_t>(bankIn.frameCount) - step + 1;
    return span <= 0 ? 0u : static_cast<std::uint32_t>(span / step);
}

// Does not move frame; only previousFrame restarts at 0.
void AnimationState::setAnimation(const formats::AnimBank& bankIn, std::uint32_t playbackStep) {
    clearFade();
    // Steps 0 and 1 both become 0, which means plain playback.
    step = playbackStep >= 2 ? playbackStep : 0;
    // reduced makes delta use the quad blend set up by setApproachBlend or setReachBlend instead
    // of single keys.
    reduced = step >= 2 ? 1 : 0;
    previousFrame = 0.0f;
    pose.bindTracks(bankIn);
    bank = &bankIn;
    if (step >= 2) {
        // Signed, so a step longer than the bank gives no frames rather than a wrapped count.
        const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(bankIn.frameCount) - step + 1, 0);
        length = static_cast<float>(span) / static_cast<float>(step);
    } else {
        length = static_cast<float>(bankIn.frameCount);
    }
}

// Returns false and changes nothing when toBank is null. frames = 0 switches at once to plain
// playback.
bool AnimationState::configure(const formats::AnimBank* fromBank, float fromFrame, const formats::AnimBank* toBank,
                               float toFrame, std::uint32_t frames) {
    if (toBank == nullptr) return false;
    if (frames == 0) {
        clearFade();
        step = 0;
        reduced = 0;
        previousFrame = 0.0f;
        pose.bindTracks(*toBank);
        bank = toBank;
        // Unlike setAnimation, this path uses the whole bank, because step and reduced were just
        // cleared.
        length = static_cast<float>(toBank->frameCount);
        return true;
    }
    blend.toBank = toBank;
    blend.toFrame = toFrame;
    blend.frames = static_cast<float>(frames);
    // With a source bank the fade starts at position 0, and the rate is derived on first use from
    // the vertical sums of both banks.
    if (fromBank != nullptr) {
        blend.position = 0.0f;
        // Clearing both bits and then setting kComputeRate leaves kKeepSaved off and kComputeRate
        // on, whatever flags held before.
        blend.flags = (blend.flags & ~(BlendFields::kKeepSaved | BlendFields::kComputeRate)) | BlendFields::kComputeRate;
    } else {
        // Fading out of the pose shown now: refresh it (with the fields as they stand) and
        // the vertical rate from the position reached, leaving `saved` as the start pose.
        blend.position = previousFrame;
        blend.flags |= BlendFields::kKeepSaved | BlendFields::kRecomputeRate;
        Displacement unused{};
        // Runs while the pose still has the old tracks and blend.fromBank is still the previous
        // one, but toBank, toFrame and frames already hold the new values. If it fails, those
        // values and the flags stay changed.
        if (!applyBlendedFrame(previousFrame, frame, &unused)) return false;
        blend.flags &= ~BlendFields::kRecomputeRate;
    }
    blend.fromBank = fromBank;
    blend.fromFrame = fromFrame;
    // previousFrame restarts at 0 for the new bank; frame is not reset here.
    previousFrame = 0.0f;
    pose.bindTracks(*toBank);
    bank = toBank;
    return true;
}

// Tracks are rebound before any check, so they change even when no fade starts; returns true only
// when a fade begins.
bool AnimationState::rebind(const formats::AnimBank& newBank, float back, bool bodyOnly) {
    const bool wasFading = fadeRunning();
    if (bodyOnly) {
        pose.bindMasked(newBank, mask, 0);
    } else {
        pose.bindTracks(newBank);
    }
    // There is no fade for players or when nothing was bound yet; the new bank simply replaces the
    // old one.
    if (bank == nullptr || isPlayer != 0) {
        clearFade();
        bank = &newBank;
        return false;
    }
    // Rebinding the same bank only refreshes the tracks.
    if (&newBank == bank) return false;
    // A fade that is already running, or banks with different track counts, end the fade instead
    // of starting one.
    if (wasFading || newBank.tracks.size() != bank->tracks.size()) {
        blend.flags = 0;
        clearFade();
        bank = &newBank;
        return false;
    }
    const formats::AnimBank* old = bank;
    blend.fromBank = old;
    blend.toBank = &newBank;
    bank = &newBank;
    blend.flags = BlendFields::kComputeRate;
    // The old bank is held at frame − back, limited to 1..frameCount. Frame 12 with back 4 and 10
    // frames gives 8; back 0 gives 12, limited to 10.
    float held = frame - back;
    // Written negated so that a NaN also becomes 1.
    if (!(held >= 1.0f)) held = 1.0f;
    const float count = static_cast<float>(old->frameCount);
    if (held > count) held = count;
    blend.fromFrame = held;
    blend.toFrame = 1.0f;
    // A fixed five-frame fade into key 1 of the new bank.
    blend.frames = 5.0f;
    blend.position = 0.0f;
    blend.progress = 0.0f;
    return true;
}

bool AnimationState::bindAnimation(const formats::AnimBank& newBank, float back) { return rebind(newBank, back, false); }

// Only mask key 0 goes through rebind and can start a fade. Other keys rebind just their masked
// nodes and leave bank as it is.
bool AnimationState::bindMasked(const formats::AnimBank& newBank, std::int32_t maskKey, float back) {
    if (maskKey == 0) return rebind(newBank, back, true);
    pose.bindMasked(newBank, mask, maskKey);
    // A fade is only dropped here when no bank has been bound yet.
    if (bank == nullptr) clearFade();
    return false;
}

// ---- AnimationState: showing frames ----

bool AnimationState::delta(Displacement& displacement) {
    // Zeroed first, so every false return leaves no displacement.
    displacement = {};
    if (bank == nullptr) return false;
    // During a fade, progress is taken from frame and no frame range check applies.
    if (fadeSet()) {
        blend.progress = frame / blend.frames;
        return applyBlendedFrame(previousFrame, frame, &displacement);
    }
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr) return false;
    // Written so that a NaN frame fails; a frame below previousFrame also fails.
    if (!(frame <= static_cast<float>(bank->frameCount)) || frame < previousFrame) return false;
    // In reduced playback both the pose and the displacement come from the four-key blend.
    if (reduced != 0) {
        quadBlendFrame(*root, previousFrame, frame, displacement);
        return true;
    }
    pose.applyBoundFrame(frame);
    displacement = interpolateTrackPosition(*root, &orientation, previousFrame, frame);
    return true;
}

// Callers only pass nodes with a bound track. The start rotation is the source bank's key; without
// a source bank it is the saved rotation for low track ids, and identity otherwise.
bool AnimationState::blendNode(std::size_t node, unsigned weight, std::uint64_t fromKey, std::uint64_t toKey) {
    const formats::AnimTrack& to = *pose.tracks[node];
    Quaternion from = kIdentityQuaternion;
    if (blend.fromBank != nullptr) {
        const formats::AnimTrack* held = blend.fromBank->findTrack(to.id);
        // A track missing from the source bank unbinds the node, so later fade frames skip it and
        // it stays identity.
        if (held == nullptr) {
            pose.tracks[node] = nullptr;
            pose.matrices[node] = kIdentity3;
            return false;
        }
        from = keyOrLast(*held, fromKey);
    } else if (to.id < BlendFields::kSavedTracks) {
        from = blend.saved[to.id];
    }
    const Quaternion rotation = slerpQuaternion(from, keyOrLast(to, toKey), weight);
    // Saving the blended result lets a later fade out of the current pose start from what was last
    // shown.
    if ((blend.flags & BlendFields::kKeepSaved) == 0 && to.id < BlendFields::kSavedTracks) blend.saved[to.id] = rotation;
    pose.matrices[node] = quaternionToMatrix(rotation);
    return true;
}

bool AnimationState::applyBlendedFrame(float a, float b, Displacement* displacement) {
    if (displacement != nullptr) *displacement = {};
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr) return false;
    // Example: progress 0.6 gives 153. Progress above 1 is not capped here, so 1.2 gives 306.
    const unsigned weight = slerpWeight(truncLimited(blend.progress * 255.0f, 0, 0xFFFFFFFFll, 0));
    // Both keys are fixed by the fade setup, so only the weight changes from frame to frame.
    const std::uint64_t toKey = keyFromZero(blend.toFrame);
    const std::uint64_t fromKey = keyFromZero(blend.fromFrame);
    for (std::size_t node = 0; node < pose.tracks.size(); ++node) {
        if (pose.tracks[node] != nullptr) blendNode(node, weight, fromKey, toKey);
    }
    // a and b matter only for the displacement span, and displacement is computed only for a root
    // without a parent.
    if (displacement != nullptr && rootHasNoParent()) {
        Displacement d{};
        if (displacementDuringBlend(root, b - a, d)) *displacement = d;
    }
    return true;
}

// Returns false when the root has no position keys, or when a rate is needed and the source bank
// lacks the root's track. Otherwise it moves only vertically, by span times rate.
bool AnimationState::displacementDuringBlend(const formats::AnimTrack* root, float span, Displacement& displacement) {
    displacement = {};
    if (root == nullptr || root->translationKeys.empty()) return false;
    const std::uint32_t rateBits = BlendFields::kComputeRate | BlendFields::kRecomputeRate;
    // Without either rate bit, the stored rate is reused as it is.
    if ((blend.flags & rateBits) != 0) {
        if (blend.fromBank == nullptr) return false;
        const formats::AnimTrack* held = blend.fromBank->findTrack(root->id);
        if (held == nullptr) return false;
        const bool compute = (blend.flags & BlendFields::kComputeRate) != 0;
        // A fresh rate sums the new track up to toFrame; a recompute sums the held source track
        // instead.
        const float sum = verticalSum(compute ? *root : *held, blend.toFrame);
        // A fade of no frames has no rate to spread; the last one stays.
        if (compute) {
            const float base = verticalSum(*held, blend.fromFrame);
            blend.flags &= ~BlendFields::kComputeRate;
            // Example: a sum of 3.0 from a base of 1.0 over 5 frames gives a rate of 0.4 per
            // frame. kComputeRate is cleared, so this happens once per fade.
            if (blend.frames != 0.0f) blend.rate = (sum - base) / blend.frames;
            blend.baseY = base;
        }
        if ((blend.flags & BlendFields::kRecomputeRate) != 0 && blend.frames != 0.0f) {
            // position × rate + baseY is the height already reached, so the remaining difference
            // is spread over frames.
            blend.rate = (sum - (blend.position * blend.rate + blend.baseY)) / blend.frames;
        }
    }
    // The vertical-to-vertical element (row 1, column 1 counted from 0): outside fades the
    // root's vertical step goes through that element too, so a heading about the vertical
    // axis leaves it alone. The z-to-z element would make a character facing backwards rise
    // where one facing forwards sinks, and one facing sideways not move vertically at all.
    displacement = {0.0f, orientation[4] * span * blend.rate, 0.0f};
    return true;
}

// Each of the four root displacements covers a..b shifted by that entry's key offset, and they are
// mixed in the same pattern as the rotations.
void AnimationState::quadBlendFrame(const formats::AnimTrack& root, float a, float b, Displacement& displacement) {
    pose.applyQuadBlendFrame(b, quadWeightA, quadWeightB, quadKeys);
    std::array<Displacement, 4> d;
    for (std::size_t k = 0; k < 4; ++k) {
        const float offset = static_cast<float>(quadKeys[k]);
        d[k] = interpolateTrackPosition(root, &orientation, a + offset, b + offset);
    }
    // Weights are read on a 0..256 scale: weightA 64 gives alpha 0.25, so with weightB 0 the
    // result is 0.75 × d[0] + 0.25 × d[1].
    const double alpha = static_cast<double>(std::abs(static_cast<std::int64_t>(quadWeightA))) / 256.0;
    const double beta = static_cast<double>(std::abs(static_cast<std::int64_t>(quadWeightB))) / 256.0;
    for (std::size_t c = 0; c < 3; ++c) {
        const double upper = (1.0 - alpha) * d[3][c] + alpha * d[2][c];
        const double lower = (1.0 - alpha) * d[0][c] + alpha * d[1][c];
        displacement[c] = roundToFloat(beta * upper + (1.0 - beta) * lower);
    }
}

// Forces the quad blend whatever reduced holds; a NaN bound or a reversed range fails.
bool AnimationState::interpolateBlocks(const formats::AnimBank& bankIn, float a, float b, Displacement& displacement) {
    displacement = {};
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr || !(a <= b) || !(b <= static_cast<float>(bankIn.frameCount))) return false;
    quadBlendFrame(*root, a, b, displacement);
    return true;
}

// bankIn serves only for the range check; the keys come from the tracks bound to the pose.
bool AnimationState::bodyFrame(const formats::AnimBank& bankIn, float a, float b, Displacement& displacement) {
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr) return false;
    if (!(a <= b) || !(b <= static_cast<float>(bankIn.frameCount))) return false;
    pose.applyBoundFrame(b);
    displacement = interpolateTrackPosition(*root, &orientation, a, b);
    return true;
}

// Returns with displacement untouched when topNode is out of range. The pose is never changed
// here.
void AnimationState::trackDisplacement(Displacement& displacement) {
    const std::int32_t top = model->topNode;
    if (top < 0 || static_cast<std::size_t>(top) >= model->nodes.size()) return;
    displacement = {};
    const formats::AnimTrack* root = rootTrack();
    if (fadeSet()) {
        // Progress here follows blend.position, not frame.
        if (blend.frames != 0.0f) blend.progress = blend.position / blend.frames;
        // Unlike applyBlendedFrame, this does not require the root to lack a parent.
        displacementDuringBlend(root, frame - previousFrame, displacement);
    } else if (root != nullptr) {
        displacement = interpolateTrackPosition(*root, &orientation, previousFrame, frame);
    }
}

// Restarts at frame 1 of bankIn and reports the displacement from 0 to 1. step and reduced are
// kept, so a reduced setting still plays the quad blend.
AnimationState::Displacement AnimationState::play(const formats::AnimBank& bankIn) {
    clearFade();
    pose.bindTracks(bankIn);
    bank = &bankIn;
    frame = 1.0f;
    previousFrame = 0.0f;
    Displacement displacement{};
    delta(displacement);
    return displacement;
}

// Returns true while the fade continues. Example: in a 5-frame fade, b = 3 blends at progress 0.6,
// while b = 5 ends the fade and plays 0 to 1 of the current bank.
bool AnimationState::commit(float a, float b, Displacement& displacement) {
    displacement = {};
    // Players never take the fade path here.
    if (fadeRunning() && isPlayer == 0) {
        if (b < blend.frames) {
            blend.position = b;
            blend.progress = b / blend.frames;
            frame = b;
            previousFrame = a;
            applyBlendedFrame(a, b, &displacement);
            return true;
        }
        clearFade();
        a = 0.0f;
        b = 1.0f;
    }
    frame = b;
    previousFrame = a;
    delta(displacement);
    return false;
}

// Handles the fade like commit, but always applies the aimed pose; the return value only reports
// whether the fade is still running.
bool AnimationState::commitAimed(float a, float b, const AimInput& input, Displacement& displacement) {
    displacement = {};
    bool fading = false;
    if (fadeRunning() && isPlayer == 0) {
        if (b < blend.frames) {
            blend.position = b;
            blend.progress = b / blend.frames;
            fading = true;
        } else {
            clearFade();
            a = 0.0f;
            b = 1.0f;
        }
    }
    frame = b;
    previousFrame = a;
    applyAimedFrame(a, b, input, &displacement);
    return fading;
}

// Fails when there is no root track or when b < a. Nodes with a nonzero mask entry take the aim
// grid; the rest play the fade or key trunc(b).
bool AnimationState::applyAimedFrame(float a, float b, const AimInput& input, Displacement* displacement) {
    if (displacement != nullptr) *displacement = {};
    const formats::AnimTrack* root = rootTrack();
    if (root == nullptr || b < a) return false;

    // The game widens to double for the library's sine and keeps the float.
    const float n = roundToFloat(std::sin(static_cast<double>(input.yaw)));
    // A NaN pitch gives false, so the downward keys are used.
    const bool up = roundToFloat(std::sin(static_cast<double>(input.pitch))) > 0.0f;
    const unsigned wp = slerpWeight(weightOf(input.pitch * 488.924f));
    // Example: a yaw weight of 300 becomes 44 after the single subtraction.
    std::int64_t yawWeight = weightOf(input.yaw * 366.693f);
    if (yawWeight > 256) yawWeight -= 256;  // a wrap, not a limit, as the game has it
    const unsigned wy = slerpWeight(yawWeight);
    // An input overlayWeight of 0.5 gives 128; a negative input gives 0.
    const unsigned overlayWeight = slerpWeight(truncLimited(input.overlayWeight * 256.0f, 0, 0xFFFFFFFFll, 0));

    // Keys of the aim grid: S and R mixed by pitch, D and C likewise, then the two by yaw.
    std::uint64_t s, r, d, c;
    // The cases split sin(yaw) into above 0.707, (0, 0.707], [−0.707, 0] and below that. A NaN
    // fails every test and takes the last case.
    if (n > 0.707f) {
        s = 11, r = up ? 3 : 6, d = 4, c = up ? 13 : 5;
    } else if (n > 0.0f) {
        s = 1, r = up ? 2 : 7, d = 11, c = up ? 3 : 6;
    } else if (n >= -0.707f) {
        s = 1, r = up ? 2 : 7, d = 12, c = up ? 10 : 8;
    } else {
        s = 12, r = up ? 10 : 8, d = 9, c = up ? 14 : 15;
    }

    const bool fading = fadeSet();
    // Computed even without a fade, but only used while fading.
    const unsigned fadeWeight = slerpWeight(truncLimited(blend.progress * 255.0f, 0, 0xFFFFFFFFll, 0));
    const std::uint64_t toKey = keyFromZero(blend.toFrame);
    const std::uint64_t fromKey = keyFromZero(blend.fromFrame);
    // The same key that applyBoundFrame would show for b.
    const std::uint64_t clipKey = keyOfFrame(b);

    for (std::size_t node = 0; node < pose.tracks.size(); ++node) {
        const std::uint32_t id = model->nodes[node].trackId();
        if (id == kNoTrack) continue;
        const formats::AnimTrack* track = pose.tracks[node];
        if (track == nullptr) {
            pose.matrices[node] = kIdentity3;
            continue;
        }
        // Ids outside the mask count as not in the group.
        const bool group = id < mask.size() && mask[id] != 0;
        if (!group) {
            if (fading) {
                blendNode(node, fadeWeight, fromKey, toKey);
            } else if (track->rotationKeys.size() > clipKey) {
                pose.matrices[node] = quaternionToMatrix(track->rotationKeys[static_cast<std::size_t>(clipKey)]);
            }
            continue;
        }
        Quaternion rotation = kIdentityQuaternion;
        // Grid keys are absolute indices, limited to the track's last key by keyOrLast.
        if (!track->rotationKeys.empty()) {
            const Quaternion near = slerpQuaternion(keyOrLast(*track, s), keyOrLast(*track, r), wp);
            const Quaternion far = slerpQuaternion(keyOrLast(*track, d), keyOrLast(*track, c), wp);
            rotation = slerpQuaternion(near, far, wy);
        }
        if (input.overlayBank != nullptr) {
            const formats::AnimTrack* overlay = input.overlayBank->findTrack(track->id);
            // The overlay target is key 1 of the overlay track, or identity when the overlay bank
            // lacks that track.
            const Quaternion& target = overlay != nullptr ? keyOrLast(*overlay, 1) : kIdentityQuaternion;
            rotation = slerpQuaternion(rotation, target, overlayWeight);
        }
        pose.matrices[node] = quaternionToMatrix(rotation);
    }

    if (displacement != nullptr && rootHasNoParent()) {
        // During a fade the displacement is only the vertical rate; otherwise it is the root's
        // path from a to b.
        if (fading) {
            Displacement dy{};
            if (displacementDuringBlend(root, b - a, dy)) *displacement = dy;
        } else {
            *displacement = interpolateTrackPosition(*root, &orientation, a, b);
        }
    }
    return true;
}

// ---- AnimationState: steppers ----

bool AnimationState::updateObject(float target, bool suppressHorizontal, float dt, bool driven,
                                  Displacement& displacement, float& nextFrame, const Callback& callback) {
    // driven skips delta and calls the callback instead, so neither pose nor displacement is
    // produced, but the frame still advances.
    displacement = {};
    frame = atLeastOne(target);
    refreshProgress();
    if (driven) {
        if (callback) callback();
    } else {
        // On failure, frame has already moved to target, but previousFrame and nextFrame are
        // unchanged.
        if (!delta(displacement)) return false;
        if (suppressHorizontal) {
            displacement[0] = 0.0f;
            displacement[2] = 0.0f;
        }
    }
    // The frame just shown becomes the start of the next step, and frame moves on by dt.
    previousFrame = frame;
    frame += dt;
    nextFrame = frame;
    return true;
}

// subSteps walks from previousFrame to frame at most one frame at a time, calling callback once
// per sub-step. oneStep runs a single delta. Any other mode only advances the frame.
bool AnimationState::updateObjectDuel(float target, bool suppressHorizontal, float dt, DuelMode mode,
                                      const DisplacementCallback& callback, float& nextFrame) {
    frame = atLeastOne(target);
    refreshProgress();
    if (mode == DuelMode::subSteps) {
        Displacement passed{};
        float e = previousFrame;
        for (std::uint32_t n = 1;; ++n) {
            // Example: previousFrame 1 and frame 3.5 give sub-steps ending at 2, 3 and 3.5, so the
            // callback runs three times.
            float g = std::min(frame, e + 1.0f);
            // A frame too large to advance by one, or a step of absurd length, goes
            // straight to its end.
            if ((!(g > e) && g < frame) || n >= kMaxSubSteps) g = frame;
            Displacement d{};
            bool computed = false;
            if (fadeSet()) {
                blend.progress = g / blend.frames;
                const formats::AnimTrack* root = rootTrack();
                if (applyBlendedFrame(e, g, nullptr) && rootHasNoParent()) {
                    computed = displacementDuringBlend(root, g - e, d);
                }
            } else {
                const formats::AnimTrack* root = rootTrack();
                if (root != nullptr && bank != nullptr && e <= g && g <= static_cast<float>(bank->frameCount)) {
                    pose.applyBoundFrame(g);
                    d = interpolateTrackPosition(*root, &orientation, e, g);
                    computed = true;
                }
            }
            // A sub-step that cannot be computed passes the previous sub-step's displacement
            // again.
            if (computed) passed = d;
            if (suppressHorizontal) {
                passed[0] = 0.0f;
                passed[2] = 0.0f;
            }
            if (callback) callback(passed);
            e = g;
            if (!(g < frame)) break;
        }
    } else if (mode == DuelMode::oneStep) {
        Displacement d{};
        // Unlike subSteps, a failure here returns false before the frame advances.
        if (!delta(d)) return false;
        if (suppressHorizontal) {
            d[0] = 0.0f;
            d[2] = 0.0f;
        }
        if (callback) callback(d);
    }
    previousFrame = frame;
    frame += dt;
    nextFrame = frame;
    return true;
}

// frame starts at length; when driven, only the callback runs.
bool AnimationState::finishObject(bool driven, Displacement& displacement, const Callback& callback) {
    displacement = {};
    frame = length;
    if (driven) {
        if (callback) callback();
        previousFrame = frame;
        return true;
    }
    if (fadeSet()) {
        // During a fade the end is the fade's last frame, and in plain playback it is the bank's
        // last frame. With a playback step, the float length from setAnimation stays.
        frame = blend.frames;
    } else if (step < 2 && bank != nullptr) {
        frame = static_cast<float>(bank->frameCount);
    }
    if (!delta(displacement)) return false;
    previousFrame = frame;
    return true;
}

// ---- AnimationState: variant blocks ----

std::int64_t AnimationState::variantBlock() const {
    // Example: 20 frames with step 6 give (20 − 6 + 1) / 6 + 1 = 3; step 0 gives frameCount + 1.
    // quadKeys are multiples of this value.
    const std::int64_t frames = bank != nullptr ? bank->frameCount : 0;
    const std::int64_t variants = step != 0 ? step : 1;
    return std::max<std::int64_t>(frames - variants + 1, 0) / variants + 1;
}

void AnimationState::reapplyQuadBlend() {
    // Needs frames and a root track. The pose is set at frame 1, so each sample reads key 1 plus
    // its offset.
    if (bank != nullptr && bank->frameCount > 0 && rootTrack() != nullptr) {
        pose.applyQuadBlendFrame(1.0f, quadWeightA, quadWeightB, quadKeys);
    }
}

// With all four offsets at 1 every sample reads the same key, so the weights make no difference.
// Only the keys change; the pose is applied later.
void AnimationState::primeApproachBlend() { quadKeys = {1, 1, 1, 1}; }

// Does nothing without a bank or with step 0. The angle picks a pair of variant blocks and a
// distance d into that quarter, which scales to weightA up to 256.
void AnimationState::setApproachBlend(float angle) {
    if (bank == nullptr || step == 0) return;
    std::int64_t first, second;
    float d;
    // 0..90 mixes blocks 3 and 1, above 90 blocks 5 and 1, −90..0 blocks 2 and 0, and the rest,
    // NaN included, blocks 4 and 0.
    if (angle >= 0.0f && angle <= 90.0f) {
        first = 3, second = 1, d = angle;
    } else if (angle > 90.0f) {
        first = 5, second = 1, d = 180.0f - angle;
    } else if (angle >= -90.0f && angle < 0.0f) {
        first = 2, second = 0, d = angle;
    } else {
        first = 4, second = 0, d = angle + 180.0f;
    }
    // In the displacement mix, weight 0 takes the first block and 256 the second. A d of 45 gives
    // about 128, and −135 degrees gives d = 45 as well.
    quadWeightA = static_cast<std::int32_t>(std::min<std::int64_t>(weightOf(d * 256.0f * 0.011111111f), 256));
    // With weightB 0, only offsets 0 and 1 count in the displacement mix.
    quadWeightB = 0;
    const std::int64_t r = variantBlock();
    // Keys are 16-bit; larger offsets wrap as the stored fields do.
    const auto key = [](std::int64_t v) { return static_cast<std::uint16_t>(v); };
    // Example: angle 45 with a block size r of 3 gives keys {9, 3, 3, 9}.
    quadKeys = {key(first * r), key(second * r), key(second * r), key(first * r)};
    reapplyQuadBlend();
}

// Only steps 6 and 9 set a reach blend; other steps re-apply the current one.
void AnimationState::setReachBlend(float horizontal, float vertical) {
    if (bank == nullptr) return;
    if (step != 6 && step != 9) {
        reapplyQuadBlend();
        return;
    }
    // Horizontal is limited to ±50, so weightB reaches about 256 at the limit. The sign picks side
    // 0 for negative values and 2 otherwise.
    const float h = std::clamp(horizontal, -50.0f, 50.0f);
    const std::int64_t side = horizontal < 0.0f ? 0 : 2;
    const std::int64_t r = variantBlock();
    std::array<std::int64_t, 4> keys;
    std::int64_t weightA;
    if (step == 9) {
        // A 3 x 3 grid of variants, 4 in the centre.
        const float v = std::clamp(vertical, -53.0f, 51.0f);
        const std::int64_t down = vertical < 0.0f ? 6 : 0;
        // Offset 0 is the centre block (4), offset 1 the block above or below it (1 or 7), offset
        // 3 the side block (3 or 5) and offset 2 the corner between them.
        keys = {4 * r, r * (down != 0 ? 7 : 1), r * (down + side), r * (side + 3)};
        // Vertical values of −53 or 51 give about 256, and 0 gives 0. The negative factor keeps
        // downward values positive.
        weightA = truncLimited(v * 256.0f * (v <= 0.0f ? -0.018867925f : 0.019607844f), -1, 257, 0);
    } else {
        keys = {r, 4 * r, r * (side + 3), r * side};
        // Vertical is not clamped here; negative values end at weight 0 after the limit below.
        weightA = truncLimited(vertical * 0.033866666f * 256.0f, -1, 257, 0);
    }
    const std::int64_t weightB = weightOf(h * 256.0f * 0.02f);
    quadWeightA = static_cast<std::int32_t>(std::clamp<std::int64_t>(weightA, 0, 256));
    quadWeightB = static_cast<std::int32_t>(std::clamp<std::int64_t>(weightB, 0, 256));
    // Offsets keep only their low 16 bits.
    for (std::size_t k = 0; k < 4; ++k) quadKeys[k] = static_cast<std::uint16_t>(keys[k]);
    reapplyQuadBlend();
}

// Re-shows the current quad blend at key 1 without changing the frame.
void AnimationState::applyAimPoseNow() { reapplyQuadBlend(); }

// ---- AnimationState: self-contained steppers ----

bool AnimationState::update(float dt, Displacement& displacement) {
    // The same cycle as updateObject, without the callback or horizontal suppression. On failure,
    // frame has been raised to at least 1 but does not advance.
    frame = atLeastOne(frame);
    refreshProgress();
    if (!delta(displacement)) return false;
    previousFrame = frame;
    frame += dt;
    return true;
}

// Drops any fade and shows key trunc(frame) of the bound tracks. previousFrame equals frame, so
// the next step starts from here.
void AnimationState::seek(float target) {
    if (bank == nullptr) return;
    clearFade();
    frame = atLeastOne(target);
    previousFrame = frame;
    pose.applyBoundFrame(frame);
}

AnimationState::TickResult AnimationState::tick(float dt) {
    TickResult result;
    // A finished fade of a non-player restarts the current bank at frame 1.
    if (fadeSet() && isPlayer == 0 && blend.frames <= frame) {
        clearFade();
        frame = 1.0f;
        previousFrame = 0.0f;
        result.fadeEnded = true;
    }
    // Plain playback past the bank's last frame wraps to frame 1: with 10 frames, frame 10.5
    // restarts at 1. The test uses frameCount even when a playback step is set.
    if (!fadeSet() && bank != nullptr && frame > static_cast<float>(bank->frameCount)) {
        frame = 1.0f;
        previousFrame = 0.0f;
        result.wrapped = true;
    }
    frame = atLeastOne(frame);
    refreshProgress();
    // The frame advances only when delta succeeds; otherwise the result carries zero displacement.
    if (delta(result.displacement)) {
        previousFrame = frame;
        frame += dt;
    }
    return result;
}

}  // namespace velmora::game
