#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::game {

// Broad phase of the scenario zones: a sweep-and-prune over the three axes that keeps, for
// each registered owner (a character), the list of zone polygons whose boxes overlap the
// owner's box. Each axis holds one sorted, doubly linked list of the polygons' interval
// ends; an owner's own ends are not in the lists but remember between which polygon ends
// they sit, so that a new box only walks past the ends the owner crossed since last time.
//
// Everything is sized once by the constructor; no operation allocates.
class ScenePolygonGrid {
public:
    // One interval end. In the axis lists, ends are numbered polygon * 6 + axis * 2 + (0
    // for the minimum, 1 for the maximum); -1 means none.
    struct Endpoint {
        float value = 0.0f;
        std::int32_t previous = -1;
        std::int32_t next = -1;
    };

    struct Polygon {
        std::uint32_t id = 0;  // 0 = free
        std::uint8_t value = 0;
        std::array<std::array<Endpoint, 2>, 3> ends{};  // [axis][minimum, maximum]
    };

    struct Row {
        std::uint32_t id = 0;  // 0 = free
        std::array<Endpoint, 3> minimum{};
        std::array<Endpoint, 3> maximum{};
        std::int32_t head = -1;  // first cell of the overlap list
    };

    // Links of one (owner, polygon) cell in its owner's overlap list; the cell number is
    // owner * polygonCapacity + polygon.
    struct Cell {
        std::int32_t previous = -1;
        std::int32_t next = -1;
    };

    using Corners = std::array<std::array<std::int32_t, 3>, 4>;

    static constexpr float kMargin = 19.673f;
    // Bits of a cell: one per axis on which the owner's and the polygon's intervals overlap.
    static constexpr std::uint8_t kAllAxes = 7;

    float margin = kMargin;  // taken off every polygon's lowest y
    std::uint16_t polygonCapacity = 0;
    std::uint16_t ownerCapacity = 0;
    std::vector<Polygon> polygons;
    std::vector<Row> owners;
    std::vector<std::uint8_t> dirty;  // 1: rebuild the owner at its next sortAndCull
    std::vector<Cell> cells;
    std::vector<std::uint8_t> bits;
    std::array<std::int32_t, 3> heads{-1, -1, -1};

    // Cell numbers are signed 32-bit, so the owner capacity is lowered when the product of
    // the two capacities would not fit.
    ScenePolygonGrid(std::uint16_t polygonCapacity, std::uint16_t ownerCapacity);

    // Takes the first free record; false when all are used or `id` is 0 (0 marks a free
    // record). Only bit 0 of `value` is kept.
    bool addPolygon(std::uint32_t id, const Corners& corners, std::uint32_t value);
    // Removes the first record with that id; false when none has it.
    bool removePolygon(std::uint32_t id);
    void removeAll();
    // Takes the first free row for owner `id` (not 0) and writes its index; false when
    // every row is used.
    bool registerOwner(std::uint32_t id, std::int16_t& row);
    // Frees a row and forgets its overlaps; false for a row out of range or not in use.
    bool resetCulling(int row);
    // Moves the owner's box to the cube of half-size `radius` around `centre` and returns
    // the first cell of its overlap list (-1 when empty or for a bad row). The list holds
    // the polygons overlapping the box on all three axes, the latest to become complete
    // first.
    std::int32_t sortAndCull(int row, const std::array<float, 3>& centre, float radius);
    // Reads the polygon of the cell at `cursor` and moves the cursor along the list; false
    // (nothing written) at the end of the list or for a cursor that names no cell.
    bool next(std::int32_t& cursor, std::uint32_t& id, std::uint32_t& value) const;

private:
    Endpoint& endpoint(std::int32_t number);
    void swapWithNext(int axis, std::int32_t number);
    void unlinkEndpoint(int axis, std::int32_t number);
    void removeAt(std::size_t index);
    void toggle(std::size_t row, std::int32_t endpointNumber, std::uint8_t bit);
    void unlinkCell(std::size_t row, std::int32_t cell);
    void clearRowCells(std::size_t row);
    void markOwnersDirty();
};

}  // namespace velmora::game
