/*
 * Runs a boss through a state machine in dispatchPersoAction. It volleys until more than five weak
 * points are gone, then shoots, winds up once within reach, leaps, strikes, makes a ranged attack
 * and goes back to shooting. Each update method advances its animation by bossSpeed, which the
 * dispatcher recomputes every frame from health, base speed and time step, and returns true when
 * its animation ends so the dispatcher can change state. Weak points are found by name at start,
 * lose a hit per projectile impact, and when used up are hidden and announced through a zone. An
 * animation queued in pendingAnimation plays as a transition before the state machine resumes.
 */
#include <cmath>
#include <string>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// The boss of ANI class 13: it shoots from a fire node while six weak points on its body can
// be shot away, walks at the player, winds up, leaps and strikes, and throws ranged attacks,
// faster as its health drops and as the difficulty rises.

namespace velmora::game {

namespace {

// Values of s.state, as distinct from the animation ids below that startZazuvuriAnimation uses as
// codes.
constexpr std::int32_t kBossShoot = 16;
constexpr std::int32_t kBossWindUp = 17;
constexpr std::int32_t kBossLeap = 18;
constexpr std::int32_t kBossStrike = 19;
constexpr std::int32_t kBossRanged = 21;
constexpr std::int32_t kBossVolley = 29;

// Class animation ids.
constexpr std::uint32_t kIdStance = 1;
constexpr std::uint32_t kIdWindUp = 4;
constexpr std::uint32_t kIdLeap = 5;
constexpr std::uint32_t kIdLanding = 6;
constexpr std::uint32_t kIdRanged = 11;
constexpr std::uint32_t kIdStrike = 12;
constexpr std::uint32_t kIdVolley = 13;

// Projectile hits each weak point takes before it is destroyed.
constexpr std::int32_t kWeakPointHits = 3;
// Weak point k adds zone 27 + k when destroyed.
constexpr std::int32_t kFirstWeakPointZone = 27;
// Horizontal distance below which shooting turns into a wind-up.
constexpr float kCloseEnough = 195.0f;

float horizontalDistance(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    const float dx = b[0] - a[0];
    const float dz = b[2] - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

// The trees the weak points name belong to the scene graph; the references are const only
// because collision picks never change what they name.
void setSubtreeHidden(const ObjectRef& ref, bool hidden) {
    if (ref.tree == nullptr || !ref.tree->validNode(ref.node)) return;
    auto* tree = const_cast<SceneNodeTree*>(ref.tree);
    // The walk covers the named node and all of its descendants.
    tree->walkSubtree(ref.node, [&](std::int32_t n) {
        std::uint32_t& flags = tree->nodes[static_cast<std::size_t>(n)].flags;
        flags = hidden ? (flags | PersoSystem::kNodeHidden) : (flags & ~PersoSystem::kNodeHidden);
    });
}

}  // namespace

// Zero without a banked move animation, so any frame check against it ends at once.
float Shooter::animationFrames(const CombatSlot& s) {
    return s.moveAnimation != nullptr && s.moveAnimation->hasBank ? static_cast<float>(s.moveAnimation->bank.frameCount)
                                                                  : 0.0f;
}

// The tile index packs X in its low 16 bits and Z above them: 0x00030005 gives tileX 5 and tileZ
// 3, with Z narrowed to a signed byte.
void Shooter::placeOnTileAt(int slot, float x, float z) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const std::int32_t tile = navMap.worldPointToTileIndex(s.layer, x, z);
    s.tileX = tile & 0xFFFF;
    s.tileZ = static_cast<std::int8_t>(static_cast<std::uint32_t>(tile) >> 16);
}

// Commits the root motion between the previous and current frame. The position takes only its
// ground-plane part, while the node takes the whole displacement, including the vertical part.
void Shooter::commitAndApply(Perso& perso, int slot) {
    if (perso.animation == nullptr) return;
    AnimationState& a = *perso.animation;
    AnimationState::Displacement d{};
    commitFrame(perso, slot, a.previousFrame, a.frame, d, nullptr);
    perso.position[0] += d[0];
    perso.position[2] += d[2];
    persos.offsetNode(slot, d);
}

bool Shooter::bossSpawnProjectile(Perso& perso, int slot, int fireNode, const std::array<float, 3>& target) {
    // Looked up before the spawn; the owner and descriptor checks afterwards confirm it now holds
    // this boss's shot before its life is overwritten.
    Projectile* next = firstFreeProjectile();
    if (!spawnProjectile(perso, fireNode, target)) return false;
    // The boss's shots live by its health and the difficulty. The life is kept for each boss
    // and given to its own shots: written into the descriptor it would change every shot
    // that shares the effect, and a boss without one would write through a null pointer.
    if (next != nullptr && next->owner == slot && bossEffect != nullptr && next->descriptor == bossEffect) {
        next->life = bossShotLife[static_cast<std::size_t>(slot)];
    }
    return true;
}

// Codes 1 and 13 go through setupPersoAnimation with position p, codes 4 and 11 only swap the move
// animation, and any other code leaves the animation unchanged.
void Shooter::startZazuvuriAnimation(Perso& perso, int slot, CombatSlot& s, int code, std::array<float, 4>& p) {
    switch (code) {
        case 1: setupPersoAnimation(perso, slot, s, entryById(s.bankClass, kIdStance), p); break;
        case 4: setMoveAnimation(perso, slot, entryById(s.bankClass, kIdWindUp), 0); break;
        case 11: setMoveAnimation(perso, slot, entryById(s.bankClass, kIdRanged), 0); break;
        case 13: setupPersoAnimation(perso, slot, s, entryById(s.bankClass, kIdVolley), p); break;
        default: break;
    }
}

void Shooter::initializeShootAction(int slot, Perso& perso) {
    if (!validCombatSlot(slot)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // Zeroed first because handleProjectileImpact and the volley state compare it with the number
    // of points.
    weakPointsDestroyed = 0;
    s.state = kBossVolley;
    s.idleCount = 10;
    s.flags |= CombatSlot::kBoss | CombatSlot::kEngaged;
    std::array<float, 4> p = position(slot);
    setupPersoAnimation(perso, slot, s, entryById(s.bankClass, kIdVolley), p);
    weakPointsArmed = true;
    bossBackNode = ObjectRef{};
    CharacterNodes nodes;
    if (characterNodes(slot, nodes) && nodes.tree != nullptr) {
        const std::int32_t back = nodes.tree->findSubstring(nodes.rootNode, "AstDos");
        if (back >= 0) bossBackNode = ObjectRef{nodes.tree, back, 0};
    }
    // Names are built from the 1-based index. A name not found leaves that point empty, so no
    // impact ever matches it, though its hit count is still reset.
    for (std::size_t i = 0; i < kWeakPointCount; ++i) {
        weakPoints[i] = ObjectRef{};
        if (nodeByName) {
            const ObjectRef found = nodeByName("PAame0" + std::to_string(i + 1));
            if (found.tree != nullptr && found.tree->validNode(found.node)) {
                weakPoints[i] = found;
                setSubtreeHidden(found, false);
            }
        }
        weakPointHits[i] = kWeakPointHits;
    }
    PersoSystem::FirePose pose;
    // If the fire pose is missing, bossEffect keeps whatever value it had.
    if (persos.firePose(slot, 1, false, pose)) bossEffect = findEffectDescriptor(pose.parentName);
    bossSpeed = 1.0f;
    // The base speed comes from the difficulty and its own previous value; bossSpeed is replaced
    // on the first dispatch frame.
    bossBaseSpeed = enemy::bossBaseSpeed(difficulty, bossBaseSpeed);
}

// Matches the hit node against the weak points by tree and node index, scanning from the last, so
// at most one point loses a hit per impact. At zero hits the point's subtree is hidden, and the
// point is cleared so later hits miss it. Zone 27 + k is then added with k as the second argument.
void Shooter::handleProjectileImpact(const ObjectRef& node) {
    for (std::size_t k = kWeakPointCount; k-- > 0;) {
        ObjectRef& point = weakPoints[k];
        if (point.tree == nullptr || point.node < 0 || point.tree != node.tree || point.node != node.node) continue;
        if (--weakPointHits[k] <= 0) {
            setSubtreeHidden(point, true);
            ++weakPointsDestroyed;
            point = ObjectRef{};
            const int i = static_cast<int>(k);
            addZoneToScene(kFirstWeakPointZone + i, i);
        }
        break;
    }
    if (weakPointsDestroyed >= static_cast<std::int32_t>(kWeakPointCount)) weakPointsArmed = false;
}

// A cycle is a ninth of the animation. With 179 frames n is 180, so the cycle ends at 180 / 9 - 1
// = 19, and the shot fires when the frame's whole part first reaches 180 / 18 = 10.
bool Shooter::updatePersoShootAction(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return false;
    AnimationState& a = *perso.animation;
    // The weapon cooldown is refilled from its interval whenever it has run out.
    if (s.weapon != nullptr && s.cooldown <= 0.0f) s.cooldown = s.weapon->interval;
    a.previousFrame = a.frame;
    a.frame += bossSpeed;
    const std::int64_t n = s.moveAnimation != nullptr ? static_cast<std::int64_t>(animationFrames(s)) + 1 : 1;
    const float cycleEnd = static_cast<float>(n / 9 - 1);
    const float shotFrame = static_cast<float>(n / 18);
    bool finished = false;
    // Kept before any wrap so the shot test below still sees the frame from before the reset.
    float previous = a.previousFrame;
    // Past the cycle end the node snaps to groundY and the overshoot carries on: frame 20.5 with
    // an end of 19 becomes 20.5 + 1 - 19 = 2.5.
    if (a.frame >= cycleEnd) {
        persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
        a.frame = a.frame + 1.0f - cycleEnd;
        a.previousFrame = 0.0f;
        finished = true;
    }
    // Whole parts compared as floats: no frame value reaches an integer conversion.
    if (std::trunc(previous) < shotFrame && std::trunc(a.frame) >= shotFrame && validCombatSlot(s.target)) {
        const std::array<float, 4> q = position(s.target);
        bossSpawnProjectile(perso, slot, 0, {q[0], q[1], q[2]});
    }
    std::array<float, 4> p = position(slot);
    s.lastX = p[0];
    s.lastZ = p[2];
    s.fireTimer -= bossSpeed;
    updatePersoAimAngle(perso);
    // Only the shoot state turns toward the target; the volley does not.
    if (s.state == kBossShoot) turnPersoTowardTarget(perso, slot, true);
    AnimationState::Displacement d{};
    // Root motion comes from the slot's aimed bank, and without one the displacement stays zero.
    const formats::AnimBank* aimed = aimedBanks[static_cast<std::size_t>(slot)];
    if (aimed != nullptr) a.interpolateBlocks(*aimed, a.previousFrame, a.frame, d);
    perso.position[0] += d[0];
    perso.position[2] += d[2];
    persos.offsetNode(slot, d);
    // The tile is recomputed from the position after the move.
    p = position(slot);
    placeOnTileAt(slot, p[0], p[2]);
    return finished;
}

bool Shooter::updatePersoRangedAttack(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return true;
    AnimationState& a = *perso.animation;
    a.previousFrame = a.frame;
    a.frame += bossSpeed;
    const bool finished = a.frame >= animationFrames(s);
    const std::array<float, 4> q = position(s.target);
    if (std::trunc(a.previousFrame) < 2.0f && std::trunc(a.frame) > 1.0f && validCombatSlot(s.target)) {
        bossSpawnProjectile(perso, slot, 1, {q[0], q[1], q[2]});
    }
    const bool in = checkTargetInRange(slot, position(slot), q);
    // Steers when out of range, or when forward is under 0.8 times the square root of distance2,
    // both read right after the range check: with distance2 400 the limit is 16.
    if (!in || forward < 0.8f * std::sqrt(distance2)) steerTowardTarget(perso, false);
    commitAndApply(perso, slot);
    return finished;
}

// At the end the strike animation is set and a timer of 30 starts. dispatchPersoAction counts it
// down, and updatePersoMeleeLeap leaps once it has gone negative or the target's tile is free.
bool Shooter::updatePersoMeleeWindup(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return false;
    AnimationState& a = *perso.animation;
    a.previousFrame = a.frame;
    a.frame += bossSpeed;
    if (a.frame >= animationFrames(s)) {
        setMoveAnimation(perso, slot, entryById(s.bankClass, kIdStrike), 0);
        s.stateTimer = 30.0f;
        return true;
    }
    commitAndApply(perso, slot);
    return false;
}

// Leaps once the sight line between the target's tile and its own is clear, and either the timer
// has expired or the target's tile is not blocked. The per-frame leap step is the player's offset
// over the leap's frame count: 300 units over 60 frames gives 5 per frame. It stays zero when the
// tile is blocked.
bool Shooter::updatePersoMeleeLeap(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const bool targetKnown = validCombatSlot(s.target);
    const CombatSlot* t = targetKnown ? &slots[static_cast<std::size_t>(s.target)] : nullptr;
    const bool free = t != nullptr && t->layer >= 0 && !navMap.isTileBlocked(t->layer, t->tileX, t->tileZ);
    const std::int32_t from[2] = {t != nullptr ? t->tileX : 0, t != nullptr ? t->tileZ : 0};
    const std::int32_t to[2] = {s.tileX, s.tileZ};
    if (t != nullptr && sightLineClear(s.layer, from, to) && (s.stateTimer < 0.0f || free)) {
        const formats::AniAnimation* leap = entryById(s.bankClass, kIdLeap);
        setMoveAnimation(perso, slot, leap, 0);
        bossLeapX = 0.0f;
        bossLeapZ = 0.0f;
        const std::int32_t player = playerSlot();
        const std::uint32_t frames = leap != nullptr && leap->hasBank ? leap->bank.frameCount : 0;
        // A leap animation without frames leaps nowhere rather than dividing by zero.
        if (free && PersoSystem::validSlot(player) && frames > 0) {
            const Perso& target = persos.persos[static_cast<std::size_t>(player)];
            bossLeapX = (target.position[0] - perso.position[0]) / static_cast<float>(frames);
            bossLeapZ = (target.position[2] - perso.position[2]) / static_cast<float>(frames);
        }
        return true;
    }
    // Until the leap starts, the animation loops and commits its motion each frame.
    if (perso.animation == nullptr) return false;
    AnimationState& a = *perso.animation;
    a.previousFrame = a.frame;
    a.frame += bossSpeed;
    if (a.frame >= animationFrames(s)) {
        a.frame = bossSpeed + 1.0f;
        a.previousFrame = 0.0f;
        // Y moves by the same amount the node needs to reach groundY, so the two stay in step.
        perso.position[1] += s.groundY - persos.nodePosition(slot)[1];
        persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
    }
    commitAndApply(perso, slot);
    return false;
}

// At the end the landing animation is queued in pendingAnimation, which the dispatcher plays as a
// transition, and turnRate is zeroed.
bool Shooter::updatePersoMeleeStrike(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return true;
    AnimationState& a = *perso.animation;
    a.previousFrame = a.frame;
    a.frame += bossSpeed;
    if (a.frame >= animationFrames(s)) {
        s.pendingAnimation = entryById(s.bankClass, kIdLanding);
        s.turnRate = 0.0f;
        return true;
    }
    AnimationState::Displacement d{};
    commitFrame(perso, slot, a.previousFrame, a.frame, d, nullptr);
    // The horizontal move is the leap step times bossSpeed for the position but times the time
    // step for the node; only the vertical motion comes from the animation.
    perso.position[0] += bossLeapX * bossSpeed;
    perso.position[2] += bossLeapZ * bossSpeed;
    perso.position[1] += d[1];
    persos.offsetNode(slot, {bossLeapX * stepTime(), d[1], bossLeapZ * stepTime()});
    placeOnTileAt(slot, perso.position[0], perso.position[2]);
    return false;
}

// Every frame it leaves the tile, counts the state timer down, draws the health bar, wraps the
// heading, takes Y from the node and recomputes bossSpeed.
void Shooter::dispatchPersoAction(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const float dt = stepTime();
    std::array<float, 4> p = position(slot);
    leaveTile(slot);
    s.stateTimer -= dt;
    updater.host.drawHudBarAt(s.health, 200, 1, 0);
    // One pass of wrapping: -10 becomes 350, and 365 becomes 5.
    if (perso.heading < 0.0f) perso.heading += 360.0f;
    if (perso.heading > 359.0f) perso.heading -= 360.0f;
    perso.position[1] = persos.nodePosition(slot)[1];
    bossSpeed = enemy::bossSpeedFactor(s.health) * bossBaseSpeed * dt;

    if ((s.flags & CombatSlot::kTransition) != 0) {
        // Replays the transition while the step countdown stays above zero, then restores the
        // state's own animation; a step of 0 plays it only once.
        if (updatePersoPathMove(perso, slot, p, bossSpeed)) return;
        if (--s.step > 0) {
            if (perso.animation != nullptr) {
                perso.animation->frame = 1.0f;
                perso.animation->previousFrame = 0.0f;
            }
            s.flags |= CombatSlot::kTransition;
            return;
        }
        s.flags &= ~CombatSlot::kTransition;
        leaveTile(slot);
        // Death is only checked when a transition ends.
        if (s.health < 1) {
            addZoneToScene(3, slot);
            return;
        }
        switch (s.state) {
            case kBossShoot: startZazuvuriAnimation(perso, slot, s, 1, p); break;
            case kBossWindUp: startZazuvuriAnimation(perso, slot, s, 4, p); break;
            case kBossRanged: startZazuvuriAnimation(perso, slot, s, 11, p); break;
            case kBossVolley: startZazuvuriAnimation(perso, slot, s, 13, p); break;
            default: setMoveAnimation(perso, slot, s.previousAnimation, 0); break;
        }
        // In shooting mode the target is reset to the player.
        if (perso.mode == kModeShooting) s.target = playerSlot();
    }

    // Recomputed every frame, so each shot's life follows the boss's current health.
    bossShotLife[static_cast<std::size_t>(slot)] = enemy::bossProjectileLife(s.health, bossBaseSpeed);
    s.step = 0;
    // Cleared so only a state that queues an animation during this frame starts a transition.
    s.pendingAnimation = nullptr;
    s.flags &= ~CombatSlot::kBehaviour;
    const std::array<float, 4> q = position(s.target);

    switch (s.state) {
        case kBossShoot:
            if (updatePersoShootAction(perso, slot)) {
                setupPersoAnimation(perso, slot, s, entryById(s.bankClass, kIdStance), p);
                if (shakeCamera) shakeCamera(30.0f, 10);
            }
            // Checked even on the frame the shoot cycle ended, so getting close overrides the
            // stance just set.
            if (horizontalDistance(p, q) < kCloseEnough) {
                setMoveAnimation(perso, slot, entryById(s.bankClass, kIdWindUp), 0);
                s.state = kBossWindUp;
            }
            break;
        case kBossWindUp:
            if (updatePersoMeleeWindup(perso, slot)) s.state = kBossLeap;
            enterTile(perso, slot);
            break;
        case kBossLeap:
            if (updatePersoMeleeLeap(perso, slot)) s.state = kBossStrike;
            enterTile(perso, slot);
            break;
        case kBossStrike:
            if (!updatePersoMeleeStrike(perso, slot)) {
                enterTile(perso, slot);
                break;
            }
            {
                // Damage depends on the horizontal distance at the end of the strike, and nothing
                // is dealt when it comes out at zero or below.
                const float distance = horizontalDistance(p, q);
                const std::int32_t damage = enemy::bossStrikeDamage(distance);
                if (damage > 0 && validCombatSlot(s.target)) {
                    const float direction[3] = {q[0] - p[0], 0.0f, q[2] - p[2]};
                    persoMeleeAttack(s.target, damage, direction);
                }
            }
            s.stateTimer = 150.0f;
            s.state = kBossRanged;
            setMoveAnimation(perso, slot, entryById(s.bankClass, kIdRanged), 0);
            enterTile(perso, slot);
            break;
        case kBossRanged:
            if (updatePersoRangedAttack(perso, slot)) {
                s.stateTimer = 60.0f;
                s.state = kBossShoot;
                setupPersoAnimation(perso, slot, s, entryById(s.bankClass, kIdStance), p);
            }
            break;
        case kBossVolley:
            if (updatePersoShootAction(perso, slot)) {
                // The volley repeats until more than five weak points are gone, then moves to
                // shooting.
                if (weakPointsDestroyed > 5) {
                    startZazuvuriAnimation(perso, slot, s, 1, p);
                    s.state = kBossShoot;
                } else {
                    startZazuvuriAnimation(perso, slot, s, 13, p);
                }
            }
            break;
        // An unknown state starts the volley setup again, and the boss still turns and moves on
        // this frame.
        default:
            initializeShootAction(slot, perso);
            turnPersoTowardTarget(perso, slot, true);
            updateCharacterMovement(perso, slot, p, 1.5f * bossSpeed);
            if (perso.animation != nullptr) {
                AnimationState::Displacement d{};
                commitFrame(perso, slot, perso.animation->previousFrame, perso.animation->frame, d, nullptr);
            }
            break;
    }

    // turnRate is restored after setMoveAnimation so the value in place before the call survives,
    // and step 0 makes the transition play once.
    if (s.pendingAnimation != nullptr) {
        const float rate = s.turnRate;
        setMoveAnimation(perso, slot, s.pendingAnimation, 0);
        s.turnRate = rate;
        s.step = 0;
        s.flags |= CombatSlot::kTransition;
    }
}

}  // namespace velmora::game
