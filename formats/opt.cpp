/*
 * Parses an OPT file. It has a 76-byte header: the "V1.0" magic, four node bounds and spacings,
 * then seven (count, offset) table entries at bytes 20 to 75. Every table is checked to lie inside
 * the file before any is decoded. After that, readTable decodes each table with a per-record
 * lambda into the matching OptFile vector.
 */
#include "formats/opt.h"

#include <cstring>
#include <string>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kHeaderSize = 76;
constexpr int kTableCount = 7;
// Record sizes of tables T0 to T6, in the order decoded below: nodes, points, events, lanes,
// deltas, lock groups, indices.
constexpr std::uint64_t kRecordSizes[kTableCount] = {24, 20, 20, 12, 16, 4, 2};

struct Table {
    std::uint32_t count = 0;
    std::uint32_t offset = 0;
};

// Decodes one table's records in file order; the table was checked to lie inside the file.
template <typename Record, typename Decode>
std::vector<Record> readTable(std::span<const std::uint8_t> data, const Table& table, std::size_t recordSize,
                              Decode decode) {
    // The records start value-initialised, and decode then fills in only the fields it reads.
    std::vector<Record> records(table.count);
    for (std::size_t i = 0; i < records.size(); ++i) {
        decode(data.data() + table.offset + i * recordSize, records[i]);
    }
    return records;
}

}  // namespace

Result<OptFile> parseOpt(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderSize) return makeError("OPT: truncated header");
    if (std::memcmp(data.data(), "V1.0", 4) != 0) return makeError("OPT: missing \"V1.0\" magic");

    const std::uint8_t* head = data.data();
    Table tables[kTableCount];
    for (int i = 0; i < kTableCount; ++i) {
        tables[i].count = le::u32(head + 20 + 8 * static_cast<std::size_t>(i));
        tables[i].offset = le::u32(head + 24 + 8 * static_cast<std::size_t>(i));
        // kRecordSizes is 64-bit, so the sum is computed in 64 bits and cannot wrap for any 32-bit
        // count and offset. For example, T0 with count 10 at offset 76 ends at 316.
        const std::uint64_t end = tables[i].offset + tables[i].count * kRecordSizes[i];
        // An offset inside the header is rejected, as is any table running past the end.
        if (tables[i].offset < kHeaderSize || end > data.size()) {
            return makeError("OPT: table T" + std::to_string(i) + " past end of file");
        }
    }

    OptFile file;
    file.header.firstPasserNode = le::u32(head + 4);
    file.header.firstTrafficNode = le::u32(head + 8);
    file.header.passerSpacing = le::u32(head + 12);
    file.header.trafficSpacing = le::u32(head + 16);
    // The bounds must satisfy firstPasserNode <= firstTrafficNode <= node count. For example, 100
    // nodes with bounds 0 and 60 pass.
    if (file.header.firstPasserNode > file.header.firstTrafficNode || file.header.firstTrafficNode > tables[0].count) {
        return makeError("OPT: inconsistent node bounds");
    }

    // The literal record sizes passed to readTable must match kRecordSizes, which the bounds check
    // used.
    file.nodes = readTable<OptNode>(data, tables[0], 24, [](const std::uint8_t* r, OptNode& n) {
        n.origin = le::vec3(r);
        n.firstPoint = le::u16(r + 16);
        n.firstLane = le::u16(r + 18);
        n.laneCount = r[20];
        n.pointCount = r[21];
    });
    // Bytes 0 to 3 of each point record are not read.
    file.points = readTable<OptPoint>(data, tables[1], 20, [](const std::uint8_t* r, OptPoint& p) {
        p.delta = le::vec3(r + 4);
        p.eventIndex = le::u16(r + 16);
    });
    file.events = readTable<OptEvent>(data, tables[2], 20, [](const std::uint8_t* r, OptEvent& e) {
        e.offset = le::vec3(r);
        e.angle = le::f32(r + 12);
        e.animationId = le::u16(r + 16);
        e.loops = r[18];
        e.value19 = r[19];
    });
    // Bytes 0 to 3 of each lane record are not read.
    file.lanes = readTable<OptLane>(data, tables[3], 12, [](const std::uint8_t* r, OptLane& l) {
        l.targetNode = le::i16(r + 4);
        l.firstDelta = le::i16(r + 6);
        l.lockGroup = le::i16(r + 8);
        l.deltaCount = r[10];
        l.value11 = r[11];
    });
    file.deltas = readTable<OptDelta>(data, tables[4], 16, [](const std::uint8_t* r, OptDelta& d) {
        d.delta = le::vec3(r);
        d.lockGroup = le::i16(r + 12);
        d.value14 = le::i16(r + 14);
    });
    file.pairs = readTable<OptLockGroup>(data, tables[5], 4, [](const std::uint8_t* r, OptLockGroup& g) {
        g.firstMember = le::i16(r);
        g.memberCount = static_cast<std::int8_t>(r[2]);
        g.initialCount = static_cast<std::int8_t>(r[3]);
    });
    file.indices = readTable<std::uint16_t>(data, tables[6], 2,
                                            [](const std::uint8_t* r, std::uint16_t& v) { v = le::u16(r); });
    return file;
}

}  // namespace velmora::formats
