#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/mpt.h"

// Any bytes either fail cleanly or give a map that the navigation code can index without
// further checks: a usable cell size, grids that match their sides, and nodes flagged
// exactly when they are off their grid.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = velmora::formats::parseMpt(std::span<const std::uint8_t>(data, size));
    if (!result.ok()) return 0;
    const auto& map = result.value();
    if (!map.layers.empty() && (!std::isfinite(map.cellSize) || !(map.cellSize >= 1.0f / 1024.0f))) std::abort();
    if (map.layers.size() > 64 || map.doorSlots.size() != 16 * map.layers.size()) std::abort();
    for (const auto& layer : map.layers) {
        if (layer.columns < 0 || layer.columns > 255 || layer.rows < 0 || layer.rows > 255) std::abort();
        if (layer.cells.size() != static_cast<std::size_t>(layer.columns) * static_cast<std::size_t>(layer.rows)) {
            std::abort();
        }
        for (const auto& point : layer.points) {
            for (const auto& node : point.nodes) {
                if (node.inGrid != (node.column < layer.columns && node.row < layer.rows)) std::abort();
            }
        }
    }
    return 0;
}
