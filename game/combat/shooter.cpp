#include "game/combat/shooter.h"

namespace velmora::game {

Result<vm::TagWorldResult> Shooter::startSpawnSearch(const vm::TagWorldCall&) { return vm::TagWorldResult{}; }

Result<vm::TagWorldResult> Shooter::triggerCharacterAction(const vm::TagWorldCall&) {
    return vm::TagWorldResult{};
}

Result<vm::TagWorldResult> Shooter::combatTag(const vm::TagWorldCall&) { return vm::TagWorldResult{}; }

void Shooter::setCombatFlag(bool) {}

Result<bool> Shooter::resetInventory() { return true; }

Result<bool> Shooter::resetSpawn() { return true; }

int Shooter::persoMeleeAttack(int, int, int) { return 0; }

}  // namespace velmora::game
