/*
 * Builds MPT byte images field by field with ByteWriter and checks what parseMpt makes of them:
 * the decoded values, the limits on layer count, grid sides and cell size, the in-grid flag on
 * path nodes, and the message for each place a file can end early. makeMpt writes the sections in
 * the order the parser meets them: the cell size and layer count, then every layer's links, header
 * floats and cell grid, then every layer's path points, then 48 door words per layer. The spec
 * structs hold only what makeMpt writes. A test fills them in, builds the bytes, and may cut or
 * patch those bytes before parsing.
 */
#include "formats/mpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/error_text.h"

namespace velmora::formats {
namespace {

// One link record: an i32 key and six floats, 28 bytes in the file.
struct LinkSpec {
    std::int32_t key = 0;
    float v[6] = {};
};

// One path node, written as two bytes and a u16, so 4 bytes in the file.
struct NodeSpec {
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint16_t value = 0;
};

// A point's 12-byte head (node count, flags, id), followed by 4 bytes per node.
struct PointSpec {
    std::int32_t flags = 0;
    std::int32_t id = 0;
    std::vector<NodeSpec> nodes;
};

struct LayerSpec {
    std::vector<LinkSpec> links;
    // Read back in order as originX, value4, value8, level, originZ and value20.
    float header[6] = {};
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> cells;  // columns x rows unless a test wants otherwise
    std::vector<PointSpec> points;
};

struct MapSpec {
    float cellSize = 64.0f;
    std::vector<LayerSpec> layers;
    std::vector<std::int32_t> doorWords;  // 48 per layer; zeros when shorter
};

// All layers' links and grids come before any layer's points, so each layer's data is split over
// two sections, with the door words after both. With no layers the result is only the cell size
// and a zero count: 8 bytes.
std::vector<std::uint8_t> makeMpt(const MapSpec& m) {
    testkit::ByteWriter w;
    w.f32(m.cellSize).u32(static_cast<std::uint32_t>(m.layers.size()));
    for (const auto& layer : m.layers) {
        w.i32(static_cast<std::int32_t>(layer.links.size()));
        for (const auto& link : layer.links) {
            w.i32(link.key);
            for (float f : link.v) w.f32(f);
        }
        for (float f : layer.header) w.f32(f);
        w.i32(layer.columns).i32(layer.rows).bytes(layer.cells);
    }
    for (const auto& layer : m.layers) {
        w.i32(static_cast<std::int32_t>(layer.points.size()));
        for (const auto& point : layer.points) {
            w.i32(static_cast<std::int32_t>(point.nodes.size())).i32(point.flags).i32(point.id);
            for (const auto& node : point.nodes) w.u8(node.column).u8(node.row).u16(node.value);
        }
    }
    // Emits exactly 48 words per layer whatever doorWords holds: extra entries are dropped and
    // missing ones become zero. The parser reads them as 16 three-word slots per layer.
    for (std::size_t i = 0; i < 48 * m.layers.size(); ++i) w.i32(i < m.doorWords.size() ? m.doorWords[i] : 0);
    return w.take();
}

LayerSpec gridLayer(std::int32_t columns, std::int32_t rows) {
    LayerSpec layer;
    layer.columns = columns;
    layer.rows = rows;
    // The cell vector is exactly columns × rows long, so the grid is as long as the sides say. The
    // size_t casts keep the product out of 32-bit arithmetic.
    layer.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 1);
    return layer;
}

// Reduces a parse result to its error text. The tests below expect "(parsed)" for files that
// should parse.
std::string errorOf(const std::vector<std::uint8_t>& bytes) { return testkit::errorOf(parseMpt(bytes)); }

TEST(ParseMpt, AMapWithoutLayersIsEightBytes) {
    const auto result = parseMpt(makeMpt({}));
    ASSERT_TRUE(result.ok()) << result.error().message;
    // The default size of 64 is read back even with zero layers.
    EXPECT_EQ(result.value().cellSize, 64.0f);
    EXPECT_TRUE(result.value().layers.empty());
    EXPECT_TRUE(result.value().doorSlots.empty());
}

TEST(ParseMpt, DecodesEveryFieldOfTwoLayersInFileOrder) {
    MapSpec m;
    m.cellSize = 39.5f;
    LayerSpec a = gridLayer(3, 2);
    a.links = {{7, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}}, {-2, {-1, -2, -3, -4, -5, -6}}};
    float header[6] = {100.0f, 11.0f, 12.0f, -20.0f, 300.0f, 13.0f};
    std::copy(std::begin(header), std::end(header), a.header);
    // 0x80 and 0xFF come back as -128 and -1 below, because cells are stored as signed bytes.
    a.cells = {0, 1, 2, 0x80, 0xFF, 0x13};
    // The first point has flags 5, id 9 and two nodes. The second has no nodes, so layer a's
    // points take 12 + 2 × 4 + 12 bytes.
    a.points = {{5, 9, {{2, 1, 0xFFFE}, {0, 0, 3}}}, {0, 0, {}}};
    LayerSpec b = gridLayer(1, 1);
    b.points = {{1, 2, {{0, 0, 4}}}};
    m.layers = {a, b};
    // Two layers need 96 words. Word i holds i - 1, so slot k reads words 3k, 3k+1 and 3k+2, whose
    // values are 3k-1, 3k and 3k+1.
    for (int i = 0; i < 96; ++i) m.doorWords.push_back(i - 1);
    auto bytes = makeMpt(m);
    bytes.push_back(0xAA);  // trailing bytes are ignored

    const auto result = parseMpt(bytes);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const MptFile& f = result.value();
    EXPECT_EQ(f.cellSize, 39.5f);
    ASSERT_EQ(f.layers.size(), 2u);

    const MptLayer& l0 = f.layers[0];
    EXPECT_EQ(l0.originX, 100.0f);
    EXPECT_EQ(l0.value4, 11.0f);
    EXPECT_EQ(l0.value8, 12.0f);
    EXPECT_EQ(l0.level, -20.0f);
    EXPECT_EQ(l0.originZ, 300.0f);
    EXPECT_EQ(l0.value20, 13.0f);
    EXPECT_EQ(l0.columns, 3);
    EXPECT_EQ(l0.rows, 2);
    EXPECT_EQ(l0.cells, (std::vector<std::int8_t>{0, 1, 2, -128, -1, 0x13}));
    ASSERT_EQ(l0.triangles.size(), 2u);
    const MptLink& link = l0.triangles[0];
    EXPECT_EQ(link.key, 7);
    EXPECT_EQ(link.x, 1.5f);
    EXPECT_EQ(link.y, 2.5f);
    EXPECT_EQ(link.z, 3.5f);
    EXPECT_EQ(link.value16, 4.5f);
    EXPECT_EQ(link.value20, 5.5f);
    EXPECT_EQ(link.value24, 6.5f);
    EXPECT_EQ(l0.triangles[1].key, -2);
    EXPECT_EQ(l0.triangles[1].value24, -6.0f);
    ASSERT_EQ(l0.points.size(), 2u);
    EXPECT_EQ(l0.points[0].flags, 5);
    EXPECT_EQ(l0.points[0].id, 9);
    ASSERT_EQ(l0.points[0].nodes.size(), 2u);
    EXPECT_EQ(l0.points[0].nodes[0].column, 2);
    EXPECT_EQ(l0.points[0].nodes[0].row, 1);
    EXPECT_EQ(l0.points[0].nodes[0].value, 0xFFFE);
    EXPECT_EQ(l0.points[0].nodes[1].value, 3);
    // A point without nodes takes its 12 bytes only: what follows still lines up.
    EXPECT_TRUE(l0.points[1].nodes.empty());

    const MptLayer& l1 = f.layers[1];
    EXPECT_TRUE(l1.triangles.empty());
    ASSERT_EQ(l1.points.size(), 1u);
    EXPECT_EQ(l1.points[0].flags, 1);
    EXPECT_EQ(l1.points[0].id, 2);
    EXPECT_EQ(l1.points[0].nodes[0].value, 4);

    // 2 layers × 16 slots. Slot 0 reads words 0 to 2 as occupancy -1, doorA 0 and doorB 1. Slot 31
    // reads words 93 to 95, and its doorB is 95 - 1 = 94.
    ASSERT_EQ(f.doorSlots.size(), 32u);
    EXPECT_EQ(f.doorSlots[0].occupancy, -1);
    EXPECT_EQ(f.doorSlots[0].doorA, 0);
    EXPECT_EQ(f.doorSlots[0].doorB, 1);
    EXPECT_EQ(f.doorSlots[31].doorB, 94);
}

TEST(ParseMpt, LayerCountAndGridSidesHaveLimits) {
    MapSpec many;
    // Each empty layer (no links, a 0 × 0 grid, no points) still carries 48 door words, so 64
    // layers give 1024 slots.
    many.layers.assign(64, LayerSpec{});
    const auto sixtyFour = parseMpt(makeMpt(many));
    ASSERT_TRUE(sixtyFour.ok()) << sixtyFour.error().message;
    EXPECT_EQ(sixtyFour.value().layers.size(), 64u);
    EXPECT_EQ(sixtyFour.value().doorSlots.size(), 1024u);

    testkit::ByteWriter tooMany;
    // A count of 65 followed by 4096 zero bytes: the count alone is refused, not a shortage of
    // data.
    tooMany.f32(1.0f).u32(65).zeros(4096);
    EXPECT_EQ(errorOf(tooMany.take()), "MPT: invalid layer count");

    MapSpec big;
    // 255 × 255 = 65025 cells, the largest grid accepted.
    big.layers = {gridLayer(255, 255)};
    const auto largest = parseMpt(makeMpt(big));
    ASSERT_TRUE(largest.ok()) << largest.error().message;
    EXPECT_EQ(largest.value().layers[0].cells.size(), 255u * 255u);

    // Out-of-range sides fail however many bytes follow.
    struct Case {
        std::int32_t columns;
        std::int32_t rows;
    };
    // Sides run from 0 to 255. Both 256 and negative values fail. INT32_MIN by 0 shows that a zero
    // product does not excuse a negative side.
    for (const Case c : {Case{256, 1}, Case{1, 256}, Case{-1, 1}, Case{1, -1}, Case{std::numeric_limits<std::int32_t>::min(), 0}}) {
        MapSpec m;
        LayerSpec layer;
        layer.columns = c.columns;
        layer.rows = c.rows;
        // 70000 bytes is more than any accepted grid needs, so the error, reported as a truncated
        // grid, comes from the side check and not from missing bytes.
        layer.cells.assign(70000, 1);
        m.layers = {layer};
        EXPECT_EQ(errorOf(makeMpt(m)), "MPT: truncated cell grid") << c.columns << " x " << c.rows;
    }
}

TEST(ParseMpt, RefusesACellSizeThatCannotDivide) {
    // Denormal and tiny sizes would turn positions into grid indices past any integer.
    for (float size : {0.0f, -0.0f, -64.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                       std::nextafter(1.0f / 1024.0f, 0.0f)}) {
        MapSpec m;
        m.cellSize = size;
        // One layer is present so that the cell size is checked at all.
        m.layers = {gridLayer(1, 1)};
        EXPECT_EQ(errorOf(makeMpt(m)), "MPT: invalid cell size") << size;
    }
    // 1/1024 is the smallest size accepted. The float just below it, in the list above, is
    // refused.
    MapSpec smallest;
    smallest.cellSize = 1.0f / 1024.0f;
    smallest.layers = {gridLayer(1, 1)};
    EXPECT_EQ(errorOf(makeMpt(smallest)), "(parsed)");
}

TEST(ParseMpt, AnEightByteFileWithoutLayersParsesWhateverItsCellSize) {
    // With no layers the cell size is not checked, so zero and NaN still parse.
    for (float size : {0.0f, 64.0f, std::numeric_limits<float>::quiet_NaN()}) {
        MapSpec m;
        m.cellSize = size;
        const auto bytes = makeMpt(m);
        ASSERT_EQ(bytes.size(), 8u);
        auto r = parseMpt(bytes);
        ASSERT_TRUE(r.ok()) << size << ": " << r.error().message;
        EXPECT_TRUE(r.value().layers.empty());
        EXPECT_TRUE(r.value().doorSlots.empty());
    }
}

TEST(ParseMpt, FlagsPathNodesOutsideTheirLayersGrid) {
    struct Case {
        NodeSpec node;
        bool inGrid;
    };
    // In a 4 × 2 grid, column 3 row 1 is the last cell inside, while column 4 or row 2 is one past
    // the edge. 255,255 is the largest a node can hold. Nodes outside the grid are kept as read
    // and only flagged.
    const Case cases[] = {
        {{3, 1, 0}, true}, {{4, 0, 0}, false}, {{0, 2, 0}, false}, {{255, 255, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.node.column) << ", " << int(c.node.row));
        MapSpec m;
        LayerSpec small = gridLayer(1, 1);
        LayerSpec wide = gridLayer(4, 2);
        // The first node, (0,0), is inside any grid of at least 1 × 1, so only the second node
        // varies between cases.
        wide.points = {{0, 0, {{0, 0, 0}, c.node}}};
        m.layers = {small, wide};  // the node is checked against its own layer, not the first
        auto r = parseMpt(makeMpt(m));
        ASSERT_TRUE(r.ok()) << r.error().message;
        const auto& nodes = r.value().layers[1].points[0].nodes;
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_TRUE(nodes[0].inGrid);
        EXPECT_EQ(nodes[1].inGrid, c.inGrid);
        EXPECT_EQ(nodes[1].column, c.node.column);
        EXPECT_EQ(nodes[1].row, c.node.row);
    }
}

// Cuts or corrupts a one-layer map at a given step and expects that step's message.
TEST(ParseMpt, EachTruncationHasItsMessage) {
    MapSpec m;
    LayerSpec layer = gridLayer(2, 2);
    // One zeroed link and one point with one node, so every section has a count to corrupt.
    layer.links = {{1, {}}};
    layer.points = {{0, 0, {{1, 1, 0}}}};
    m.layers = {layer};
    const auto full = makeMpt(m);
    // Offsets in the one-layer file.
    const std::size_t linkCountAt = 8, cellsAt = 8 + 4 + 28 + 32, pointsAt = cellsAt + 4, nodeCountAt = pointsAt + 4;
    // A 12-byte point head plus one 4-byte node puts the door words at 96, and the file ends at 96
    // + 192 = 288.
    const std::size_t doorsAt = nodeCountAt + 12 + 4;
    ASSERT_EQ(full.size(), doorsAt + 192);

    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(full.begin(), full.begin() + n); };
    // Copies the whole file and rewrites one u32 at the given offset.
    auto patched = [&](std::size_t at, std::uint32_t v) {
        testkit::ByteWriter w;
        w.bytes(full).patchU32(at, v);
        return w.take();
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Counts are read as i32, so 0xFFFFFFFF and 0x80000000 are negative, and 0x7FFFFFFF asks for
    // far more than the file holds. A negative link or node count is reported as truncation, while
    // a negative point count is reported as invalid.
    const Case cases[] = {
        {"7 bytes", cut(7), "MPT: truncated header"},
        {"no link count", cut(linkCountAt + 3), "MPT: truncated object list"},
        {"negative link count", patched(linkCountAt, 0xFFFFFFFF), "MPT: truncated object list"},
        {"huge link count", patched(linkCountAt, 0x7FFFFFFF), "MPT: truncated object list"},
        {"layer header short", cut(cellsAt - 1), "MPT: truncated object list"},
        {"cells short", cut(cellsAt + 3), "MPT: truncated cell grid"},
        {"no point count", cut(pointsAt + 3), "MPT: truncated paths"},
        {"negative point count", patched(pointsAt, 0x80000000), "MPT: invalid paths"},
        {"huge point count", patched(pointsAt, 0x7FFFFFFF), "MPT: truncated path"},
        {"point header short", cut(nodeCountAt + 11), "MPT: truncated path"},
        {"negative node count", patched(nodeCountAt, 0xFFFFFFFF), "MPT: truncated path"},
        {"huge node count", patched(nodeCountAt, 0x7FFFFFFF), "MPT: truncated path"},
        {"nodes short", cut(doorsAt - 1), "MPT: truncated path"},
        {"door slots one byte short", cut(full.size() - 1), "MPT: truncated door slots"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.bytes), c.message) << c.name;
    // The uncut file parses, so each failure above comes from its own cut or patch.
    EXPECT_EQ(errorOf(full), "(parsed)");
}

}  // namespace
}  // namespace velmora::formats
