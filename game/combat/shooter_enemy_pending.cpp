#include "game/combat/shooter.h"

// Stand-ins until the enemy behaviour arrives: an enemy in a fight does nothing of its own,
// an action command is taken without effect and no class animation is set. The enemy
// behaviour files replace this file whole.

namespace velmora::game {

void Shooter::dispatchPersoUpdate(Perso&) {}

bool Shooter::combatAction(int, int, int) { return false; }

void Shooter::setMoveAnimation(Perso&, int slot, const formats::AniAnimation* animation, int) {
    if (slot < 0 || slot >= kSlotCount) return;
    slots[static_cast<std::size_t>(slot)].moveAnimation = animation;
}

void Shooter::initializeShootAction(int, Perso&) {}

void Shooter::chooseCloseAttackAnimation(int, int) {}

void Shooter::handleProjectileImpact(const ObjectRef&) {}

}  // namespace velmora::game
