/*
 * Exercises AnimationState and its pose on a three-node model. It covers binding bank tracks to
 * nodes by track id, and showing a frame with bodyFrame while turning the root displacement by the
 * set orientation. It also covers refusing bad frame spans, the key clamping of applyBoundFrame,
 * and the length of a bank that holds variants side by side. bindTracks comes first: bodyFrame
 * refuses a state whose root track is unbound.
 */
#include "game/characters/animation_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "formats/keyframe_sampling.h"
#include "tests/game/characters/character_fixtures.h"

namespace velmora::game {
namespace {

using testfix::kNoTrack;

class AnimationStateTest : public ::testing::Test {
protected:
    // Root (track 10) with five keys, a bone (track 11) with only two, and a node without
    // a track.
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({10, 11, kNoTrack});
    // frameCount 4 with a five-key root track lets frame 4 use key 4. Track 11 has only two keys,
    // so it runs out after key 1.
    formats::AnimBank bank = [] {
        formats::AnimBank b;
        b.frameCount = 4;
        b.tracks.push_back(testfix::track(10, 5, {2.0f, 0.5f, -1.0f}));
        b.tracks.push_back(testfix::track(11, 2));
        return b;
    }();
};

TEST_F(AnimationStateTest, BindTracksFollowsTheNodesTrackIds) {
    AnimationState state(*model);
    state.pose.bindTracks(bank);
    // tracks holds pointers into the bank's vector, so the bank must outlive the binding and must
    // not grow after it.
    EXPECT_EQ(state.pose.tracks[0], &bank.tracks[0]);
    EXPECT_EQ(state.pose.tracks[1], &bank.tracks[1]);
    EXPECT_EQ(state.pose.tracks[2], nullptr);

    formats::AnimBank other;
    other.tracks.push_back(testfix::track(11, 3));
    // Rebinding replaces every entry. Track 10 is absent from other, so node 0's earlier pointer
    // is cleared rather than kept.
    state.pose.bindTracks(other);
    EXPECT_EQ(state.pose.tracks[0], nullptr);
    EXPECT_EQ(state.pose.tracks[1], &other.tracks[0]);
}

TEST_F(AnimationStateTest, BodyFrameShowsTheFrameAndTurnsTheRootDisplacement) {
    AnimationState state(*model);
    state.pose.bindTracks(bank);
    const std::array<float, 9> turn = orientationMatrix(0.0f, 90.0f, 0.0f);
    // setOrientation stores the matrix and sets orientationSet; bodyFrame then turns the root
    // displacement by that matrix.
    state.setOrientation(turn);
    EXPECT_EQ(state.pose.orientation, turn);
    EXPECT_EQ(state.pose.orientationSet, 1);

    // The marker matrices show which nodes bodyFrame leaves untouched.
    const std::array<float, 9> marker{9, 9, 9, 9, 9, 9, 9, 9, 9};
    state.pose.matrices[1] = marker;
    state.pose.matrices[2] = marker;
    std::array<float, 3> displacement{};
    // For the span 1 to 3, the root is posed with key 3, the end of the span. The displacement is
    // the root track's movement over the span, turned by the orientation.
    ASSERT_TRUE(state.bodyFrame(bank, 1.0f, 3.0f, displacement));
    EXPECT_EQ(state.pose.matrices[0], quaternionToMatrix(bank.tracks[0].rotationKeys[3]));
    EXPECT_EQ(state.pose.matrices[1], marker);  // its track has too few keys for frame 3
    EXPECT_EQ(state.pose.matrices[2], marker);  // no track id: left alone
    EXPECT_EQ(displacement, interpolateTrackPosition(bank.tracks[0], &turn, 1.0f, 3.0f));
    EXPECT_NE(displacement, interpolateTrackPosition(bank.tracks[0], nullptr, 1.0f, 3.0f));
}

TEST_F(AnimationStateTest, BodyFrameRefusesBadSpansAndLeavesTheDisplacement) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // As the cases show, a span is accepted when from <= to <= frameCount (4 here) and neither
    // value is NaN. 3 to 2 runs backward and 4.5 passes the last frame. A refused call leaves the
    // 7s in the displacement.
    const struct {
        float from;
        float to;
        bool accepted;
    } cases[] = {{1, 4, true}, {4, 4, true}, {0, 0, true}, {3, 2, false}, {1, 4.5f, false}, {nan, 2, false}, {1, nan, false}};
    for (const auto& c : cases) {
        AnimationState state(*model);
        state.pose.bindTracks(bank);
        std::array<float, 3> displacement{7.0f, 7.0f, 7.0f};
        EXPECT_EQ(state.bodyFrame(bank, c.from, c.to, displacement), c.accepted) << c.from << " " << c.to;
        if (!c.accepted) {
            EXPECT_EQ(displacement, (std::array<float, 3>{7.0f, 7.0f, 7.0f}));
        }
    }

    // Without a bound root track nothing is shown.
    AnimationState unbound(*model);
    std::array<float, 3> displacement{7.0f, 7.0f, 7.0f};
    // Both an unbound state and a model whose topNode is -1 are refused, and the displacement
    // keeps its 7s.
    EXPECT_FALSE(unbound.bodyFrame(bank, 1.0f, 2.0f, displacement));
    auto rootless = testfix::modelWithTracks({10});
    rootless->topNode = -1;
    AnimationState noRoot(*rootless);
    noRoot.pose.bindTracks(bank);
    EXPECT_FALSE(noRoot.bodyFrame(bank, 1.0f, 2.0f, displacement));
    EXPECT_EQ(displacement, (std::array<float, 3>{7.0f, 7.0f, 7.0f}));
}

TEST_F(AnimationStateTest, AppliedFramesClampAndResetUnboundBones) {
    AnimationState state(*model);
    state.pose.bindTracks(bank);
    state.pose.matrices[2] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    const struct {
        float frame;
        std::size_t key;
    } cases[] = {{0.0f, 1}, {-5.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {2.9f, 2}, {4.0f, 4}};
    for (const auto& c : cases) {
        state.pose.applyBoundFrame(c.frame);
        EXPECT_EQ(state.pose.matrices[0], quaternionToMatrix(bank.tracks[0].rotationKeys[c.key])) << c.frame;
    }
    // Far past every key: matrices stay, nothing overflows.
    const std::array<float, 9> before = state.pose.matrices[0];
    // 1e30 is past key 4, so the root matrix is kept as it was.
    state.pose.applyBoundFrame(1e30f);
    EXPECT_EQ(state.pose.matrices[0], before);

    // A node with a track id but no bound track becomes the identity.
    state.pose.tracks[1] = nullptr;
    state.pose.matrices[1] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    state.pose.applyBoundFrame(1.0f);
    EXPECT_EQ(state.pose.matrices[1], kIdentity3);
    EXPECT_EQ(state.pose.matrices[2], (std::array<float, 9>{9, 9, 9, 9, 9, 9, 9, 9, 9}));
}

TEST_F(AnimationStateTest, SetAnimationLengthWithVariantsSideBySide) {
    formats::AnimBank variants;
    variants.frameCount = 61;
    AnimationState state(*model);
    // 61 frames holding 6 variants give step 6, reduced 1 and a length of 56 / 6, about 9.33;
    // animationLength truncates that to 9. bank keeps a pointer to the given bank, so the bank
    // must outlive the state.
    state.setAnimation(variants, 6);
    EXPECT_EQ(state.step, 6u);
    EXPECT_EQ(state.reduced, 1);
    EXPECT_FLOAT_EQ(state.length, 56.0f / 6.0f);
    EXPECT_EQ(state.animationLength(variants), 9u);
    EXPECT_EQ(state.bank, &variants);

    // A single variant gives step 0, reduced 0 and the full 61 frames.
    state.setAnimation(variants, 1);
    EXPECT_EQ(state.step, 0u);
    EXPECT_EQ(state.reduced, 0);
    EXPECT_EQ(state.length, 61.0f);
}

}  // namespace
}  // namespace velmora::game
