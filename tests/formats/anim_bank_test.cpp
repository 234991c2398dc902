/*
 * Exercises parseAnimBank and parse3da on animation banks. A bank has an 8-byte header (frame
 * count, track count), a table of 40-byte track entries, and key arrays of 12-byte translations
 * and 16-byte rotations at offsets counted from the bank's start. Each entry holds an id, a
 * 20-byte name and a count and offset per key array. Banks are built with AnimBankBuilder, or laid
 * out by hand with ByteWriter so array positions are exact. The tests pin refusal messages, the
 * byteExtent reported, name decoding, findTrack, positionKey past the declared keys, and the
 * memory limit on overlapping arrays.
 */
#include "formats/anim_bank.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"

namespace velmora::formats {
namespace {

using testkit::AnimBankBuilder;
using testkit::ByteWriter;
using Vec3 = std::array<float, 3>;

// A bank whose single track's arrays are laid out by hand: the table, then `tail` bytes.
std::vector<std::uint8_t> handBank(std::uint32_t tCount, std::uint32_t tOffset, std::uint32_t rCount,
                                   std::uint32_t rOffset, std::size_t tail) {
    ByteWriter w;
    // The header declares one frame and one track, and the single entry is id 7 followed by the
    // given counts and offsets. The table therefore ends at byte 48, and `tail` bytes follow it.
    w.u32(1).u32(1).u32(7).fixed("node", 20).u32(tCount).u32(tOffset).u32(rCount).u32(rOffset);
    w.zeros(tail);
    return w.take();
}

TEST(AnimBank, ReadsHeaderTracksAndKeys) {
    const auto bytes = AnimBankBuilder()
                           .frameCount(3)
                           .track(5, "Hips", {{1, 2, 3}, {4, 5, 6}}, {{1, 0, 0, 0}})
                           .track(9, "Caf\xE9", {}, {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0}})
                           .build();
    auto bank = parse3da(bytes);
    ASSERT_TRUE(bank.ok()) << bank.error().message;
    EXPECT_EQ(bank.value().frameCount, 3u);
    ASSERT_EQ(bank.value().tracks.size(), 2u);
    const AnimTrack& hips = bank.value().tracks[0];
    EXPECT_EQ(hips.id, 5u);
    EXPECT_EQ(hips.name, "Hips");
    EXPECT_EQ(hips.translationKeys, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(hips.rotationKeys, (std::vector<std::array<float, 4>>{{1, 0, 0, 0}}));
    EXPECT_FALSE(hips.source);
    const AnimTrack& second = bank.value().tracks[1];
    // Names are read as Latin-1 and returned as UTF-8, so byte 0xE9 becomes the two bytes C3 A9.
    EXPECT_EQ(second.name, "Caf\xC3\xA9");
    EXPECT_TRUE(second.translationKeys.empty());
    EXPECT_EQ(second.rotationKeys[1], (std::array<float, 4>{0, 1, 0, 0}));
    // Nothing follows the last key array, so byteExtent equals the whole buffer.
    EXPECT_EQ(bank.value().byteExtent, bytes.size());
}

TEST(AnimBank, HeaderAndTableFailures) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::size_t offset;
        const char* message;
    };
    // Eleven zero bytes. From offset 4, seven remain, one short of the 8-byte header; offsets 11
    // and 12 leave none at all.
    std::vector<std::uint8_t> seven(7 + 4, 0);
    // Three tracks need 3 × 40 = 120 table bytes after the header. 119 bytes fall one short, while
    // 120 fit exactly.
    auto threeTracks = ByteWriter().u32(0).u32(3).zeros(119).take();
    auto threeFit = ByteWriter().u32(0).u32(3).zeros(120).take();
    const Case cases[] = {
        {"7 bytes after the offset", seven, 4, "Animation bank: truncated header"},
        {"offset past the end", seven, 12, "Animation bank: truncated header"},
        {"offset at the end", seven, 11, "Animation bank: truncated header"},
        {"3 tracks in 119 bytes", threeTracks, 0, "Animation bank: truncated track table"},
    };
    for (const Case& c : cases) {
        auto bank = parseAnimBank(c.data, c.offset, {});
        ASSERT_FALSE(bank.ok()) << c.what;
        EXPECT_EQ(bank.error().message, c.message) << c.what;
    }
    EXPECT_TRUE(parseAnimBank(threeFit, 0, {}).ok());
}

TEST(AnimBank, EmptyBankHasExtentEight) {
    // Three padding bytes, then frame count 12 and zero tracks, read from offset 3.
    auto bytes = ByteWriter().zeros(3).u32(12).u32(0).take();
    auto bank = parseAnimBank(bytes, 3, {});
    ASSERT_TRUE(bank.ok());
    EXPECT_EQ(bank.value().frameCount, 12u);
    EXPECT_TRUE(bank.value().tracks.empty());
    // byteExtent counts from the bank's start, not the buffer's, so it covers only the 8-byte
    // header.
    EXPECT_EQ(bank.value().byteExtent, 8u);
}

// Key arrays may end exactly at the buffer's end; one byte more names the track by its
// position in the table.
TEST(AnimBank, KeyArraysEndingAtAndPastTheEnd) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        const char* message;  // null: accepted
    };
    // The table ends at 48. Two translations need bytes 48 to 72, so a 24-byte tail fits and
    // offset 49 overruns by one byte; two rotations need 32 bytes. A nonzero offset past the end
    // fails even with count 0. Count 0xFFFFFFFF, whose byte size does not fit in 32 bits, must
    // fail rather than wrap.
    const Case cases[] = {
        {"translations end at the end", handBank(2, 48, 0, 0, 24), nullptr},
        {"translations one byte past", handBank(2, 49, 0, 0, 24), "Animation bank: track 0: translation keys outside the bank"},
        {"translation offset past the end", handBank(0, 100, 0, 0, 0), "Animation bank: track 0: translation keys outside the bank"},
        {"rotations end at the end", handBank(0, 0, 2, 48, 32), nullptr},
        {"rotations one byte past", handBank(0, 0, 2, 48, 31), "Animation bank: track 0: rotation keys outside the bank"},
        {"huge rotation count", handBank(0, 0, 0xFFFFFFFF, 48, 32), "Animation bank: track 0: rotation keys outside the bank"},
    };
    for (const Case& c : cases) {
        auto bank = parse3da(c.data);
        // Each accepted case ends its array exactly at the buffer's end, so the extent must equal
        // the buffer size.
        if (c.message == nullptr) {
            ASSERT_TRUE(bank.ok()) << c.what << ": " << bank.error().message;
            EXPECT_EQ(bank.value().byteExtent, c.data.size()) << c.what;
        } else {
            ASSERT_FALSE(bank.ok()) << c.what;
            EXPECT_EQ(bank.error().message, c.message) << c.what;
        }
    }
}

TEST(AnimBank, FailureNamesTrackPositionNotId) {
    auto bytes = AnimBankBuilder()
                     .track(100, "a", {{0, 0, 0}})
                     .track(200, "b", {{0, 0, 0}})
                     .track(300, "c", {{0, 0, 0}})
                     .track(400, "d", {}, {{1, 0, 0, 0}})
                     .build();
    ByteWriter w;
    // Track 3 (id 400) declares one rotation. Raising its count to 2 runs the array off the
    // buffer, and the message names table position 3, not id 400.
    w.bytes(bytes).patchU32(AnimBankBuilder::entry(3) + AnimBankBuilder::kRotationCount, 2);
    auto bank = parse3da(w.data());
    ASSERT_FALSE(bank.ok());
    EXPECT_EQ(bank.error().message, "Animation bank: track 3: rotation keys outside the bank");
}

TEST(AnimBank, OffsetsCountFromTheBankStart) {
    auto bankBytes = AnimBankBuilder().track(1, "n", {{7, 8, 9}}).build();
    // The bank sits after 20 unrelated bytes, and its key offsets stay relative to byte 20.
    auto file = ByteWriter().zeros(20).bytes(bankBytes).take();
    auto bank = parseAnimBank(file, 20, {});
    ASSERT_TRUE(bank.ok()) << bank.error().message;
    EXPECT_EQ(bank.value().tracks[0].translationKeys[0], (Vec3{7, 8, 9}));
    EXPECT_EQ(bank.value().byteExtent, bankBytes.size());
}

TEST(AnimBank, ZeroOffsetMeansNoKeysWhateverTheCount) {
    // Both counts are nonzero but both offsets are 0, with 64 bytes the arrays could otherwise
    // point into.
    auto data = std::make_shared<const std::vector<std::uint8_t>>(handBank(5, 0, 4, 0, 64));
    // Even though the buffer is passed as a source, an offset of 0 leaves the track without one,
    // so positionKey falls back to zeros.
    auto bank = parseAnimBank(*data, 0, data);
    ASSERT_TRUE(bank.ok());
    const AnimTrack& track = bank.value().tracks[0];
    EXPECT_TRUE(track.translationKeys.empty());
    EXPECT_TRUE(track.rotationKeys.empty());
    EXPECT_FALSE(track.source);
    EXPECT_EQ(track.positionKey(0), (Vec3{0, 0, 0}));
    // Arrays at offset 0 take no space, so the extent stops at the table's end, 48, and ignores
    // the 64 trailing bytes.
    EXPECT_EQ(bank.value().byteExtent, 48u);
}

TEST(AnimBank, ExtentIsTheFurthestTableUsed) {
    // Key arrays inside the track table itself leave the extent at the table's end.
    auto inside = parse3da(handBank(1, 8, 0, 0, 0));
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(inside.value().byteExtent, 48u);
    // Rotations after translations: the rotations' end counts.
    auto bytes = handBank(1, 48, 1, 60, 40);
    auto both = parse3da(bytes);
    ASSERT_TRUE(both.ok());
    // Translations take bytes 48 to 60 and rotations 60 to 76. The last 12 of the 88 bytes lie
    // beyond every array and are not counted.
    EXPECT_EQ(both.value().byteExtent, 76u);
}

TEST(AnimBank, FindTrackTakesTheFirstOfAnId) {
    // Id 4 appears twice, and findTrack returns the first entry in table order; an absent id gives
    // nullptr.
    auto bank = parse3da(AnimBankBuilder().track(4, "first", {}).track(4, "second", {}).track(6, "x", {}).build());
    ASSERT_TRUE(bank.ok());
    ASSERT_NE(bank.value().findTrack(4), nullptr);
    EXPECT_EQ(bank.value().findTrack(4)->name, "first");
    EXPECT_EQ(bank.value().findTrack(5), nullptr);
}

// Past its declared keys a track with a source reads on into the bytes that follow its
// array, never past the buffer; a track without one reads zeros.
TEST(AnimBank, PositionKeyPastTheCount) {
    const auto bytes = AnimBankBuilder()
                           .track(1, "a", {{1, 1, 1}, {2, 2, 2}})
                           .track(2, "b", {{3, 3, 3}})
                           .trailer(ByteWriter().f32(4).f32(5).f32(6).zeros(11).take())
                           .build();
    // parseAnimBank with a shared buffer gives tracks with keys a source to read past them.
    // parse3da on the same bytes gives plain tracks that have none.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    auto withSource = parseAnimBank(*shared, 0, shared);
    auto without = parse3da(bytes);
    ASSERT_TRUE(withSource.ok() && without.ok());
    const AnimTrack& a = withSource.value().tracks[0];
    const AnimTrack& b = withSource.value().tracks[1];
    ASSERT_TRUE(a.source);
    // Track a's keys start at entry(2), the end of the two-entry table. Reading on from there runs
    // through b's key and then the trailer.
    EXPECT_EQ(a.sourceOffset, AnimBankBuilder::entry(2));

    struct Case {
        const AnimTrack* track;
        long index;
        Vec3 expected;
    };
    const AnimTrack& plain = without.value().tracks[0];
    // Past its two keys, a reads b's {3,3,3} and then the trailer's {4,5,6}. b reaches the trailer
    // at index 1, and at index 2 only 11 bytes remain, short of a 12-byte key, so it gets zeros.
    // Negative and LONG_MAX indices give zeros without overflowing the index × 12 byte offset.
    // plain has no source and stops at its two declared keys.
    const Case cases[] = {
        {&a, 1, {2, 2, 2}},   {&a, 2, {3, 3, 3}},       {&a, 3, {4, 5, 6}},
        {&b, 1, {4, 5, 6}},   {&b, 2, {0, 0, 0}},       {&b, 3, {0, 0, 0}},
        {&a, -1, {0, 0, 0}},  {&a, LONG_MAX, {0, 0, 0}}, {&plain, 2, {0, 0, 0}},
        {&plain, 1, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.track->positionKey(c.index), c.expected) << c.track->name << " key " << c.index;
    }
}

// The keys of a bank built from a tiny file that names one large array from many tracks
// would take far more memory than the file; such a bank is refused before decoding.
TEST(AnimBank, OverlappingArraysAreBoundedInMemory) {
    constexpr std::uint32_t kTracks = 300;
    constexpr std::uint32_t kKeys = 1u << 17;  // 1.5 MiB of keys, named by every track
    ByteWriter w;
    w.u32(1).u32(kTracks);
    // Each table entry is 40 bytes, so the shared key array starts at 8 + 40 × 300 = 12008.
    const std::uint32_t keysAt = 8 + 40 * kTracks;
    // All 300 tracks name the same 131072 keys at keysAt, so decoding them would mean 300 copies,
    // about 450 MiB, from a file of roughly 1.5 MiB.
    for (std::uint32_t i = 0; i < kTracks; ++i) w.u32(i).fixed("t", 20).u32(kKeys).u32(keysAt).u32(0).u32(0);
    w.zeros(12u * kKeys);
    auto bank = parse3da(w.data());
    ASSERT_FALSE(bank.ok());
    EXPECT_EQ(bank.error().message, "Animation bank: keys exceed the decoding limit");

    // The same file with a few tracks is fine.
    w.patchU32(4, 3);
    // Offset 4 holds the track count. With 3 tracks the copies total 4.5 MiB, which passes. The
    // later entries become unread bytes before keysAt, which stays in bounds.
    EXPECT_TRUE(parse3da(w.data()).ok());
}

}  // namespace
}  // namespace velmora::formats
