#include "game/combat/duel.h"

namespace velmora::game {

Result<vm::TagWorldResult> Duel::startTagDuel(const vm::TagWorldCall&) { return vm::TagWorldResult{}; }

Result<vm::TagWorldResult> Duel::endTagFight(const vm::TagWorldCall&) { return vm::TagWorldResult{}; }

}  // namespace velmora::game
