/*
 * Checks NavMap's queries on small hand-built layers: loading and what it refuses, tile types and
 * blocking, converting world points to tiles, finding a layer by height, tracing tile lines,
 * searching rings for a walkable tile, point paths and their cursor, nearest links by key, and
 * door cells. Each test builds its input with makeLayer and makeMap, loads it with an owner area,
 * and then checks results from a table of cases. Each case streams its name or coordinates into
 * the failure message. Door tests attach a FakeDoors host after load, set pair states on it, and
 * read back what it was asked and which doors it activated.
 */
#include "game/combat/nav_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/game/combat/nav_map_fixtures.h"
#include "tests/support/error_text.h"

namespace velmora::game {
namespace {

using testing::FakeDoors;
using testing::kOriginX;
using testing::kOriginZ;
using testing::kTile;
using testing::makeLayer;
using testing::makeMap;

// NaN and infinity check the float inputs: tile sizes on load, world points, layer heights and
// search points. For each, the expected result is a refusal or a sentinel value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A map the queries could not index safely is refused with an error and leaves the map
// unloaded, the previous one dropped.
TEST(NavMapLoad, RefusesMapsItCannotIndex) {
    // Each case is a file to load, the owner area to pass, and the exact text errorOf gives back.
    // "(parsed)" marks a load that succeeds, as the refused flag below reads it.
    struct Case {
        const char* what;
        formats::MptFile file;
        unsigned owner;
        std::string error;
    };
    // Starts from a valid 4 x 3 map with one layer and applies a single change, so each case
    // breaks exactly one thing.
    const auto withLayer = [](auto change) {
        formats::MptFile file = makeMap({makeLayer(4, 3)});
        change(file);
        return file;
    };
    std::vector<Case> cases;
    cases.push_back({"tile 0", makeMap({makeLayer(4, 3)}, 0.0f), 1, "NavMap: invalid tile size"});
    cases.push_back({"tile -1", makeMap({makeLayer(4, 3)}, -1.0f), 1, "NavMap: invalid tile size"});
    cases.push_back({"tile 0 without layers", makeMap({}, 0.0f), 1, "NavMap: invalid tile size"});
    cases.push_back({"tile NaN", makeMap({makeLayer(4, 3)}, kNaN), 1, "NavMap: invalid tile size"});
    cases.push_back({"tile inf", makeMap({makeLayer(4, 3)}, kInf), 1, "NavMap: invalid tile size"});
    // 2^31 is finite and positive, yet it is refused like NaN and infinity. The next test shows
    // the size is also kept as a truncated integer.
    cases.push_back({"tile 2^31", makeMap({makeLayer(4, 3)}, 2147483648.0f), 1, "NavMap: invalid tile size"});
    // makeMap still gives 16 door slots per layer here, so the slots match and only the layer
    // count is at fault.
    cases.push_back({"65 layers", makeMap(std::vector<formats::MptLayer>(65, makeLayer(1, 1))), 1,
                     "NavMap: too many layers"});
    // One layer needs 16 slots; 15 makes the count disagree.
    cases.push_back({"slots missing", withLayer([](auto& f) { f.doorSlots.resize(15); }), 1,
                     "NavMap: door slots do not match the layers"});
    // The grid holds exactly 256 cells, so only the side length is refused. The field tests load a
    // side of 255.
    cases.push_back({"256 columns", makeMap({makeLayer(256, 1)}), 1, "NavMap: cell grid does not match its sides"});
    cases.push_back({"negative rows", withLayer([](auto& f) { f.layers[0].rows = -3; }), 1,
                     "NavMap: cell grid does not match its sides"});
    cases.push_back({"short grid", withLayer([](auto& f) { f.layers[0].cells.pop_back(); }), 1,
                     "NavMap: cell grid does not match its sides"});
    cases.push_back({"sides past the grid", withLayer([](auto& f) { f.layers[0].columns = 5; }), 1,
                     "NavMap: cell grid does not match its sides"});
    // 0x80000000 is one past the largest signed 32-bit int, so the owner area must fit a signed
    // int.
    cases.push_back({"owner beyond int", makeMap({makeLayer(4, 3)}), 0x80000000u, "NavMap: invalid owner area"});
    cases.push_back({"good", makeMap({makeLayer(4, 3)}), 7, "(parsed)"});
    // With no layers, a positive fractional tile size loads. The "tile 0 without layers" case
    // shows the size is still checked.
    cases.push_back({"no layers", makeMap({}, 0.5f), 7, "(parsed)"});
    for (Case& c : cases) {
        NavMap map;
        // Each case first loads a valid 2 x 2 map of type 1, so a refused load must visibly drop
        // it: no layers, tile size 0, and tileType reading 0 where the old map held 1.
        ASSERT_TRUE(map.load(makeMap({makeLayer(2, 2)}), 3).ok());
        const std::string error = testkit::errorOf(map.load(std::move(c.file), c.owner));
        EXPECT_EQ(error, c.error) << c.what;
        const bool refused = c.error != "(parsed)";
        EXPECT_EQ(map.loaded(), !refused) << c.what;
        if (refused) {
            EXPECT_TRUE(map.layers().empty()) << c.what;
            EXPECT_EQ(map.tileSize(), 0) << c.what;
            EXPECT_EQ(map.tileType(0, 1, 1), 0) << c.what;
        } else {
            // On success ownerArea holds the owner passed to load, 7 here against the 3 loaded
            // before.
            EXPECT_EQ(map.ownerArea, 7) << c.what;
        }
    }
}

// A 39.75 tile is kept as a float and as 39, truncated. Node inGrid marks are recomputed against
// the 4 x 3 grid: (3, 2) is inside, (4, 0) is one column past it, and (0, 3) is one row past it,
// whatever the file said.
TEST(NavMapLoad, KeepsTheSizeTwiceAndMarksNodesOffTheGrid) {
    formats::MptFile file = makeMap({makeLayer(4, 3)}, 39.75f);
    formats::MptPoint point;
    // A caller's marks are not trusted: the map makes them from the grid.
    point.nodes = {{3, 2, 0, false}, {4, 0, 0, true}, {0, 3, 0, true}};
    file.layers[0].points.push_back(point);
    NavMap map;
    ASSERT_TRUE(map.load(std::move(file), 2).ok());
    EXPECT_EQ(map.tileSize(), 39);
    EXPECT_EQ(map.tileSizeF(), 39.75f);
    const auto& nodes = map.layers()[0].points[0].nodes;
    EXPECT_TRUE(nodes[0].inGrid);
    EXPECT_FALSE(nodes[1].inGrid);
    EXPECT_FALSE(nodes[2].inGrid);

    map.unload();
    EXPECT_FALSE(map.loaded());
    EXPECT_EQ(map.tileSizeF(), 0.0f);
    // After unload, no layer is found and gridAt gives 255, its value for a cell it does not hold.
    EXPECT_EQ(map.findLayerAtPoint(-1, kOriginX + 5, 0, kOriginZ + 5), -1);
    EXPECT_EQ(map.gridAt(0), 255);
}

// Tile tests over one hand-made layer:
//   row 0  # . H . . .
//   row 1  . . 4 D . o
//   row 2  . . . . . .
class NavMapTiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The art overwrites rows 0 and 1, and row 2 keeps the fill, type 1. Slot 3 of layer 0
        // names doors 21 and 22, which the 'D' cell (0x13) consults through the host.
        formats::MptFile file = makeMap({makeLayer(6, 3, 1, {"#.H...", "..4D.o"})});
        file.doorSlots[3] = {-1, 21, 22};
        ASSERT_TRUE(map.load(std::move(file), 1).ok());
        map.setDoorHost(&doors);
    }
    FakeDoors doors;
    NavMap map;
};

TEST_F(NavMapTiles, TypesBlocksAndPassability) {
    struct Case {
        int layer, column, row;
        int type;      // tileType
        bool blocked;  // isTileBlocked
    };
    // Row 0 and column 0 are blocked whatever their type. Type 0 and held tiles are blocked
    // anywhere. Cells past the columns or rows, or on a missing layer, read type 0 and blocked.
    const Case cases[] = {
            {0, 0, 0, 2, true},      {0, 1, 0, 1, true},   // row 0 always blocked
            {0, 2, 0, -128, true},   {0, 0, 1, 1, true},   // column 0 always blocked
            {0, 1, 1, 1, false},     {0, 2, 1, 4, false},  {0, 3, 1, 0x13, false},
            {0, 5, 1, 0, true},      {0, 5, 2, 1, false},  {0, 6, 1, 0, true},  // past the columns
            {0, 1, 3, 0, true},      {0, -1, 1, 0, true},  {-1, 1, 1, 0, true},  // past the rows
            {1, 1, 1, 0, true},      {0, 1, -1, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.tileType(c.layer, c.column, c.row), c.type) << c.layer << " " << c.column << "," << c.row;
        EXPECT_EQ(map.isTileBlocked(c.layer, c.column, c.row), c.blocked) << c.layer << " " << c.column << "," << c.row;
    }

    // A held tile (128) is blocked here; its kind and passability tell it apart.
    map.setTileType(0, 1, 1, 128);
    EXPECT_EQ(map.tileType(0, 1, 1), -128);
    EXPECT_TRUE(map.isTileBlocked(0, 1, 1));
    map.setTileType(0, 1, 1, 0x104);  // the byte only
    EXPECT_EQ(map.tileType(0, 1, 1), 4);
    map.setTileType(0, 6, 1, 5);  // outside: nothing
    map.setTileType(2, 1, 1, 5);
    // Column 6 is past the 6-column grid, so the write there changed nothing and it still reads 0.
    EXPECT_EQ(map.tileType(0, 6, 1), 0);

    struct Kind {
        int type, collision, passability;
    };
    doors.states[{21, 22}] = 16;
    // The collision kind is 0 for type 0 and walls (2, 3), 1 for walkable 1 and 4 and for the door
    // cell, and 2 for held in either sign. Passability is 0 only for type 0. The door cell follows
    // its pair state, 16 here.
    const Kind kinds[] = {{0, 0, 0}, {2, 0, 1}, {3, 0, 1}, {1, 1, 1}, {4, 1, 1}, {-128, 2, 2}, {128, 2, 2}, {0x13, 1, 1}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(NavMap::tileCollisionKind(k.type), k.collision) << k.type;
        EXPECT_EQ(map.cellPassability(0, k.type), k.passability) << k.type;
    }
    doors.states[{21, 22}] = 48;
    // State 48 on the pair 21 and 22 makes slot 3's door cell impassable. Layer -1 and layer 1
    // have no slot 3, so the cell reads passable.
    EXPECT_EQ(map.cellPassability(0, 0x13), 0);
    EXPECT_EQ(map.cellPassability(-1, 0x13), 1);  // no slot: passable
    EXPECT_EQ(map.cellPassability(1, 0x13), 1);
}

// worldPointToTileIndex truncates (x - originX) / tile toward zero for the column, and the same
// for the row. It packs the column in the low 16 bits and the row above them, with no grid check,
// so -1 fills its half. mapPointToTile gives the same packing or -1: +54 is accepted and +56
// refused, though both truncate to column 5.
TEST_F(NavMapTiles, WorldPointsBecomeTiles) {
    struct Case {
        const char* what;
        int layer;
        float x, z;
        std::int32_t index;   // worldPointToTileIndex
        std::int32_t mapped;  // mapPointToTile
    };
    const Case cases[] = {
            {"inside", 0, kOriginX + 25, kOriginZ + 14, 2 + 65536, 2 + 65536},
            {"half a tile short of the first", 0, kOriginX + 4, kOriginZ + 14, 0 + 65536, -1},
            {"just before the origin truncates to 0", 0, kOriginX - 5, kOriginZ + 14, 0 + 65536, -1},
            {"a tile before the origin", 0, kOriginX - 15, kOriginZ + 14, -1 + 65536, -1},
            {"last column, shifted past it", 0, kOriginX + 56, kOriginZ + 14, 5 + 65536, -1},
            {"last column, shifted inside", 0, kOriginX + 54, kOriginZ + 24, 5 + 2 * 65536, 5 + 2 * 65536},
            {"NaN", 0, kNaN, kOriginZ + 14, -1 + 65536, -1},
            {"infinite", 0, kOriginX + 5, kInf, 0 + -1 * 65536, -1},
            {"beyond any integer", 0, 1e30f, -1e30f, -1 + -1 * 65536, -1},
            {"no layer", -1, kOriginX + 25, kOriginZ + 14, -1, -1},
            {"unknown layer", 1, kOriginX + 25, kOriginZ + 14, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.worldPointToTileIndex(c.layer, c.x, c.z), c.index) << c.what;
        EXPECT_EQ(map.mapPointToTile(c.layer, c.x, c.z), c.mapped) << c.what;
        std::int32_t column = 0;
        std::int32_t row = 0;
        map.worldPointToTile(c.layer, c.x, c.z, column, row);
        if (c.layer != 0) {
            EXPECT_EQ(column, -1) << c.what;
            EXPECT_EQ(row, -1) << c.what;
            continue;
        }
        // Rebuilds the packed value from worldPointToTile's column and row in unsigned arithmetic,
        // so a -1 half wraps as in the index and shifting a negative row is not needed.
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(column) + (static_cast<std::uint32_t>(row) << 16)),
                  c.index)
                << c.what;
    }

    float centre[2] = {};
    // The centre is origin + (index + 0.5) * tile: column 2 gives origin+25 and row 1 gives
    // origin+15. A missing layer writes 0.
    map.tileCenter(0, 2, 1, centre);
    EXPECT_EQ(centre[0], kOriginX + 25.0f);
    EXPECT_EQ(centre[1], kOriginZ + 15.0f);
    map.tileCenter(-1, 2, 1, centre);
    EXPECT_EQ(centre[0], 0.0f);

    // The cases read as x (50) and z (80) both lying strictly between the two bounds. 41 to 89
    // holds both, while 80 on the upper bound or 50 on the lower bound fails.
    const float point[3] = {50.0f, 0.0f, 80.0f};
    EXPECT_TRUE(map.isPointWithinTileBounds(point, 41.0f, 89.0f));
    EXPECT_FALSE(map.isPointWithinTileBounds(point, 40.0f, 80.0f));  // strictly inside
    EXPECT_FALSE(map.isPointWithinTileBounds(point, 50.0f, 70.0f));
}

// Layers sit at heights -50, 20, 20, and 10, the last one 1000 units aside. A point at height 0
// has layers 1 and 2 under it. Passing an index as excluded skips that layer.
TEST(NavMapLayers, PicksTheNearestLayerAtOrBelowThePoint) {
    // y grows downward: a layer whose ground is at or below the point is under it.
    formats::MptLayer high = makeLayer(4, 4, 1, {}, -50.0f);
    formats::MptLayer low = makeLayer(4, 4, 1, {}, 20.0f);
    formats::MptLayer lowTwin = makeLayer(4, 4, 1, {}, 20.0f);
    formats::MptLayer aside = makeLayer(4, 4, 1, {}, 10.0f);
    aside.originX = kOriginX + 1000.0f;
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({high, low, lowTwin, aside}), 1).ok());
    struct Case {
        int excluded;
        float x, y, z;
        int layer;
    };
    const float x = kOriginX + 15;
    const float z = kOriginZ + 15;
    // origin+1015 is column 1 of the aside layer only. origin+45 is column 4, past every 4-column
    // grid.
    const Case cases[] = {
            {-1, x, 0.0f, z, 1},     // below: 1 and 2 tie, the lower index wins
            {1, x, 0.0f, z, 2},      // excluded
            {-1, x, -60.0f, z, 0},   // above the high layer
            {-1, x, -50.0f, z, 0},   // exactly on it
            {-1, x, 25.0f, z, -1},   // below every layer here
            {-1, kOriginX + 1015, 0.0f, z, 3},
            {-1, kOriginX + 45, 0.0f, z, -1},  // past the grids
            {-1, kNaN, 0.0f, z, -1},
            {-1, x, kNaN, z, -1},
            {-1, x, -200000.0f, z, -1},  // farther than the search starts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.findLayerAtPoint(c.excluded, c.x, c.y, c.z), c.layer) << c.x << " " << c.y;
    }
}

// Line walks over a 6 x 4 layer, open but for the tiles each case draws.
TEST(NavMapLines, WalksTheTilesBetweenTwoCellsAndKeepsTheBlockingOne) {
    // When the walk fails, blockedColumn() and blockedRowOffset() name the stopping tile as a
    // column and as row times columns, 6 per row here.
    struct Case {
        const char* what;
        std::vector<std::string> art;
        std::int32_t from[2], to[2];
        bool doors;
        bool clear;
        std::int32_t blockedColumn, blockedRow;
    };
    // The start tile is never tested and the end tile is. A diagonal step is stopped by the tile
    // beside it, (1, 0). Off-grid tiles stop the walk at the first outside column. Without doors,
    // walls block and door cells pass; with doors, walls and held tiles pass while type 0 and
    // closed doors block.
    const Case cases[] = {
            {"open", {}, {0, 0}, {3, 1}, false, true, 0, 0},
            {"block before the minor step", {"..#"}, {0, 0}, {3, 1}, false, false, 2, 0},
            {"block after the minor step", {"", "..#"}, {0, 0}, {3, 1}, false, false, 2, 1},
            {"block beside the line", {"", "", "..#"}, {0, 0}, {3, 1}, false, true, 0, 0},
            {"start excluded", {"#"}, {0, 0}, {3, 1}, false, true, 0, 0},
            {"end included", {"", "...o"}, {0, 0}, {3, 1}, false, false, 3, 1},
            {"backwards", {"", ".#"}, {3, 1}, {0, 0}, false, false, 1, 1},
            {"along rows", {"", "", "", ".4#"}, {1, 0}, {2, 3}, false, false, 2, 3},
            {"diagonal corner", {".#"}, {0, 0}, {1, 1}, false, false, 1, 0},
            {"off the grid", {}, {4, 2}, {7, 2}, false, false, 6, 2},
            {"held tiles pass", {"..H"}, {0, 0}, {3, 0}, false, true, 0, 0},
            {"walls pass with doors", {"..#"}, {0, 0}, {3, 0}, true, true, 0, 0},
            {"type 0 blocks with doors", {"..o"}, {0, 0}, {3, 0}, true, false, 2, 0},
            {"closed door", {"..D"}, {0, 0}, {3, 0}, true, false, 2, 0},
            {"door without doors", {"..D"}, {0, 0}, {3, 0}, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        NavMap map;
        // A fresh map per case, since each case draws its own art.
        ASSERT_TRUE(map.load(makeMap({makeLayer(6, 4, 1, c.art)}), 1).ok());
        const bool clear = map.traceTileLine(0, c.from, c.to, c.doors);
        EXPECT_EQ(clear, c.clear) << c.what;
        if (!c.clear) {
            EXPECT_EQ(map.blockedColumn(), c.blockedColumn) << c.what;
            EXPECT_EQ(map.blockedRowOffset(), c.blockedRow * 6) << c.what;
        }
    }

    NavMap map;
    formats::MptFile file = makeMap({makeLayer(6, 4, 1, {"..D"})});
    // Doors 8 and 9 on slot 3: state 16 lets the line through the door cell and 48 stops it, as
    // cellPassability reads them.
    file.doorSlots[3] = {-1, 8, 9};
    ASSERT_TRUE(map.load(std::move(file), 1).ok());
    FakeDoors doors;
    map.setDoorHost(&doors);
    const std::int32_t from[2] = {0, 0};
    const std::int32_t to[2] = {3, 0};
    doors.states[{8, 9}] = 16;
    EXPECT_TRUE(map.traceTileLine(0, from, to, true));
    doors.states[{8, 9}] = 48;
    EXPECT_FALSE(map.traceTileLine(0, from, to, true));
    EXPECT_FALSE(map.traceTileLine(-1, from, from, false));  // no layer, even for no walk
    // Endpoints at the int32 extremes make the walk refuse in either direction.
    const std::int32_t far[2] = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
    EXPECT_FALSE(map.traceTileLine(0, from, far, false));
    EXPECT_FALSE(map.traceTileLine(0, far, from, false));
}

// findWalkableNearPoint over a 12 x 12 layer of walls, with the point at the centre of tile
// (6, 6) and the tiles named by `open` made walkable (type 1) or held (128).
TEST(NavMapSearch, FindsTheFirstWalkableTileOnTheRings) {
    struct Tile {
        int column, row, type;
    };
    struct Case {
        const char* what;
        std::vector<Tile> open;
        bool found;
        // dx and dz are whole tiles the point moved. A miss leaves the point unmoved at 0, 0.
        int dx, dz;  // tiles moved
    };
    // The first case picks (7, 5) over (5, 7) and (6, 7) on ring 1. On ring 2's left side, (4, 7)
    // comes before (4, 5). (1, 1) is on ring 5, while (0, 0) and (6, 0) lie six tiles out and are
    // never reached.
    const Case cases[] = {
            {"first in ring order", {{7, 5, 1}, {5, 7, 1}, {6, 7, 1}}, true, 1, -1},
            {"held tiles skipped", {{7, 5, 128}, {5, 7, 1}}, true, -1, 1},
            {"the point itself is not a candidate", {{6, 6, 1}, {8, 8, 1}}, true, 2, 2},
            {"left side runs upward", {{4, 5, 1}, {4, 7, 4}}, true, -2, 1},
            {"fifth ring", {{1, 1, 1}}, true, -5, -5},
            {"nothing within five rings", {{0, 0, 1}, {6, 0, 1}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        formats::MptLayer layer = makeLayer(12, 12, 2);
        // The int8 cast stores 128 as -128, the held value the search skips.
        for (const Tile& t : c.open) layer.cells[static_cast<std::size_t>(t.row * 12 + t.column)] = static_cast<std::int8_t>(t.type);
        NavMap map;
        ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
        const float x = kOriginX + 65.0f;
        const float z = kOriginZ + 65.0f;
        float point[3] = {x, 0.0f, z};
        EXPECT_EQ(map.findWalkableNearPoint(0, point), c.found) << c.what;
        EXPECT_EQ(point[0], x + static_cast<float>(c.dx) * kTile) << c.what;
        EXPECT_EQ(point[2], z + static_cast<float>(c.dz) * kTile) << c.what;
    }
}

TEST(NavMapSearch, LooksTheLayerUpAndGivesUpAfterNineMisses) {
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({makeLayer(8, 8)}), 1).ok());
    // Three and a half tiles before the layer: only the fifth ring reaches column 1.
    const float start[3] = {kOriginX - 35.0f, 0.0f, kOriginZ + 45.0f};
    float point[3] = {start[0], start[1], start[2]};
    // The match moves the point 5 tiles right to origin+15, column 1, and from row 4 to row 1.
    EXPECT_TRUE(map.findWalkableNearPoint(0, point));
    EXPECT_EQ(point[0], start[0] + 5 * kTile);
    EXPECT_EQ(point[2], start[2] - 3 * kTile);  // rows 0 are never taken

    // Looked up, the whole first ring lies over no layer: the ninth miss ends the search.
    float lookedUp[3] = {start[0], start[1], start[2]};
    EXPECT_FALSE(map.findWalkableNearPoint(-1, lookedUp));
    // A failed search leaves the point as it was.
    EXPECT_EQ(lookedUp[0], start[0]);

    // Half a tile before it, the first layer found is kept.
    float near[3] = {kOriginX - 5.0f, 0.0f, kOriginZ + 45.0f};
    EXPECT_TRUE(map.findWalkableNearPoint(-1, near));
    // The point moves 20 units to origin+15, the centre of column 1.
    EXPECT_EQ(near[0], kOriginX + 15.0f);

    // A NaN point finds nothing, whether the layer is given or looked up. Layers 1 and -2 name no
    // layer of this map.
    float bad[3] = {kNaN, 0.0f, kNaN};
    EXPECT_FALSE(map.findWalkableNearPoint(-1, bad));
    EXPECT_FALSE(map.findWalkableNearPoint(0, bad));
    float inside[3] = {kOriginX + 45.0f, 0.0f, kOriginZ + 45.0f};
    EXPECT_FALSE(map.findWalkableNearPoint(1, inside));
    EXPECT_FALSE(map.findWalkableNearPoint(-2, inside));
}

// Builds a path point with the given id, flags and nodes for the path tests.
formats::MptPoint path(std::int32_t id, std::int32_t flags, std::vector<formats::MptNode> nodes) {
    formats::MptPoint point;
    point.id = id;
    point.flags = flags;
    point.nodes = std::move(nodes);
    return point;
}

TEST(NavMapPaths, FindsPathsAndWalksTheirNodes) {
    formats::MptLayer layer = makeLayer(20, 20);
    // Nearness is squared tile distance from a point's first node. From (5, 5), ids 6 and 7 are
    // both 32 away and id 5 is 98 away.
    layer.points = {
            path(0, 0, {}),                                   // no nodes: skipped
            path(4, NavMap::kPointBusy, {{5, 5, 0, true}}),  // busy
            path(5, 0, {{12, 12, 0, true}, {3, 4, 0xFFFF, true}}),
            path(6, 0, {{1, 9, 0, true}}),
            path(7, 0, {{9, 1, 0, true}}),  // as near as 6 from (5, 5): the first wins
    };
    formats::MptFile file = makeMap({layer});
    NavMap map;
    ASSERT_TRUE(map.load(std::move(file), 1).ok());
    const auto& points = map.layers()[0].points;

    EXPECT_EQ(map.findPointEntry(0, 0, 0, 6), &points[3]);
    EXPECT_EQ(map.findPointEntry(0, 0, 0, 4), nullptr);  // busy
    EXPECT_EQ(map.findPointEntry(0, 0, 0, 9), nullptr);
    // With id 0 or -1 the nearest usable point is taken. The node-less id 0 is skipped, and id 7
    // loses the tie to id 6.
    EXPECT_EQ(map.findPointEntry(0, 5, 5, 0), &points[3]);
    EXPECT_EQ(map.findPointEntry(0, 9, 8, -1), &points[2]);
    EXPECT_EQ(map.findPointEntry(0, 2000, 0, 0), nullptr);  // 1,000,000 and beyond never taken
    // (999, 9) is 987² + 9 = 974178 from (12, 12), just under 1,000,000.
    EXPECT_EQ(map.findPointEntry(0, 999, 9, 0), &points[2]);
    EXPECT_EQ(map.findPointEntry(0, std::numeric_limits<int>::min(), 0, 0), nullptr);
    EXPECT_EQ(map.findPointEntry(-1, 5, 5, 0), nullptr);
    EXPECT_EQ(map.findPointEntry(1, 5, 5, 6), nullptr);

    formats::MptPoint* walked = map.findPointEntry(0, 0, 0, 5);
    ASSERT_NE(walked, nullptr);
    float at[2] = {};
    // Node 1 stores 0xFFFF and the call returns -1. The node's tile (3, 4) gives a centre of
    // origin+35, origin+45.
    EXPECT_EQ(map.pointNodeWorldPosition(walked, 0, 1, at), -1);  // the value is signed
    EXPECT_EQ(at[0], kOriginX + 35.0f);
    EXPECT_EQ(at[1], kOriginZ + 45.0f);
    // After the lookup and node read, the point is busy and further lookups skip it until
    // clearPointBusy.
    EXPECT_EQ(walked->flags, NavMap::kPointBusy);
    EXPECT_EQ(map.findPointEntry(0, 0, 0, 5), nullptr);
    NavMap::clearPointBusy(walked);
    EXPECT_EQ(walked->flags, 0);
    // Node 2 is past the two nodes: the call returns 0 and writes 0.
    EXPECT_EQ(map.pointNodeWorldPosition(walked, 0, 2, at), 0);  // past the nodes
    EXPECT_EQ(at[0], 0.0f);
    EXPECT_EQ(walked->flags, 0);
    EXPECT_EQ(map.pointNodeWorldPosition(nullptr, 0, 0, at), 0);
    NavMap::clearPointBusy(nullptr);
}

// Without flags the cursor goes from the last node back to 0. With kPointPingPong it turns at each
// end and visits the end node twice. An out-of-range cursor, a null point or no nodes give -1.
TEST(NavMapPaths, CursorWrapsOrTurnsAtTheEnds) {
    const std::vector<formats::MptNode> three(3);
    struct Case {
        const char* what;
        std::int32_t flags;
        std::vector<int> visits;
    };
    const Case cases[] = {
            {"loop", 0, {0, 1, 2, 0, 1, 2, 0, 1}},
            {"ping-pong", NavMap::kPointPingPong, {0, 1, 2, 2, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        formats::MptPoint point = path(1, c.flags, three);
        std::vector<int> visits = {0};
        int node = 0;
        while (visits.size() < c.visits.size()) visits.push_back(node = NavMap::advancePointCursor(&point, node));
        EXPECT_EQ(visits, c.visits) << c.what;
    }
    formats::MptPoint point = path(1, NavMap::kPointPingPong, three);
    EXPECT_EQ(NavMap::advancePointCursor(&point, 3), -1);
    EXPECT_EQ(NavMap::advancePointCursor(&point, -1), -1);
    EXPECT_EQ(NavMap::advancePointCursor(nullptr, 0), -1);
    formats::MptPoint empty = path(1, 0, {});
    EXPECT_EQ(NavMap::advancePointCursor(&empty, 0), -1);
}

TEST(NavMapPaths, NearestLinkOfAKey) {
    formats::MptLayer layer = makeLayer(4, 4);
    // Only links whose first field matches the key count, nearest by squared x and z distance from
    // the point. Links (10, 20) and (20, 10) are both 500 away.
    layer.triangles = {
            {3, 100.0f, 0.0f, 100.0f, 0, 0, 0},
            {4, 1.0f, 0.0f, 1.0f, 0, 0, 0},    // nearest, but another key
            {3, 10.0f, 0.0f, 20.0f, 0, 0, 0},  // nearest of key 3
            {3, 20.0f, 0.0f, 10.0f, 0, 0, 0},  // as near: the first wins
            {5, 3000.0f, 0.0f, 2000.0f, 0, 0, 0},
    };
    NavMap map;
    ASSERT_TRUE(map.load(makeMap({layer}), 1).ok());
    const float point[3] = {0.0f, 0.0f, 0.0f};
    const auto& links = map.layers()[0].triangles;
    EXPECT_EQ(map.findNearestLink(0, 3, point), &links[2]);
    EXPECT_EQ(map.findNearestLink(0, 5, point), nullptr);  // 13,000,000 is too far
    EXPECT_EQ(map.findNearestLink(0, 6, point), nullptr);
    EXPECT_EQ(map.findNearestLink(-1, 3, point), nullptr);
    const float nowhere[3] = {kNaN, 0.0f, 0.0f};
    EXPECT_EQ(map.findNearestLink(0, 3, nowhere), nullptr);
}

// A door cell (type 0x13, slot 3 of layer 0) with door A 0x10005 and door B 7.
class NavMapDoors : public ::testing::Test {
protected:
    // Two 4 x 4 layers. Slot 3 of layer 0 holds door A 0x10005 and door B 7. Slot 4 has only door
    // 9, the other side -1.
    void SetUp() override {
        formats::MptFile file = makeMap({makeLayer(4, 4), makeLayer(4, 4)});
        file.doorSlots[3] = {-1, 0x10005, 7};
        file.doorSlots[4] = {1, 9, -1};  // only one door: never driven
        ASSERT_TRUE(map.load(std::move(file), 1).ok());
        map.setDoorHost(&doors);
    }
    // Slot 3's walker count, which reads -1 until a walker first enters.
    int occupancy() const { return map.doorSlots()[3].occupancy; }
    FakeDoors doors;
    NavMap map;
};

TEST_F(NavMapDoors, WalkersOpenTheDoorUntilTheLastLeaves) {
    map.updateDoorCellTriggers();
    EXPECT_TRUE(doors.activated.empty());  // never entered
    EXPECT_EQ((doors.asked), (std::vector<std::pair<int, int>>{{5, 7}}));  // ids as 16 bits

    // Entering asks with the full 0x10005 id, while updates ask with 5, so both keys are set in
    // this test.
    doors.states[{0x10005, 7}] = 0;
    // A shut pair (state 0) adds 0x400 to the returned flags, and an open pair (16) clears it.
    // Either way the count rises.
    EXPECT_EQ(map.enterDoorCell(0, 0x13, 0x1), 0x401);  // shut: the walker waits
    EXPECT_EQ(occupancy(), 1);
    doors.states[{0x10005, 7}] = 16;
    EXPECT_EQ(map.enterDoorCell(0, 0x13, 0x401), 0x1);
    EXPECT_EQ(occupancy(), 2);
    map.leaveDoorCell(0, 0x13);

    doors.activated.clear();
    map.updateDoorCellTriggers();
    map.updateDoorCellTriggers();
    EXPECT_EQ(doors.activated, (std::vector<int>{5, 5}));  // door A every update
    // At states 64 and 192 the update activates neither door.
    doors.states[{5, 7}] = 64;
    map.updateDoorCellTriggers();
    doors.states[{5, 7}] = 192;
    map.updateDoorCellTriggers();
    EXPECT_EQ(doors.activated.size(), 2u);  // a running door is left alone
    doors.states[{5, 7}] = 16;

    map.leaveDoorCell(0, 0x13);
    EXPECT_EQ(occupancy(), 0);
    map.updateDoorCellTriggers();
    EXPECT_EQ(doors.activated.back(), 7);  // then door B
    // A leave without its enter keeps the count at 0, so the next walker still opens it.
    map.leaveDoorCell(0, 0x13);
    EXPECT_EQ(occupancy(), 0);
    map.enterDoorCell(0, 0x13, 0);
    EXPECT_EQ(occupancy(), 1);

    // With the owner reported unloaded, updates activate nothing.
    doors.loaded = false;
    doors.activated.clear();
    map.updateDoorCellTriggers();
    EXPECT_TRUE(doors.activated.empty());
}

TEST_F(NavMapDoors, OtherCellsAndLayersLeaveTheFlagsAlone) {
    struct Case {
        int layer, type;
    };
    // Non-door types leave the flags unchanged and ask the host nothing. So do layer -1 and layer
    // 2, which do not exist among two layers.
    const Case cases[] = {{0, 1}, {0, 0x80}, {0, 0x04}, {-1, 0x13}, {2, 0x13}};
    for (const Case& c : cases) {
        EXPECT_EQ(map.enterDoorCell(c.layer, c.type, 0x401), 0x401) << c.layer << " " << c.type;
        map.leaveDoorCell(c.layer, c.type);
    }
    EXPECT_EQ(occupancy(), -1);
    EXPECT_TRUE(doors.asked.empty());
    // The second layer's slot 3 is its own.
    map.enterDoorCell(1, 0x13, 0);
    // Each layer has 16 slots, so layer 1's slot 3 is entry 19 and layer 0's stays untouched.
    EXPECT_EQ(map.doorSlots()[16 + 3].occupancy, 1);
    EXPECT_EQ(occupancy(), -1);
}

}  // namespace
}  // namespace velmora::game
