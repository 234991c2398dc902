#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// The nodes from `firstPasserNode` up to `firstTrafficNode` carry the passers-by, the nodes
// from `firstTrafficNode` on the flying traffic.
struct OptHeader {
    std::uint32_t firstPasserNode = 0;
    std::uint32_t firstTrafficNode = 0;  // not below firstPasserNode, not above the node count
    std::uint32_t passerSpacing = 0;
    std::uint32_t trafficSpacing = 0;
};

// Where a path starts, its points and the lanes that leave its end.
struct OptNode {
    std::array<float, 3> origin{};
    std::uint16_t firstPoint = 0;
    std::uint16_t firstLane = 0;
    std::uint8_t laneCount = 0;
    std::uint8_t pointCount = 0;
};

struct OptPoint {
    std::array<float, 3> delta{};    // from the previous position
    std::uint16_t eventIndex = 0;    // 0xFFFF: none
};

// A stop on a path where a passer plays an animation.
struct OptEvent {
    std::array<float, 3> offset{};
    float angle = 0.0f;  // degrees
    std::uint16_t animationId = 0;  // also the event's initial enable value
    std::uint8_t loops = 0;
    std::uint8_t value19 = 0;
};

// A link from the end of one node's path to another node, through deltas.
struct OptLane {
    std::int16_t targetNode = 0;
    std::int16_t firstDelta = 0;
    std::int16_t lockGroup = 0;  // -1: none
    std::uint8_t deltaCount = 0;
    std::uint8_t value11 = 0;
};

struct OptDelta {
    std::array<float, 3> delta{};
    std::int16_t lockGroup = 0;  // -1: none
    std::int16_t value14 = 0;
};

// A crossing: the groups that lock together with it are the `memberCount` entries of
// `OptFile::indices` from `firstMember` on.
struct OptLockGroup {
    std::int16_t firstMember = 0;
    std::int8_t memberCount = 0;
    std::int8_t initialCount = 0;
};

// A city area's path network for passers-by and traffic (TRAJECTOIRES). Indices between the
// tables are kept as stored; whoever follows them checks them against the table sizes.
struct OptFile {
    OptHeader header;
    std::vector<OptNode> nodes;
    std::vector<OptPoint> points;
    std::vector<OptEvent> events;
    std::vector<OptLane> lanes;
    std::vector<OptDelta> deltas;
    std::vector<OptLockGroup> pairs;
    std::vector<std::uint16_t> indices;
};

Result<OptFile> parseOpt(std::span<const std::uint8_t> data);

// The checks the crowd needs before it follows the file's links: every node's points and
// lanes, every point's event, every lane's target, deltas and lock group, every delta's
// and member's lock group lie inside their tables; a lane leads to a node with a point to
// walk; a node with points has a lane to take at its end; every coordinate is a number
// within a million inches.
// The reader keeps indices as stored, so a damaged file fails here instead of sending a
// passer through memory that is not the file's. True, or the first fault found.
Result<bool> checkOptReferences(const OptFile& file);

}  // namespace velmora::formats
