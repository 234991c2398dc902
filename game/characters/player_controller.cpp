#include "game/characters/player_controller.h"

namespace velmora::game {

// Awaiting the player controller.
void PlayerController::rotateByMouse(int, int, float, bool) {}

}  // namespace velmora::game
