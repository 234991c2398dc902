/*
 * Tests two samplers on parsed animation data. interpolateKeyframeTrack samples a path at a time
 * and writes a rotation matrix from the keys' quaternions, writing the position only at key times
 * or, between keys, in mode 1. It returns false and writes nothing when the time lies outside the
 * keys. interpolateTrackPosition sums translation keys, each weighted by how much of its unit
 * frame a span covers, optionally turned by a 3x3 matrix, and can read extra keys from the track's
 * source bytes. Golden tables pin exact float bits for both samplers.
 */
#include "formats/keyframe_sampling.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "tests/core/golden/golden_check.h"
#include "tests/core/golden/keyframe_sampling_golden.h"
#include "tests/support/byte_writer.h"

namespace velmora {
namespace {

using golden::sameBits;

formats::ScxPath goldenPath() {
    formats::ScxPath path;
    path.name = "walk";
    // Each golden key supplies the time, position and rotation quaternion in ScxPath key order.
    for (const auto& k : golden::kPathKeys) path.keys.push_back({k.time, k.position, k.rotation});
    return path;
}

TEST(InterpolateKeyframeTrackGolden, BlendsPositionAndRotationBitForBit) {
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    const formats::ScxPath path = goldenPath();
    for (const auto& s : golden::kPathSamples) {
        std::array<float, 3> position = golden::kPathStart;
        std::array<float, 9> rotation{};
        ASSERT_TRUE(game::interpolateKeyframeTrack(path, s.time, &position, &rotation, s.mode)) << s.time;
        EXPECT_TRUE(sameBits(position, s.position)) << "time " << s.time << ", mode " << s.mode;
        EXPECT_TRUE(sameBits(rotation, s.rotation)) << "time " << s.time << ", mode " << s.mode;

        // Passing nullptr for the rotation must leave the position result bit-identical.
        std::array<float, 3> positionOnly = golden::kPathStart;
        ASSERT_TRUE(game::interpolateKeyframeTrack(path, s.time, &positionOnly, nullptr, s.mode));
        EXPECT_TRUE(sameBits(positionOnly, s.position)) << "without rotation, time " << s.time;
    }
}

TEST(InterpolateKeyframeTrack, OutsideTheKeysWritesNothing) {
    formats::ScxPath path;
    path.keys = {{5, {1, 2, 3}, {1, 0, 0, 0}}, {9, {4, 5, 6}, {0, 1, 0, 0}}};
    const std::array<float, 3> positionMark{-7, -7, -7};
    std::array<float, 9> rotationMark;
    rotationMark.fill(-7);
    // Times just past either end, a negative time, NaN and infinity must all return false and
    // leave both outputs untouched.
    for (float time : {4.999f, 9.001f, -1.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
        std::array<float, 3> position = positionMark;
        std::array<float, 9> rotation = rotationMark;
        EXPECT_FALSE(game::interpolateKeyframeTrack(path, time, &position, &rotation, 1)) << time;
        EXPECT_EQ(position, positionMark);
        EXPECT_EQ(rotation, rotationMark);
    }

    formats::ScxPath single;
    // A single key gives no span to sample, so even its own time returns false, as does an empty
    // path.
    single.keys = {{0, {1, 2, 3}, {1, 0, 0, 0}}};
    std::array<float, 3> position = positionMark;
    EXPECT_FALSE(game::interpolateKeyframeTrack(single, 0.0f, &position, nullptr, 1));
    EXPECT_EQ(position, positionMark);
    EXPECT_FALSE(game::interpolateKeyframeTrack(formats::ScxPath{}, 0.0f, &position, nullptr, 1));
}

TEST(InterpolateKeyframeTrack, KeyTimesWriteTheKeyWhateverTheMode) {
    formats::ScxPath path;
    path.keys = {{0, {1, 2, 3}, {1, 0, 0, 0}}, {10, {4, 5, 6}, {0, 1, 0, 0}}, {20, {7, 8, 9}, {0, 0, 1, 0}}};
    for (int mode : {0, 1, 2}) {
        std::array<float, 3> position{-1, -1, -1};
        std::array<float, 9> rotation{};
        ASSERT_TRUE(game::interpolateKeyframeTrack(path, 10.0f, &position, &rotation, mode));
        EXPECT_EQ(position, (std::array<float, 3>{4, 5, 6})) << mode;
        // At a key time the rotation is exactly the matrix of that key's quaternion.
        EXPECT_EQ(rotation, game::quaternionToMatrix({0, 1, 0, 0}));
        ASSERT_TRUE(game::interpolateKeyframeTrack(path, 20.0f, &position, &rotation, mode));
        EXPECT_EQ(position, (std::array<float, 3>{7, 8, 9}));
    }
    // Between keys only mode 1 moves the position; the rotation is blended either way.
    std::array<float, 3> position{-1, -1, -1};
    std::array<float, 9> rotation = game::kIdentity3;
    ASSERT_TRUE(game::interpolateKeyframeTrack(path, 5.0f, &position, &rotation, 0));
    EXPECT_EQ(position, (std::array<float, 3>{-1, -1, -1}));
    EXPECT_NE(rotation, game::kIdentity3);
    ASSERT_TRUE(game::interpolateKeyframeTrack(path, 5.0f, &position, nullptr, 1));
    // Halfway between key times 0 and 10, mode 1 gives the midpoint of (1,2,3) and (4,5,6).
    EXPECT_EQ(position, (std::array<float, 3>{2.5f, 3.5f, 4.5f}));
}

formats::AnimTrack goldenTrack() {
    formats::AnimTrack track;
    track.id = 3;
    track.translationKeys.assign(std::begin(golden::kTrackKeys), std::end(golden::kTrackKeys));
    return track;
}

TEST(InterpolateTrackPositionGolden, SumsAndTurnsBitForBit) {
    const formats::AnimTrack track = goldenTrack();
    for (const auto& s : golden::kTrackSpans) {
        EXPECT_TRUE(sameBits(game::interpolateTrackPosition(track, nullptr, s.from, s.to), s.plain))
            << "from " << s.from << " to " << s.to;
        EXPECT_TRUE(sameBits(game::interpolateTrackPosition(track, &golden::kTrackRotation, s.from, s.to), s.turned))
            << "turned, from " << s.from << " to " << s.to;
    }
}

formats::AnimTrack simpleTrack() {
    formats::AnimTrack track;
    // keys[k] weighs frame (k-1, k], so keys[0] covers (-1, 0] and keys[1] = (2,20,200) covers (0,
    // 1]. The case comments below write keys[k] as key(k). For example, 0.5 to 1.5 gives 0.5*2 +
    // 0.5*4 = 3.
    track.translationKeys = {{1, 10, 100}, {2, 20, 200}, {4, 40, 400}, {8, 80, 800}, {16, 160, 1600}};
    return track;
}

TEST(InterpolateTrackPosition, WeighsPartialFrames) {
    const formats::AnimTrack track = simpleTrack();
    struct Case {
        float from;
        float to;
        std::array<float, 3> expected;
    };
    // 0.2 to 0.7 lies inside frame 1: (to - from) key(1), the difference taken in double.
    const double inside = static_cast<double>(0.7f) - static_cast<double>(0.2f);
    const std::array<float, 3> insideFrame{static_cast<float>(inside * 2), static_cast<float>(inside * 20),
                                           static_cast<float>(inside * 200)};
    const Case cases[] = {
        {0.5f, 1.5f, {3, 30, 300}},      // 0.5 key(1) + 0.5 key(2)
        {1.0f, 3.0f, {12, 120, 1200}},   // key(2) + key(3)
        {0.2f, 0.7f, insideFrame},
        {2.0f, 2.0f, {0, 0, 0}},         // empty span
        {3.5f, 10.0f, {8, 80, 800}},     // 0.5 key(4), then zeros past the keys
        {-3.0f, 1.0f, {3, 30, 300}},     // frames before the first read zero keys
        {2.5f, 1.25f, {-10, -100, -1000}},  // a backward span inside one frame: (1.25 - 2.5) key(3)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, c.from, c.to), c.expected)
            << "from " << c.from << " to " << c.to;
    }
    // Applying the matrix turns the 1..3 sum (12, 120, 1200) into (-120, 12, 1200).
    const std::array<float, 9> quarterTurn{0, 1, 0, -1, 0, 0, 0, 0, 1};  // (x, y, z) -> (-y, x, z)
    EXPECT_EQ(game::interpolateTrackPosition(track, &quarterTurn, 1.0f, 3.0f), (std::array<float, 3>{-120, 12, 1200}));
}

// A corrupt frame count can put `to` far past the keys, or past 2^24 where a float frame
// counter stops advancing; the sum must still end, and equal the sum over the real keys.
TEST(InterpolateTrackPosition, HugeSpansEndAndCountOnlyTheKeys) {
    const formats::AnimTrack track = simpleTrack();
    // keys[1..4] sum to 2 + 4 + 8 + 16 = 30. Adding keys[0] gives 31, which a span reaches only
    // when it starts at or below -1.
    const std::array<float, 3> allButFirst{30, 300, 3000};
    const std::array<float, 3> all{31, 310, 3100};
    for (float to : {16777215.0f, 16777216.0f, 16777218.0f, 1e9f, 3e38f, INFINITY}) {
        EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, 0.0f, to), allButFirst) << to;
    }
    for (float from : {-16777215.0f, -16777218.0f, -1e30f, -INFINITY}) {
        EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, from, 1e30f), all) << from;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN at either end of the span gives a zero sum.
    EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, nan, 3.0f), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, 0.0f, nan), (std::array<float, 3>{0, 0, 0}));
}

// Move-graph banks read keys past the declared count from the bytes that follow; a span over
// them sums those, and stops at the end of the buffer.
TEST(InterpolateTrackPosition, ReadsMoveGraphKeysPastTheDeclaredCount) {
    testkit::ByteWriter bytes;
    // From sourceOffset 4 come three 12-byte keys of three floats each, and the first matches the
    // declared key. The final single byte is too short to form a key.
    bytes.u32(0xDEADBEEF);  // bytes before the key array
    for (float v : {1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f, 100.0f, 200.0f, 300.0f}) bytes.f32(v);
    bytes.u8(0xFF);  // not a whole key
    formats::AnimTrack track;
    track.translationKeys = {{1, 2, 3}};
    track.source = std::make_shared<const std::vector<std::uint8_t>>(bytes.take());
    track.sourceOffset = 4;
    // The span -1 to 1e20 covers all three keys: 1 + 10 + 100 = 111, with no fourth key taken from
    // the stray byte.
    EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, -1.0f, 1e20f), (std::array<float, 3>{111, 222, 333}));
    // The span 0.5 to 1.5 takes half of keys[1] and half of keys[2]: 5 + 50 = 55.
    EXPECT_EQ(game::interpolateTrackPosition(track, nullptr, 0.5f, 1.5f), (std::array<float, 3>{55, 110, 165}));
}

}  // namespace
}  // namespace velmora
