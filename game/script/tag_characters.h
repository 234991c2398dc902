#pragma once

#include <cstdint>

#include "core/result.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The world opcodes on characters, the player's body, the camera that frames a character
// and the objects characters hold. None is carried out yet: every opcode is declined, and
// the world ignores declined opcodes.
class TagCharacters {
public:
    // Whether `opcode` is carried out here.
    bool handles(std::uint16_t opcode) const;
    // Carries out a character opcode; any other opcode fails.
    Result<vm::TagWorldResult> opcode(const vm::TagWorldCall& call);
};

}  // namespace velmora::game
