#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "formats/mpt.h"
#include "game/combat/random_source.h"

namespace velmora::game {

// The tile map on which shooting mode moves characters: the layers of one scene's navigation
// map, its door slots, and a distance field grown step by step from one seed cell and read
// back as walking directions.
//
// Tile types: 0, 2 and 3 are blocked; 1 and 4 to 255 are walkable; 128 marks a tile that a
// character holds (walkable for the distance field and for line walks, blocked for
// isTileBlocked and findWalkableNearPoint); a type with bit 0x10 is a door cell whose slot is
// layer x 16 + (type & 0x0F).
//
// Headings are degrees: 0 = row - 1, 90 = column + 1, 180 = row + 1, 270 = column - 1, the
// diagonals in between.
//
// Every layer, column, row, path node and slot index coming from the file or from a caller is
// checked before it is used: outside a grid, on an unknown layer or on a missing slot the
// queries answer their neutral value (0, 255, -1, null, false) and the writes do nothing.
class NavMap {
public:
    // The map's way to the door objects of the scene that owns it.
    class Host {
    public:
        virtual ~Host() = default;
        // The state of the door pair: 0 when either object is missing, 64 while A runs, 192
        // while B runs, 48 when A is toggled and B is not, 0 when both are, else 16. Only 16
        // counts as open; the map leaves a pair alone while it reads 64 or 192.
        virtual int doorPairState(int doorA, int doorB) {
            (void)doorA, (void)doorB;
            return 0;
        }
        // Whether the owner area's scene entry exists.
        virtual bool ownerLoaded() { return false; }
        // Starts that scene object in the owner area's entry.
        virtual void activateDoorObject(int id) { (void)id; }
    };
    class DefaultHost final : public Host {};

    static constexpr std::size_t kMaxLayers = 64;
    static constexpr std::int32_t kMaxGridSide = 255;
    static constexpr std::size_t kDoorSlotsPerLayer = 16;
    static constexpr int kDoorOpen = 16;
    static constexpr std::size_t kQueueCells = 1024;
    static constexpr int kCellsPerPropagation = 100;
    static constexpr std::int32_t kNoTile = -1;  // 0xFFFFFFFF: a tile index off every grid

    // Call sites of the direction tie-breaks.
    static constexpr std::uint32_t kSiteWalkEast = 0x435CFD;
    static constexpr std::uint32_t kSiteDownhillWest = 0x435ED5;
    static constexpr std::uint32_t kSiteDownhillEast = 0x435F2C;
    static constexpr std::uint32_t kSiteDownhillNorth = 0x435F8A;
    static constexpr std::uint32_t kSiteDownhillSouth = 0x435FE8;
    static constexpr std::uint32_t kSiteDownhillNorthWest = 0x436054;
    static constexpr std::uint32_t kSiteDownhillNorthEast = 0x4360C0;
    static constexpr std::uint32_t kSiteDownhillSouthEast = 0x43612C;
    static constexpr std::uint32_t kSiteDownhillSouthWest = 0x436198;

    // Bits of a path's flags.
    static constexpr std::int32_t kPointPingPong = 0x1;
    static constexpr std::int32_t kPointBusy = 0x2;
    static constexpr std::int32_t kPointBackwards = 0x4;

    RandomSource random;  // tie-breaks of the walking directions
    DefaultHost defaultHost;
    Host* doorHost = &defaultHost;
    std::int32_t ownerArea = -1;  // the area whose scene owns the map; -1 none
    // Set when a map is loaded; the player's bookkeeping then seeds a fresh distance field
    // and clears it (inferred, not specified: what else sets it is not given).
    bool dirty = false;

    NavMap() = default;
    NavMap(const NavMap&) = delete;
    NavMap& operator=(const NavMap&) = delete;

    // Null goes back to the default host.
    void setDoorHost(Host* host) { doorHost = host != nullptr ? host : &defaultHost; }

    // Takes the file's layers and door slots over. A map that the queries could not index
    // safely is refused, and the map is then left unloaded.
    Result<bool> load(formats::MptFile file, unsigned ownerAreaId);
    void unload();

    bool loaded() const { return loaded_; }
    std::int32_t tileSize() const { return tileSize_; }
    float tileSizeF() const { return tileSizeF_; }
    const std::vector<formats::MptLayer>& layers() const { return layers_; }
    const std::vector<formats::MptDoorSlot>& doorSlots() const { return doorSlots_; }
    // The tile that stopped the last line walk: its column, and its row times the columns.
    std::int32_t blockedColumn() const { return blockedColumn_; }
    std::int32_t blockedRowOffset() const { return blockedRowOffset_; }

    // ---- Tiles -----------------------------------------------------------------------
    // The tile byte read as signed (128 to 255 give -128 to -1); 0 outside the grid.
    int tileType(int layer, int column, int row) const;
    void setTileType(int layer, int column, int row, int type);
    // The layer over the point: among the layers (but `excluded`) whose grid holds it and
    // whose height is at or below it (y grows downward), the nearest; -1 when none.
    int findLayerAtPoint(int excluded, float x, float y, float z) const;
    // column + row x 65536, each truncated toward zero; kNoTile on an unknown layer.
    std::int32_t worldPointToTileIndex(int layer, float x, float z) const;
    void worldPointToTile(int layer, float x, float z, std::int32_t& column, std::int32_t& row) const;
    // As worldPointToTileIndex, or kNoTile unless the point shifted by half a tile lies in
    // the grid past its first half tile.
    std::int32_t mapPointToTile(int layer, float x, float z) const;
    // (0, 0) on an unknown layer.
    void tileCenter(int layer, int column, int row, float out[2]) const;
    bool isPointWithinTileBounds(const float point[3], float x, float z) const;
    // Column 0 and row 0 always count as blocked.
    bool isTileBlocked(int layer, int column, int row) const;
    // 0 blocked, 1 passable, 2 held by a character.
    int cellPassability(int layer, int type) const;
    static int tileCollisionKind(int type);

    // ---- Line walks and searches -------------------------------------------------------
    // True when the tiles from `from` (excluded) to `to` (included) are clear; false with
    // the blocking tile kept. Where the line steps to the next minor row, the tiles before
    // and after the step are both tested, so it never slips between two tiles that touch
    // at a corner.
    bool traceTileLine(int layer, const std::int32_t from[2], const std::int32_t to[2], bool doors);
    // Moves the point's x and z onto a walkable tile on the rings 1 to 5 tiles around it.
    bool findWalkableNearPoint(int layer, float point[3]) const;

    // ---- Paths and links ---------------------------------------------------------------
    formats::MptPoint* findPointEntry(int layer, int column, int row, int id);
    // The node's value; out = the node's tile centre. Marks the path busy. 0 with out (0, 0)
    // for a missing path or node.
    std::int16_t pointNodeWorldPosition(formats::MptPoint* point, int layer, int node, float out[2]) const;
    // The next node index; -1 for no path or a node index off the path.
    static int advancePointCursor(formats::MptPoint* point, int node);
    static void clearPointBusy(formats::MptPoint* point);
    const formats::MptLink* findNearestLink(int layer, int key, const float point[3]) const;

    // ---- Doors -------------------------------------------------------------------------
    // For a door cell: counts the walker in and returns the flags with 0x400 set unless the
    // door pair is open.
    std::int32_t enterDoorCell(int layer, int type, std::int32_t flags);
    void leaveDoorCell(int layer, int type);
    // Opens the doors of occupied cells (door A) and closes the others (door B).
    void updateDoorCellTriggers();

    // ---- Distance field ----------------------------------------------------------------
    void initializePathField(int layer, int column, int row);
    // Spreads the field by at most 100 cells; true when it is complete.
    bool propagatePathField();
    // A byte of the readable field; 255 when none or outside.
    std::uint8_t gridAt(int index) const;
    // Towards the seed of the readable field; -1 when no neighbour has been reached.
    int pickWalkDirection(int layer, int column, int row) const;
    // Away from it: the highest neighbour at or above `level`, which is raised to it.
    int pickDownhillDirection(int layer, int column, int row, int& level) const;
    // The layer of the field being built; -1 while idle.
    int fieldLayer() const { return fieldLayer_; }

private:
    // One byte grid of the field and what it was built for: the readable grid may belong to
    // another layer than the one being built.
    struct FieldGrid {
        std::vector<std::uint8_t> cells;
        int layer = -1;
        int columns = 0;
        int rows = 0;
    };

    const formats::MptLayer* layerAt(int layer) const;
    const formats::MptDoorSlot* doorSlotFor(int layer, int type) const;
    formats::MptDoorSlot* doorSlotFor(int layer, int type);
    bool tileBlocksLine(int layer, int column, int row, bool doors) const;
    std::uint8_t readableAt(int layer, int column, int row) const;

    bool queueEmpty() const { return !queueWrapped_ && queueRead_ == queueWrite_; }
    bool queueFull() const { return queueWrapped_ && queueRead_ == queueWrite_; }
    bool pushCell(int column, int row);
    void popCell(int& column, int& row);
    void clearQueue();
    bool requeueSpilledCells();

    std::int32_t blockedColumn_ = 0;
    std::int32_t blockedRowOffset_ = 0;
    std::int32_t tileSize_ = 0;
    float tileSizeF_ = 0.0f;
    std::vector<formats::MptLayer> layers_;
    std::vector<formats::MptDoorSlot> doorSlots_;
    bool loaded_ = false;

    std::array<FieldGrid, 2> grids_;
    int nextGrid_ = 0;  // the grid the next initialisation builds
    int fieldLayer_ = -1;
    int fieldColumns_ = 0;
    int fieldRows_ = 0;
    int buildGrid_ = -1;
    int readableGrid_ = -1;

    // The propagation ring: column then row, one byte each. Positions count cells; the wrap
    // flag is set when the writer wraps to the start and cleared when the reader does.
    std::array<std::uint8_t, 2 * kQueueCells> queue_{};
    std::size_t queueRead_ = 0;
    std::size_t queueWrite_ = 0;
    bool queueWrapped_ = false;
    int spreadDistance_ = 0;
    // Set when a reached cell found the ring full: the field then still holds cells whose
    // neighbours were never tried, and it is not complete until a scan of the grid finds
    // none left.
    bool fieldSpilled_ = false;
};

}  // namespace velmora::game
