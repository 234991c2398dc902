/*
 * Keeps two fixed-size tables of ids, where 0 marks a free place: entries, the static and dynamic
 * bodies others collide with, each with a position and flags, and movers, the characters that get
 * pushed. resolve finds the horizontal push on one mover: a lookup supplies each body's touch
 * spheres, radius and orientation, a box test on the largest axis distance skips distant entries,
 * and each remaining entry is tested as spheres when static or as a facing-stretched shape in the
 * xz plane when dynamic. It marks each entry that pushed with kPushed and records the last dynamic
 * one in lastPusher.
 */
#include "game/characters/collision_entries.h"

#include <algorithm>
#include <cmath>

#include "core/float_rounding.h"
#include "core/rotation.h"
#include "game/characters/collision_geometry.h"

namespace velmora::game {

// Both tables keep these sizes; adds fail with -1 once they are full.
CollisionEntries::CollisionEntries(std::size_t entryCount, std::size_t moverCount)
    : entries(entryCount), movers(moverCount, 0) {}

std::int32_t CollisionEntries::addStatic(std::int32_t id, const std::array<float, 3>& position) {
    // Id 0 marks a free entry: taking one for it would count an entry as used that the
    // next add hands out again and that no remove can find, so it is refused like a full
    // table.
    if (id == 0) return -1;
    // The first free entry is taken; ids are not checked for duplicates.
    const auto free = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.id == 0; });
    if (free == entries.end()) return -1;
    free->id = id;
    // Flags are reset, so a pushed or dynamic mark of an earlier occupant does not carry over.
    free->flags = 0;
    free->position = position;
    ++used;
    return static_cast<std::int32_t>(free - entries.begin());
}

std::int32_t CollisionEntries::addDynamic(std::int32_t id) {
    if (id == 0) return -1;  // a free entry's mark, refused as in addStatic
    const auto free = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.id == 0; });
    if (free == entries.end()) return -1;
    free->id = id;
    free->flags = kDynamic;
    ++used;
    return static_cast<std::int32_t>(free - entries.begin());
}

void CollisionEntries::remove(std::int32_t id) {
    if (id == 0) return;  // would "free" a free entry and count one entry fewer than in use
    // Only the first entry with this id is freed; a duplicate needs a second remove.
    const auto found = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries.end()) return;
    found->id = 0;
    --used;
}

void CollisionEntries::setPosition(std::int32_t index, const std::array<float, 3>& position) {
    // The index is the one an add returned; anything outside the table is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    entries[static_cast<std::size_t>(index)].position = position;
}

bool CollisionEntries::pushed(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
    return (entries[static_cast<std::size_t>(index)].flags & kPushed) != 0;
}

std::int32_t CollisionEntries::addObject(std::int32_t id) {
    // A free slot is one holding 0; the index returned is what resolve and removeObject take.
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
    // -1, a failed addObject, leaves push as it was; an out-of-range slot is looked up as id 0.
    if (slot == -1) return;
    lastPusher = 0;
    const std::int32_t moverId =
        slot >= 0 && static_cast<std::size_t>(slot) < movers.size() ? movers[static_cast<std::size_t>(slot)] : 0;
    Body mover;
    // The mover's shape is fetched once, as a non-dynamic body.
    const bool moverShaped = lookup && lookup(moverId, false, mover);
    std::array<float, 3> total{0.0f, 0.0f, 0.0f};
    for (Entry& entry : entries) {
        if (entry.id == 0) continue;
        const bool dynamic = (entry.flags & kDynamic) != 0;
        Body other;
        const bool shaped = lookup && lookup(entry.id, dynamic, other);
        // Every occupied entry loses its mark, even one without a shape, so the marks tell only of
        // this call.
        entry.flags &= ~kPushed;
        if (!moverShaped || !shaped) continue;
        double reach = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            // Reach is the largest per-axis distance: an entry at (10, 0, 3) with the mover at the
            // origin has reach 10 and is skipped when the two radii add up to less.
            reach = std::max(reach, std::fabs(static_cast<double>(entry.position[i]) - static_cast<double>(position[i])));
        }
        if (reach > static_cast<double>(other.radius) + static_cast<double>(mover.radius)) continue;
        std::array<float, 3> pairPush{0.0f, 0.0f, 0.0f};
        const bool overlapped = dynamic ? resolveCapsule(mover, other, entry, position, pairPush)
                                        : resolveSphere(mover, other, entry, position, pairPush);
        if (!overlapped) continue;
        entry.flags |= kPushed;
        // Only x and z are added up; height is never pushed.
        total[0] += pairPush[0];
        total[2] += pairPush[2];
        // When several dynamic bodies push, the last one in table order is recorded.
        if (dynamic) lastPusher = entry.id;
    }
    // A mover without a shape gets no push even though the entry marks were cleared.
    push = moverShaped ? total : std::array<float, 3>{0.0f, 0.0f, 0.0f};
}

namespace {

const std::array<float, 9>& orientationOf(const CollisionEntries::Body& body) {
    // A body without an orientation counts as unrotated, and one without a model has no spheres,
    // so it can never overlap.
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
        const std::array<float, 3> turned = collision::transformVector(own.centre, orientationOf(mover));
        // Each mover sphere starts already shifted by the push from earlier pairs, so later pairs
        // test the separated position.
        std::array<float, 3> a{position[0] + turned[0] + px, position[1] + turned[1], position[2] + turned[2] + pz};
        for (const formats::TouchSphere& theirs : spheresOf(other)) {
            const std::array<float, 3> placed = collision::transformVector(theirs.centre, orientationOf(other));
            const std::array<float, 3> d{entry.position[0] + placed[0] - a[0], entry.position[1] + placed[1] - a[1],
                                         entry.position[2] + placed[2] - a[2]};
            const double distance = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] +
                                              static_cast<double>(d[2]) * d[2]);
            // The negated test also treats a NaN distance as no overlap.
            if (!(distance <= static_cast<double>(own.radius) + static_cast<double>(theirs.radius))) continue;
            const float dist = roundToFloat(distance);
            // Coincident centres give a zero normal, so that pair adds no push.
            const std::array<float, 3> n = dist > 0.0001f ? std::array<float, 3>{d[0] / dist, d[1] / dist, d[2] / dist}
                                                          : std::array<float, 3>{0.0f, 0.0f, 0.0f};
            const float e = dist - std::min(own.radius, theirs.radius);
            const double vertical = static_cast<double>(n[1]) * e;
            // The depth is the larger radius minus the horizontal part of the distance beyond the
            // smaller one: radii 5 and 3 with centres 6 apart on the level give 3 and then depth
            // 2, moving the mover 2 away.
            const float depth = roundToFloat(std::max(own.radius, theirs.radius) -
                                             std::sqrt(static_cast<double>(e) * e - vertical * vertical));
            const float moveX = roundToFloat(static_cast<double>(n[0]) * depth);
            const float moveZ = roundToFloat(static_cast<double>(n[2]) * depth);
            px -= moveX;
            pz -= moveZ;
            a[0] -= moveX;
            a[2] -= moveZ;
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
    // Only x and z are used here, so the bodies' heights play no part.
    const std::array<float, 3> facing = collision::transformVector({0.0f, 0.0f, -1.0f}, orientationOf(other));
    for (const formats::TouchSphere& own : spheresOf(mover)) {
        const std::array<float, 3> turned = collision::transformVector(own.centre, orientationOf(mover));
        float ax = position[0] + turned[0] + px;
        float az = position[2] + turned[2] + pz;
        const double r1 = own.radius;
        for (const formats::TouchSphere& theirs : spheresOf(other)) {
            const double r2 = theirs.radius;
            const float dx = entry.position[0] - ax;
            const float dz = entry.position[2] - az;
            const float dh = roundToFloat(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz));
            // A mover standing on the body's very position has no direction to it: the
            // body counts as round there (and the push below is zero) rather than the
            // cosine becoming 0/0.
            const bool apart = dh > 0.0001f;
            // The cosine is taken between the body's facing and the direction from the body to the
            // mover.
            const float cosine =
                apart ? roundToFloat(-(static_cast<double>(dx) * facing[0] + static_cast<double>(dz) * facing[2]) / dh)
                      : 0.0f;
            // Half-length 2 r2 along the facing axis and r2 across it; the overlap test adds
            // the squares of the two radii.
            const float reachSquared =
                roundToFloat((4.0 * r2 * r2 - r2 * r2) * static_cast<double>(cosine) * cosine + r2 * r2);
            // With r2 2 and the mover straight ahead, reachSquared is 16 and reach 4; a mover
            // sphere of radius 3 overlaps up to 5 away.
            if (!(static_cast<double>(dh) * dh <= r1 * r1 + reachSquared)) continue;
            const float reach = roundToFloat(std::sqrt(static_cast<double>(reachSquared)));
            const float nx = apart ? dx / dh : 0.0f;
            const float nz = apart ? dz / dh : 0.0f;
            // Continuing that example with dh 5: depth is 4 minus |5 - 3|, so 2.
            const float depth = std::max(reach, own.radius) - std::fabs(dh - std::min(reach, own.radius));
            // Only a quarter of the depth goes into the returned push, 0.5 in that example, while
            // the test point moves by the full depth for later spheres of this mover sphere.
            px -= roundToFloat(0.25 * nx * depth);
            pz -= roundToFloat(0.25 * nz * depth);
            ax -= roundToFloat(static_cast<double>(nx) * depth);
            az -= roundToFloat(static_cast<double>(nz) * depth);
            overlapped = true;
        }
    }
    push = {px, 0.0f, pz};
    return overlapped;
}

}  // namespace velmora::game
