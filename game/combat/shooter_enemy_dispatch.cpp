/*
 * Runs each enemy's per-step update through the routine its slot names, and holds the turning and
 * attack-pick helpers those routines share. dispatchPersoUpdate makes the slot currentSlot and
 * marks the previous current slot kUpdatedBefore. After the routine it hands the frames just
 * played to the footstep callback. Turn choices come from the enemy geometry helpers, and
 * applyTurn queues the turn animation on the slot with a per-frame turn rate.
 */
#include "game/characters/perso_system.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// The enemy dispatch and the turning helpers that all enemy routines share.

namespace velmora::game {

namespace {

// A turn animation queued to start at the end of the step, or the fallback turn in place
// when the class has none of the kind.
void applyTurn(Shooter& shooter, Perso& perso, int slot, const enemy::TurnChoice& choice) {
    CombatSlot& s = shooter.slots[static_cast<std::size_t>(slot)];
    // The draw only advances that site's random sequence and its value is unused; site 0 skips it.
    if (choice.site != 0) shooter.random.rand(choice.site);
    const formats::AniAnimation* animation = shooter.randomEntry(s.bankClass, choice.kind);
    if (animation == nullptr) {
        // With no turn animation the perso turns in place, e.g. a rate of 5 with a step time of 2
        // adds 10 degrees.
        perso.heading += choice.fallback * shooter.stepTime();
        return;
    }
    s.pendingAnimation = animation;
    // The turn is spread over the animation's frames: 90 degrees over 30 frames is 3 per frame. A
    // bank-less animation gets a rate of 0.
    s.turnRate = enemy::turnRateFor(choice.angle, animation->hasBank ? animation->bank.frameCount : 0);
}

}  // namespace

void Shooter::dispatchPersoUpdate(Perso& perso) {
    if (!active) return;
    const std::int32_t slot = persos.slotOf(perso);
    if (!validCombatSlot(slot)) return;
    if (validCombatSlot(currentSlot)) slots[static_cast<std::size_t>(currentSlot)].flags |= CombatSlot::kUpdatedBefore;
    currentSlot = slot;
    if (perso.animation != nullptr) perso.animation->setOrientation(perso.activeOrientation());
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // Nothing runs while no move animation is set or AI is suspended, though currentSlot and the
    // orientation are already updated.
    if (s.moveAnimation == nullptr || aiSuspended) return;

    switch (s.routine) {
        case CombatSlot::kRoutineClass13: dispatchPersoAction(perso, slot); break;
        case CombatSlot::kRoutineClass10: updatePersoCombatBehavior(perso, slot); break;
        case CombatSlot::kRoutineOther: updatePersoCombatState(perso, slot); break;
        default: break;
    }

    if (footstep && perso.animation != nullptr) {
        const bool placed = perso.rootNode >= 0 && perso.entry >= 0;
        // Footsteps use the skeleton node's position once the perso has a root node and an entry,
        // and the stored position otherwise.
        const std::array<float, 3> at = placed ? persos.nodePosition(slot) : perso.position;
        footstep(s.moveAnimation, perso.animation->previousFrame, perso.animation->frame, at);
    }
    slots[static_cast<std::size_t>(slot)].flags &= ~CombatSlot::kUpdatedBefore;
}

int Shooter::computePersoApproachAngle(Perso& perso, int slot, const std::array<float, 4>& self) {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const float point[3] = {self[0], self[1], self[2]};
    // Returns 1 once the waypoint falls within the tile bounds around the point. Otherwise
    // approachTurn adjusts heading and its turn request or 0 is returned.
    if (navMap.isPointWithinTileBounds(point, s.waypointX, s.waypointZ)) return 1;
    return enemy::approachTurn(s.waypointX - self[0], s.waypointZ - self[2], stepTime(), perso.heading);
}

bool Shooter::turnPersoTowardTarget(Perso& perso, int slot, bool walk) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // A goal of -1 means the nav map offers no direction, and the perso is left untouched.
    const int goal = walk ? navMap.pickWalkDirection(s.layer, s.tileX, s.tileZ)
                          : navMap.pickDownhillDirection(s.layer, s.tileX, s.tileZ, s.downhill);
    if (goal == -1) return false;
    s.flags |= CombatSlot::kTurning;
    const enemy::TurnChoice choice = enemy::turnTowardGoal(perso.heading, static_cast<float>(goal), stepTime());
    if (!choice.animated) {
        perso.heading = choice.heading;
        return true;
    }
    applyTurn(*this, perso, slot, choice);
    return true;
}

void Shooter::startTurn(Perso& perso, int slot, int angle, std::uint32_t site) {
    enemy::TurnChoice choice;
    if (!enemy::turnRequest(angle, site, choice)) return;
    applyTurn(*this, perso, slot, choice);
}

// Chooses the option with the shortest reach that still covers distance2 from the last range
// check, where reach is stat 21 of the option times 39. Stats are read for currentSlot while the
// options come from slot.
std::uint32_t Shooter::pickRandomAction(int slot) {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const int reader = currentSlot;
    return enemy::pickShortestReach(
            s.attackOptions, distance2,
            [&](std::uint32_t id) {
                return static_cast<float>(static_cast<std::int64_t>(stat(reader, 21, static_cast<int>(id))) * 39);
            },
            [&] { return random.rand(kSiteAttackTie); });
}

}  // namespace velmora::game
