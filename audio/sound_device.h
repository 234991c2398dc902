#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "audio/adp_stream.h"
#include "formats/wav.h"

namespace velmora::audio {

// The software mixer: up to 160 sounds (decoded PCM sounds and ADP streams) by small
// handle, 16 positioned voices that play copies of them at a place in the world, one
// listener, and the mix into 22050 Hz interleaved stereo 16-bit samples.
//
// Volumes are millibels (0 loudest, -10000 silent), pan is millibels of attenuation of one
// side (-10000 full left .. 10000 full right), frequencies are Hz (0: the sound's own rate).
//
// The audio thread calls only render(); the main thread everything else. One plain mutex
// serialises them: every public operation holds it for its whole body, except the helpers
// marked "lock held" (for code that already holds it). No locking operation calls another.
class SoundDevice {
public:
    static constexpr std::size_t kBufferSlots = 160;
    static constexpr std::size_t kVoices = 16;
    static constexpr std::uint16_t kNoBuffer = 0xFFFF;
    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFF;
    static constexpr std::uint32_t kOutputRate = 22050;
    // A stream's decoded chunk: 4096 stereo frames.
    static constexpr std::uint32_t kStreamChunkBytes = 0x4000;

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

    // A slot's sound and its playback state. A stream buffer's Pcm is {2, 16, the
    // stream's rate, no samples}; its sound comes from the stream, a chunk at a time.
    struct Buffer {
        std::shared_ptr<const Pcm> sound;
        std::shared_ptr<AdpStream> stream;
        bool loopStream = false;
        bool streamEnded = false;
        std::vector<std::int16_t> decoded;  // the stream's current chunk, stereo frames
        std::uint64_t playedStreamBytes = 0;
        bool playing = false;
        bool looping = false;
        double readPosition = 0.0;  // frames (of the current chunk, for a stream)
        std::int32_t volume = 0;
        std::int32_t pan = 0;
        std::uint32_t frequency = 0;  // 0: the sound's own rate
        bool positioned = false;
        float gain3d = 1.0f;
        float side3d = 0.0f;
    };

    struct Voice3dParams {
        std::array<float, 3> position{};
        std::array<float, 3> velocity{};  // carried; the mix does not read it
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
    };

    struct VoiceRecord {
        std::optional<Buffer> buffer;  // engaged while the voice is in use; never a stream
        Voice3dParams params;
        float previousDistance = -1.0f;  // -1: none yet
        float baseFrequency = 0.0f;
        std::uint32_t flags = 0;
        std::uint32_t bufferHandle = kNoHandle;
        std::uint32_t ownerToken = 0;  // who started the voice; 0 none
    };

    struct Listener {
        std::array<float, 3> position{};
        std::array<float, 3> up{0.0f, 1.0f, 0.0f};
        std::array<float, 3> front{0.0f, 0.0f, 1.0f};
        std::array<float, 3> velocity{};  // stored; the mix does not read it
    };

    // What voiceState reports; the first five only for an engaged voice.
    struct VoiceState {
        bool engaged = false;
        bool playing = false;
        std::int32_t volume = 0;
        std::int32_t pan = 0;
        std::uint32_t frequency = 0;
        float previousDistance = 0.0f;
        std::uint32_t flags = 0;
    };

    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Buffers. A new buffer goes in the lowest free slot; kNoBuffer when the sound is
    // unusable (not 1 or 2 channels, not 8 or 16 bits, rate 0) or every slot is taken.
    std::uint16_t createBuffer(const formats::Wav& wav);
    std::uint16_t createBuffer(Pcm pcm);
    std::uint16_t createBuffer(std::shared_ptr<const Pcm> pcm);
    // A stream buffer, not playing; a looping one restarts its decoder at the end of its data.
    std::uint16_t createStream(AdpStream stream, bool loop);
    // Frees the voices started from the buffer, then the buffer.
    bool releaseBuffer(std::uint16_t handle);
    bool play(std::uint16_t handle, bool loop, bool rewind);
    bool stop(std::uint16_t handle);
    bool setVolume(std::uint16_t handle, std::int32_t volume);
    bool setPan(std::uint16_t handle, std::int32_t pan);
    bool setFrequency(std::uint16_t handle, std::uint32_t frequency);
    std::uint32_t frequency(std::uint16_t handle) const;
    bool isPlaying(std::uint16_t handle) const;
    std::uint64_t durationMs(std::uint16_t handle) const;
    std::size_t bufferCount() const;
    bool streamEnded(std::uint16_t handle) const;
    std::uint64_t streamPlayedBytes(std::uint16_t handle) const;

    // Range-checked stores on a buffer object (lock held or no device involved).
    static bool setVolumeOf(Buffer& buffer, std::int32_t volume);
    static bool setPanOf(Buffer& buffer, std::int32_t pan);
    static bool setFrequencyOf(Buffer& buffer, std::uint32_t frequency);

    // Voices. playSound3D starts a copy of the buffer on the lowest free voice (it sounds
    // from the next update3DVoices); -1 when every voice is busy or the handle names no
    // buffer.
    int playSound3D(std::uint16_t handle, bool loop, const std::optional<Voice3dParams>& params,
                    std::uint32_t ownerToken);
    void setVoice3dParams(int voice, const Voice3dParams& params);
    // The lowest voice in use that plays `handle` for `ownerToken`, or -1.
    int findVoice(std::uint16_t handle, std::uint32_t ownerToken) const;
    // Releases voice 0..15; true when it was in use.
    bool freeVoice(int voice);
    void releaseVoicesOf(std::uint16_t handle);
    std::size_t activeVoiceCount() const;
    VoiceState voiceState(int voice) const;
    // A copy of voice 0..15's record (a free record for other indices).
    VoiceRecord voice(int index) const;
    void pauseAllVoices();
    void resumeAllVoices();
    // Level 0 (loudest) .. 100 (silent), larger counts as 100.
    void setAllVoiceVolume(std::uint32_t level);
    std::int32_t voiceVolume() const;
    void set3dMode(bool on);
    bool mode3d() const;
    void setListener(const Listener& listener);
    std::array<float, 3> listenerPosition() const;
    // Once per game step: places the positioned voices, starts pending voices and frees
    // finished ones.
    void update3DVoices();

    // The audio thread's pull: `frames` interleaved stereo frames at out (2 x frames values).
    void render(std::int16_t* out, std::uint32_t frames);

    // Lock held helpers.
    static void freeVoiceLocked(VoiceRecord& voice);
    // One frame of a plain sound as floats, no interpolation; the caller keeps `frame`
    // inside the sound.
    static std::pair<float, float> sampleAt(const Buffer& buffer, std::uint64_t frame);
    void mixBuffer(Buffer& buffer, std::vector<float>& accumulator, std::uint32_t frames) const;
    void spatialize(VoiceRecord& voice) const;
    std::uint16_t addBuffer(Buffer buffer);

private:
    Buffer* slot(std::uint16_t handle);
    const Buffer* slot(std::uint16_t handle) const;
    void applyDistanceLaw(VoiceRecord& voice) const;
    void refillStream(Buffer& buffer) const;

    mutable std::mutex mutex_;
    std::array<std::optional<Buffer>, kBufferSlots> buffers_;
    std::array<VoiceRecord, kVoices> voices_;
    Listener listener_;
    std::array<float, 3> normalizedFront_{0.0f, 0.0f, 1.0f};
    std::int32_t voiceVolume_ = 0;
    bool mode3d_ = true;
    std::vector<float> accumulator_;
};

}  // namespace velmora::audio
