#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_device.h"
#include "core/game_files.h"
#include "formats/ani.h"
#include "formats/scx.h"
#include "game/ui/ui_sound_names.h"

namespace velmora::game {

// The session's sound front end. It owns the sound device and turns game events into
// device calls: sound banks from the WAV blocks of scene scripts, positioned sounds by
// bank and id, the traffic loop, the current screen's interface sounds, footsteps,
// streamed music with fades, one streamed spoken voice, the three volume levels, the
// listener once per step, and suspension while the game is paused.
//
// Main thread only; it keeps nothing that the audio thread reads (every device call locks
// the device itself). Nothing fails loudly: a missing or broken file leaves the sound
// out and, where it is worth knowing, appends a message to `errors`.
//
// Levels are attenuations, 0 loudest to 100 silent; a level L becomes min(L, 100) x -100
// millibels, a negative speech or music level counting as 100 and a negative effects
// level as 0.
class GameAudio {
public:
    static constexpr std::uint16_t kNoBuffer = audio::SoundDevice::kNoBuffer;
    // The bank of the session's global script scene.
    static constexpr std::uint32_t kGlobalBank = 0xFFFFFFFE;
    static constexpr std::uint32_t kFootstepToken = 0x4349A0;
    static constexpr std::size_t kUiSoundRecords = 128;

    // One bank: entry i of both lists belongs to entry i of the script's WAV table.
    struct SceneSounds {
        std::vector<std::uint16_t> handles;
        std::vector<std::int16_t> ids;
    };

    // A record is free while it is not loaded.
    struct UiSoundRecord {
        std::int32_t id = -1;
        std::uint16_t handle = kNoBuffer;
        bool loaded = false;
    };

    explicit GameAudio(const GameFiles& gameFiles) : files(gameFiles) {}
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    // Builds bank `bank` from the WAV blocks of "SCPTDATA/<name>", replacing the bank it
    // had. A file's sounds are decoded once per session; banks of one file share them.
    void loadSceneSounds(std::uint32_t bank, const std::string& name, const formats::Scx& scx);
    void releaseSceneSounds(std::uint32_t bank);
    std::uint16_t soundAt(std::uint32_t bank, std::uint64_t index) const;
    std::uint16_t soundById(std::uint32_t bank, std::int16_t id) const;
    std::size_t sceneSoundCount(std::uint32_t bank) const;

    // Starts the buffer on a voice, positioned when a position is given; -1 for kNoBuffer
    // or when no voice starts.
    int play(std::uint16_t handle, bool loop, const std::optional<std::array<float, 3>>& position,
             float minDistance, float maxDistance, std::uint32_t ownerToken);

    // The traffic loop: loaded at every load of a scene's paths, then driven once per step
    // for each traffic object, whose voice index (-1 none) the caller keeps in `voice`.
    void loadTrafficSound();
    void updateTrafficSound(int& voice, const std::array<float, 3>& position, const std::array<float, 3>& direction,
                            float speed, bool stopped, float scale, std::uint32_t ownerToken);

    // A screen's 12 interface sound ids (-1 none).
    void loadUiSounds(std::span<const std::int32_t, 12> ids);
    void freeUiSounds(std::span<const std::int32_t, 12> ids);
    void playUiSound(std::int32_t id);

    // The step sounds of an animation whose played window [from, to) passed their times.
    void playFootsteps(const formats::AniAnimation* animation, float from, float to,
                       const std::array<float, 3>& position);

    // Music: track numbers below 2 (as unsigned) only stop the current music. A mode other
    // than 0 loops the track and fades it in over 60 ticks.
    bool playMusicTrack(std::int32_t track, std::int32_t mode);
    // As playMusicTrack, leaving the stream's start to the caller (startMusicStream).
    bool beginMusicTrack(std::int32_t track, std::int32_t mode);
    bool startMusicStream(std::int32_t track, std::int32_t mode);
    void fadeMusicTo(std::int32_t level, std::int32_t ticks);
    bool musicPlaying() const;

    // The spoken voice: one stream at a time; a missing file is silent.
    void startVoice(const std::string& name);
    void stopVoice();
    bool voicePlaying() const;

    // Once per game step; `stepTime` in ticks, 0 while paused.
    void updateVolumes(float stepTime, std::int32_t speechLevel, std::int32_t musicLevel, std::int32_t effectsLevel,
                       bool force);
    // Once per step after the effect voices: updates the positioned voices, then sets the
    // listener at `eye` looking at `target` (kept as it was when either is missing).
    void endFrame(const std::optional<std::array<float, 3>>& eye, const std::optional<std::array<float, 3>>& target,
                  float stepTime);

    void suspend();
    void resume();

    const GameFiles& files;
    audio::SoundDevice soundDevice;
    std::map<std::uint32_t, SceneSounds> sceneBanks;
    // By lower-cased script name: one decoded sound per WAV block, null where a block
    // could not be used.
    std::map<std::string, std::vector<std::shared_ptr<const audio::SoundDevice::Pcm>>> decodedSounds;
    std::int32_t lastSpeechLevel = 0;
    std::int32_t lastMusicLevel = 0;
    std::int32_t lastEffectsLevel = 0;
    float lastStepTime = 0.0f;
    std::vector<std::string> errors;
    // Music fades, 16.16 fixed point of level units.
    std::int32_t musicTrackFade = 0;  // a fading-in track starts at 100 levels
    std::int32_t musicFadeStep = 0;   // per tick
    std::int32_t musicFadeTarget = 0;
    std::int32_t musicFadeLevel = 0;
    // Raised by character code to 10 (or back to 0); approached one level per tick.
    std::int32_t musicAttenuation = 0;
    std::int32_t musicAttenuationTarget = 0;
    float tickFraction = 0.0f;
    std::int32_t appliedMusicLevel = -1;
    std::int32_t appliedSpeechLevel = -1;
    std::int32_t appliedEffectsLevel = -1;
    std::int32_t musicVolume = 0;   // millibels
    std::int32_t speechVolume = 0;  // millibels
    std::uint16_t musicBuffer = kNoBuffer;
    std::int32_t musicTrack = -1;
    std::uint16_t speechBuffer = kNoBuffer;
    bool suspended = false;
    std::uint16_t trafficBuffer = kNoBuffer;
    std::array<UiSoundRecord, kUiSoundRecords> uiSounds{};
    std::array<float, 3> previousListenerPosition{};
    // The interface sound table the names come from.
    std::span<const ui::UiSoundName> uiSoundNames = ui::kUiSoundNames;

private:
    void releaseMusic();
    // Whether the last music update moved the attenuation: the volume, computed before the
    // move, still lags one level behind it.
    bool attenuationMoved_ = false;
    bool prepareMusicTrack(std::int32_t track, std::int32_t mode);
};

}  // namespace velmora::game
