/*
 * Applies damage to combat slots from projectiles, melee blows and area blasts, and wakes enemies
 * near a hit point. Each entry point clears the combat hold first. Projectile and melee strikes
 * converge on applyStrike, which lowers health and picks a hit direction code. On a hurt player,
 * applyStrike starts a recoil, writes the new health to stat 1 and notes a log event. On a dead
 * player it knocks everyone out of combat through resetAllPersoCombat, and a dead enemy gets a
 * death animation. Boss strikes pass only through the class-specific raycast checks. endFightScene
 * clears effects and projectiles and releases every shooting character's nav state.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/rotation.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_graph.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

// A strike on a character in one of these states is taken while it crosses a link.
constexpr std::int32_t kCrossingLink = 2;
// Boss states in which its back cannot be hit.
bool bossGuarded(std::int32_t state) { return state == 17 || state == 18 || state == 19; }

}  // namespace

// Does nothing unless a hold is set and combat is active; otherwise it strips the hold bit from
// every slot.
void Shooter::clearCombatHold() {
    if (!combatHold || !active) return;
    for (CombatSlot& s : slots) s.flags &= ~CombatSlot::kCombatHold;
    combatHold = false;
}

// Returns -1 when the strike is refused; otherwise it returns the victim's strike bit as read
// before damage. Only strikes where the player is the victim or the shooter count.
int Shooter::persoAttackSecondStrike(int victim, int damage, const Projectile& projectile, const float segment[6]) {
    clearCombatHold();
    if (!PersoSystem::validSlot(victim)) return -1;
    const std::int32_t player = playerSlot();
    if (victim != player && projectile.owner != player) return -1;
    Perso& perso = persos.persos[static_cast<std::size_t>(victim)];
    CombatSlot& s = slots[static_cast<std::size_t>(victim)];
    if (!active || perso.mode != kModeShooting || (s.flags & CombatSlot::kBehaviour) != 0) return -1;
    // A boss takes only damage 6. Class 13 is hit only through its back check and class 10 only
    // through a node hit; any other boss class passes straight to the strike.
    if ((s.flags & CombatSlot::kBoss) != 0) {
        if (damage != 6) return -1;
        if (s.aniClass == 13) {
            damage = checkCombatRaycastHit(victim, perso, damage, segment);
            if (damage == 0) return -1;
        } else if (s.aniClass == 10) {
            damage = raycastAndTriggerEffect(damage, segment);
            if (damage == 0) return -1;
        }
    } else if (projectile.owner == player && damage == 6 && s.aniClass != 11) {
        return -1;
    }
    const std::uint32_t bit = s.flags & CombatSlot::kStrikeBit;
    // A dead victim reports its bit without being struck again.
    if (s.health < 1) return static_cast<int>(bit);
    // Stat 17 is capped at 100 before it reduces the player's damage.
    if (victim == player && damage >= 1) damage = reduceDamage(damage, std::min(stat(victim, 17, 0), 100));
    const float direction[3] = {projectile.velocity[0], projectile.velocity[1], projectile.velocity[2]};
    return static_cast<int>(applyStrike(victim, perso, s, victim == player, damage, position(victim), direction, bit));
}

// Returns the damage only when the boss is not in a guarded state and every weak point is
// destroyed. The shot segment must also pass a side test: sin(heading) times its x span must
// exceed cos(heading) times its z span. Finally, the raycast must hit the back node.
int Shooter::checkCombatRaycastHit(int slot, Perso& perso, int damage, const float segment[6]) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (bossGuarded(s.state) || weakPointsDestroyed < static_cast<std::int32_t>(kWeakPointCount)) return 0;
    const float h = perso.heading * 0.017453292f;
    RayHit hit;
    if (std::sin(h) * (segment[3] - segment[0]) > std::cos(h) * (segment[5] - segment[2]) &&
        raycastObjects(segment, playerSlot(), hit, &bossBackNode)) {
        clearObjectProjectiles(slot);
        if (effects != nullptr && bossBackNode.tree != nullptr && bossBackNode.tree->validNode(bossBackNode.node)) {
            effects->spawnById(20, bossBackNode.tree->nodes[static_cast<std::size_t>(bossBackNode.node)].worldPosition,
                               nullptr, 0);
        }
        // A back hit puts the boss in state 16 with the behaviour flag, which makes later strikes
        // refused at the shooting checks until that flag clears.
        s.turnRate = 0.0f;
        s.flags |= CombatSlot::kTransition;
        setMoveAnimation(perso, slot, randomEntry(s.bankClass, 4), 0);
        s.state = 16;
        s.flags |= CombatSlot::kBehaviour;
        s.step = 0;
        s.idleCount = 10;
        return damage;
    }
    // Each miss outside a transition counts idleCount down. Starting from 10, the tenth such miss
    // starts the entry-14 reaction in state 16, step 10, without the behaviour flag.
    if ((s.flags & CombatSlot::kTransition) == 0) --s.idleCount;
    if (s.state == 21 || s.idleCount > 0) return 0;
    clearObjectProjectiles(slot);
    s.turnRate = 0.0f;
    s.flags |= CombatSlot::kTransition;
    setMoveAnimation(perso, slot, entryById(s.bankClass, 14), 0);
    s.state = 16;
    s.step = 10;
    s.idleCount = 10;
    return 0;
}

// Only a ray hit on the behaviour node counts. It spawns effect 19 at the hit node and passes the
// damage through unchanged.
int Shooter::raycastAndTriggerEffect(int damage, const float segment[6]) {
    const ObjectRef filter{behaviourNodeTree, behaviourNode, 0};
    RayHit hit;
    if (!raycastObjects(segment, playerSlot(), hit, &filter)) return 0;
    if (effects != nullptr && behaviourNodeTree != nullptr && behaviourNodeTree->validNode(hit.node)) {
        effects->spawnById(19, behaviourNodeTree->nodes[static_cast<std::size_t>(hit.node)].worldPosition, nullptr, 0);
    }
    return damage;
}

// Needs the controller to hold a character; after clearCombatTarget it does nothing. It plays the
// combat sound, sets a recoil lasting 4, zeroes pitch and roll, and flags the recoil.
void Shooter::startPlayerHitRecoil(int hitDirection) {
    PlayerController& controller = updater.controller;
    if (controller.perso == nullptr) return;
    // The controller's one callable, with the sound it keeps for combat, is how a hurt
    // player is heard.
    if (controller.footstep) controller.footstep(controller.landSound);
    // The controller's recoil fields take the vector's x then z (inferred, not specified:
    // which of the controller's two recoil fields is which).
    const std::array<float, 2> recoil = recoilVector(hitDirection);
    controller.recoilRoll = recoil[0];
    controller.recoilPitch = recoil[1];
    controller.recoilTime = 4.0f;
    controller.perso->pitch = 0.0f;
    controller.perso->roll = 0.0f;
    controller.flags |= PlayerController::kRecoil;
}

void Shooter::updateCombatActionState(int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // Bosses, standing slots, class 12 and slots already in action 8 keep their action. For the
    // others, health at or below stat 24 forces action 4. For example, with stat 24 at 20 and
    // health 15, action 4 is chosen. Above stat 24, the requested action is taken if there is one.
    if (s.action != 8 && (s.flags & (CombatSlot::kBoss | CombatSlot::kStands)) == 0 && s.aniClass != 12) {
        if (stat(slot, 24, 0) < s.health) {
            if (s.requestedAction != -1) {
                s.action = s.requestedAction;
                combatAction(slot, s.action, 0);
            }
        } else {
            s.action = 4;
            combatAction(slot, 4, 0);
        }
    }
    addZoneToScene(2, slot);
    // A pending log event is kept, so the first event noted wins over this one.
    if (logEvent == 0) logEvent = kLogEnemyHurt;
}

std::uint32_t Shooter::applyStrike(int victim, Perso& perso, CombatSlot& slot, bool victimIsPlayer, int damage,
                                   const std::array<float, 4>& victimPose, const float direction[3],
                                   std::uint32_t bit) {
    // The slot is marked struck and engaged and stops turning before health drops.
    slot.flags |= CombatSlot::kStruck | CombatSlot::kEngaged;
    slot.turnRate = 0.0f;
    slot.health -= damage;
    // The hit direction code comes from the victim pose and the strike direction. It chooses the
    // player's recoil or the enemy's death animation kind.
    const int code = calculateHitDirection(victimPose, direction);
    if (victimIsPlayer) {
        if (slot.health < 1) {
            resetAllPersoCombat(victim);
        } else {
            startPlayerHitRecoil(code);
            (void)tagCharacters.setCharacterStat(victim, 1, slot.health);
            if (logEvent == 0) logEvent = kLogPlayerHurt;
            addZoneToScene(0, victim);
        }
        return bit;
    }
    if (slot.health < 1) {
        // A death animation of the direction's kind is preferred, with kind 5 as the fallback. The
        // enemy-died event overrides any pending event.
        const formats::AniAnimation* death = randomEntry(slot.bankClass, static_cast<unsigned>(deathAnimationKind(code)));
        if (death == nullptr) death = randomEntry(slot.bankClass, 5);
        if (death != nullptr) setMoveAnimation(perso, victim, death, 0);
        logEvent = kLogEnemyDied;
        slot.flags |= CombatSlot::kTransition;
    } else {
        updateCombatActionState(victim);
    }
    return bit;
}

int Shooter::persoMeleeAttack(int victim, int damage, const float direction[3]) {
    // Damage -1 knocks everyone out of combat at once, even when combat is inactive.
    if (damage == -1) {
        resetAllPersoCombat(victim);
        return -1;
    }
    if (!active) return -1;
    clearCombatHold();
    if (!PersoSystem::validSlot(victim)) return -1;
    Perso& perso = persos.persos[static_cast<std::size_t>(victim)];
    CombatSlot& s = slots[static_cast<std::size_t>(victim)];
    if (perso.mode != kModeShooting || (s.flags & CombatSlot::kBehaviour) != 0) return -1;
    const std::uint32_t bit = s.flags & CombatSlot::kStrikeBit;
    if (s.health < 1) return static_cast<int>(bit);
    const bool isPlayer = victim == playerSlot();
    // Player damage is first scaled for difficulty, then reduced by stat 17 capped at 100.
    if (isPlayer && damage >= 1) {
        damage = meleeDamageForDifficulty(damage, difficulty);
        damage = reduceDamage(damage, std::min(stat(victim, 17, 0), 100));
    }
    // A null direction is replaced by a zero vector before the hit direction is computed.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    return static_cast<int>(
            applyStrike(victim, perso, s, isPlayer, damage, position(victim), direction != nullptr ? direction : none, bit));
}

void Shooter::applyPersoAreaDamage(const Vec3& centre, int strength, int excludedA, int excludedB) {
    if (!active) return;
    clearCombatHold();
    const std::int32_t player = playerSlot();
    for (int i = 0; i < kSlotCount; ++i) {
        if (i == excludedA || i == excludedB) continue;
        CombatSlot& s = slots[static_cast<std::size_t>(i)];
        Perso& perso = persos.persos[static_cast<std::size_t>(i)];
        // Bosses, behaviour-locked slots, non-shooting characters, dead slots and the two excluded
        // slots take no area damage.
        if ((s.flags & (CombatSlot::kBoss | CombatSlot::kBehaviour)) != 0 || perso.mode != kModeShooting ||
            s.health < 1) {
            continue;
        }
        const float dx = perso.position[0] - centre[0];
        const float dy = perso.position[1] - centre[1];
        const float dz = perso.position[2] - centre[2];
        // The loss depends on strength and straight-line distance. A loss below 1 leaves the slot
        // untouched, with no effect and no engagement.
        const int loss = areaDamageLoss(strength, std::sqrt(dx * dx + dy * dy + dz * dz));
        if (loss < 1) continue;
        s.health -= loss;
        s.flags |= CombatSlot::kEngaged;
        s.turnRate = 0.0f;
        if (effects != nullptr) effects->spawnById(kHitEffect, perso.position, nullptr, 0);
        if (i == player) {
            if (s.health < 1) {
                resetAllPersoCombat(i);
            } else {
                // An area hit on the player always uses direction code 2. An enemy killed here
                // always takes a kind-5 death animation.
                startPlayerHitRecoil(2);
                (void)tagCharacters.setCharacterStat(i, 1, s.health);
                if (logEvent == 0) logEvent = kLogPlayerHurt;
                addZoneToScene(0, i);
            }
        } else if (s.health >= 1) {
            updateCombatActionState(i);
        } else {
            setMoveAnimation(perso, i, randomEntry(s.bankClass, 5), 0);
            logEvent = kLogEnemyDied;
            s.flags |= CombatSlot::kTransition;
        }
    }
}

void Shooter::checkCombatHitDamages(int excludedSlot, const Vec3& point) {
    // The point must lie on a nav layer; if none is found only the hold is cleared.
    const int layer = navMap.findLayerAtPoint(-1, point[0], point[1], point[2]);
    clearCombatHold();
    if (layer == -1) return;
    const std::int32_t player = playerSlot();
    for (int i = 0; i < kSlotCount; ++i) {
        if (i == excludedSlot || i == player) continue;
        CombatSlot& s = slots[static_cast<std::size_t>(i)];
        // Only set-up, not yet engaged slots outside state 14 react; the player and the excluded
        // slot never do.
        if ((s.flags & CombatSlot::kSetUp) == 0 || (s.flags & CombatSlot::kEngaged) != 0 || s.state == 14) continue;
        const Perso& perso = persos.persos[static_cast<std::size_t>(i)];
        const float dx = perso.position[0] - point[0];
        const float dy = perso.position[1] - point[1];
        const float dz = perso.position[2] - point[2];
        // Reach is stat 28 in nav tiles; for example, 5 tiles of size 2 give a reach of 10.
        const float reach = static_cast<float>(stat(i, 28, 0)) * navMap.tileSizeF();
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < reach)) continue;
        // A slot on the same layer becomes engaged and takes its requested action, or action 2 if
        // none. A slot on another layer only gets its requested action and stays unengaged.
        if (s.layer == layer) {
            s.flags |= CombatSlot::kEngaged;
            if (s.action != 8) combatAction(i, s.requestedAction == -1 ? 2 : s.requestedAction, 0);
        } else {
            combatAction(i, s.requestedAction, 0);
        }
    }
}

void Shooter::resetAllPersoCombat(int victim) {
    // recoverTime stays 0 unless the knock-down table below is configured.
    recoverTime = 0.0f;
    for (int i = 0; i < kSlotCount; ++i) {
        CombatSlot& s = slots[static_cast<std::size_t>(i)];
        // Living, set-up enemies that are neither standing nor boss leave combat. Those in action
        // 8 only lose their stand, engaged and boss bits; the rest take action 0.
        if ((s.flags & CombatSlot::kSetUp) == 0 || (s.flags & (CombatSlot::kStands | CombatSlot::kBoss)) != 0 ||
            s.health <= 0) {
            continue;
        }
        if (s.action == 8) {
            s.flags &= ~(CombatSlot::kStands | CombatSlot::kEngaged | CombatSlot::kBoss);
        } else {
            combatAction(i, 0, 0);
        }
    }
    Perso* player = persos.player();
    if (player == nullptr) return;
    // The player is knocked down, shown, released from the controller, and zone 9 is added for the
    // victim.
    player->mode = kModeKnockedDown;
    persos.setModelHiddenUnlessPinned(playerSlot(), false);
    clearCombatTarget();
    addZoneToScene(9, victim);
    if (player->moveGraph != nullptr && player->moveGraph->findTable(kKnockDownTable) != nullptr &&
        configureBankMove(*player, kKnockDownTable)) {
        recoverTime = tableStartLength(*player, kKnockDownTable);
    }
}

// Resets pitch and roll and turns off mouse look before dropping the controller's character, so
// later recoil calls return early.
void Shooter::clearCombatTarget() {
    PlayerController& controller = updater.controller;
    if (controller.perso == nullptr) return;
    controller.perso->pitch = 0.0f;
    controller.perso->roll = 0.0f;
    if (controller.perso->control != nullptr) controller.perso->control->flags &= ~CharacterControl::kMouseLook;
    controller.perso = nullptr;
}

void Shooter::endFightScene() {
    // Global effects and descriptors are dropped, and every projectile is deactivated before the
    // slots are released.
    if (effects != nullptr) effects->unloadGlobal();
    effectDescriptors = formats::EffectFile{};
    for (Projectile& p : projectiles) p.active = 0;
    if (active) {
        const std::int32_t player = playerSlot();
        for (int i = 0; i < kSlotCount; ++i) {
            Perso& perso = persos.persos[static_cast<std::size_t>(i)];
            if (perso.state == kPersoFree) continue;
            // The player's mode is set to 1 before the shooting-mode check below.
            if (i == player) perso.mode = 1;
            if (perso.mode != kModeShooting) continue;
            CombatSlot& s = slots[static_cast<std::size_t>(i)];
            // A held tile is released unless the slot has no layer, or is crossing a link with
            // non-negative health.
            if (!(s.state == kCrossingLink && s.health >= 0) && s.layer != -1) releaseHeldTile(i);
            perso.mode = 0;
            s.flags &= ~CombatSlot::kSetUp;
            NavMap::clearPointBusy(s.pathPoint);
        }
    }
    // Combat is marked inactive whether or not it was active, and the player is shown and released
    // either way.
    active = false;
    persos.setModelHiddenUnlessPinned(playerSlot(), false);
    clearCombatTarget();
}

}  // namespace velmora::game
