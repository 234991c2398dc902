/*
 * Checks the frame choices: how a supersample setting and an MSAA sample count are cut down until
 * the render targets fit size limits (and, for MSAA, until a device predicate accepts the count),
 * how a packed area colour becomes a fog or greyscale clear colour, and which scene graph entries
 * an active chain draws. Every test compares exact results for fixed inputs. The chain tests set
 * entries through hold before they read chainEntries or entryActive.
 */
#include "app/frame_choices.h"

#include <gtest/gtest.h>

#include "game/scene/scene_graph.h"
#include "tests/support/empty_sources.h"

namespace velmora::debug {
namespace {

TEST(SupersampleFactor, HalvedUntilTheTargetsFit) {
    struct Case {
        int setting;
        std::uint32_t w, h;
        int factor;
    };
    // A setting that is not a power of two drops to the one below it. A setting of zero or below,
    // or a zero width or height, gives a factor of 1.
    const Case cases[] = {
        {4, 5000, 3000, 2},     // 4 x 5000 is past 16384 per side; 2 x fits 60,000,000 samples
        {4, 8000, 8000, 1},     // even 2 x needs 256,000,000 samples
        {4, 1280, 720, 4},      {2, 1280, 720, 2}, {1, 1280, 720, 1},
        {4, 4096, 4096, 2},     // 4 x 4096 = 16384 per side but 268 Mi samples
        {2, 8192, 4096, 1},     // 2 x 8192 = 16384 per side, 2^27 samples: over 64 Mi
        {3, 1280, 720, 2},      // a value in between reads as the one below it
        {8, 1280, 720, 4},      {0, 1280, 720, 1}, {-4, 1280, 720, 1},
        {4, 0, 720, 1},         {2, 1280, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(supersampleFactorFor(c.setting, c.w, c.h), c.factor)
            << c.setting << " at " << c.w << " x " << c.h;
    }
}

TEST(MsaaSamples, HalvedUntilTheDeviceTakesItAndTheFrameFits) {
    // These predicates stand in for the sample counts a device accepts.
    const auto upToFour = [](int n) { return n <= 4; };
    const auto fourOnly = [](int n) { return n == 4; };
    const auto all = [](int) { return true; };
    EXPECT_EQ(msaaSamplesFor(8, 1280, 720, upToFour), 4);
    EXPECT_EQ(msaaSamplesFor(8, 1280, 720, fourOnly), 4);
    EXPECT_EQ(msaaSamplesFor(2, 1280, 720, fourOnly), 1) << "2 is halved to 1, never raised";
    EXPECT_EQ(msaaSamplesFor(16, 1280, 720, all), 8);
    EXPECT_EQ(msaaSamplesFor(1, 1280, 720, all), 1);
    EXPECT_EQ(msaaSamplesFor(0, 1280, 720, all), 1);
    // 5120 x 2880 (1280 x 720 supersampled 4 x) holds 14.7 Mi pixels: 4 samples fit, 8 don't.
    EXPECT_EQ(msaaSamplesFor(8, 5120, 2880, all), 4);
    EXPECT_EQ(msaaSamplesFor(8, 16384, 16384, all), 1);
    // With no predicate, no count is accepted above 1.
    EXPECT_EQ(msaaSamplesFor(8, 1280, 720, nullptr), 1);
    EXPECT_EQ(msaaSamplesFor(4, 1u << 20, 1, all), 1) << "a side past any target";
    // 16384 x 8 at 4 samples stays inside the side limit and the sample budget, so 4 is kept.
    EXPECT_EQ(msaaSamplesFor(4, 16384, 8, all), 4);
    EXPECT_EQ(msaaSamplesFor(4, 8, 16385, all), 1) << "one pixel over the side limit, few samples";
}

TEST(FrameColours, AreaColourFogAndGreyscale) {
    // The low byte is read as red.
    const std::array<float, 3> red = colourOfArea(0x000000FF);
    EXPECT_EQ(red, (std::array<float, 3>{1.0f, 0.0f, 0.0f})) << "red in the low byte";
    EXPECT_EQ(colourOfArea(0x00FF0000)[2], 1.0f);
    // (255 x 299) / 1000 = 76.
    EXPECT_EQ(greyFog(0x000000FF), (std::array<float, 3>{76 / 255.0f, 76 / 255.0f, 76 / 255.0f}));
    // (63 x 299 x 4 + 3000) / 1000 = 78.
    EXPECT_EQ(greyClearColour({1.0f, 0.0f, 0.0f}), (std::array<float, 3>{78 / 255.0f, 78 / 255.0f, 78 / 255.0f}));
    // Channels outside 0..1 are clamped first; white stays white-ish: (63 x 1000 x 4 + 3000) / 1000 = 255.
    EXPECT_EQ(greyClearColour({2.0f, 1.0f, 1.0f})[0], 255 / 255.0f);
    // The channel is clamped to 0 first: (0 + 3000) / 1000 = 3.
    EXPECT_EQ(greyClearColour({-1.0f, 0.0f, 0.0f})[0], 3 / 255.0f);
}

class ChainEntries : public ::testing::Test {
protected:
    // Writes an entry's area and state directly. The state defaults to in use.
    void hold(int entry, std::uint32_t area, std::uint8_t state = game::SceneGraph::kEntryInUse) {
        graph.entries[static_cast<std::size_t>(entry)].areaId = area;
        graph.entries[static_cast<std::size_t>(entry)].state = state;
    }
    testkit::NoScripts scripts;
    game::SceneGraph graph{scripts, nullptr};
};

TEST_F(ChainEntries, WalkedFromTheLastAreaWithEntryOnePreferred) {
    EXPECT_TRUE(chainEntries(graph).empty());
    hold(0, 7);
    hold(1, 9);
    graph.activeChain = {7, 9};
    // Chain {7, 9} is walked from 9, which entry 1 holds, and then 7, which entry 0 holds, giving
    // {1, 0}.
    EXPECT_EQ(chainEntries(graph), (std::vector<int>{1, 0})) << "the chain's last area first";
    EXPECT_TRUE(entryActive(graph, 0));
    hold(0, 9);
    graph.activeChain = {9};
    EXPECT_EQ(chainEntries(graph), (std::vector<int>{1})) << "an area in both entries is drawn from entry 1";
    graph.activeChain = {5};
    EXPECT_TRUE(chainEntries(graph).empty()) << "an area no entry holds";
    hold(0, 5, game::SceneGraph::kEntryFree);
    hold(1, 6, game::SceneGraph::kEntryParked);
    graph.activeChain = {5, 6};
    // Entry 0 is free, so it is skipped. Entry 1 is parked but is still listed for area 6.
    EXPECT_EQ(chainEntries(graph), (std::vector<int>{1}));
    EXPECT_FALSE(entryActive(graph, 1)) << "a parked entry is loaded but not drawn";
    // Indices past either end of the entry table count as inactive.
    EXPECT_FALSE(entryActive(graph, 2));
    EXPECT_FALSE(entryActive(graph, -1));
}

}  // namespace
}  // namespace velmora::debug
