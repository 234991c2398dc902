#include "formats/mpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::uint32_t kMaxLayers = 64;
constexpr std::uint32_t kMaxGridSide = 256;  // columns and rows stay below this
constexpr std::uint64_t kLinkSize = 28;
constexpr std::uint64_t kLayerHeaderSize = 32;
constexpr std::uint64_t kDoorSlotsPerLayer = 16;
constexpr std::uint64_t kDoorSlotSize = 12;
// Cells smaller than this turn world positions into grid indices far beyond any integer the
// navigation map converts them to; no map has cells of a thousandth of an inch.
constexpr float kMinCellSize = 1.0f / 1024.0f;

}  // namespace

Result<MptFile> parseMpt(std::span<const std::uint8_t> data) {
    const std::uint8_t* bytes = data.data();
    // Whether `n` bytes are available at `at`.
    const auto has = [&](std::uint64_t at, std::uint64_t n) { return le::fits(data.size(), at, n); };
    if (!has(0, 8)) return makeError("MPT: truncated header");
    const std::uint32_t layerCount = le::u32(bytes + 4);
    if (layerCount > kMaxLayers) return makeError("MPT: invalid layer count");

    MptFile file;
    file.cellSize = le::f32(bytes);
    // A map without layers has no cells to look up, so its cell size is never used.
    if (layerCount > 0 && (!std::isfinite(file.cellSize) || !(file.cellSize >= kMinCellSize))) {
        return makeError("MPT: invalid cell size");
    }

    std::uint64_t v = 8;
    file.layers.resize(layerCount);
    for (MptLayer& layer : file.layers) {
        if (!has(v, 4)) return makeError("MPT: truncated object list");
        const std::int32_t linkCount = le::i32(bytes + v);
        if (linkCount < 0 || !has(v + 4, kLinkSize * static_cast<std::uint64_t>(linkCount) + kLayerHeaderSize)) {
            return makeError("MPT: truncated object list");
        }
        v += 4;
        layer.triangles.resize(static_cast<std::size_t>(linkCount));
        for (MptLink& link : layer.triangles) {
            const std::uint8_t* r = bytes + v;
            link.key = le::i32(r);
            link.x = le::f32(r + 4);
            link.y = le::f32(r + 8);
            link.z = le::f32(r + 12);
            link.value16 = le::f32(r + 16);
            link.value20 = le::f32(r + 20);
            link.value24 = le::f32(r + 24);
            v += kLinkSize;
        }
        const std::uint8_t* h = bytes + v;
        layer.originX = le::f32(h);
        layer.value4 = le::f32(h + 4);
        layer.value8 = le::f32(h + 8);
        layer.level = le::f32(h + 12);
        layer.originZ = le::f32(h + 16);
        layer.value20 = le::f32(h + 20);
        layer.columns = le::i32(h + 24);
        layer.rows = le::i32(h + 28);
        v += kLayerHeaderSize;

        // Compared unsigned, so a negative count is as out of range as a large one.
        const auto columns = static_cast<std::uint32_t>(layer.columns);
        const auto rows = static_cast<std::uint32_t>(layer.rows);
        if (columns >= kMaxGridSide || rows >= kMaxGridSide) return makeError("MPT: truncated cell grid");
        const std::uint64_t cellCount = static_cast<std::uint64_t>(columns) * rows;
        if (!has(v, cellCount)) return makeError("MPT: truncated cell grid");
        layer.cells.resize(static_cast<std::size_t>(cellCount));
        if (cellCount != 0) std::memcpy(layer.cells.data(), bytes + v, static_cast<std::size_t>(cellCount));
        v += cellCount;
    }

    for (MptLayer& layer : file.layers) {
        if (!has(v, 4)) return makeError("MPT: truncated paths");
        const std::int32_t pointCount = le::i32(bytes + v);
        if (pointCount < 0) return makeError("MPT: invalid paths");
        v += 4;
        // Every point takes at least 12 bytes, which bounds what a lying count can reserve.
        const std::uint64_t fit = (data.size() - v) / 12;
        layer.points.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(fit, static_cast<std::uint32_t>(pointCount))));
        for (std::int32_t p = 0; p < pointCount; ++p) {
            if (!has(v, 12)) return makeError("MPT: truncated path");
            const std::int32_t nodeCount = le::i32(bytes + v);
            if (nodeCount < 0 || !has(v + 12, 4 * static_cast<std::uint64_t>(nodeCount))) {
                return makeError("MPT: truncated path");
            }
            MptPoint& point = layer.points.emplace_back();
            point.flags = le::i32(bytes + v + 4);
            point.id = le::i32(bytes + v + 8);
            v += 12;
            point.nodes.resize(static_cast<std::size_t>(nodeCount));
            for (MptNode& node : point.nodes) {
                node.column = bytes[v];
                node.row = bytes[v + 1];
                node.value = le::u16(bytes + v + 2);
                // Walkers look these cells up in the grid: one off the grid is marked for them
                // to skip, the rest of the map stays usable.
                node.inGrid = node.column < layer.columns && node.row < layer.rows;
                v += 4;
            }
        }
    }

    const std::uint64_t slotCount = kDoorSlotsPerLayer * layerCount;
    if (!has(v, slotCount * kDoorSlotSize)) return makeError("MPT: truncated door slots");
    file.doorSlots.resize(static_cast<std::size_t>(slotCount));
    for (MptDoorSlot& slot : file.doorSlots) {
        slot.occupancy = le::i32(bytes + v);
        slot.doorA = le::i32(bytes + v + 4);
        slot.doorB = le::i32(bytes + v + 8);
        v += kDoorSlotSize;
    }
    return file;
}

}  // namespace velmora::formats
