/*
 * Builds synthetic 3DM morph files in memory and checks how parseMorph3dm reads them: the header
 * fields, the selected track, the frame count, and where each query finds its words inside a
 * frame. makeMorph writes the header and track ids, then frames whose every word is a marker
 * float, so a returned value shows exactly which frame and word it came from. The tests go on to
 * out-of-range queries, frames without tracks or vertices, partial frames, header limits and the
 * fuzz corpus seeds.
 */
#include "formats/morph.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/fuzz_seeds.h"

namespace velmora::formats {
namespace {

// Every 4-byte word of frame f, word w, holds the float f * 1000 + w, so each query shows
// which word of which frame it read.
float marker(std::size_t frame, std::size_t word) { return static_cast<float>(frame * 1000 + word); }

// Header of four little words (format in the top byte over the audio size, vertices, a spare word,
// track count), then the ids, then `frames` whole frames and `extraBytes` of zeros.
std::vector<std::uint8_t> makeMorph(std::uint32_t audioBytes, std::uint32_t vertices,
                                    const std::vector<std::uint32_t>& ids, std::size_t frames,
                                    std::size_t extraBytes = 0, std::uint32_t format = 0) {
    testkit::ByteWriter w;
    w.u32(format << 24 | audioBytes).u32(vertices).u32(0xABCD1234u).u32(static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids) w.u32(id);
    // Each track has 16 bytes (four floats), the translation 12, each vertex 24 (six floats), then
    // the audio bytes; e.g. 3 tracks, 2 vertices, 8 audio bytes give 48 + 12 + 48 + 8 = 116.
    const std::size_t frameSize = 16 * ids.size() + 12 + 24 * vertices + audioBytes;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t word = 0; word < frameSize / 4; ++word) w.f32(marker(f, word));
        // A frame size that is not a multiple of 4 ends in zero bytes after its last whole marker
        // word.
        w.zeros(frameSize % 4);
    }
    w.zeros(extraBytes);
    return w.take();
}

TEST(Morph3dm, ReadsTheHeaderAndTakesTheBytesOverWithoutCopying) {
    auto bytes = makeMorph(8, 2, {11, 22, 33}, 3, 5, 0x7F);
    const std::uint8_t* original = bytes.data();
    const std::size_t size = bytes.size();
    // Track id 22 is the second id, so selectedTrack should be 1; the moved-in buffer is then
    // checked to be the same allocation.
    auto r = parseMorph3dm(std::move(bytes), 22, -1);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Morph3dm& m = r.value();
    EXPECT_EQ(m.format, 0x7Fu);
    EXPECT_EQ(m.audioBytesPerFrame, 8u);
    EXPECT_EQ(m.vertexCount, 2u);
    EXPECT_EQ(m.spare, 0xABCD1234u);
    EXPECT_EQ(m.trackCount, 3u);
    EXPECT_EQ(m.trackIds, (std::vector<std::uint32_t>{11, 22, 33}));
    EXPECT_EQ(m.selectedTrack, 1);
    // 16 header bytes plus 3 ids of 4 bytes each.
    EXPECT_EQ(m.dataOffset, 28u);
    EXPECT_EQ(m.frameSize, 16u * 3 + 12 + 48 + 8);
    EXPECT_EQ(m.frameCount, 3u);  // the 5 trailing bytes make no frame
    ASSERT_TRUE(m.bytes);
    EXPECT_EQ(m.bytes->data(), original);
    EXPECT_EQ(m.bytes->size(), size);
}

// Word positions inside a frame of three tracks and two vertices, for each way a track
// gets selected.
TEST(Morph3dm, PlacesRotationsTranslationAndVerticesAroundTheSelectedTrack) {
    // Expected word positions within a frame: the translation sits just before the selected
    // track's quaternion, shifting that track and all later ones by 3 words; with no selection the
    // vertices start right after the rotations.
    const struct {
        const char* name;
        std::vector<std::uint32_t> ids;
        std::uint32_t trackId;
        int fallback;
        std::int32_t selected;
        std::array<std::size_t, 3> rotationWord;  // of tracks 0, 1, 2
        long translationWord;                     // -1: zeros
        std::size_t firstVertexWord;
    } cases[] = {
        {"middle track selected", {5, 7, 9}, 7, -1, 1, {0, 7, 11}, 4, 15},
        {"last of two equal ids wins", {7, 5, 7}, 7, -1, 2, {0, 4, 11}, 8, 15},
        {"fallback 0 puts the translation first", {1, 2, 3}, 99, 0, 0, {3, 7, 11}, 0, 15},
        {"fallback -1 selects nothing", {1, 2, 3}, 99, -1, -1, {0, 4, 8}, -1, 12},
        {"fallback past the tracks selects nothing", {1, 2, 3}, 99, 3, 3, {0, 4, 8}, -1, 12},
    };
    // Two frames each, so a wrong frame stride shows up as a marker of the wrong thousand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = parseMorph3dm(makeMorph(4, 2, c.ids, 2), c.trackId, c.fallback);
        ASSERT_TRUE(r.ok()) << r.error().message;
        const Morph3dm& m = r.value();
        EXPECT_EQ(m.selectedTrack, c.selected);
        for (std::size_t f = 0; f < 2; ++f) {
            for (std::size_t t = 0; t < 3; ++t) {
                const std::size_t w = c.rotationWord[t];
                EXPECT_EQ(m.quaternion(f, t),
                          (std::array<float, 4>{marker(f, w), marker(f, w + 1), marker(f, w + 2), marker(f, w + 3)}));
            }
            if (c.translationWord < 0) {
                EXPECT_EQ(m.translation(f), (std::array<float, 3>{0, 0, 0}));
            } else {
                const auto w = static_cast<std::size_t>(c.translationWord);
                EXPECT_EQ(m.translation(f), (std::array<float, 3>{marker(f, w), marker(f, w + 1), marker(f, w + 2)}));
            }
            for (std::size_t i = 0; i < 2; ++i) {
                // Each vertex spans 6 words, so vertex i starts 6 * i words after the first.
                const std::size_t w = c.firstVertexWord + 6 * i;
                std::array<float, 6> expect{};
                for (std::size_t k = 0; k < 6; ++k) expect[k] = marker(f, w + k);
                EXPECT_EQ(m.vertex(f, i), expect);
            }
        }
    }
}

TEST(Morph3dm, GivesNeutralValuesOutOfRange) {
    // One track, one vertex, no audio, two frames: frame 2, track 1 and vertex 1 are all just past
    // the end.
    auto r = parseMorph3dm(makeMorph(0, 1, {4}, 2), 4, -1);
    ASSERT_TRUE(r.ok());
    const Morph3dm& m = r.value();
    const std::array<float, 4> identity{1, 0, 0, 0};
    EXPECT_EQ(m.quaternion(2, 0), identity);
    EXPECT_EQ(m.quaternion(0, 1), identity);
    // A frame index of -1 wraps to the largest size_t and must still give the identity, not an
    // overflowed offset.
    EXPECT_EQ(m.quaternion(static_cast<std::size_t>(-1), 0), identity);
    EXPECT_EQ(m.translation(2), (std::array<float, 3>{}));
    EXPECT_EQ(m.vertex(0, 1), (std::array<float, 6>{}));
    EXPECT_EQ(m.vertex(5, 0), (std::array<float, 6>{}));
    // Frame 1, vertex 0 is in range and reads markers, so the zero results above are not just an
    // unread buffer.
    EXPECT_NE(m.vertex(1, 0), (std::array<float, 6>{}));
}

TEST(Morph3dm, FramesWithoutTracksOrVerticesHoldOnlyTheTranslationGapAndAudio) {
    auto r = parseMorph3dm(makeMorph(20, 0, {}, 4), 0, 0);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Morph3dm& m = r.value();
    // No tracks and no vertices leave 12 translation bytes plus 20 audio bytes.
    EXPECT_EQ(m.frameSize, 32u);
    EXPECT_EQ(m.frameCount, 4u);
    EXPECT_EQ(m.translation(0), (std::array<float, 3>{}));  // fallback 0 is no track here
    EXPECT_EQ(m.quaternion(0, 0), (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(Morph3dm, CountsOnlyWholeFrames) {
    // 1 track, 1 vertex, 3 audio bytes: frames of 55 bytes.
    auto two = makeMorph(3, 1, {1}, 2);
    // Dropping one byte leaves 2 * 55 - 1 = 109 bytes of frame data, room for only one whole
    // frame.
    auto oneShort = two;
    oneShort.pop_back();
    auto a = parseMorph3dm(std::move(two), 1, -1);
    auto b = parseMorph3dm(std::move(oneShort), 1, -1);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value().frameCount, 2u);
    EXPECT_EQ(b.value().frameCount, 1u);
    EXPECT_EQ(b.value().quaternion(1, 0), (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(Morph3dm, AcceptsTheLargestCountsAndRefusesBadHeaders) {
    // 200 vertices and 30 tracks are the largest counts accepted; the cases below go one past
    // each.
    EXPECT_TRUE(parseMorph3dm(makeMorph(0, 200, std::vector<std::uint32_t>(30, 1), 1), 1, 0).ok());

    auto header = [](std::uint32_t vertices, std::uint32_t tracks, std::size_t size) {
        testkit::ByteWriter w;
        // padTo followed by resize makes the buffer exactly `size` bytes, cutting the 16-byte
        // header short when `size` is 15.
        w.u32(0).u32(vertices).u32(0).u32(tracks).padTo(size);
        auto bytes = w.take();
        bytes.resize(size);
        return bytes;
    };
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{}, "3DM: file too short"},
        {header(0, 0, 15), "3DM: file too short"},
        {header(201, 0, 64), "3DM: too many vertices (201)"},
        {header(0xFFFFFFFFu, 0, 64), "3DM: too many vertices (4294967295)"},
        {header(0, 31, 4096), "3DM: too many tracks (31)"},
        {header(200, 0xFFFFFFFFu, 64), "3DM: too many tracks (4294967295)"},
        {header(0, 2, 23), "3DM: truncated track ids"},
    };
    for (const auto& c : cases) {
        auto r = parseMorph3dm(c.bytes, 0, 0);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().message, c.message);
    }
    // Exactly the header and the ids: no frames, nothing read.
    auto r = parseMorph3dm(header(3, 2, 24), 0, 0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().frameCount, 0u);
    EXPECT_EQ(r.value().vertex(0, 0), (std::array<float, 6>{}));
}

TEST(Morph3dm, FuzzSeedsAreMorphStreams) {
    const auto seeds = testkit::fuzzSeeds("morph_fuzz");
    ASSERT_GE(seeds.size(), 2u);
    std::size_t withFrames = 0;
    for (const auto& seed : seeds) {
        // Byte 16 is where the track ids start, so a seed with tracks offers that byte as the id
        // to look for.
        const std::uint32_t trackId = seed.size() > 16 ? seed[16] : 0;
        auto r = parseMorph3dm(seed, trackId, -1);
        ASSERT_TRUE(r.ok()) << r.error().message;
        withFrames += r.value().frameCount > 0 ? 1 : 0;
    }
    EXPECT_GE(withFrames, 2u);
}

}  // namespace
}  // namespace velmora::formats
