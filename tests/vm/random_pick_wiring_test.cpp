#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/game_random.h"

namespace velmora {
namespace {

// The machine's random opcode draws through the game's generator at the call site that
// replays key on; the pick keeps drawing while the value equals the last one.
TEST(RandomPickWiring, DrawsAtTheGamesCallSiteUntilTheValueChanges) {
    GameRandom random;
    std::vector<unsigned> sites;
    std::vector<int> answers = {2, 2, 4};  // rand() % 6 gives 2, 2, then 4
    random.override = [&](unsigned site) -> std::optional<int> {
        sites.push_back(site);
        const int v = answers[sites.size() - 1];
        return v;
    };
    int last = 2, out = -1;
    ASSERT_TRUE(pickRandomValueNotEqual(random, last, 0, 5, out));
    EXPECT_EQ(out, 4);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(sites, (std::vector<unsigned>{4314833, 4314833, 4314833}));
}

}  // namespace
}  // namespace velmora
