/*
 * Exercises ScenePolygonGrid. Polygons with an id and a value are added to and removed from
 * fixed-size tables, and owners register for a row. sortAndCull returns a cursor to a list of the
 * polygons whose box meets the owner's box of centre plus or minus radius on each axis. next then
 * walks that list, giving one id and one value bit per step. A randomised test checks the list
 * against a plain box test over thousands of moves. The remaining tests cover ordering, the
 * margin, full tables, bad ids, rows and cursors, row reuse and the rebuild after an add.
 */
#include "game/script/scene_polygon_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace velmora::game {
namespace {

using Corners = ScenePolygonGrid::Corners;

// A flat rectangle on the ground (y = 0) from (x0, z0) to (x1, z1).
Corners rect(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, std::int32_t y = 0) {
    // Corners run in the same order as the zone tests' square(): (x0,z0), (x1,z0), (x1,z1),
    // (x0,z1), all at height y.
    return Corners{{{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}}};
}

struct Box {
    float lo[3];
    float hi[3];
};

// Takes the bounds of the four corners on each axis, then lowers only the bottom of y by margin.
// For example, a polygon at y 100 covers 100 - margin up to 100.
Box boxOf(const Corners& c, float margin) {
    Box b{};
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = b.hi[a] = static_cast<float>(c[0][a]);
        for (const auto& p : c) {
            b.lo[a] = std::min(b.lo[a], static_cast<float>(p[a]));
            b.hi[a] = std::max(b.hi[a], static_cast<float>(p[a]));
        }
    }
    b.lo[1] -= margin;
    return b;
}

// Follows next from the cursor until it reports the end. The 10000 cap turns a looping list into a
// failed comparison instead of a hung test.
std::vector<std::uint32_t> walk(const ScenePolygonGrid& grid, std::int32_t cursor) {
    std::vector<std::uint32_t> ids;
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    while (grid.next(cursor, id, value)) {
        ids.push_back(id);
        if (ids.size() > 10000) break;  // a looping list would be a fault; stop the test
    }
    return ids;
}

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
// work only in functions returning void.
std::int16_t registerOne(ScenePolygonGrid& grid, std::uint32_t owner = 1) {
    std::int16_t row = -1;
    EXPECT_TRUE(grid.registerOwner(owner, row));
    return row;
}

// The list must always equal a plain box test while polygons come and go and the owner
// walks, jumps and changes size; ends are chosen so that no two coincide.
TEST(ScenePolygonGridTest, OverlapListMatchesBruteForceWhileOwnerMovesAndPolygonsChange) {
    // A fixed seed makes a failing step repeat at the same point on every run.
    std::mt19937 random(20240601u);
    std::uniform_int_distribution<std::int32_t> coordinate(-400, 400);
    std::uniform_int_distribution<std::int32_t> extent(5, 120);
    std::uniform_int_distribution<int> percent(0, 99);

    // The grid has room for 64 polygons and one owner row. addRandom checks that an add succeeds
    // exactly while fewer than 64 polygons are live.
    ScenePolygonGrid grid(64, 1);
    const std::int16_t row = registerOne(grid);
    std::vector<std::pair<std::uint32_t, Box>> live;
    std::uint32_t nextId = 1;

    auto addRandom = [&] {
        const std::int32_t x = coordinate(random);
        const std::int32_t z = coordinate(random);
        const std::int32_t y = coordinate(random) / 8;
        const Corners c = rect(x, z, x + extent(random), z + extent(random), y);
        const bool added = grid.addPolygon(nextId, c, nextId);
        ASSERT_EQ(added, live.size() < 64);
        if (added) live.emplace_back(nextId, boxOf(c, grid.margin));
        ++nextId;
    };
    for (int i = 0; i < 40; ++i) addRandom();

    // Centres start at .125 and move in multiples of 0.25, and radii end in .5. So centre plus or
    // minus radius always ends in .125, .375, .625 or .875. That never equals an integer corner or
    // a bottom such as 0 - 19.673, so no two ends ever tie.
    std::array<float, 3> centre{0.125f, 0.125f, 0.125f};
    float radius = 30.5f;
    for (int step = 0; step < 3000; ++step) {
        // Out of every 100 steps, 3 add, 3 remove a random live polygon, 3 jump the centre and 2
        // pick a new radius. The rest nudge each axis by -12.5 to 12.25.
        const int roll = percent(random);
        if (roll < 3) {
            addRandom();
        } else if (roll < 6 && !live.empty()) {
            const std::size_t victim = static_cast<std::size_t>(random() % live.size());
            ASSERT_TRUE(grid.removePolygon(live[victim].first));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
        } else if (roll < 9) {
            centre = {static_cast<float>(coordinate(random)) + 0.125f, static_cast<float>(coordinate(random) / 8) + 0.125f,
                      static_cast<float>(coordinate(random)) + 0.125f};
        } else if (roll < 11) {
            radius = static_cast<float>(extent(random)) + 0.5f;
        } else {
            for (auto& c : centre) c += static_cast<float>(percent(random) - 50) * 0.25f;
        }

        std::set<std::uint32_t> expected;
        for (const auto& [id, b] : live) {
            bool overlaps = true;
            for (int a = 0; a < 3; ++a) {
                // Lower ends compare with < and upper ends with >=; this is the half-open rule the
                // list must follow.
                overlaps = overlaps && b.lo[a] < centre[a] + radius && b.hi[a] >= centre[a] - radius;
            }
            if (overlaps) expected.insert(id);
        }
        const std::vector<std::uint32_t> listed = walk(grid, grid.sortAndCull(row, centre, radius));
        const std::set<std::uint32_t> got(listed.begin(), listed.end());
        // A duplicate would disappear inside the set, so the sizes are compared first.
        ASSERT_EQ(got.size(), listed.size()) << "a polygon listed twice at step " << step;
        ASSERT_EQ(got, expected) << "step " << step;
    }
}

TEST(ScenePolygonGridTest, ListHoldsIdsAndValueBitNewestCompleteFirst) {
    ScenePolygonGrid grid(8, 1);
    ASSERT_TRUE(grid.addPolygon(7, rect(0, 0, 10, 10), 3));   // value keeps bit 0 only
    ASSERT_TRUE(grid.addPolygon(9, rect(20, 0, 30, 10), 2));
    const std::int16_t row = registerOne(grid);

    // The box x 3.5 to 7.5, y -3 to 1 meets only polygon 7. Its value 3 comes back as 1.
    std::int32_t cursor = grid.sortAndCull(row, {5.5f, -1.0f, 5.5f}, 2.0f);
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    ASSERT_TRUE(grid.next(cursor, id, value));
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(grid.next(cursor, id, value));

    // Growing the box over the second polygon puts it in front.
    cursor = grid.sortAndCull(row, {15.5f, -1.0f, 5.5f}, 8.0f);
    // Polygon 9 enters the list in front of 7, which was already on it.
    EXPECT_EQ(walk(grid, cursor), (std::vector<std::uint32_t>{9, 7}));
    // The same box again returns the same cursor and the same order.
    std::int32_t again = grid.sortAndCull(row, {15.5f, -1.0f, 5.5f}, 8.0f);
    EXPECT_EQ(again, cursor);
    EXPECT_EQ(walk(grid, again), (std::vector<std::uint32_t>{9, 7}));
    ASSERT_TRUE(grid.next(again, id, value));
    EXPECT_EQ(value, 0u);
}

TEST(ScenePolygonGridTest, MarginLowersOnlyThePolygonsTop) {
    ScenePolygonGrid grid(4, 1);
    ASSERT_TRUE(grid.addPolygon(1, rect(0, 0, 10, 10, 100), 0));  // y range [100 - 19.673, 100]
    const std::int16_t row = registerOne(grid);
    const struct {
        float y;
        bool inside;
    } cases[] = {{81.0f, true}, {79.0f, false}, {100.5f, true}, {101.5f, false}};
    // With radius 1, y 81 reaches down to 80, below the bottom at 80.327, and y 100.5 reaches down
    // to 99.5, below the top at 100. Both miss at y 79, which stops at 80, and at y 101.5, which
    // starts at 100.5.
    for (const auto& c : cases) {
        const std::int32_t cursor = grid.sortAndCull(row, {5.0f, c.y, 5.0f}, 1.0f);
        EXPECT_EQ(cursor != -1, c.inside) << c.y;
    }
}

TEST(ScenePolygonGridTest, FullTablesAndUnknownIdsChangeNothing) {
    ScenePolygonGrid grid(256, 1);
    for (std::uint32_t id = 1; id <= 256; ++id) {
        ASSERT_TRUE(grid.addPolygon(id, rect(0, 0, 10, 10), 0)) << id;
    }
    // With a capacity of 256, the 257th add is refused. Removing an id that was never added, or id
    // 0, also fails.
    EXPECT_FALSE(grid.addPolygon(257, rect(0, 0, 10, 10), 0));
    EXPECT_FALSE(grid.removePolygon(999));
    EXPECT_FALSE(grid.removePolygon(0));

    const std::int16_t row = registerOne(grid);
    std::int16_t other = 42;
    // The only row is taken, so a second owner is refused and the out parameter keeps its 42.
    EXPECT_FALSE(grid.registerOwner(2, other));
    EXPECT_EQ(other, 42);
    EXPECT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)).size(), 256u);

    // removeAll empties the polygons but keeps the owner registered. The list comes back empty,
    // and a new polygon shows up at the next call.
    grid.removeAll();
    EXPECT_EQ(grid.heads, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f), -1);
    EXPECT_TRUE(grid.addPolygon(300, rect(0, 0, 10, 10), 0));
    EXPECT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)), (std::vector<std::uint32_t>{300}));
}

TEST(ScenePolygonGridTest, ZeroIdsAreRefused) {
    ScenePolygonGrid grid(4, 1);
    // Id 0 is refused for both polygons and owners, and row is left unchanged.
    std::int16_t row = 5;
    EXPECT_FALSE(grid.addPolygon(0, rect(0, 0, 10, 10), 0));
    EXPECT_FALSE(grid.registerOwner(0, row));
    EXPECT_EQ(row, 5);
}

TEST(ScenePolygonGridTest, BadRowsAndCursors) {
    ScenePolygonGrid grid(4, 2);
    ASSERT_TRUE(grid.addPolygon(1, rect(0, 0, 10, 10), 0));
    // With two rows, -1, 2 and 1000 are out of range. Row 0 is in range but has no owner, so it is
    // refused in the same way.
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(grid.sortAndCull(bad, {5.0f, -1.0f, 5.0f}, 1.0f), -1) << bad;
        EXPECT_FALSE(grid.resetCulling(bad)) << bad;
    }
    EXPECT_EQ(grid.sortAndCull(0, {5.0f, -1.0f, 5.0f}, 1.0f), -1);  // in range but free
    EXPECT_FALSE(grid.resetCulling(0));

    std::uint32_t id = 77;
    std::uint32_t value = 77;
    // Each of these cursors reports the end and leaves id and value untouched.
    for (std::int32_t cursor : {-1, -5, 8, 1 << 30}) {
        EXPECT_FALSE(grid.next(cursor, id, value)) << cursor;
    }
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(value, 77u);
}

TEST(ScenePolygonGridTest, RemovingAPolygonUnlinksItFromTheOwnersList) {
    ScenePolygonGrid grid(8, 1);
    for (std::uint32_t id = 1; id <= 3; ++id) ASSERT_TRUE(grid.addPolygon(id, rect(0, 0, 10, 10), 0));
    const std::int16_t row = registerOne(grid);
    ASSERT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)).size(), 3u);

    for (std::uint32_t id : {2u, 3u, 1u}) {
        ASSERT_TRUE(grid.removePolygon(id));
        // The walk starts from the owner's stored head without calling sortAndCull, so it shows
        // the list exactly as the removal left it.
        const std::vector<std::uint32_t> left = walk(grid, grid.owners[static_cast<std::size_t>(row)].head);
        EXPECT_EQ(std::count(left.begin(), left.end(), id), 0) << id;
    }
    EXPECT_EQ(grid.owners[static_cast<std::size_t>(row)].head, -1);
}

TEST(ScenePolygonGridTest, ResetCullingFreesTheRowForTheNextOwner) {
    ScenePolygonGrid grid(8, 1);
    ASSERT_TRUE(grid.addPolygon(1, rect(0, 0, 10, 10), 0));
    ASSERT_TRUE(grid.addPolygon(2, rect(100, 0, 110, 10), 0));
    std::int16_t row = registerOne(grid, 4);
    ASSERT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)).size(), 1u);

    // The second reset fails because the row is no longer registered, and every entry of bits is
    // zero afterwards.
    EXPECT_TRUE(grid.resetCulling(row));
    EXPECT_FALSE(grid.resetCulling(row));
    EXPECT_EQ(grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f), -1);
    EXPECT_TRUE(std::all_of(grid.bits.begin(), grid.bits.end(), [](std::uint8_t b) { return b == 0; }));

    // The next owner starts from nothing and finds only what its own box covers.
    row = registerOne(grid, 9);
    // The new owner with id 9 gets the freed row 0. Its first call lists only polygon 2, under its
    // own box, with nothing left over from owner 4.
    EXPECT_EQ(row, 0);
    EXPECT_EQ(grid.owners[0].id, 9u);
    EXPECT_EQ(walk(grid, grid.sortAndCull(row, {105.0f, -1.0f, 5.0f}, 1.0f)), (std::vector<std::uint32_t>{2}));
}

TEST(ScenePolygonGridTest, AddingAPolygonRebuildsTheOwnerFromScratch) {
    ScenePolygonGrid grid(8, 1);
    ASSERT_TRUE(grid.addPolygon(1, rect(0, 0, 10, 10), 0));
    const std::int16_t row = registerOne(grid);
    ASSERT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)).size(), 1u);

    // Added under the owner while it stands still: it shows up at the next call, and the
    // two following calls at the same place agree.
    ASSERT_TRUE(grid.addPolygon(2, rect(2, 2, 8, 8), 0));
    // The add marks row 0 dirty, and the next sortAndCull clears that flag.
    EXPECT_EQ(grid.dirty[0], 1);
    const std::vector<std::uint32_t> first = walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f));
    EXPECT_EQ(grid.dirty[0], 0);
    EXPECT_EQ(std::set<std::uint32_t>(first.begin(), first.end()), (std::set<std::uint32_t>{1, 2}));
    // A second call at the same place returns the same list in the same order.
    EXPECT_EQ(walk(grid, grid.sortAndCull(row, {5.0f, -1.0f, 5.0f}, 1.0f)), first);
}

}  // namespace
}  // namespace velmora::game
