#include "formats/opt.h"

#include <cstring>
#include <string>

namespace velmora::formats {
namespace {

constexpr std::size_t kHeaderSize = 76;
constexpr int kTableCount = 7;
constexpr std::uint64_t kRecordSizes[kTableCount] = {24, 20, 20, 12, 16, 4, 2};

class Reader {
public:
    explicit Reader(const std::uint8_t* p) : p_(p) {}
    std::uint8_t u8(std::size_t at) const { return p_[at]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(p_[at] | (p_[at + 1] << 8)); }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::int8_t i8(std::size_t at) const { return static_cast<std::int8_t>(p_[at]); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(p_[at]) | (static_cast<std::uint32_t>(p_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(p_[at + 2]) << 16) | (static_cast<std::uint32_t>(p_[at + 3]) << 24);
    }
    float f32(std::size_t at) const {
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::array<float, 3> vec3(std::size_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }

private:
    const std::uint8_t* p_;
};

struct Table {
    std::uint32_t count = 0;
    std::uint32_t offset = 0;
};

// Decodes one table's records in file order; the table was checked to lie inside the file.
template <typename Record, typename Decode>
std::vector<Record> readTable(std::span<const std::uint8_t> data, const Table& table, std::size_t recordSize,
                              Decode decode) {
    std::vector<Record> records(table.count);
    for (std::size_t i = 0; i < records.size(); ++i) {
        decode(Reader(data.data() + table.offset + i * recordSize), records[i]);
    }
    return records;
}

}  // namespace

Result<OptFile> parseOpt(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderSize) return makeError("OPT: truncated header");
    if (std::memcmp(data.data(), "V1.0", 4) != 0) return makeError("OPT: missing \"V1.0\" magic");

    const Reader head(data.data());
    Table tables[kTableCount];
    for (int i = 0; i < kTableCount; ++i) {
        tables[i].count = head.u32(20 + 8 * static_cast<std::size_t>(i));
        tables[i].offset = head.u32(24 + 8 * static_cast<std::size_t>(i));
        const std::uint64_t end = tables[i].offset + tables[i].count * kRecordSizes[i];
        if (tables[i].offset < kHeaderSize || end > data.size()) {
            return makeError("OPT: table T" + std::to_string(i) + " past end of file");
        }
    }

    OptFile file;
    file.header.firstPasserNode = head.u32(4);
    file.header.firstTrafficNode = head.u32(8);
    file.header.passerSpacing = head.u32(12);
    file.header.trafficSpacing = head.u32(16);
    if (file.header.firstPasserNode > file.header.firstTrafficNode || file.header.firstTrafficNode > tables[0].count) {
        return makeError("OPT: inconsistent node bounds");
    }

    file.nodes = readTable<OptNode>(data, tables[0], 24, [](const Reader& r, OptNode& n) {
        n.origin = r.vec3(0);
        n.firstPoint = r.u16(16);
        n.firstLane = r.u16(18);
        n.laneCount = r.u8(20);
        n.pointCount = r.u8(21);
    });
    file.points = readTable<OptPoint>(data, tables[1], 20, [](const Reader& r, OptPoint& p) {
        p.delta = r.vec3(4);
        p.eventIndex = r.u16(16);
    });
    file.events = readTable<OptEvent>(data, tables[2], 20, [](const Reader& r, OptEvent& e) {
        e.offset = r.vec3(0);
        e.angle = r.f32(12);
        e.animationId = r.u16(16);
        e.loops = r.u8(18);
        e.value19 = r.u8(19);
    });
    file.lanes = readTable<OptLane>(data, tables[3], 12, [](const Reader& r, OptLane& l) {
        l.targetNode = r.i16(4);
        l.firstDelta = r.i16(6);
        l.lockGroup = r.i16(8);
        l.deltaCount = r.u8(10);
        l.value11 = r.u8(11);
    });
    file.deltas = readTable<OptDelta>(data, tables[4], 16, [](const Reader& r, OptDelta& d) {
        d.delta = r.vec3(0);
        d.lockGroup = r.i16(12);
        d.value14 = r.i16(14);
    });
    file.pairs = readTable<OptLockGroup>(data, tables[5], 4, [](const Reader& r, OptLockGroup& g) {
        g.firstMember = r.i16(0);
        g.memberCount = r.i8(2);
        g.initialCount = r.i8(3);
    });
    file.indices = readTable<std::uint16_t>(data, tables[6], 2, [](const Reader& r, std::uint16_t& v) { v = r.u16(0); });
    return file;
}

}  // namespace velmora::formats
