/*
 * Keeps a fixed table of sound slots and a fixed set of voices, and mixes everything that plays
 * into stereo 16-bit output. Buffers hold a shared decoded sound or an ADP stream decoded a chunk
 * at a time. A voice plays a private copy of a buffer's sound at a world position. Main-thread
 * calls change slots and voices, update3DVoices turns positions and flags into volume, pan,
 * frequency or 3D gains and starts or frees voices, and render adds every playing buffer and voice
 * into a float accumulator before rounding. All of this state is guarded by one mutex.
 */
#include "audio/sound_device.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::audio {

namespace {

// Doppler factor with no movement: multiplied by the base frequency and the scale, it gives about
// the base frequency again.
constexpr float kDopplerBase = 428.99997f;     // just below 429
constexpr float kDopplerScale = 0.0023310024f;  // the float nearest 1/429

// Volumes are millibels of attenuation: 0 is loudest and -10000 is silent.
bool validVolume(std::int32_t v) { return v >= -10000 && v <= 0; }
bool validPan(std::int32_t v) { return v >= -10000 && v <= 10000; }
// Zero is allowed and means "use the sound's own rate".
bool validFrequency(std::uint32_t v) { return v == 0 || (v >= 100 && v <= 100000); }

// Millibels to an amplitude factor: -2000 gives 0.1, 0 gives 1 and -10000 gives 0.00001.
float gainOf(double millibels) { return static_cast<float>(std::pow(10.0, millibels / 2000.0)); }

std::array<float, 3> minus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// Maps a handle to its buffer, or nullptr when the handle is 160 or more or the slot is empty.
// Every handle-taking operation checks through here.
SoundDevice::Buffer* SoundDevice::slot(std::uint16_t handle) {
    if (handle >= kBufferSlots || !buffers_[handle]) return nullptr;
    return &*buffers_[handle];
}

const SoundDevice::Buffer* SoundDevice::slot(std::uint16_t handle) const {
    if (handle >= kBufferSlots || !buffers_[handle]) return nullptr;
    return &*buffers_[handle];
}

// ---- Buffers ------------------------------------------------------------------------

std::uint16_t SoundDevice::createBuffer(const formats::Wav& wav) {
    // The WAV's bytes are copied into a new Pcm; validation happens in the shared_ptr overload.
    Pcm pcm;
    pcm.channels = wav.channels;
    pcm.bitsPerSample = wav.bitsPerSample;
    pcm.sampleRate = wav.samplesPerSecond;
    pcm.samples.assign(wav.samples.begin(), wav.samples.end());
    return createBuffer(std::move(pcm));
}

std::uint16_t SoundDevice::createBuffer(Pcm pcm) { return createBuffer(std::make_shared<const Pcm>(std::move(pcm))); }

std::uint16_t SoundDevice::createBuffer(std::shared_ptr<const Pcm> pcm) {
    // Only mono or stereo, 8- or 16-bit data at a nonzero rate is accepted, so sampleAt and
    // mixBuffer can assume a frame size of 1 to 4 bytes.
    if (!pcm || (pcm->channels != 1 && pcm->channels != 2) || (pcm->bitsPerSample != 8 && pcm->bitsPerSample != 16) ||
        pcm->sampleRate == 0) {
        return kNoBuffer;
    }
    Buffer buffer;
    buffer.sound = std::move(pcm);
    // Validation runs before locking; only the slot search needs the mutex.
    std::lock_guard lock(mutex_);
    return addBuffer(std::move(buffer));
}

std::uint16_t SoundDevice::createStream(AdpStream stream, bool loop) {
    Buffer buffer;
    // A stream's placeholder sound has no samples. Only its rate is read, and that rate is the
    // stream's output rate.
    buffer.sound = std::make_shared<const Pcm>(Pcm{2, 16, stream.outputRate(), {}});
    buffer.stream = std::make_shared<AdpStream>(std::move(stream));
    buffer.loopStream = loop;
    std::lock_guard lock(mutex_);
    return addBuffer(std::move(buffer));
}

// Lock held. Takes the lowest empty slot, so freed handles are reused first. Returns kNoBuffer
// when all 160 slots are full.
std::uint16_t SoundDevice::addBuffer(Buffer buffer) {
    for (std::size_t index = 0; index < kBufferSlots; ++index) {
        if (buffers_[index]) continue;
        buffers_[index] = std::move(buffer);
        return static_cast<std::uint16_t>(index);
    }
    return kNoBuffer;
}

bool SoundDevice::releaseBuffer(std::uint16_t handle) {
    std::lock_guard lock(mutex_);
    if (slot(handle) == nullptr) return false;
    // Voices that were started from this handle are freed first, so none keeps playing a sound
    // whose slot is gone or reused.
    for (VoiceRecord& v : voices_) {
        if (v.buffer && v.bufferHandle == handle) freeVoiceLocked(v);
    }
    buffers_[handle].reset();
    return true;
}

bool SoundDevice::play(std::uint16_t handle, bool loop, bool rewind) {
    std::lock_guard lock(mutex_);
    Buffer* b = slot(handle);
    if (b == nullptr) return false;
    b->playing = true;
    b->looping = loop;
    // For a stream, rewinding only moves back within the current decoded chunk; the decoder itself
    // is not reset.
    if (rewind) b->readPosition = 0.0;
    return true;
}

bool SoundDevice::stop(std::uint16_t handle) {
    std::lock_guard lock(mutex_);
    Buffer* b = slot(handle);
    if (b == nullptr) return false;
    b->playing = false;
    return true;
}

bool SoundDevice::setVolumeOf(Buffer& buffer, std::int32_t volume) {
    if (!validVolume(volume)) return false;
    buffer.volume = volume;
    return true;
}

bool SoundDevice::setPanOf(Buffer& buffer, std::int32_t pan) {
    if (!validPan(pan)) return false;
    buffer.pan = pan;
    return true;
}

bool SoundDevice::setFrequencyOf(Buffer& buffer, std::uint32_t frequency) {
    if (!validFrequency(frequency)) return false;
    buffer.frequency = frequency;
    return true;
}

bool SoundDevice::setVolume(std::uint16_t handle, std::int32_t volume) {
    std::lock_guard lock(mutex_);
    Buffer* b = slot(handle);
    return b != nullptr && setVolumeOf(*b, volume);
}

bool SoundDevice::setPan(std::uint16_t handle, std::int32_t pan) {
    std::lock_guard lock(mutex_);
    Buffer* b = slot(handle);
    return b != nullptr && setPanOf(*b, pan);
}

bool SoundDevice::setFrequency(std::uint16_t handle, std::uint32_t frequency) {
    std::lock_guard lock(mutex_);
    Buffer* b = slot(handle);
    return b != nullptr && setFrequencyOf(*b, frequency);
}

std::uint32_t SoundDevice::frequency(std::uint16_t handle) const {
    std::lock_guard lock(mutex_);
    const Buffer* b = slot(handle);
    if (b == nullptr) return 0;
    // Frequency 0 reports the sound's own sample rate instead.
    return b->frequency != 0 ? b->frequency : b->sound->sampleRate;
}

bool SoundDevice::isPlaying(std::uint16_t handle) const {
    std::lock_guard lock(mutex_);
    const Buffer* b = slot(handle);
    return b != nullptr && b->playing;
}

std::uint64_t SoundDevice::durationMs(std::uint16_t handle) const {
    std::lock_guard lock(mutex_);
    const Buffer* b = slot(handle);
    if (b == nullptr) return 0;
    const Pcm& pcm = *b->sound;
    // Integer duration: for example, 44100 bytes of 16-bit mono at 22050 Hz is 22050 frames, which
    // is 1000 ms. A stream buffer has no samples, so it reports 0.
    const std::uint64_t frameSize = static_cast<std::uint64_t>(pcm.bitsPerSample / 8) * pcm.channels;
    if (frameSize == 0 || pcm.sampleRate == 0) return 0;
    return pcm.samples.size() / frameSize * 1000 / pcm.sampleRate;
}

std::size_t SoundDevice::bufferCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& b : buffers_) count += b ? 1 : 0;
    return count;
}

bool SoundDevice::streamEnded(std::uint16_t handle) const {
    std::lock_guard lock(mutex_);
    const Buffer* b = slot(handle);
    return b != nullptr && b->streamEnded;
}

std::uint64_t SoundDevice::streamPlayedBytes(std::uint16_t handle) const {
    std::lock_guard lock(mutex_);
    const Buffer* b = slot(handle);
    return b != nullptr ? b->playedStreamBytes : 0;
}

// ---- Voices -------------------------------------------------------------------------

int SoundDevice::playSound3D(std::uint16_t handle, bool loop, const std::optional<Voice3dParams>& params,
                             std::uint32_t ownerToken) {
    std::lock_guard lock(mutex_);
    std::size_t index = 0;
    while (index < kVoices && voices_[index].buffer) ++index;
    if (index == kVoices) return -1;
    const Buffer* source = slot(handle);
    if (source == nullptr) return -1;
    VoiceRecord& v = voices_[index];
    // The copy takes only the shared sound. Volume, pan, frequency and position start at their
    // defaults and playing is false, so the source buffer's playback state is untouched.
    Buffer copy;
    copy.sound = source->sound;
    v.buffer = std::move(copy);
    if (params) {
        v.params = *params;
        // -1 marks that no distance has been measured yet, so the first Doppler pass uses the
        // unshifted factor.
        v.previousDistance = -1.0f;
        // Doppler shifts start from the source's set frequency, or from its native rate when that
        // is 0.
        v.baseFrequency = static_cast<float>(source->frequency != 0 ? source->frequency : source->sound->sampleRate);
        v.flags = 0;
    } else {
        v.flags = kNotPositioned;
    }
    v.buffer->positioned = params.has_value();
    // The voice does not sound until update3DVoices sees kStartPending and sets it playing.
    v.flags |= loop ? (kStartPending | kLoop) : kStartPending;
    v.bufferHandle = handle;
    v.ownerToken = ownerToken;
    return static_cast<int>(index);
}

void SoundDevice::setVoice3dParams(int voice, const Voice3dParams& params) {
    // Bounds are checked before locking. The voice is not required to be engaged, so params stored
    // on a free voice are overwritten by the next playSound3D that has params.
    if (voice < 0 || static_cast<std::size_t>(voice) >= kVoices) return;
    std::lock_guard lock(mutex_);
    voices_[static_cast<std::size_t>(voice)].params = params;
}

int SoundDevice::findVoice(std::uint16_t handle, std::uint32_t ownerToken) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kVoices; ++i) {
        const VoiceRecord& v = voices_[i];
        if (v.buffer && v.bufferHandle == handle && v.ownerToken == ownerToken) return static_cast<int>(i);
    }
    return -1;
}

bool SoundDevice::freeVoice(int voice) {
    if (voice < 0 || static_cast<std::size_t>(voice) >= kVoices) return false;
    std::lock_guard lock(mutex_);
    VoiceRecord& v = voices_[static_cast<std::size_t>(voice)];
    // Returns whether the voice was in use; the handle and owner are cleared in either case.
    const bool engaged = v.buffer.has_value();
    freeVoiceLocked(v);
    return engaged;
}

void SoundDevice::freeVoiceLocked(VoiceRecord& voice) {
    if (voice.buffer) {
        voice.buffer.reset();
        voice.flags = 0;
    }
    // Clearing the handle and owner keeps findVoice and releaseVoicesOf from matching a freed
    // record.
    voice.bufferHandle = kNoHandle;
    voice.ownerToken = 0;
}

void SoundDevice::releaseVoicesOf(std::uint16_t handle) {
    std::lock_guard lock(mutex_);
    for (VoiceRecord& v : voices_) {
        if (v.buffer && v.bufferHandle == handle) freeVoiceLocked(v);
    }
}

std::size_t SoundDevice::activeVoiceCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const VoiceRecord& v : voices_) count += v.buffer ? 1 : 0;
    return count;
}

SoundDevice::VoiceState SoundDevice::voiceState(int voice) const {
    VoiceState state;
    if (voice < 0 || static_cast<std::size_t>(voice) >= kVoices) return state;
    std::lock_guard lock(mutex_);
    const VoiceRecord& v = voices_[static_cast<std::size_t>(voice)];
    if (v.buffer) {
        state.engaged = true;
        state.playing = v.buffer->playing;
        state.volume = v.buffer->volume;
        state.pan = v.buffer->pan;
        state.frequency = v.buffer->frequency;
    }
    // These two are copied even for a free voice, so they may hold values from its last use.
    state.previousDistance = v.previousDistance;
    state.flags = v.flags;
    return state;
}

SoundDevice::VoiceRecord SoundDevice::voice(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= kVoices) return {};
    std::lock_guard lock(mutex_);
    return voices_[static_cast<std::size_t>(index)];
}

void SoundDevice::pauseAllVoices() {
    std::lock_guard lock(mutex_);
    for (VoiceRecord& v : voices_) {
        if (!v.buffer) continue;
        v.buffer->playing = false;
        // kPaused keeps update3DVoices from freeing the stopped voice as finished.
        v.flags |= kPaused;
    }
}

void SoundDevice::resumeAllVoices() {
    std::lock_guard lock(mutex_);
    for (VoiceRecord& v : voices_) {
        if (!v.buffer || (v.flags & kPaused) == 0) continue;
        // Resuming resets volume to the shared voice volume, which drops any distance-law volume
        // until the next update recomputes it.
        setVolumeOf(*v.buffer, voiceVolume_);
        v.flags &= ~kPaused;
        v.buffer->playing = true;
        v.buffer->looping = (v.flags & kLoop) != 0;
    }
}

void SoundDevice::setAllVoiceVolume(std::uint32_t level) {
    std::lock_guard lock(mutex_);
    // Level to millibels: 0 gives 0, 50 gives -5000, and 100 or more gives -10000. The result is
    // always in the valid range, so it is stored without setVolumeOf.
    voiceVolume_ = static_cast<std::int32_t>(std::min<std::uint32_t>(level, 100)) * -100;
    for (VoiceRecord& v : voices_) {
        if (v.buffer) v.buffer->volume = voiceVolume_;
    }
}

std::int32_t SoundDevice::voiceVolume() const {
    std::lock_guard lock(mutex_);
    return voiceVolume_;
}

void SoundDevice::set3dMode(bool on) {
    std::lock_guard lock(mutex_);
    mode3d_ = on;
    for (VoiceRecord& v : voices_) {
        if (!v.buffer) continue;
        // Resets the spatial gains so a voice does not carry stale values from before the switch
        // into the next mix; spatialize refills them on the next update.
        v.buffer->gain3d = 1.0f;
        v.buffer->side3d = 0.0f;
    }
}

bool SoundDevice::mode3d() const {
    std::lock_guard lock(mutex_);
    return mode3d_;
}

void SoundDevice::setListener(const Listener& listener) {
    std::lock_guard lock(mutex_);
    listener_ = listener;
    const auto& f = listener.front;
    const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // A near-zero front vector becomes the zero vector, so facing and side in the distance law
    // fall to 0 instead of dividing by almost nothing.
    if (length > 0.0001f) {
        normalizedFront_ = {f[0] / length, f[1] / length, f[2] / length};
    } else {
        normalizedFront_ = {0.0f, 0.0f, 0.0f};
    }
}

std::array<float, 3> SoundDevice::listenerPosition() const {
    std::lock_guard lock(mutex_);
    return listener_.position;
}

void SoundDevice::update3DVoices() {
    std::lock_guard lock(mutex_);
    for (VoiceRecord& v : voices_) {
        if (!v.buffer) continue;
        Buffer& b = *v.buffer;
        // Positioned voices use spatialize in 3D mode and the distance law otherwise. Voices
        // without a position are left as set.
        if (mode3d_ || !b.positioned) {
            if (mode3d_ && b.positioned) spatialize(v);
        } else {
            applyDistanceLaw(v);
        }
        // Past this point the voice is not playing. Either it is pending and starts now with the
        // shared voice volume, or it is paused and stays, or it has finished (mixBuffer cleared
        // playing at the end of a non-looping sound) and is freed.
        if (b.playing) continue;
        if ((v.flags & kStartPending) != 0) {
            setVolumeOf(b, voiceVolume_);
            b.playing = true;
            b.looping = (v.flags & kLoop) != 0;
            v.flags &= ~kStartPending;
        } else if ((v.flags & kPaused) == 0) {
            freeVoiceLocked(v);
        }
    }
}

// Game data chooses the distances, so a voice whose minimum and maximum coincide (a
// division by zero in the fall-off) or broken positions must still give integers in range:
// every float is range-checked before it becomes one, and a value that fails keeps the old
// setting.
void SoundDevice::applyDistanceLaw(VoiceRecord& voice) const {
    Buffer& b = *voice.buffer;
    const std::array<float, 3> delta = minus(voice.params.position, listener_.position);
    const double squared = static_cast<double>(delta[0]) * delta[0] + static_cast<double>(delta[1]) * delta[1] +
                           static_cast<double>(delta[2]) * delta[2];
    const float d = static_cast<float>(std::sqrt(squared));
    std::array<float, 3> unit{0.0f, 0.0f, 0.0f};
    if (d > 0.0001f) unit = {delta[0] / d, delta[1] / d, delta[2] / d};
    const std::array<float, 3>& front = normalizedFront_;
    // The horizontal component of unit × front: its sign tells which side of the listener the
    // sound is on, and 0 means straight ahead or behind.
    const float side = unit[0] * front[2] - unit[2] * front[0];

    const float minD = voice.params.minDistance;
    const float maxD = voice.params.maxDistance;
    const float beyondMin = d * d - minD * minD;
    float attenuation = 0.0f;
    // Inside the minimum distance there is no attenuation at all. The negated test also lets a NaN
    // beyondMin through.
    if (!(beyondMin < 0.0f)) {
        const float facing = unit[0] * front[0] + unit[1] * front[1] + unit[2] * front[2];
        // Worked example: min 10, max 110 and distance 60 give a fall-off of -10000/12000 and
        // beyondMin 3500. With side 0 the distance term is about -1458 millibels. A sound to one
        // side (|side| 1) falls off twice as fast.
        const float falloff = -10000.0f / (maxD * maxD - minD * minD);
        float distanceTerm = 0.5f * (1.0f + std::fabs(side)) * falloff * beyondMin;
        // Equal distances at exactly the minimum give 0 x infinity: no fall-off yet.
        if (std::isnan(distanceTerm) && beyondMin == 0.0f) distanceTerm = 0.0f;
        // Facing adds up to +1000 millibels in front and down to -1000 behind.
        attenuation = 1000.0f * facing + distanceTerm;
        if (attenuation < -10000.0f) attenuation = -10000.0f;
    }

    // Each unit of distance closed since the last update raises the factor by 1, which is about
    // 1/429 of the base frequency. A receding voice lowers it by the same amount.
    const float factor = voice.previousDistance == -1.0f ? kDopplerBase : (voice.previousDistance - d) + kDopplerBase;
    const float shifted = std::trunc(factor * voice.baseFrequency * kDopplerScale);
    if (shifted == 0.0f || (shifted >= 100.0f && shifted <= 100000.0f)) {
        b.frequency = static_cast<std::uint32_t>(shifted);
    }
    voice.previousDistance = d;

    // Side lies in [-1, 1], so pan spans -4000 to 4000 millibels.
    const float pan = std::trunc(side * 4000.0f);
    if (pan >= -10000.0f && pan <= 10000.0f) b.pan = static_cast<std::int32_t>(pan);

    float volume = attenuation + static_cast<float>(voiceVolume_);
    if (volume < -10000.0f) volume = -10000.0f;
    volume = std::trunc(volume);
    // An out-of-range result, such as a positive volume from a facing bonus near the listener,
    // keeps the previous volume.
    if (volume >= -10000.0f && volume <= 0.0f) b.volume = static_cast<std::int32_t>(volume);
}

void SoundDevice::spatialize(VoiceRecord& voice) const {
    Buffer& b = *voice.buffer;
    const std::array<float, 3> delta = minus(voice.params.position, listener_.position);
    const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!std::isfinite(d)) {
        b.gain3d = 0.0f;
        b.side3d = 0.0f;
        return;
    }
    const float minD = voice.params.minDistance;
    // A minimum distance of 0 or less uses 1 as the reference distance.
    const float reference = minD > 0.0f ? minD : 1.0f;
    float gain = 1.0f;
    // Inverse-distance gain, capped at the maximum distance. With min 10 and max 100, a distance
    // of 50 gives 0.2 and a distance of 200 gives 0.1. At or inside the reference distance the
    // gain is 1.
    if (d > reference) gain = reference / std::min(std::max(voice.params.maxDistance, reference), d);
    b.gain3d = std::isfinite(gain) ? gain : 0.0f;

    const auto& up = listener_.up;
    const auto& front = listener_.front;
    // Right vector = up × front. With the default up (0,1,0) and front (0,0,1) it is (1,0,0), so
    // positive x is to the right.
    const std::array<float, 3> right{up[1] * front[2] - up[2] * front[1], up[2] * front[0] - up[0] * front[2],
                                     up[0] * front[1] - up[1] * front[0]};
    const float rightLength = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    float side = 0.0f;
    if (rightLength > 0.000001f && d > 0.0001f) {
        // The cosine between the offset and the right vector, clamped against rounding and zeroed
        // when NaN.
        side = (delta[0] * right[0] + delta[1] * right[1] + delta[2] * right[2]) / (d * rightLength);
        side = std::isnan(side) ? 0.0f : std::clamp(side, -1.0f, 1.0f);
    }
    b.side3d = side;
}

// ---- Mixing -------------------------------------------------------------------------

std::pair<float, float> SoundDevice::sampleAt(const Buffer& buffer, std::uint64_t frame) {
    const Pcm& pcm = *buffer.sound;
    const std::uint64_t bytesPerSample = pcm.bitsPerSample / 8;
    const std::uint8_t* p = pcm.samples.data() + frame * bytesPerSample * pcm.channels;
    auto value = [&](const std::uint8_t* s) -> float {
        if (bytesPerSample == 2) return static_cast<float>(static_cast<std::int16_t>(s[0] | (s[1] << 8)));
        // 8-bit unsigned samples are centred and scaled into the 16-bit range: 128 gives 0 and 0
        // gives -32768.
        return static_cast<float>((static_cast<std::int32_t>(s[0]) - 128) * 256);
    };
    const float left = value(p);
    // A mono frame feeds both output channels.
    return {left, pcm.channels == 2 ? value(p + bytesPerSample) : left};
}

void SoundDevice::refillStream(Buffer& buffer) const {
    // The chunk holds kStreamChunkBytes/2 int16 values, which is 4096 stereo frames. decode
    // reports bytes, so byte counts are halved to get element offsets.
    buffer.decoded.assign(kStreamChunkBytes / 2, 0);
    auto first = buffer.stream->decode(buffer.decoded.data(), kStreamChunkBytes);
    std::uint32_t obtained = first ? first.value() : 0;
    // A looping stream rewinds and decodes again until the chunk is full, and stops on failure or
    // an empty decode so it cannot spin forever.
    if (first && buffer.loopStream) {
        while (obtained < kStreamChunkBytes) {
            buffer.stream->reset();
            auto more = buffer.stream->decode(buffer.decoded.data() + obtained / 2, kStreamChunkBytes - obtained);
            if (!more || more.value() == 0) break;
            obtained += more.value();
        }
    }
    buffer.decoded.resize(obtained / 2);
    // A refill that yields nothing marks the stream ended; mixBuffer then stops adding it, though
    // playing stays true.
    if (obtained == 0) buffer.streamEnded = true;
}

void SoundDevice::mixBuffer(Buffer& buffer, std::vector<float>& accumulator, std::uint32_t frames) const {
    const float gain = gainOf(buffer.volume);
    float leftGain = gain;
    float rightGain = gain;
    // A negative pan attenuates only the right side, a positive pan only the left. For example,
    // pan 2000 scales the left by 0.1.
    if (buffer.pan < 0) rightGain = gain * gainOf(buffer.pan);
    if (buffer.pan > 0) leftGain = gain * gainOf(-static_cast<double>(buffer.pan));
    if (buffer.positioned && mode3d_) {
        // In 3D mode a sound fully to one side (side3d ±1) halves the far channel's gain, then
        // both channels take the distance gain.
        if (buffer.side3d > 0.0f) leftGain *= 1.0f - buffer.side3d / 2.0f;
        if (buffer.side3d < 0.0f) rightGain *= 1.0f + buffer.side3d / 2.0f;
        leftGain *= buffer.gain3d;
        rightGain *= buffer.gain3d;
    }
    const std::uint32_t rate = buffer.frequency != 0 ? buffer.frequency : buffer.sound->sampleRate;
    // Source frames advanced per output frame: an 11025 Hz sound gives 0.5, so each source frame
    // fills two output frames.
    const double ratio = static_cast<double>(rate) / static_cast<double>(kOutputRate);
    float* acc = accumulator.data();

    if (buffer.stream) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            // A loop is needed because a refill can be shorter than the step, or the ratio can
            // exceed a chunk. It ends once a chunk covers readPosition or the stream has ended.
            while (!buffer.streamEnded && static_cast<std::uint64_t>(buffer.readPosition) >= buffer.decoded.size() / 2) {
                buffer.readPosition -= static_cast<double>(buffer.decoded.size() / 2);
                refillStream(buffer);
            }
            if (buffer.streamEnded) return;
            const auto k = static_cast<std::size_t>(buffer.readPosition);
            acc[2 * i] += leftGain * static_cast<float>(buffer.decoded[2 * k]);
            acc[2 * i + 1] += rightGain * static_cast<float>(buffer.decoded[2 * k + 1]);
            const double before = std::floor(buffer.readPosition);
            buffer.readPosition += ratio;
            // Counts 4 bytes (one 16-bit stereo frame) for each whole frame boundary crossed in
            // this step.
            buffer.playedStreamBytes += 4 * static_cast<std::uint64_t>(std::floor(buffer.readPosition) - before);
        }
        return;
    }

    const Pcm& pcm = *buffer.sound;
    const std::uint64_t frameSize = static_cast<std::uint64_t>(pcm.channels) * (pcm.bitsPerSample / 8);
    // A sound too short to hold one frame stops instead of being read.
    if (frameSize == 0 || pcm.samples.size() < frameSize) {
        buffer.playing = false;
        return;
    }
    const std::uint64_t total = pcm.samples.size() / frameSize;
    const double totalFrames = static_cast<double>(total);
    const bool looping = buffer.looping;
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (buffer.readPosition >= totalFrames) {
            if (!looping) {
                buffer.playing = false;
                buffer.readPosition = 0.0;
                return;
            }
            // A looping read that ran past the end wraps, keeping its fractional part.
            buffer.readPosition = std::fmod(buffer.readPosition, totalFrames);
        }
        const auto a = static_cast<std::uint64_t>(buffer.readPosition);
        // Linear interpolation with the next frame. At the last frame this is frame 0 when
        // looping, and the same frame otherwise.
        const std::uint64_t b = a + 1 < total ? a + 1 : (looping ? 0 : a);
        const auto t = static_cast<float>(buffer.readPosition - static_cast<double>(a));
        const auto [leftA, rightA] = sampleAt(buffer, a);
        const auto [leftB, rightB] = sampleAt(buffer, b);
        acc[2 * i] += leftGain * (leftA + (leftB - leftA) * t);
        acc[2 * i + 1] += rightGain * (rightA + (rightB - rightA) * t);
        buffer.readPosition += ratio;
    }
}

void SoundDevice::render(std::int16_t* out, std::uint32_t frames) {
    std::lock_guard lock(mutex_);
    accumulator_.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    // Slot buffers are mixed first and voices after. Everything is summed in floats, so only the
    // final conversion clamps.
    for (auto& b : buffers_) {
        if (b && b->playing) mixBuffer(*b, accumulator_, frames);
    }
    for (VoiceRecord& v : voices_) {
        if (v.buffer && v.buffer->playing) mixBuffer(*v.buffer, accumulator_, frames);
    }
    for (std::size_t i = 0; i < accumulator_.size(); ++i) {
        const float rounded = std::round(accumulator_[i]);  // halves away from zero
        // A NaN fails both comparisons and passes through the clamp unchanged, so it is caught on
        // the next line.
        float clamped = rounded > 32767.0f ? 32767.0f : (rounded < -32768.0f ? -32768.0f : rounded);
        if (std::isnan(clamped)) clamped = 0.0f;
        out[i] = static_cast<std::int16_t>(clamped);
    }
}

}  // namespace velmora::audio
