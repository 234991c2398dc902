/*
 * Finds which polygons' bounding boxes overlap a box around each registered owner, by sweep and
 * prune. Each axis keeps one list of all polygon box ends, sorted by value. An owner keeps two
 * cursors per axis that sit between list ends, and moving a cursor past an end flips that
 * polygon's axis bit in the owner's cell. A cell whose bits reach kAllAxes joins the owner's
 * linked list, which sortAndCull returns and next walks. Adding or removing a polygon marks owners
 * dirty, so their cursors restart from the list heads.
 */
#include "game/script/scene_polygon_grid.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace velmora::game {

namespace {

constexpr int kAxes = 3;

// A polygon owns six endpoint numbers, polygon * 6 + axis * 2 + end, where end 0 is the minimum
// and 1 the maximum. For example, polygon 2's axis-1 maximum is 15: 15 / 6 = 2 and 15 is odd.
std::int32_t polygonOf(std::int32_t endpointNumber) { return endpointNumber / 6; }
bool isMaximum(std::int32_t endpointNumber) { return (endpointNumber & 1) != 0; }
std::int32_t endpointNumber(std::size_t polygon, int axis, int end) {
    return static_cast<std::int32_t>(polygon) * 6 + axis * 2 + end;
}

}  // namespace

ScenePolygonGrid::ScenePolygonGrid(std::uint16_t polygonCapacityIn, std::uint16_t ownerCapacityIn)
    : polygonCapacity(polygonCapacityIn), ownerCapacity(ownerCapacityIn) {
    // Cell indices are int32, so the owner count is cut until polygonCapacity * ownerCapacity
    // fits. With 256 polygons and 1 owner there are 256 cells, and row r starts at r * 256.
    const std::size_t cellLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (polygonCapacity != 0 && static_cast<std::size_t>(polygonCapacity) * ownerCapacity > cellLimit) {
        ownerCapacity = static_cast<std::uint16_t>(cellLimit / polygonCapacity);
    }
    polygons.resize(polygonCapacity);
    owners.resize(ownerCapacity);
    dirty.assign(ownerCapacity, 0);
    const std::size_t cellCount = static_cast<std::size_t>(polygonCapacity) * ownerCapacity;
    cells.resize(cellCount);
    bits.assign(cellCount, 0);
}

ScenePolygonGrid::Endpoint& ScenePolygonGrid::endpoint(std::int32_t number) {
    const auto index = static_cast<std::size_t>(number);
    // Reverses endpointNumber: 15 gives polygon 2, axis (15 / 2) % 3 = 1 and end 1.
    return polygons[index / 6].ends[(index / 2) % 3][index % 2];
}

// previous <-> e <-> n <-> after  becomes  previous <-> n <-> e <-> after.
void ScenePolygonGrid::swapWithNext(int axis, std::int32_t number) {
    // Callers only call this when e has a next end; the axis head moves when e was first.
    Endpoint& e = endpoint(number);
    const std::int32_t n = e.next;
    Endpoint& following = endpoint(n);
    const std::int32_t previous = e.previous;
    const std::int32_t after = following.next;
    if (previous != -1) {
        endpoint(previous).next = n;
    } else {
        heads[static_cast<std::size_t>(axis)] = n;
    }
    following.previous = previous;
    following.next = number;
    e.previous = n;
    e.next = after;
    if (after != -1) endpoint(after).previous = number;
}

void ScenePolygonGrid::unlinkEndpoint(int axis, std::int32_t number) {
    Endpoint& e = endpoint(number);
    if (e.previous != -1) {
        endpoint(e.previous).next = e.next;
    } else if (heads[static_cast<std::size_t>(axis)] == number) {
        heads[static_cast<std::size_t>(axis)] = e.next;
    }
    if (e.next != -1) endpoint(e.next).previous = e.previous;
    e.previous = -1;
    e.next = -1;
}

void ScenePolygonGrid::unlinkCell(std::size_t row, std::int32_t cell) {
    Cell& c = cells[static_cast<std::size_t>(cell)];
    Row& owner = owners[row];
    if (c.previous != -1) {
        cells[static_cast<std::size_t>(c.previous)].next = c.next;
    } else if (owner.head == cell) {
        owner.head = c.next;
    }
    if (c.next != -1) cells[static_cast<std::size_t>(c.next)].previous = c.previous;
    c.previous = -1;
    c.next = -1;
}

// Unlinks, resets and clears the row's cell of every used polygon.
void ScenePolygonGrid::clearRowCells(std::size_t row) {
    const std::size_t base = row * polygonCapacity;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        if (polygons[p].id == 0) continue;
        unlinkCell(row, static_cast<std::int32_t>(base + p));
        bits[base + p] = 0;
    }
}

void ScenePolygonGrid::markOwnersDirty() {
    for (std::size_t r = 0; r < owners.size(); ++r) {
        // Only registered rows are marked, because their cursors point into lists that just
        // changed.
        if (owners[r].id != 0) dirty[r] = 1;
    }
}

bool ScenePolygonGrid::addPolygon(std::uint32_t id, const Corners& corners, std::uint32_t value) {
    // Id 0 marks a free polygon place, so it cannot be added.
    if (id == 0) return false;
    const auto free = std::find_if(polygons.begin(), polygons.end(), [](const Polygon& p) { return p.id == 0; });
    if (free == polygons.end()) return false;
    const auto index = static_cast<std::size_t>(free - polygons.begin());
    Polygon& polygon = *free;
    polygon.id = id;
    // Only the low bit of the value is stored: 3 comes back from next as 1.
    polygon.value = static_cast<std::uint8_t>(value & 1u);

    for (int axis = 0; axis < kAxes; ++axis) {
        float low = static_cast<float>(corners[0][static_cast<std::size_t>(axis)]);
        float high = low;
        for (const auto& corner : corners) {
            const float v = static_cast<float>(corner[static_cast<std::size_t>(axis)]);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // Only the axis-1 minimum is widened by margin, so the box reaches below its corners on
        // that axis alone.
        if (axis == 1) low -= margin;

        const std::int32_t minNumber = endpointNumber(index, axis, 0);
        const std::int32_t maxNumber = endpointNumber(index, axis, 1);
        Endpoint& minimum = endpoint(minNumber);
        Endpoint& maximum = endpoint(maxNumber);
        std::int32_t& head = heads[static_cast<std::size_t>(axis)];
        minimum.value = low;
        maximum.value = high;
        // Both ends go in at the list head and are then sunk into place, which keeps every axis
        // list in ascending order.
        minimum.previous = -1;
        minimum.next = maxNumber;
        maximum.previous = minNumber;
        maximum.next = head;
        if (head != -1) endpoint(head).previous = maxNumber;
        head = minNumber;

        // Sink the maximum, then the minimum, past every smaller end; ties stay in front.
        while (maximum.next != -1 && endpoint(maximum.next).value < maximum.value) swapWithNext(axis, maxNumber);
        while (minimum.next != -1 && endpoint(minimum.next).value < minimum.value) swapWithNext(axis, minNumber);
    }
    markOwnersDirty();
    return true;
}

void ScenePolygonGrid::removeAt(std::size_t index) {
    // Each registered row's cell is unlinked and cleared before the ends leave the axis lists.
    polygons[index].id = 0;
    for (std::size_t r = 0; r < owners.size(); ++r) {
        if (owners[r].id == 0) continue;
        const std::size_t cell = r * polygonCapacity + index;
        unlinkCell(r, static_cast<std::int32_t>(cell));
        bits[cell] = 0;
    }
    for (int axis = 0; axis < kAxes; ++axis) {
        unlinkEndpoint(axis, endpointNumber(index, axis, 0));
        unlinkEndpoint(axis, endpointNumber(index, axis, 1));
    }
    markOwnersDirty();
}

bool ScenePolygonGrid::removePolygon(std::uint32_t id) {
    if (id == 0) return false;
    const auto found = std::find_if(polygons.begin(), polygons.end(), [id](const Polygon& p) { return p.id == id; });
    if (found == polygons.end()) return false;
    removeAt(static_cast<std::size_t>(found - polygons.begin()));
    return true;
}

void ScenePolygonGrid::removeAll() {
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].id != 0) removeAt(i);
    }
}

bool ScenePolygonGrid::registerOwner(std::uint32_t id, std::int16_t& row) {
    if (id == 0) return false;
    const auto free = std::find_if(owners.begin(), owners.end(), [](const Row& r) { return r.id == 0; });
    if (free == owners.end()) return false;
    const auto index = static_cast<std::size_t>(free - owners.begin());
    // Row indices are handed out as 16-bit values.
    if (index > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) return false;
    Row& owner = *free;
    owner.id = id;
    for (int axis = 0; axis < kAxes; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        // The cursors start before the first end of each axis; sortAndCull gives them their
        // values.
        owner.minimum[a] = Endpoint{0.0f, -1, heads[a]};
        owner.maximum[a] = Endpoint{0.0f, -1, heads[a]};
    }
    owner.head = -1;
    const std::size_t base = index * polygonCapacity;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        // Cells of used polygons are reset so the new row's list starts empty.
        if (polygons[p].id != 0) cells[base + p] = Cell{};
    }
    row = static_cast<std::int16_t>(index);
    return true;
}

bool ScenePolygonGrid::resetCulling(int row) {
    if (row < 0 || row >= static_cast<int>(owners.size())) return false;
    const auto r = static_cast<std::size_t>(row);
    if (owners[r].id == 0) return false;
    // Unregisters the row: its cells leave the list and its bits are cleared, so a later
    // registration starts clean.
    owners[r].id = 0;
    clearRowCells(r);
    owners[r].head = -1;
    return true;
}

void ScenePolygonGrid::toggle(std::size_t row, std::int32_t endpointNumberPassed, std::uint8_t bit) {
    const std::size_t cell = row * polygonCapacity + static_cast<std::size_t>(polygonOf(endpointNumberPassed));
    const std::uint8_t before = bits[cell];
    const auto after = static_cast<std::uint8_t>(before ^ bit);
    bits[cell] = after;
    // A cell that had every bit loses one and leaves the list; a flip that completes every bit
    // pushes the cell at the list head.
    if (before == kAllAxes) {
        unlinkCell(row, static_cast<std::int32_t>(cell));
    } else if (after == kAllAxes) {
        Row& owner = owners[row];
        cells[cell] = Cell{-1, owner.head};
        if (owner.head != -1) cells[static_cast<std::size_t>(owner.head)].previous = static_cast<std::int32_t>(cell);
        owner.head = static_cast<std::int32_t>(cell);
    }
}

std::int32_t ScenePolygonGrid::sortAndCull(int row, const std::array<float, 3>& centre, float radius) {
    if (row < 0 || row >= static_cast<int>(owners.size())) return -1;
    const auto r = static_cast<std::size_t>(row);
    Row& owner = owners[r];
    if (owner.id == 0) return -1;

    // After a polygon change the row starts over, with bits cleared and cursors before each list
    // head. The sweeps below then pass every end under the box and set the bits afresh.
    if (dirty[r] != 0) {
        dirty[r] = 0;
        clearRowCells(r);
        owner.head = -1;
        for (int axis = 0; axis < kAxes; ++axis) {
            const auto a = static_cast<std::size_t>(axis);
            owner.minimum[a].previous = -1;
            owner.minimum[a].next = heads[a];
            owner.maximum[a].previous = -1;
            owner.maximum[a].next = heads[a];
        }
    }

    for (int axis = 0; axis < kAxes; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        const auto bit = static_cast<std::uint8_t>(1u << axis);
        Endpoint& low = owner.minimum[a];
        Endpoint& high = owner.maximum[a];
        // Worked example on one axis: a polygon spanning 2 to 4, with centre 5 and radius 2, gives
        // low 3 and high 7. From a reset, high passes 2, a minimum, which sets the bit, and then
        // passes 4. low passes 2 but not 4, so the bit stays set. At centre 8, low becomes 6 and
        // passes 4, a maximum, which clears the bit.
        low.value = centre[a] - radius;
        high.value = centre[a] + radius;

        // The owner's minimum crosses polygon maxima and its maximum crosses polygon
        // minima; each crossing flips whether the two intervals overlap on this axis.
        while (low.previous != -1 && low.value < endpoint(low.previous).value) {
            const std::int32_t passed = low.previous;
            if (isMaximum(passed)) toggle(r, passed, bit);
            low.next = passed;
            low.previous = endpoint(passed).previous;
        }
        // Ends equal to a cursor are not passed, so a polygon whose minimum equals high does not
        // overlap, and one whose maximum equals low still does.
        while (high.next != -1 && endpoint(high.next).value < high.value) {
            const std::int32_t passed = high.next;
            if (!isMaximum(passed)) toggle(r, passed, bit);
            high.previous = passed;
            high.next = endpoint(passed).next;
        }
        while (low.next != -1 && endpoint(low.next).value < low.value) {
            const std::int32_t passed = low.next;
            if (isMaximum(passed)) toggle(r, passed, bit);
            low.previous = passed;
            low.next = endpoint(passed).next;
        }
        while (high.previous != -1 && high.value < endpoint(high.previous).value) {
            const std::int32_t passed = high.previous;
            if (!isMaximum(passed)) toggle(r, passed, bit);
            high.next = passed;
            high.previous = endpoint(passed).previous;
        }
    }
    // The head of the row's overlap list, -1 when no box overlaps; next takes it as its cursor.
    return owner.head;
}

bool ScenePolygonGrid::next(std::int32_t& cursor, std::uint32_t& id, std::uint32_t& value) const {
    // The cell index modulo polygonCapacity gives the polygon. The cursor then moves to the cell's
    // next, ending at -1.
    if (cursor < 0 || static_cast<std::size_t>(cursor) >= cells.size() || polygonCapacity == 0) return false;
    const Polygon& polygon = polygons[static_cast<std::size_t>(cursor) % polygonCapacity];
    id = polygon.id;
    value = polygon.value;
    cursor = cells[static_cast<std::size_t>(cursor)].next;
    return true;
}

}  // namespace velmora::game
