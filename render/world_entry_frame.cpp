/*
 * Builds the draw batches of one scene-graph entry for a frame. buildWorldEntryFrame derives the
 * fog colour and grey levels from the area, a view whose far plane follows the area's view
 * distance, and pipeline settings from the entry's lights model. It then runs the same submission
 * pass once for a mirror view, when the active mirror lies in this entry and reflectView accepts
 * the eye, and once for the main view. Each pass restarts the shared raster list and submits sky,
 * projectiles, crowd shadows, the entry's scene, sprites, character shadows and crowd instances in
 * that order. A pass that follows a mirror pass appends to its batches; otherwise the pass builds
 * them.
 */
#include "render/world_entry_frame.h"

#include <algorithm>
#include <cmath>

#include "game/characters/perso_system.h"
#include "game/combat/projectile.h"
#include "game/crowd/passer_system.h"
#include "game/scene/projectile_nodes.h"
#include "game/scene/scene_graph.h"
#include "render/area_colors.h"
#include "render/billboards.h"
#include "render/float_to_int.h"

namespace velmora::render {

namespace {

// Metres times this give the view distances: 200 m becomes 7874.016.
constexpr float kInchesPerMetre = 39.37008f;
constexpr std::int32_t kMaxViewDistance = 200;  // metres
// The triangle budget handed to the raster list, 131072.
constexpr std::uint64_t kMaxTriangles = 0x20000;

// A lights model's ambient level as a grey 0x00gggggg; 0 without a model or for a level
// that is negative or not a number.
std::uint32_t ambientGrey(const formats::ThreeDoModel* model) {
    if (model == nullptr) return 0;
    const float ambient = model->ambientLevel();
    if (!(ambient >= 0.0f)) return 0;
    // A level of 0.5 truncates 127.5 to 127, giving 0x7F7F7F. A level above 1 is capped to
    // 0xFFFFFF, and NaN has already failed the test above.
    const std::int32_t g = truncToI32(255.0f * std::min(ambient, 1.0f));
    return static_cast<std::uint32_t>(std::clamp(g, 0, 255)) * 0x010101u;
}

}  // namespace

bool submitCrowdInstance(SceneRasterList& list, game::PasserSystem& crowd,
                         const game::PasserSystem::RenderInstance& instance, int detailLevel, float lodScale,
                         const formats::ThreeDoModel* lightsModel, const SceneRasterList::MaterialSource& materials) {
    // An instance without a skin tree is neither submitted nor marked visible.
    if (instance.skin == nullptr || instance.skin->tree == nullptr) return false;
    // object points into lods and orientation, which are locals; they only have to last until
    // submitInstance returns below.
    std::vector<SceneRasterList::ObjectInstance::Lod> lods;
    SceneRasterList::ObjectInstance object;
    object.tree = instance.skin->tree.get();
    object.sceneIndex = 0;
    object.rootNode = instance.node;
    if (instance.useLods) {
        // A negative node becomes an index no tree has, which the submission refuses.
        for (const game::PasserSystem::Skin::Lod& lod : instance.skin->lods)
            lods.push_back({static_cast<std::uint32_t>(lod.root), lod.distance});
        object.lods = lods.data();
        object.lodCount = lods.size();
    }
    std::array<float, 9> orientation = game::kIdentity3;
    // A missing orientation leaves the identity matrix.
    if (instance.orientation != nullptr) std::copy_n(instance.orientation, 9, orientation.begin());
    object.position = instance.position;
    object.rotation = &orientation;
    object.animation = instance.track;
    object.animationFrame = instance.frame;
    // Crowd instances are always submitted as lit, with the entry's lights model.
    object.lit = 1;
    object.lodBias = detailLevel;
    object.lodScale = lodScale;
    object.lightsModel = lightsModel;
    object.fadeKey = static_cast<std::uint32_t>(instance.slot);
    const bool drawn = list.submitInstance(object, materials);
    // Visible bytes are a rendering result: only the crowd's shadows read them, never a
    // replay digest or a random draw.
    crowd.setVisible(instance.slot, drawn);
    return drawn;
}

float crowdDetailScale(std::int32_t level) {
    // Levels are clamped to 0..3, so -1 reads as 1.0 and any level of 3 or more as 0.0.
    static constexpr std::array<float, 4> kScales{1.0f, 2.0f, 4.0f, 0.0f};
    return kScales[static_cast<std::size_t>(std::clamp(level, 0, 3))];
}

void submitCrowd(SceneRasterList& list, game::PasserSystem& crowd, int detailLevel, float lodScale,
                 const formats::ThreeDoModel* lightsModel, const SceneRasterList::MaterialSource& materials) {
    for (const auto& instance : crowd.renderInstances())
        submitCrowdInstance(list, crowd, instance, detailLevel, lodScale, lightsModel, materials);
}

void submitHostedInstances(SceneRasterList& list, game::PasserSystem& crowd, std::uint32_t area, bool activeEntry,
                           const std::function<bool(std::uint32_t)>& areaLoaded, int detailLevel,
                           const formats::ThreeDoModel* lightsModel,
                           const SceneRasterList::MaterialSource& materials, float lodScale) {
    // Each instance the crowd hosts for this area is submitted the same way as a crowd instance,
    // and its visibility is recorded.
    for (const auto& instance : crowd.hostedInstances(area, activeEntry, areaLoaded))
        submitCrowdInstance(list, crowd, instance, detailLevel, lodScale, lightsModel, materials);
}

void submitShadows(SceneRasterList& list, const game::PasserSystem& crowd,
                   const SceneRasterList::MaterialSource& materials) {
    game::SceneNodeTree* tree = crowd.shadowTree.get();
    // With no shadow tree or an invalid shadow node, nothing is submitted.
    if (tree == nullptr || !tree->validNode(crowd.shadowNode)) return;
    for (const game::PasserSystem::RenderShadow& shadow : crowd.renderShadows()) {
        // The one shadow node is moved to each shadow in turn and submitted again, so afterwards
        // it is left at the last shadow's placement.
        game::SceneNode& root = tree->nodes[static_cast<std::size_t>(crowd.shadowNode)];
        root.worldPosition = shadow.position;
        root.rotation = shadow.orientation;
        list.submitSceneRoot(*tree, 0, crowd.shadowNode, materials);
    }
}

bool reflectView(const game::SceneNodeTree& tree, int mirrorNode, SceneView& view) {
    // Mirrors the view in the plane of a node's first face. The normal comes from its first
    // triangle, or from its first quad when it has no triangles, and the plane passes through its
    // first vertex in world space. Returns false when there is no model, vertex or face, or when
    // the normal cannot be normalised.
    const NodeModel nm = nodeModel(tree, mirrorNode);
    if (nm.record == nullptr) return false;
    const std::span<const formats::Vertex> vertices = nodeVertices(tree, mirrorNode, nm);
    if (vertices.empty()) return false;
    const formats::ThreeDoModel& model = *nm.model;
    std::array<float, 3> n{};
    if (nm.record->triangleCount > 0) {
        if (nm.record->firstTriangle >= model.triangles.size()) return false;
        n = model.triangles[nm.record->firstTriangle].normal;
    } else if (nm.record->quadCount > 0) {
        if (nm.record->firstQuad >= model.quads.size()) return false;
        n = model.quads[nm.record->firstQuad].normal;
    } else {
        return false;
    }
    // The stored normal need not be a unit vector; a reflection in a longer one would move
    // the eye by the wrong amount, and its y could leave acos' domain.
    const double length = std::sqrt(static_cast<double>(n[0]) * n[0] + static_cast<double>(n[1]) * n[1] +
                                    static_cast<double>(n[2]) * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    for (float& c : n) c = static_cast<float>(c / length);

    const auto& world = tree.nodes[static_cast<std::size_t>(mirrorNode)].worldPosition;
    std::array<float, 3> p{};
    for (int k = 0; k < 3; ++k) p[k] = vertices[0].position[k] + world[k];
    const auto dot = [&n](const std::array<float, 3>& v) { return n[0] * v[0] + n[1] * v[1] + n[2] * v[2]; };
    // With a unit normal, n·x + d is the signed distance of x from the plane. m for the eye must
    // be positive, so an eye behind or on the mirror gives false and leaves the view unchanged.
    const float d = -dot(p);
    const float m = dot(view.eye) + d;
    if (!(m > 0.0f)) return false;
    const float t = dot(view.target) + d;
    // Each point moves back along the normal by twice its signed distance, so an eye 3 units in
    // front ends up 3 units behind.
    for (int k = 0; k < 3; ++k) {
        view.eye[k] -= 2.0f * m * n[k];
        view.target[k] -= 2.0f * t * n[k];
    }
    // The roll follows the normal's slant. A normal with y = 0 gives (acos(0) - 90 degrees) * 2 =
    // 0, and a normal of (0, 1, 0) gives (180 - 90) * 2 = 180 degrees. The clamp keeps acos
    // defined despite rounding in the normalisation.
    const float ny = std::clamp(-n[1], -1.0f, 1.0f);
    view.roll = (std::acos(ny) - 1.5707964f) * 2.0f * 57.29578f;
    return true;
}

WorldEntryFrame buildWorldEntryFrame(const WorldEntrySource& source, int entry, const formats::Area& area,
                                     const SceneView& callerView, const DrawListSettings& drawSettings,
                                     const EnvironmentAnimation& animation,
                                     const SceneRasterList::MaterialSource& materials, ScenePasses& passes) {
    WorldEntryFrame result;
    // A missing graph or an out-of-range entry returns the frame before ok is set to 1.
    if (source.graph == nullptr || entry < 0 || entry >= static_cast<int>(game::SceneGraph::kEntryCount))
        return result;
    game::SceneGraph& graph = *source.graph;
    game::SceneGraph::Entry& slot = graph.entries[static_cast<std::size_t>(entry)];
    // Only an entry of the active chain is drawn (a parked one is loaded but not shown).
    if (slot.state != game::SceneGraph::kEntryInUse) return result;

    // The fog colour and grey levels come from the area's colours at the current clock.
    const AreaColors colours = areaColors(area.colors, area.colorMode, source.clockMs);
    result.fogColour = colours.color;
    result.baseGrey = colours.baseGrey;
    result.ceilingGrey = colours.ceilingGrey;
    result.dayCycle = colours.dayCycle != 0 ? 1 : 0;

    SceneView view = callerView;
    view.nearPlane = 2.0f;
    // A stored distance of 0 means the longest; a negative one is read the same way rather
    // than as a view that reaches nowhere.
    const std::int32_t metres = area.viewDistance > 0 ? std::min(area.viewDistance, kMaxViewDistance) : kMaxViewDistance;
    // A view distance of 50 gives a far plane of 1968.5, with fog from 492.1 to 1870.1.
    view.farPlane = static_cast<float>(metres) * kInchesPerMetre;
    view.fogStart = view.farPlane * 0.25f;
    view.fogEnd = view.farPlane * 0.95f;
    // Close fog uses the same proportions for 15 metres: 15 * 39.37008 = 590.5512, with fog from a
    // quarter to 0.95 of it.
    if (source.closeFog) {
        result.fogColour = 0x405028;
        view.farPlane = 590.5512f;
        view.fogStart = 147.6378f;
        view.fogEnd = 561.0237f;
    }
    result.view = view;

    // The entry's first model serves as the lights model. An entry with no models gets none, and
    // so an ambient grey of 0.
    const formats::ThreeDoModel* lightsModel = !slot.tree.models.empty() ? slot.tree.models[0].get() : nullptr;
    PipelineSettings settings;
    // With the day cycle, the base and ceiling greys come from the area; otherwise the base is the
    // ambient grey and the ceiling lets every channel reach 255.
    settings.baseColour = result.dayCycle ? result.baseGrey : ambientGrey(lightsModel);
    settings.colourCeiling = result.dayCycle ? result.ceilingGrey : 0x00FFFFFFu;
    settings.scroll = animation.phases;
    settings.environmentMapping = source.detailLevel != 0 ? 1 : 0;
    settings.maxTriangles = kMaxTriangles;
    settings.colourPhase = 0;
    settings.colourTime = animation.scroll;
    settings.vertexLighting = 1;
    settings.enhancedLighting = source.enhancedLighting ? 1 : 0;
    if (source.smoothLightTransitions) {
        settings.lightFade = source.lightFade;
        // The elapsed time is the clock the light fade measures its blending by.
        settings.fadeTime = source.elapsedTime;
    }

    game::PersoSystem* characters = source.characters;
    // Stays -1 unless the player is outside the original frame and in this entry; otherwise it is
    // the player's root, left out of the entry's scene submission.
    std::int32_t excludedRoot = -1;
    if (characters != nullptr && source.playerOutsideOriginalFrame &&
        game::PersoSystem::validSlot(characters->playerSlot)) {
        const game::Perso& player = characters->persos[static_cast<std::size_t>(characters->playerSlot)];
        if (player.entry == entry) excludedRoot = player.rootNode;
    }

    // Only the entry holding the first area of the active chain draws the sky and is passed as the
    // active entry for hosted instances.
    const bool holdsFirstArea = !graph.activeChain.empty() && slot.areaId == graph.activeChain.front();
    // crowdInEntry is read only after entry has been checked to be in range.
    const bool crowdHere = source.crowd != nullptr && source.crowdInEntry[static_cast<std::size_t>(entry)];
    const float crowdScale = crowdDetailScale(source.crowdDetail);
    // An area counts as loaded when some entry of the graph holds it.
    const std::function<bool(std::uint32_t)> areaLoaded = [&graph](std::uint32_t id) {
        return graph.findEntry(id) >= 0;
    };

    // The mirror pass's batches are built before the main pass starts the list again; the
    // main pass's follow them.
    bool mirrored = false;
    // The pass captures everything by reference, including mirrored, which it reads at its end.
    // mirrored is set to true after the mirror pass, so it makes the main pass append.
    const auto pass = [&](const SceneView& passView, bool mirror, SceneRasterList::Stats* stats) {
        SceneRasterList& list = passes.list;
        list.restart(passView, settings);
        if (holdsFirstArea) list.submitScene(graph.sky.tree, 0, materials, -1);
        if (source.projectileNodes != nullptr) {
            for (const game::Projectile& projectile : source.projectiles) {
                if (projectile.active == 0 || projectile.scene != entry) continue;
                // prepare gives the projectile's scene and root; a negative scene submits nothing.
                const auto [scene, root] = source.projectileNodes->prepare(projectile);
                if (scene >= 0) list.submitSceneRoot(source.projectileNodes->tree, scene, root, materials);
            }
        }
        if (crowdHere) submitShadows(list, *source.crowd, materials);
        list.submitScene(slot.tree, 0, materials, excludedRoot);
        if (source.sprites) {
            const std::vector<const game::EffectSprite*> sprites = source.sprites(slot.areaId);
            submitBillboards(list, sprites, materials);
        }
        if (source.characterShadows != nullptr)
            list.submitInserted((*source.characterShadows)[static_cast<std::size_t>(entry)], materials);
        if (source.crowd != nullptr)
            submitHostedInstances(list, *source.crowd, slot.areaId, holdsFirstArea, areaLoaded, source.detailLevel,
                                  lightsModel, materials, crowdScale);
        if (crowdHere) submitCrowd(list, *source.crowd, source.detailLevel, crowdScale, lightsModel, materials);

        DrawListSettings copied = drawSettings;
        copied.mirror = mirror ? 1 : 0;
        // Stats are copied after all submissions and before the batches are built.
        if (stats != nullptr) *stats = list.stats;
        // Only the main pass sets on-screen flags, so what only the mirror shows does not count.
        if (!mirror && characters != nullptr) {
            // The drawn flags are a rendering result (they depend on the window size and on
            // float culling). Their only reader is the blob-shadow builder of the next
            // frame, which picks a shadow's detail by them; nothing that feeds a replay
            // digest or a random draw reads them.
            for (game::Perso& perso : characters->persos) {
                if (perso.rootNode < 0 || perso.entry != entry) continue;
                // A character's flag changes only when one of the list's roots matches its root
                // node.
                for (const SceneRasterList::Root& root : list.roots)
                    if (root.node == perso.rootNode) perso.onScreen = root.drawn ? 1 : 0;
            }
        }
        return mirrored ? passes.batches.append(list, passView, copied) : passes.batches.build(list, passView, copied);
    };

    // A mirror pass runs only for the active mirror of this entry, and only when reflectView
    // accepts the eye's side.
    if (const game::SceneGraph::MirrorRef* mirror = graph.activeMirror(); mirror != nullptr && mirror->entry == entry) {
        SceneView reflected = view;
        if (reflectView(slot.tree, mirror->node, reflected)) {
            const std::span<const DrawBatch> batches = pass(reflected, true, nullptr);
            mirrored = true;
            // The counts are read at once from the returned span; every three vertices of a batch
            // count as one triangle.
            result.mirrorBatches = batches.size();
            for (const DrawBatch& batch : batches) result.mirrorTriangles += batch.vertices.size() / 3;
        }
    }
    // The main pass always runs and fills result.stats.
    result.batches = pass(view, false, &result.stats);
    result.ok = 1;
    return result;
}

}  // namespace velmora::render
