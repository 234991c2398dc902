#include "game/combat/nav_map.h"

#include <cmath>
#include <limits>
#include <utility>

namespace velmora::game {
namespace {

constexpr int kTypeHeld = 128;
constexpr int kDoorBit = 0x10;
constexpr std::int32_t kDoorClosedFlag = 0x400;
constexpr std::int32_t kNearestPointLimit = 1000000;
constexpr float kNearestLinkLimit = 10000000.0f;
constexpr float kLayerSearchStart = -100000.0f;
constexpr int kWalkableSearchRings = 5;
constexpr int kWalkableSearchMisses = 9;
// Tile sizes from here on leave no room for the integer copy of the size.
constexpr float kMaxTileSize = 2147483520.0f;  // the largest float below 2^31

int tileByte(int type) { return type & 0xFF; }

bool isWalkableType(int type) {
    const int t = tileByte(type);
    return t != 0 && t != 2 && t != 3;
}

// Whole tiles from a layer's origin, truncated toward zero. NaN and offsets that no grid
// reaches become -1, off every grid, before the conversion: a float outside the int range
// has no integer value.
std::int32_t tileCoordinate(float offset, float tile) {
    const float q = offset / tile;
    if (!(q > -65536.0f && q < 65536.0f)) return -1;
    return static_cast<std::int32_t>(q);
}

// column + row x 65536, wrapping as the game's 32-bit sum did for negative parts.
std::int32_t packTile(std::int32_t column, std::int32_t row) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(column) + (static_cast<std::uint32_t>(row) << 16));
}

bool inGrid(const formats::MptLayer& layer, std::int32_t column, std::int32_t row) {
    return column >= 0 && column < layer.columns && row >= 0 && row < layer.rows;
}

std::size_t cellIndex(const formats::MptLayer& layer, std::int32_t column, std::int32_t row) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(layer.columns) + static_cast<std::size_t>(column);
}

}  // namespace

Result<bool> NavMap::load(formats::MptFile file, unsigned ownerAreaId) {
    unload();
    // The tile size divides every world position: zero, a negative size or one without an
    // integer value would turn positions into NaN or into tiles of another sign.
    if (!std::isfinite(file.cellSize) || !(file.cellSize > 0.0f) || file.cellSize > kMaxTileSize) {
        return makeError("NavMap: invalid tile size");
    }
    if (file.layers.size() > kMaxLayers) return makeError("NavMap: too many layers");
    // A door cell of any layer names one of its layer's 16 slots.
    if (file.doorSlots.size() != kDoorSlotsPerLayer * file.layers.size()) {
        return makeError("NavMap: door slots do not match the layers");
    }
    std::size_t largest = 0;
    for (formats::MptLayer& layer : file.layers) {
        // The grid is indexed as row x columns + column from the sides alone.
        if (layer.columns < 0 || layer.columns > kMaxGridSide || layer.rows < 0 || layer.rows > kMaxGridSide ||
            layer.cells.size() != static_cast<std::size_t>(layer.columns) * static_cast<std::size_t>(layer.rows)) {
            return makeError("NavMap: cell grid does not match its sides");
        }
        largest = std::max(largest, layer.cells.size());
        // A map built by a caller need not carry the reader's marks: walkers look these
        // cells up, so the mark is made here from the grid itself.
        for (formats::MptPoint& point : layer.points) {
            for (formats::MptNode& node : point.nodes) node.inGrid = node.column < layer.columns && node.row < layer.rows;
        }
    }
    if (ownerAreaId > static_cast<unsigned>(std::numeric_limits<std::int32_t>::max())) {
        return makeError("NavMap: invalid owner area");
    }

    dirty = true;
    tileSizeF_ = file.cellSize;
    tileSize_ = static_cast<std::int32_t>(file.cellSize);
    layers_ = std::move(file.layers);
    doorSlots_ = std::move(file.doorSlots);
    ownerArea = static_cast<std::int32_t>(ownerAreaId);
    // Both grids take the largest layer now, so that no later step allocates.
    for (FieldGrid& grid : grids_) {
        grid.cells.assign(largest, 255);
        grid.layer = -1;
        grid.columns = 0;
        grid.rows = 0;
    }
    loaded_ = true;
    return true;
}

void NavMap::unload() {
    loaded_ = false;
    tileSize_ = 0;
    tileSizeF_ = 0.0f;
    layers_.clear();
    doorSlots_.clear();
    for (FieldGrid& grid : grids_) {
        grid.cells.clear();
        grid.layer = -1;
        grid.columns = 0;
        grid.rows = 0;
    }
    nextGrid_ = 0;
    fieldLayer_ = -1;
    fieldColumns_ = 0;
    fieldRows_ = 0;
    buildGrid_ = -1;
    readableGrid_ = -1;
    clearQueue();
    spreadDistance_ = 0;
    fieldSpilled_ = false;
}

const formats::MptLayer* NavMap::layerAt(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return nullptr;
    return &layers_[static_cast<std::size_t>(layer)];
}

const formats::MptDoorSlot* NavMap::doorSlotFor(int layer, int type) const {
    if ((tileByte(type) & kDoorBit) == 0 || layerAt(layer) == nullptr) return nullptr;
    const std::size_t slot = static_cast<std::size_t>(layer) * kDoorSlotsPerLayer + static_cast<std::size_t>(type & 0x0F);
    return slot < doorSlots_.size() ? &doorSlots_[slot] : nullptr;
}

formats::MptDoorSlot* NavMap::doorSlotFor(int layer, int type) {
    return const_cast<formats::MptDoorSlot*>(std::as_const(*this).doorSlotFor(layer, type));
}

// ---- Tiles ---------------------------------------------------------------------------

int NavMap::tileType(int layer, int column, int row) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr || !inGrid(*l, column, row)) return 0;
    return l->cells[cellIndex(*l, column, row)];
}

void NavMap::setTileType(int layer, int column, int row, int type) {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr || !inGrid(*l, column, row)) return;
    layers_[static_cast<std::size_t>(layer)].cells[cellIndex(*l, column, row)] =
            static_cast<std::int8_t>(static_cast<std::uint8_t>(tileByte(type)));
}

int NavMap::findLayerAtPoint(int excluded, float x, float y, float z) const {
    if (!loaded_) return -1;
    int found = -1;
    float best = kLayerSearchStart;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (static_cast<int>(i) == excluded) continue;
        const formats::MptLayer& l = layers_[i];
        if (!inGrid(l, tileCoordinate(x - l.originX, tileSizeF_), tileCoordinate(z - l.originZ, tileSizeF_))) continue;
        // y grows downward: a layer counts when its ground is at or below the point.
        const float above = y - l.level;
        if (above <= 0.0f && above > best) {
            best = above;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::int32_t NavMap::worldPointToTileIndex(int layer, float x, float z) const {
    std::int32_t column = 0;
    std::int32_t row = 0;
    worldPointToTile(layer, x, z, column, row);
    if (layerAt(layer) == nullptr) return kNoTile;
    return packTile(column, row);
}

void NavMap::worldPointToTile(int layer, float x, float z, std::int32_t& column, std::int32_t& row) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr) {
        column = -1;
        row = -1;
        return;
    }
    column = tileCoordinate(x - l->originX, tileSizeF_);
    row = tileCoordinate(z - l->originZ, tileSizeF_);
}

std::int32_t NavMap::mapPointToTile(int layer, float x, float z) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr) return kNoTile;
    const float half = tileSizeF_ / 2.0f;
    if (!(x >= l->originX + half) || !(z >= l->originZ + half)) return kNoTile;
    const std::int32_t column = tileCoordinate(x - l->originX + half, tileSizeF_);
    const std::int32_t row = tileCoordinate(z - l->originZ + half, tileSizeF_);
    if (column < 0 || column >= l->columns || row < 0 || row >= l->rows) return kNoTile;
    // The bounds use the shifted tile, the answer is the unshifted one.
    return worldPointToTileIndex(layer, x, z);
}

void NavMap::tileCenter(int layer, int column, int row, float out[2]) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return;
    }
    out[0] = l->originX + (static_cast<float>(column) + 0.5f) * tileSizeF_;
    out[1] = l->originZ + (static_cast<float>(row) + 0.5f) * tileSizeF_;
}

bool NavMap::isPointWithinTileBounds(const float point[3], float x, float z) const {
    return point[0] > x - tileSizeF_ && point[0] < x + tileSizeF_ && point[2] > z - tileSizeF_ &&
            point[2] < z + tileSizeF_;
}

bool NavMap::isTileBlocked(int layer, int column, int row) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr || column <= 0 || column >= l->columns || row <= 0 || row >= l->rows) return true;
    const int type = tileByte(l->cells[cellIndex(*l, column, row)]);
    return !isWalkableType(type) || type == kTypeHeld;
}

int NavMap::cellPassability(int layer, int type) const {
    const int t = tileByte(type);
    if (t == 0) return 0;
    if (t == kTypeHeld) return 2;
    if ((t & kDoorBit) == 0) return 1;
    const formats::MptDoorSlot* slot = doorSlotFor(layer, t);
    if (slot == nullptr) return 1;
    return doorHost->doorPairState(slot->doorA, slot->doorB) == kDoorOpen ? 1 : 0;
}

int NavMap::tileCollisionKind(int type) {
    const int t = tileByte(type);
    if (!isWalkableType(t)) return 0;
    return t == kTypeHeld ? 2 : 1;
}

// ---- Line walks and searches -----------------------------------------------------------

bool NavMap::tileBlocksLine(int layer, int column, int row, bool doors) const {
    const int type = tileByte(tileType(layer, column, row));  // 0 outside the grid
    if (!doors) return !isWalkableType(type);
    if (type == 0) return true;
    const formats::MptDoorSlot* slot = doorSlotFor(layer, type);
    return slot != nullptr && doorHost->doorPairState(slot->doorA, slot->doorB) != kDoorOpen;
}

bool NavMap::traceTileLine(int layer, const std::int32_t from[2], const std::int32_t to[2], bool doors) {
    if (layerAt(layer) == nullptr) return false;
    // In 64 bits: the ends come from callers and their differences may not fit an int.
    const std::int64_t dx = std::abs(std::int64_t{to[0]} - from[0]);
    const std::int64_t dy = std::abs(std::int64_t{to[1]} - from[1]);
    const int sx = to[0] < from[0] ? -1 : 1;
    const int sy = to[1] < from[1] ? -1 : 1;
    const bool alongX = dx >= dy;
    const std::int64_t major = alongX ? dx : dy;
    const std::int64_t minor = alongX ? dy : dx;
    // Every tile beyond the grid reads as type 0 and stops the walk at once, so a walk
    // longer than any grid ends before it could run long.
    std::int64_t x = from[0];
    std::int64_t y = from[1];
    const auto blocks = [&](std::int64_t cx, std::int64_t cy) {
        const bool onGrid = cx >= 0 && cx <= kMaxGridSide && cy >= 0 && cy <= kMaxGridSide;
        const int column = onGrid ? static_cast<int>(cx) : -1;
        const int row = onGrid ? static_cast<int>(cy) : -1;
        if (!tileBlocksLine(layer, column, row, doors)) return false;
        const formats::MptLayer* l = layerAt(layer);
        blockedColumn_ = column;
        blockedRowOffset_ = static_cast<std::int32_t>(row * (l != nullptr ? l->columns : 0));
        return true;
    };
    std::int64_t error = 2 * minor - major;
    for (std::int64_t step = 0; step < major; ++step) {
        (alongX ? x : y) += alongX ? sx : sy;
        if (error > 0) {
            if (blocks(x, y)) return false;  // the tile before the minor step
            (alongX ? y : x) += alongX ? sy : sx;
            error -= 2 * major;
        }
        error += 2 * minor;
        if (blocks(x, y)) return false;
    }
    return true;
}

bool NavMap::findWalkableNearPoint(int layer, float point[3]) const {
    if (layer < -1 || (layer >= 0 && layerAt(layer) == nullptr)) return false;
    int used = layer;
    int misses = 0;
    for (int k = 1; k <= kWalkableSearchRings; ++k) {
        // The ring's four sides, each from corner to corner: corners come twice.
        const int sides[4][4] = {{-k, -k, 1, 0}, {k, -k, 0, 1}, {k, k, -1, 0}, {-k, k, 0, -1}};
        for (const auto& side : sides) {
            for (int i = 0; i <= 2 * k; ++i) {
                const int dx = side[0] + side[2] * i;
                const int dz = side[1] + side[3] * i;
                const float x = point[0] + static_cast<float>(dx) * tileSizeF_;
                const float z = point[2] + static_cast<float>(dz) * tileSizeF_;
                if (used == -1) used = findLayerAtPoint(-1, x, point[1], z);
                if (used == -1) {
                    if (++misses >= kWalkableSearchMisses) return false;
                    continue;
                }
                const formats::MptLayer& l = layers_[static_cast<std::size_t>(used)];
                const std::int32_t column = tileCoordinate(x - l.originX, tileSizeF_);
                const std::int32_t row = tileCoordinate(z - l.originZ, tileSizeF_);
                if (column < 1 || row < 1 || column >= l.columns || row >= l.rows) continue;
                const int type = tileByte(l.cells[cellIndex(l, column, row)]);
                if (!isWalkableType(type) || type == kTypeHeld) continue;
                point[0] = x;
                point[2] = z;
                return true;
            }
        }
    }
    return false;
}

// ---- Paths and links -------------------------------------------------------------------

formats::MptPoint* NavMap::findPointEntry(int layer, int column, int row, int id) {
    if (layerAt(layer) == nullptr) return nullptr;
    std::vector<formats::MptPoint>& points = layers_[static_cast<std::size_t>(layer)].points;
    if (id > 0) {
        for (formats::MptPoint& point : points) {
            if (point.id == id) return (point.flags & kPointBusy) != 0 ? nullptr : &point;
        }
        return nullptr;
    }
    formats::MptPoint* nearest = nullptr;
    std::int64_t best = kNearestPointLimit;
    for (formats::MptPoint& point : points) {
        if ((point.flags & kPointBusy) != 0 || point.nodes.empty()) continue;
        // In 64 bits: the cell comes from a caller and its square may not fit an int.
        const std::int64_t dc = std::int64_t{point.nodes.front().column} - column;
        const std::int64_t dr = std::int64_t{point.nodes.front().row} - row;
        const std::int64_t d = dc * dc + dr * dr;
        if (d < best) {
            best = d;
            nearest = &point;
        }
    }
    return nearest;
}

std::int16_t NavMap::pointNodeWorldPosition(formats::MptPoint* point, int layer, int node, float out[2]) const {
    if (point == nullptr || node < 0 || static_cast<std::size_t>(node) >= point->nodes.size()) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        return 0;
    }
    const formats::MptNode& n = point->nodes[static_cast<std::size_t>(node)];
    tileCenter(layer, n.column, n.row, out);
    point->flags |= kPointBusy;
    return static_cast<std::int16_t>(n.value);
}

int NavMap::advancePointCursor(formats::MptPoint* point, int node) {
    if (point == nullptr || point->nodes.empty()) return -1;
    const int count = static_cast<int>(point->nodes.size());
    if (node < 0 || node >= count) return -1;
    if ((point->flags & kPointPingPong) == 0) return node + 1 < count ? node + 1 : 0;
    if ((point->flags & kPointBackwards) == 0) {
        if (node + 1 < count) return node + 1;
        point->flags |= kPointBackwards;  // stays on the last node once
        return node;
    }
    if (node > 0) return node - 1;
    point->flags &= ~kPointBackwards;  // stays on the first node once
    return node;
}

void NavMap::clearPointBusy(formats::MptPoint* point) {
    if (point != nullptr) point->flags &= ~kPointBusy;
}

const formats::MptLink* NavMap::findNearestLink(int layer, int key, const float point[3]) const {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr) return nullptr;
    const formats::MptLink* nearest = nullptr;
    float best = kNearestLinkLimit;
    for (const formats::MptLink& link : l->triangles) {
        if (link.key != key) continue;
        const float dz = link.z - point[2];
        const float dx = link.x - point[0];
        const float d = dz * dz + dx * dx;
        if (d < best) {
            best = d;
            nearest = &link;
        }
    }
    return nearest;
}

// ---- Doors -----------------------------------------------------------------------------

std::int32_t NavMap::enterDoorCell(int layer, int type, std::int32_t flags) {
    formats::MptDoorSlot* slot = doorSlotFor(layer, type);
    if (slot == nullptr) return flags;
    if (slot->occupancy < 0) slot->occupancy = 0;
    const int state = doorHost->doorPairState(slot->doorA, slot->doorB);
    if (slot->occupancy < std::numeric_limits<std::int32_t>::max()) ++slot->occupancy;
    return state == kDoorOpen ? (flags & ~kDoorClosedFlag) : (flags | kDoorClosedFlag);
}

void NavMap::leaveDoorCell(int layer, int type) {
    formats::MptDoorSlot* slot = doorSlotFor(layer, type);
    // A leave without its enter must not push the count below zero: -1 would read as
    // "never entered" and every later walker would leave the door shut.
    if (slot != nullptr && slot->occupancy > 0) --slot->occupancy;
}

void NavMap::updateDoorCellTriggers() {
    if (!doorHost->ownerLoaded()) return;
    for (const formats::MptDoorSlot& slot : doorSlots_) {
        if (slot.doorA == -1 || slot.doorB == -1) continue;
        const int doorA = static_cast<std::int16_t>(slot.doorA);
        const int doorB = static_cast<std::int16_t>(slot.doorB);
        const int state = doorHost->doorPairState(doorA, doorB);
        if (state == 64 || state == 192) continue;  // a door still running
        if (slot.occupancy >= 1) {
            doorHost->activateDoorObject(doorA);
        } else if (slot.occupancy == 0) {
            doorHost->activateDoorObject(doorB);
        }
    }
}

}  // namespace velmora::game
