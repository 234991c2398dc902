// A long run across the game replayed: laps between the hall and the yard past its crowd,
// with the arena fight, played as input, then the same input played again in a new session
// whose digest (crowd, combat, duel, screens and the rest) must equal the first run's at
// every step while the heap the replay holds stays flat. The benchmark binary replays the
// same tour at 100,000 steps through the program's recording files; this is its shortened
// form (VELMORA_TOUR_STEPS asks for another length).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/session/session_digest.h"
#include "tests/integration/game_tour.h"
#include "tests/integration/heap_usage.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// Two laps and a half: the yard with the fight, the hall, the yard, the hall, the yard.
constexpr long kDefaultSteps = 16000;
constexpr long kMinSteps = 8000;
constexpr long kMaxSteps = 10000000;
// Growth allowed from a tenth of the replay to its end: the crowd's records are made on the
// first visit to the yard, before that point, so nothing the steps keep should grow.
constexpr long long kAllowedGrowth = 1024 * 1024;

long tourSteps() {
    const char* text = std::getenv("VELMORA_TOUR_STEPS");
    if (text == nullptr || *text == '\0') return kDefaultSteps;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < kMinSteps || n > kMaxSteps) return kDefaultSteps;
    return n;
}

std::string describe(const std::optional<game::DigestDifference>& d) {
    return d ? "first difference at step " + std::to_string(d->step) + ", field " + d->field : "none";
}

TEST(GameTour, ALongRunAcrossBothAreasWithCrowdAndFightReplaysIdenticallyOnAFlatHeap) {
    const auto steps = static_cast<std::size_t>(tourSteps());
    std::vector<game::SessionDigest> recorded;
    std::vector<PlayedSession::Input> inputs;
    int fightSteps = 0;
    {
        PlayedSession g;
        const tour::Outcome out = tour::play(g, steps);
        ASSERT_EQ(g.inputs.size(), steps);
        EXPECT_TRUE(out.reachedYard);
        EXPECT_TRUE(out.fightStarted);
        EXPECT_TRUE(out.fightWon);
        EXPECT_TRUE(out.enemyFightStarted);
        EXPECT_TRUE(out.enemyFightWon);
        // Each fight's end raises it by one: both ended.
        EXPECT_EQ(g.s().world.state.getScenarioVariable(syn::kFightOverVar).value(), 2);
        EXPECT_GE(out.laps, 2);
        EXPECT_EQ(out.failedWalks, 0);
        EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
        fightSteps = out.fightSteps;
        recorded = std::move(g.digests);
        inputs = std::move(g.inputs);
    }

    // The run went everywhere the check claims: both areas in turn, the passers walking,
    // the fight's state moving and the game's random generator drawn from throughout.
    const tour::Coverage c = tour::coverage(recorded);
    EXPECT_GE(c.areaSwitches, 4u);
    EXPECT_GT(c.of("crowd"), steps / 4);
    EXPECT_GT(c.of("combat"), 30u);
    EXPECT_GT(c.of("random state"), steps / 10);
    EXPECT_GT(c.of("characters"), steps / 2);

    PlayedSession h;
    h.recording = false;
    h.stepMs = tour::kStepMs;
    h.s().start();
    std::size_t divergent = 0;
    std::optional<game::DigestDifference> first;
    std::size_t heapAtTenth = 0;
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        h.step(inputs[n].word, inputs[n].dx, inputs[n].dy);
        const game::SessionDigest d = game::digestSession(h.s());
        if (!(d == recorded[n])) {
            if (divergent++ == 0) {
                first = game::firstDifference(std::span(&recorded[n], 1), std::span(&d, 1));
                if (first) first->step = n;
            }
        }
        if (n + 1 == inputs.size() / 10) heapAtTenth = liveHeapBytes();
    }
    const std::size_t heapAtEnd = liveHeapBytes();
    const long long grown = static_cast<long long>(heapAtEnd) - static_cast<long long>(heapAtTenth);
    std::printf("tour: %zu steps, %zu area switches, %d steps fighting; steps changing crowd %zu, combat %zu, random state %zu, duel %zu; "
                "replay: %zu divergent steps, live heap %zu bytes at a tenth, %+lld at the end\n",
                steps, c.areaSwitches, fightSteps, c.of("crowd"), c.of("combat"), c.of("random state"), c.of("duel"), divergent,
                heapAtTenth, grown);
    EXPECT_EQ(divergent, 0u) << describe(first);
    EXPECT_LE(grown, kAllowedGrowth);
    EXPECT_TRUE(h.s().errors().empty()) << h.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
