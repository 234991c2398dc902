// The distance field of the navigation map: a breadth-first spread of distances from one seed
// cell, at most 100 cells a step, in one of two grids while the directions keep reading the
// field completed before.
#include <algorithm>

#include "game/combat/nav_map.h"

namespace velmora::game {
namespace {

constexpr std::uint8_t kUnreached = 255;
constexpr std::uint8_t kLastDistance = 254;  // a cell this far spreads no further

// The field crosses walkable tiles, held ones (128) and door cells included.
bool spreadsInto(std::int8_t type) {
    const int t = static_cast<std::uint8_t>(type);
    return t == 1 || t > 3;
}

struct Neighbour {
    int dc;
    int dr;
    int heading;
    std::uint32_t downhillSite;
};

// The order in which both direction picks try the neighbours.
constexpr Neighbour kNeighbours[8] = {
        {-1, 0, 270, NavMap::kSiteDownhillWest},      {1, 0, 90, NavMap::kSiteDownhillEast},
        {0, -1, 0, NavMap::kSiteDownhillNorth},       {0, 1, 180, NavMap::kSiteDownhillSouth},
        {-1, -1, 315, NavMap::kSiteDownhillNorthWest}, {1, -1, 45, NavMap::kSiteDownhillNorthEast},
        {1, 1, 135, NavMap::kSiteDownhillSouthEast},  {-1, 1, 225, NavMap::kSiteDownhillSouthWest},
};

// The order in which a cell spreads to its neighbours.
constexpr int kSpread[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};

}  // namespace

void NavMap::clearQueue() {
    queueRead_ = 0;
    queueWrite_ = 0;
    queueWrapped_ = false;
}

bool NavMap::pushCell(int column, int row) {
    if (queueFull()) return false;
    queue_[2 * queueWrite_] = static_cast<std::uint8_t>(column);
    queue_[2 * queueWrite_ + 1] = static_cast<std::uint8_t>(row);
    if (++queueWrite_ == kQueueCells) {
        queueWrite_ = 0;
        queueWrapped_ = true;
    }
    return true;
}

void NavMap::popCell(int& column, int& row) {
    column = queue_[2 * queueRead_];
    row = queue_[2 * queueRead_ + 1];
    if (++queueRead_ == kQueueCells) {
        queueRead_ = 0;
        queueWrapped_ = false;
    }
}

void NavMap::initializePathField(int layer, int column, int row) {
    const formats::MptLayer* l = layerAt(layer);
    if (l == nullptr) return;
    fieldLayer_ = layer;
    fieldColumns_ = l->columns;
    fieldRows_ = l->rows;
    FieldGrid& grid = grids_[static_cast<std::size_t>(nextGrid_)];
    grid.layer = layer;
    grid.columns = l->columns;
    grid.rows = l->rows;
    // Sized at load for the largest layer: no layer needs more.
    std::fill_n(grid.cells.begin(), l->cells.size(), kUnreached);
    buildGrid_ = nextGrid_;
    nextGrid_ ^= 1;
    readableGrid_ = nextGrid_;
    clearQueue();
    fieldSpilled_ = false;
    spreadDistance_ = 0;
    // A seed off the grid starts an empty field: it reaches nothing, and the directions
    // read from it later find no way.
    if (column < 0 || column >= l->columns || row < 0 || row >= l->rows) return;
    grid.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(l->columns) + static_cast<std::size_t>(column)] =
            0;
    pushCell(column, row);
}

bool NavMap::propagatePathField() {
    if (fieldLayer_ < 0 || buildGrid_ < 0) return true;
    const formats::MptLayer& layer = layers_[static_cast<std::size_t>(fieldLayer_)];
    std::vector<std::uint8_t>& cells = grids_[static_cast<std::size_t>(buildGrid_)].cells;
    const auto at = [&](int c, int r) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(fieldColumns_) + static_cast<std::size_t>(c);
    };
    for (int taken = 0;;) {
        // The ring is read in distance order, so a cell at the last distance means every
        // cell left is there too.
        if (queueEmpty() || cells[at(queue_[2 * queueRead_], queue_[2 * queueRead_ + 1])] >= kLastDistance) {
            return !requeueSpilledCells();
        }
        if (taken == kCellsPerPropagation) return false;
        int column = 0;
        int row = 0;
        popCell(column, row);
        ++taken;
        spreadDistance_ = cells[at(column, row)] + 1;
        for (const auto& d : kSpread) {
            const int c = column + d[0];
            const int r = row + d[1];
            if (c < 0 || c >= fieldColumns_ || r < 0 || r >= fieldRows_) continue;
            const std::size_t i = at(c, r);
            if (!spreadsInto(layer.cells[i]) || cells[i] <= spreadDistance_) continue;
            cells[i] = static_cast<std::uint8_t>(spreadDistance_);
            // A full ring keeps the distance in the grid but cannot take the cell: it waits
            // for the scan that follows the wave.
            if (!pushCell(c, r)) fieldSpilled_ = true;
        }
    }
}

// After a wave in which the ring overflowed, some reached cells never spread to their
// neighbours, and cells behind them may hold distances that are too large. Queues the cells
// of the lowest distance that still have a neighbour to improve, so that the next steps run
// a new wave from them in distance order; each wave lowers at least one cell, so the field
// ends with the same distances as a ring without limit would give. False when the field is
// complete.
bool NavMap::requeueSpilledCells() {
    if (!fieldSpilled_) return false;
    fieldSpilled_ = false;
    clearQueue();
    const formats::MptLayer& layer = layers_[static_cast<std::size_t>(fieldLayer_)];
    const std::vector<std::uint8_t>& cells = grids_[static_cast<std::size_t>(buildGrid_)].cells;
    const auto unfinished = [&](int column, int row) {
        const std::uint8_t value = cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(fieldColumns_) +
                                         static_cast<std::size_t>(column)];
        if (value >= kLastDistance) return false;
        for (const auto& d : kSpread) {
            const int c = column + d[0];
            const int r = row + d[1];
            if (c < 0 || c >= fieldColumns_ || r < 0 || r >= fieldRows_) continue;
            const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(fieldColumns_) + static_cast<std::size_t>(c);
            if (spreadsInto(layer.cells[i]) && cells[i] > value + 1) return true;
        }
        return false;
    };
    int lowest = kLastDistance;
    for (int r = 0; r < fieldRows_; ++r) {
        for (int c = 0; c < fieldColumns_; ++c) {
            const int value = cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(fieldColumns_) + static_cast<std::size_t>(c)];
            if (value < lowest && unfinished(c, r)) lowest = value;
        }
    }
    if (lowest == kLastDistance) return false;
    for (int r = 0; r < fieldRows_; ++r) {
        for (int c = 0; c < fieldColumns_; ++c) {
            const int value = cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(fieldColumns_) + static_cast<std::size_t>(c)];
            if (value != lowest || !unfinished(c, r)) continue;
            // Those beyond the ring's room are found again by the next scan.
            if (!pushCell(c, r)) {
                fieldSpilled_ = true;
                return true;
            }
        }
    }
    return true;
}

std::uint8_t NavMap::gridAt(int index) const {
    if (readableGrid_ < 0 || index < 0) return kUnreached;
    const FieldGrid& grid = grids_[static_cast<std::size_t>(readableGrid_)];
    const std::size_t size = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
    return static_cast<std::size_t>(index) < size ? grid.cells[static_cast<std::size_t>(index)] : kUnreached;
}

// The readable field's distance at a cell; unreached outside its grid and for another
// layer than the one it was built on, whose cells it knows nothing about.
std::uint8_t NavMap::readableAt(int layer, int column, int row) const {
    if (readableGrid_ < 0 || layerAt(layer) == nullptr) return kUnreached;
    const FieldGrid& grid = grids_[static_cast<std::size_t>(readableGrid_)];
    if (grid.layer != layer || column < 0 || column >= grid.columns || row < 0 || row >= grid.rows) return kUnreached;
    return grid.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) + static_cast<std::size_t>(column)];
}

int NavMap::pickWalkDirection(int layer, int column, int row) const {
    const auto value = [&](const Neighbour& n) { return readableAt(layer, column + n.dc, row + n.dr); };
    int best = value(kNeighbours[0]);
    int heading = best == kUnreached ? -1 : kNeighbours[0].heading;
    const int east = value(kNeighbours[1]);
    if (east < kUnreached) {
        // A tie between west and east is drawn for; odd goes east.
        if (east < best || (east == best && (random.rand(kSiteWalkEast) & 1) != 0)) {
            best = east;
            heading = kNeighbours[1].heading;
        }
    }
    for (std::size_t i = 2; i < 8; ++i) {
        const int v = value(kNeighbours[i]);
        if (v < best) {
            best = v;
            heading = kNeighbours[i].heading;
        }
    }
    return heading;
}

int NavMap::pickDownhillDirection(int layer, int column, int row, int& level) const {
    int heading = -1;
    for (const Neighbour& n : kNeighbours) {
        const int v = readableAt(layer, column + n.dc, row + n.dr);
        if (v == kUnreached || v < level) continue;
        // An equal neighbour is taken on an even draw; without a generator the draw is 0.
        if (v > level || (random.rand(n.downhillSite) & 1) == 0) {
            heading = n.heading;
            level = v;
        }
    }
    return heading;
}

}  // namespace velmora::game
