#include "game/script/tag_characters.h"

namespace velmora::game {

bool TagCharacters::handles(std::uint16_t) const { return false; }

Result<vm::TagWorldResult> TagCharacters::opcode(const vm::TagWorldCall&) {
    return Error{"TagCharacters: unknown opcode"};
}

}  // namespace velmora::game
