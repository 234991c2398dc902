#pragma once

#include <cstdint>

#include "core/result.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The shooting mode, as the world's combat opcodes and the scene scripts' melee hits reach
// it. The defaults carry nothing out: the opcodes succeed without repeating the instruction
// and the melee attack answers 0.
class Shooter {
public:
    virtual ~Shooter() = default;

    // Written by the session from the settings: melee damage is scaled to 75, 100 or 125
    // percent for level 0, 1 or 2.
    std::int32_t level = 1;

    // StartTagSpawnSearch (80).
    virtual Result<vm::TagWorldResult> startSpawnSearch(const vm::TagWorldCall& call);
    // TriggerTagCharacterAction (82).
    virtual Result<vm::TagWorldResult> triggerCharacterAction(const vm::TagWorldCall& call);
    // HandleCharactersCombatTag (84).
    virtual Result<vm::TagWorldResult> combatTag(const vm::TagWorldCall& call);
    // SetTagCombatFlag (106, on) and ClearTagCombatFlag (107, off).
    virtual void setCombatFlag(bool on);
    // ResetTagInventory (116).
    virtual Result<bool> resetInventory();
    // ResetTagSpawn (117).
    virtual Result<bool> resetSpawn();
    virtual int persoMeleeAttack(int slot, int damage, int move);
};

}  // namespace velmora::game
