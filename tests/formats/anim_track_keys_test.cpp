/*
 * Checks AnimTrack::positionKey and positionKeyLimit on hand-built tracks. Declared translation
 * keys are read first. A track with a shared source buffer then reads whole 12-byte keys onward
 * from sourceOffset. Anything else reads as zeros, including negative or huge indices and offsets
 * past the buffer.
 */
#include "formats/anim_track_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora {
namespace {

using Key = std::array<float, 3>;
constexpr Key kZero{0, 0, 0};

// A move-graph track: one declared key at byte 8 of its bank's bytes, followed by two more
// whole keys and 11 stray bytes.
formats::AnimTrack moveGraphTrack() {
    testkit::ByteWriter bytes;
    bytes.bytes(std::vector<std::uint8_t>(8, 0xAA));
    // Nine floats form three whole keys at bytes 8, 20 and 32, and the first equals the declared
    // key.
    for (float v : {1.0f, 2.0f, 3.0f, -4.0f, 5.5f, 6.0f, 7.0f, 8.0f, 9.0f}) bytes.f32(v);
    bytes.bytes(std::vector<std::uint8_t>(11, 0x3F));
    formats::AnimTrack track;
    track.translationKeys = {{1, 2, 3}};
    track.source = std::make_shared<const std::vector<std::uint8_t>>(bytes.take());
    // sourceOffset points at the declared key's own bytes, so source key i lines up with track key
    // i.
    track.sourceOffset = 8;
    return track;
}

TEST(AnimTrackPositionKey, DeclaredKeysThenSourceBytesThenZeros) {
    const formats::AnimTrack track = moveGraphTrack();
    EXPECT_EQ(track.positionKey(0), (Key{1, 2, 3}));
    EXPECT_EQ(track.positionKey(1), (Key{-4, 5.5f, 6}));
    EXPECT_EQ(track.positionKey(2), (Key{7, 8, 9}));
    EXPECT_EQ(track.positionKey(3), kZero);  // 11 bytes left: not a whole key
    EXPECT_EQ(track.positionKey(-1), kZero);
    const long huge[] = {std::numeric_limits<long>::max(), std::numeric_limits<long>::max() / 12,
                         std::numeric_limits<long>::min(), 1L << 40};
    for (long i : huge) EXPECT_EQ(track.positionKey(i), kZero) << i;
    // From byte 8, 36 bytes of keys plus 11 stray bytes give 47 / 12 = 3 whole keys.
    EXPECT_EQ(formats::positionKeyLimit(track), 3u);
}

TEST(AnimTrackPositionKey, WithoutSourceOnlyTheDeclaredKeys) {
    formats::AnimTrack track;
    track.translationKeys = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(track.positionKey(1), (Key{4, 5, 6}));
    EXPECT_EQ(track.positionKey(2), kZero);
    // Without a source the limit is just the declared count, which is 0 for an empty track.
    EXPECT_EQ(formats::positionKeyLimit(track), 2u);
    EXPECT_EQ(formats::positionKeyLimit(formats::AnimTrack{}), 0u);
    EXPECT_EQ(formats::AnimTrack{}.positionKey(0), kZero);
}

TEST(AnimTrackPositionKey, SourceOffsetPastTheBufferReadsZeros) {
    formats::AnimTrack track = moveGraphTrack();
    // Past the buffer the source yields no whole key. Only the declared key remains and the limit
    // drops to 1, and the SIZE_MAX offset below must not wrap when added to.
    track.sourceOffset = track.source->size() + 5;
    EXPECT_EQ(track.positionKey(0), (Key{1, 2, 3}));
    EXPECT_EQ(track.positionKey(1), kZero);
    EXPECT_EQ(formats::positionKeyLimit(track), 1u);
    track.sourceOffset = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(track.positionKey(1), kZero);
}

}  // namespace
}  // namespace velmora
