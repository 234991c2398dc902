/*
 * Parses arbitrary bytes as an MPT map, loads it into a NavMap and then runs eight rounds that
 * call the lookups, line traces, path-point walks, door triggers, tile writes and path-field steps
 * on it. Layer, cell and world-point arguments come from a Choices generator seeded with the last
 * four input bytes, so one input always replays the same calls.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "formats/mpt.h"
#include "game/combat/nav_map.h"
#include "fuzz/fuzz_support.h"

// Any navigation map the reader accepts loads or is refused cleanly, and no query, path walk,
// door or distance field over it reads outside the map, whatever cells and world points the
// callers pass: the choices come from the input's last bytes, which the reader ignores when
// they follow the door slots.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t seed = 0;
    // Inputs under four bytes keep seed 0.
    if (size >= 4) std::memcpy(&seed, data + size - 4, 4);
    auto parsed = velmora::formats::parseMpt(std::span<const std::uint8_t>(data, size));
    if (!parsed.ok()) return 0;
    velmora::game::NavMap map;
    if (!map.load(std::move(parsed.value()), 1).ok()) return 0;
    velmora::fuzzing::Choices choose(seed);
    const int layers = static_cast<int>(map.layers().size());
    // Cells from -2 up to 258 fall on both sides of a layer's columns and rows.
    const auto cell = [&] { return choose.between(-2, 258); };
    const auto world = [&] {
        // Any 32-bit pattern becomes a float, so NaN, infinities and huge coordinates reach the
        // world-point queries.
        const std::uint32_t bits = choose.next(0xFFFFFFFFu);
        float f = 0.0f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    for (int round = 0; round < 8; ++round) {
        const int layer = choose.between(-1, layers);
        map.tileType(layer, cell(), cell());
        map.isTileBlocked(layer, cell(), cell());
        map.cellPassability(layer, choose.between(-256, 511));
        map.findLayerAtPoint(choose.between(-1, layers), world(), world(), world());
        map.mapPointToTile(layer, world(), world());
        std::int32_t column = 0;
        std::int32_t row = 0;
        map.worldPointToTile(layer, world(), world(), column, row);
        const std::int32_t from[2] = {cell(), cell()};
        const std::int32_t to[2] = {cell(), cell()};
        map.traceTileLine(layer, from, to, round % 2 == 0);
        float point[3] = {world(), world(), world()};
        map.findWalkableNearPoint(layer, point);
        velmora::formats::MptPoint* path = map.findPointEntry(layer, cell(), cell(), choose.between(-1, 3));
        float at[2] = {};
        const int node = choose.between(-1, 4);
        map.pointNodeWorldPosition(path, layer, node, at);
        velmora::game::NavMap::advancePointCursor(path, node);
        map.findNearestLink(layer, choose.between(-1, 3), point);
        const int type = choose.between(0, 255);
        map.enterDoorCell(layer, type, 0);
        map.leaveDoorCell(layer, type);
        map.updateDoorCellTriggers();
        map.setTileType(layer, cell(), cell(), type);
        map.initializePathField(layer, cell(), cell());
        // The walk ends after 50 steps or when propagatePathField returns true, so a field that
        // never settles cannot hang the run.
        for (int step = 0; step < 50 && !map.propagatePathField(); ++step) {
        }
        int level = choose.between(0, 255);
        map.pickWalkDirection(layer, cell(), cell());
        map.pickDownhillDirection(layer, cell(), cell(), level);
        // Indices from -1 up to 70000 probe gridAt on both sides of its range.
        map.gridAt(choose.between(-1, 70000));
    }
    return 0;
}
