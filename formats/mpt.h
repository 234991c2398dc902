#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// One 28-byte row of a layer's object list: a key and six floats. The navigation map looks
// links up by key and reads their x and z.
struct MptLink {
    std::int32_t key = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float value16 = 0.0f;
    float value20 = 0.0f;
    float value24 = 0.0f;
};

// One node of a path: the cell it stands on and a value handed back to the walker.
struct MptNode {
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::uint16_t value = 0;
    // False when the column or row lies outside the layer's grid: such a node must not be
    // looked up in the cells.
    bool inGrid = true;
};

struct MptPoint {
    // Bit 0 ping-pong, bit 1 busy, bit 2 walking backwards; the navigation map changes bits
    // 1 and 2 while walkers use the path.
    std::int32_t flags = 0;
    std::int32_t id = 0;
    std::vector<MptNode> nodes;  // check each node's inGrid before looking its cell up
};

struct MptLayer {
    float originX = 0.0f;
    float value4 = 0.0f;
    float value8 = 0.0f;
    float level = 0.0f;  // ground height; picks the layer under a point
    float originZ = 0.0f;
    float value20 = 0.0f;
    std::int32_t columns = 0;  // 0 to 255
    std::int32_t rows = 0;     // 0 to 255
    std::vector<MptLink> triangles;
    std::vector<std::int8_t> cells;  // tile types, cell (c, r) at r * columns + c
    std::vector<MptPoint> points;
};

// Ties door cells to a pair of scene objects.
struct MptDoorSlot {
    std::int32_t occupancy = 0;  // -1 never entered, else walkers inside
    std::int32_t doorA = 0;      // -1 none
    std::int32_t doorB = 0;      // -1 none
};

struct MptFile {
    // Finite and at least 1/1024 when there are layers: cell lookups divide by it. A map
    // without layers keeps whatever the file holds.
    float cellSize = 0.0f;
    std::vector<MptLayer> layers;
    std::vector<MptDoorSlot> doorSlots;  // 16 per layer, layer by layer
};

// A navigation map from MAP2D.
Result<MptFile> parseMpt(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
