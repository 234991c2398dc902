/*
 * Renders through SoundDevice and compares the exact interleaved 16-bit left/right samples it
 * writes at a 22050 Hz output rate. It covers plain Pcm buffers, decoded AdpStream streams and 3D
 * voices. Buffers are made from packed Pcm and played with a loop flag and a rewind flag, then
 * mixed with volume and pan gains, interpolation between source frames, rounding and clamping.
 * Voices follow their own order: playSound3D only queues a start, update3DVoices carries it out
 * and applies the position, and a later update frees a finished voice. The distance law with the
 * 3D mode off and the spatializer gain with it on are checked case by case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "audio/sound_device.h"
#include "tests/support/morph_stream_builder.h"

namespace velmora::audio {
namespace {

using testkit::MorphStreamBuilder;
using Samples = std::vector<std::int16_t>;

// Packs signed values into the byte layout a 16-bit Pcm carries, low byte first and then high
// byte: 20000 (0x4E20) becomes 0x20, 0x4E, and -1 becomes 0xFF, 0xFF. Values stay in the order
// given, so the stereo cases pass left, right pairs.
SoundDevice::Pcm pcm16(std::uint16_t channels, std::uint32_t rate, const Samples& values) {
    SoundDevice::Pcm pcm{channels, 16, rate, {}};
    for (std::int16_t v : values) {
        pcm.samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
        pcm.samples.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    return pcm;
}

Samples render(SoundDevice& device, std::uint32_t frames) {
    // The non-zero fill lets an expected run of zeros prove that render wrote every one of the 2 ×
    // frames interleaved samples and left none untouched.
    Samples out(2 * frames, 0x5A5A);
    device.render(out.data(), frames);
    return out;
}

// The same value on both channels, frame by frame.
Samples both(const Samples& mono) {
    Samples out;
    for (std::int16_t v : mono) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

// Wraps one audio chunk in a built audio-only stream of the given format and opens it as an
// AdpStream, which the tests then hand to createStream.
AdpStream openStream(std::uint32_t format, const std::vector<std::uint8_t>& audio) {
    auto bytes = MorphStreamBuilder::audioOnly(format, {audio}, static_cast<std::uint32_t>(audio.size())).build();
    auto r = AdpStream::open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), {22050, 2, 30},
                             0xFFFFFFFF);
    EXPECT_TRUE(r.ok());
    return std::move(r).value();
}

// With no buffers the device still writes the whole output: 3 frames give 6 zeros in place of the
// fill.
TEST(SoundDeviceMix, EmptyDeviceRendersSilence) {
    SoundDevice device;
    EXPECT_EQ(render(device, 3), Samples(6, 0));
}

TEST(SoundDeviceMix, EightBitMonoAtHalfRateInterpolatesAndStopsAtItsEnd) {
    SoundDevice device;
    // (byte - 128) x 256: 0, 1024, -2048.
    const std::uint16_t h = device.createBuffer(SoundDevice::Pcm{1, 8, 11025, {128, 132, 120}});
    ASSERT_TRUE(device.play(h, false, true));
    // The last frame is held against itself; the frame after the end stops the buffer.
    EXPECT_EQ(render(device, 8), both({0, 512, 1024, -512, -2048, -2048, 0, 0}));
    EXPECT_FALSE(device.isPlaying(h));
    // A finished non-looping buffer adds nothing to later renders.
    EXPECT_EQ(render(device, 2), Samples(4, 0));

    ASSERT_TRUE(device.play(h, true, true));
    // Looping: the last frame leads into frame 0, and the position wraps.
    EXPECT_EQ(render(device, 8), both({0, 512, 1024, -512, -2048, -1024, 0, 512}));
    EXPECT_TRUE(device.isPlaying(h));

    // stop keeps the position; play without rewind goes on from it.
    ASSERT_TRUE(device.stop(h));
    // While stopped the buffer is silent, but its position stays at 1.0.
    EXPECT_EQ(render(device, 1), Samples(2, 0));
    ASSERT_TRUE(device.play(h, true, false));
    // Going on from 1.0 gives frame 1 (1024), then the midpoint at 1.5 toward frame 2 (-512).
    EXPECT_EQ(render(device, 2), both({1024, -512}));
}

// Volume and pan are attenuations in hundredths of a decibel. -2000 scales 20000 to 2000 (factor
// 0.1), and -1000 gives 20000 × 10^-0.5 ≈ 6324.6, rounded to 6325. Pan attenuates only the
// opposite side and adds to the volume there. With volume -1000 and pan +1000 the left is down
// 2000 (giving 2000) and the right only 1000 (giving 6325).
TEST(SoundDeviceMix, VolumeAndPanGains) {
    const struct {
        std::int32_t volume;
        std::int32_t pan;
        std::int16_t left;
        std::int16_t right;
    } cases[] = {
        {0, 0, 20000, 20000},     {-2000, 0, 2000, 2000},  {0, -2000, 20000, 2000},
        {0, 2000, 2000, 20000},   {-1000, 1000, 2000, 6325}, {-10000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SoundDevice device;
        const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {20000, 20000}));
        ASSERT_TRUE(device.setVolume(h, c.volume));
        ASSERT_TRUE(device.setPan(h, c.pan));
        device.play(h, true, true);
        // The streamed volume and pan name the failing case in the test output.
        EXPECT_EQ(render(device, 2), (Samples{c.left, c.right, c.left, c.right})) << c.volume << " " << c.pan;
    }

    // Full left is not exact silence on the right: 10^-5 of the gain remains.
    SoundDevice device;
    // The Buffer is built by hand and mixed directly, so the float sum can be read before it is
    // rounded to 16 bits.
    SoundDevice::Buffer buffer;
    buffer.sound = std::make_shared<const SoundDevice::Pcm>(pcm16(1, 22050, {20000, 20000}));
    buffer.pan = -10000;
    buffer.playing = true;
    std::vector<float> accumulator(2, 0.0f);
    // mixBuffer adds one frame into the interleaved left/right accumulator. Full left keeps the
    // left at 20000 and leaves the right at 20000 × 10^-5 = 0.2. The 16-bit output rounds that to
    // 0, as in the -10000 volume case above.
    device.mixBuffer(buffer, accumulator, 1);
    EXPECT_EQ(accumulator[0], 20000.0f);
    EXPECT_NEAR(accumulator[1], 0.2f, 1e-6f);
    EXPECT_GT(accumulator[1], 0.0f);
}

TEST(SoundDeviceMix, RoundsHalvesAwayFromZeroAndClamps) {
    SoundDevice device;
    // This stereo sound plays at half rate, so output frame 1 lies halfway between (0, 0) and (1,
    // -1). That gives (0.5, -0.5), which rounds away from zero to (1, -1).
    const std::uint16_t half = device.createBuffer(pcm16(2, 11025, {0, 0, 1, -1}));
    device.play(half, false, true);
    EXPECT_EQ(render(device, 2), (Samples{0, 0, 1, -1}));

    SoundDevice loud;
    for (int i = 0; i < 2; ++i) {
        // Two looping buffers of (30000, -30000) sum to (60000, -60000), which clamps to the
        // 16-bit limits.
        const std::uint16_t h = loud.createBuffer(pcm16(2, 22050, {30000, -30000}));
        loud.play(h, true, true);
    }
    EXPECT_EQ(render(loud, 1), (Samples{32767, -32768}));
}

// Volume is accepted only from -10000 to 0, pan -10000 is accepted and 10001 refused, and
// frequency must be 0 or lie from 100 to 100000.
TEST(SoundDeviceMix, SettersCheckTheirRanges) {
    SoundDevice device;
    const std::uint16_t h = device.createBuffer(pcm16(1, 11025, {0, 0}));
    const struct {
        // Each captureless lambda converts to a plain function pointer. The int64 value carries
        // both the signed volume and pan values and the unsigned frequencies in one table.
        bool (*set)(SoundDevice&, std::uint16_t, std::int64_t);
        std::int64_t value;
        bool accepted;
    } cases[] = {
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setVolume(x, std::int32_t(v)); }, 1, false},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setVolume(x, std::int32_t(v)); }, -10001, false},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setVolume(x, std::int32_t(v)); }, -10000, true},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setPan(x, std::int32_t(v)); }, 10001, false},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setPan(x, std::int32_t(v)); }, -10000, true},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setFrequency(x, std::uint32_t(v)); }, 99, false},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setFrequency(x, std::uint32_t(v)); }, 100001, false},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setFrequency(x, std::uint32_t(v)); }, 100000, true},
        {[](SoundDevice& d, std::uint16_t x, std::int64_t v) { return d.setFrequency(x, std::uint32_t(v)); }, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.set(device, h, c.value), c.accepted) << c.value;
        // Only handle 0 exists, since it is the first buffer created, so every setter refuses 7
        // and 0xFFFF.
        EXPECT_FALSE(c.set(device, 7, c.value));
        EXPECT_FALSE(c.set(device, 0xFFFF, c.value));
    }
    // The table's last accepted call set 0, so this reads back what that setting reports.
    EXPECT_EQ(device.frequency(h), 11025u);  // 0: the sound's own rate
    ASSERT_TRUE(device.setFrequency(h, 300));
    EXPECT_EQ(device.frequency(h), 300u);
    // An unknown handle reads as frequency 0.
    EXPECT_EQ(device.frequency(9), 0u);
}

TEST(SoundDeviceMix, DurationOfPlainSoundsOnly) {
    SoundDevice device;
    const std::uint16_t second = device.createBuffer(pcm16(1, 22050, Samples(22050 + 21, 0)));
    const std::uint16_t stereo8 = device.createBuffer(SoundDevice::Pcm{2, 8, 1000, std::vector<std::uint8_t>(7, 128)});
    const std::uint16_t stream = device.createStream(openStream(1, {0x7F}), false);
    // 22050 + 21 frames at 22050 Hz last about 1000.95 ms, reported as 1000, so the result is
    // truncated.
    EXPECT_EQ(device.durationMs(second), 1000u);
    // 7 bytes of 8-bit stereo hold 3.5 frames; at 1000 Hz that is reported as 3 ms.
    EXPECT_EQ(device.durationMs(stereo8), 3u);
    // Streams and unknown handles both report 0.
    EXPECT_EQ(device.durationMs(stream), 0u);
    EXPECT_EQ(device.durationMs(100), 0u);
}

TEST(SoundDeviceMix, StreamsPlayTheirDecodedAudioAndEnd) {
    SoundDevice device;
    const std::uint16_t h = device.createStream(openStream(1, {0x7F, 0x7F}), false);
    ASSERT_NE(h, SoundDevice::kNoBuffer);
    EXPECT_FALSE(device.isPlaying(h));
    device.play(h, true, true);
    // Two input bytes decode to two stereo frames here. Once they are used up, the stream outputs
    // silence.
    EXPECT_EQ(render(device, 4), (Samples{12, -12, 40, -40, 0, 0, 0, 0}));
    EXPECT_TRUE(device.streamEnded(h));
    EXPECT_TRUE(device.isPlaying(h));  // playing but silent until stopped
    // 8 bytes are two stereo frames of two 16-bit samples each.
    EXPECT_EQ(device.streamPlayedBytes(h), 8u);
    // Rewinding does not restart the decoder.
    device.play(h, true, true);
    EXPECT_EQ(render(device, 2), Samples(4, 0));

    SoundDevice slow;
    const std::uint16_t s = slow.createStream(openStream(1, {0x7F, 0x7F}), false);
    slow.setFrequency(s, 11025);
    slow.play(s, false, true);
    // At 11025 Hz each decoded frame is repeated for two output frames, not interpolated as plain
    // buffers are: no midpoint 26 appears between 12 and 40.
    EXPECT_EQ(render(slow, 4), (Samples{12, -12, 12, -12, 40, -40, 40, -40}));
    // Slowing the stream does not change the count of played bytes.
    EXPECT_EQ(slow.streamPlayedBytes(s), 8u);
}

TEST(SoundDeviceMix, LoopingStreamsRestartWhenTheirDataRunsOutButNotAtAnEndMarker) {
    SoundDevice device;
    const std::uint16_t ima = device.createStream(openStream(1, {0x7F, 0x7F}), true);
    device.play(ima, true, true);
    // With the loop flag given to createStream, the two decoded frames repeat with no gap, and
    // output frame five is frame one again.
    EXPECT_EQ(render(device, 5), (Samples{12, -12, 40, -40, 12, -12, 40, -40, 12, -12}));
    // A loop that restarts is not counted as an end.
    EXPECT_FALSE(device.streamEnded(ima));

    // A filter stream whose data runs out restarts from its first sample.
    std::vector<std::uint8_t> block{0x0C, 0x0C, 0x21, 0x43, 0x65, 0x87};
    block.resize(32, 0x11);
    SoundDevice filter;
    const std::uint16_t f = filter.createStream(openStream(3, block), true);
    // Setting the stream to the output rate maps each decoded frame to one output frame, so the
    // pass length can be counted in samples.
    filter.setFrequency(f, 22050);
    filter.play(f, true, true);
    const Samples out = render(filter, 30);
    // 3 output bytes per input byte of budget: 96 bytes, 24 frames, per pass.
    EXPECT_EQ(Samples(out.begin(), out.begin() + 8), (Samples{1, 3, 2, 4, 5, 7, 6, -8}));
    // 24 frames per pass are 48 interleaved samples, so the second pass starts at sample 48 and
    // matches the first eight.
    EXPECT_EQ(Samples(out.begin() + 48, out.begin() + 56), (Samples{1, 3, 2, 4, 5, 7, 6, -8}));

    // One that reaches an end marker fails its decode and so ends, looping or not.
    std::vector<std::uint8_t> marked = block;
    marked.push_back(0x80);
    marked.resize(64, 0);
    SoundDevice ending;
    const std::uint16_t e = ending.createStream(openStream(3, marked), true);
    ending.play(e, true, true);
    // Not even the block before the marker is heard: the first four frames are already silent.
    EXPECT_EQ(render(ending, 4), Samples(8, 0));
    EXPECT_TRUE(ending.streamEnded(e));
}

TEST(SoundDeviceVoices, StartAtTheNextUpdateAndAreFreedAfterTheyFinish) {
    SoundDevice device;
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {1000, 1000, 1000, 1000}));
    // Voices are handed out in index order 0 to 15, and the seventeenth request gets -1.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(device.playSound3D(h, false, std::nullopt, 0), i);
    EXPECT_EQ(device.playSound3D(h, false, std::nullopt, 0), -1);
    // Only voice 0 is left, so the renders below hear one voice.
    for (int i = 1; i < 16; ++i) device.freeVoice(i);

    EXPECT_EQ(render(device, 1), Samples(2, 0));  // pending
    // 0 means no attenuation. Further down, 20 gives volume -2000 and 10 gives -1000.
    device.setAllVoiceVolume(0);
    device.update3DVoices();
    EXPECT_TRUE(device.voiceState(0).playing);
    EXPECT_EQ(render(device, 2), both({1000, 1000}));
    // The four-frame sound ends after two more frames, and the output is silent after that.
    EXPECT_EQ(render(device, 4), both({1000, 1000, 0, 0}));
    // A finished voice stays engaged but not playing until an update reclaims it.
    SoundDevice::VoiceState finished = device.voiceState(0);
    EXPECT_TRUE(finished.engaged);
    EXPECT_FALSE(finished.playing);
    EXPECT_EQ(device.findVoice(h, 0), 0);  // still held until the next update
    // This update frees the finished voice and clears its flags.
    device.update3DVoices();
    EXPECT_FALSE(device.voiceState(0).engaged);
    EXPECT_EQ(device.voiceState(0).flags, 0u);
    EXPECT_EQ(device.activeVoiceCount(), 0u);
}

TEST(SoundDeviceVoices, PauseResumeAndVoiceVolume) {
    SoundDevice device;
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {1000, 1000}));
    // The voice loops, is unpositioned, and has owner 9.
    const int v = device.playSound3D(h, true, std::nullopt, 9);
    device.update3DVoices();
    device.pauseAllVoices();
    // The update cleared the start-pending flag, so only kLoop and kNotPositioned remain, plus the
    // kPaused that the pause adds.
    EXPECT_EQ(device.voiceState(v).flags, SoundDevice::kLoop | SoundDevice::kNotPositioned | SoundDevice::kPaused);
    device.update3DVoices();
    EXPECT_TRUE(device.voiceState(v).engaged);  // a paused voice is kept
    // A paused voice adds nothing to the mix.
    EXPECT_EQ(render(device, 1), Samples(2, 0));

    device.setAllVoiceVolume(250);  // counts as 100
    // Each unit of setAllVoiceVolume is -100, and values above 100 are taken as 100, the full
    // -10000.
    EXPECT_EQ(device.voiceVolume(), -10000);
    device.setAllVoiceVolume(20);
    device.resumeAllVoices();
    const SoundDevice::VoiceState resumed = device.voiceState(v);
    EXPECT_TRUE(resumed.playing);
    // 20 × -100 = -2000, a factor of 0.1, so a sample of 1000 renders as 100.
    EXPECT_EQ(resumed.volume, -2000);
    // Resuming removes only kPaused.
    EXPECT_EQ(resumed.flags, SoundDevice::kLoop | SoundDevice::kNotPositioned);
    EXPECT_EQ(render(device, 1), both({100}));
}

TEST(SoundDeviceVoices, ReleasingABufferFreesItsVoices) {
    SoundDevice device;
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {1, 2}));
    const std::uint16_t other = device.createBuffer(pcm16(1, 22050, {1, 2}));
    device.playSound3D(h, false, std::nullopt, 4);
    device.playSound3D(other, false, std::nullopt, 4);
    // Voices 0 and 2 play h, with owners 4 and 5; voice 1 plays other.
    device.playSound3D(h, true, std::nullopt, 5);
    ASSERT_TRUE(device.releaseBuffer(h));
    EXPECT_EQ(device.findVoice(h, 4), -1);
    EXPECT_EQ(device.findVoice(h, 5), -1);
    // The voice of other stays at index 1: freeing h's voices does not move the rest.
    EXPECT_EQ(device.findVoice(other, 4), 1);
    EXPECT_EQ(device.activeVoiceCount(), 1u);
    // A released handle is unknown, so a second release fails.
    EXPECT_FALSE(device.releaseBuffer(h));
    // releaseVoicesOf frees the voices of a buffer while the buffer itself stays created.
    device.releaseVoicesOf(other);
    EXPECT_EQ(device.activeVoiceCount(), 0u);
}

// A positioned voice with the 3D mode off: started, then placed by one more update.
SoundDevice::VoiceState placedWithoutMode3d(const SoundDevice::Voice3dParams& params) {
    SoundDevice device;
    device.set3dMode(false);
    // 10 gives a base volume of -1000, and the distance cases below build on it.
    device.setAllVoiceVolume(10);
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {0, 0}));
    const int v = device.playSound3D(h, true, params, 1);
    device.update3DVoices();
    // The second update applies the position to volume, pan and frequency.
    device.update3DVoices();
    return device.voiceState(v);
}

// Volume starts at the base -1000 and adds a front/back term of up to ±1000, following how far
// ahead the voice lies, which is absent inside the minimum. It then subtracts a distance term that
// is zero at the minimum; with a minimum of 0 a voice straight ahead or behind loses half of 10000
// × (d / max)^2, such as 0.5 × 2500 at 50 of 100. The result is floored at -10000 and capped at 0.
// Pan is 4000 times the sideways share of the distance: 30 of 50 gives 2400.
TEST(SoundDeviceVoices, DistanceLawWithTheModeOff) {
    // A NaN coordinate leaves neither distance nor direction computable.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::array<float, 3> position;
        float minDistance;
        float maxDistance;
        std::int32_t volume;
        std::int32_t pan;
    } cases[] = {
        {{0, 0, 5}, 10, 100, -1000, 0},          // inside the minimum: no front/back term
        {{0, 0, 10}, 10, 100, 0, 0},             // at the minimum: +1000 ahead
        {{0, 0, -10}, 10, 100, -2000, 0},        // and -1000 behind
        {{10, 0, 0}, 10, 100, -1000, 4000},      // to the side
        {{0, 0, 50}, 0, 100, -1250, 0},          // 1000 - 0.5 x 2500
        {{0, 0, -100}, 0, 100, -7000, 0},        // -1000 - 0.5 x 10000
        {{0, 0, 200}, 0, 100, -10000, 0},        // floored
        {{30, 0, 40}, 0, 100, -2200, 2400},      // 800 - 0.5 x 1.6 x 2500
        {{0, 0, 10}, 10, 10, 0, 0},              // equal distances, at the minimum
        {{0, 0, 20}, 10, 10, -10000, 0},         // equal distances, beyond it
        {{kNaN, 0, 0}, 10, 100, -1000, 0},       // nothing computable: settings kept
    };
    for (const auto& c : cases) {
        const SoundDevice::VoiceState s = placedWithoutMode3d({c.position, {}, c.minDistance, c.maxDistance});
        EXPECT_EQ(s.volume, c.volume) << c.position[0] << " " << c.position[2] << " " << c.maxDistance;
        EXPECT_EQ(s.pan, c.pan) << c.position[0] << " " << c.position[2];
        if (!std::isnan(c.position[0])) EXPECT_EQ(s.frequency, 22049u);
    }
}

TEST(SoundDeviceVoices, DopplerFromTheChangeOfDistance) {
    SoundDevice device;
    device.set3dMode(false);
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {0, 0}));
    const int v = device.playSound3D(h, true, SoundDevice::Voice3dParams{{0, 0, 100}, {}, 10, 1000}, 0);
    device.update3DVoices();
    // The first update starts the voice and records the distance 100, which the next update
    // compares against.
    EXPECT_EQ(device.voiceState(v).frequency, 22049u);
    EXPECT_EQ(device.voiceState(v).previousDistance, 100.0f);
    device.setVoice3dParams(v, {{0, 0, 90}, {}, 10, 1000});
    device.update3DVoices();
    // Moving 10 units closer between updates raises the frequency above the unmoved 22049.
    EXPECT_EQ(device.voiceState(v).frequency, 22563u);
    device.update3DVoices();
    // With no further change of distance, the shift is gone.
    EXPECT_EQ(device.voiceState(v).frequency, 22049u);
}

// This device never calls set3dMode(false). The gain is the minimum distance over the distance,
// held at 1 inside the minimum and at min / max beyond the maximum, and the far side is halved
// again. At 20 units with minimum 10 that gives 20000 × 0.5 = 10000 near and 5000 far; beyond 100
// it gives 20000 × 10 / 100 = 2000.
TEST(SoundDeviceVoices, SpatializerWithTheModeOn) {
    const struct {
        std::array<float, 3> position;
        std::int16_t left;
        std::int16_t right;
    } cases[] = {
        {{0, 0, 5}, 20000, 20000},   // inside the minimum: full gain
        {{20, 0, 0}, 5000, 10000},   // twice the minimum, hard right: gain 0.5, left halved
        {{-20, 0, 0}, 10000, 5000},  // hard left
        {{0, 0, 200}, 2000, 2000},   // beyond the maximum: min / max
    };
    for (const auto& c : cases) {
        SoundDevice device;
        const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {20000, 20000}));
        device.playSound3D(h, true, SoundDevice::Voice3dParams{c.position, {}, 10, 100}, 0);
        device.update3DVoices();
        EXPECT_EQ(render(device, 1), (Samples{c.left, c.right})) << c.position[0] << " " << c.position[2];
        device.set3dMode(false);
        device.set3dMode(true);
        EXPECT_EQ(render(device, 1), (Samples{20000, 20000}));  // switching resets gain and side
    }

    SoundDevice device;
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {20000, 20000}));
    device.playSound3D(h, true, SoundDevice::Voice3dParams{{std::numeric_limits<float>::infinity(), 0, 0}, {}, 10, 100}, 0);
    device.update3DVoices();
    // An infinite distance drives the gain, 10 / distance, to 0, so both sides are silent.
    EXPECT_EQ(render(device, 1), (Samples{0, 0}));
}

// Voice positions are taken relative to the listener: the voice at (100, 0, 10) lies 10 units
// straight ahead of a listener at (100, 0, 0).
TEST(SoundDeviceVoices, ListenerFrontIsNormalized) {
    SoundDevice device;
    device.set3dMode(false);
    SoundDevice::Listener listener;
    listener.position = {100, 0, 0};
    // The front vector has length 7 along z. The volume expected below shows it is used as the
    // unit vector (0, 0, 1).
    listener.front = {0, 0, 7};
    device.setListener(listener);
    EXPECT_EQ(device.listenerPosition(), (std::array<float, 3>{100, 0, 0}));
    const std::uint16_t h = device.createBuffer(pcm16(1, 22050, {0, 0}));
    const int v = device.playSound3D(h, true, SoundDevice::Voice3dParams{{100, 0, 10}, {}, 10, 100}, 0);
    device.update3DVoices();
    device.update3DVoices();
    EXPECT_EQ(device.voiceState(v).volume, 0);  // +1000 straight ahead, capped at 0
    listener.front = {0, 0, 0};
    device.setListener(listener);
    device.setAllVoiceVolume(10);
    device.update3DVoices();
    EXPECT_EQ(device.voiceState(v).volume, -1000);  // no front: no front/back term
}

}  // namespace
}  // namespace velmora::audio
