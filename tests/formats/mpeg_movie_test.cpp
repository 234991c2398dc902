#include "formats/mpeg_movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::formats {
namespace {

constexpr double kFrame = 1.0 / 25.0;

// An MPEG program stream made by the ffmpeg tool from its arguments (inputs and codecs).
std::vector<std::uint8_t> makeClip(const testkit::TempDir& dir, const std::string& arguments) {
    const auto path = dir.path() / "CLIP.MPG";
    const std::string cmd = std::string(VELMORA_FFMPEG_TOOL) + " -nostdin -loglevel error -y " + arguments +
                            " -f mpeg \"" + path.string() + "\"";
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "could not make the clip: " << cmd;
        return {};
    }
    return testkit::readFileBytes(path);
}

const char* const kColour = "-f lavfi -i color=c=0x2080C0:size=32x32:rate=25";
const char* const kSine = "-f lavfi -i sine=frequency=440:sample_rate=44100";

std::unique_ptr<MpegMovie> openClip(std::vector<std::uint8_t> bytes) {
    auto r = MpegMovie::open(std::move(bytes));
    if (!r.ok()) {
        ADD_FAILURE() << r.error().message;
        return nullptr;
    }
    return std::move(r).value();
}

bool alphaIsOpaque(const MpegMovie& m) {
    for (std::size_t i = 3; i < m.rgba().size(); i += 4) {
        if (m.rgba()[i] != 255) return false;
    }
    return true;
}

// Plays the movie to its end one frame time at a time, collecting its sound; each step
// must report a new picture exactly when one was converted.
void playToEnd(MpegMovie& m, std::vector<float>& audio) {
    for (int step = 0; step < 500 && !m.ended(); ++step) {
        const std::uint32_t before = m.framesDecoded();
        const bool reported = m.advance(kFrame);
        EXPECT_EQ(reported, m.framesDecoded() != before) << "step " << step;
        const auto block = m.takeAudio();
        audio.insert(audio.end(), block.begin(), block.end());
    }
}

TEST(MpegMovie, RefusesWhatIsNoMovie) {
    auto tooShort = MpegMovie::open(std::vector<std::uint8_t>(15, 0));
    ASSERT_FALSE(tooShort.ok());
    EXPECT_EQ(tooShort.error().message, "MPEG: file too short");

    const std::vector<std::vector<std::uint8_t>> inputs = {
        std::vector<std::uint8_t>(16, 0),
        std::vector<std::uint8_t>(4096, 0xFF),
        [] {
            std::vector<std::uint8_t> text(3000);
            for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>('a' + i % 26);
            return text;
        }(),
    };
    for (const auto& bytes : inputs) {
        auto r = MpegMovie::open(bytes);
        ASSERT_FALSE(r.ok()) << bytes.size();
        EXPECT_TRUE(r.error().message == "MPEG: unreadable stream" ||
                    r.error().message == "MPEG: no video sequence header")
            << r.error().message;
    }
}

// Sets every sequence header of an MPEG-2 stream (and its extension) to claim a picture of
// side x side pixels, as a damaged file may.
void claimPictureSize(std::vector<std::uint8_t>& bytes, unsigned side) {
    for (std::size_t i = 0; i + 10 < bytes.size(); ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
        if (bytes[i + 3] == 0xB3) {  // 12 bits of width, 12 of height
            const unsigned low = side & 0xFFF;
            bytes[i + 4] = static_cast<std::uint8_t>(low >> 4);
            bytes[i + 5] = static_cast<std::uint8_t>((low & 0xF) << 4 | low >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(low & 0xFF);
        } else if (bytes[i + 3] == 0xB5 && (bytes[i + 4] >> 4) == 1) {  // 2 more bits of each
            const unsigned high = (side >> 12) & 3;
            bytes[i + 5] = static_cast<std::uint8_t>((bytes[i + 5] & 0xFE) | (high >> 1));
            bytes[i + 6] = static_cast<std::uint8_t>((bytes[i + 6] & 0x1F) | (high & 1) << 7 | high << 5);
        }
    }
}

// The game's movies are MPEG-1. MPEG-2 video would let a damaged file claim pictures of
// up to 16383 x 16383 pixels (a gigabyte of RGBA and seconds of allocation), so it is
// refused like a stream without a sequence header, at any size.
TEST(MpegMovie, RefusesVideoThatIsNotMpeg1) {
    testkit::TempDir dir;
    const auto clip = makeClip(dir, std::string(kColour) + " -t 0.2 -c:v mpeg2video");
    ASSERT_FALSE(clip.empty());
    for (const unsigned side : {0u, 16000u}) {
        SCOPED_TRACE(side);
        auto bytes = clip;
        if (side != 0) claimPictureSize(bytes, side);
        auto r = MpegMovie::open(std::move(bytes));
        ASSERT_FALSE(r.ok()) << r.value()->width() << " x " << r.value()->height();
        EXPECT_EQ(r.error().message, "MPEG: no video sequence header");
    }
}

TEST(MpegMovie, DecodesPicturesAndSoundByElapsedTime) {
    testkit::TempDir dir;
    auto movie = openClip(makeClip(dir, std::string(kColour) + " " + kSine + " -t 0.4 -c:v mpeg1video -c:a mp2"));
    ASSERT_TRUE(movie);
    MpegMovie& m = *movie;
    EXPECT_EQ(m.width(), 32);
    EXPECT_EQ(m.height(), 32);
    EXPECT_DOUBLE_EQ(m.frameRate(), 25.0);
    EXPECT_EQ(m.sampleRate(), 44100);

    // Black with full alpha before the first picture; nothing moves for no time.
    ASSERT_EQ(m.rgba().size(), 32u * 32u * 4u);
    for (std::size_t i = 0; i < m.rgba().size(); ++i) ASSERT_EQ(m.rgba()[i], i % 4 == 3 ? 255 : 0) << i;
    EXPECT_FALSE(m.advance(0.0));
    EXPECT_FALSE(m.advance(-1.0));
    EXPECT_EQ(m.framesDecoded(), 0u);
    EXPECT_TRUE(m.takeAudio().empty());
    EXPECT_FALSE(m.ended());

    // Half a frame time brings the first picture; the second half brings none.
    EXPECT_TRUE(m.advance(kFrame / 2));
    EXPECT_EQ(m.framesDecoded(), 1u);
    EXPECT_FALSE(m.advance(kFrame / 2));
    EXPECT_EQ(m.framesDecoded(), 1u);
    EXPECT_TRUE(m.advance(kFrame / 2));
    EXPECT_EQ(m.framesDecoded(), 2u);

    const std::uint8_t* centre = m.rgba().data() + (16 * 32 + 16) * 4;
    EXPECT_NEAR(centre[0], 0x20, 6);
    EXPECT_NEAR(centre[1], 0x80, 6);
    EXPECT_NEAR(centre[2], 0xC0, 6);
    EXPECT_TRUE(alphaIsOpaque(m));

    std::vector<float> audio = m.takeAudio();
    EXPECT_TRUE(m.takeAudio().empty());
    playToEnd(m, audio);
    EXPECT_TRUE(m.ended());
    EXPECT_EQ(m.framesDecoded(), 10u);
    EXPECT_TRUE(alphaIsOpaque(m));

    // The mono tone comes out on both sides, for about the length of the clip.
    ASSERT_EQ(audio.size() % 2, 0u);
    const std::size_t frames = audio.size() / 2;
    EXPECT_GE(frames, static_cast<std::size_t>(0.35 * 44100));
    EXPECT_LE(frames, static_cast<std::size_t>(0.6 * 44100));
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(audio[2 * i], audio[2 * i + 1]) << i;
        peak = std::max(peak, std::fabs(audio[2 * i]));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);

    // The end is final.
    EXPECT_FALSE(m.advance(1.0));
    EXPECT_EQ(m.framesDecoded(), 10u);
    EXPECT_TRUE(m.takeAudio().empty());
}

TEST(MpegMovie, PlaysAMovieWithoutSoundSilently) {
    testkit::TempDir dir;
    auto movie = openClip(makeClip(dir, std::string(kColour) + " -t 0.4 -c:v mpeg1video"));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->sampleRate(), 0);
    std::vector<float> audio;
    playToEnd(*movie, audio);
    EXPECT_EQ(movie->framesDecoded(), 10u);
    EXPECT_TRUE(audio.empty());
    EXPECT_TRUE(movie->ended());
}

TEST(MpegMovie, FindsSoundThatStartsLateInTheFirstMebibyte) {
    testkit::TempDir dir;
    // Noise at a high rate pushes the first sound packet some hundred kilobytes in.
    auto bytes = makeClip(dir,
                          "-f lavfi -i 'nullsrc=size=320x240:rate=25,geq=random(1)*255:128:128' -itsoffset 0.5 " +
                              std::string(kSine) + " -t 0.8 -c:v mpeg1video -b:v 4M -c:a mp2");
    ASSERT_GT(bytes.size(), 300000u);
    auto movie = openClip(std::move(bytes));
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->width(), 320);
    EXPECT_EQ(movie->sampleRate(), 44100);
    std::vector<float> audio;
    playToEnd(*movie, audio);
    EXPECT_EQ(movie->framesDecoded(), 20u);
    EXPECT_FALSE(audio.empty());
}

}  // namespace
}  // namespace velmora::formats
