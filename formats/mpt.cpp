#include "formats/mpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::formats {
namespace {

constexpr std::uint32_t kMaxLayers = 64;
constexpr std::uint32_t kMaxGridSide = 256;  // columns and rows stay below this
constexpr std::uint64_t kLinkSize = 28;
constexpr std::uint64_t kLayerHeaderSize = 32;
constexpr std::uint64_t kDoorSlotsPerLayer = 16;
constexpr std::uint64_t kDoorSlotSize = 12;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    // Whether `n` bytes are available at `at`, computed without overflow.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= data_.size() && n <= data_.size() - at; }

    std::uint32_t u32(std::uint64_t at) const {
        const std::uint8_t* p = data_.data() + at;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t i32(std::uint64_t at) const { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::uint64_t at) const {
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::uint8_t u8(std::uint64_t at) const { return data_[at]; }

    std::uint64_t size() const { return data_.size(); }

private:
    std::span<const std::uint8_t> data_;
};

}  // namespace

Result<MptFile> parseMpt(std::span<const std::uint8_t> data) {
    const Reader in(data);
    if (!in.has(0, 8)) return makeError("MPT: truncated header");
    const std::uint32_t layerCount = in.u32(4);
    if (layerCount > kMaxLayers) return makeError("MPT: invalid layer count");

    MptFile file;
    file.cellSize = in.f32(0);
    if (!std::isfinite(file.cellSize) || !(file.cellSize > 0.0f)) return makeError("MPT: invalid cell size");

    std::uint64_t v = 8;
    file.layers.resize(layerCount);
    for (MptLayer& layer : file.layers) {
        if (!in.has(v, 4)) return makeError("MPT: truncated object list");
        const std::int32_t linkCount = in.i32(v);
        if (linkCount < 0 || !in.has(v + 4, kLinkSize * static_cast<std::uint64_t>(linkCount) + kLayerHeaderSize)) {
            return makeError("MPT: truncated object list");
        }
        v += 4;
        layer.triangles.resize(static_cast<std::size_t>(linkCount));
        for (MptLink& link : layer.triangles) {
            link.key = in.i32(v);
            link.x = in.f32(v + 4);
            link.y = in.f32(v + 8);
            link.z = in.f32(v + 12);
            link.value16 = in.f32(v + 16);
            link.value20 = in.f32(v + 20);
            link.value24 = in.f32(v + 24);
            v += kLinkSize;
        }
        layer.originX = in.f32(v);
        layer.value4 = in.f32(v + 4);
        layer.value8 = in.f32(v + 8);
        layer.level = in.f32(v + 12);
        layer.originZ = in.f32(v + 16);
        layer.value20 = in.f32(v + 20);
        layer.columns = in.i32(v + 24);
        layer.rows = in.i32(v + 28);
        v += kLayerHeaderSize;

        // Compared unsigned, so a negative count is as out of range as a large one.
        const auto columns = static_cast<std::uint32_t>(layer.columns);
        const auto rows = static_cast<std::uint32_t>(layer.rows);
        if (columns >= kMaxGridSide || rows >= kMaxGridSide) return makeError("MPT: truncated cell grid");
        const std::uint64_t cellCount = static_cast<std::uint64_t>(columns) * rows;
        if (!in.has(v, cellCount)) return makeError("MPT: truncated cell grid");
        layer.cells.resize(static_cast<std::size_t>(cellCount));
        if (cellCount != 0) std::memcpy(layer.cells.data(), data.data() + v, static_cast<std::size_t>(cellCount));
        v += cellCount;
    }

    for (MptLayer& layer : file.layers) {
        if (!in.has(v, 4)) return makeError("MPT: truncated paths");
        const std::int32_t pointCount = in.i32(v);
        if (pointCount < 0) return makeError("MPT: invalid paths");
        v += 4;
        // Every point takes at least 12 bytes, which bounds what a lying count can reserve.
        const std::uint64_t fit = (in.size() - v) / 12;
        layer.points.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(fit, static_cast<std::uint32_t>(pointCount))));
        for (std::int32_t p = 0; p < pointCount; ++p) {
            if (!in.has(v, 12)) return makeError("MPT: truncated path");
            const std::int32_t nodeCount = in.i32(v);
            if (nodeCount < 0 || !in.has(v + 12, 4 * static_cast<std::uint64_t>(nodeCount))) {
                return makeError("MPT: truncated path");
            }
            MptPoint& point = layer.points.emplace_back();
            point.flags = in.i32(v + 4);
            point.id = in.i32(v + 8);
            v += 12;
            point.nodes.resize(static_cast<std::size_t>(nodeCount));
            for (MptNode& node : point.nodes) {
                node.column = in.u8(v);
                node.row = in.u8(v + 1);
                node.value = static_cast<std::uint16_t>(in.u8(v + 2) | (in.u8(v + 3) << 8));
                // Walkers look these cells up in the grid.
                if (node.column >= layer.columns || node.row >= layer.rows) {
                    return makeError("MPT: path node outside the cell grid");
                }
                v += 4;
            }
        }
    }

    const std::uint64_t slotCount = kDoorSlotsPerLayer * layerCount;
    if (!in.has(v, slotCount * kDoorSlotSize)) return makeError("MPT: truncated door slots");
    file.doorSlots.resize(static_cast<std::size_t>(slotCount));
    for (MptDoorSlot& slot : file.doorSlots) {
        slot.occupancy = in.i32(v);
        slot.doorA = in.i32(v + 4);
        slot.doorB = in.i32(v + 8);
        v += kDoorSlotSize;
    }
    return file;
}

}  // namespace velmora::formats
