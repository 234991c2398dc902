#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/combat/nav_map.h"
#include "tests/game/combat/nav_map_fixtures.h"
#include "tests/support/counting_allocator.h"

namespace velmora::game {
namespace {

using testing::makeLayer;
using testing::makeMap;

// Propagation steps until the field reports complete; -1 past `limit`.
int propagateAll(NavMap& map, int limit = 100000) {
    for (int calls = 1; calls <= limit; ++calls) {
        if (map.propagatePathField()) return calls;
    }
    return -1;
}

// The field completed last, made readable by starting the next one.
std::vector<int> completedField(NavMap& map, const formats::MptLayer& layer) {
    map.initializePathField(0, 0, 0);
    std::vector<int> values;
    for (int i = 0; i < layer.columns * layer.rows; ++i) values.push_back(map.gridAt(i));
    return values;
}

// Breadth-first distances over the same tiles with an unbounded queue: what the field must
// hold, 255 beyond 254. Also reports the most cells ever waiting in the queue.
std::vector<int> referenceField(const formats::MptLayer& layer, int column, int row, std::size_t& mostWaiting) {
    const int columns = layer.columns;
    std::vector<int> d(layer.cells.size(), 255);
    std::deque<std::pair<int, int>> queue{{column, row}};
    d[static_cast<std::size_t>(row * columns + column)] = 0;
    mostWaiting = 1;
    while (!queue.empty()) {
        const auto [c, r] = queue.front();
        queue.pop_front();
        const int next = d[static_cast<std::size_t>(r * columns + c)] + 1;
        if (next > 254) continue;
        for (const auto& [nc, nr] : {std::pair{c - 1, r}, std::pair{c + 1, r}, std::pair{c, r + 1}, std::pair{c, r - 1}}) {
            if (nc < 0 || nc >= columns || nr < 0 || nr >= layer.rows) continue;
            const std::size_t i = static_cast<std::size_t>(nr * columns + nc);
            const int type = static_cast<std::uint8_t>(layer.cells[i]);
            if ((type == 1 || type > 3) && d[i] > next) {
                d[i] = next;
                queue.emplace_back(nc, nr);
            }
        }
        mostWaiting = std::max(mostWaiting, queue.size());
    }
    return d;
}

TEST(NavMapField, GrowsStepByStepAndIsReadOneInitialisationLater) {
    const formats::MptLayer layer = makeLayer(20, 20);
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    EXPECT_TRUE(map.propagatePathField());  // no field yet
    EXPECT_EQ(map.fieldLayer(), -1);

    map.initializePathField(0, 5, 5);
    std::vector<bool> steps;
    for (int i = 0; i < 5 && (steps.empty() || !steps.back()); ++i) steps.push_back(map.propagatePathField());
    EXPECT_EQ(steps, (std::vector<bool>{false, false, false, true}));  // 400 cells, 100 a step
    // Still the field before this one: the grid as loaded.
    for (int column = 0; column < 20; ++column) EXPECT_EQ(map.pickWalkDirection(0, column, 7), -1);
    EXPECT_EQ(map.gridAt(5 * 20 + 5), 255);

    map.initializePathField(0, 15, 15);
    EXPECT_EQ(map.gridAt(5 * 20 + 5), 0);
    EXPECT_EQ(map.gridAt(7 * 20 + 8), 5);
    EXPECT_EQ(map.gridAt(19 * 20 + 19), 28);
    EXPECT_EQ(map.gridAt(400), 255);
    EXPECT_EQ(map.gridAt(-1), 255);
    EXPECT_EQ(map.pickWalkDirection(0, 8, 5), 270);
    EXPECT_EQ(map.pickWalkDirection(0, 5, 9), 0);
    EXPECT_EQ(map.pickWalkDirection(0, 6, 6), 315);  // the diagonal onto the seed is lower

    // An off-grid seed starts an empty field.
    map.initializePathField(0, 300, 2);
    EXPECT_TRUE(map.propagatePathField());
    map.initializePathField(0, 1, 1);
    EXPECT_EQ(map.gridAt(0), 255);
    map.initializePathField(-1, 1, 1);  // no layer: nothing
    map.initializePathField(3, 1, 1);
    EXPECT_EQ(map.fieldLayer(), 0);
}

TEST(NavMapField, CrossesWalkableAndHeldTilesOnly) {
    // S is the seed; 2 and 3 (walls) and 0 stop the field, 128 (H) does not.
    const formats::MptLayer layer = makeLayer(6, 3, 1, {"..#...", ".H#.o.", "......"});
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    map.setTileType(0, 2, 1, 3);
    map.initializePathField(0, 0, 0);
    ASSERT_EQ(propagateAll(map), 1);
    EXPECT_EQ(completedField(map, layer), (std::vector<int>{
                                                  0, 1, 255, 7, 8,   9,  //
                                                  1, 2, 255, 6, 255, 8,  //
                                                  2, 3, 4,   5, 6,   7,  //
                                          }));
}

TEST(NavMapField, StopsAtTheLastDistance) {
    // A corridor folded once: 254 cells along the first row, the rest beyond reach.
    formats::MptLayer layer = makeLayer(255, 3);
    for (int c = 0; c < 254; ++c) layer.cells[static_cast<std::size_t>(255 + c)] = 2;
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    map.initializePathField(0, 0, 0);
    ASSERT_GT(propagateAll(map), 0);
    EXPECT_TRUE(map.propagatePathField());  // stays complete
    const std::vector<int> field = completedField(map, layer);
    EXPECT_EQ(field[253], 253);
    EXPECT_EQ(field[254], 254);
    EXPECT_EQ(field[255 + 254], 255);
    EXPECT_EQ(field[2 * 255 + 254], 255);
}

// A loop around a block, seeded at its top middle (3, 1):
//   # # # # # # #
//   # . . S . . #
//   # . # # # . #
//   # . # # # . #
//   # . # # # . #
//   # . . . . . #
//   # # # # # # #
class NavMapDirections : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(map.load(makeMap({makeLayer(7, 7, 1,
                                                {"#######", "#.....#", "#.###.#", "#.###.#", "#.###.#", "#.....#",
                                                 "#######"})}),
                             1)
                            .ok());
        map.initializePathField(0, 3, 1);
        ASSERT_GT(propagateAll(map), 0);
        map.initializePathField(0, 1, 1);
    }
    // Answers every draw with `value` and records its site.
    void answer(int value) {
        map.random.override = [this, value](std::uint32_t site) {
            sites.push_back(site);
            return value;
        };
    }
    NavMap map;
    std::vector<std::uint32_t> sites;
};

TEST_F(NavMapDirections, WalkTowardsTheSeed) {
    struct Case {
        int layer, column, row, heading;
    };
    const Case cases[] = {
            {0, 1, 3, 0},   {0, 1, 1, 90},  {0, 5, 1, 270}, {0, 5, 4, 0},
            {0, 2, 5, 315},                // the diagonal is lower than the way back
            {0, 3, 3, -1},                 // inside the block: no neighbour reached
            {0, 0, 1, 90},                 // on a wall, beside a reached tile
            {0, 10, 10, -1}, {0, -1, 1, -1}, {-1, 1, 3, -1}, {1, 1, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.pickWalkDirection(c.layer, c.column, c.row), c.heading) << c.column << "," << c.row;
    }
    EXPECT_TRUE(sites.empty());
}

TEST_F(NavMapDirections, TiesAreDrawnAtTheirSites) {
    // At the bottom middle both ways round are as long.
    struct Case {
        bool override;
        int value;
        int walk;      // at (3, 5)
        int downhill;  // at the seed from level 0
    };
    const Case cases[] = {{false, 0, 270, 90}, {true, 0, 270, 90}, {true, 1, 90, 270}, {true, 7, 90, 270},
                          {true, -2, 270, 90}};
    for (const Case& c : cases) {
        sites.clear();
        map.random.override = nullptr;
        if (c.override) answer(c.value);
        EXPECT_EQ(map.pickWalkDirection(0, 3, 5), c.walk) << c.value;
        int level = 0;
        EXPECT_EQ(map.pickDownhillDirection(0, 3, 1, level), c.downhill) << c.value;
        EXPECT_EQ(level, 1);
        if (c.override) {
            EXPECT_EQ(sites, (std::vector<std::uint32_t>{NavMap::kSiteWalkEast, NavMap::kSiteDownhillEast})) << c.value;
        }
    }
    // Downhill takes the higher neighbour without a draw and ignores the lower ones.
    sites.clear();
    answer(1);
    int level = 4;
    EXPECT_EQ(map.pickDownhillDirection(0, 1, 3, level), 180);
    EXPECT_EQ(level, 5);
    level = 9;
    EXPECT_EQ(map.pickDownhillDirection(0, 1, 3, level), -1);
    EXPECT_EQ(level, 9);
    EXPECT_TRUE(sites.empty());

    // The game's generator answers when there is no override.
    GameRandom generator;
    map.random.override = nullptr;
    map.random.generator = &generator;
    map.pickWalkDirection(0, 3, 5);
    EXPECT_EQ(generator.state, 1u * GameRandom::kMultiplier + GameRandom::kIncrement);
}

// The ring holds 1024 cells. A seed at the centre of the largest open layer keeps it about
// half full; every cell must get its distance without a step allocating.
TEST(NavMapFieldGuard, FillsTheLargestOpenLayer) {
    const formats::MptLayer layer = makeLayer(255, 255);
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    const std::size_t before = testkit::gAllocations.load();
    map.initializePathField(0, 127, 127);
    const int calls = propagateAll(map);
    int level = 0;
    map.pickDownhillDirection(0, 3, 3, level);
    map.pickWalkDirection(0, 3, 3);
    EXPECT_EQ(testkit::gAllocations.load(), before);
    EXPECT_EQ(calls, (255 * 255 + 99) / 100);

    std::size_t mostWaiting = 0;
    EXPECT_EQ(completedField(map, layer), referenceField(layer, 127, 127, mostWaiting));
    EXPECT_LT(mostWaiting, NavMap::kQueueCells);
}

// An H-shaped tree of one-tile corridors whose branches all reach the same distance at once:
// thousands of cells wait at the same time, far more than the ring holds. The cells that
// do not fit wait for a later step, and the field still ends exact.
TEST(NavMapFieldGuard, AFrontierLargerThanTheRingStillEndsExact) {
    formats::MptLayer layer = makeLayer(255, 255, 2);
    const int halves[] = {64, 64, 32, 32, 16, 16, 8, 8, 4, 4, 2, 2};
    const auto draw = [&](auto& self, int x, int y, int level) -> void {
        if (level == 12) return;
        const int half = halves[level];
        const bool across = level % 2 == 0;
        for (int t = -half; t <= half; ++t) {
            layer.cells[static_cast<std::size_t>((across ? y : y + t) * 255 + (across ? x + t : x))] = 1;
        }
        self(self, across ? x - half : x, across ? y : y - half, level + 1);
        self(self, across ? x + half : x, across ? y : y + half, level + 1);
    };
    draw(draw, 127, 127, 0);

    std::size_t mostWaiting = 0;
    const std::vector<int> expected = referenceField(layer, 127, 127, mostWaiting);
    ASSERT_GT(mostWaiting, 2 * NavMap::kQueueCells);  // the fixture really overflows the ring

    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    map.initializePathField(0, 127, 127);
    ASSERT_GT(propagateAll(map), 0);
    EXPECT_EQ(completedField(map, layer), expected);
}

}  // namespace
}  // namespace velmora::game
