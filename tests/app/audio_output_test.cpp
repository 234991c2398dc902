/*
 * Tests the audio output and the command-line sound test without a sound card, through SDL's dummy
 * driver or its disk driver writing to a file in a temporary folder. The fixture's driver hints
 * must be set before an output opens, and teardown quits SDL's audio and resets both hints so the
 * next test picks its own driver. The sound-test cases check the exit status, the exact log lines
 * and, for the disk driver, that the captured bytes are loud.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/audio_output.h"
#include "app/sound_test.h"
#include "tests/app/log_capture.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_builder.h"

namespace velmora::debug {
namespace {

// A loud 16-bit mono square wave.
std::vector<std::uint8_t> loudWav(std::uint32_t frames, std::uint16_t bits = 16) {
    std::vector<std::uint8_t> samples;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The square wave flips sign every 20 frames: frame 25 gives (25 / 20) % 2 = 1, so +12000.
        const std::int16_t v = (i / 20) % 2 ? 12000 : -12000;
        // Each sample takes bits / 8 bytes, alternating low and high byte by b % 2, so 16 bits is
        // little-endian and a 24-bit sample repeats its low byte as the third.
        for (std::uint16_t b = 0; b < bits / 8; ++b) samples.push_back(std::uint8_t(std::uint16_t(v) >> (8 * (b % 2))));
    }
    // Mono at 22050 Hz; 4410 frames of 16 bits make the 8820 bytes logged by the capture test.
    return testkit::wavFile(1, 22050, bits, samples);
}

// SDL's audio without a sound card: the dummy driver, or the disk driver writing to a file.
class AudioFixture : public ::testing::Test {
protected:
    void useDriver(const char* driver, const std::filesystem::path& capture = {}) {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, driver);
        // The disk driver's output file is set only when a capture path is given.
        if (!capture.empty()) SDL_SetHint("SDL_AUDIO_DISK_OUTPUT_FILE", capture.c_str());
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        SDL_ResetHint("SDL_AUDIO_DISK_OUTPUT_FILE");
    }
    testkit::TempDir dir;
};

TEST_F(AudioFixture, RequestsRenderWholeFramesOnly) {
    audio::SoundDevice mixer;
    AudioOutput out;
    out.mixer = &mixer;
    // As the expectations show, a request counts bytes of 16-bit samples and is cut to whole
    // samples: 6 gives 4 bytes and 2 samples; 3, 0 and negative counts give 0.
    EXPECT_EQ(out.renderRequest(6), 4);
    EXPECT_EQ(out.samples.size(), 2u);
    EXPECT_EQ(out.renderRequest(3), 0);
    EXPECT_EQ(out.renderRequest(0), 0);
    EXPECT_EQ(out.renderRequest(-8), 0);
    EXPECT_EQ(out.renderRequest(4096), 4096);
    EXPECT_EQ(out.samples.size(), 2048u);
    out.mixer = nullptr;
    // Without a mixer nothing is rendered.
    EXPECT_EQ(out.renderRequest(4096), 0);
}

TEST_F(AudioFixture, OpensTwiceAndClosesCleanly) {
    useDriver("dummy");
    audio::SoundDevice mixer;
    AudioOutput out;
    ASSERT_TRUE(out.open(mixer)) << SDL_GetError();
    SDL_AudioStream* first = out.stream;
    // Opening an output that is already open must still succeed and leave it with a stream.
    ASSERT_TRUE(out.open(mixer)) << SDL_GetError();
    EXPECT_NE(out.stream, nullptr);
    (void)first;
    out.close();
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.mixer, nullptr);
    EXPECT_EQ(out.renderRequest(400), 0) << "a closed output no longer reaches the mixer";
    out.close();  // closing twice does nothing
}

TEST_F(AudioFixture, NoDeviceIsAWarning) {
    testkit::LogCapture log;
    useDriver("no-such-driver");
    audio::SoundDevice mixer;
    AudioOutput out;
    // An unknown driver makes open fail with a warning rather than an error, leaving no mixer
    // attached.
    EXPECT_FALSE(out.open(mixer));
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.mixer, nullptr);
    EXPECT_TRUE(log.contains("warning|Audio: "));
}

TEST(SoundTestKind, ClassifiesOnTheLowerCaseName) {
    struct Case {
        std::string name;
        PlayKind kind;
        std::uint32_t rate;
        std::uint32_t channels;
    };
    // Per these cases, any .wav name with a stem is played as a WAV, while a bare ".wav" falls to
    // the voice default; .adp is music only directly under tracks, and a .3dm is a voice stream.
    const Case cases[] = {
        {"SOUNDS/BELL.WAV", PlayKind::Wav, 0, 0},   {"a.wav", PlayKind::Wav, 0, 0},
        {".wav", PlayKind::Voice, 22080, 1},        {"TRACKS\\5.ADP", PlayKind::Music, 22050, 2},
        {"tracks/1.adp", PlayKind::Music, 22050, 2}, {"MORPH\\hello.3dm", PlayKind::Voice, 22080, 1},
        {"music/tracks1.adp", PlayKind::Voice, 22080, 1},
    };
    for (const Case& c : cases) {
        const PlayFormat f = classifyPlayFile(c.name);
        EXPECT_EQ(f.kind, c.kind) << c.name;
        EXPECT_EQ(f.outputRate, c.rate) << c.name;
        EXPECT_EQ(f.channels, c.channels) << c.name;
    }
}

TEST_F(AudioFixture, SoundTestPlaysAWavIntoTheCapture) {
    testkit::LogCapture log;
    const auto capture = dir.path() / "capture.raw";
    useDriver("disk", capture);
    dir.write("game/SOUNDS/BELL.WAV", loudWav(4410));
    GameFiles files;
    files.root = dir.path() / "game";
    EXPECT_EQ(runSoundTest(files, "sounds/bell.wav", false), 0);
    EXPECT_EQ(log.count("info", "Play: sounds/bell.wav: PCM 22050 Hz, 1 channel(s), 16 bits, 8820 bytes"), 1);
    EXPECT_FALSE(log.contains("nothing could be played"));
    std::ifstream in(capture, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "the disk driver wrote nothing";
    int loud = 0;
    // The capture is read back as little-endian 16-bit samples; over 1000 of them beyond ±1000
    // show the wave reached the device.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::int16_t v = std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        if (v > 1000 || v < -1000) ++loud;
    }
    EXPECT_GT(loud, 1000) << "the captured output is silent";
}

TEST_F(AudioFixture, SoundTestFailuresEndWithStatusOne) {
    testkit::LogCapture log;
    useDriver("dummy");
    // A RIFF header cut short, so that parsing fails.
    dir.write("game/SOUNDS/BAD.WAV", std::string_view("RIFF...."));
    GameFiles files;
    files.root = dir.path() / "game";
    EXPECT_EQ(runSoundTest(files, "SOUNDS/missing.wav", false), 1);
    EXPECT_EQ(log.count("error", "Play: SOUNDS/missing.wav: Game files: not found: SOUNDS/missing.wav"), 1);
    EXPECT_EQ(runSoundTest(files, "SOUNDS/BAD.WAV", false), 1);
    EXPECT_TRUE(log.contains("error|Play: SOUNDS/BAD.WAV: "));
    // A path that climbs out of the game folder is refused before any file is read.
    EXPECT_EQ(runSoundTest(files, "../outside.wav", false), 1);
    EXPECT_TRUE(log.contains("error|Play: ../outside.wav: Game files: path not allowed"));
}

TEST_F(AudioFixture, SoundTestWarnsWhenNothingCouldBePlayed) {
    testkit::LogCapture log;
    useDriver("dummy");
    dir.write("game/odd.wav", loudWav(100, 24));  // 24-bit PCM: the mixer takes no such sound
    GameFiles files;
    files.root = dir.path() / "game";
    // A sound the mixer cannot take still ends with status 0, with a warning instead of an error.
    EXPECT_EQ(runSoundTest(files, "odd.wav", false), 0);
    EXPECT_EQ(log.count("warning", "Play: odd.wav: nothing could be played"), 1);
}

TEST_F(AudioFixture, SoundTestPlaysAVoiceStreamToItsEnd) {
    testkit::LogCapture log;
    useDriver("dummy");
    // A voice-only stream for the sound test to play to its end.
    dir.write("game/MORPH/hello.3dm", testkit::MorphStreamBuilder::audioOnly(0, {{0x7F, 0x08}, {0x7F, 0x08}}, 2).build());
    GameFiles files;
    files.root = dir.path() / "game";
    EXPECT_EQ(runSoundTest(files, "MORPH/hello.3dm", false), 0);
    EXPECT_EQ(log.count("info", "Play: MORPH/hello.3dm: voice stream, mode 0, 22080 Hz output"), 1);
}

}  // namespace
}  // namespace velmora::debug
