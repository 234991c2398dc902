#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/area_scene.h"
#include "formats/three_do.h"
#include "game/crowd/passer_system.h"
#include "render/draw_batches.h"
#include "render/environment_animation.h"
#include "render/inserted_polygons.h"
#include "render/scene_raster_list.h"
#include "render/scene_view.h"

namespace velmora::game {
class GameSession;
class PersoSystem;
class ProjectileNodes;
class SceneGraph;
struct EffectSprite;
struct Projectile;
}  // namespace velmora::game

namespace velmora::render {

struct LightFade;

// Everything the GPU side needs to draw one scene entry: the adjusted view, the fog and
// clear colour of the time of day, and the batches of the mirror pass followed by those of
// the main pass, which lie in the storage the entry was prepared in and last until it
// prepares again.
struct WorldEntryFrame {
    std::uint8_t ok = 0;  // 0: not built, everything else at its defaults
    SceneView view = defaultView();
    std::uint32_t fogColour = 0;  // 0x00BBGGRR
    std::uint32_t baseGrey = 0;
    std::uint32_t ceilingGrey = 0;
    std::uint8_t dayCycle = 0;
    std::span<const DrawBatch> batches;
    std::uint64_t mirrorBatches = 0;  // leading batches of the mirror pass
    std::uint64_t mirrorTriangles = 0;
    SceneRasterList::Stats stats;  // of the main pass

    static SceneView defaultView() {
        SceneView v;
        v.target = {0.0f, 0.0f, 1.0f};
        v.fieldOfView = 80.0f;
        v.width = 1280;
        v.height = 720;
        v.nearPlane = 2.0f;
        return v;
    }
};

// What a world entry frame reads of the game, gathered by the session (a narrow view so
// that the frame can be built and tested without a whole session). Services that are not
// there are null or empty.
struct WorldEntrySource {
    game::SceneGraph* graph = nullptr;
    game::PersoSystem* characters = nullptr;
    std::span<const game::Projectile> projectiles;
    game::ProjectileNodes* projectileNodes = nullptr;
    game::PasserSystem* crowd = nullptr;
    std::array<bool, 2> crowdInEntry{};  // the entries' crowd flags
    // The effect sprites of an area; empty when there is no effect system.
    std::function<std::vector<const game::EffectSprite*>(std::uint32_t area)> sprites;
    const std::array<game::InsertedPolygons, 2>* characterShadows = nullptr;
    std::uint32_t clockMs = 0;  // the game clock
    bool closeFog = false;
    std::int32_t detailLevel = 0;
    bool enhancedLighting = false;
    bool smoothLightTransitions = false;
    LightFade* lightFade = nullptr;
    std::uint32_t elapsedTime = 0;  // ms, the light fade's clock
    bool playerOutsideOriginalFrame = false;
    std::int32_t crowdDetail = 0;  // "crowd_detail", 0..3
};

// Builds one scene entry of the game in `passes`, the storage kept for the destination it
// is drawn into. The main pass writes each character's drawn flag (`game::Perso::onScreen`)
// and the crowd's; they are read only by the blob shadows of the next frame and by the
// crowd's own drawing, never by the replay digest or a random draw.
WorldEntryFrame buildWorldEntryFrame(const WorldEntrySource& source, int entry, const formats::Area& area,
                                     const SceneView& view, const DrawListSettings& settings,
                                     const EnvironmentAnimation& animation,
                                     const SceneRasterList::MaterialSource& materials, ScenePasses& passes);
// The same from a session.
WorldEntryFrame buildWorldEntryFrame(game::GameSession& session, int entry, const formats::Area& area,
                                     const SceneView& view, const DrawListSettings& settings,
                                     const EnvironmentAnimation& animation,
                                     const SceneRasterList::MaterialSource& materials, ScenePasses& passes);
// The source a session gives the world entry frame.
WorldEntrySource worldEntrySource(game::GameSession& session);

// Mirrors the view in the plane of the mirror node's first face. False, with the view
// untouched, when the node has no geometry, its normal has no length or the eye is not in
// front of the mirror.
bool reflectView(const game::SceneNodeTree& tree, int mirrorNode, SceneView& view);

// The crowd submissions: members, instances hosted by an area, and the crowd's shadows.
void submitCrowd(SceneRasterList& list, game::PasserSystem& crowd, int detailLevel, float lodScale,
                 const formats::ThreeDoModel* lightsModel, const SceneRasterList::MaterialSource& materials);
void submitHostedInstances(SceneRasterList& list, game::PasserSystem& crowd, std::uint32_t area, bool activeEntry,
                           const std::function<bool(std::uint32_t)>& areaLoaded, int detailLevel,
                           const formats::ThreeDoModel* lightsModel,
                           const SceneRasterList::MaterialSource& materials, float lodScale);
void submitShadows(SceneRasterList& list, const game::PasserSystem& crowd,
                   const SceneRasterList::MaterialSource& materials);

// One crowd render instance submitted as an object; whether it was drawn goes back into
// the visible byte of its slot (the saved vehicle's for slot 240). True when drawn.
bool submitCrowdInstance(SceneRasterList& list, game::PasserSystem& crowd,
                         const game::PasserSystem::RenderInstance& instance, int detailLevel, float lodScale,
                         const formats::ThreeDoModel* lightsModel, const SceneRasterList::MaterialSource& materials);

// The crowd's level-of-detail scale for a "crowd_detail" level (clamped to 0..3).
float crowdDetailScale(std::int32_t level);

}  // namespace velmora::render
