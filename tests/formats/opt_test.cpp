/*
 * Checks parseOpt on OPT images built by makeOpt, and checkOptReferences on the yard path set from
 * the test support code. An image is a 76-byte header followed by seven tables of fixed-size
 * records, placed wherever the directory says after the header. The header holds the "V1.0" magic,
 * four u32 header words, and a directory of seven count/offset pairs. Parsing checks the header,
 * that each table lies inside the file after the header, and that the two node bounds are ordered.
 * checkOptReferences then checks, table against table, that indices land on existing records and
 * that positions lie inside the world.
 */
#include "formats/opt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"
#include "tests/support/error_text.h"

namespace velmora::formats {
namespace {

// Record sizes in bytes of tables T0 to T6, the sizes the directory counts are multiplied by:
// nodes, points, events, lanes, deltas, lock groups and members.
constexpr std::size_t kRecordSize[7] = {24, 20, 20, 12, 16, 4, 2};

// A traffic table with its header words and, per table, a count and the table's bytes; the
// tables are laid out one after the other from byte 76.
struct OptSpec {
    // Read back as firstPasserNode, firstTrafficNode, passerSpacing and trafficSpacing.
    std::uint32_t header[4] = {0, 0, 0, 0};
    // Counts are written as given and not derived from the table bytes, so a test can claim more
    // records than it supplies.
    std::uint32_t counts[7] = {};
    std::vector<std::uint8_t> tables[7];
};

std::vector<std::uint8_t> makeOpt(const OptSpec& s) {
    testkit::ByteWriter w;
    w.text("V1.0");
    for (std::uint32_t h : s.header) w.u32(h);
    // Each offset is the previous one plus that table's byte length, so the tables sit back to
    // back in index order. With all tables empty, every offset is 76 and the file is only the
    // header.
    std::uint32_t offset = 76;
    for (int i = 0; i < 7; ++i) {
        // Entry i holds its count at byte 20 + 8i and its offset at 24 + 8i.
        w.u32(s.counts[i]).u32(offset);
        offset += static_cast<std::uint32_t>(s.tables[i].size());
    }
    for (const auto& t : s.tables) w.bytes(t);
    return w.take();
}

std::string errorOf(const std::vector<std::uint8_t>& bytes) { return testkit::errorOf(parseOpt(bytes)); }

// n zeroed 24-byte node records.
std::vector<std::uint8_t> zeroNodes(std::uint32_t n) { return std::vector<std::uint8_t>(24 * n, 0); }

TEST(ParseOpt, AMinimalFileHasEmptyTables) {
    const auto bytes = makeOpt({});
    ASSERT_EQ(bytes.size(), 76u);
    const auto result = parseOpt(bytes);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const OptFile& f = result.value();
    EXPECT_EQ(f.header.firstPasserNode, 0u);
    EXPECT_EQ(f.header.firstTrafficNode, 0u);
    EXPECT_TRUE(f.nodes.empty());
    EXPECT_TRUE(f.points.empty());
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(f.lanes.empty());
    EXPECT_TRUE(f.deltas.empty());
    EXPECT_TRUE(f.pairs.empty());
    EXPECT_TRUE(f.indices.empty());
}

TEST(ParseOpt, DecodesTheStoredFieldsOfEveryTable) {
    OptSpec s;
    s.header[0] = 1;
    s.header[1] = 2;
    s.header[2] = 30;
    s.header[3] = 0xFFFFFFFE;
    // One record per table, except two nodes and two members.
    for (int i = 0; i < 7; ++i) s.counts[i] = 1;
    s.counts[0] = 2;
    s.counts[6] = 2;
    // Bytes the records do not keep are filled with 0xEE.
    testkit::ByteWriter node;
    // Node layout: origin xyz, 4 ignored bytes, firstPoint u16, firstLane u16, laneCount u8,
    // pointCount u8, then 2 ignored bytes, 24 in all. A zeroed node follows.
    node.f32(1.0f).f32(2.0f).f32(3.0f).u32(0xEEEEEEEE).u16(4).u16(0xFFFF).u8(6).u8(7).u16(0xEEEE);
    node.bytes(zeroNodes(1));
    s.tables[0] = node.take();
    testkit::ByteWriter point;
    // Point layout: 4 ignored bytes, a delta of three floats, eventIndex, then 2 ignored bytes.
    point.u32(0xEEEEEEEE).f32(-1.0f).f32(-2.0f).f32(-3.0f).u16(0xFFFF).u16(0xEEEE);
    s.tables[1] = point.take();
    testkit::ByteWriter event;
    // Event layout: offset xyz, angle, animationId, loops and value19.
    event.f32(10.0f).f32(11.0f).f32(12.0f).f32(90.0f).u16(0x8001).u8(3).u8(0xFE);
    s.tables[2] = event.take();
    testkit::ByteWriter lane;
    // Lane layout: 4 ignored bytes, then targetNode, firstDelta and lockGroup as i16, then
    // deltaCount and value11 as bytes.
    lane.u32(0xEEEEEEEE).i16(1).i16(-5).i16(-1).u8(200).u8(9);
    s.tables[3] = lane.take();
    testkit::ByteWriter delta;
    delta.f32(0.5f).f32(0.25f).f32(-0.125f).i16(-1).i16(-32768);
    s.tables[4] = delta.take();
    testkit::ByteWriter group;
    // 0xFD in the member-count byte reads back as -3, so that byte is signed. 0x7F gives an
    // initialCount of 127.
    group.i16(-2).u8(0xFD).u8(0x7F);
    s.tables[5] = group.take();
    testkit::ByteWriter members;
    members.u16(0xFFFF).u16(1);
    s.tables[6] = members.take();

    const auto result = parseOpt(makeOpt(s));
    ASSERT_TRUE(result.ok()) << result.error().message;
    const OptFile& f = result.value();
    EXPECT_EQ(f.header.firstPasserNode, 1u);
    EXPECT_EQ(f.header.firstTrafficNode, 2u);
    EXPECT_EQ(f.header.passerSpacing, 30u);
    EXPECT_EQ(f.header.trafficSpacing, 0xFFFFFFFEu);

    ASSERT_EQ(f.nodes.size(), 2u);
    EXPECT_EQ(f.nodes[0].origin, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(f.nodes[0].firstPoint, 4);
    EXPECT_EQ(f.nodes[0].firstLane, 0xFFFF);
    EXPECT_EQ(f.nodes[0].laneCount, 6);
    EXPECT_EQ(f.nodes[0].pointCount, 7);
    EXPECT_EQ(f.nodes[1].origin, (std::array<float, 3>{}));

    ASSERT_EQ(f.points.size(), 1u);
    EXPECT_EQ(f.points[0].delta, (std::array<float, 3>{-1.0f, -2.0f, -3.0f}));
    EXPECT_EQ(f.points[0].eventIndex, 0xFFFF);

    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].offset, (std::array<float, 3>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(f.events[0].angle, 90.0f);
    EXPECT_EQ(f.events[0].animationId, 0x8001);
    EXPECT_EQ(f.events[0].loops, 3);
    EXPECT_EQ(f.events[0].value19, 0xFE);

    ASSERT_EQ(f.lanes.size(), 1u);
    EXPECT_EQ(f.lanes[0].targetNode, 1);
    EXPECT_EQ(f.lanes[0].firstDelta, -5);
    EXPECT_EQ(f.lanes[0].lockGroup, -1);
    EXPECT_EQ(f.lanes[0].deltaCount, 200);
    EXPECT_EQ(f.lanes[0].value11, 9);

    ASSERT_EQ(f.deltas.size(), 1u);
    EXPECT_EQ(f.deltas[0].delta, (std::array<float, 3>{0.5f, 0.25f, -0.125f}));
    EXPECT_EQ(f.deltas[0].lockGroup, -1);
    EXPECT_EQ(f.deltas[0].value14, -32768);

    ASSERT_EQ(f.pairs.size(), 1u);
    EXPECT_EQ(f.pairs[0].firstMember, -2);
    EXPECT_EQ(f.pairs[0].memberCount, -3);
    EXPECT_EQ(f.pairs[0].initialCount, 127);

    EXPECT_EQ(f.indices, (std::vector<std::uint16_t>{0xFFFF, 1}));
}

TEST(ParseOpt, TablesMayOverlapAndComeInAnyOrder) {
    // Every table points at the same 24 bytes, read with each table's record size.
    testkit::ByteWriter w;
    // The magic and the header words; firstPasserNode 0 and firstTrafficNode 1 satisfy 0 ≤ 1 ≤ the
    // one node.
    w.text("V1.0").u32(0).u32(1).u32(0).u32(0);
    // Each table's count × record size comes to 24 bytes (1×24, 1×20, 1×20, 2×12, 1×16, 6×4,
    // 12×2), so all seven fit at offset 76 in a 100-byte file.
    const std::uint32_t counts[7] = {1, 1, 1, 2, 1, 6, 12};
    for (std::uint32_t c : counts) w.u32(c).u32(76);
    // Twelve u16 values; value k sits at byte 76 + 2(k - 1).
    w.u16(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u16(8).u16(9).u16(10).u16(11).u16(12);
    const auto result = parseOpt(w.take());
    ASSERT_TRUE(result.ok()) << result.error().message;
    const OptFile& f = result.value();
    // firstPoint lies 16 bytes into the node, which is the ninth u16. pairs[5] starts 20 bytes in,
    // so its firstMember is value 11.
    EXPECT_EQ(f.nodes[0].firstPoint, 9);
    EXPECT_EQ(f.lanes[1].targetNode, 9);  // the second lane starts 12 bytes in
    EXPECT_EQ(f.pairs[5].firstMember, 11);
    EXPECT_EQ(f.indices[11], 12);
}

TEST(ParseOpt, EachTableMustLieInsideTheFileAfterTheHeader) {
    for (int i = 0; i < 7; ++i) {
        const std::string message = "OPT: table T" + std::to_string(i) + " past end of file";
        OptSpec s;
        s.counts[i] = 2;
        // Two whole records with every other table empty, so the file ends exactly at this table's
        // end.
        s.tables[i].assign(2 * kRecordSize[i], 0);
        const auto good = makeOpt(s);
        EXPECT_EQ(errorOf(good), "(parsed)") << i;

        // One byte short of the last record.
        EXPECT_EQ(errorOf(std::vector<std::uint8_t>(good.begin(), good.end() - 1)), message);

        // Copies the good file and rewrites table i's directory entry.
        auto patched = [&](std::uint32_t count, std::uint32_t offset) {
            testkit::ByteWriter w;
            w.bytes(good).patchU32(20 + 8 * i, count).patchU32(24 + 8 * i, offset);
            return w.take();
        };
        // Even an empty table must start at or after byte 76.
        EXPECT_EQ(errorOf(patched(0, 12)), message) << "offset inside the header";
        EXPECT_EQ(errorOf(patched(0, 75)), message);
        // An empty table may start exactly at the end of the file, but not one byte past it.
        EXPECT_EQ(errorOf(patched(0, static_cast<std::uint32_t>(good.size()))), "(parsed)") << "empty table at the end";
        EXPECT_EQ(errorOf(patched(0, static_cast<std::uint32_t>(good.size()) + 1)), message);
        // Sizes that wrap around in 32 bits.
        EXPECT_EQ(errorOf(patched(0xFFFFFFFF, 76)), message);
        EXPECT_EQ(errorOf(patched(1, 0xFFFFFFFF)), message);
    }
}

TEST(ParseOpt, NodeBoundsMustBeOrderedAndWithinTheNodes) {
    struct Case {
        std::uint32_t first;
        std::uint32_t second;
        bool ok;
    };
    // The rule is first ≤ second ≤ node count (here 2). {2,2} and {0,0} pass, {3,2} and {0,3}
    // fail, and 0xFFFFFFFF fails in either place.
    const Case cases[] = {
        {2, 2, true}, {0, 2, true}, {0, 0, true}, {3, 2, false}, {0, 3, false}, {0xFFFFFFFF, 0xFFFFFFFF, false},
        {0xFFFFFFFF, 1, false},
    };
    for (const auto& c : cases) {
        OptSpec s;
        s.header[0] = c.first;
        s.header[1] = c.second;
        s.counts[0] = 2;
        s.tables[0] = zeroNodes(2);
        EXPECT_EQ(errorOf(makeOpt(s)), c.ok ? "(parsed)" : "OPT: inconsistent node bounds")
            << c.first << ", " << c.second;
    }
}

TEST(ParseOpt, HeaderChecks) {
    const auto good = makeOpt({});
    EXPECT_EQ(errorOf(std::vector<std::uint8_t>(good.begin(), good.end() - 1)), "OPT: truncated header");
    EXPECT_EQ(errorOf({}), "OPT: truncated header");
    auto wrong = good;
    // Byte 3 is the last magic character, so the file starts "V1.1".
    wrong[3] = '1';
    EXPECT_EQ(errorOf(wrong), "OPT: missing \"V1.0\" magic");
    // The directory is checked before the node bounds.
    testkit::ByteWriter w;
    // firstPasserNode 5 exceeds the zero nodes, and T0's offset 12 lies inside the header. Only
    // the directory message comes back.
    w.bytes(good).patchU32(4, 5).patchU32(24, 12);
    EXPECT_EQ(errorOf(w.take()), "OPT: table T0 past end of file");
}


TEST(OptReferences, TheYardHoldsAndEveryBrokenLinkIsNamed) {
    // The yard set is consistent as built.
    ASSERT_TRUE(checkOptReferences(testkit::yardPaths()).ok());
    // The builder's bytes read back as the same tables.
    const auto parsed = parseOpt(testkit::optBytes(testkit::yardPaths()));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_TRUE(checkOptReferences(parsed.value()).ok());
    EXPECT_EQ(parsed.value().lanes[1].lockGroup, -1);
    EXPECT_EQ(parsed.value().points[5].eventIndex, 0);

    struct Case {
        void (*damage)(OptFile&);
        const char* message;
    };
    // Each case changes one field, and the message names the check, the table and the record
    // index. The "has no point" case shows that a lane's target node must have at least one point.
    const Case cases[] = {
        {[](OptFile& f) { f.nodes[1].firstPoint = 5; }, "OPT: node 1 points out of range"},
        {[](OptFile& f) { f.nodes[0].pointCount = 9; }, "OPT: node 0 points out of range"},
        {[](OptFile& f) { f.nodes[1].firstLane = 2; }, "OPT: node 1 lanes out of range"},
        {[](OptFile& f) { f.nodes[1].laneCount = 2; }, "OPT: node 1 lanes out of range"},
        // A lane count of 0 is taken as 1: the first lane must still be there.
        {[](OptFile& f) { f.nodes[1].laneCount = 0; f.nodes[1].firstLane = 2; }, "OPT: node 1 lanes out of range"},
        {[](OptFile& f) { f.points[2].eventIndex = 1; }, "OPT: point 2 event out of range"},
        {[](OptFile& f) { f.lanes[0].targetNode = 2; }, "OPT: lane 0 target out of range"},
        {[](OptFile& f) { f.lanes[0].targetNode = -1; }, "OPT: lane 0 target out of range"},
        {[](OptFile& f) { f.nodes[1].pointCount = 0; }, "OPT: lane 0 target has no point"},
        {[](OptFile& f) { f.lanes[1].firstDelta = 2; }, "OPT: lane 1 deltas out of range"},
        {[](OptFile& f) { f.lanes[1].firstDelta = -1; }, "OPT: lane 1 deltas out of range"},
        {[](OptFile& f) { f.lanes[0].deltaCount = 3; }, "OPT: lane 0 deltas out of range"},
        {[](OptFile& f) { f.lanes[1].lockGroup = 1; }, "OPT: lane 1 lock group out of range"},
        {[](OptFile& f) { f.lanes[1].lockGroup = -2; }, "OPT: lane 1 lock group out of range"},
        {[](OptFile& f) { f.deltas[0].lockGroup = 4; }, "OPT: delta 0 lock group out of range"},
        {[](OptFile& f) { f.pairs[0].firstMember = 1; }, "OPT: lock group 0 members out of range"},
        {[](OptFile& f) { f.pairs[0].memberCount = -1; }, "OPT: lock group 0 members out of range"},
        {[](OptFile& f) { f.indices[0] = 1; }, "OPT: member 0 lock group out of range"},
        {[](OptFile& f) { f.nodes[0].origin[1] = std::nanf(""); }, "OPT: node 0 origin outside the world"},
        {[](OptFile& f) { f.points[3].delta[0] = 1.0e30f; }, "OPT: point 3 delta outside the world"},
        {[](OptFile& f) { f.events[0].angle = INFINITY; }, "OPT: event 0 placement outside the world"},
        {[](OptFile& f) { f.deltas[1].delta[2] = -INFINITY; }, "OPT: delta 1 outside the world"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that damage does not pile up.
        OptFile f = testkit::yardPaths();
        c.damage(f);
        const auto checked = checkOptReferences(f);
        ASSERT_FALSE(checked.ok()) << c.message;
        EXPECT_EQ(checked.error().message, c.message);
    }
    // A node without points needs no lane: nothing ever walks to its end.
    OptFile quiet = testkit::yardPaths();
    quiet.nodes.push_back({{0, 0, 0}, 0, 40, 0, 0});
    EXPECT_TRUE(checkOptReferences(quiet).ok());
}

}  // namespace
}  // namespace velmora::formats
