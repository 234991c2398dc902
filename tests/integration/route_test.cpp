// The whole game played from the start menu's new game with keys only: a dialogue, the key
// found and combined with the lamp on the sneak screen, the digit lock opened, the yard's
// crowd, the arena's fight won, the pause screen and a save at the save point; then a
// second session loads the save. The same keys give the same game at every step, in this
// build and in the other (see GameDeterminism.TheSameInputGivesTheSameStateAtEveryStep for
// the digest files).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/session/session_digest.h"
#include "tests/integration/build_digests.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// The distinct values a digest field took over a run.
template <typename Field>
std::size_t distinct(const std::vector<game::SessionDigest>& digests, Field field) {
    std::set<std::uint32_t> values;
    for (const game::SessionDigest& d : digests) values.insert(static_cast<std::uint32_t>(d.*field));
    return values.size();
}

TEST(GameRoute, TheWholeGamePlaysFromANewGameToASave) {
    PlayedSession g;
    const route::WholeRoute r = route::playWholeRoute(g);
    game::GameSession& s = g.s();
    ASSERT_TRUE(r.newGame) << "the start menu's new game";
    EXPECT_EQ(s.newGamesStarted, 1u);
    ASSERT_TRUE(r.dialogue) << "the dialogue ended";
    EXPECT_EQ(route::variable(g, syn::kAnswerVar), 1) << "the first answer was given";
    ASSERT_TRUE(r.key) << "the key was found";
    ASSERT_TRUE(r.combined) << "the key and the lamp combined into the lantern";
    ASSERT_TRUE(r.lock) << "the lock closed";
    EXPECT_EQ(route::variable(g, syn::kDigitLockVar), 1) << "the lock opened";
    EXPECT_EQ(route::variable(g, syn::kLockCopyVar), 1) << "its script went on";
    ASSERT_TRUE(r.yard);
    EXPECT_LT(r.crowd.closest, 60.0f) << "a passer came by";
    EXPECT_GT(r.crowd.walked, 50.0f) << "the passers walked";
    ASSERT_TRUE(r.fight.started) << "the arena's fight";
    ASSERT_TRUE(r.fight.won) << "the target fell in " << r.fight.steps << " steps";
    EXPECT_NE(r.fight.mouse, 0) << "aimed with the mouse";
    EXPECT_TRUE(r.pauseOpened);
    ASSERT_TRUE(r.paused) << "the pause screen opened and closed";
    ASSERT_GE(r.savedSlot, 0) << "a save under the game's name";
    EXPECT_EQ(s.slots.activeArea, static_cast<int>(syn::kYard));
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();

    // The digest saw the screens, the fight, the crowd and the game's random draws change.
    const auto& d = g.digests;
    EXPECT_GT(distinct(d, &game::SessionDigest::screens), 10u);
    EXPECT_GT(distinct(d, &game::SessionDigest::combat), 10u);
    EXPECT_GT(distinct(d, &game::SessionDigest::crowd), 100u);
    EXPECT_GT(distinct(d, &game::SessionDigest::randomState), 10u);

    // A second session loads the save: the player at the save point with the lantern, the
    // lock open and the fight over.
    const auto& saved = r.savedAt;
    PlayedSession second(g.dir);
    game::GameSession& t = second.s();
    ASSERT_TRUE(t.loadScenarioFromSave(r.savedSlot)) << t.errors().front();
    route::idle(second, 5);
    ASSERT_NE(second.player(), nullptr);
    EXPECT_EQ(t.gameName, route::kGameName);
    EXPECT_EQ(t.slots.activeArea, static_cast<int>(syn::kYard));
    EXPECT_NEAR(second.player()->position[0], saved[0], 2.0f);
    EXPECT_NEAR(second.player()->position[2], saved[2], 2.0f);
    EXPECT_TRUE(route::carries(second, syn::kLanternObject));
    for (const int n : {syn::kAnswerVar, syn::kDigitLockVar, syn::kFightOverVar, syn::kYardEnteredVar}) {
        EXPECT_EQ(route::variable(second, n), route::variable(g, n)) << "variable " << n;
    }
    EXPECT_FALSE(route::screenOpen(second, route::kSaveScreen)) << "the save point does not open again";
    EXPECT_TRUE(t.errors().empty()) << t.errors().front();
}


// The whole route played twice gives the same digests at every step; the optimised build's
// run (given the sanitizer run's digests in VELMORA_DIGEST_REFERENCE, with ".route" added)
// matches it too.
TEST(GameDeterminism, TheWholeRoutePlaysTheSameWayInEveryBuild) {
    std::vector<std::vector<game::SessionDigest>> runs;
    for (int run = 0; run < 2; ++run) {
        PlayedSession g;
        const route::WholeRoute r = route::playWholeRoute(g);
        EXPECT_GE(r.savedSlot, 0) << "the route went all the way";
        runs.push_back(g.digests);
    }
    const auto difference = game::firstDifference(runs[0], runs[1]);
    EXPECT_FALSE(difference) << "step " << difference->step << " " << difference->field;
    checkAgainstOtherBuilds(runs[0], ".route");
}

}  // namespace
}  // namespace velmora::integration
