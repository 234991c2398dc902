#include <algorithm>

#include "game/crowd/passer_system.h"
#include "game/session/game_session.h"

namespace velmora::game {

void GameSession::buildCharacterShadows() {
    // The crowd lends its shadow mesh to the characters; until the crowd exists there is no
    // mesh, and the builder then only empties both sets.
    PasserSystem* crowd = nullptr;
    if (crowd != nullptr) crowd->loadShadowModel();
    CharacterShadowContext context;
    context.characters = &persos;
    context.collision = physics != nullptr ? &physics->queries : nullptr;
    context.shadowTree = crowd != nullptr ? crowd->shadowTree : nullptr;
    context.shadowRoot = crowd != nullptr ? crowd->shadowRoot : -1;
    context.detailLevel = detailLevel();
    context.enabled = settings.displayOptionRow5 != 0 ? 1 : 0;
    // The player is left out when it stands outside the 4:3 view of a wide frame.
    context.playerExcluded = playerOutsideOriginalFrame() ? 1 : 0;
    context.focusSlot = updater.targetSlot;
    game::buildCharacterShadows(context, characterShadows);
}

}  // namespace velmora::game
