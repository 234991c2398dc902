// The yard's passers-by in a running game: they walk the yard's loop, keep apart from each
// other and from the player, and their part of the step's digest follows them.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/session/session_digest.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

using Passer = game::PasserSystem::Passer;
using Slot = game::PasserSystem::Slot;

float horizontal(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

TEST(CrowdInTheYard, PassersWalkTheirLoopApartFromEachOtherAndFromThePlayer) {
    PlayedSession g;
    g.recording = false;
    ASSERT_TRUE(route::startInYard(g));
    const game::PasserSystem& crowd = *g.s().crowd;
    ASSERT_TRUE(crowd.paths.has_value()) << "the yard's paths are loaded";
    const int count = crowd.passerCount();
    ASSERT_GT(count, 2);

    std::vector<float> walked(static_cast<std::size_t>(count), 0.0f);
    std::vector<std::array<float, 3>> last;
    std::set<int> nodes;
    // How many steps in a row each pair of bodies has stood within 8 inches of each other,
    // and the longest such run.
    std::vector<int> together(static_cast<std::size_t>(count) * static_cast<std::size_t>(count), 0);
    int longestTogether = 0;
    float closestToPlayer = 1.0e9f;
    std::set<std::uint32_t> crowdDigests;
    for (const Passer& p : crowd.passers) {
        if (p.slot >= 0) last.push_back(crowd.slots[static_cast<std::size_t>(p.slot)].body);
    }
    const auto measure = [&] {
        std::size_t k = 0;
        for (const Passer& p : crowd.passers) {
            if (p.slot < 0) continue;
            const Slot& s = crowd.slots[static_cast<std::size_t>(p.slot)];
            walked[k] += horizontal(s.body, last[k]);
            last[k] = s.body;
            nodes.insert(s.node);
            // On the loop: x -400 to 400 and z 1200 to 1600, give or take a side step and
            // the body's lag behind its cursor.
            ASSERT_GT(s.body[0], -500.0f);
            ASSERT_LT(s.body[0], 500.0f);
            ASSERT_GT(s.body[2], 1100.0f);
            ASSERT_LT(s.body[2], 1700.0f);
            ++k;
        }
        for (std::size_t a = 0; a < last.size(); ++a) {
            for (std::size_t b = a + 1; b < last.size(); ++b) {
                int& run = together[a * last.size() + b];
                run = horizontal(last[a], last[b]) < 8.0f ? run + 1 : 0;
                longestTogether = std::max(longestTogether, run);
            }
            closestToPlayer = std::min(closestToPlayer, horizontal(last[a], g.player()->position));
        }
        crowdDigests.insert(game::digestSession(g.s()).crowd);
    };
    // The player stands a while, then walks onto node 0's path and waits there for the
    // passers walking it.
    for (int i = 0; i < 200; ++i) {
        g.step(0);
        measure();
    }
    for (int i = 0; i < 300 && !g.walkTo(0.0f, 1200.0f, 10.0f, 1); ++i) measure();
    bool pushed = false;
    for (int i = 0; i < 900; ++i) {
        g.step(0);
        measure();
        pushed = pushed || crowd.pushedPasser >= 0;
    }
    for (std::size_t k = 0; k < walked.size(); ++k) EXPECT_GT(walked[k], 150.0f) << "passer " << k << " walked";
    EXPECT_EQ(nodes, (std::set<int>{0, 1}));
    // Bodies pass each other (an overtaking side step) but never stay on one spot: the path
    // step keeps each cursor off the one ahead.
    EXPECT_LT(longestTogether, 30);
    // Passers came up to the player and bumped into it, and the player was pushed out of
    // their bodies.
    EXPECT_TRUE(pushed);
    EXPECT_GT(closestToPlayer, 8.0f);
    EXPECT_LT(closestToPlayer, 40.0f);
    EXPECT_GT(crowdDigests.size(), 100u) << "the digest follows the crowd";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
