#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formats/mpt.h"
#include "game/combat/nav_map.h"

namespace velmora::game::testing {

// Tiles of this size, from this origin: a conversion that drops the origin or the size
// lands on another tile.
inline constexpr float kTile = 10.0f;
inline constexpr float kOriginX = 100.0f;
inline constexpr float kOriginZ = 200.0f;

// A layer of `columns` x `rows` tiles of one type; `art` rows, when given, overwrite the
// first rows: '#' type 2 (wall), '3' type 3, '.' type 1, 'o' type 0, 'H' 128 (held), 'D' 0x13
// (door cell of slot 3), '4' type 4.
inline formats::MptLayer makeLayer(int columns, int rows, std::int8_t fill = 1, std::vector<std::string> art = {},
                                   float level = 0.0f) {
    formats::MptLayer layer;
    layer.originX = kOriginX;
    layer.originZ = kOriginZ;
    layer.level = level;
    layer.columns = columns;
    layer.rows = rows;
    layer.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill);
    for (std::size_t r = 0; r < art.size(); ++r) {
        for (std::size_t c = 0; c < art[r].size(); ++c) {
            std::int8_t type = 1;
            switch (art[r][c]) {
                case '#': type = 2; break;
                case '3': type = 3; break;
                case 'o': type = 0; break;
                case 'H': type = static_cast<std::int8_t>(-128); break;
                case 'D': type = 0x13; break;
                case '4': type = 4; break;
                default: break;
            }
            layer.cells[r * static_cast<std::size_t>(columns) + c] = type;
        }
    }
    return layer;
}

// The layers with 16 unused door slots each (never entered, no doors).
inline formats::MptFile makeMap(std::vector<formats::MptLayer> layers, float tile = kTile) {
    formats::MptFile file;
    file.cellSize = tile;
    file.doorSlots.assign(16 * layers.size(), formats::MptDoorSlot{-1, -1, -1});
    file.layers = std::move(layers);
    return file;
}

// A door host that answers states set per pair and records what the map asks of it.
struct FakeDoors final : NavMap::Host {
    std::map<std::pair<int, int>, int> states;
    bool loaded = true;
    std::vector<std::pair<int, int>> asked;
    std::vector<int> activated;

    int doorPairState(int doorA, int doorB) override {
        asked.emplace_back(doorA, doorB);
        const auto it = states.find({doorA, doorB});
        return it == states.end() ? 0 : it->second;
    }
    bool ownerLoaded() override { return loaded; }
    void activateDoorObject(int id) override { activated.push_back(id); }
};

}  // namespace velmora::game::testing
