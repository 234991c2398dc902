#pragma once

#include <cstdint>

#include "core/result.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The hand-to-hand duel between the player and one opponent, as the world's duel opcodes
// reach it. The defaults carry nothing out and succeed without repeating the instruction.
class Duel {
public:
    virtual ~Duel() = default;

    // Written by the session from the settings; a fight reads them when it starts.
    std::int32_t level = 1;  // 0 to 2
    bool fightFlag = true;

    // StartTagDuel (62).
    virtual Result<vm::TagWorldResult> startTagDuel(const vm::TagWorldCall& call);
    // EndTagFight (81).
    virtual Result<vm::TagWorldResult> endTagFight(const vm::TagWorldCall& call);
};

}  // namespace velmora::game
