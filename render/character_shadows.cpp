/*
 * Lays blob shadows under characters' body parts as extra polygons, one polygon set per scene
 * entry. buildCharacterShadows clears both sets and filters character slots by state, mode, the
 * enable and player flags, and on-screen status. For each remaining character it picks a detail
 * level, sets the builder's horizontal scale, applies the character's transforms, then calls
 * BlobBuilder::blob for each chosen part. blob finds the ground below the part and pushes five
 * points: four shadow-mesh corners and a centre. When ground was found, it also pushes a fan of
 * four triangles shaded by the height. One builder serves the whole call, so its point and polygon
 * counts span every character and both sets.
 */
#include "render/character_shadows.h"

#include <algorithm>

#include "game/characters/collision_queries.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "render/float_to_int.h"
#include "render/scene_raster_list.h"

namespace velmora::game {

namespace {

// Counts are tested after each push, so building stops after the 2000th point or 1000th polygon,
// possibly midway through a blob whose points then stay in the set without polygons.
constexpr std::size_t kMaxPoints = 1999;    // the blob stops once the count is above this
constexpr std::size_t kMaxPolygons = 999;

// Indices into a character's partNodes; the detail level decides which of them get a blob.
constexpr std::size_t kBuste = 2;
constexpr std::size_t kTete = 1;
constexpr std::size_t kBrasd = 4;
constexpr std::size_t kBrasg = 5;
constexpr std::size_t kAvantd = 6;
constexpr std::size_t kAvantg = 7;
constexpr std::size_t kCuisseg = 10;
constexpr std::size_t kCuissed = 11;
constexpr std::size_t kJambeg = 12;
constexpr std::size_t kJambed = 13;

// Keeps the running point and polygon counts for one buildCharacterShadows call; the caller resets
// scale before each character's blobs.
class BlobBuilder {
public:
    BlobBuilder(const CharacterShadowContext& context, std::array<InsertedPolygons, 2>& sets)
        : context_(context), sets_(sets) {}

    // Multiplies the shadow mesh's x and z; its y factor comes from the shadow root node's own
    // scale instead.
    std::array<float, 2> scale{1.0f, 1.0f};  // horizontal: x, z

    // entry must be 0 or 1 because it indexes sets_. The shadow mesh needs more than three
    // vertices, as vertices 0 to 3 are read, and at least one quad.
    void blob(const Perso& perso, SceneNodeTree& tree, std::int32_t node, float divisor, float maxHeight) {
        if (node < 0 || perso.entry < 0 || perso.entry > 1 || !tree.validNode(node)) return;
        const render::NodeModel part = render::nodeModel(tree, node);
        if (part.record == nullptr) return;
        SceneNodeTree& shadowTree = *context_.shadowTree;
        const render::NodeModel shadow = render::nodeModel(shadowTree, context_.shadowRoot);
        if (shadow.record == nullptr) return;
        const std::span<const formats::Vertex> vertices = render::nodeVertices(shadowTree, context_.shadowRoot, shadow);
        if (vertices.size() <= 3 || shadow.record->quadCount == 0) return;
        const std::uint64_t quadIndex = shadow.record->firstQuad;
        if (quadIndex >= shadow.model->quads.size()) return;
        const formats::Quad& quad = shadow.model->quads[static_cast<std::size_t>(quadIndex)];

        // The part's absolute position, as applyTransforms computed it.
        const std::array<float, 3>& at = tree.nodes[static_cast<std::size_t>(node)].transformedPosition;
        // f is the ground distance from the collision query; with no query or no hit it stays 0,
        // and the five points are still pushed but no polygons.
        float f = 0.0f;
        bool found = false;
        if (context_.collision != nullptr) {
            CollisionQueries::InBox box;
            found = context_.collision->pickObjectInBox(at[0], at[1], at[2], box);
            if (found) f = box.distance;
        }
        // Written so that a height that is not a number is skipped too.
        if (!(f <= maxHeight) || points_ > kMaxPoints) return;

        // Bounding radius over divisor, capped at 1.5: radius 7 with divisor 10 gives 0.7, and
        // radius 30 gives 1.5.
        const float k = std::min(part.record->boundingSphere().radius / divisor, 1.5f);
        const float sx = k * scale[0];
        const float sy = k * shadowTree.nodes[static_cast<std::size_t>(context_.shadowRoot)].scale[1];
        const float sz = k * scale[1];

        InsertedPolygons& set = sets_[static_cast<std::size_t>(perso.entry)];
        const std::size_t first = set.points.size();
        // Sums left to right in single precision.
        for (std::size_t i = 0; i < 5; ++i) {
            if (i < 4) {
                const auto& v = vertices[i].position;
                // Each corner is a mesh vertex, scaled and placed at the part, offset in y by the
                // ground distance less one.
                set.points.push_back({v[0] * sx + at[0], v[1] * sy + at[1] + f - 1.0f, v[2] * sz + at[2]});
            } else {
                // The fifth point is the fan's centre, at the part's x and z.
                set.points.push_back({at[0], at[1] + f - 1.0f, at[2]});
            }
            if (++points_ > kMaxPoints) return;
        }
        if (!found || polygons_ > kMaxPolygons) return;

        // The fan names the blob's four corner points by the quad's vertex numbers; a quad
        // whose numbers lie outside them would name another blob's points.
        for (const std::uint16_t corner : quad.vertices)
            if (corner > 3) return;

        // Height as a fraction of maxHeight, times 255. Example: f = 35.43 with maxHeight 70.86614
        // gives shade 127 and grey 128 (0x808080); f = 0 gives white.
        const float quotient = 255.0f * f / maxHeight;
        const std::int32_t shade = render::truncToI32(quotient);
        std::uint32_t colour = 0x00FFFFFFu;
        // A shade of INT32_MIN leaves the colour white.
        if (shade != INT32_MIN) {
            // A ground above the part (a negative height) stays white rather than carrying
            // into the neighbouring channels.
            const auto grey = static_cast<std::uint32_t>(std::clamp(255 - std::clamp(shade, -1, 256), 0, 255));
            colour = grey * 0x010101u;
        }
        // The centre's texture coordinate is the floored mean of the quad's four corner UVs.
        const std::uint8_t cu = static_cast<std::uint8_t>((quad.uv[0] + quad.uv[2] + quad.uv[4] + quad.uv[6]) >> 2);
        const std::uint8_t cv = static_cast<std::uint8_t>((quad.uv[1] + quad.uv[3] + quad.uv[5] + quad.uv[7]) >> 2);
        const std::uint32_t nodeFlags = shadowTree.nodes[static_cast<std::size_t>(context_.shadowRoot)].flags;
        // The centre point's index within the set, just after this blob's four corners; point
        // indices are stored in 16 bits.
        const auto centre = static_cast<std::uint16_t>(first + 4);
        // Edge e joins corners e and e+1 mod 4, so edge 3 closes the fan from corner 3 back to
        // corner 0.
        for (int e = 0; e < 4; ++e) {
            const int a = e, b = (e + 1) & 3;
            InsertedPolygon polygon;
            polygon.corners = {static_cast<std::uint16_t>(first + quad.vertices[static_cast<std::size_t>(a)]),
                               static_cast<std::uint16_t>(first + quad.vertices[static_cast<std::size_t>(b)]), centre};
            polygon.texCoords = {quad.uv[static_cast<std::size_t>(2 * a)], quad.uv[static_cast<std::size_t>(2 * a + 1)],
                                 quad.uv[static_cast<std::size_t>(2 * b)], quad.uv[static_cast<std::size_t>(2 * b + 1)],
                                 cu, cv};
            polygon.cornerColours = {colour, colour, colour};
            polygon.model = shadow.model;
            polygon.material = quad.textureIndex;
            polygon.flags = nodeFlags;
            // Every shadow triangle is half opaque and takes its flags from the shadow root node.
            polygon.opacity = 0.5f;
            set.polygons.push_back(polygon);
            if (++polygons_ > kMaxPolygons) return;
        }
    }

private:
    const CharacterShadowContext& context_;
    std::array<InsertedPolygons, 2>& sets_;
    std::size_t points_ = 0;
    std::size_t polygons_ = 0;
};

}  // namespace

// Because the counts are shared, characters in lower slots take precedence when the caps are
// reached.
void buildCharacterShadows(const CharacterShadowContext& context, std::array<InsertedPolygons, 2>& sets) {
    for (InsertedPolygons& set : sets) set.clear();
    // With no characters or no valid shadow root, both sets stay empty.
    if (context.characters == nullptr || context.shadowTree == nullptr || context.shadowRoot < 0 ||
        !context.shadowTree->validNode(context.shadowRoot))
        return;
    PersoSystem& characters = *context.characters;
    BlobBuilder builder(context, sets);
    const render::NodeModel shadow = render::nodeModel(*context.shadowTree, context.shadowRoot);
    const std::array<float, 3>& shadowScale = context.shadowTree->nodes[static_cast<std::size_t>(context.shadowRoot)].scale;

    for (std::int32_t slot = 0; slot < kPersoSlotCount; ++slot) {
        const Perso& perso = characters.persos[static_cast<std::size_t>(slot)];
        if (perso.state != kPersoAttached || perso.rootNode < 0 || perso.entry < 0) continue;
        // Modes 7 and 11 to 14 cast no shadow.
        if (perso.mode == 7 || (perso.mode >= 11 && perso.mode <= 14)) continue;
        if (context.enabled == 0) continue;
        const bool player = slot == characters.playerSlot;
        if (player && context.playerExcluded != 0) continue;

        std::int32_t level = context.detailLevel;
        // The player and the focus slot use detailLevel; any other character must be flagged on
        // screen and gets one level less. Example: detailLevel 1 gives others only the torso blob.
        if (!player && slot != context.focusSlot) {
            // The drawn flag of the last main pass: only chooses this character's shadow.
            if (perso.onScreen == 0) continue;
            level = context.detailLevel - 1;
        }

        // The shadow root's x and z scale is the default; a known character model and shadow
        // record replace both with their size ratio.
        builder.scale = {shadowScale[0], shadowScale[2]};
        if (perso.model != nullptr && shadow.record != nullptr) {
            const float ratio = perso.model->modelSize() / shadow.record->sizeValue();
            builder.scale = {ratio, ratio};
        }

        // This bound only covers the entry table; blob itself takes only entries 0 and 1.
        if (static_cast<std::size_t>(perso.entry) >= SceneGraph::kEntryCount) continue;
        SceneNodeTree* tree = &characters.graph.entries[static_cast<std::size_t>(perso.entry)].tree;
        if (!tree->validNode(perso.rootNode)) continue;
        // Must run before the blobs, which read each part's transformedPosition.
        tree->applyTransforms(perso.rootNode);

        const auto& parts = perso.partNodes;
        const auto blob = [&](std::size_t part, float divisor, float maxHeight) {
            builder.blob(perso, *tree, parts[part], divisor, maxHeight);
        };
        // Level 0 lays one blob, level 1 six and level 2 ten; arms and forearms share one divisor
        // and height limit, the legs another.
        if (level >= 2)
            for (const std::size_t part : {kAvantg, kAvantd, kBrasg, kBrasd}) blob(part, 14.0f, 70.86614f);
        blob(kBuste, 10.0f, 141.73228f);
        if (level >= 1) {
            blob(kTete, 12.0f, 70.86614f);
            for (const std::size_t part : {kCuisseg, kCuissed, kJambeg, kJambed}) blob(part, 12.0f, 55.11811f);
        }
    }
}

}  // namespace velmora::game
