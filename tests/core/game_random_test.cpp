/*
 * Tests GameRandom, the game's seeded pseudo-random generator, and pickRandomValueNotEqual, which
 * draws from it. Seeding and drawing are recorded through an optional TraceWriter. A seed record
 * holds the requested seed and the seed that was actually applied, and a draw record holds the
 * value and its call site. forcedSeed replaces every seed, and it also replaces the missing seed
 * of a generator that has never been seeded. An override callback can answer a draw for any call
 * site without stepping the generator and without writing a record. pickRandomValueNotEqual maps
 * each draw into an inclusive range using the C remainder, retries draws that repeat the last
 * value, and gives up after a fixed number of tries.
 */
#include "core/game_random.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/trace_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora {
namespace {
using testkit::TraceRecord;

// Collects what a generator traces.
class TracedRandom {
public:
    // dir_ is declared before writer_, so the temporary directory already exists when the writer's
    // file is created in it.
    TracedRandom() : writer_(TraceWriter::create(dir_.path() / "trace.bin", {}).value()) { random.trace = &writer_; }

    std::vector<TraceRecord> records() {
        // Flushing first makes sure that buffered records are in the file before it is read back.
        writer_.flush();
        return testkit::traceRecords(testkit::readFileBytes(dir_.path() / "trace.bin"));
    }

    GameRandom random;

private:
    testkit::TempDir dir_;
    TraceWriter writer_;
};

std::vector<int> draws(GameRandom& random, int n, unsigned site = 1) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(random.rand(site));
    return out;
}

TEST(GameRandomTest, GeneratesTheGamesSequence) {
    // Expected values worked out separately from x' = x * 214013 + 2531011 mod 2^32.
    GameRandom unseeded;
    // An unseeded generator starts from state 1, so its sequence is fixed from the first call.
    EXPECT_EQ(draws(unseeded, 6), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724}));
    EXPECT_EQ(unseeded.state, 1030492215u);
    EXPECT_FALSE(unseeded.seeded);

    const struct {
        unsigned seed;
        std::vector<int> first;
    } cases[] = {
        {0, {38, 7719, 21238}},
        {7, {61, 17422, 15215}},
        {0xFFFFFFFFu, {35, 29739, 3374}},
    };
    for (const auto& c : cases) {
        GameRandom random;
        random.srand(c.seed);
        EXPECT_TRUE(random.seeded);
        // The seed becomes the state unchanged, even when it is 0 or all ones.
        EXPECT_EQ(random.state, c.seed);
        EXPECT_EQ(draws(random, 3), c.first) << "seed " << c.seed;
    }
}

TEST(GameRandomTest, TracesSeedsAndDrawsWithTheirCallSites) {
    TracedRandom traced;
    GameRandom& random = traced.random;
    random.srand(0);
    EXPECT_EQ(random.rand(0xDEADBEEFu), 38);
    EXPECT_EQ(random.rand(12), 7719);
    const auto records = traced.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, 2);
    // A seed record puts the requested seed before the applied seed; with no forced seed the two
    // are the same, so both are 0 here.
    EXPECT_EQ(records[0].values, (std::array<std::uint32_t, 6>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(records[1].kind, 3);
    // The call site is stored as the full 32-bit value that was passed in.
    EXPECT_EQ(records[1].values, (std::array<std::uint32_t, 6>{38, 0xDEADBEEFu, 0, 0, 0, 0}));
    EXPECT_EQ(records[2].values, (std::array<std::uint32_t, 6>{7719, 12, 0, 0, 0, 0}));
}

TEST(GameRandomTest, ForcedSeedReplacesEverySeedAndIsAppliedBeforeTheFirstDraw) {
    {
        TracedRandom traced;
        GameRandom& random = traced.random;
        random.forcedSeed = 7;
        // The seed record keeps the requested 123 next to the forced 7. Reseeding with 99 restarts
        // at 7, which is why 61 comes out again.
        random.srand(123);
        EXPECT_EQ(random.state, 7u);
        EXPECT_EQ(random.rand(5), 61);
        random.srand(99);
        EXPECT_EQ(random.rand(5), 61);
        const auto records = traced.records();
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].kind, 2);
        EXPECT_EQ(records[0].values, (std::array<std::uint32_t, 6>{123, 7, 0, 0, 0, 0}));
        EXPECT_EQ(records[2].values, (std::array<std::uint32_t, 6>{99, 7, 0, 0, 0, 0}));
    }
    {
        // Never seeded: the forced seed takes over at the first draw, once.
        GameRandom random;
        random.forcedSeed = 7;
        // These three values match the srand(7) case above, which shows that the forced seed was
        // applied as the state.
        EXPECT_EQ(draws(random, 3), (std::vector<int>{61, 17422, 15215}));
        EXPECT_TRUE(random.seeded);
    }
    {
        // Set after seeding, it waits for the next srand.
        GameRandom random;
        random.srand(0);
        random.forcedSeed = 7;
        // 38 is the first draw after srand(0), so a forced seed set after seeding does not act
        // until the next srand.
        EXPECT_EQ(random.rand(1), 38);
    }
}

TEST(GameRandomTest, OverrideAnswersPerCallSiteAndLeavesTheGeneratorAlone) {
    TracedRandom traced;
    GameRandom& random = traced.random;
    random.forcedSeed = 7;
    std::vector<unsigned> asked;
    // Overridden values are returned exactly as given, with no range limit; nullopt falls through
    // to the generator.
    random.override = [&](unsigned site) -> std::optional<int> {
        asked.push_back(site);
        if (site == 2) return -12345;
        if (site == 3) return 99999;
        return std::nullopt;
    };
    EXPECT_EQ(random.rand(2), -12345);
    EXPECT_EQ(random.rand(3), 99999);
    // The overridden draws left the state at 1 and wrote no records, so the only record is the
    // real draw on site 1.
    EXPECT_EQ(random.state, 1u);
    EXPECT_FALSE(random.seeded);  // the forced seed waits for a real draw
    EXPECT_EQ(random.rand(1), 61);
    EXPECT_TRUE(random.seeded);
    EXPECT_EQ(asked, (std::vector<unsigned>{2, 3, 1}));

    const auto records = traced.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].values, (std::array<std::uint32_t, 6>{61, 1, 0, 0, 0, 0}));
}

TEST(PickRandomValueNotEqualTest, SingleAndEmptyRangesDoNotDraw) {
    const struct {
        int low, high;
        bool result;
        int last, out;
    } cases[] = {
        {5, 5, true, 5, 5},
        {5, 4, false, -1, -2},
        // A reversed range holds no value either; the generator is not stepped.
        {5, 2, false, -1, -2},
        {INT_MAX, INT_MIN, false, -1, -2},
        {INT_MIN, INT_MIN, true, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        GameRandom random;
        int last = -1, out = -2;
        // On failure last and out are left alone. A one-value range sets both of them without
        // drawing.
        EXPECT_EQ(pickRandomValueNotEqual(random, last, c.low, c.high, out), c.result) << c.low << ".." << c.high;
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(out, c.out);
        // The state stays at 1 because no case here calls the generator.
        EXPECT_EQ(random.state, 1u);
    }
}

TEST(PickRandomValueNotEqualTest, MapsDrawsIntoTheRangeAndSkipsTheLastValue) {
    // From state 1 the draws are 41, 18467, 6334; after srand(0): 38, 7719.
    const struct {
        unsigned seed;  // 1 is the unseeded state
        int low, high, last;
        int expect;
        int drawsMade;
    } cases[] = {
        {1, 10, 19, 0, 11, 1},
        {1, -5, -1, 0, -4, 1},
        {0, 0, 1, 0, 1, 2},          // 38 is even and gives the last value again; 7719 is odd
        {1, 0, 1, 1, 0, 3},          // 41 and 18467 give 1, 6334 gives 0
        {1, INT_MAX - 9, INT_MAX, 0, INT_MAX - 8, 1},
        // Over the widest ranges a 32-bit span would wrap to 0 or -1.
        {1, INT_MIN, INT_MAX, 0, INT_MIN + 41, 1},
        {1, INT_MIN, INT_MAX - 1, 0, INT_MIN + 41, 1},
        {1, INT_MIN, 0, INT_MIN + 41, INT_MIN + 18467, 2},
    };
    for (const auto& c : cases) {
        TracedRandom traced;
        GameRandom& random = traced.random;
        if (c.seed != 1) random.srand(c.seed);
        int last = c.last, out = 0;
        // The result is low plus the draw modulo the span, worked out in a type wide enough that a
        // span of 2^32 does not wrap. For example, 10 + 41 % 10 gives 11.
        ASSERT_TRUE(pickRandomValueNotEqual(random, last, c.low, c.high, out)) << c.low << ".." << c.high;
        EXPECT_EQ(out, c.expect) << c.low << ".." << c.high;
        EXPECT_EQ(last, c.expect);
        auto records = traced.records();
        // The first record is the seed record written by srand, so it is not counted as a draw.
        if (c.seed != 1) records.erase(records.begin());
        ASSERT_EQ(records.size(), static_cast<std::size_t>(c.drawsMade));
        for (const auto& r : records) {
            EXPECT_EQ(r.kind, 3);
            // Every draw made by pickRandomValueNotEqual uses the same call site, 4314833.
            EXPECT_EQ(r.values[1], 4314833u);
        }
    }
}

TEST(PickRandomValueNotEqualTest, TakesOverrideValuesWithTheCRemainder) {
    GameRandom random;
    std::deque<int> answers = {-3, 25};
    std::vector<unsigned> sites;
    random.override = [&](unsigned site) -> std::optional<int> {
        sites.push_back(site);
        const int v = answers.front();
        answers.pop_front();
        return v;
    };
    int last = 7, out = 0;
    // -3 % 10 is -3 in C: 10 - 3 = 7, the last value; then 25 % 10 gives 15.
    ASSERT_TRUE(pickRandomValueNotEqual(random, last, 10, 19, out));
    EXPECT_EQ(out, 15);
    EXPECT_EQ(sites, (std::vector<unsigned>{4314833u, 4314833u}));

    // A negative answer at the bottom of the int range wraps as a 32-bit sum would.
    answers = {-1};
    last = 0;
    ASSERT_TRUE(pickRandomValueNotEqual(random, last, INT_MIN, INT_MIN + 9, out));
    // INT_MIN + (-1 % 10) is INT_MIN - 1, which wraps round to INT_MAX.
    EXPECT_EQ(out, INT_MAX);
}

TEST(PickRandomValueNotEqualTest, GivesUpAfter100000DrawsOfTheLastValue) {
    GameRandom random;
    unsigned calls = 0;
    random.override = [&](unsigned) -> std::optional<int> {
        ++calls;
        return 4;
    };
    int last = 0, out = -1;
    // 4 % 2 is always 0, which is the last value, so every try is rejected and last and out stay
    // unchanged.
    EXPECT_FALSE(pickRandomValueNotEqual(random, last, 0, 1, out));
    EXPECT_EQ(calls, 100000u);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(out, -1);
}

}  // namespace
}  // namespace velmora
