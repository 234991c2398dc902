// The session's side of the world entry frame. It lives with the renderer, which the
// session's library is built on in turn; the game libraries link as one group.
#include <algorithm>

#include "game/session/game_session.h"
#include "render/world_entry_frame.h"

namespace velmora::render {

WorldEntrySource worldEntrySource(game::GameSession& session) {
    WorldEntrySource source;
    source.graph = &session.graph;
    source.characters = &session.persos;
    source.projectiles = session.shooter.projectiles;
    source.projectileNodes = &session.projectileNodes;
    // The crowd is drawn with the entry that owns the loaded paths.
    source.crowd = session.crowd.get();
    for (std::size_t e = 0; e < source.crowdInEntry.size() && e < session.graph.entries.size(); ++e) {
        source.crowdInEntry[e] = session.graph.entries[e].ownsPaths;
    }
    source.sprites = [&session](std::uint32_t area) { return session.effects.spritesOf(area); };
    source.characterShadows = &session.characterShadows;
    source.clockMs = static_cast<std::uint32_t>(session.updater.gameClock);
    source.detailLevel = session.detailLevel();
    source.lightFade = &session.lightFade;
    source.playerOutsideOriginalFrame = session.playerOutsideOriginalFrame();
    source.enhancedLighting = session.engineSettings.enhanced_lighting;
    source.smoothLightTransitions = session.engineSettings.smooth_light_transitions;
    source.elapsedTime = static_cast<std::uint32_t>(session.world.elapsedTime());
    source.crowdDetail = session.engineSettings.crowd_detail;
    return source;
}

WorldEntryFrame buildWorldEntryFrame(game::GameSession& session, int entry, const formats::Area& area,
                                     const SceneView& view, const DrawListSettings& settings,
                                     const EnvironmentAnimation& animation,
                                     const SceneRasterList::MaterialSource& materials, ScenePasses& passes) {
    return buildWorldEntryFrame(worldEntrySource(session), entry, area, view, settings, animation, materials, passes);
}

}  // namespace velmora::render
