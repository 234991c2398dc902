#include "audio/sound_device.h"

#include <utility>

namespace velmora::audio {

std::uint16_t SoundDevice::createBuffer(const formats::Wav& wav) {
    Pcm pcm;
    pcm.channels = wav.channels;
    pcm.bitsPerSample = wav.bitsPerSample;
    pcm.sampleRate = wav.samplesPerSecond;
    pcm.samples.assign(wav.samples.begin(), wav.samples.end());
    return createBuffer(std::move(pcm));
}

std::uint16_t SoundDevice::createBuffer(Pcm pcm) {
    return createBuffer(std::make_shared<const Pcm>(std::move(pcm)));
}

std::uint16_t SoundDevice::createBuffer(std::shared_ptr<const Pcm> pcm) {
    if (!pcm || (pcm->channels != 1 && pcm->channels != 2) || (pcm->bitsPerSample != 8 && pcm->bitsPerSample != 16) ||
        pcm->sampleRate == 0) {
        return kNoBuffer;
    }
    std::lock_guard lock(mutex_);
    return addBuffer(std::move(pcm));
}

std::uint16_t SoundDevice::addBuffer(std::shared_ptr<const Pcm> pcm) {
    for (std::size_t slot = 0; slot < kBufferSlots; ++slot) {
        if (buffers_[slot]) continue;
        Buffer buffer;
        buffer.sound = std::move(pcm);
        buffers_[slot] = std::move(buffer);
        return static_cast<std::uint16_t>(slot);
    }
    return kNoBuffer;
}

bool SoundDevice::releaseBuffer(std::uint16_t handle) {
    std::lock_guard lock(mutex_);
    if (handle >= kBufferSlots || !buffers_[handle]) return false;
    for (VoiceRecord& v : voices_) {
        if (v.buffer && v.bufferHandle == handle) freeVoiceLocked(v);
    }
    buffers_[handle].reset();
    return true;
}

std::size_t SoundDevice::bufferCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& b : buffers_) count += b ? 1 : 0;
    return count;
}

int SoundDevice::playSound3D(std::uint16_t handle, bool loop, const std::optional<Voice3dParams>& params,
                             std::uint32_t ownerToken) {
    std::lock_guard lock(mutex_);
    std::size_t index = 0;
    while (index < kVoices && voices_[index].buffer) ++index;
    if (index == kVoices) return -1;
    if (handle >= kBufferSlots || !buffers_[handle]) return -1;
    const Buffer& slot = *buffers_[handle];
    VoiceRecord& v = voices_[index];
    Buffer copy;
    copy.sound = slot.sound;
    v.buffer = std::move(copy);
    if (params) {
        v.params = *params;
        v.previousDistance = -1.0f;
        v.baseFrequency = static_cast<float>(slot.frequency != 0 ? slot.frequency : slot.sound->sampleRate);
        v.flags = 0;
    } else {
        v.flags = kNotPositioned;
    }
    v.buffer->positioned = params.has_value();
    v.flags |= loop ? (kStartPending | kLoop) : kStartPending;
    v.bufferHandle = handle;
    v.ownerToken = ownerToken;
    return static_cast<int>(index);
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
    const bool engaged = v.buffer.has_value();
    freeVoiceLocked(v);
    return engaged;
}

void SoundDevice::freeVoiceLocked(VoiceRecord& voice) {
    if (voice.buffer) {
        voice.buffer.reset();
        voice.flags = 0;
    }
    voice.bufferHandle = kNoHandle;
    voice.ownerToken = 0;
}

std::size_t SoundDevice::activeVoiceCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const VoiceRecord& v : voices_) count += v.buffer ? 1 : 0;
    return count;
}

SoundDevice::VoiceRecord SoundDevice::voice(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= kVoices) return {};
    std::lock_guard lock(mutex_);
    return voices_[static_cast<std::size_t>(index)];
}

}  // namespace velmora::audio
