#include <algorithm>

#include "game/crowd/passer_system.h"
#include "game/session/game_session.h"

namespace velmora::game {

void GameSession::buildCharacterShadows() {
    // The crowd lends its shadow mesh to the characters; without the mesh the builder only
    // empties both sets.
    if (crowd != nullptr) crowd->loadShadowMesh();
    CharacterShadowContext context;
    context.characters = &persos;
    context.collision = physics != nullptr ? &physics->queries : nullptr;
    context.shadowTree = crowd != nullptr ? crowd->shadowTree.get() : nullptr;
    context.shadowRoot = crowd != nullptr ? crowd->shadowNode : -1;
    context.detailLevel = detailLevel();
    context.enabled = settings.displayOptionRow5 != 0 ? 1 : 0;
    // The player is left out when it stands outside the 4:3 view of a wide frame.
    context.playerExcluded = playerOutsideOriginalFrame() ? 1 : 0;
    context.focusSlot = updater.targetSlot;
    game::buildCharacterShadows(context, characterShadows);
}

}  // namespace velmora::game
