#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/adp_stream.h"
#include "audio/sound_device.h"
#include "tests/support/morph_stream_builder.h"

namespace velmora {
namespace {

using audio::AdpStream;
using audio::SoundDevice;

// A minute of audio at 30 frames per second, each frame with two track records and four
// morph vertices before its slice, as a music or voice file lays it out. The bytes vary
// so that every code path of the codec is taken.
std::shared_ptr<const std::vector<std::uint8_t>> minuteOf(std::uint32_t format, std::uint32_t bytesPerFrame) {
    testkit::MorphStreamBuilder b;
    b.format = format;
    b.audioBytesPerFrame = bytesPerFrame;
    b.trackIds = {1, 2};
    b.vertexCount = 4;
    std::uint32_t seed = 12345;
    for (int f = 0; f < 60 * 30; ++f) {
        testkit::MorphStreamBuilder::Frame frame;
        for (std::uint32_t i = 0; i < bytesPerFrame; ++i) {
            seed = seed * 1103515245u + 12345u;
            auto byte = static_cast<std::uint8_t>(seed >> 24);
            // Filter blocks: a valid header every 16 bytes (mono) with random data.
            if (format >= 2 && i % 16 == 0) byte &= 0x4F;
            frame.audio.push_back(byte);
        }
        b.frames.push_back(std::move(frame));
    }
    return std::make_shared<const std::vector<std::uint8_t>>(b.build());
}

// Decoding speed as a multiple of real time ("realtime" counter: seconds of audio per
// second of decoding); the goal is 1000 or more.
void decodeBench(benchmark::State& state, std::uint32_t format, std::uint32_t bytesPerFrame, AdpStream::Config config) {
    const auto file = minuteOf(format, bytesPerFrame);
    AdpStream stream = AdpStream::open(file, config, 0xFFFFFFFF).value();
    std::vector<std::int16_t> chunk(0x4000 / 2);
    double seconds = 0.0;
    for (auto _ : state) {
        stream.reset();
        std::uint64_t bytes = 0;
        for (;;) {
            auto r = stream.decode(chunk.data(), 0x4000);
            if (!r || r.value() == 0) break;
            bytes += r.value();
        }
        benchmark::DoNotOptimize(chunk.data());
        seconds += static_cast<double>(bytes) / 4.0 / stream.outputRate();
    }
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_AdpDecodeMusic(benchmark::State& state) { decodeBench(state, 1, 735, {22050, 2, 30}); }
void BM_AdpDecodeVoice(benchmark::State& state) { decodeBench(state, 0, 368, {22080, 1, 30}); }
void BM_AdpDecodeFilterVoice(benchmark::State& state) { decodeBench(state, 2, 384, {22080, 1, 30}); }
BENCHMARK(BM_AdpDecodeMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdpDecodeVoice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdpDecodeFilterVoice)->Unit(benchmark::kMillisecond);

// One second of output with all 16 voices playing (positioned, 3D mode on, a mix of rates
// and sample sizes), pulled in 512-frame callbacks as the audio output does. The
// "core_share" counter is the fraction of one core that mixing takes; the goal is under
// 0.01.
void BM_MixSixteenVoicesOneSecond(benchmark::State& state) {
    SoundDevice device;
    SoundDevice::Pcm wide{1, 16, 22050, std::vector<std::uint8_t>(2 * 22050)};
    SoundDevice::Pcm narrow{2, 8, 11025, std::vector<std::uint8_t>(2 * 11025)};
    for (std::size_t i = 0; i < wide.samples.size(); ++i) wide.samples[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < narrow.samples.size(); ++i) narrow.samples[i] = static_cast<std::uint8_t>(i * 13);
    const std::uint16_t a = device.createBuffer(std::move(wide));
    const std::uint16_t b = device.createBuffer(std::move(narrow));
    for (int v = 0; v < 16; ++v) {
        SoundDevice::Voice3dParams params{{static_cast<float>(v * 10), 0.0f, 100.0f}, {}, 50.0f, 1000.0f};
        device.playSound3D(v % 2 == 0 ? a : b, true, params, static_cast<std::uint32_t>(v + 1));
    }
    device.update3DVoices();
    std::vector<std::int16_t> out(2 * 512);
    for (auto _ : state) {
        for (std::uint32_t done = 0; done < SoundDevice::kOutputRate; done += 512) {
            device.render(out.data(), std::min<std::uint32_t>(512, SoundDevice::kOutputRate - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixSixteenVoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
