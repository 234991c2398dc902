#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "formats/wav.h"

namespace velmora::audio {

// The software mixer: sound buffers by small handle and 16 positioned voices that play
// copies of them. Only buffer and voice bookkeeping exists so far; mixing, the listener
// and the 3D update come with the audio output.
//
// The main thread creates and frees buffers and voices while the audio thread mixes, so
// every public operation holds the device's one mutex for its whole body.
class SoundDevice {
public:
    static constexpr std::size_t kBufferSlots = 160;
    static constexpr std::size_t kVoices = 16;
    static constexpr std::uint16_t kNoBuffer = 0xFFFF;
    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFF;

    // Voice flag bits.
    static constexpr std::uint32_t kStartPending = 0x1;
    static constexpr std::uint32_t kLoop = 0x2;
    static constexpr std::uint32_t kNotPositioned = 0x4;
    static constexpr std::uint32_t kPaused = 0x8;

    // A decoded sound, shared read-only by the buffers and voices that play it. 8-bit
    // samples are unsigned, 16-bit ones signed little-endian; frames are interleaved.
    struct Pcm {
        std::uint16_t channels = 0;
        std::uint16_t bitsPerSample = 0;
        std::uint32_t sampleRate = 0;
        std::vector<std::uint8_t> samples;
    };

    // A slot's sound and its playback state (volume and pan in millibels).
    struct Buffer {
        std::shared_ptr<const Pcm> sound;
        bool playing = false;
        bool looping = false;
        double readPosition = 0.0;
        std::int32_t volume = 0;
        std::int32_t pan = 0;
        std::uint32_t frequency = 0;  // 0: the sound's own rate
        bool positioned = false;
        float gain3d = 1.0f;
        float side3d = 0.0f;
    };

    struct Voice3dParams {
        std::array<float, 3> position{};
        std::array<float, 3> velocity{};
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
    };

    struct VoiceRecord {
        std::optional<Buffer> buffer;  // engaged while the voice is in use
        Voice3dParams params;
        float previousDistance = -1.0f;
        float baseFrequency = 0.0f;
        std::uint32_t flags = 0;
        std::uint32_t bufferHandle = kNoHandle;
        std::uint32_t ownerToken = 0;  // who started the voice; 0 none
    };

    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // A new buffer in the lowest free slot; kNoBuffer when the sound is unusable (not 1 or
    // 2 channels, not 8 or 16 bits, rate 0) or every slot is taken.
    std::uint16_t createBuffer(const formats::Wav& wav);
    std::uint16_t createBuffer(Pcm pcm);
    std::uint16_t createBuffer(std::shared_ptr<const Pcm> pcm);
    // Frees the voices started from the buffer, then the buffer.
    bool releaseBuffer(std::uint16_t handle);
    std::size_t bufferCount() const;

    // Starts a copy of the buffer on the lowest free voice (it sounds from the next voice
    // update); -1 when every voice is busy or the handle names no buffer.
    int playSound3D(std::uint16_t handle, bool loop, const std::optional<Voice3dParams>& params,
                    std::uint32_t ownerToken);
    // The lowest voice in use that plays `handle` for `ownerToken`, or -1.
    int findVoice(std::uint16_t handle, std::uint32_t ownerToken) const;
    // Releases voice 0..15; true when it was in use.
    bool freeVoice(int voice);
    std::size_t activeVoiceCount() const;
    // A copy of voice 0..15's record (a free record for other indices).
    VoiceRecord voice(int index) const;

private:
    std::uint16_t addBuffer(std::shared_ptr<const Pcm> pcm);
    static void freeVoiceLocked(VoiceRecord& voice);

    mutable std::mutex mutex_;
    std::array<std::optional<Buffer>, kBufferSlots> buffers_;
    std::array<VoiceRecord, kVoices> voices_;
};

}  // namespace velmora::audio
