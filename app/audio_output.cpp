/*
 * Opens the default playback device as an SDL audio stream in 16-bit stereo at the mixer's output
 * rate. SDL's audio thread then pulls data through the static feed, which renders into the shared
 * samples buffer and queues it. open and the destructor both go through close, so any earlier
 * stream is destroyed before the mixer pointer changes.
 */
#include "app/audio_output.h"

#include <spdlog/spdlog.h>

namespace velmora::debug {

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(audio::SoundDevice& device) {
    close();
    // The audio subsystem is started only when SDL is not already running it, since SDL_Init here
    // covers video and gamepad alone.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && !SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        spdlog::warn("Audio: SDL_InitSubSystem(AUDIO): {}", SDL_GetError());
        return false;
    }
    mixer = &device;
    SDL_AudioSpec spec{};
    spec.format = SDL_AUDIO_S16LE;
    spec.channels = 2;
    spec.freq = int(audio::SoundDevice::kOutputRate);
    stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &AudioOutput::feed, this);
    if (!stream) {
        spdlog::warn("Audio: no output device ({})", SDL_GetError());
        mixer = nullptr;
        return false;
    }
    // SDL opens the device paused; resuming it starts the callbacks.
    SDL_ResumeAudioStreamDevice(stream);
    return true;
}

void AudioOutput::close() {
    if (stream) {
        SDL_DestroyAudioStream(stream);
        stream = nullptr;
    }
    mixer = nullptr;
}

int AudioOutput::renderRequest(int additionalAmount) {
    if (additionalAmount <= 0 || !mixer) return 0;
    // A frame is two 16-bit samples, 4 bytes. For example, 4410 bytes requested gives 1102 frames,
    // 2204 samples and 4408 bytes returned; the odd remainder is dropped.
    const std::uint32_t frames = std::uint32_t(additionalAmount) / 4u;
    samples.resize(std::size_t(frames) * 2u);
    if (frames > 0) mixer->render(samples.data(), frames);
    return int(frames * 4u);
}

void SDLCALL AudioOutput::feed(void* userdata, SDL_AudioStream* stream, int additionalAmount, int /*totalAmount*/) {
    auto* self = static_cast<AudioOutput*>(userdata);
    const int bytes = self->renderRequest(additionalAmount);
    if (bytes > 0) SDL_PutAudioStreamData(stream, self->samples.data(), bytes);
}

}  // namespace velmora::debug
