#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

#include "audio/sound_device.h"

namespace velmora::debug {

// Connects a software mixer to the default playback device: 22050 Hz, 16-bit stereo. SDL's
// audio thread asks for data through feed; the mixer renders exactly that many frames.
class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool open(audio::SoundDevice& mixer);
    void close();
    bool isOpen() const { return stream != nullptr; }

    static void SDLCALL feed(void* userdata, SDL_AudioStream* stream, int additionalAmount, int totalAmount);
    // The callback's work, apart from SDL: renders additionalAmount / 4 frames and returns
    // how many bytes of `samples` go to the stream.
    int renderRequest(int additionalAmount);

    SDL_AudioStream* stream = nullptr;
    audio::SoundDevice* mixer = nullptr;
    std::vector<std::int16_t> samples;
};

}  // namespace velmora::debug
