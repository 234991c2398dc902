/*
 * Builds a forward attack ray for a combat slot, tests characters against that ray's cone, and
 * gives small lookup and commit helpers for class animations. calculateAttackRay must run first:
 * it sets the origin, the facing direction, the cone limits and very large distances. Each
 * accepted raycastToTarget call then shrinks the ray's horizontal distance to the new target's. So
 * calling it over several candidates leaves the ray describing the horizontally nearest one that
 * lies inside both cones. randomBank draws one random number to pick among animations of a kind.
 * entryById and commitFrame forward to the class lookup and to the animation player.
 */
#include <cmath>
#include <cstddef>

#include "core/rotation.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_graph.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

// The origin is part 2 of the slot, and the direction is -Z turned by heading only. The stat is
// read as degrees and its sine narrows both cones. For example, a stat of 30 gives sin 0.5, so the
// horizontal limit is 0.75 and the full limit is 0.5. The 100000 distances let the first target
// pass the distance test.
void Shooter::calculateAttackRay(int slot, Perso& perso, AttackRay& ray) {
    ray.origin = persos.partPosition(slot, 2);
    ray.offset = {};
    ray.horizontalDistance = 100000.0f;
    ray.distance = 100000.0f;
    ray.direction = transform({0.0f, 0.0f, -1.0f}, orientationMatrix(0.0f, perso.heading, 0.0f));
    const float s = std::sin(static_cast<float>(stat(slot, 29, 0)) * 0.017453292f);
    ray.horizontalConeLimit = 1.0f - s / 2.0f;
    ray.coneLimit = 1.0f - s;
}

// Returns false for an unknown slot, a free character, the shooter itself, or an inactive shooter.
bool Shooter::raycastToTarget(Perso& perso, Perso& character, AttackRay& ray) {
    const std::int32_t slot = persos.slotOf(character);
    if (slot < 0 || character.state == kPersoFree || &character == &perso || !active) return false;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // A negative health is clamped to zero and refused, so later calls take the zero branch below.
    if (s.health < 0) {
        s.health = 0;
        return false;
    }
    if (s.health == 0 || (s.flags & CombatSlot::kStands) != 0) return false;
    const SceneNodeTree* tree = characterTree(character);
    if (tree == nullptr) return false;
    // The target point is the world position of the character's root node.
    const Vec3& p = tree->nodes[static_cast<std::size_t>(character.rootNode)].worldPosition;
    const Vec3 o{p[0] - ray.origin[0], p[1] - ray.origin[1], p[2] - ray.origin[2]};
    // d is the horizontal distance and e the horizontal offset projected on the ray direction. For
    // d > 0 the test means e/d >= limit; with a limit of 0.75, d 10 and e 8, 7.5 <= 8 passes.
    const float d = std::sqrt(o[0] * o[0] + o[2] * o[2]);
    const float e = o[0] * ray.direction[0] + o[2] * ray.direction[2];
    // Written so that a NaN anywhere refuses the target rather than passing the tests.
    if (!(ray.horizontalConeLimit * d <= e)) return false;
    const float g = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    const float h = o[1] * ray.direction[1] + e;
    // The full three-dimensional cone is tested as well. The horizontal distance must not exceed
    // the best found so far, and a tie is accepted.
    if (!(ray.coneLimit * g <= h) || !(d <= ray.horizontalDistance)) return false;
    // A target at the origin itself has no direction: it is refused rather than divided by.
    if (!(d > 0.0f) || !(g > 0.0f)) return false;
    // On acceptance the ray records this target, which tightens the distance test for the next
    // candidate.
    ray.offset = o;
    ray.horizontalDistance = d;
    ray.distance = g;
    ray.horizontalCosine = e / d;
    ray.cosine = h / g;
    return true;
}

// Counts the animations of the kind, then takes the (draw mod count)-th match. With 3 matches and
// a draw of 7, the second match is chosen. If that match has no bank the result is null; no other
// match is tried.
const formats::AnimBank* Shooter::randomBank(const formats::AniClass* cls, unsigned kind) {
    if (cls == nullptr) return nullptr;
    std::size_t count = 0;
    for (const formats::AniAnimation& a : cls->animations) count += a.kind == kind ? 1 : 0;
    if (count == 0) return nullptr;
    const auto draw = static_cast<std::uint32_t>(random.rand(kSiteRandomBank));
    std::size_t pick = draw % count;
    for (const formats::AniAnimation& a : cls->animations) {
        if (a.kind != kind) continue;
        if (pick-- == 0) return a.hasBank ? &a.bank : nullptr;
    }
    return nullptr;
}

// An id of zero is treated as no animation.
const formats::AniAnimation* Shooter::entryById(const formats::AniClass* cls, std::uint32_t id) {
    if (cls == nullptr || id == 0) return nullptr;
    return cls->findById(id);
}

// The int argument is unused. An aim input routes the frame span through the aimed commit;
// otherwise the plain commit is used.
void Shooter::commitFrame(Perso& perso, int, float from, float to, AnimationState::Displacement& displacement,
                          const AnimationState::AimInput* aim) {
    if (perso.animation == nullptr) return;
    if (aim != nullptr) {
        perso.animation->commitAimed(from, to, *aim, displacement);
    } else {
        perso.animation->commit(from, to, displacement);
    }
}

}  // namespace velmora::game
