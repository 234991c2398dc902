#include <algorithm>

#include "game/crowd/passer_system.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The detail level is the display option before the shadow switch in the settings header
// (inferred, not specified), 0 to 2.
std::int32_t GameSession::detailLevel(const GameSettings& applied) {
    return std::clamp<std::int32_t>(applied.displayOptionRow4, 0, 2);
}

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
    context.detailLevel = detailLevel(settings);
    context.enabled = settings.displayOptionRow5 != 0 ? 1 : 0;
    // The player is left out when the wide frame's test says it stands outside the 4:3 view;
    // that test comes with the frame geometry and answers "inside" until then.
    context.playerExcluded = 0;
    context.focusSlot = updater.targetSlot;
    game::buildCharacterShadows(context, characterShadows);
}

}  // namespace velmora::game
