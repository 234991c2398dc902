// The synthetic installation's sound as the session plays it: the saved game's hall plays
// its music while the player walks, and a new game loads the global sound bank with the
// player's footsteps and landing, decoded into the sound device.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_install.h"

namespace velmora {
namespace {

TEST(WindowContent, TheSavedGamesHallPlaysItsMusicWhileThePlayerWalks) {
    testfix::SyntheticSession synthetic;
    game::GameSession& s = *synthetic.session;
    ASSERT_TRUE(s.loadScenarioFromSave(testkit::synthetic::kSavedSlot));
    bool music = false;
    for (int step = 1; step <= 90 && !music; ++step) {
        s.world.clockNow += 33;
        s.characterHost.inputQueue.assign(16, 1u);  // the walk key
        s.frame(1.0f);
        music = s.audio.musicTrack == testkit::synthetic::kHallMusic && s.audio.musicBuffer != game::GameAudio::kNoBuffer &&
                s.audio.soundDevice.isPlaying(s.audio.musicBuffer);
    }
    EXPECT_TRUE(music);
    EXPECT_TRUE(s.audio.errors.empty()) << s.audio.errors.front();
}

TEST(WindowContent, ANewGameLoadsTheFootstepsIntoTheGlobalSoundBank) {
    testfix::SyntheticSession synthetic;
    game::GameSession& s = *synthetic.session;
    s.start();
    for (const std::int16_t id : {std::int16_t{161}, std::int16_t{162}, std::int16_t{191}}) {
        EXPECT_NE(s.audio.soundById(game::GameAudio::kGlobalBank, id), game::GameAudio::kNoBuffer) << id;
    }
    EXPECT_TRUE(s.audio.errors.empty()) << s.audio.errors.front();
}

}  // namespace
}  // namespace velmora
