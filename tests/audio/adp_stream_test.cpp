/*
 * Tests AdpStream, which decodes the audio track of streams assembled by MorphStreamBuilder into
 * 16-bit samples. It covers the header and track limits, track selection, the output rate per
 * format, and IMA ADPCM for formats 0 and 1 with clamping. It also covers the filter formats 2 and
 * 3: predictor arithmetic, channel interleaving, blocks split across frames, and end and invalid
 * markers. Each test opens a stream over shared bytes with a Config and pulls samples through
 * decode with a byte budget. Apart from a truncated header, which open rejects, every error
 * surfaces from decode.
 */
#include "audio/adp_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/ima_tables.h"
#include "tests/support/morph_stream_builder.h"

namespace velmora::audio {
namespace {

using testkit::MorphStreamBuilder;

// The first field is the rate that formats 0, 1 and 4 report as outputRate in the rate test;
// formats 2 and 3 report 21600 whatever is configured.
constexpr AdpStream::Config kMusic{22050, 2, 30};
constexpr AdpStream::Config kVoice{22080, 1, 30};
// Asks for no particular track id; the stream then selects track index 0.
constexpr std::uint32_t kAnyTrack = 0xFFFFFFFF;

// Wraps the bytes in the shared const vector that open takes.
std::shared_ptr<const std::vector<std::uint8_t>> share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Reports open's error message as a test failure, then returns the opened stream.
AdpStream openOk(const std::vector<std::uint8_t>& bytes, AdpStream::Config config, std::uint32_t track = kAnyTrack) {
    auto r = AdpStream::open(share(bytes), config, track);
    EXPECT_TRUE(r.ok()) << r.error().message;
    return std::move(r).value();
}

// Decodes `bytes` and returns the samples written, or the error text.
struct Decoded {
    std::vector<std::int16_t> samples;
    std::string error;
};
// The budget is in bytes, so the buffer holds bytes / 2 samples plus 8 spare, all prefilled with
// 0x5A5A so writes past what decode reports would show. The returned byte count is halved into the
// sample count; on error the samples are empty and only the message is kept.
Decoded decode(AdpStream& stream, std::uint32_t bytes) {
    std::vector<std::int16_t> out(bytes / 2 + 8, 0x5A5A);
    auto r = stream.decode(out.data(), bytes);
    if (!r) return {{}, r.error().message};
    out.resize(r.value() / 2);
    return {out, {}};
}

// Everything a stream yields when pulled `chunk` bytes at a time, up to its end.
Decoded drain(AdpStream& stream, std::uint32_t chunk) {
    // Capped at 10000 calls so a stream that never ends cannot hang the test. The loop stops at
    // the first error, keeping the samples gathered so far, or at the first call that yields
    // nothing, which marks the end.
    Decoded all;
    for (int calls = 0; calls < 10000; ++calls) {
        Decoded piece = decode(stream, chunk);
        if (!piece.error.empty()) {
            all.error = piece.error;
            break;
        }
        if (piece.samples.empty()) break;
        all.samples.insert(all.samples.end(), piece.samples.begin(), piece.samples.end());
    }
    return all;
}

TEST(AdpTables, AreThePublishedImaTables) {
    // Pins the table length, a few step values, strictly rising steps and some index adjustments.
    EXPECT_EQ(kImaStepTable.size(), 89u);
    EXPECT_EQ(kImaStepTable[1], 8);
    EXPECT_EQ(kImaStepTable[44], 494);
    EXPECT_EQ(kImaStepTable[87], 29794);
    EXPECT_EQ(kImaStepTable[88], 32767);
    for (std::size_t i = 1; i < kImaStepTable.size(); ++i) EXPECT_GT(kImaStepTable[i], kImaStepTable[i - 1]) << i;
    EXPECT_EQ(kImaIndexTable[3], -1);
    EXPECT_EQ(kImaIndexTable[7], 8);
    EXPECT_EQ(kImaIndexTable[12], 2);
}

TEST(AdpStream, HeaderLimitsAndTruncation) {
    // Fewer than 16 bytes, or no bytes at all, fail already in open.
    EXPECT_EQ(AdpStream::open(share(std::vector<std::uint8_t>(15)), kMusic, kAnyTrack).error().message,
              "ADP stream: truncated header");
    EXPECT_EQ(AdpStream::open(nullptr, kMusic, kAnyTrack).error().message, "ADP stream: truncated header");

    // Exactly a header: nothing is left to decode, whatever the format.
    for (std::uint32_t format : {0u, 1u, 2u, 3u, 4u}) {
        MorphStreamBuilder b = MorphStreamBuilder::audioOnly(format, {}, 8);
        AdpStream s = openOk(b.build(), kVoice);
        Decoded d = decode(s, 64);
        EXPECT_EQ(d.error, "") << format;
        EXPECT_TRUE(d.samples.empty()) << format;
    }

    // Up to 200 vertices and 30 tracks are accepted, while 201 or 31 are refused. When both limits
    // are exceeded, the voice error is reported first.
    const struct {
        std::uint32_t vertices;
        std::size_t tracks;
        std::string error;
    } cases[] = {
        {200, 30, ""},
        {201, 0, "Game internal error : too much voices"},
        {0, 31, "Game internal error : too much tracks"},
        {201, 31, "Game internal error : too much voices"},
    };
    for (const auto& c : cases) {
        MorphStreamBuilder b;
        b.vertexCount = c.vertices;
        b.trackIds.assign(c.tracks, 3);
        b.audioBytesPerFrame = 1;
        b.frames.push_back({{}, {}, {}, {0x7F}});
        b.format = 1;
        AdpStream s = openOk(b.build(), kMusic);
        Decoded d = decode(s, 4);
        EXPECT_EQ(d.error, c.error) << c.vertices << " " << c.tracks;
        if (c.error.empty()) {
            // The one frame's byte 0x7F decodes in format 1 as the stereo pair 12, -12.
            EXPECT_EQ(d.samples, (std::vector<std::int16_t>{12, -12}));
        }
    }

    // Three track ids announced, two present.
    std::vector<std::uint8_t> ids = MorphStreamBuilder::audioOnly(1, {}, 1).build();
    // Header byte 12 is raised to announce three track ids where the bytes hold only two.
    ids[12] = 3;
    ids.insert(ids.end(), 8, 0);
    AdpStream truncatedIds = openOk(ids, kMusic);
    EXPECT_EQ(decode(truncatedIds, 4).error, "ADP stream: truncated track ids");

    // A frame whose track record runs past the end.
    MorphStreamBuilder cut;
    cut.format = 1;
    cut.trackIds = {9};
    cut.audioBytesPerFrame = 1;
    std::vector<std::uint8_t> bytes = cut.build();
    // Only 20 zero bytes follow the header, too few for the frame's track record.
    bytes.insert(bytes.end(), 20, 0);
    AdpStream truncatedFrame = openOk(bytes, kMusic);
    EXPECT_EQ(decode(truncatedFrame, 4).error, "ADP stream: truncated frame");
}

// Among the ids 5, 7 and 5, a request for 5 selects index 2, the last match; kAnyTrack selects
// index 0.
TEST(AdpStream, SelectsTheLastMatchingTrackElseTrackZero) {
    MorphStreamBuilder b;
    b.format = 1;
    b.trackIds = {5, 7, 5};
    b.audioBytesPerFrame = 1;
    b.selectedTrack = 2;
    b.frames.push_back({{}, {}, {}, {0x7F}});
    AdpStream five = openOk(b.build(), kMusic, 5);
    EXPECT_EQ(decode(five, 4).samples, (std::vector<std::int16_t>{12, -12}));
    EXPECT_EQ(five.selectedTrack(), 2u);

    b.selectedTrack = 0;
    AdpStream any = openOk(b.build(), kMusic, kAnyTrack);
    EXPECT_EQ(decode(any, 4).samples, (std::vector<std::int16_t>{12, -12}));
    EXPECT_EQ(any.selectedTrack(), 0u);
}

// Formats 0 and 1 give the configured rate, formats 2 and 3 give 21600 under either config, and
// format 4 gives kMusic's 22050.
TEST(AdpStream, OutputRateFollowsTheFormat) {
    const struct {
        std::uint32_t format;
        AdpStream::Config config;
        std::uint32_t rate;
    } cases[] = {
        {0, kVoice, 22080}, {1, kMusic, 22050}, {2, kVoice, 21600}, {3, kMusic, 21600}, {4, kMusic, 22050},
    };
    for (const auto& c : cases) {
        AdpStream s = openOk(MorphStreamBuilder::audioOnly(c.format, {{0}}, 1).build(), c.config);
        EXPECT_EQ(s.outputRate(), c.rate) << c.format;
    }
}

TEST(AdpStream, ImaStereoCodesAndIndexes) {
    // In format 1 each byte holds one code per channel. At index 0 the step is 7, so the 7 code
    // gives (7 x 7) >> 2 = 12, and the index moves up 8 to index 8. The third call finds the
    // single two-byte frame spent and returns nothing.
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(1, {{0x7F, 0x7F}}, 2).build(), kVoice);
    // Format 1 is stereo whatever was configured; 0x7 has no sign bit, 0xF has.
    EXPECT_EQ(decode(s, 4).samples, (std::vector<std::int16_t>{12, -12}));
    EXPECT_EQ(s.imaState().indexLeft, 8);
    EXPECT_EQ(s.imaState().indexRight, 8);
    // Step 16 at index 8: (16 x 7) >> 2 = 28.
    EXPECT_EQ(decode(s, 4).samples, (std::vector<std::int16_t>{40, -40}));
    EXPECT_EQ(decode(s, 4).samples, (std::vector<std::int16_t>{}));
}

TEST(AdpStream, ImaPredictorsAndIndexesClampAtTheirLimits) {
    // +7 codes on the left, -7 on the right, 64 frames: both run into their limits.
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(1, {std::vector<std::uint8_t>(64, 0x7F)}, 64).build(), kMusic);
    const Decoded d = decode(s, 256);
    ASSERT_EQ(d.samples.size(), 128u);
    EXPECT_EQ(d.samples[126], 32767);
    EXPECT_EQ(d.samples[127], -32768);
    EXPECT_EQ(s.imaState().indexLeft, 88);
    EXPECT_EQ(s.imaState().indexRight, 88);
}

// The vertex data and two track ids sit in front of the audio, so decode has to pass over them.
// Each mono sample is written twice, as a left-right pair, so two bytes holding four codes give
// eight values.
TEST(AdpStream, ImaMonoHoldsItsByteAcrossCallsAndRunsAcrossFrames) {
    MorphStreamBuilder b;
    b.format = 0;
    b.trackIds = {5, 7};
    b.vertexCount = 1;
    b.audioBytesPerFrame = 1;
    b.frames = {{{}, {}, {}, {0x7F}}, {{}, {}, {}, {0x08}}};
    const std::vector<std::uint8_t> bytes = b.build();

    AdpStream whole = openOk(bytes, kVoice);
    // 0x7: +12 (index 8); 0xF: -28 (index 16); 0x0 and 0x8 add nothing.
    const std::vector<std::int16_t> expected{12, 12, -16, -16, -16, -16, -16, -16};
    EXPECT_EQ(decode(whole, 64).samples, expected);
    EXPECT_EQ(decode(whole, 64).samples, std::vector<std::int16_t>{});

    AdpStream pieces = openOk(bytes, kVoice);
    // A 4-byte budget takes one pair per call, so the byte whose high nibble is still unused must
    // carry over to the next call. The later 12-byte budget takes three pairs and crosses the
    // frame boundary mid-byte.
    EXPECT_EQ(drain(pieces, 4).samples, expected);

    // After reset the stream restarts from its first frame with fresh predictors, yielding the
    // same samples.
    pieces.reset();
    EXPECT_EQ(drain(pieces, 12).samples, expected);
}

TEST(AdpStream, NeverWritesMoreThanAskedForWholeFrames) {
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(1, {{0x7F, 0x7F}}, 2).build(), kMusic);
    std::vector<std::int16_t> out(4, 0x5A5A);
    // A 6-byte budget fits only one whole 4-byte stereo pair. Four bytes are written, and the last
    // two samples keep their fill.
    auto r = s.decode(out.data(), 6);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), 4u);
    EXPECT_EQ(out, (std::vector<std::int16_t>{12, -12, 0x5A5A, 0x5A5A}));
}

TEST(AdpStream, FilterMonoSamples) {
    // Filter 2 (115, -52), shift 12; low nibble first.
    std::vector<std::uint8_t> block{0x2C, 0x71};
    block.resize(16, 0);
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(2, {block}, 16).build(), kVoice);
    // 1; 7 + 115/64 = 8; (115 x 8 - 52)/64 = 13; (115 x 13 - 52 x 8)/64 = 16.
    EXPECT_EQ(decode(s, 16).samples, (std::vector<std::int16_t>{1, 1, 8, 8, 13, 13, 16, 16}));

    // Filter 4, shift 0: the history keeps the unclamped sums.
    std::vector<std::uint8_t> loud{0x40, 0x77, 0x08};
    loud.resize(16, 0);
    AdpStream l = openOk(MorphStreamBuilder::audioOnly(2, {loud}, 16).build(), kVoice);
    // 28672; 28672 + 122 x 28672 / 64 = 83328; -32768 + (122 x 83328 - 60 x 28672) / 64 = 99196.
    EXPECT_EQ(decode(l, 12).samples, (std::vector<std::int16_t>{28672, 28672, 32767, 32767, 32767, 32767}));
}

TEST(AdpStream, FilterPredictionTruncatesTowardZero) {
    // Filter 1 (60, 0), shift 12: -8 first (low nibble 8), then zeros; each prediction is
    // negative and no multiple of 64: -480/64 = -7.5, -420/64 = -6.5625, -360/64 = -5.625.
    std::vector<std::uint8_t> block{0x1C, 0x08};
    block.resize(16, 0);
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(2, {block}, 16).build(), kVoice);
    EXPECT_EQ(decode(s, 16).samples, (std::vector<std::int16_t>{-8, -8, -7, -7, -6, -6, -5, -5}));
}

TEST(AdpStream, FilterStereoAlternatesChannelBytes) {
    // Each channel has its own header byte, 0x0C for filter 0 and shift 12. Data bytes then
    // alternate left and right: 0x21 gives the left samples 1 and 2, and 0x43 the right samples 3
    // and 4. The output interleaves them as 1, 3, 2, 4, and in 0x87 the 8 code reads as -8.
    std::vector<std::uint8_t> block{0x0C, 0x0C, 0x21, 0x43, 0x65, 0x87};
    block.resize(32, 0);
    AdpStream s = openOk(MorphStreamBuilder::audioOnly(3, {block}, 32).build(), kVoice);
    EXPECT_EQ(decode(s, 16).samples, (std::vector<std::int16_t>{1, 3, 2, 4, 5, 7, 6, -8}));
}

TEST(AdpStream, FilterBlockSplitAcrossFramesDecodesAsContiguous) {
    std::vector<std::uint8_t> audio{0x3B, 0x71, 0x12, 0x34, 0x9A, 0xF0, 0x0F, 0x55,
                                    0xA5, 0x5A, 0x77, 0x88, 0x19, 0x91, 0x2E, 0xE2};
    AdpStream contiguous = openOk(MorphStreamBuilder::audioOnly(2, {audio}, 16).build(), kVoice);
    // The same 16 bytes are sliced into four 4-byte frames. Filter state and the position within
    // the block must carry across frame boundaries for both streams to match.
    std::vector<std::vector<std::uint8_t>> slices;
    for (std::size_t i = 0; i < audio.size(); i += 4) slices.emplace_back(audio.begin() + i, audio.begin() + i + 4);
    AdpStream split = openOk(MorphStreamBuilder::audioOnly(2, slices, 4).build(), kVoice);

    Decoded a = drain(contiguous, 4096);
    Decoded b = drain(split, 4096);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(b.error, "");
    EXPECT_EQ(a.samples.size(), 2u * 29);  // the budget leaves the last high nibble out
    EXPECT_EQ(a.samples, b.samples);
}

TEST(AdpStream, FilterEndMarkerAndInvalidFilter) {
    // A header byte of 0x80 marks the final block and yields the error text.
    AdpStream marker = openOk(MorphStreamBuilder::audioOnly(2, {{0x80, 0, 0, 0}}, 4).build(), kVoice);
    EXPECT_EQ(decode(marker, 16).error, "ADP stream: final block (the original loops forever)");

    // A whole block, then the marker: the call that reaches the marker delivers nothing.
    std::vector<std::uint8_t> audio(16, 0x11);
    audio[0] = 0x0C;
    audio.push_back(0x80);
    audio.resize(32, 0);
    // The first block is a 0x0C header and fifteen 0x11 bytes, giving 30 codes and so 60 values,
    // that is 120 bytes. After reset a budget of exactly that size delivers the block, and only
    // the next call meets the marker.
    AdpStream ending = openOk(MorphStreamBuilder::audioOnly(2, {audio}, 32).build(), kVoice);
    EXPECT_EQ(decode(ending, 4096).error, "ADP stream: final block (the original loops forever)");
    ending.reset();
    EXPECT_EQ(decode(ending, 120).samples.size(), 60u);
    EXPECT_EQ(decode(ending, 4).error, "ADP stream: final block (the original loops forever)");

    // The high nibbles of 0x50 and 0x7F give filter numbers 5 and 7, beyond the 0 to 4 used above,
    // and both are rejected.
    for (std::uint8_t header : {0x50, 0x7F}) {
        AdpStream invalid = openOk(MorphStreamBuilder::audioOnly(3, {{header, 0, 0, 0}}, 4).build(), kVoice);
        EXPECT_EQ(decode(invalid, 16).error, "ADP stream: invalid filter") << int(header);
    }
}

}  // namespace
}  // namespace velmora::audio
