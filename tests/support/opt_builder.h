#pragma once

#include <cstdint>
#include <vector>

#include "formats/opt.h"
#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Lays a path file out as the game's files do: "V1.0", the four header words, the
// directory of seven (count, offset) pairs and the seven tables one after the other from
// byte 76. Bytes a record does not keep are written as zeros; a node's first point and
// first lane and a point's event go out as 16-bit values, so parseOpt gives back `file`.
inline std::vector<std::uint8_t> optBytes(const formats::OptFile& file) {
    ByteWriter tables[7];
    for (const formats::OptNode& n : file.nodes) {
        tables[0].f32(n.origin[0]).f32(n.origin[1]).f32(n.origin[2]).u32(0);
        tables[0].u16(n.firstPoint).u16(n.firstLane).u8(n.laneCount).u8(n.pointCount).u16(0);
    }
    for (const formats::OptPoint& p : file.points) {
        tables[1].u32(0).f32(p.delta[0]).f32(p.delta[1]).f32(p.delta[2]).u16(p.eventIndex).u16(0);
    }
    for (const formats::OptEvent& e : file.events) {
        tables[2].f32(e.offset[0]).f32(e.offset[1]).f32(e.offset[2]).f32(e.angle);
        tables[2].u16(e.animationId).u8(e.loops).u8(e.value19);
    }
    for (const formats::OptLane& l : file.lanes) {
        tables[3].u32(0).i16(l.targetNode).i16(l.firstDelta).i16(l.lockGroup).u8(l.deltaCount).u8(l.value11);
    }
    for (const formats::OptDelta& d : file.deltas) {
        tables[4].f32(d.delta[0]).f32(d.delta[1]).f32(d.delta[2]).i16(d.lockGroup).i16(d.value14);
    }
    for (const formats::OptLockGroup& g : file.pairs) {
        tables[5].i16(g.firstMember).u8(static_cast<std::uint8_t>(g.memberCount)).u8(static_cast<std::uint8_t>(g.initialCount));
    }
    for (std::uint16_t v : file.indices) tables[6].u16(v);

    const std::uint32_t counts[7] = {
        static_cast<std::uint32_t>(file.nodes.size()),  static_cast<std::uint32_t>(file.points.size()),
        static_cast<std::uint32_t>(file.events.size()), static_cast<std::uint32_t>(file.lanes.size()),
        static_cast<std::uint32_t>(file.deltas.size()), static_cast<std::uint32_t>(file.pairs.size()),
        static_cast<std::uint32_t>(file.indices.size())};
    ByteWriter w;
    w.text("V1.0");
    w.u32(file.header.firstPasserNode).u32(file.header.firstTrafficNode);
    w.u32(file.header.passerSpacing).u32(file.header.trafficSpacing);
    std::uint32_t offset = 76;
    for (int i = 0; i < 7; ++i) {
        w.u32(counts[i]).u32(offset);
        offset += static_cast<std::uint32_t>(tables[i].size());
    }
    for (ByteWriter& t : tables) w.bytes(t.take());
    return w.take();
}

}  // namespace velmora::testkit
