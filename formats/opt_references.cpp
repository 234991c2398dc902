#include <cmath>
#include <string>

#include "formats/opt.h"

namespace velmora::formats {
namespace {

constexpr std::uint16_t kNoEvent = 0xFFFF;

// Far beyond any area (about 25 km): sums of such values along a path stay finite, so no
// position built from the file can become infinite or not a number.
constexpr float kWorldReach = 1.0e6f;

bool inWorld(float v) { return std::fabs(v) <= kWorldReach; }  // false for NaN too
bool finite(const std::array<float, 3>& v) { return inWorld(v[0]) && inWorld(v[1]) && inWorld(v[2]); }

Error fault(const char* table, std::size_t index, const char* what) {
    return makeError("OPT: " + std::string(table) + " " + std::to_string(index) + " " + what);
}

// A lock group index as stored: -1 for none, else one of the file's groups.
bool validGroup(std::int64_t group, std::size_t groups) {
    return group == -1 || (group >= 0 && static_cast<std::uint64_t>(group) < groups);
}

}  // namespace

Result<bool> checkOptReferences(const OptFile& file) {
    for (std::size_t i = 0; i < file.nodes.size(); ++i) {
        const OptNode& n = file.nodes[i];
        if (!finite(n.origin)) return fault("node", i, "origin outside the world");
        if (std::size_t{n.firstPoint} + n.pointCount > file.points.size()) return fault("node", i, "points out of range");
        // An object at the end of a node takes one of its lanes; a count of 0 counts as 1.
        const std::size_t lanes = n.laneCount == 0 ? 1 : n.laneCount;
        if (n.pointCount > 0 && std::size_t{n.firstLane} + lanes > file.lanes.size()) {
            return fault("node", i, "lanes out of range");
        }
    }
    for (std::size_t i = 0; i < file.points.size(); ++i) {
        const OptPoint& p = file.points[i];
        if (!finite(p.delta)) return fault("point", i, "delta outside the world");
        if (p.eventIndex != kNoEvent && p.eventIndex >= file.events.size()) return fault("point", i, "event out of range");
    }
    for (std::size_t i = 0; i < file.events.size(); ++i) {
        const OptEvent& e = file.events[i];
        if (!finite(e.offset) || !inWorld(e.angle)) return fault("event", i, "placement outside the world");
    }
    for (std::size_t i = 0; i < file.lanes.size(); ++i) {
        const OptLane& l = file.lanes[i];
        if (l.targetNode < 0 || static_cast<std::size_t>(l.targetNode) >= file.nodes.size()) {
            return fault("lane", i, "target out of range");
        }
        // Arriving, an object walks toward the target's first point.
        if (file.nodes[static_cast<std::size_t>(l.targetNode)].pointCount == 0) {
            return fault("lane", i, "target has no point");
        }
        if (l.deltaCount > 0 && (l.firstDelta < 0 || static_cast<std::size_t>(l.firstDelta) + l.deltaCount > file.deltas.size())) {
            return fault("lane", i, "deltas out of range");
        }
        if (!validGroup(l.lockGroup, file.pairs.size())) return fault("lane", i, "lock group out of range");
    }
    for (std::size_t i = 0; i < file.deltas.size(); ++i) {
        const OptDelta& d = file.deltas[i];
        if (!finite(d.delta)) return fault("delta", i, "outside the world");
        if (!validGroup(d.lockGroup, file.pairs.size())) return fault("delta", i, "lock group out of range");
    }
    for (std::size_t i = 0; i < file.pairs.size(); ++i) {
        const OptLockGroup& g = file.pairs[i];
        if (g.firstMember < 0 || g.memberCount < 0 ||
            static_cast<std::size_t>(g.firstMember) + static_cast<std::size_t>(g.memberCount) > file.indices.size()) {
            return fault("lock group", i, "members out of range");
        }
    }
    for (std::size_t i = 0; i < file.indices.size(); ++i) {
        if (file.indices[i] >= file.pairs.size()) return fault("member", i, "lock group out of range");
    }
    return true;
}

}  // namespace velmora::formats
