/*
 * Exercises GameAudio's streamed music and voices, its volume, fade and attenuation stepping,
 * suspend and resume, and its traffic, interface and footstep sounds, each against a fresh
 * temporary game directory. The fixture builds GameFiles over that directory and hands it to
 * GameAudio, so each test writes files with dir.write before calling the method that reads them.
 * Played audio is checked by rendering frames from audio.soundDevice, and device state through its
 * buffer and voice counts and per-voice records. Load failures are not thrown but appended to
 * audio.errors, which the tests match by prefix or whole text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/effects/game_audio.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_builder.h"

namespace velmora::game {
namespace {

using testkit::MorphStreamBuilder;
using Samples = std::vector<std::int16_t>;
using Vec3 = std::array<float, 3>;

// A one-channel 16-bit WAV of two samples, used wherever a test only needs a loadable sound file.
std::vector<std::uint8_t> loudWav() { return testkit::wavFile(1, 22050, 16, {0x20, 0x4E, 0x20, 0x4E}); }

// Member order matters: dir must exist before files takes its path, and files must exist before
// audio is built over it.
class GameAudioStreams : public ::testing::Test {
protected:
    Samples render(std::uint32_t frames) {
        // Pre-filled with 0x5A5A so that a sample the device leaves unwritten shows up instead of
        // matching an expected zero; the buffer holds two interleaved channels per frame.
        Samples out(2 * frames, 0x5A5A);
        audio.soundDevice.render(out.data(), frames);
        return out;
    }
    // Runs count volume updates with the same tick length and levels and false as the last
    // argument, for tests that only check the state afterwards.
    void steps(int count, float t, std::int32_t speech, std::int32_t music, std::int32_t effects) {
        for (int i = 0; i < count; ++i) audio.updateVolumes(t, speech, music, effects, false);
    }

    testkit::TempDir dir;
    GameFiles files{dir.path()};
    GameAudio audio{files};
};

// Stereo IMA: 0x7F decodes to (12, -12), then (40, -40).
std::vector<std::uint8_t> musicTrack() { return MorphStreamBuilder::audioOnly(1, {{0x7F, 0x7F}}, 2).build(); }

// Track 5 takes a buffer, while tracks 0 and 1 return false, free it and reset musicTrack to -1,
// leaving no buffer at all. A missing file and a ten-byte file also fail, each adding one error
// that names the track with a backslash path.
TEST_F(GameAudioStreams, TrackNumbersBelowTwoOnlyStopTheMusic) {
    dir.write("TRACKS/5.ADP", musicTrack());
    ASSERT_TRUE(audio.playMusicTrack(5, 0));
    EXPECT_EQ(audio.musicTrack, 5);
    for (std::int32_t track : {0, 1}) {
        // The second argument alternates between 1 and 0, so the music is shown to stop under both
        // fade settings.
        EXPECT_FALSE(audio.playMusicTrack(track, 1 - track));
        EXPECT_EQ(audio.musicBuffer, GameAudio::kNoBuffer);
        EXPECT_EQ(audio.musicTrack, -1);
    }
    EXPECT_EQ(audio.soundDevice.bufferCount(), 0u);
    EXPECT_FALSE(audio.musicPlaying());

    EXPECT_FALSE(audio.playMusicTrack(7, 0));
    ASSERT_EQ(audio.errors.size(), 1u);
    EXPECT_EQ(audio.errors[0].rfind("Audio: TRACKS\\7.ADP: Game files: ", 0), 0u) << audio.errors[0];

    dir.write("TRACKS/8.ADP", std::vector<std::uint8_t>(10, 0));
    EXPECT_FALSE(audio.playMusicTrack(8, 0));
    ASSERT_EQ(audio.errors.size(), 2u);
    EXPECT_EQ(audio.errors[1], "Audio: TRACKS\\8.ADP: ADP stream: truncated header");
}

// With fade on, the volume starts at -10000 and the first render is silent. Each full tick takes
// 109226 off the fade level, which starts at 100 << 16 = 6553600. After 59 ticks 109226 × 59 =
// 6444334 has gone, so 109266 remains, just over one level. The 60th tick brings it to 0, where it
// stays, and musicTrackFade is cleared.
TEST_F(GameAudioStreams, AFadingTrackStartsSilentAndReachesItsLevelAfterSixtyTicks) {
    dir.write("TRACKS/5.ADP", musicTrack());
    ASSERT_TRUE(audio.playMusicTrack(5, 1));
    EXPECT_TRUE(audio.musicPlaying());
    EXPECT_EQ(audio.musicVolume, -10000);
    EXPECT_EQ(render(1), (Samples{0, 0}));

    std::vector<std::int32_t> volumes;
    for (int i = 0; i < 61; ++i) {
        audio.updateVolumes(1.0f, 0, 0, 0, false);
        volumes.push_back(audio.musicVolume);
    }
    EXPECT_EQ(volumes[0], -9800);   // 6553600 - 109226 = 98.3 levels
    EXPECT_EQ(volumes[58], -100);   // one level left after 59 ticks
    EXPECT_EQ(volumes[59], 0);
    EXPECT_EQ(volumes[60], 0);
    EXPECT_EQ(audio.musicTrackFade, 0);
    // The looping track restarts its stream at the end of its data.
    EXPECT_EQ(render(3), (Samples{40, -40, 12, -12, 40, -40}));
}

// Music level 30 gives -3000. On each tick the volume is computed before the attenuation moves one
// step toward its target, so with target 10 the first reading is still -3000. The value -4000
// first appears on the eleventh tick and then holds.
TEST_F(GameAudioStreams, AttenuationMovesOneLevelPerTickAfterTheVolume) {
    steps(1, 1.0f, 0, 30, 0);
    EXPECT_EQ(audio.musicVolume, -3000);
    audio.musicAttenuationTarget = 10;
    std::vector<std::int32_t> volumes;
    for (int i = 0; i < 13; ++i) {
        audio.updateVolumes(1.0f, 0, 30, 0, false);
        volumes.push_back(audio.musicVolume);
    }
    EXPECT_EQ(volumes, (std::vector<std::int32_t>{-3000, -3100, -3200, -3300, -3400, -3500, -3600, -3700, -3800, -3900,
                                                   -4000, -4000, -4000}));
    // Half ticks carry over.
    audio.musicAttenuationTarget = 0;
    // Two half ticks add up to one step: after the first the attenuation is still 10, and after
    // the second it has moved to 9 toward the new target 0.
    steps(1, 0.5f, 0, 30, 0);
    EXPECT_EQ(audio.musicAttenuation, 10);
    steps(1, 0.5f, 0, 30, 0);
    EXPECT_EQ(audio.musicAttenuation, 9);
}

// fadeMusicTo(50, 30) sets the step to (50 << 16) / 30 = 3276800 / 30 = 109226 after truncation.
// Thirty ticks reach 30 × 109226 = 3276780, just under 50 << 16, so the volume uses level 49 and
// reads -4900. The next tick clamps the level to 50 << 16, clears the step and gives -5000.
TEST_F(GameAudioStreams, FadeToALevel) {
    audio.fadeMusicTo(50, 30);
    EXPECT_EQ(audio.musicFadeStep, 109226);
    steps(30, 1.0f, 0, 0, 0);
    EXPECT_EQ(audio.musicFadeLevel, 3276780);
    EXPECT_EQ(audio.musicVolume, -4900);
    steps(1, 1.0f, 0, 0, 0);
    EXPECT_EQ(audio.musicFadeLevel, 50 << 16);
    EXPECT_EQ(audio.musicFadeStep, 0);
    EXPECT_EQ(audio.musicVolume, -5000);
    steps(1, 0.0f, 0, 0, 0);  // paused steps hold the fade
    EXPECT_EQ(audio.musicFadeLevel, 50 << 16);

    // Without ticks only the target moves; the next music update drops a level above it...
    audio.fadeMusicTo(0, 0);
    // A zero duration sets no step, so any change to the level comes from the next update alone.
    EXPECT_EQ(audio.musicFadeStep, 0);
    audio.updateVolumes(1.0f, 0, 0, 0, true);
    EXPECT_EQ(audio.musicFadeLevel, 0);
    // ...and leaves one below it.
    audio.fadeMusicTo(20, 0);
    audio.updateVolumes(1.0f, 0, 0, 0, true);
    EXPECT_EQ(audio.musicFadeLevel, 0);
}

// Each row feeds speech, music and effects levels and gives the expected speech volume, music
// volume and device voice volume. Within range a level n maps to -100 × n, as in 40 → -4000 and 7
// → -700, and levels above 100 clamp to -10000.
TEST_F(GameAudioStreams, LevelsBecomeVolumes) {
    const struct {
        std::int32_t speech;
        std::int32_t music;
        std::int32_t effects;
        std::int32_t speechVolume;
        std::int32_t musicVolume;
        std::int32_t voiceVolume;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {40, 100, 7, -4000, -10000, -700},
        {-1, -1, -1, -10000, -10000, 0},  // negative speech and music are silent, negative effects loudest
        {101, 250, 101, -10000, -10000, -10000},
    };
    for (const auto& c : cases) {
        audio.updateVolumes(1.0f, c.speech, c.music, c.effects, false);
        EXPECT_EQ(audio.speechVolume, c.speechVolume) << c.speech;
        EXPECT_EQ(audio.musicVolume, c.musicVolume) << c.music;
        EXPECT_EQ(audio.soundDevice.voiceVolume(), c.voiceVolume) << c.effects;
    }
}

// The voice file holds one mono chunk, and its decoded samples are rendered on both channels. The
// voice plays at its own buffer frequency of 22080 rather than at a device-wide rate. Once it
// ends, its buffer stays allocated until stopVoice frees it. While the device is suspended, a
// newly started voice is held silent, and after a later suspend it carries on from where it
// stopped.
TEST_F(GameAudioStreams, VoicesStreamAtTheirOwnRateAndWaitWhileSuspended) {
    // Mono IMA: 0x7F gives 12 then -16 on both channels.
    dir.write("MORPH/hello.3dm", MorphStreamBuilder::audioOnly(0, {{0x7F, 0x08}}, 2).build());
    // A tick of 0.0 sets every volume from level 0 without advancing any fade.
    audio.updateVolumes(0.0f, 0, 0, 0, false);
    audio.startVoice("MORPH\\hello.3dm");
    ASSERT_NE(audio.speechBuffer, GameAudio::kNoBuffer);
    EXPECT_TRUE(audio.voicePlaying());
    EXPECT_EQ(audio.soundDevice.frequency(audio.speechBuffer), 22080u);
    EXPECT_EQ(render(2), (Samples{12, 12, -16, -16}));
    // Rendering past the two decoded samples ends the voice.
    render(4);
    EXPECT_FALSE(audio.voicePlaying());  // ended, still allocated
    EXPECT_EQ(audio.soundDevice.bufferCount(), 1u);
    audio.stopVoice();
    EXPECT_EQ(audio.soundDevice.bufferCount(), 0u);

    audio.suspend();
    // A forward-slash path opens the same file as the backslash one used above.
    audio.startVoice("MORPH/hello.3dm");
    EXPECT_FALSE(audio.soundDevice.isPlaying(audio.speechBuffer));
    EXPECT_EQ(render(1), (Samples{0, 0}));
    audio.resume();
    EXPECT_TRUE(audio.soundDevice.isPlaying(audio.speechBuffer));
    EXPECT_EQ(render(1), (Samples{12, 12}));
    audio.resume();  // not suspended: nothing happens
    audio.suspend();
    // Suspending twice and then resuming once is enough to play again, so suspends do not nest.
    audio.suspend();
    EXPECT_EQ(render(1), (Samples{0, 0}));
    audio.resume();
    EXPECT_EQ(render(1), (Samples{-16, -16}));  // resumed where it stopped

    EXPECT_TRUE(audio.errors.empty());
    // A missing voice file gives no buffer and, unlike a malformed one, adds no error.
    audio.startVoice("MORPH\\missing.3dm");
    EXPECT_EQ(audio.speechBuffer, GameAudio::kNoBuffer);
    EXPECT_TRUE(audio.errors.empty());
    dir.write("MORPH/bad.3dm", std::vector<std::uint8_t>(10, 0));
    audio.startVoice("MORPH\\bad.3dm");
    ASSERT_EQ(audio.errors.size(), 1u);
    // The error shows the path with forward slashes even though the request used backslashes.
    EXPECT_EQ(audio.errors[0], "Audio: MORPH/bad.3dm: ADP stream: truncated header");
}

// The traffic voice started by endFrame is paused by suspend and restarted by resume. Music
// started while suspended gets a buffer but stays silent until resume.
TEST_F(GameAudioStreams, SuspendPausesVoicesAndHoldsNewMusic) {
    dir.write("TRACKS/5.ADP", musicTrack());
    dir.write("SOUNDS/sliderm01.wav", loudWav());
    audio.loadTrafficSound();
    int voice = -1;
    // voice is an in/out slot index, where -1 means none, and 77 becomes the voice's owner token.
    audio.updateTrafficSound(voice, {0, 0, 10}, {1, 0, 0}, 0, true, 1, 77);
    audio.endFrame(std::nullopt, std::nullopt, 1);  // starts the pending voice
    ASSERT_TRUE(audio.soundDevice.voiceState(voice).playing);

    audio.suspend();
    EXPECT_FALSE(audio.soundDevice.voiceState(voice).playing);
    ASSERT_TRUE(audio.playMusicTrack(5, 0));
    EXPECT_FALSE(audio.soundDevice.isPlaying(audio.musicBuffer));
    audio.resume();
    EXPECT_TRUE(audio.soundDevice.isPlaying(audio.musicBuffer));
    EXPECT_TRUE(audio.soundDevice.voiceState(voice).playing);
}

// Without the WAV, loading reports one error and updateTrafficSound starts nothing. Once the file
// is loaded, a nearby car gets voice 0, marked start-pending and looping, with owner token 77,
// distances 39 and 586, and a velocity of speed 5 scaled by 30/256. Reloading 200 times keeps a
// single buffer and frees the voices tied to the first one.
TEST_F(GameAudioStreams, TrafficSoundReloadReleasesThePreviousBufferAndItsVoices) {
    audio.loadTrafficSound();
    ASSERT_EQ(audio.errors.size(), 1u);
    EXPECT_EQ(audio.errors[0].rfind("Audio: SOUNDS/sliderm01.wav: Game files: ", 0), 0u) << audio.errors[0];
    int voice = -1;
    audio.updateTrafficSound(voice, {0, 0, 10}, {1, 0, 0}, 5, false, 1, 77);
    EXPECT_EQ(voice, -1);  // nothing loaded

    dir.write("SOUNDS/sliderm01.wav", loudWav());
    audio.loadTrafficSound();
    const std::uint16_t first = audio.trafficBuffer;
    audio.updateTrafficSound(voice, {0, 0, 10}, {1, 0, 0}, 5, false, 1, 77);
    ASSERT_EQ(voice, 0);
    const audio::SoundDevice::VoiceRecord started = audio.soundDevice.voice(0);
    EXPECT_EQ(started.flags, audio::SoundDevice::kStartPending | audio::SoundDevice::kLoop);
    EXPECT_EQ(started.ownerToken, 77u);
    EXPECT_EQ(started.params.minDistance, 39.0f);
    EXPECT_EQ(started.params.maxDistance, 586.0f);
    // 5 × 30 / 256 = 0.5859375, placed on the x axis along the given direction {1, 0, 0}.
    EXPECT_FLOAT_EQ(started.params.velocity[0], 5.0f * 30.0f / 256.0f);

    for (int i = 0; i < 200; ++i) audio.loadTrafficSound();
    EXPECT_EQ(audio.soundDevice.bufferCount(), 1u);
    EXPECT_NE(audio.trafficBuffer, GameAudio::kNoBuffer);
    // After the reloads, no voice is left that has both the first buffer and token 77.
    EXPECT_EQ(audio.soundDevice.findVoice(first, 77), -1);
    EXPECT_EQ(audio.soundDevice.activeVoiceCount(), 0u);
}

// The range checks are strict. A voice starts only when closer than 585 and stops only when beyond
// 585. At exactly 585 a playing voice keeps going and takes the new position. With the sixth
// argument true, its velocity reads zero.
TEST_F(GameAudioStreams, TrafficVoicesStartAndStopJustInsideTheirRange) {
    dir.write("SOUNDS/sliderm01.wav", loudWav());
    audio.loadTrafficSound();
    int voice = -1;
    audio.updateTrafficSound(voice, {585, 0, 0}, {1, 0, 0}, 5, false, 1, 3);
    EXPECT_EQ(voice, -1);  // exactly 585: no start
    audio.updateTrafficSound(voice, {584, 0, 0}, {1, 0, 0}, 5, false, 1, 3);
    ASSERT_EQ(voice, 0);
    audio.updateTrafficSound(voice, {585, 0, 0}, {1, 0, 0}, 5, true, 1, 3);
    EXPECT_EQ(voice, 0);  // exactly 585: no stop, new params
    EXPECT_EQ(audio.soundDevice.voice(0).params.position[0], 585.0f);
    EXPECT_EQ(audio.soundDevice.voice(0).params.velocity, (Vec3{0, 0, 0}));
    audio.updateTrafficSound(voice, {586, 0, 0}, {1, 0, 0}, 5, false, 0, 3);
    EXPECT_EQ(voice, -1);
    EXPECT_EQ(audio.soundDevice.activeVoiceCount(), 0u);
}

// The name table has two rows for id 1, and the later one, "beep", is used, which is the only one
// of the two that exists on disk. Id 7 has no row at all. Loading the ids in order puts id 1 into
// record 0 and reports id 2's missing file, while id 0 ends up in record 1 and record 2 stays
// unloaded.
TEST_F(GameAudioStreams, InterfaceSoundsByTheLastTableRowOfTheirId) {
    static constexpr ui::UiSoundName kTable[] = {{0, "click"}, {1, "old"}, {1, "beep"}, {2, "gone"}};
    audio.uiSoundNames = kTable;
    dir.write("I2D/sounds/click.wav", loudWav());
    dir.write("I2D/sounds/beep.wav", loudWav());

    const std::array<std::int32_t, 12> ids{1, 7, 2, -1, 0, -1, -1, -1, -1, -1, -1, -1};
    audio.loadUiSounds(ids);
    ASSERT_EQ(audio.errors.size(), 1u);  // id 7 has no name: skipped silently
    EXPECT_EQ(audio.errors[0].rfind("Audio: I2D/sounds/gone.wav: Game files: ", 0), 0u) << audio.errors[0];
    EXPECT_EQ(audio.uiSounds[0].id, 1);
    EXPECT_TRUE(audio.uiSounds[0].loaded);
    EXPECT_EQ(audio.uiSounds[1].id, 0);
    EXPECT_FALSE(audio.uiSounds[2].loaded);
    EXPECT_EQ(audio.soundDevice.bufferCount(), 2u);

    audio.playUiSound(1);
    // Id 5 has no record, so only id 1 starts a voice, and that voice is not positioned.
    audio.playUiSound(5);
    EXPECT_EQ(audio.soundDevice.activeVoiceCount(), 1u);
    EXPECT_EQ(audio.soundDevice.voice(0).flags, audio::SoundDevice::kStartPending | audio::SoundDevice::kNotPositioned);

    // Freeing resets each record to id -1 and kNoBuffer and releases both buffers.
    audio.freeUiSounds(ids);
    EXPECT_EQ(audio.soundDevice.bufferCount(), 0u);
    EXPECT_EQ(audio.uiSounds[0].id, -1);
    EXPECT_EQ(audio.uiSounds[0].handle, GameAudio::kNoBuffer);

    // Every record taken: further ids are skipped.
    const std::array<std::int32_t, 12> twelve{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each load of twelve ids takes twelve new records for the same id. Eleven loads ask for 132
    // records, but the buffer count stops at 128, and the skipped ids add no error.
    for (int i = 0; i < 11; ++i) audio.loadUiSounds(twelve);
    EXPECT_EQ(audio.soundDevice.bufferCount(), 128u);
    EXPECT_EQ(audio.errors.size(), 1u);
}

// The global bank's table maps id 9 to the step sound. walk's float values are step times whose
// sign marks a loud step, and its short values are sound ids. A step plays only when its time is
// in [start, end) and it can reach the given position. Loud steps reach 1170 and normal ones 586,
// so at 1000 only the loud step at 0.5 plays.
TEST_F(GameAudioStreams, FootstepsSoundWithinTheirWindowAndReach) {
    const auto bytes = testkit::ScxBuilder().wavTable({{"step", 9}}, {loudWav()}).build();
    dir.write("SCPTDATA/G.SCX", bytes);
    audio.loadSceneSounds(GameAudio::kGlobalBank, "G.SCX", formats::parseScx(bytes).value());

    formats::AniAnimation walk;
    walk.floatValues = {-0.5f, 0.5f};  // a loud step, then a normal one
    walk.shortValues = {9, 9};
    audio.playFootsteps(&walk, 0.0f, 1.0f, {1000, 0, 0});
    ASSERT_EQ(audio.soundDevice.activeVoiceCount(), 1u);
    const audio::SoundDevice::VoiceRecord loud = audio.soundDevice.voice(0);
    // Loud steps use distances 390 and 1170, while normal steps use 78 and 586.
    EXPECT_EQ(loud.params.minDistance, 390.0f);
    EXPECT_EQ(loud.params.maxDistance, 1170.0f);
    EXPECT_EQ(loud.ownerToken, GameAudio::kFootstepToken);
    EXPECT_EQ(loud.flags, audio::SoundDevice::kStartPending);

    // Freeing the voice lets the next call's voices start again from slot 0.
    audio.soundDevice.freeVoice(0);
    audio.playFootsteps(&walk, 0.5f, 1.0f, {300, 0, 0});  // both steps, within 390
    ASSERT_EQ(audio.soundDevice.activeVoiceCount(), 2u);
    EXPECT_EQ(audio.soundDevice.voice(0).params.minDistance, 390.0f);
    EXPECT_EQ(audio.soundDevice.voice(1).params.minDistance, 78.0f);
    EXPECT_EQ(audio.soundDevice.voice(1).params.maxDistance, 586.0f);
    audio.soundDevice.freeVoice(0);
    audio.soundDevice.freeVoice(1);
    // Further calls play nothing: the step at 0.5 falls at the end of the window, 0.6 to 1.0 holds
    // no step, a null animation is ignored, and id 0xFFFF names no sound.
    audio.playFootsteps(&walk, 0.25f, 0.5f, {0, 0, 0});  // the window's end is excluded
    audio.playFootsteps(&walk, 0.6f, 1.0f, {0, 0, 0});
    audio.playFootsteps(nullptr, 0.0f, 1.0f, {0, 0, 0});
    walk.shortValues = {0xFFFF, 0xFFFF};
    audio.playFootsteps(&walk, 0.0f, 1.0f, {0, 0, 0});
    EXPECT_EQ(audio.soundDevice.activeVoiceCount(), 0u);
}

// The first endFrame starts pending voices and, since both vectors are given, moves the device
// listener and stores the position as previousListenerPosition. When the second vector is absent,
// the listener and the stored position keep their earlier values.
TEST_F(GameAudioStreams, EndFrameUpdatesVoicesThenTheListener) {
    dir.write("SOUNDS/sliderm01.wav", loudWav());
    audio.loadTrafficSound();
    int voice = -1;
    audio.updateTrafficSound(voice, {0, 0, 10}, {1, 0, 0}, 5, false, 1, 1);
    audio.endFrame(Vec3{10, 0, 0}, Vec3{10, 0, 5}, 0.0f);
    EXPECT_TRUE(audio.soundDevice.voiceState(voice).playing);
    EXPECT_EQ(audio.soundDevice.listenerPosition(), (Vec3{10, 0, 0}));
    EXPECT_EQ(audio.previousListenerPosition, (Vec3{10, 0, 0}));
    audio.endFrame(Vec3{20, 0, 0}, std::nullopt, 1.0f);
    EXPECT_EQ(audio.soundDevice.listenerPosition(), (Vec3{10, 0, 0}));
    EXPECT_EQ(audio.previousListenerPosition, (Vec3{10, 0, 0}));
}

}  // namespace
}  // namespace velmora::game
