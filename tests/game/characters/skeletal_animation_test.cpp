/*
 * Exercises AnimationState and SkeletonPose on a small fixture skeleton, covering variant lengths,
 * cross-fades, masked binds, the per-frame steppers, quad and aimed blends, and model-space bones.
 * Most expectations are rebuilt from the bank's own rotation keys through slerpQuaternion and
 * quaternionToMatrix and compared exactly, so any change to weight rounding or key indexing shows
 * up as a matrix mismatch. A fade runs in a fixed order: bindAnimation or configure fills the
 * blend fields, then commit, delta or another stepper advances it, and the fade is cleared once
 * its frame count is reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "formats/keyframe_sampling.h"
#include "game/characters/animation_state.h"
#include "tests/game/characters/animation_fixtures.h"

namespace velmora::game {
namespace {

using animfix::Bone;
using animfix::kNoTrack;
using Displacement = AnimationState::Displacement;
using Quaternion = std::array<float, 4>;

// Most checks compare matrices with EXPECT_EQ, so they hold only when the pose stores exactly this
// conversion of the same slerped quaternion.
std::array<float, 9> matrixOf(const Quaternion& q) { return quaternionToMatrix(q); }

// Compares the nine entries one by one within a tolerance, for checks where exact equality is not
// required; the streamed index names the entry that failed.
void expectNearMatrix(const std::array<float, 9>& actual, const std::array<float, 9>& expected, float tolerance = 1e-5f) {
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// A root (track 10) with a chain of two bones (tracks 11, 12) and a bone without a track.
// Bank A walks forward and climbs 2 in per frame; bank B walks slower and climbs 0.5 in.
class SkeletalAnimationTest : public ::testing::Test {
protected:
    // Each node pairs a track number with a parent index. Node 0 is the root on track 10, nodes 1
    // and 2 chain below it on tracks 11 and 12, and node 3 hangs off the root with kNoTrack.
    // pose.matrices and pose.tracks are indexed by node, while banks are looked up by track.
    std::shared_ptr<formats::ThreeDoModel> model =
        animfix::skeleton({{10, -1}, {11, 0}, {12, 1}, {kNoTrack, 0}});
    // Bank A has 20 frames and 21 keys per track (keys 0..20, so frame 20 still has a key). Its
    // root carries a per-frame displacement of {1, 2, 3}: one frame gives {1, 2, 3} and two frames
    // give {2, 4, 6}.
    formats::AnimBank a = animfix::bank(20, {animfix::track(10, 21, {1.0f, 2.0f, 3.0f}, 0.0f),
                                             animfix::track(11, 21, {}, 100.0f), animfix::track(12, 21, {}, 200.0f)});
    // Bank B has the same shape as A, with the same frame count and tracks, which is what lets
    // bindAnimation fade between them. Its root reaches 0.5 at frame 1, the height the fade-rate
    // checks use.
    formats::AnimBank b = animfix::bank(20, {animfix::track(10, 21, {1.0f, 0.5f, 1.0f}, 50.0f),
                                             animfix::track(11, 21, {}, 150.0f), animfix::track(12, 21, {}, 250.0f)});
    // Its shape differs from A's because it has two tracks, not three. Binding it cuts without a
    // fade and leaves track 12 unbound.
    formats::AnimBank twoTracks = animfix::bank(20, {animfix::track(10, 21), animfix::track(11, 21)});

    // Indexes tracks by their position in the bank, not by track number, so key(a, 1, 7) is key 7
    // of track 11. The reference points into the bank, which must outlive it.
    const Quaternion& key(const formats::AnimBank& bank, std::size_t track, std::size_t k) {
        return bank.tracks[track].rotationKeys[k];
    }

    // A player of bank A showing frame `frame`.
    AnimationState playingA(float frame) {
        AnimationState s(*model);
        s.setAnimation(a, 0);
        // Giving frame and previousFrame the same value means the next step or fade starts exactly
        // here, with no pending span.
        s.frame = frame;
        s.previousFrame = frame;
        return s;
    }
};

// ---- variant lengths ----

TEST_F(SkeletalAnimationTest, VariantLengthsAreSignedAndNeverWrap) {
    // Expected lengths follow (frames − step + 1) / step in signed arithmetic, floored at 0, while
    // step 0 or 1 means plain playback. For example, 61 frames by 6 gives 56/6 ≈ 9.33 and an
    // animationLength of 9, 3 by 15 gives −11 and is held at 0 instead of wrapping, and 0xFFFFFFFF
    // by 2 gives 4294967294 / 2 = 2147483647.
    const struct {
        std::uint32_t frames;
        std::uint32_t step;
        float length;
        std::uint32_t animationLength;
    } cases[] = {
        {61, 6, 56.0f / 6.0f, 9}, {61, 0, 61.0f, 61}, {61, 1, 61.0f, 61},  {5, 6, 0.0f, 0},
        {3, 15, 0.0f, 0},         {0, 2, 0.0f, 0},    {0xFFFFFFFFu, 2, 2147483647.0f, 2147483647u},
    };
    for (const auto& c : cases) {
        // Only frameCount is set and the tracks stay empty, so these cases test the length
        // arithmetic alone.
        formats::AnimBank bank;
        bank.frameCount = c.frames;
        AnimationState s(*model);
        s.setAnimation(bank, c.step);
        EXPECT_FLOAT_EQ(s.length, c.length) << c.frames << " / " << c.step;
        EXPECT_EQ(s.animationLength(bank), c.animationLength) << c.frames << " / " << c.step;
    }
}

// ---- cross-fades started by bindAnimation ----

TEST_F(SkeletalAnimationTest, BindAnimationHoldsTheOldFrameForFiveFrames) {
    AnimationState s = playingA(10.0f);
    // With A at frame 10 and a back-off of 3, the held frame is 10 − 3 = 7. B starts at frame 1,
    // the fade here spans five frames, and kComputeRate alone marks that the vertical rate is
    // still to be computed.
    ASSERT_TRUE(s.bindAnimation(b, 3.0f));
    EXPECT_EQ(s.blend.fromBank, &a);
    EXPECT_EQ(s.blend.toBank, &b);
    EXPECT_EQ(s.bank, &b);
    EXPECT_EQ(s.blend.fromFrame, 7.0f);
    EXPECT_EQ(s.blend.toFrame, 1.0f);
    EXPECT_EQ(s.blend.frames, 5.0f);
    EXPECT_EQ(s.blend.flags, BlendFields::kComputeRate);

    // Each commit advances one frame, from at − 1 to at (the first from 0 to 0). Every tracked
    // node shows slerp(A key 7, B key 1) at weight at/5 × 255, truncated, so frame 2 gives 102.
    for (int f = 0; f < 5; ++f) {
        Displacement d;
        const float at = static_cast<float>(f);
        EXPECT_TRUE(s.commit(std::max(at - 1.0f, 0.0f), at, d)) << f;
        const unsigned w = static_cast<unsigned>(at / 5.0f * 255.0f);
        // Node 3 has no track and is not checked.
        for (std::size_t bone = 0; bone < 3; ++bone) {
            EXPECT_EQ(s.pose.matrices[bone], matrixOf(slerpQuaternion(key(a, bone, 7), key(b, bone, 1), w)))
                << "frame " << f << " bone " << bone;
        }
    }
    // The start of the fade is the held frame of the old bank.
    AnimationState start = playingA(10.0f);
    start.bindAnimation(b, 3.0f);
    Displacement d;
    // A fade committed at position 0 has weight 0, so node 1 equals A's held key 7; the tolerance
    // absorbs any rounding from slerping at weight 0.
    start.commit(0.0f, 0.0f, d);
    expectNearMatrix(start.pose.matrices[1], matrixOf(key(a, 1, 7)));

    // At the fade's length the fade ends and the new bank plays from frame 1.
    EXPECT_FALSE(s.commit(4.0f, 5.0f, d));
    EXPECT_EQ(s.blend.fromBank, nullptr);
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.blend.frames, 0.0f);
    EXPECT_EQ(s.frame, 1.0f);
    EXPECT_EQ(s.previousFrame, 0.0f);
    EXPECT_EQ(s.pose.matrices[1], matrixOf(key(b, 1, 1)));
    EXPECT_EQ(d, interpolateTrackPosition(b.tracks[0], &s.orientation, 0.0f, 1.0f));
}

TEST_F(SkeletalAnimationTest, BindAnimationFadeRules) {
    {  // The held frame is at least 1 and at most the old bank's frame count.
        AnimationState s = playingA(10.0f);
        // The held frame is clamped into [1, old bank frameCount]: 10 − 12 = −2 becomes 1, and 30
        // − 0 = 30 becomes A's 20.
        ASSERT_TRUE(s.bindAnimation(b, 12.0f));
        EXPECT_EQ(s.blend.fromFrame, 1.0f);
        AnimationState late = playingA(30.0f);
        ASSERT_TRUE(late.bindAnimation(b, 0.0f));
        EXPECT_EQ(late.blend.fromFrame, 20.0f);
    }
    {  // No fade for the player.
        AnimationState s = playingA(10.0f);
        // With isPlayer set, bindAnimation cuts straight to B: it returns false, binds B's tracks
        // and starts no fade.
        s.isPlayer = 1;
        EXPECT_FALSE(s.bindAnimation(b, 3.0f));
        EXPECT_EQ(s.bank, &b);
        EXPECT_EQ(s.blend.fromBank, nullptr);
        EXPECT_EQ(s.blend.toBank, nullptr);
        EXPECT_EQ(s.pose.tracks[0], &b.tracks[0]);
    }
    {  // Nothing to fade from without a bank.
        // A freshly built state has no bank, so its first bind cannot fade.
        AnimationState s(*model);
        EXPECT_FALSE(s.bindAnimation(b, 3.0f));
        EXPECT_EQ(s.bank, &b);
        EXPECT_EQ(s.blend.frames, 0.0f);
    }
    {  // The bank already playing keeps a running fade.
        AnimationState s = playingA(10.0f);
        ASSERT_TRUE(s.bindAnimation(b, 3.0f));
        // Rebinding the fade's target returns false and leaves the running fade's banks and its
        // five frames untouched.
        EXPECT_FALSE(s.bindAnimation(b, 3.0f));
        EXPECT_EQ(s.blend.fromBank, &a);
        EXPECT_EQ(s.blend.toBank, &b);
        EXPECT_EQ(s.blend.frames, 5.0f);
    }
    {  // A second bank during a fade, or a bank of another shape, cuts without a fade.
        AnimationState s = playingA(10.0f);
        ASSERT_TRUE(s.bindAnimation(b, 3.0f));
        // Binding another bank while a fade runs cancels the fade: the new bank is bound, toBank
        // is cleared and every flag is dropped.
        EXPECT_FALSE(s.bindAnimation(a, 3.0f));
        EXPECT_EQ(s.bank, &a);
        EXPECT_EQ(s.blend.toBank, nullptr);
        EXPECT_EQ(s.blend.flags, 0u);
        AnimationState other = playingA(10.0f);
        // twoTracks differs from A in track count, so the bind cuts, and node 2, whose track 12 it
        // lacks, ends with no track.
        EXPECT_FALSE(other.bindAnimation(twoTracks, 3.0f));
        EXPECT_EQ(other.bank, &twoTracks);
        EXPECT_EQ(other.pose.tracks[2], nullptr);
    }
}

TEST_F(SkeletalAnimationTest, FadeMovesTheRootOnlyVertically) {
    AnimationState s = playingA(10.0f);
    ASSERT_TRUE(s.bindAnimation(b, 3.0f));
    Displacement d;
    // The first commit computes the rate from the two root heights: A at frame 7 is 7 × 2 = 14 and
    // B at frame 1 is 0.5, so (0.5 − 14) / 5 = −2.7. The 2-frame span then gives −5.4 vertically
    // and nothing horizontally, and kComputeRate is cleared.
    ASSERT_TRUE(s.commit(1.0f, 3.0f, d));
    // From A's height at frame 7 (7 x 2 in) to B's at frame 1 (0.5 in) in five frames.
    const float rate = (0.5f - 14.0f) / 5.0f;
    EXPECT_EQ(s.blend.rate, rate);
    EXPECT_EQ(s.blend.baseY, 14.0f);
    EXPECT_EQ(s.blend.flags & BlendFields::kComputeRate, 0u);
    EXPECT_EQ(d, (Displacement{0.0f, 2.0f * rate, 0.0f}));

    // The rate is computed once; the orientation's vertical-to-vertical term scales the
    // vertical move.
    const std::array<float, 9> tilted = orientationMatrix(60.0f, 0.0f, 0.0f);
    // After a 60-degree orientation, the next one-frame commit keeps −2.7 and scales it by matrix
    // entry 4 alone, leaving x and z at zero.
    s.setOrientation(tilted);
    ASSERT_TRUE(s.commit(3.0f, 4.0f, d));
    EXPECT_EQ(s.blend.rate, rate);
    EXPECT_EQ(d, (Displacement{0.0f, tilted[4] * 1.0f * rate, 0.0f}));

    // A root with a parent moves nothing during a fade.
    auto hung = animfix::skeleton({{10, 1}, {11, -1}, {12, 1}});
    AnimationState h(*hung);
    h.setAnimation(a, 0);
    h.frame = 10.0f;
    ASSERT_TRUE(h.bindAnimation(b, 3.0f));
    ASSERT_TRUE(h.commit(1.0f, 3.0f, d));
    EXPECT_EQ(d, (Displacement{0.0f, 0.0f, 0.0f}));
}

TEST_F(SkeletalAnimationTest, FadeMovesTheRootVerticallyWhateverTheHeading) {
    // Outside a fade a heading does not change the root's vertical step; during a fade it
    // must not either: forwards, sideways and backwards sink alike.
    for (float heading : {0.0f, 90.0f, 180.0f}) {
        SCOPED_TRACE(heading);
        AnimationState s = playingA(10.0f);
        s.setOrientation(orientationMatrix(0.0f, heading, 0.0f));
        Displacement plain;
        // Frame 11 against previousFrame 10 lets delta measure one frame. Frame goes back to 10
        // before the bind so that the held frame is still 7.
        s.frame = 11.0f;
        ASSERT_TRUE(s.delta(plain));
        EXPECT_FLOAT_EQ(plain[1], 2.0f);  // bank A climbs 2 in per frame
        s.frame = 10.0f;
        ASSERT_TRUE(s.bindAnimation(b, 3.0f));
        Displacement d;
        ASSERT_TRUE(s.commit(1.0f, 3.0f, d));
        const float rate = (0.5f - 14.0f) / 5.0f;
        EXPECT_EQ(d[0], 0.0f);
        EXPECT_FLOAT_EQ(d[1], 2.0f * rate);
        EXPECT_EQ(d[2], 0.0f);
    }
}

TEST_F(SkeletalAnimationTest, FadeUnbindsBonesTheOldBankLacks) {
    // Track 99 takes the third slot instead of track 12, so node 2 has no key in the old bank. The
    // commit unbinds node 2 and resets it to identity despite the 9s written here, while node 1
    // takes B's track 11.
    formats::AnimBank partial = animfix::bank(20, {animfix::track(10, 21), animfix::track(11, 21), animfix::track(99, 21)});
    AnimationState s(*model);
    s.setAnimation(partial, 0);
    s.frame = 5.0f;
    ASSERT_TRUE(s.bindAnimation(b, 1.0f));
    s.pose.matrices[2] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    Displacement d;
    ASSERT_TRUE(s.commit(0.0f, 1.0f, d));
    EXPECT_EQ(s.pose.tracks[2], nullptr);
    EXPECT_EQ(s.pose.matrices[2], kIdentity3);
    EXPECT_EQ(s.pose.tracks[1], &b.tracks[1]);
}

TEST_F(SkeletalAnimationTest, FadeSavesRotationsAndConfigureFadesOutOfThem) {
    AnimationState s = playingA(10.0f);
    ASSERT_TRUE(s.bindAnimation(b, 3.0f));
    Displacement d;
    // Two frames in, blend.saved holds each shown rotation indexed by track number. Track 11 holds
    // slerp(A key 7, B key 1, 2/5 × 255 = 102), while slot 0, which no node uses, stays {1, 0, 0,
    // 0}.
    ASSERT_TRUE(s.commit(1.0f, 2.0f, d));
    const Quaternion shown = slerpQuaternion(key(a, 1, 7), key(b, 1, 1), static_cast<unsigned>(2.0f / 5.0f * 255.0f));
    EXPECT_EQ(s.blend.saved[11], shown);
    EXPECT_EQ(s.blend.saved[0], (Quaternion{1.0f, 0.0f, 0.0f, 0.0f}));

    // Fading out of the pose shown now: the saved rotations stay as the start of the fade.
    s.previousFrame = 2.0f;
    // With no source bank, configure fades out of the pose shown now into A's frame 4 over 8
    // frames. The old previousFrame of 2 becomes blend.position, previousFrame restarts at 0, and
    // kKeepSaved makes the saved rotations the fade's start.
    ASSERT_TRUE(s.configure(nullptr, 0.0f, &a, 4.0f, 8));
    EXPECT_EQ(s.blend.fromBank, nullptr);
    EXPECT_EQ(s.blend.toBank, &a);
    EXPECT_EQ(s.bank, &a);
    EXPECT_EQ(s.blend.frames, 8.0f);
    EXPECT_EQ(s.blend.position, 2.0f);
    EXPECT_EQ(s.previousFrame, 0.0f);
    EXPECT_NE(s.blend.flags & BlendFields::kKeepSaved, 0u);
    EXPECT_EQ(s.blend.flags & BlendFields::kRecomputeRate, 0u);
    EXPECT_EQ(s.blend.saved[11], shown);

    // At frame 0, delta shows the saved rotation at weight 0. At frame 4 it is 4 / 8 of the way to
    // A's key 4, weight 0.5 × 255 = 127, and neither step overwrites blend.saved.
    s.frame = 0.0f;
    ASSERT_TRUE(s.delta(d));
    EXPECT_EQ(s.pose.matrices[1], matrixOf(slerpQuaternion(shown, key(a, 1, 4), 0)));
    EXPECT_EQ(s.blend.saved[11], shown);
    s.frame = 4.0f;
    ASSERT_TRUE(s.delta(d));
    EXPECT_EQ(s.pose.matrices[1], matrixOf(slerpQuaternion(shown, key(a, 1, 4), static_cast<unsigned>(0.5f * 255.0f))));
    EXPECT_EQ(s.blend.saved[11], shown);
}

TEST_F(SkeletalAnimationTest, ConfigureBindsOrStartsFades) {
    AnimationState s = playingA(6.0f);
    // Without a target bank, configure returns false whatever the frame count, and A stays bound.
    EXPECT_FALSE(s.configure(&a, 1.0f, nullptr, 1.0f, 0));
    EXPECT_FALSE(s.configure(&a, 1.0f, nullptr, 1.0f, 4));
    EXPECT_EQ(s.bank, &a);

    // A fade between two banks computes its rate on first use.
    s.blend.flags = BlendFields::kKeepSaved;
    ASSERT_TRUE(s.configure(&a, 7.0f, &b, 1.0f, 5));
    EXPECT_EQ(s.blend.flags, BlendFields::kComputeRate);
    EXPECT_EQ(s.blend.position, 0.0f);
    EXPECT_EQ(s.blend.fromBank, &a);
    EXPECT_EQ(s.blend.fromFrame, 7.0f);
    EXPECT_EQ(s.pose.tracks[0], &b.tracks[0]);

    // No frames: a plain bind that ends the fade and any variant playback.
    formats::AnimBank variants = a;
    s.setAnimation(variants, 6);
    ASSERT_TRUE(s.configure(&a, 7.0f, &b, 1.0f, 0));
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.step, 0u);
    EXPECT_EQ(s.reduced, 0);
    EXPECT_EQ(s.length, 20.0f);
    EXPECT_EQ(s.bank, &b);
}

TEST_F(SkeletalAnimationTest, TrackDisplacementFollowsTheFadePosition) {
    AnimationState s = playingA(10.0f);
    ASSERT_TRUE(s.bindAnimation(b, 3.0f));
    Displacement d;
    ASSERT_TRUE(s.commit(1.0f, 3.0f, d));
    Displacement t{7.0f, 7.0f, 7.0f};
    s.trackDisplacement(t);
    // trackDisplacement recomputes the fade displacement from position 3 of 5, stores progress
    // 0.6, and overwrites every 7 with the same value commit produced.
    EXPECT_EQ(s.blend.progress, 3.0f / 5.0f);
    EXPECT_EQ(t, d);

    // A model without a root node leaves the displacement alone.
    auto rootless = animfix::skeleton({{10, -1}}, -1);
    AnimationState r(*rootless);
    r.setAnimation(a, 0);
    t = {7.0f, 7.0f, 7.0f};
    r.trackDisplacement(t);
    EXPECT_EQ(t, (Displacement{7.0f, 7.0f, 7.0f}));

    // Fading out of the pose shown now needs a root track to show it.
    AnimationState unbound(*model);
    // A state with no bank has no root track to show the current pose from, so the fade is refused
    // and nothing is bound.
    EXPECT_FALSE(unbound.configure(nullptr, 0.0f, &b, 1.0f, 4));
    EXPECT_EQ(unbound.bank, nullptr);
}

// ---- masked binds ----

TEST_F(SkeletalAnimationTest, MaskedBindsRebindOneGroup) {
    // The mask is indexed by track number: entries 0 to 10 are group 0.
    const std::vector<std::int32_t> mask{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2};  // tracks 11, 12: group 2
    AnimationState s = playingA(10.0f);
    s.mask = mask;
    // Binding group 2 rebinds only nodes 1 and 2 to B, never fades, and keeps A as the bank, with
    // node 0 still on A's track 10.
    EXPECT_FALSE(s.bindMasked(b, 2, 3.0f));
    EXPECT_EQ(s.bank, &a);
    EXPECT_EQ(s.pose.tracks[0], &a.tracks[0]);
    EXPECT_EQ(s.pose.tracks[1], &b.tracks[1]);
    EXPECT_EQ(s.pose.tracks[2], &b.tracks[2]);
    EXPECT_EQ(s.blend.toBank, nullptr);

    // Group 0, the body, fades as bindAnimation does but leaves the group's tracks.
    EXPECT_TRUE(s.bindMasked(b, 0, 3.0f));
    EXPECT_EQ(s.bank, &b);
    EXPECT_EQ(s.blend.fromFrame, 7.0f);
    EXPECT_EQ(s.pose.tracks[0], &b.tracks[0]);

    AnimationState g = playingA(10.0f);
    g.mask = mask;
    // The shape differs, so the group 0 bind cuts without a fade. Only node 0 is rebound, and node
    // 1, in group 2, stays on A.
    EXPECT_FALSE(g.bindMasked(twoTracks, 0, 3.0f));
    EXPECT_EQ(g.pose.tracks[0], &twoTracks.tracks[0]);
    EXPECT_EQ(g.pose.tracks[1], &a.tracks[1]);  // not in group 0
}

// ---- steppers ----

TEST_F(SkeletalAnimationTest, UpdateObjectShowsAtLeastFrameOne) {
    AnimationState s(*model);
    s.setAnimation(a, 0);
    Displacement d;
    float next = 0.0f;
    // Targets of 0, −3 and NaN all fall back to frame 1: the pose shows key 1 and previousFrame
    // becomes 1. A step of 2 sets next and frame to 3, and the displacement is one frame of A's
    // root.
    for (float target : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        s.previousFrame = 0.0f;
        ASSERT_TRUE(s.updateObject(target, false, 2.0f, false, d, next, {})) << target;
        EXPECT_EQ(s.pose.matrices[1], matrixOf(key(a, 1, 1)));
        EXPECT_EQ(s.previousFrame, 1.0f);
        EXPECT_EQ(next, 3.0f);
        EXPECT_EQ(s.frame, 3.0f);
        EXPECT_EQ(d, (Displacement{1.0f, 2.0f, 3.0f}));
    }

    // Suppressing the horizontal part keeps only the vertical one.
    s.previousFrame = 3.0f;
    // From 3 to 5.5 with horizontal motion suppressed, the move is 2.5 frames × 2 = 5 vertically,
    // and node 2 shows key 5.
    ASSERT_TRUE(s.updateObject(5.5f, true, 1.0f, false, d, next, {}));
    EXPECT_EQ(d, (Displacement{0.0f, 5.0f, 0.0f}));
    EXPECT_EQ(s.pose.matrices[2], matrixOf(key(a, 2, 5)));

    // Driven by the shooting mode: the callback runs, nothing is shown or moved.
    int calls = 0;
    s.pose.matrices[1] = kIdentity3;
    // In shooting mode the callback runs once, the displacement is zeroed and the pose is
    // untouched, yet next still advances to 8 + 1.
    ASSERT_TRUE(s.updateObject(8.0f, false, 1.0f, true, d, next, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(d, (Displacement{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.pose.matrices[1], kIdentity3);
    EXPECT_EQ(next, 9.0f);

    // Past the bank, or backwards: failure and the counters stay.
    s.previousFrame = 2.0f;
    // Target 21 is past A's 20 frames, and target 4 is before previousFrame 6; both return false
    // and leave previousFrame and next alone.
    EXPECT_FALSE(s.updateObject(21.0f, false, 1.0f, false, d, next, {}));
    s.previousFrame = 6.0f;
    EXPECT_FALSE(s.updateObject(4.0f, false, 1.0f, false, d, next, {}));
    EXPECT_EQ(s.previousFrame, 6.0f);
    EXPECT_EQ(next, 9.0f);
}

TEST_F(SkeletalAnimationTest, DuelSubStepsCallBackOncePerFrame) {
    AnimationState s = playingA(2.0f);
    std::vector<Displacement> seen;
    float next = 0.0f;
    // Sub-steps call back at each whole frame and once for the remainder: 2→3 and 3→4 each give
    // one frame, and 4→4.5 gives half of one. The pose ends on key 4 and next is 4.5 + 1.
    ASSERT_TRUE(s.updateObjectDuel(4.5f, false, 1.0f, AnimationState::DuelMode::subSteps,
                                   [&](const Displacement& d) { seen.push_back(d); }, next));
    ASSERT_EQ(seen.size(), 3u);  // 2 -> 3, 3 -> 4, 4 -> 4.5
    EXPECT_EQ(seen[0], (Displacement{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(seen[1], (Displacement{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(seen[2], (Displacement{0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(s.pose.matrices[1], matrixOf(key(a, 1, 4)));
    EXPECT_EQ(s.previousFrame, 4.5f);
    EXPECT_EQ(next, 5.5f);

    // A sub-step past the bank shows nothing and passes the last displacement on.
    seen.clear();
    // From 19 to 21 with horizontal motion suppressed, 19→20 climbs 2. The sub-step past frame 20
    // repeats that displacement instead of reading beyond the keys.
    s.previousFrame = 19.0f;
    ASSERT_TRUE(s.updateObjectDuel(21.0f, true, 1.0f, AnimationState::DuelMode::subSteps,
                                   [&](const Displacement& d) { seen.push_back(d); }, next));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Displacement{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(seen[1], seen[0]);

    // One step: one callback with the whole displacement.
    seen.clear();
    s.previousFrame = 2.0f;
    // oneStep reports the 2→4 span in a single callback, worth two frames of displacement.
    ASSERT_TRUE(s.updateObjectDuel(4.0f, false, 1.0f, AnimationState::DuelMode::oneStep,
                                   [&](const Displacement& d) { seen.push_back(d); }, next));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Displacement{2.0f, 4.0f, 6.0f}));

    // No pose: the frames advance, nothing is shown or called.
    seen.clear();
    // noPose keeps the identity matrix written here and makes no callback, while next still moves
    // to 7 + 2.
    s.pose.matrices[1] = kIdentity3;
    ASSERT_TRUE(s.updateObjectDuel(7.0f, false, 2.0f, AnimationState::DuelMode::noPose,
                                   [&](const Displacement& d) { seen.push_back(d); }, next));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(s.pose.matrices[1], kIdentity3);
    EXPECT_EQ(next, 9.0f);
}

TEST_F(SkeletalAnimationTest, DuelSubStepsEndOnHugeFrames) {
    AnimationState s = playingA(0.0f);
    std::size_t calls = 0;
    float next = 0.0f;
    // Adding 1 to a float of 1e30 does not change it, so whole-frame sub-steps can never reach the
    // target. The bounds check that the loop stops after a capped count and still lands
    // previousFrame on the target.
    ASSERT_TRUE(s.updateObjectDuel(1e30f, false, 1.0f, AnimationState::DuelMode::subSteps,
                                   [&](const Displacement&) { ++calls; }, next));
    EXPECT_GT(calls, 20u);
    EXPECT_LE(calls, 65536u);
    EXPECT_EQ(s.previousFrame, 1e30f);
}

TEST_F(SkeletalAnimationTest, FinishObjectShowsTheClipEnd) {
    {  // Variant playback ends at the variant length, not the frame count.
        formats::AnimBank variants = animfix::bank(31, {animfix::track(10, 40), animfix::track(11, 40)});
        AnimationState s(*model);
        s.setAnimation(variants, 3);
        // With 31 frames in variants of 3, the length is (31 − 3 + 1) / 3 = 29/3 ≈ 9.67, and
        // finishObject moves both frame counters there from 9.
        ASSERT_FLOAT_EQ(s.length, 29.0f / 3.0f);
        s.previousFrame = 9.0f;
        Displacement d;
        ASSERT_TRUE(s.finishObject(false, d, {}));
        EXPECT_EQ(s.frame, s.length);
        EXPECT_EQ(s.previousFrame, s.length);
    }
    {  // Plain playback ends at the frame count.
        AnimationState s = playingA(3.0f);
        // Plain playback ignores this length of 12: finishing goes to frame 20, shows key 20 and
        // reports the root displacement from 3 to 20.
        s.length = 12.0f;
        Displacement d;
        ASSERT_TRUE(s.finishObject(false, d, {}));
        EXPECT_EQ(s.frame, 20.0f);
        EXPECT_EQ(s.pose.matrices[1], matrixOf(key(a, 1, 20)));
        EXPECT_EQ(d, interpolateTrackPosition(a.tracks[0], &s.orientation, 3.0f, 20.0f));
    }
    {  // During a fade, at its last frame.
        AnimationState s = playingA(10.0f);
        ASSERT_TRUE(s.bindAnimation(b, 3.0f));
        Displacement d;
        // During the five-frame fade, finishing jumps to position 5 with progress 1.
        ASSERT_TRUE(s.finishObject(false, d, {}));
        EXPECT_EQ(s.frame, 5.0f);
        EXPECT_EQ(s.blend.progress, 1.0f);
    }
    {  // Driven: the callback runs and the frame goes to the length.
        AnimationState s = playingA(3.0f);
        s.length = 12.0f;
        int calls = 0;
        Displacement d;
        // When driven, finishing uses length 12 rather than the frame count for both counters.
        ASSERT_TRUE(s.finishObject(true, d, [&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(s.frame, 12.0f);
        EXPECT_EQ(s.previousFrame, 12.0f);
    }
}

TEST_F(SkeletalAnimationTest, TickWrapsAndEndsFades) {
    AnimationState s = playingA(20.5f);
    s.previousFrame = 19.0f;
    // previousFrame 19 and frame 20.5 sit at the end of A's 20 frames. The tick wraps
    // previousFrame to 1 and frame to 1 + 2, and reports one frame of A's root.
    AnimationState::TickResult r = s.tick(2.0f);
    EXPECT_TRUE(r.wrapped);
    EXPECT_FALSE(r.fadeEnded);
    EXPECT_EQ(s.previousFrame, 1.0f);
    EXPECT_EQ(s.frame, 3.0f);
    EXPECT_EQ(r.displacement, (Displacement{1.0f, 2.0f, 3.0f}));

    // A back-off of 0 holds A's frame 3. Frame 5 places the fade at its end, so the tick clears
    // it, shows B's key 1 and leaves frame at 1 + 1.
    ASSERT_TRUE(s.bindAnimation(b, 0.0f));
    s.frame = 5.0f;
    r = s.tick(1.0f);
    EXPECT_TRUE(r.fadeEnded);
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.pose.matrices[1], matrixOf(key(b, 1, 1)));
    EXPECT_EQ(s.frame, 2.0f);

    // Seeking ends a fade and shows the frame.
    ASSERT_TRUE(s.bindAnimation(a, 0.0f));
    // Seeking to −4 is clamped to frame 1 for both counters and cancels the fade the bind just
    // started.
    s.seek(-4.0f);
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.frame, 1.0f);
    EXPECT_EQ(s.previousFrame, 1.0f);
    EXPECT_EQ(s.pose.matrices[1], matrixOf(key(a, 1, 1)));
}

TEST_F(SkeletalAnimationTest, PlayShowsFrameOne) {
    AnimationState s = playingA(10.0f);
    ASSERT_TRUE(s.bindAnimation(b, 3.0f));
    // play cancels the running fade, starts A at frame 1, and returns one frame of A's root;
    // trackDisplacement afterwards reproduces that value.
    const Displacement d = s.play(a);
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.frame, 1.0f);
    EXPECT_EQ(s.pose.matrices[2], matrixOf(key(a, 2, 1)));
    EXPECT_EQ(d, (Displacement{1.0f, 2.0f, 3.0f}));

    Displacement t{7.0f, 7.0f, 7.0f};
    s.trackDisplacement(t);
    EXPECT_EQ(t, d);
}

// ---- quad blends ----

TEST_F(SkeletalAnimationTest, ApproachAngleChoosesVariantsAndWeight) {
    // Six variants of 10 frames: blocks of r = (61 - 6 + 1) / 6 + 1 = 10 keys.
    formats::AnimBank variants = animfix::bank(61, {animfix::track(10, 70), animfix::track(11, 70)});
    const struct {
        float angle;
        std::int32_t weight;
        std::uint16_t first;
        std::uint16_t second;
    } cases[] = {
        {45.0f, 128, 3, 1},  {-135.0f, 128, 4, 0}, {30.0f, 85, 3, 1},  {90.0f, 256, 3, 1}, {135.0f, 128, 5, 1},
        {-45.0f, 128, 2, 0}, {0.0f, 0, 3, 1},      {180.0f, 0, 5, 1},  {-90.0f, 256, 2, 0},
    };
    for (const auto& c : cases) {
        AnimationState s(*model);
        s.setAnimation(variants, 6);
        // Blocks start at 10 × variant index, and every pose is read at key 1 plus the block
        // start.
        s.setApproachBlend(c.angle);
        EXPECT_EQ(s.quadWeightA, c.weight) << c.angle;
        EXPECT_EQ(s.quadWeightB, 0) << c.angle;
        const std::uint16_t p0 = static_cast<std::uint16_t>(10 * c.first);
        const std::uint16_t p1 = static_cast<std::uint16_t>(10 * c.second);
        // The keys come out as {p0, p1, p1, p0} with quadWeightB at 0, so both inner slerps are
        // equal and the pose is just slerp(variant p0, variant p1, quadWeightA).
        EXPECT_EQ(s.quadKeys, (std::array<std::uint16_t, 4>{p0, p1, p1, p0})) << c.angle;
        const auto& k = variants.tracks[1].rotationKeys;
        const unsigned w = static_cast<unsigned>(c.weight);
        const Quaternion mixed =
            slerpQuaternion(slerpQuaternion(k[1 + p0], k[1 + p1], w), slerpQuaternion(k[1 + p0], k[1 + p1], w), 0);
        EXPECT_EQ(s.pose.matrices[1], matrixOf(mixed)) << c.angle;
    }

    // Without variants nothing changes.
    AnimationState plain = playingA(1.0f);
    // A bank bound with step 0 has no variants: once primed, all keys are 1 and setApproachBlend
    // leaves weight 0.
    plain.primeApproachBlend();
    plain.setApproachBlend(45.0f);
    EXPECT_EQ(plain.quadWeightA, 0);
    EXPECT_EQ(plain.quadKeys, (std::array<std::uint16_t, 4>{1, 1, 1, 1}));
}

TEST_F(SkeletalAnimationTest, ReachAnglesChooseVariantsAndWeights) {
    formats::AnimBank nine = animfix::bank(90, {animfix::track(10, 100), animfix::track(11, 100)});
    formats::AnimBank six = animfix::bank(60, {animfix::track(10, 70), animfix::track(11, 70)});
    // r = 82 / 9 + 1 = 10 and 55 / 6 + 1 = 10.
    const struct {
        const formats::AnimBank* bank;
        std::uint32_t step;
        float horizontal;
        float vertical;
        std::int32_t weightA;
        std::int32_t weightB;
        std::array<std::uint16_t, 4> keys;
    } cases[] = {
        {&nine, 9, 0.0f, 0.0f, 0, 0, {40, 10, 20, 50}},       // the centre variant alone
        {&nine, 9, -30.0f, -20.0f, 96, 153, {40, 70, 60, 30}},  // down and to the left
        {&nine, 9, 80.0f, 25.0f, 125, 256, {40, 10, 20, 50}},  // horizontal limited to 50
        {&nine, 9, 10.0f, -90.0f, 256, 51, {40, 70, 80, 50}},  // vertical limited to -53
        {&six, 6, 10.0f, 20.0f, 173, 51, {10, 40, 50, 20}},
        {&six, 6, -10.0f, 100.0f, 256, 51, {10, 40, 30, 0}},   // not limited, then weight 256
        {&six, 6, 0.0f, -20.0f, 0, 0, {10, 40, 50, 20}},
    };
    for (const auto& c : cases) {
        AnimationState s(*model);
        s.setAnimation(*c.bank, c.step);
        s.setReachBlend(c.horizontal, c.vertical);
        EXPECT_EQ(s.quadWeightA, c.weightA) << c.step << " " << c.horizontal << " " << c.vertical;
        EXPECT_EQ(s.quadWeightB, c.weightB) << c.step << " " << c.horizontal << " " << c.vertical;
        EXPECT_EQ(s.quadKeys, c.keys) << c.step << " " << c.horizontal << " " << c.vertical;
        const auto& k = c.bank->tracks[1].rotationKeys;
        const auto at = [&](int n) { return k[1 + c.keys[static_cast<std::size_t>(n)]]; };
        const unsigned wA = static_cast<unsigned>(c.weightA);
        // All four keys are read at 1 plus their block start. Pairs 0–1 and 3–2 are mixed by
        // weightA and the two results by weightB, so the order of quadKeys is part of what is
        // checked.
        const Quaternion mixed = slerpQuaternion(slerpQuaternion(at(0), at(1), wA), slerpQuaternion(at(3), at(2), wA),
                                                 static_cast<unsigned>(c.weightB));
        EXPECT_EQ(s.pose.matrices[1], matrixOf(mixed));
    }

    // Other variant counts keep their keys and weights and re-show them.
    formats::AnimBank three = animfix::bank(30, {animfix::track(10, 40), animfix::track(11, 40)});
    AnimationState s(*model);
    s.setAnimation(three, 3);
    s.quadKeys = {1, 2, 3, 4};
    s.quadWeightA = 64;
    // With three variants, setReachBlend picks neither keys nor weights. The preset keys {1, 2, 3,
    // 4} and weight 64 survive, and the pose is re-shown from keys 2..5 with weightB 0.
    s.setReachBlend(20.0f, 20.0f);
    EXPECT_EQ(s.quadKeys, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.quadWeightA, 64);
    const auto& k = three.tracks[1].rotationKeys;
    EXPECT_EQ(s.pose.matrices[1],
              matrixOf(slerpQuaternion(slerpQuaternion(k[2], k[3], 64), slerpQuaternion(k[5], k[4], 64), 0)));
}

TEST_F(SkeletalAnimationTest, QuadBlendLeavesShortTracksAndMixesDisplacements) {
    // Track 11 has only 12 keys, too few for frame 3 plus block start 10. Track 12 has 30 keys,
    // and the root moves 1 along x per frame.
    formats::AnimBank variants = animfix::bank(
        20, {animfix::track(10, 30, {1.0f, 0.0f, 0.0f}), animfix::track(11, 12), animfix::track(12, 30)});
    AnimationState s(*model);
    s.setAnimation(variants, 2);
    s.quadKeys = {0, 10, 10, 0};
    s.quadWeightA = 128;
    s.pose.matrices[1] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    s.pose.matrices[3] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    Displacement d;
    // Frames 1 to 3 with keys {0, 10, 10, 0} and weight 128: node 2 mixes keys 3 and 13 equally,
    // node 1 keeps its 9s, and the root moves 2 × 1 along x.
    ASSERT_TRUE(s.interpolateBlocks(variants, 1.0f, 3.0f, d));
    EXPECT_EQ(s.pose.matrices[1], (std::array<float, 9>{9, 9, 9, 9, 9, 9, 9, 9, 9}));  // 12 keys: too short at 3 + 10
    EXPECT_EQ(s.pose.matrices[3], kIdentity3);  // no track
    const auto& k = variants.tracks[2].rotationKeys;
    EXPECT_EQ(s.pose.matrices[2],
              matrixOf(slerpQuaternion(slerpQuaternion(k[3], k[13], 128), slerpQuaternion(k[3], k[13], 128), 0)));
    EXPECT_EQ(d, (Displacement{2.0f, 0.0f, 0.0f}));

    // A backward span and an end past the 20 frames are both refused.
    EXPECT_FALSE(s.interpolateBlocks(variants, 3.0f, 1.0f, d));
    EXPECT_FALSE(s.interpolateBlocks(variants, 1.0f, 21.0f, d));
    // Frames past the bank's keys read as zero displacement and leave the pose.
    formats::AnimBank shortRoot = animfix::bank(20, {animfix::track(10, 4, {1.0f, 0.0f, 0.0f}), animfix::track(11, 30)});
    AnimationState r(*model);
    r.setAnimation(shortRoot, 2);
    r.quadKeys = {0, 0, 2, 2};
    r.quadWeightA = 256;
    r.quadWeightB = 256;
    // With both weights at 256, the whole mix falls on the block starting at key 2, so this span
    // reads beyond the four-key root track.
    ASSERT_TRUE(r.interpolateBlocks(shortRoot, 0.0f, 2.0f, d));
    EXPECT_EQ(d, (Displacement{1.0f, 0.0f, 0.0f}));  // keys 3..4 of the third variant: only key 3 exists
}

// ---- aimed upper bodies ----

class AimedFrameTest : public SkeletalAnimationTest {
protected:
    // Root (track 10) is body; track 11 is an upper-body group with 16 aim keys.
    std::vector<std::int32_t> mask{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The root climbs 2 along z per frame. Track 11's 16 keys form the aim grid, and track 12 has
    // 21 keys so that it follows the clip like the body.
    formats::AnimBank aim = animfix::bank(20, {animfix::track(10, 21, {0.0f, 0.0f, 2.0f}, 0.0f),
                                               animfix::track(11, 16, {}, 40.0f), animfix::track(12, 21, {}, 80.0f)});

    AnimationState aimed() {
        AnimationState s(*model);
        s.setAnimation(aim, 0);
        // The mask places track 11 in group 1 and everything below it in group 0.
        s.mask = mask;
        return s;
    }

    Quaternion gridRotation(std::size_t sk, std::size_t rk, std::size_t dk, std::size_t ck, unsigned wp, unsigned wy) {
        const auto& k = aim.tracks[1].rotationKeys;
        // The first two keys are mixed by wp, the last two by wp, and the pair is then mixed by
        // wy.
        return slerpQuaternion(slerpQuaternion(k[sk], k[rk], wp), slerpQuaternion(k[dk], k[ck], wp), wy);
    }
};

TEST_F(AimedFrameTest, YawAndPitchPickTheGridKeysAndWeights) {
    AnimationState s = aimed();
    AnimationState::AimInput input;
    input.yaw = 0.5f;
    input.pitch = 0.2f;
    Displacement d;
    // From frame 2 to frame 5, the body nodes show key 5 of their own tracks, node 1 shows the
    // grid mix, and the root climbs 3 × 2 = 6 along z.
    ASSERT_TRUE(s.applyAimedFrame(2.0f, 5.0f, input, &d));
    EXPECT_EQ(s.pose.matrices[1], matrixOf(gridRotation(1, 2, 11, 3, 97, 183)));
    EXPECT_EQ(s.pose.matrices[0], matrixOf(key(aim, 0, 5)));  // the body follows the clip
    EXPECT_EQ(s.pose.matrices[2], matrixOf(key(aim, 2, 5)));
    EXPECT_EQ(d, (Displacement{0.0f, 0.0f, 6.0f}));

    const struct {
        float yaw;
        float pitch;
        std::array<std::size_t, 4> keys;
        unsigned wp;
        unsigned wy;
    } cases[] = {
        {1.0f, 0.2f, {11, 3, 4, 13}, 97, 110},   // sin > 0.707; 366 wraps to 110
        {1.0f, -0.2f, {11, 6, 4, 5}, 97, 110},
        {0.5f, -0.1f, {1, 7, 11, 6}, 48, 183},
        {-0.5f, 0.1f, {1, 2, 12, 10}, 48, 183},
        {-0.5f, -0.1f, {1, 7, 12, 8}, 48, 183},
        {0.0f, 0.1f, {1, 2, 12, 10}, 48, 0},
        {-1.0f, 0.1f, {12, 10, 9, 14}, 48, 110},
        {-1.0f, -0.1f, {12, 8, 9, 15}, 48, 110},
        {-0.2f, 0.4f, {1, 2, 12, 10}, 195, 73},
    };
    for (const auto& c : cases) {
        AnimationState t = aimed();
        input.yaw = c.yaw;
        input.pitch = c.pitch;
        // Each case starts from a fresh state and passes a null displacement pointer, so only node
        // 1 is checked.
        ASSERT_TRUE(t.applyAimedFrame(1.0f, 1.0f, input, nullptr));
        EXPECT_EQ(t.pose.matrices[1], matrixOf(gridRotation(c.keys[0], c.keys[1], c.keys[2], c.keys[3], c.wp, c.wy)))
            << c.yaw << " " << c.pitch;
    }
}

TEST_F(AimedFrameTest, ShortTracksOverlaysAndRefusals) {
    // A group track of five keys reads its last key for the keys it lacks; one of one key
    // reads that key everywhere.
    formats::AnimBank shortAim = animfix::bank(20, {animfix::track(10, 21), animfix::track(11, 5, {}, 40.0f),
                                                    animfix::track(12, 1, {}, 80.0f)});
    // Track 11 has keys 0..4, so grid key 11 reads key 4 while keys 1, 2 and 3 read as they are.
    // Track 12's single key fills all four slots, and both tracks are in group 1 here.
    AnimationState s(*model);
    s.setAnimation(shortAim, 0);
    const std::vector<std::int32_t> twoGroups{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    s.mask = twoGroups;
    AnimationState::AimInput input;
    input.yaw = 0.5f;
    input.pitch = 0.2f;
    ASSERT_TRUE(s.applyAimedFrame(1.0f, 2.0f, input, nullptr));
    const auto& k = shortAim.tracks[1].rotationKeys;
    EXPECT_EQ(s.pose.matrices[1],
              matrixOf(slerpQuaternion(slerpQuaternion(k[1], k[2], 97), slerpQuaternion(k[4], k[3], 97), 183)));
    const Quaternion only = shortAim.tracks[2].rotationKeys[0];
    EXPECT_EQ(s.pose.matrices[2],
              matrixOf(slerpQuaternion(slerpQuaternion(only, only, 97), slerpQuaternion(only, only, 97), 183)));

    // An overlay bank mixes the group toward its key 1.
    formats::AnimBank overlay = animfix::bank(2, {animfix::track(11, 3, {}, 300.0f)});
    AnimationState o = aimed();
    input.overlayBank = &overlay;
    input.overlayWeight = 0.5f;
    // The overlay weight of 0.5 appears as slerp weight 128 toward key 1 of the overlay's track
    // 11, applied after the grid mix.
    ASSERT_TRUE(o.applyAimedFrame(1.0f, 2.0f, input, nullptr));
    EXPECT_EQ(o.pose.matrices[1],
              matrixOf(slerpQuaternion(gridRotation(1, 2, 11, 3, 97, 183), overlay.tracks[0].rotationKeys[1], 128)));

    // A body frame past the clip's keys leaves the body bone.
    AnimationState past = aimed();
    past.pose.matrices[0] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    input.overlayBank = nullptr;
    // Frame 30 lies past the 21 keys of the body tracks, so node 0 keeps its 9s.
    ASSERT_TRUE(past.applyAimedFrame(1.0f, 30.0f, input, nullptr));
    EXPECT_EQ(past.pose.matrices[0], (std::array<float, 9>{9, 9, 9, 9, 9, 9, 9, 9, 9}));

    // Backwards spans and a missing root track are refused.
    AnimationState refused = aimed();
    Displacement d{5.0f, 5.0f, 5.0f};
    EXPECT_FALSE(refused.applyAimedFrame(3.0f, 2.0f, input, &d));
    refused.pose.tracks[0] = nullptr;
    // Once node 0's track is cleared, even a forward span is refused.
    EXPECT_FALSE(refused.applyAimedFrame(1.0f, 2.0f, input, &d));
}

TEST_F(AimedFrameTest, CommitAimedKeepsTheFadeBookkeeping) {
    AnimationState s(*model);
    s.setAnimation(a, 0);
    s.mask = mask;
    s.frame = 10.0f;
    // The fade starts from A held at frame 10 − 3 = 7 and runs for five frames.
    ASSERT_TRUE(s.bindAnimation(aim, 3.0f));
    AnimationState::AimInput input;
    input.yaw = 0.5f;
    input.pitch = 0.2f;
    Displacement d;
    // Committing from 1 to 2 puts the fade at position 2, progress 2 / 5. Body node 0 fades at
    // weight 0.4 × 255 = 102, while node 1 in group 1 is aimed and not faded.
    EXPECT_TRUE(s.commitAimed(1.0f, 2.0f, input, d));
    EXPECT_EQ(s.blend.position, 2.0f);
    EXPECT_EQ(s.blend.progress, 0.4f);
    // The body fades; the group is aimed; the root only climbs.
    const unsigned w = static_cast<unsigned>(0.4f * 255.0f);
    EXPECT_EQ(s.pose.matrices[0], matrixOf(slerpQuaternion(key(a, 0, 7), key(aim, 0, 1), w)));
    EXPECT_EQ(s.pose.matrices[1], matrixOf(gridRotation(1, 2, 11, 3, 97, 183)));
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[2], 0.0f);
    EXPECT_NE(s.blend.saved[10], (Quaternion{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.blend.saved[11], (Quaternion{1.0f, 0.0f, 0.0f, 0.0f}));  // group bones are not saved

    // Position 5 ends the fade: the aim bank plays from frame 1 and moves one frame of its root, 2
    // along z.
    EXPECT_FALSE(s.commitAimed(4.0f, 5.0f, input, d));
    EXPECT_EQ(s.blend.toBank, nullptr);
    EXPECT_EQ(s.frame, 1.0f);
    EXPECT_EQ(s.pose.matrices[0], matrixOf(key(aim, 0, 1)));
    EXPECT_EQ(d, (Displacement{0.0f, 0.0f, 2.0f}));
}

// ---- model-space bones ----

TEST_F(SkeletalAnimationTest, BonesAreComputedParentsFirst) {
    // Children listed before their parents; node 4 and 5 form a parent loop.
    auto m = animfix::skeleton({{12, 2, {}, {0.0f, 0.0f, 1.0f}},
                                {kNoTrack, -1, {5.0f, 6.0f, 7.0f}},
                                {11, 3, {}, {1.0f, 0.0f, 0.0f}},
                                {10, -1, {1.0f, 2.0f, 3.0f}},
                                {kNoTrack, 5, {4.0f, 4.0f, 4.0f}},
                                {kNoTrack, 4, {8.0f, 8.0f, 8.0f}}},
                               3);
    SkeletonPose pose(*m);
    pose.matrices[3] = orientationMatrix(0.0f, 90.0f, 0.0f);
    pose.matrices[2] = orientationMatrix(0.0f, 0.0f, 30.0f);
    pose.rootOffset = {10.0f, 0.0f, 0.0f};
    std::vector<SkeletonPose::Bone> bones = pose.bones();
    ASSERT_EQ(bones.size(), 6u);
    EXPECT_EQ(bones[3].rotation, pose.matrices[3]);
    // A parentless node sits at its offset plus rootOffset: {1, 2, 3} + {10, 0, 0} = {11, 2, 3},
    // and node 1 gives {5, 6, 7} + 10 on x = {15, 6, 7}.
    EXPECT_EQ(bones[3].position, (std::array<float, 3>{11.0f, 2.0f, 3.0f}));
    // A child's rotation is multiply(own, parent), and its offset is turned by the parent rotation
    // and added to the parent position. Node 0's expectation holds only if node 2, listed after
    // it, was finished first.
    EXPECT_EQ(bones[2].rotation, multiply(pose.matrices[2], bones[3].rotation));
    const auto turned = transform({1.0f, 0.0f, 0.0f}, bones[3].rotation);
    EXPECT_EQ(bones[2].position, (std::array<float, 3>{turned[0] + 11.0f, turned[1] + 2.0f, turned[2] + 3.0f}));
    EXPECT_EQ(bones[0].rotation, multiply(pose.matrices[0], bones[2].rotation));
    EXPECT_EQ(bones[1].position, (std::array<float, 3>{15.0f, 6.0f, 7.0f}));
    // The loop is broken where it closes: node 5 (reached from 4) counts as a root.
    EXPECT_EQ(bones[5].position, (std::array<float, 3>{18.0f, 8.0f, 8.0f}));

    // The pose orientation turns the roots once it is set.
    AnimationState s(*m);
    const std::array<float, 9> facing = orientationMatrix(0.0f, 45.0f, 0.0f);
    s.setOrientation(facing);
    s.pose.matrices[3] = pose.matrices[3];
    bones = s.pose.bones();
    // Once an orientation is set, each root takes multiply(own, facing), so node 1, still
    // identity, shows facing itself.
    EXPECT_EQ(bones[3].rotation, multiply(pose.matrices[3], facing));
    EXPECT_EQ(bones[1].rotation, facing);
}

TEST_F(SkeletalAnimationTest, KeysAndResets) {
    SkeletonPose pose(*model);
    // applyKey writes key 0's matrix for each node whose track is in the bank, without binding
    // anything.
    pose.applyKey(a, 0);
    EXPECT_EQ(pose.matrices[0], matrixOf(key(a, 0, 0)));
    EXPECT_EQ(pose.tracks[0], nullptr);  // nothing is bound
    // A's keys run 0..20, so key 21 and the largest uint64 index both fall outside them.
    pose.applyKey(a, 21);                // past the keys: left as it was
    EXPECT_EQ(pose.matrices[0], matrixOf(key(a, 0, 0)));
    pose.applyKey(a, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(pose.matrices[0], matrixOf(key(a, 0, 0)));
    // reset returns the matrices to identity.
    pose.reset();
    EXPECT_EQ(pose.matrices[0], kIdentity3);
}

}  // namespace
}  // namespace velmora::game
