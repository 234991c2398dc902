#include "game/characters/collision_entries.h"

#include <algorithm>
#include <cmath>

#include "core/rotation.h"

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

void CollisionEntries::resolve(std::int32_t slot, const std::array<float, 3>& position, const Lookup& lookup,
                               std::array<float, 3>& push) {
    if (slot == -1) return;
    lastPusher = 0;
    const std::int32_t moverId =
        slot >= 0 && static_cast<std::size_t>(slot) < movers.size() ? movers[static_cast<std::size_t>(slot)] : 0;
    Body mover;
    const bool moverShaped = lookup && lookup(moverId, false, mover);
    std::array<float, 3> total{0.0f, 0.0f, 0.0f};
    for (Entry& entry : entries) {
        if (entry.id == 0) continue;
        const bool dynamic = (entry.flags & kDynamic) != 0;
        Body other;
        const bool shaped = lookup && lookup(entry.id, dynamic, other);
        entry.flags &= ~kPushed;
        if (!moverShaped || !shaped) continue;
        double reach = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            reach = std::max(reach, std::fabs(static_cast<double>(entry.position[i]) - static_cast<double>(position[i])));
        }
        if (reach > static_cast<double>(other.radius) + static_cast<double>(mover.radius)) continue;
        std::array<float, 3> pairPush{0.0f, 0.0f, 0.0f};
        const bool overlapped = dynamic ? resolveCapsule(mover, other, entry, position, pairPush)
                                        : resolveSphere(mover, other, entry, position, pairPush);
        if (!overlapped) continue;
        entry.flags |= kPushed;
        total[0] += pairPush[0];
        total[2] += pairPush[2];
        if (dynamic) lastPusher = entry.id;
    }
    push = moverShaped ? total : std::array<float, 3>{0.0f, 0.0f, 0.0f};
}

namespace {

const std::array<float, 9>& orientationOf(const CollisionEntries::Body& body) {
    return body.orientation != nullptr ? *body.orientation : kIdentity3;
}

const std::vector<formats::TouchSphere>& spheresOf(const CollisionEntries::Body& body) {
    static const std::vector<formats::TouchSphere> kNone;
    return body.model != nullptr ? body.model->touchSpheres : kNone;
}

}  // namespace

bool CollisionEntries::resolveSphere(const Body& mover, const Body& other, const Entry& entry,
                                     const std::array<float, 3>& position, std::array<float, 3>& push) {
    float px = 0.0f;
    float pz = 0.0f;
    bool overlapped = false;
    for (const formats::TouchSphere& own : spheresOf(mover)) {
        const std::array<float, 3> turned = transform(own.centre, orientationOf(mover));
        std::array<float, 3> a{position[0] + turned[0] + px, position[1] + turned[1], position[2] + turned[2] + pz};
        for (const formats::TouchSphere& theirs : spheresOf(other)) {
            const std::array<float, 3> placed = transform(theirs.centre, orientationOf(other));
            const std::array<float, 3> d{entry.position[0] + placed[0] - a[0], entry.position[1] + placed[1] - a[1],
                                         entry.position[2] + placed[2] - a[2]};
            const double distance = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] +
                                              static_cast<double>(d[2]) * d[2]);
            if (!(distance <= static_cast<double>(own.radius) + static_cast<double>(theirs.radius))) continue;
            const auto dist = static_cast<float>(distance);
            const std::array<float, 3> n = dist > 0.0001f ? std::array<float, 3>{d[0] / dist, d[1] / dist, d[2] / dist}
                                                          : std::array<float, 3>{0.0f, 0.0f, 0.0f};
            const float small = std::min(own.radius, theirs.radius);
            const float large = std::max(own.radius, theirs.radius);
            const float e = dist - small;
            const float depth = large - std::sqrt(e * e - (n[1] * e) * (n[1] * e));
            px -= n[0] * depth;
            pz -= n[2] * depth;
            a[0] -= n[0] * depth;
            a[2] -= n[2] * depth;
            overlapped = true;
        }
    }
    push = {px, 0.0f, pz};
    return overlapped;
}

bool CollisionEntries::resolveCapsule(const Body& mover, const Body& other, const Entry& entry,
                                      const std::array<float, 3>& position, std::array<float, 3>& push) {
    float px = 0.0f;
    float pz = 0.0f;
    bool overlapped = false;
    const std::array<float, 3> facing = transform({0.0f, 0.0f, -1.0f}, orientationOf(other));
    for (const formats::TouchSphere& own : spheresOf(mover)) {
        const std::array<float, 3> turned = transform(own.centre, orientationOf(mover));
        float ax = position[0] + turned[0] + px;
        float az = position[2] + turned[2] + pz;
        const float r1 = own.radius;
        for (const formats::TouchSphere& theirs : spheresOf(other)) {
            const float r2 = theirs.radius;
            const float dx = entry.position[0] - ax;
            const float dz = entry.position[2] - az;
            const float dh = std::sqrt(dx * dx + dz * dz);
            // Half-length 2 r2 along the facing axis and r2 across it.
            const float cosine = -(dx * facing[0] + dz * facing[2]) / dh;
            const float reachSquared = 3.0f * r2 * r2 * cosine * cosine + r2 * r2;
            if (!(dh * dh <= r1 * r1 + reachSquared)) continue;
            const float reach = std::sqrt(reachSquared);
            const float nx = dh > 0.0001f ? dx / dh : 0.0f;
            const float nz = dh > 0.0001f ? dz / dh : 0.0f;
            const float depth = std::max(reach, r1) - std::fabs(dh - std::min(reach, r1));
            px -= 0.25f * nx * depth;
            pz -= 0.25f * nz * depth;
            ax -= nx * depth;
            az -= nz * depth;
            overlapped = true;
        }
    }
    push = {px, 0.0f, pz};
    return overlapped;
}

}  // namespace velmora::game
