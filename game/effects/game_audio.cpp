/*
 * Implements the sound front end on the sound device: scene banks decoded once per script file and
 * turned into device buffers per bank, the traffic loop, interface sounds, footsteps, and the
 * streamed music and speech. updateVolumes is the only place that folds the music level, the track
 * fade-in, the scripted fade and the attenuation into one millibel volume; the stream starts reuse
 * the musicVolume and speechVolume it left behind. suspend stops the two streams and pauses the
 * effect voices, and every stream start checks `suspended`, so a stream opened while suspended
 * waits until resume plays it. Failures are appended to `errors` instead of being thrown.
 */
#include "game/effects/game_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/adp_stream.h"
#include "core/text_encoding.h"
#include "formats/wav.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kAnyTrack = 0xFFFFFFFF;
constexpr audio::AdpStream::Config kMusicConfig{22050, 2, 30};
constexpr audio::AdpStream::Config kVoiceConfig{22080, 1, 30};
constexpr std::int32_t kTrackFadePerTick = 109226;  // 100 levels over 60 ticks, 16.16
// A traffic voice starts only closer than this and is freed only farther than it; at exactly this
// distance a playing voice keeps updating and a silent one stays silent.
constexpr float kTrafficRange = 585.0f;

// A speech or music level as millibels: negative levels count as silent.
std::int32_t levelVolume(std::int64_t level) {
    // Example: level 30 gives -3000 millibels; 101 and -1 both give -10000.
    if (level < 0 || level > 100) return -10000;
    return static_cast<std::int32_t>(level) * -100;
}

// Keeps the 64-bit intermediate results of the fixed-point counters inside int32 so that a huge
// step time cannot wrap them.
std::int32_t saturate32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// trunc(x) as an integer; the step time comes from the host's clock, so a value that is
// not a number or lies beyond any sensible range saturates instead of being converted.
std::int64_t truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.0e15) return 9000000000000000LL;
    if (x <= -9.0e15) return -9000000000000000LL;
    return static_cast<std::int64_t>(std::trunc(x));
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void GameAudio::loadSceneSounds(std::uint32_t bank, const std::string& name, const formats::Scx& scx) {
    // The old bank's buffers go first, even when the file below then cannot be read.
    releaseSceneSounds(bank);
    const std::string key = asciiLower(name);
    auto cached = decodedSounds.find(key);
    // Keyed by the lower-cased name, so differently cased names share one decode. A failed read
    // still caches an empty list, so the file is not read again this session and its bank gets
    // kNoBuffer for every table entry.
    if (cached == decodedSounds.end()) {
        std::vector<std::shared_ptr<const audio::SoundDevice::Pcm>> sounds;
        const std::string path = "SCPTDATA/" + name;
        auto bytes = files.read(path);
        if (!bytes) {
            errors.push_back("Audio: " + path + ": " + bytes.error().message);
        } else {
            const std::vector<std::uint8_t>& file = bytes.value();
            for (const formats::ScxBlock& block : scx.blocks) {
                if (block.kind != formats::ScxBlock::kWav) continue;
                // The size is compared against the bytes left after the offset, which cannot
                // overflow the way offset + size could. A null entry keeps later blocks at their
                // positions.
                if (block.dataOffset > file.size() || block.size > file.size() - block.dataOffset) {
                    sounds.push_back(nullptr);
                    continue;
                }
                auto wav = formats::parseWav(std::span<const std::uint8_t>(file).subspan(block.dataOffset, block.size));
                if (!wav) {
                    errors.push_back("Audio: " + name + ": " + wav.error().message);
                    sounds.push_back(nullptr);
                    continue;
                }
                audio::SoundDevice::Pcm pcm;
                pcm.channels = wav.value().channels;
                pcm.bitsPerSample = wav.value().bitsPerSample;
                pcm.sampleRate = wav.value().samplesPerSecond;
                pcm.samples.assign(wav.value().samples.begin(), wav.value().samples.end());
                sounds.push_back(std::make_shared<const audio::SoundDevice::Pcm>(std::move(pcm)));
            }
        }
        cached = decodedSounds.emplace(key, std::move(sounds)).first;
    }
    const auto& sounds = cached->second;
    SceneSounds built;
    // Entry i of the WAV table takes the i-th decoded block; entries past the decoded list or on a
    // null get kNoBuffer, so handles and ids always match the table's length. Each bank creates
    // its own buffers from the shared PCM.
    for (std::size_t i = 0; i < scx.wavTable.size(); ++i) {
        std::uint16_t handle = kNoBuffer;
        if (i < sounds.size() && sounds[i]) handle = soundDevice.createBuffer(sounds[i]);
        built.handles.push_back(handle);
        built.ids.push_back(scx.wavTable[i].id);
    }
    sceneBanks[bank] = std::move(built);
}

void GameAudio::releaseSceneSounds(std::uint32_t bank) {
    auto it = sceneBanks.find(bank);
    if (it == sceneBanks.end()) return;
    // Only buffers that were actually created are released; erasing the bank makes soundAt and
    // soundById return kNoBuffer for it.
    for (std::uint16_t handle : it->second.handles) {
        if (handle != kNoBuffer) soundDevice.releaseBuffer(handle);
    }
    sceneBanks.erase(it);
}

std::uint16_t GameAudio::soundAt(std::uint32_t bank, std::uint64_t index) const {
    auto it = sceneBanks.find(bank);
    // The 64-bit index is bounds-checked before it is narrowed to size_t.
    if (it == sceneBanks.end() || index >= it->second.handles.size()) return kNoBuffer;
    return it->second.handles[static_cast<std::size_t>(index)];
}

std::uint16_t GameAudio::soundById(std::uint32_t bank, std::int16_t id) const {
    auto it = sceneBanks.find(bank);
    if (it == sceneBanks.end()) return kNoBuffer;
    // With duplicate ids the first entry wins.
    for (std::size_t i = 0; i < it->second.ids.size(); ++i) {
        if (it->second.ids[i] == id) return it->second.handles[i];
    }
    return kNoBuffer;
}

std::size_t GameAudio::sceneSoundCount(std::uint32_t bank) const {
    auto it = sceneBanks.find(bank);
    return it == sceneBanks.end() ? 0 : it->second.handles.size();
}

int GameAudio::play(std::uint16_t handle, bool loop, const std::optional<std::array<float, 3>>& position,
                    float minDistance, float maxDistance, std::uint32_t ownerToken) {
    // Without a position the device gets no 3D parameters and plays the sound unpositioned; the
    // result is the device's voice index.
    if (handle == kNoBuffer) return -1;
    std::optional<audio::SoundDevice::Voice3dParams> params;
    if (position) {
        params.emplace();
        params->position = *position;
        params->minDistance = minDistance;
        params->maxDistance = maxDistance;
    }
    return soundDevice.playSound3D(handle, loop, params, ownerToken);
}

void GameAudio::loadTrafficSound() {
    // Every load of a scene's paths calls this: release the previous buffer (and the
    // voices still playing it) so that repeated area loads do not use up the device's
    // slots.
    if (trafficBuffer != kNoBuffer) soundDevice.releaseBuffer(trafficBuffer);
    trafficBuffer = kNoBuffer;
    const std::string path = "SOUNDS/sliderm01.wav";
    auto bytes = files.read(path);
    if (!bytes) {
        errors.push_back("Audio: " + path + ": " + bytes.error().message);
        return;
    }
    auto wav = formats::parseWav(bytes.value());
    if (!wav) {
        errors.push_back("Audio: " + path + ": " + wav.error().message);
        return;
    }
    // A failed buffer leaves kNoBuffer, and updateTrafficSound then never starts a traffic voice.
    trafficBuffer = soundDevice.createBuffer(wav.value());
}

void GameAudio::updateTrafficSound(int& voice, const std::array<float, 3>& position,
                                   const std::array<float, 3>& direction, float speed, bool stopped, float scale,
                                   std::uint32_t ownerToken) {
    audio::SoundDevice::Voice3dParams params;
    params.position = position;
    params.minDistance = 39.0f;
    params.maxDistance = 586.0f;
    // The velocity is carried for completeness; the mix does not use it. A scale of 0
    // gives no velocity rather than an infinite one.
    if (!stopped && scale != 0.0f) {
        // Example: speed 128, scale 2 gives 128 x 30 / 256 / 2 = 7.5 per unit of direction.
        const float factor = speed * 30.0f / 256.0f / scale;
        params.velocity = {direction[0] * factor, direction[1] * factor, direction[2] * factor};
    }
    // Measured from the device's listener, which is the one endFrame set on the previous step.
    const float d = distance(soundDevice.listenerPosition(), position);
    if (voice < 0) {
        if (d < kTrafficRange && trafficBuffer != kNoBuffer) {
            voice = soundDevice.playSound3D(trafficBuffer, true, params, ownerToken);
        }
    } else if (d > kTrafficRange) {
        soundDevice.freeVoice(voice);
        voice = -1;
    } else {
        soundDevice.setVoice3dParams(voice, params);
    }
}

void GameAudio::loadUiSounds(std::span<const std::int32_t, 12> ids) {
    for (std::int32_t id : ids) {
        if (id == -1) continue;
        // Each id takes the first record not yet loaded; once none is left, the remaining ids are
        // skipped. A failed file or buffer leaves the record free for the next id.
        auto record = std::find_if(uiSounds.begin(), uiSounds.end(), [](const UiSoundRecord& r) { return !r.loaded; });
        if (record == uiSounds.end()) continue;
        const ui::UiSoundName* row = nullptr;
        for (const ui::UiSoundName& r : uiSoundNames) {
            // No break: with duplicate ids in the name table the last row wins.
            if (static_cast<std::int64_t>(r.id) == id) row = &r;
        }
        if (row == nullptr) continue;
        const std::string path = "I2D/sounds/" + std::string(row->name) + ".wav";
        auto bytes = files.read(path);
        if (!bytes) {
            errors.push_back("Audio: " + path + ": " + bytes.error().message);
            continue;
        }
        auto wav = formats::parseWav(bytes.value());
        if (!wav) {
            errors.push_back("Audio: " + path + ": " + wav.error().message);
            continue;
        }
        const std::uint16_t handle = soundDevice.createBuffer(wav.value());
        if (handle != kNoBuffer) *record = {id, handle, true};
    }
}

void GameAudio::freeUiSounds(std::span<const std::int32_t, 12> ids) {
    for (std::int32_t id : ids) {
        if (id == -1) continue;
        // The first record with this id is released and reset to the free state; an id with no
        // record is ignored.
        auto record = std::find_if(uiSounds.begin(), uiSounds.end(), [id](const UiSoundRecord& r) { return r.id == id; });
        if (record == uiSounds.end()) continue;
        if (record->loaded) soundDevice.releaseBuffer(record->handle);
        *record = UiSoundRecord{};
    }
}

void GameAudio::playUiSound(std::int32_t id) {
    if (id == -1) return;
    auto record = std::find_if(uiSounds.begin(), uiSounds.end(), [id](const UiSoundRecord& r) { return r.id == id; });
    if (record == uiSounds.end() || !record->loaded || record->handle == kNoBuffer) return;
    // Unpositioned with owner token 0; the voice index is not kept.
    soundDevice.playSound3D(record->handle, false, std::nullopt, 0);
}

void GameAudio::playFootsteps(const formats::AniAnimation* animation, float from, float to,
                              const std::array<float, 3>& position) {
    if (animation == nullptr) return;
    // The sign of a step time chooses the loud variant and its magnitude is the time. Example:
    // time -12 with the window [10, 15): played 12, loud, so it sounds within 1521 units with
    // distances 390 to 1170.
    for (int event = 0; event < 2; ++event) {
        const std::int16_t id = animation->stepSound(event);
        const float time = animation->stepTime(event);
        const float played = std::fabs(time);
        if (id == -1 || !(from <= played && played < to)) continue;
        const bool loud = time < 0.0f;
        const float d = distance(soundDevice.listenerPosition(), position);
        // Written negated so that a NaN distance also skips the step.
        if (!(d <= (loud ? 1521.0f : 390.0f))) continue;
        const std::uint16_t handle = soundById(kGlobalBank, id);
        if (handle == kNoBuffer) continue;
        audio::SoundDevice::Voice3dParams params;
        params.position = position;
        params.minDistance = loud ? 390.0f : 78.0f;
        params.maxDistance = loud ? 1170.0f : 586.0f;
        soundDevice.playSound3D(handle, false, params, kFootstepToken);
    }
}

void GameAudio::releaseMusic() {
    if (musicBuffer != kNoBuffer) {
        // Stopped before release; musicTrack -1 marks that no track is loaded.
        soundDevice.stop(musicBuffer);
        soundDevice.releaseBuffer(musicBuffer);
    }
    musicBuffer = kNoBuffer;
    musicTrack = -1;
}

bool GameAudio::prepareMusicTrack(std::int32_t track, std::int32_t mode) {
    // The current music is released even when the track is then refused. The unsigned cast refuses
    // only 0 and 1; -1 becomes a large value and passes.
    releaseMusic();
    if (static_cast<std::uint32_t>(track) < 2) return false;
    // A looping track starts 100 levels quieter; the forced update applies this to musicVolume
    // before the stream is created, using the last levels and step time.
    musicTrackFade = mode != 0 ? (100 << 16) : 0;
    updateVolumes(lastStepTime, lastSpeechLevel, lastMusicLevel, lastEffectsLevel, true);
    return true;
}

bool GameAudio::playMusicTrack(std::int32_t track, std::int32_t mode) {
    if (!prepareMusicTrack(track, mode)) return false;
    return startMusicStream(track, mode);
}

bool GameAudio::beginMusicTrack(std::int32_t track, std::int32_t mode) { return prepareMusicTrack(track, mode); }

bool GameAudio::startMusicStream(std::int32_t track, std::int32_t mode) {
    // Normally called after beginMusicTrack released the previous track; one left over
    // would otherwise keep its slot and play on unreachable.
    if (musicBuffer != kNoBuffer) {
        soundDevice.stop(musicBuffer);
        soundDevice.releaseBuffer(musicBuffer);
        musicBuffer = kNoBuffer;
    }
    const std::string name = "TRACKS\\" + std::to_string(track) + ".ADP";
    auto bytes = files.read(name);
    if (!bytes) {
        errors.push_back("Audio: " + name + ": " + bytes.error().message);
        return false;
    }
    auto stream = audio::AdpStream::open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value()),
                                         kMusicConfig, kAnyTrack);
    if (!stream) {
        errors.push_back("Audio: " + name + ": " + stream.error().message);
        return false;
    }
    const std::uint16_t handle = soundDevice.createStream(std::move(stream).value(), mode != 0);
    if (handle == kNoBuffer) return false;
    musicBuffer = handle;
    musicTrack = track;
    // The volume is set before play so the stream never starts at full level; while suspended the
    // stream is only created and resume starts it.
    soundDevice.setVolume(handle, musicVolume);
    if (!suspended) soundDevice.play(handle, true, true);
    return true;
}

void GameAudio::fadeMusicTo(std::int32_t level, std::int32_t ticks) {
    // Target and step are 16.16 levels, the step per tick. Example: from 0 to level 20 over 40
    // ticks: target 1310720, step 32768, half a level per tick. Ticks of 0 keep the previous step.
    musicFadeTarget = static_cast<std::int32_t>(static_cast<std::uint32_t>(level) << 16);
    if (ticks != 0) {
        musicFadeStep = saturate32((static_cast<std::int64_t>(musicFadeTarget) - musicFadeLevel) / ticks);
    }
}

bool GameAudio::musicPlaying() const {
    return musicBuffer != kNoBuffer && !soundDevice.streamEnded(musicBuffer);
}

void GameAudio::startVoice(const std::string& name) {
    // Stopping first means a failed start leaves no voice playing; a missing file adds no error.
    stopVoice();
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto bytes = files.read(path);
    if (!bytes) return;  // a line without a recorded voice
    auto stream = audio::AdpStream::open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value()),
                                         kVoiceConfig, kAnyTrack);
    if (!stream) {
        errors.push_back("Audio: " + path + ": " + stream.error().message);
        return;
    }
    const std::uint16_t handle = soundDevice.createStream(std::move(stream).value(), false);
    if (handle == kNoBuffer) return;
    speechBuffer = handle;
    soundDevice.setVolume(handle, speechVolume);
    if (!suspended) soundDevice.play(handle, true, true);
}

void GameAudio::stopVoice() {
    if (speechBuffer != kNoBuffer) {
        soundDevice.stop(speechBuffer);
        soundDevice.releaseBuffer(speechBuffer);
    }
    speechBuffer = kNoBuffer;
}

bool GameAudio::voicePlaying() const {
    return speechBuffer != kNoBuffer && !soundDevice.streamEnded(speechBuffer);
}

void GameAudio::updateVolumes(float stepTime, std::int32_t speechLevel, std::int32_t musicLevel,
                              std::int32_t effectsLevel, bool force) {
    lastSpeechLevel = speechLevel;
    lastMusicLevel = musicLevel;
    lastEffectsLevel = effectsLevel;
    lastStepTime = stepTime;
    // The fades below multiply in double and truncate, so parts of a tick still move them.
    const double t = stepTime;

    // The music part also runs once after the attenuation reached its target, so that the
    // volume, computed before each move, catches up with the last one.
    if (musicFadeStep != 0 || musicLevel != appliedMusicLevel || musicAttenuation != musicAttenuationTarget || force ||
        musicTrackFade >= 1 || attenuationMoved_) {
        if (musicTrackFade >= 1) {
            // Falls by kTrackFadePerTick per tick and never below 0. Example: 100 << 16 = 6553600
            // after a step of 1 becomes 6444374; after 60 ticks it has reached 0.
            musicTrackFade = saturate32(std::max<std::int64_t>(
                0, static_cast<std::int64_t>(musicTrackFade) + truncated(t * -static_cast<double>(kTrackFadePerTick))));
        }
        musicFadeLevel = saturate32(static_cast<std::int64_t>(musicFadeLevel) + truncated(t * musicFadeStep));
        // An overshoot snaps to the target and ends the fade; a step of 0 with the level above the
        // target snaps too.
        if ((musicFadeStep >= 0 && musicFadeLevel > musicFadeTarget) ||
            (musicFadeStep < 0 && musicFadeLevel < musicFadeTarget)) {
            musicFadeStep = 0;
            musicFadeLevel = musicFadeTarget;
        }
        // Only whole levels count: the shifts drop the fractions. Example: music level 20, track
        // fade 50, scripted fade 0, attenuation 10: 80, so -8000 millibels; any sum above 100 is
        // silent.
        const std::int64_t level = static_cast<std::int64_t>(musicLevel) + (musicTrackFade >> 16) +
                                   (musicFadeLevel >> 16) + musicAttenuation;
        musicVolume = levelVolume(level);
        if (musicBuffer != kNoBuffer) soundDevice.setVolume(musicBuffer, musicVolume);
        appliedMusicLevel = musicLevel;

        // Step time collects here and the attenuation moves one level per whole tick, at most 1000
        // per call; a NaN or infinite sum is reset.
        tickFraction += stepTime;
        if (!std::isfinite(tickFraction)) tickFraction = 0.0f;
        const float whole = std::trunc(tickFraction);
        tickFraction -= whole;
        const std::int32_t attenuationBefore = musicAttenuation;
        if (whole >= 1.0f) {
            const std::int64_t ticks = whole >= 1000.0f ? 1000 : static_cast<std::int64_t>(whole);
            if (musicAttenuation < musicAttenuationTarget) {
                musicAttenuation = saturate32(std::min<std::int64_t>(std::int64_t{musicAttenuation} + ticks, musicAttenuationTarget));
            } else if (musicAttenuation > musicAttenuationTarget) {
                musicAttenuation = saturate32(std::max<std::int64_t>(std::int64_t{musicAttenuation} - ticks, musicAttenuationTarget));
            }
        }
        attenuationMoved_ = musicAttenuation != attenuationBefore;
    }

    // Applied only when the level changes; startVoice reuses speechVolume for a new stream.
    if (speechLevel != appliedSpeechLevel) {
        speechVolume = levelVolume(speechLevel);
        if (speechBuffer != kNoBuffer) soundDevice.setVolume(speechBuffer, speechVolume);
        appliedSpeechLevel = speechLevel;
    }

    if (effectsLevel != appliedEffectsLevel) {
        // Negative effects levels are sent as 0; the rest go to the device unchanged.
        soundDevice.setAllVoiceVolume(effectsLevel < 0 ? 0u : static_cast<std::uint32_t>(effectsLevel));
        appliedEffectsLevel = effectsLevel;
    }
}

void GameAudio::endFrame(const std::optional<std::array<float, 3>>& eye,
                         const std::optional<std::array<float, 3>>& target, float stepTime) {
    // Positioned voices are updated before the listener moves, so this update still uses the
    // previous step's listener.
    soundDevice.update3DVoices();
    if (!eye || !target) return;
    audio::SoundDevice::Listener listener;
    listener.position = *eye;
    listener.up = {0.0f, 1.0f, 0.0f};
    listener.front = {(*target)[0] - (*eye)[0], (*target)[1] - (*eye)[1], (*target)[2] - (*eye)[2]};
    if (stepTime != 0.0f) {
        // Displacement since the last set listener, times 30, per tick of the step; example: 2
        // units in a step of 1 gives 60. A step of 0 leaves the listener's default velocity.
        for (int i = 0; i < 3; ++i) listener.velocity[i] = ((*eye)[i] - previousListenerPosition[i]) * 30.0f / stepTime;
    }
    previousListenerPosition = *eye;
    soundDevice.setListener(listener);
}

void GameAudio::suspend() {
    // Idempotent; the streams are stopped, not released, so resume can play the same buffers.
    if (suspended) return;
    suspended = true;
    soundDevice.pauseAllVoices();
    if (speechBuffer != kNoBuffer) soundDevice.stop(speechBuffer);
    if (musicBuffer != kNoBuffer) soundDevice.stop(musicBuffer);
}

void GameAudio::resume() {
    if (!suspended) return;
    suspended = false;
    // The volumes are applied again before the streams play; the effect voices resume last.
    if (musicBuffer != kNoBuffer) {
        soundDevice.setVolume(musicBuffer, musicVolume);
        soundDevice.play(musicBuffer, true, false);
    }
    if (speechBuffer != kNoBuffer) {
        soundDevice.setVolume(speechBuffer, speechVolume);
        soundDevice.play(speechBuffer, true, false);
    }
    soundDevice.resumeAllVoices();
}

}  // namespace velmora::game
