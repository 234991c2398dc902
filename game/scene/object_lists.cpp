/*
 * Keeps four packed lists of int16 object ids. Lists 0 to 2 are read and written through the
 * scenario state, and list 3 through a local array of 16 places. Each list has a capacity and a
 * count: the first count places hold entries and -1 marks an empty place. Capacity starts at 0, so
 * recount or setStock must run before insert accepts anything. insert shifts entries one place
 * back and writes at the front; removeAt pulls the tail forward and writes -1 at the last place.
 * acceptsInsertion applies the type rules and sends refused or displaced objects to absorb.
 */
#include "game/scene/object_lists.h"

#include <algorithm>
#include <limits>

namespace velmora::game {

namespace {

// typeOf's result for an id with no header. It lies below every int16 type, so findType never
// matches such an entry.
constexpr int kNoType = std::numeric_limits<int>::min();
constexpr std::int16_t kTaggedFlag = 2;

}  // namespace

// Stock places start empty. Capacity and count start at 0, so every list refuses insertions until
// recount or setStock sets a capacity.
ObjectLists::ObjectLists(formats::ScenarioState* liveState) : state(liveState) { stock.fill(-1); }

std::int16_t ObjectLists::slot(int list, std::size_t place) const {
    if (!validList(list)) return -1;
    if (list == kStockList) return place < kStockSize ? stock[place] : std::int16_t{-1};
    // Lists 0 to 2 read from the scenario state; with no state attached they read as empty.
    return state != nullptr ? state->objectSlot(list, place) : std::int16_t{-1};
}

void ObjectLists::setSlot(int list, std::size_t place, std::int16_t id) {
    if (!validList(list)) return;
    if (list == kStockList) {
        if (place < kStockSize) stock[place] = id;
        return;
    }
    if (state != nullptr) state->setObjectSlot(list, place, id);
}

void ObjectLists::recount(int list, int newCapacity) {
    if (!validList(list)) return;
    // Capacity is kept as int16, so for example 40000 is stored as 32767. The stock list is
    // scanned over at most its 16 places, even when the stored capacity is larger.
    const int stored = std::clamp(newCapacity, int{std::numeric_limits<std::int16_t>::min()},
                                  int{std::numeric_limits<std::int16_t>::max()});
    capacity[list] = static_cast<std::int16_t>(stored);
    int limit = stored;
    if (list == kStockList) limit = std::min(limit, static_cast<int>(kStockSize));
    int n = 0;
    while (n < limit && slot(list, static_cast<std::size_t>(n)) != -1) ++n;
    count[list] = static_cast<std::int16_t>(n);
}

void ObjectLists::setStock(const std::array<std::int16_t, kStockSize>& ids) {
    stock = ids;
    capacity[kStockList] = static_cast<std::int16_t>(kStockSize);
    std::size_t n = 0;
    while (n < kStockSize && stock[n] != -1) ++n;
    count[kStockList] = static_cast<std::int16_t>(n);
}

int ObjectLists::find(int list, int id) const {
    if (!validList(list)) return -1;
    for (int place = 0; place < count[list]; ++place) {
        if (slot(list, static_cast<std::size_t>(place)) == id) return place;
    }
    return -1;
}

bool ObjectLists::insert(int list, int id) {
    if (!validList(list)) return false;
    const int cap = capacity[list];
    // Full also covers a capacity of 0 or less, which would otherwise let the count run
    // past it.
    if (count[list] >= cap) return false;
    // Moves places cap-2 down to 0 each one place back, so the value at cap-1 is dropped. For
    // example, with cap 4 and [5,7,-1,-1], inserting 9 gives [9,5,7,-1] with count 3.
    for (int place = cap - 2; place >= 0; --place) {
        setSlot(list, static_cast<std::size_t>(place) + 1, slot(list, static_cast<std::size_t>(place)));
    }
    setSlot(list, 0, static_cast<std::int16_t>(id));
    ++count[list];
    return true;
}

void ObjectLists::removeAt(int list, int place) {
    // Only places holding an entry: removing past the count would lower the count of a
    // list that lost nothing.
    if (!validList(list) || place < 0 || place >= count[list]) return;
    const int cap = capacity[list];
    // With cap 4 and [9,7,5,-1], removeAt 1 gives [9,5,-1,-1] with count 2. The last place is
    // always written with -1.
    for (int p = place + 1; p <= cap - 1; ++p) {
        setSlot(list, static_cast<std::size_t>(p) - 1, slot(list, static_cast<std::size_t>(p)));
    }
    if (cap >= 1) setSlot(list, static_cast<std::size_t>(cap) - 1, -1);
    --count[list];
}

bool ObjectLists::remove(int list, int id) {
    const int place = find(list, id);
    if (place < 0) return false;
    removeAt(list, place);
    return true;
}

void ObjectLists::removeTagged(int list, int id) {
    if (!validList(list)) return;
    if (id != -1) {
        // Each removal lowers the count, so this ends.
        for (int place = find(list, id); place >= 0; place = find(list, id)) removeAt(list, place);
        return;
    }
    int place = 0;
    // place advances only when nothing was removed, because a removal pulls the next entry into
    // the current place.
    while (place < count[list]) {
        const std::int16_t entry = slot(list, static_cast<std::size_t>(place));
        const Header* header = headerOf ? headerOf(entry) : nullptr;
        if (header != nullptr && (header->flags() & kTaggedFlag) != 0) {
            removeAt(list, find(list, entry));
        } else {
            ++place;
        }
    }
}

int ObjectLists::typeOf(std::int16_t id) const {
    const Header* header = headerOf ? headerOf(id) : nullptr;
    return header != nullptr ? header->type() : kNoType;
}

int ObjectLists::findType(int list, int type) const {
    for (int place = 0; place < count[list]; ++place) {
        if (typeOf(slot(list, static_cast<std::size_t>(place))) == type) return place;
    }
    return -1;
}

void ObjectLists::reject(const Header& header) {
    if (absorb) absorb(header);
}

bool ObjectLists::acceptsInsertion(int list, const Header& header) {
    if (!validList(list)) return false;
    const int t = header.type();
    // Types 12 and 13 are always refused.
    if (t == 12 || t == 13) {
        reject(header);
        return false;
    }
    // Types 2 to 6 pair with types 7 to 11 (t and t + 5). A type-t entry already in the list
    // refuses the newcomer. Otherwise every type t + 5 entry is handed to absorb and removed; a
    // type 3, for example, pushes out all type 8 entries. The newcomer itself is not inserted
    // here.
    if (t >= 2 && t <= 6) {
        if (findType(list, t) >= 0) {
            reject(header);
            return false;
        }
        for (int place = findType(list, t + 5); place >= 0; place = findType(list, t + 5)) {
            const std::int16_t entry = slot(list, static_cast<std::size_t>(place));
            if (const Header* pushed = headerOf ? headerOf(entry) : nullptr) {
                if (absorb) absorb(*pushed);
            }
            removeAt(list, find(list, entry));
        }
        return true;
    }
    // A type 7 to 11 object is refused while its partner type t - 5 is in the list; all other
    // types are accepted.
    if (t >= 7 && t <= 11) {
        if (findType(list, t - 5) >= 0) {
            reject(header);
            return false;
        }
    }
    return true;
}

}  // namespace velmora::game
