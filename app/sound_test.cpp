/*
 * Plays one game file so it can be heard. The name decides whether the bytes are parsed as a WAV
 * sound into a mixer buffer, or wrapped as an ADP stream at the rate and channel count chosen for
 * music or voice. A mixer and audio output local to the call carry the sound. The call then polls
 * every 50 ms until the handle stops playing or its stream ends, waits 300 ms more and closes the
 * output.
 */
#include "app/sound_test.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "app/audio_output.h"
#include "audio/adp_stream.h"
#include "audio/sound_device.h"
#include "formats/wav.h"

namespace velmora::debug {

PlayFormat classifyPlayFile(const std::string& name) {
    // Lower-casing covers ASCII letters only, so "Tracks01" counts as music and "SOUND.WAV" as
    // WAV; a name of exactly ".wav" is too short and becomes a voice stream.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    PlayFormat f;
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".wav") == 0) {
        f.kind = PlayKind::Wav;
        return f;
    }
    // rfind from position 0 is a prefix test.
    if (lower.rfind("tracks", 0) == 0) {
        f.kind = PlayKind::Music;
        f.outputRate = 22050;
        f.channels = 2;
    } else {
        f.kind = PlayKind::Voice;
        f.outputRate = 22080;
        f.channels = 1;
    }
    return f;
}

// Returns 1 when the file cannot be read, parsed or opened as a stream, and 0 otherwise, even when
// nothing could be played.
int runSoundTest(const GameFiles& files, const std::string& name, bool loop) {
    auto bytes = files.read(name);
    if (!bytes) {
        spdlog::error("Play: {}: {}", name, bytes.error().message);
        return 1;
    }
    // The output is declared after the mixer, so it is closed before the mixer goes.
    audio::SoundDevice mixer;
    AudioOutput output;
    if (!output.open(mixer)) return 1;

    const PlayFormat format = classifyPlayFile(name);
    std::uint16_t handle = audio::SoundDevice::kNoBuffer;
    bool started = false;
    if (format.kind == PlayKind::Wav) {
        auto wav = formats::parseWav(bytes.value());
        if (!wav) {
            spdlog::error("Play: {}: {}", name, wav.error().message);
            return 1;
        }
        const formats::Wav& w = wav.value();
        spdlog::info("Play: {}: PCM {} Hz, {} channel(s), {} bits, {} bytes", name, w.samplesPerSecond, w.channels,
                     w.bitsPerSample, w.samples.size());
        handle = mixer.createBuffer(w);
        started = mixer.play(handle, loop, true);
    } else {
        // The bytes are moved into a shared pointer handed to the stream rather than copied.
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes.value()));
        audio::AdpStream::Config config;
        config.sampleRate = format.outputRate;
        config.channels = format.channels;
        config.frameRate = 30;
        auto stream = audio::AdpStream::open(shared, config, 0xFFFFFFFFu);
        if (!stream) {
            spdlog::error("Play: {}: {}", name, stream.error().message);
            return 1;
        }
        spdlog::info("Play: {}: {} stream, mode {}, {} Hz output", name,
                     format.kind == PlayKind::Music ? "music" : "voice", stream.value().format(),
                     stream.value().outputRate());
        handle = mixer.createStream(std::move(stream.value()), loop);
        started = mixer.play(handle, true, true);
    }
    // Nothing to hear is not a failure of the test's own, but it must not pass unnoticed.
    if (!started) spdlog::warn("Play: {}: nothing could be played", name);

    // A stream that reports its end stops the wait even while its handle still counts as playing.
    while (mixer.isPlaying(handle) && !mixer.streamEnded(handle))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    output.close();
    return 0;
}

}  // namespace velmora::debug
