/*
 * Checks how GameAudio loads the WAV tables of scene scripts into numbered banks, reports
 * unreadable files and blocks through errors, looks sounds up by table index or id, and plays them
 * with or without a position. install writes a script under SCPTDATA and returns its parsed table.
 * The tests pass that table to loadSceneSounds with the file name, and GameAudio reads the file
 * itself from the game directory.
 */
#include "game/effects/game_audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scx_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_builder.h"

namespace velmora::game {
namespace {

using testkit::ScxBuilder;

// A script whose WAV table has `entries` entries over the given WAV blocks.
std::vector<std::uint8_t> scriptWithSounds(std::size_t entries, const std::vector<std::vector<std::uint8_t>>& blocks) {
    // Entry i is named s<i> with id 10 + i, so the first entry has id 10 and is what
    // soundById(bank, 10) finds.
    std::vector<ScxBuilder::Named> names;
    for (std::size_t i = 0; i < entries; ++i) names.push_back({"s" + std::to_string(i), 10 + static_cast<std::uint32_t>(i)});
    return ScxBuilder().wavTable(names, blocks).build();
}

class GameAudioTest : public ::testing::Test {
protected:
    formats::Scx install(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        dir.write("SCPTDATA/" + name, bytes);
        auto parsed = formats::parseScx(bytes);
        EXPECT_TRUE(parsed.ok());
        return parsed.value();
    }

    testkit::TempDir dir;
    GameFiles files{dir.path()};
    GameAudio audio{files};
};

// The good block is decoded and cached in decodedSounds only once, although two banks and two
// spellings of the name load it, and the bad block is reported once. Each bank gets its own buffer
// from that single decode, so releasing bank 1 leaves bank 2's buffer playable. The appended entry
// counts toward sceneSoundCount but has no buffer.
TEST_F(GameAudioTest, ScriptSoundsAreDecodedOnceAndEachBankOwnsItsBuffers) {
    const auto good = testkit::wavFile(1, 22050, 16, {1, 0, 2, 0});
    const auto bad = std::vector<std::uint8_t>{'n', 'o'};
    formats::Scx scx = install("A.SCX", scriptWithSounds(2, {good, bad}));
    scx.wavTable.push_back({"extra", 12});  // an entry without a block has no sound
    audio.loadSceneSounds(1, "A.SCX", scx);
    audio.loadSceneSounds(2, "a.scx", scx);  // the same file by another spelling
    EXPECT_EQ(audio.decodedSounds.size(), 1u);
    ASSERT_EQ(audio.errors.size(), 1u);
    EXPECT_EQ(audio.errors[0].rfind("Audio: A.SCX: ", 0), 0u) << audio.errors[0];

    EXPECT_NE(audio.soundAt(1, 0), GameAudio::kNoBuffer);
    EXPECT_NE(audio.soundAt(2, 0), audio.soundAt(1, 0));
    EXPECT_EQ(audio.soundAt(1, 1), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.soundAt(1, 2), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.soundAt(1, 3), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.soundAt(7, 0), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.soundById(1, 12), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.soundById(2, 10), audio.soundAt(2, 0));
    EXPECT_EQ(audio.sceneSoundCount(1), 3u);

    const std::uint16_t kept = audio.soundAt(2, 0);
    audio.releaseSceneSounds(1);
    EXPECT_EQ(audio.sceneSoundCount(1), 0u);
    EXPECT_EQ(audio.soundDevice.bufferCount(), 1u);
    // Playing the kept buffer returns voice index 0, so bank 2's sound survived the release of
    // bank 1.
    EXPECT_EQ(audio.play(kept, false, std::nullopt, 0, 0, 0), 0);
}

// GONE.SCX was parsed but never written, so loading it fails with one error across both calls. The
// bank still lists both entries, each without a buffer, and play returns -1 for kNoBuffer.
TEST_F(GameAudioTest, AnUnreadableScriptGivesOneErrorAndSilentSounds) {
    const auto bytes = scriptWithSounds(2, {testkit::wavFile(1, 22050, 8, {128}), testkit::wavFile(1, 22050, 8, {128})});
    const formats::Scx scx = formats::parseScx(bytes).value();
    audio.loadSceneSounds(4, "GONE.SCX", scx);
    audio.loadSceneSounds(4, "GONE.SCX", scx);
    ASSERT_EQ(audio.errors.size(), 1u);
    EXPECT_EQ(audio.errors[0].rfind("Audio: SCPTDATA/GONE.SCX: ", 0), 0u) << audio.errors[0];
    EXPECT_EQ(audio.sceneSoundCount(4), 2u);
    EXPECT_EQ(audio.soundById(4, 11), GameAudio::kNoBuffer);
    EXPECT_EQ(audio.play(audio.soundById(4, 11), false, std::nullopt, 0, 0, 0), -1);
}

// Given a position, play stores it together with the given distances and owner token. Without one,
// the voice is marked kNotPositioned.
TEST_F(GameAudioTest, PlayPositionsTheVoiceOnlyWithAPosition) {
    const formats::Scx scx = install("B.SCX", scriptWithSounds(1, {testkit::wavFile(2, 11025, 16, {0, 0, 0, 0})}));
    audio.loadSceneSounds(3, "B.SCX", scx);
    const std::uint16_t sound = audio.soundAt(3, 0);
    const int placed = audio.play(sound, true, std::array<float, 3>{4, 5, 6}, 0, 30, 0x30002);
    const int flat = audio.play(sound, false, std::nullopt, 78, 1170, 0);
    const auto p = audio.soundDevice.voice(placed);
    EXPECT_EQ(p.params.position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(p.params.minDistance, 0.0f);
    EXPECT_EQ(p.params.maxDistance, 30.0f);
    EXPECT_EQ(p.ownerToken, 0x30002u);
    EXPECT_NE(audio.soundDevice.voice(flat).flags & audio::SoundDevice::kNotPositioned, 0u);
}

}  // namespace
}  // namespace velmora::game
