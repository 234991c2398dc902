#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_device.h"
#include "core/game_files.h"
#include "formats/scx.h"

namespace velmora::game {

// The session's sound front end. So far it holds the sound device and the sound banks of
// scene scripts, which scene scripts play by index; music, voices, interface sounds,
// footsteps, volumes and the listener come with the rest of the audio side.
class GameAudio {
public:
    static constexpr std::uint16_t kNoBuffer = audio::SoundDevice::kNoBuffer;

    // One bank: entry i of both lists belongs to entry i of the script's WAV table.
    struct SceneSounds {
        std::vector<std::uint16_t> handles;
        std::vector<std::int16_t> ids;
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

    const GameFiles& files;
    audio::SoundDevice soundDevice;
    std::map<std::uint32_t, SceneSounds> sceneBanks;
    // By lower-cased script name: one decoded sound per WAV block, null where a block
    // could not be used.
    std::map<std::string, std::vector<std::shared_ptr<const audio::SoundDevice::Pcm>>> decodedSounds;
    std::vector<std::string> errors;
};

}  // namespace velmora::game
