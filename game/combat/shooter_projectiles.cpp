/*
 * Manages the pool of projectile records. launchProjectile sets a record's velocity, launch delay
 * and safety flag, and updateProjectiles advances each active record once per step. A record whose
 * life is positive is still in its launch delay: it only counts down and emits its descriptor's
 * effect. Otherwise it moves along its velocity, and its swept segment is tested against
 * characters through raycastObjects and the optional projectileTarget hook, then against the scene
 * through segmentHit or segmentBlocked. A hit applies damage and effects and frees the record; so
 * does passing kProjectileRange. A record with active zero is free, and firstFreeProjectile hands
 * out the first one.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/rotation.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"

namespace velmora::game {

namespace {

using Vec3 = std::array<float, 3>;

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A step time that is not a number or runs backwards moves nothing; the trail of a long
// step is bounded so that a corrupt step time cannot stall the step (inferred, not
// specified: real steps are a few ticks).
constexpr int kMaxTrailPoints = 64;

// Example: a dt of NaN or -0.02 becomes 0, so positions, life and growth stay put that step.
float usableStep(float dt) { return std::isfinite(dt) && dt > 0.0f ? dt : 0.0f; }

}  // namespace

// The key packs up to the first four bytes of name, first byte lowest, and leaves the unused high
// bytes zero. Longer names compare only their first four characters, and the first descriptor in
// list order with that key wins.
const formats::EffectDescriptor* Shooter::findEffectDescriptor(const std::string& name) const {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4 && i < name.size(); ++i) {
        key |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    for (const formats::EffectDescriptor& descriptor : effectDescriptors.descriptors) {
        if (descriptor.key == key) return &descriptor;
    }
    return nullptr;
}

// A linear scan that returns null when every record is active, so callers must handle a full pool.
Projectile* Shooter::firstFreeProjectile() {
    for (Projectile& p : projectiles) {
        if (p.active == 0) return &p;
    }
    return nullptr;
}

// The model fields are reset first, so any failed check leaves no model and node -1 but keeps the
// scene index. Example: tree node 42 with a sceneBase of 30 becomes model node 12, which is
// accepted only if the model has more than 12 nodes.
void Shooter::cloneNode(Projectile& projectile, const SceneNodeTree& tree, int node, int sceneIndex, bool dropFlags) {
    projectile.model.reset();
    projectile.node = -1;
    projectile.scene = sceneIndex;
    if (!tree.validNode(node)) return;
    const SceneNode& n = tree.nodes[static_cast<std::size_t>(node)];
    if (n.model < 0) return;
    const auto scene = static_cast<std::size_t>(n.model);
    if (scene >= tree.models.size() || scene >= tree.sceneBase.size() || !tree.models[scene]) return;
    const std::int64_t index = static_cast<std::int64_t>(node) - tree.sceneBase[scene];
    // The renderer indexes the model's nodes with this: it must name one of them.
    if (index < 0 || index >= static_cast<std::int64_t>(tree.models[scene]->nodes.size())) return;
    projectile.model = tree.models[scene];
    projectile.node = static_cast<std::int32_t>(index);
    // With dropFlags the bits 0x2 and 0x8 are cleared from the copied node flags; all other bits
    // pass through.
    projectile.projectileFlags = dropFlags ? (n.flags & ~std::uint32_t{0x2 | 0x8}) : n.flags;
    projectile.nodeScale = n.scale;
}

void Shooter::launchProjectile(Projectile& p, const std::array<float, 9>& orientation,
                               const std::array<float, 3>& direction) {
    p.projectileFlags |= kProjectileLaunched;
    p.travelled = 0.0f;
    p.orientation = orientation;
    // The direction is turned by the orientation, then scaled by speed. Example: speed 20 with a
    // turned heading of (0,0,-1) gives a velocity of (0,0,-20).
    const Vec3 heading = transform(direction, orientation);
    p.velocity = {p.speed * heading[0], p.speed * heading[1], p.speed * heading[2]};
    if (p.descriptor != nullptr) {
        p.growTime = p.descriptor->growTime;
        p.scale = {1.0f, 1.0f, 1.0f};
        // Life becomes the descriptor's launch delay. Without a descriptor, life keeps whatever
        // value it already held.
        p.life = p.descriptor->launchDelay;
        if (effects != nullptr) effects->spawnByDescriptor(p.descriptor, p.position, &p.orientation, 0);
    }
    // The safety flag marks a player's shot that is still in its launch delay; updateProjectiles
    // clears it once life drops below zero.
    if (p.owner >= 0 && p.owner == playerSlot() && p.life > 0.0f) p.projectileFlags |= kProjectileSafety;
}

// Only records still in their launch delay (life above zero) are freed; shots already in flight
// fly on.
void Shooter::clearObjectProjectiles(int owner) {
    for (Projectile& p : projectiles) {
        if (p.active != 0 && p.owner == owner && p.life > 0.0f) p.active = 0;
    }
}

void Shooter::updateProjectiles() {
    const float dt = usableStep(stepTime());
    const std::int32_t player = playerSlot();

    // The hook is told which record is the player's least travelled shot and which enemy
    // shot is nearest the player.
    notedPlayerShot_ = -1;
    notedEnemyShot_ = -1;
    CharacterNodes playerNodes;
    // Without the hook or a resolvable player root, both noted indices stay -1 and no record
    // matches them.
    if (projectileTarget && player >= 0 && characterNodes(player, playerNodes) &&
        playerNodes.tree != nullptr && playerNodes.tree->validNode(playerNodes.rootNode)) {
        const Vec3 playerAt = playerNodes.tree->nodes[static_cast<std::size_t>(playerNodes.rootNode)].worldPosition;
        // Starting at INFINITY lets the first eligible record win. The strict comparison keeps the
        // lowest index on ties, and distances stay squared since only their order matters.
        float leastTravelled = INFINITY;
        float nearest = INFINITY;
        for (std::size_t i = 0; i < projectiles.size(); ++i) {
            const Projectile& p = projectiles[i];
            if (p.active == 0 || p.owner < 0 || p.life > 0.0f) continue;
            if (p.owner == player) {
                if (p.travelled < leastTravelled) {
                    leastTravelled = p.travelled;
                    notedPlayerShot_ = static_cast<std::int32_t>(i);
                }
            } else {
                const float dx = p.position[0] - playerAt[0];
                const float dy = p.position[1] - playerAt[1];
                const float dz = p.position[2] - playerAt[2];
                const float squared = dx * dx + dy * dy + dz * dz;
                if (squared < nearest) {
                    nearest = squared;
                    notedEnemyShot_ = static_cast<std::int32_t>(i);
                }
            }
        }
    }

    for (std::size_t i = 0; i < projectiles.size(); ++i) {
        Projectile& p = projectiles[i];
        if (p.active == 0) continue;
        if (p.life > 0.0f) {
            p.life -= dt;
            // A delayed record does not move this step. It first flies on the step after its life
            // reaches zero or below.
            if (p.life < 0.0f) p.projectileFlags &= ~kProjectileSafety;
            if (effects != nullptr) effects->spawnByDescriptor(p.descriptor, p.position, &p.orientation, 1);
            continue;
        }

        // b is the orientation's -X axis, and the segment runs from old minus half of b to next
        // plus half of b. Example: with an identity orientation, b is (-1,0,0); old (0,0,0) and
        // next (0,0,-2) give the segment (0.5,0,0)->(-0.5,0,-2).
        const Vec3 b = transform({-1.0f, 0.0f, 0.0f}, p.orientation);
        const Vec3 old = p.position;
        const Vec3 next{old[0] + p.velocity[0] * dt, old[1] + p.velocity[1] * dt, old[2] + p.velocity[2] * dt};
        // A shot whose position or velocity went bad can neither hit nor leave by range (its
        // travelled distance never compares above the limit): it is dropped here.
        if (!finite(next) || !finite(b) || !std::isfinite(p.travelled)) {
            p.active = 0;
            continue;
        }
        const float segment[6] = {old[0] - b[0] * 0.5f,  old[1] - b[1] * 0.5f,  old[2] - b[2] * 0.5f,
                                  next[0] + b[0] * 0.5f, next[1] + b[1] * 0.5f, next[2] + b[2] * 0.5f};
        if (traceEnabled) {
            std::fprintf(stderr, "Shooter: frame %u: PROJ owner %d segment (%.2f %.2f %.2f)->(%.2f %.2f %.2f) damage %d\n",
                         traceFrame, p.owner, segment[0], segment[1], segment[2], segment[3], segment[4], segment[5],
                         p.damage);
        }
        // The position is committed before any hit test. Impacts on characters use next rather
        // than the segment ends.
        p.position = next;

        if (p.descriptor != nullptr) {
            if (p.growTime > 0.0f) {
                p.growTime -= dt;
                for (std::size_t axis = 0; axis < 3; ++axis) p.scale[axis] += dt * p.descriptor->growth[axis];
                p.nodeScale = p.scale;
            }
            Vec3 point = old;
            // One trail point is emitted per whole k below 2*dt, and each point steps by half the
            // velocity, not by dt. Example: dt 0.5 gives one point, dt 3 gives six, and dt 0 gives
            // none.
            for (int k = 0; static_cast<float>(k) < 2.0f * dt && k < kMaxTrailPoints; ++k) {
                for (std::size_t axis = 0; axis < 3; ++axis) point[axis] += p.velocity[axis] * 0.5f;
                if (effects != nullptr) effects->emitTrail(p.descriptor, point, &p.orientation);
            }
        }
        // travelled grows by the stored speed times dt, not by the velocity's length.
        p.travelled += dt * p.speed;

        std::int32_t character = -1;
        RayHit hit;
        // hitTree_ is cleared so that a tree left from an earlier record cannot be used.
        // raycastObjects sets it when a node of a character tree becomes the hit.
        hitTree_ = nullptr;
        if (raycastObjects(segment, p.owner, hit) && hitTree_ != nullptr) {
            std::int32_t root = hit.node;
            // The loop climbs parent links to the top of the hit's tree, bounded by the node count
            // so a cycle cannot loop forever. The top node is looked up as a character handle, and
            // a hit on the shot's own owner is ignored.
            for (std::size_t climbs = 0; climbs < hitTree_->nodes.size(); ++climbs) {
                const std::int32_t parent = hitTree_->nodes[static_cast<std::size_t>(root)].parent;
                if (!hitTree_->validNode(parent)) break;
                root = parent;
            }
            character = characterOfNode(hit.entry, root);
            if (character == p.owner) character = -1;
        }
        if (projectileTarget && p.owner >= 0) {
            const bool fromPlayer = p.owner == player;
            const std::int32_t noted = fromPlayer ? notedPlayerShot_ : notedEnemyShot_;
            // The hook may replace the target. It gets the raycast result, whether the shot is the
            // player's, and whether this record is the one noted for its side.
            character = projectileTarget(character, fromPlayer, noted == static_cast<std::int32_t>(i));
        }

        if (character >= 0) {
            // A -1 from persoAttackSecondStrike suppresses only the hit effect; the damage checks
            // still run.
            if (persoAttackSecondStrike(character, p.damage, p, segment) != -1 && effects != nullptr) {
                effects->spawnById(kHitEffect, next, nullptr, 0);
            }
            checkCombatHitDamages(character, next);
            // Damage of 11 or more also applies area damage around next and then checks hit
            // damages again. A character hit passes that character to the area damage, while a
            // scene hit passes -1.
            if (p.damage >= 11) {
                applyPersoAreaDamage(next, p.damage, character, p.owner);
                checkCombatHitDamages(character, next);
            }
            if (effects != nullptr) effects->triggerImpact(p.descriptor, next, &p.orientation);
            p.active = 0;
            continue;
        }

        const Vec3 from{segment[0], segment[1], segment[2]};
        const Vec3 to{segment[3], segment[4], segment[5]};
        Vec3 hitPoint = to;
        ObjectRef hitNode;
        bool sceneHit = false;
        // segmentHit is preferred because it also yields the point and the node. With only
        // segmentBlocked, the impact point stays the segment end and hitNode keeps its default.
        // With neither, nothing in the scene is hit.
        if (segmentHit) {
            sceneHit = segmentHit(from, to, hitPoint, &hitNode);
        } else if (segmentBlocked) {
            sceneHit = segmentBlocked(from, to);
        }
        if (sceneHit) {
            if (weakPointsArmed) handleProjectileImpact(hitNode);
            if (effects != nullptr) effects->triggerImpact(p.descriptor, hitPoint, &p.orientation);
            checkCombatHitDamages(p.owner, next);
            if (p.damage >= 11) applyPersoAreaDamage(next, p.damage, -1, p.owner);
            p.active = 0;
        } else if (p.travelled > kProjectileRange) {
            p.active = 0;
        }
    }
}

}  // namespace velmora::game
