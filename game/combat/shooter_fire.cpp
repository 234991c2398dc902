/*
 * Handles aiming and shots. Each step, updatePersoAttackAnimation blends the aim overlay, counts
 * the weapon cooldown and reports 2 when a shot is released. For the player it also picks the
 * aimed target by raycast and slews the aim angles; for others it aims from the chest at the
 * victim with a random spread. A released shot goes to addFireProjectile, which spends one round
 * from the count in stat 35 and launches from the held object's muzzle or, without one, from the
 * fire nodes. spawnProjectile fires a single fire node straight at a given point, and every shot
 * needs a free projectile from firstFreeProjectile.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/rotation.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/script/tag_characters.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;
// The aim turns by at most this many radians per tick (30 degrees).
constexpr float kAimSlew = 0.5235988f;

// Moves value toward goal by at most limit and never past it: value 0, goal 1 and limit 0.5 give
// 0.5, then 1. A goal that is not finite leaves value unchanged.
float slew(float value, float goal, float limit) {
    if (!std::isfinite(goal)) return value;
    if (value < goal) return std::min(value + limit, goal);
    if (value > goal) return std::max(value - limit, goal);
    return value;
}

// acos of a cosine that rounding pushed past +-1, or that came out of a zero-length
// vector, taken as the nearest valid angle rather than NaN.
float safeAcos(float c) {
    // NaN gives 0, and anything below -1 gives pi.
    if (!(c >= -1.0f)) return std::isnan(c) ? 0.0f : 3.1415927f;
    if (c > 1.0f) return 0.0f;
    return std::acos(c);
}

float safeAsin(float s) {
    if (std::isnan(s)) return 0.0f;
    return std::asin(std::clamp(s, -1.0f, 1.0f));
}

}  // namespace

// Aim tick for a character in a fight: restarts an expired cooldown and runs the attack animation
// with no particular target, firing only with a weapon. fire is a one-shot request and is cleared
// every call, also when the shooter is inactive.
void Shooter::attackAnimationTick(Perso& perso, bool& fire) {
    if (active) {
        const std::int32_t slot = persos.slotOf(perso);
        if (slot >= 0 && slot < kSlotCount) {
            CombatSlot& s = slots[static_cast<std::size_t>(slot)];
            if (s.weapon != nullptr && s.cooldown <= 0.0f) s.cooldown = s.weapon->interval;
            updatePersoAttackAnimation(perso, -1, s.weapon != nullptr && fire, s);
        }
    }
    fire = false;
}

// Returns 0 when there is no weapon or animation state, or when the character is neither firing
// nor attacking. It returns 1 while an attack is being aimed and 2 in the step a shot is released.
// The overlay weight falls to 0 as the weapon comes up and rises back to 1 when it is lowered; a
// shot goes off only at weight 0.
int Shooter::updatePersoAttackAnimation(Perso& perso, int target, bool fire, CombatSlot& slot) {
    if (slot.weapon == nullptr || perso.animation == nullptr) return 0;
    AnimationState& animation = *perso.animation;
    const std::int32_t self = persos.slotOf(perso);
    const bool isPlayer = self >= 0 && self == playerSlot();
    const float dt = stepTime();

    const formats::AnimBank* attackBank = nullptr;
    if (isPlayer) {
        // The player's banks are the start moves of two tables in its move graph; a missing graph,
        // table or bank index gives no bank.
        const auto startBank = [&](std::uint32_t table) -> const formats::AnimBank* {
            if (perso.moveGraph == nullptr) return nullptr;
            const formats::CtlFile& graph = *perso.moveGraph;
            const formats::CtlTable* found = graph.findTable(table);
            if (found == nullptr) return nullptr;
            const formats::CtlMove* move = graph.move(graph.startMove(static_cast<int>(found - graph.tables.data())));
            if (move == nullptr || move->bank < 0 || static_cast<std::size_t>(move->bank) >= graph.banks.size()) {
                return nullptr;
            }
            return &graph.banks[static_cast<std::size_t>(move->bank)];
        };
        attackBank = startBank(kFightTable);
        if (const formats::AnimBank* aimed = startBank(kAimTable)) animation.pose.bindMasked(*aimed, kAimMaskFor(slot), 1);
    } else {
        // Other characters draw their attack and aim banks at random from entries 17 and 18 of
        // their bank class.
        attackBank = randomBank(slot.bankClass, 17);
        if (const formats::AnimBank* aimed = randomBank(slot.bankClass, 18)) {
            animation.pose.bindMasked(*aimed, kAimMaskFor(slot), 1);
        }
    }
    slot.flags |= CombatSlot::kMaskedBank;

    const auto commitAndMove = [&](const AnimationState::AimInput& input, bool moveNode) {
        AnimationState::Displacement displacement{};
        commitFrame(perso, self, animation.previousFrame, animation.frame, displacement, &input);
        if (moveNode) {
            persos.offsetNode(self, displacement);
            perso.position[0] += displacement[0];
            perso.position[2] += displacement[2];
        }
    };

    if (!fire && (slot.flags & CombatSlot::kAttacking) == 0) {
        AnimationState::AimInput input;
        input.yaw = isPlayer ? aimYaw : 0.0f;
        input.pitch = isPlayer ? aimPitch : 0.0f;
        input.overlayWeight = slot.aimWeight;
        input.overlayBank = attackBank;
        slot.cooldown = std::max(slot.cooldown - dt, 1.0f);
        commitAndMove(input, isPlayer);
        // Lowering is slower than raising: at 0.1 per unit of step time, it takes ten units to go
        // from 0 back to 1.
        slot.aimWeight += 0.1f * dt;
        if (slot.aimWeight >= 1.0f) {
            slot.aimWeight = 1.0f;
            slot.flags &= ~CombatSlot::kShotFired;
        }
        slot.flags &= ~(CombatSlot::kAttacking | CombatSlot::kAttackFlagsSet);
        return 0;
    }

    if ((slot.flags & CombatSlot::kAttackFlagsSet) == 0) slot.flags |= 0x800C0000u;
    int result = 1;
    // Raising takes 0.2 per unit, five units from 1 to 0.
    if ((slot.flags & CombatSlot::kShotFired) != 0) {
        slot.aimWeight += 0.2f * dt;
        if (slot.aimWeight >= 0.0f) {
            slot.aimWeight = 0.0f;
            slot.flags &= ~CombatSlot::kShotFired;
        }
    } else {
        slot.aimWeight = std::max(slot.aimWeight - 0.2f * dt, 0.0f);
    }
    // A shot goes off only while the cooldown still equals the weapon interval, which happens
    // right after a caller restarts an expired cooldown. With interval 5 and dt 1 the sequence is:
    // shot, then 4, 3, 2, 1, 0, restart, shot.
    if (slot.aimWeight == 0.0f) {
        if (slot.cooldown == slot.weapon->interval) {
            slot.flags |= CombatSlot::kShotFired;
            result = 2;
        }
        slot.cooldown = std::max(slot.cooldown - dt, 0.0f);
    }

    if (isPlayer) {
        persos.clearPartMatrix(self, 3);
        persos.clearPartMatrix(self, 1);
        AttackRay ray;
        calculateAttackRay(self, perso, ray);
        const auto scan = [&] {
            int found = -1;
            // Each slot is tested against the ray and the last hit wins, so when several slots are
            // hit the highest slot index is aimed at.
            for (int i = 0; i < kSlotCount; ++i) {
                if (raycastToTarget(perso, persos.persos[static_cast<std::size_t>(i)], ray)) found = i;
            }
            return found;
        };
        int aimed = -1;
        // In target mode, or when scanning is on, every step rescans. Otherwise the last target is
        // kept for as long as the ray still hits it.
        if (scanTargets || (updater.controller.flags & PlayerController::kTargetMode) != 0) {
            aimed = scan();
            if (aimed >= 0) lastTarget = aimed;
        } else {
            if (lastTarget >= 0 && lastTarget < kSlotCount &&
                raycastToTarget(perso, persos.persos[static_cast<std::size_t>(lastTarget)], ray)) {
                aimed = lastTarget;
            } else {
                aimed = scan();
                if (aimed >= 0) lastTarget = aimed;
            }
            if (aimed < 0) {
                aimYawGoal = 0.0f;
                updater.controller.viewAngle = 0.0f;
            } else {
                aimYawGoal = 0.0f;
                // atan2 answers 0 for a target at the origin; never NaN for finite input.
                updater.controller.viewAngle = -std::atan2(ray.offset[1], ray.distance);
            }
        }
        aimedTarget = aimed;
        // Both aim angles move toward their goals by at most 30 degrees per unit of step time; the
        // yaw goal is always 0 here.
        aimYaw = slew(aimYaw, aimYawGoal, kAimSlew * dt);
        aimPitch = slew(aimPitch, updater.controller.viewAngle, kAimSlew * dt);
        AnimationState::AimInput input;
        input.yaw = aimYaw;
        input.pitch = aimPitch;
        input.overlayWeight = slot.aimWeight;
        input.overlayBank = attackBank;
        commitAndMove(input, true);
        // A released player shot is handed to the updater through fireRequest rather than launched
        // here.
        if (result == 2) {
            slot.flags &= ~CombatSlot::kAttacking;
            updater.fireRequest = 1;
            chooseCloseAttackAnimation(target, self);
        }
        return result;
    }

    // Another character aims from its chest at its target's root node.
    const std::int32_t victim = target == -1 ? playerSlot() : target;
    Vec3 aim{};
    if (PersoSystem::validSlot(victim)) {
        const Perso& other = persos.persos[static_cast<std::size_t>(victim)];
        const SceneNodeTree* tree = characterTree(other);
        const Vec3 from = persos.partPosition(self, 2);
        if (tree != nullptr) {
            const Vec3& to = tree->nodes[static_cast<std::size_t>(other.rootNode)].worldPosition;
            aim = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        }
        if (result == 2) {
            const float r = persos.polygonRadius(victim);
            // The draws are made whatever the radius: a replay counts them.
            const float half = r * 0.5f;
            // The spread takes half the victim's radius, truncated, as a modulus, and uses 0 when
            // that value cannot fit an int. With radius 40 and a draw of 37, d is 20 and the
            // offset 17, so the axis moves by 10 - 17 = -7. With d 0 the whole draw is subtracted.
            const std::int32_t d = std::isfinite(half) && std::fabs(half) < 2147483520.0f
                                           ? static_cast<std::int32_t>(half)
                                           : 0;
            const std::uint32_t sites[3] = {kSiteSpreadX, kSiteSpreadY, kSiteSpreadZ};
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const int draw = random.rand(sites[axis]);
                const int offset = d == 0 ? draw : draw % d;
                aim[axis] += r * 0.25f - static_cast<float>(offset);
            }
        }
    }
    // f is the facing direction: -z turned by the heading.
    const Vec3 f = transform({0.0f, 0.0f, -1.0f}, orientationMatrix(0.0f, perso.heading, 0.0f));
    const float horizontal = std::sqrt(aim[0] * aim[0] + aim[2] * aim[2]);
    // yaw is the horizontal angle between the aim and the facing. Its sign comes from the cross
    // product, so targets on either side turn opposite ways.
    float yaw = horizontal > 0.0f ? safeAcos((aim[0] * f[0] + aim[2] * f[2]) / horizontal) : 0.0f;
    if (aim[2] * f[0] - aim[0] * f[2] > 0.0f) yaw = -yaw;
    const float length = std::sqrt(aim[0] * aim[0] + aim[1] * aim[1] + aim[2] * aim[2]);
    // The pitch uses twice the full length, so it is smaller than the real elevation: an aim
    // straight up gives -atan2(1, 2), about -0.46 radians.
    const float pitch = -std::atan2(aim[1], 2.0f * length);
    AnimationState::AimInput input;
    input.yaw = yaw;
    input.pitch = std::isfinite(pitch) ? pitch : 0.0f;
    input.overlayWeight = slot.aimWeight;
    input.overlayBank = attackBank;
    commitAndMove(input, false);
    // A released shot of another character is launched at once.
    if (result == 2) {
        slot.flags &= ~CombatSlot::kAttacking;
        addFireProjectile(perso);
    }
    return result;
}

// Launches one projectile from the held object's muzzle, spending a round first. Returns false
// when nothing is fired: no slot, no free projectile, an empty count or no muzzle. A muzzle inside
// a wall still returns true once its damage is applied.
bool Shooter::addFireProjectile(Perso& perso) {
    const std::int32_t self = persos.slotOf(perso);
    if (self < 0) return false;
    // Without a usable held object the shot comes from the fire nodes instead.
    if (perso.heldObject < 0 || perso.heldObject >= kHeldObjectSlots ||
        sceneObjects.objects[static_cast<std::size_t>(perso.heldObject)].node < 0) {
        return addFireNodeProjectiles(perso);
    }
    Projectile* p = firstFreeProjectile();
    if (p == nullptr) return false;
    const bool isPlayer = self == playerSlot();
    CombatSlot& slot = slots[static_cast<std::size_t>(self)];

    float speed = 0.0f;
    std::int32_t damage = 0;
    if (active && slot.weapon != nullptr) {
        speed = slot.weapon->speed;
        damage = slot.weapon->damage;
        int n = slot.weapon->ammunition;
        // n is one more than the stat 35 entry that holds the weapon's count; an n of 0 means the
        // weapon does not count shots.
        int count = n > 0 ? stat(self, 35, n - 1) : 0;
        // A player who is out of rounds first tries to get a fresh object attached, then reads the
        // weapon and the count again.
        if (n > 0 && isPlayer && count < 1) {
            const int index = spawnScenarioObject(perso);
            if (index != -1) sceneObjects.attach(perso, index);
            resolveAnimBank(perso, self);
            n = slot.weapon != nullptr ? slot.weapon->ammunition : 0;
            count = n > 0 ? stat(self, 35, n - 1) : 0;
        }
        if (n > 0 && count < 1) {
            // A weapon that counts its shots and has none left fires nothing: spending a shot
            // from an empty count would wrap it to 65535 and make the weapon endless. Its
            // counter keeps showing the empty count, never a negative one.
            if (isPlayer) {
                if (showAmmunition) showAmmunition(0);
                if (weaponAttached) weaponAttached();
            }
            return false;
        }
        if (n > 0) {
            // The weapon's own entry loses one shot.
            if (isPlayer && showAmmunition) showAmmunition(count - 1);
            // The stat is written as the entry index in the high 16 bits and the new value in the
            // low 16: n 2 and count 7 give entry 1, value 6.
            const auto packed = (static_cast<std::uint32_t>(n - 1) << 16) | static_cast<std::uint32_t>(count - 1);
            (void)tagCharacters.setCharacterStat(self, 35, static_cast<int>(packed));
            if (isPlayer && weaponAttached) weaponAttached();
        } else if (isPlayer) {
            // For a weapon that counts nothing, the counter is shown as -1.
            if (showAmmunition) showAmmunition(-1);
            if (weaponAttached) weaponAttached();
        }
    }

    persos.syncPose(perso);
    Vec3 muzzle{};
    // Nothing is launched without a muzzle position.
    if (!sceneObjects.linkMuzzle(perso, muzzle)) return false;

    // The muzzle is tested against walls from the shoulder; a figure without a shoulder node
    // has no such segment (its part position would be the world's origin, and the test would
    // find whatever wall lies between the origin and the muzzle), so its shots are not tested.
    constexpr std::size_t kShoulderPart = 3;
    if (isPlayer && segmentBlocked && perso.partNodes[kShoulderPart] >= 0) {
        const Vec3 shoulder = persos.partPosition(self, static_cast<std::int32_t>(kShoulderPart));
        Vec3 hitPoint = muzzle;
        const bool inside = segmentHit ? segmentHit(shoulder, muzzle, hitPoint, nullptr) : segmentBlocked(shoulder, muzzle);
        // A muzzle inside a wall fires no projectile: the impact effect plays at the hit point and
        // the damage is dealt along the shoulder-to-muzzle segment instead.
        if (inside) {
            const formats::EffectDescriptor* descriptor = findEffectDescriptor(sceneObjects.heldName(perso));
            if (effects != nullptr) effects->triggerImpact(descriptor, hitPoint, nullptr);
            p->speed = speed;
            p->damage = damage;
            const float segment[6] = {shoulder[0], shoulder[1], shoulder[2], muzzle[0], muzzle[1], muzzle[2]};
            persoAttackSecondStrike(self, damage, *p, segment);
            sceneObjects.unlinkMuzzle(perso);
            return true;
        }
    }

    p->active = 1;
    p->owner = self;
    p->speed = speed;
    p->damage = damage;
    p->descriptor = findEffectDescriptor(sceneObjects.heldName(perso));
    p->position = muzzle;
    const SceneObjects::Object& held = sceneObjects.objects[static_cast<std::size_t>(perso.heldObject)];
    // The projectile carries a copy of the held object's node only when the object's entry is in
    // range.
    if (held.entry >= 0 && static_cast<std::size_t>(held.entry) < persos.graph.entries.size()) {
        cloneNode(*p, persos.graph.entries[static_cast<std::size_t>(held.entry)].tree, held.node, held.entry, false);
    }

    float pitch = 0.0f;
    float heading = 0.0f;
    if (isPlayer) {
        pitch = -updater.controller.viewPitch * kRadiansPerDegree;
        heading = perso.heading;
    } else {
        // Other characters aim at the player with a random scatter on each axis: the point moves
        // by (r - 0.02 * r * (k % 100)) / 3. With r 30 and k 150 that is (30 - 30) / 3 = 0, which
        // is the player's own position.
        const std::int32_t player = playerSlot();
        const float r = persos.polygonRadius(player);
        const std::array<float, 4> at = position(player);
        const std::uint32_t sites[3] = {kSiteAimX, kSiteAimY, kSiteAimZ};
        Vec3 d{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const int k = random.rand(sites[axis]);
            const float target = at[axis] + (r + r * static_cast<float>(k % 100) * -0.02f) * 0.3333333f;
            d[axis] = target - muzzle[axis];
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        pitch = length > 0.0f ? safeAsin(d[1] / length) : 0.0f;
        // The heading is in degrees with a +90 offset. The orientation adds another 90 and
        // converts to radians, and launchProjectile sends the projectile along -x of that
        // orientation.
        heading = std::atan2(d[2], d[0]) * kDegreesPerRadian + 90.0f;
    }
    const auto orientation = composeEulerMatrix(0.0f, (heading + 90.0f) * kRadiansPerDegree, pitch);
    launchProjectile(*p, orientation, {-1.0f, 0.0f, 0.0f});
    if (traceEnabled && isPlayer) {
        std::fprintf(stderr,
                     "Shooter: frame %u: player fires, aimed target %d, projectile heading %.2f, target bearing %.2f "
                     "(distance %.1f), muzzle (%.2f %.2f %.2f)\n",
                     traceFrame, aimedTarget, static_cast<double>(heading), 0.0, 0.0, static_cast<double>(muzzle[0]),
                     static_cast<double>(muzzle[1]), static_cast<double>(muzzle[2]));
    }
    // Hit damage is checked from the muzzle at launch.
    checkCombatHitDamages(self, muzzle);
    sceneObjects.unlinkMuzzle(perso);
    return true;
}

// Fires every ready fire node in order, stopping at the first node whose index is below 0. A node
// fires only if its timer has run out and its stat 35 entry is at least 1. Returns true even when
// no node fired, and false only for no slot, a failed profile, a full pool or no fire pose.
bool Shooter::addFireNodeProjectiles(Perso& perso) {
    const std::int32_t self = persos.slotOf(perso);
    if (self < 0) return false;
    for (std::size_t node = 0; node < kFireNodeCount; ++node) {
        if (perso.fireNodes[node] < 0) break;
        if (perso.timers[node] > 0.0f) continue;
        const int ammunition = stat(self, 35, static_cast<int>(node));
        if (ammunition < 1) continue;
        const auto packed = (static_cast<std::uint32_t>(node) << 16) | static_cast<std::uint32_t>(ammunition - 1);
        // A failed stat write is reported through fail, but the shot still goes on.
        if (auto written = tagCharacters.setCharacterStat(self, 35, static_cast<int>(packed)); !written) {
            fail("Shooter: AddFireProjectile: " + written.error().message);
        }
        // Every node here takes its timer, speed and damage kind from fire profile 0.
        auto profile = tagCharacters.fireProfile(self, 0);
        if (!profile) {
            fail("Shooter: AddFireProjectile: " + profile.error().message);
            return false;
        }
        Projectile* p = firstFreeProjectile();
        if (p == nullptr) return false;
        perso.timers[node] = static_cast<float>(profile.value().timer);
        // The profile speed is scaled by 3.9; spawnProjectile also truncates the result.
        p->speed = static_cast<float>(profile.value().speed) * 3.9f;
        p->damage = profile.value().kind;
        PersoSystem::FirePose pose;
        if (!persos.firePose(self, static_cast<std::int32_t>(node), node == 0, pose)) return false;
        p->active = 1;
        p->owner = self;
        p->descriptor = findEffectDescriptor(pose.parentName);
        p->position = pose.position;
        if (SceneNodeTree* tree = characterTree(perso)) cloneNode(*p, *tree, perso.fireNodes[node], perso.entry, true);
        launchProjectile(*p, pose.rotation, perso.fireDirections[node]);
        checkCombatHitDamages(self, pose.position);
    }
    return true;
}

// Fires fire node 0 to 3 straight at targetPoint. It makes the same timer and round checks as
// addFireNodeProjectiles but uses its own node's profile. The projectile is marked launched, and
// its velocity is set here instead of by launchProjectile.
bool Shooter::spawnProjectile(Perso& perso, int fireNode, const Vec3& targetPoint) {
    const std::int32_t self = persos.slotOf(perso);
    if (self < 0 || fireNode < 0 || fireNode > 3) return false;
    const auto node = static_cast<std::size_t>(fireNode);
    if (perso.fireNodes[node] < 0 || perso.timers[node] > 0.0f) return false;
    // A fire node whose count is spent fires nothing, as the other fire-node shots: the
    // count would otherwise wrap to 65535 and never run out again.
    const int ammunition = stat(self, 35, fireNode);
    if (ammunition < 1) return false;
    const auto packed = (static_cast<std::uint32_t>(fireNode) << 16) | static_cast<std::uint32_t>(ammunition - 1);
    if (auto written = tagCharacters.setCharacterStat(self, 35, static_cast<int>(packed)); !written) {
        fail("Shooter: SpawnProjectile: " + written.error().message);
    }
    auto profile = tagCharacters.fireProfile(self, fireNode);
    if (!profile) {
        fail("Shooter: SpawnProjectile: " + profile.error().message);
        return false;
    }
    perso.timers[node] = static_cast<float>(profile.value().timer);
    PersoSystem::FirePose pose;
    if (!persos.firePose(self, fireNode, true, pose)) return false;
    Projectile* p = firstFreeProjectile();
    if (p == nullptr) return false;
    p->active = 1;
    p->owner = self;
    p->descriptor = findEffectDescriptor(pose.parentName);
    if (SceneNodeTree* tree = characterTree(perso)) cloneNode(*p, *tree, perso.fireNodes[node], perso.entry, true);
    p->projectileFlags |= kProjectileLaunched;
    p->speed = std::trunc(static_cast<float>(profile.value().speed) * 3.9f);
    p->damage = profile.value().kind;
    p->position = pose.position;
    p->travelled = 0.0f;
    Vec3 u{targetPoint[0] - pose.position[0], targetPoint[1] - pose.position[1], targetPoint[2] - pose.position[2]};
    const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A target on the fire node itself gives no direction: the shot goes nowhere instead of
    // flying with a NaN velocity.
    if (length > 0.0f && std::isfinite(length)) {
        u = {u[0] / length, u[1] / length, u[2] / length};
    } else {
        u = {};
    }
    p->orientation = render::buildDirectionMatrix(-u[0], -u[1], -u[2], 0.0f);
    // The velocity is the unit direction times speed, and the orientation is built from the
    // negated direction.
    p->velocity = {u[0] * p->speed, u[1] * p->speed, u[2] * p->speed};
    // With a descriptor, the projectile grows over the descriptor's grow time and waits for its
    // launch delay, and the effect spawns at the fire pose.
    if (p->descriptor != nullptr) {
        p->growTime = p->descriptor->growTime;
        p->scale = {1.0f, 1.0f, 1.0f};
        p->life = p->descriptor->launchDelay;
        if (effects != nullptr) effects->spawnByDescriptor(p->descriptor, p->position, &p->orientation, 0);
    }
    return true;
}

}  // namespace velmora::game
