#include "game/effects/game_audio.h"

#include <utility>

#include "core/text_encoding.h"
#include "formats/wav.h"

namespace velmora::game {

void GameAudio::loadSceneSounds(std::uint32_t bank, const std::string& name, const formats::Scx& scx) {
    releaseSceneSounds(bank);
    const std::string key = asciiLower(name);
    auto cached = decodedSounds.find(key);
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
    for (std::uint16_t handle : it->second.handles) {
        if (handle != kNoBuffer) soundDevice.releaseBuffer(handle);
    }
    sceneBanks.erase(it);
}

std::uint16_t GameAudio::soundAt(std::uint32_t bank, std::uint64_t index) const {
    auto it = sceneBanks.find(bank);
    if (it == sceneBanks.end() || index >= it->second.handles.size()) return kNoBuffer;
    return it->second.handles[static_cast<std::size_t>(index)];
}

std::uint16_t GameAudio::soundById(std::uint32_t bank, std::int16_t id) const {
    auto it = sceneBanks.find(bank);
    if (it == sceneBanks.end()) return kNoBuffer;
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

}  // namespace velmora::game
