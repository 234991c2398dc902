/*
 * Checks parseWav against byte images built with ByteWriter. A well-formed file must yield its
 * format fields and a samples view that points into the input. Chunk layouts the parser must
 * accept are checked by where the samples start and how many there are. Each malformed or
 * cut-short image must fail with one fixed message. wavHead writes everything up to the end of the
 * format chunk, and the tests append chunks after it; cut and the patched lambda derive the bad
 * inputs from one 48-byte good file.
 */
#include "formats/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;

// RIFF header and a PCM format chunk of 16 bytes, or 18 with an extension size.
ByteWriter wavHead(std::uint16_t formatTag = 1, bool extension = false, std::uint16_t extensionSize = 0) {
    ByteWriter w;
    // The RIFF tag, its size, the WAVEfmt tags and the format size fill bytes 0 to 19, and the 16
    // format bytes fill 20 to 35. A data header after that puts the samples at 44. The RIFF size
    // is left 0, and the accepted cases show that the parser does not reject it.
    w.text("RIFF").u32(0).text("WAVEfmt ").u32(extension ? 18 : 16);
    w.u16(formatTag).u16(2).u32(22050).u32(88200).u16(4).u16(16);
    if (extension) w.u16(extensionSize);
    return w;
}

// Takes the vector by value, so resize shortens a copy; every call here shortens the file.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(Wav, ReadsTheFormatAndFindsTheSamples) {
    ByteWriter w = wavHead();
    // Six sample bytes come before four trailing bytes, so the samples view must end at the size
    // the data chunk gives, not at the end of the input.
    w.text("data").u32(6).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).text("tail");
    const auto bytes = w.take();
    auto r = parseWav(bytes);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Wav& wav = r.value();
    EXPECT_EQ(wav.formatTag, 1);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samplesPerSecond, 22050u);
    EXPECT_EQ(wav.bytesPerSecond, 88200u);
    EXPECT_EQ(wav.blockAlign, 4);
    EXPECT_EQ(wav.bitsPerSample, 16);
    EXPECT_EQ(wav.samples.data(), bytes.data() + 44);  // a view of the input, not a copy
    EXPECT_EQ(wav.samples.size(), 6u);
}

TEST(Wav, FollowsTheChunkRules) {
    // Each case gives the offset where the samples must start. For the odd chunk, 36 + 8 for the
    // LIST header + 3 for its payload + 8 for the data header gives 55, so no pad byte is skipped
    // after an odd size. For several chunks, 36 + 12 for fact + 8 for cue + 8 gives 64.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t samplesAt, samplesSize;
    } cases[] = {
        {"empty data chunk in 44 bytes", wavHead().text("data").u32(0).take(), 44, 0},
        {"18-byte format chunk", wavHead(1, true).text("data").u32(2).u16(0x7FFF).take(), 46, 2},
        {"odd chunk without pad byte",
         wavHead().text("LIST").u32(3).text("abc").text("data").u32(1).u8(9).take(), 55, 1},
        {"several chunks before the data",
         wavHead().text("fact").u32(4).u32(0).text("cue ").u32(0).text("data").u32(2).u16(0).take(), 64, 2},
        {"data chunk filling the file exactly", wavHead().text("data").u32(3).text("xyz").take(), 44, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = parseWav(c.bytes);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r.value().samples.data(), c.bytes.data() + c.samplesAt);
        EXPECT_EQ(r.value().samples.size(), c.samplesSize);
    }
}

TEST(Wav, ReportsEveryFailureWithTheGamesMessage) {
    // The good file is 48 bytes: the 36-byte head, a data header at 36 claiming 4 bytes, and those
    // 4 bytes. Each cut fails at the first read that runs short: 19 bytes is short of the 20-byte
    // RIFF header, 20 to 35 fall inside the format, 36 and 37 fail at the two bytes read after a
    // 16-byte format, and 43 falls inside the data header.
    const auto good = wavHead().text("data").u32(4).u32(0).take();
    // Writes the text over a copy of the good file at offset at, so the length stays 48 and only
    // the tags change.
    auto patched = [&](std::size_t at, std::string_view text) {
        ByteWriter w;
        return w.bytes(good).patch(at, text.data(), text.size()).take();
    };
    // wavHead(0) with nothing after it fails as a bad format rather than at the extension read, so
    // the format tag is checked first. A LIST size of 0xFFFFFFF8 plus its 8-byte header would wrap
    // to 0 in 32 bits, and the file must still be refused.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{}, "bad filesize !"},
        {cut(good, 19), "read error in header !"},
        {cut(good, 1), "read error in header !"},
        {patched(0, "RIFX"), "bad wav format !"},
        {patched(8, "WAVEFMT "), "bad wav format !"},
        {cut(good, 20), "read error in pcm header !"},
        {cut(good, 35), "read error in pcm header !"},
        {wavHead(3).text("data").u32(0).take(), "bad wav format !"},
        {wavHead(0).take(), "bad wav format !"},
        {cut(good, 36), "cant read dummy byte for extended header !"},
        {cut(good, 37), "cant read dummy byte for extended header !"},
        {cut(good, 43), "read error in data header !"},
        {wavHead(1, true).take(), "read error in data header !"},
        {wavHead(1, true).text("data").u8(0).take(), "read error in data header !"},
        {wavHead().text("data").u32(5).u32(0).take(), "read error in wave file !"},
        {wavHead().text("data").u32(0xFFFFFFFFu).take(), "read error in wave file !"},
        {wavHead().text("LIST").u32(5).u32(0).take(), "read error in data header !"},
        {wavHead().text("LIST").u32(0xFFFFFFF8u).u32(0).take(), "read error in data header !"},
        // No data chunk: the chunks run out.
        {wavHead().text("LIST").u32(2).u16(0).take(), "read error in data header !"},
        {wavHead().text("LIST").u32(2).u16(0).text("dat").take(), "read error in data header !"},
        // An extension size that is not empty is read as the start of the next chunk.
        {wavHead(1, true, 22).text("data").u32(0).take(), "read error in data header !"},
    };
    for (const auto& c : cases) {
        auto r = parseWav(c.bytes);
        // ASSERT_FALSE stops at the first accepted case; the loop has no SCOPED_TRACE, so the
        // message and byte count identify the case.
        ASSERT_FALSE(r.ok()) << c.message << " (" << c.bytes.size() << " bytes)";
        EXPECT_EQ(r.error().message, c.message) << c.bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace velmora::formats
