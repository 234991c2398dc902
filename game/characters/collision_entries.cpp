#include "game/characters/collision_entries.h"

#include <algorithm>

namespace velmora::game {

CollisionEntries::CollisionEntries(std::size_t entryCount, std::size_t moverCount)
    : entries(entryCount), movers(moverCount, 0) {}

std::int32_t CollisionEntries::addStatic(std::int32_t id, const std::array<float, 3>& position) {
    if (id == 0) return -1;
    const auto free = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.id == 0; });
    if (free == entries.end()) return -1;
    free->id = id;
    free->flags = 0;
    free->position = position;
    ++used;
    return static_cast<std::int32_t>(free - entries.begin());
}

std::int32_t CollisionEntries::addDynamic(std::int32_t id) {
    if (id == 0) return -1;
    const auto free = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.id == 0; });
    if (free == entries.end()) return -1;
    free->id = id;
    free->flags = kDynamic;
    ++used;
    return static_cast<std::int32_t>(free - entries.begin());
}

void CollisionEntries::remove(std::int32_t id) {
    if (id == 0) return;
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries.end()) return;
    found->id = 0;
    --used;
}

void CollisionEntries::setPosition(std::int32_t index, const std::array<float, 3>& position) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    entries[static_cast<std::size_t>(index)].position = position;
}

bool CollisionEntries::pushed(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
    return (entries[static_cast<std::size_t>(index)].flags & kPushed) != 0;
}

std::int32_t CollisionEntries::addObject(std::int32_t id) {
    const auto free = std::find(movers.begin(), movers.end(), 0);
    if (free == movers.end()) return -1;
    *free = id;
    return static_cast<std::int32_t>(free - movers.begin());
}

void CollisionEntries::removeObject(std::int32_t slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= movers.size()) return;
    movers[static_cast<std::size_t>(slot)] = 0;
}

// Awaiting the character bodies' push-apart resolution.
void CollisionEntries::resolve(std::int32_t, const std::array<float, 3>&, const Lookup&, std::array<float, 3>&) {}

// Awaiting the character bodies' push-apart resolution.
bool CollisionEntries::resolveSphere(const Body&, const Body&, const Entry&, const std::array<float, 3>&,
                                     std::array<float, 3>&) {
    return false;
}

// Awaiting the character bodies' push-apart resolution.
bool CollisionEntries::resolveCapsule(const Body&, const Body&, const Entry&, const std::array<float, 3>&,
                                      std::array<float, 3>&) {
    return false;
}

}  // namespace velmora::game
