#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do.h"
#include "game/scene/scene_node_tree.h"
#include "render/inserted_polygons.h"
#include "render/material_pool.h"
#include "render/scene_view.h"
#include "render/vertex_lighting.h"
#include "render/vertex_projection.h"

namespace velmora::render {

struct LightFade;

// Settings of one view pass.
struct PipelineSettings {
    std::uint32_t baseColour = 0;     // lit vertices start here; floor of unlit colours
    std::uint32_t colourCeiling = 0;  // ceiling of unlit colours
    std::array<float, 2> scroll{};    // u, v offsets of scrolling surfaces
    std::uint8_t environmentMapping = 0;
    std::uint64_t maxTriangles = 0;
    std::int32_t colourPhase = 0;
    float colourTime = 0.0f;
    std::uint8_t vertexLighting = 0;
    std::uint8_t enhancedLighting = 0;
    LightFade* lightFade = nullptr;  // null: lights are on or off by their boxes
    std::uint32_t fadeTime = 0;      // ms
};

// A projected vertex as the queued triangles share it: what the draw batches read of it.
// One cache line each, so that a corner costs one line to gather.
struct alignas(64) QueuedVertex {
    float screenX = 0.0f;
    float screenY = 0.0f;
    float envU = 0.0f;
    float envV = 0.0f;
    float depth = 0.0f;
    float inverseDepth = 0.0f;
    std::uint32_t colour = 0;
    std::uint32_t sourceColour = 0;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    float normalZ = 0.0f;
    std::uint32_t baseColour = 0;
    std::int32_t lightSet = -1;
};
static_assert(sizeof(QueuedVertex) == 64);

// Filled in place: a vertex built aside and copied cost a stall per 16 bytes, its fields
// written one by one and read back four at a time.
inline void fillQueuedVertex(QueuedVertex& q, const ProjectedVertex& v) {
    q.screenX = v.screenX;
    q.screenY = v.screenY;
    q.envU = v.envU;
    q.envV = v.envV;
    q.depth = v.depth;
    q.inverseDepth = v.inverseDepth;
    q.colour = v.colour;
    q.sourceColour = v.sourceColour;
    q.viewX = v.viewX;
    q.viewY = v.viewY;
    q.normalX = v.normalX;
    q.normalY = v.normalY;
    q.normalZ = v.normalZ;
    q.baseColour = v.baseColour;
    q.lightSet = v.lightSet;
}

// One queued triangle: its corners as indices into the list's shared vertices, each with
// the texture coordinates it is drawn with, and the render-flag word. A triangle that
// carried its three corners whole cost 224 bytes to file and to read back.
struct QueuedTriangle {
    // One corner in full, as the list gives it back and as callers that make their own
    // corners (billboards, inserted polygons) hand it in.
    struct Corner {
        float screenX = 0.0f;
        float screenY = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        float envU = 0.0f;
        float envV = 0.0f;
        float depth = 0.0f;
        float inverseDepth = 0.0f;
        std::uint32_t colour = 0;
        std::uint32_t sourceColour = 0;
        float viewX = 0.0f;
        float viewY = 0.0f;
        float normalX = 0.0f;
        float normalY = 0.0f;
        float normalZ = 0.0f;
        std::uint32_t baseColour = 0;
        std::int32_t lightSet = -1;
    };

    std::array<std::uint32_t, 3> vertices{};  // into SceneRasterList::vertices
    std::array<float, 3> u{};
    std::array<float, 3> v{};
    std::int32_t alpha = 0;
    std::uint32_t flags = 0;
    std::int32_t next = -1;
    std::int32_t node = -1;
    std::uint16_t page = 0;
    // 0: the corners' environment-map coordinates read as zero. A face that is not
    // environment-mapped may share a vertex with one that is (a parent's vertices).
    std::uint8_t environment = 1;
};

// The CPU half of the 3D renderer for one view pass: scene node trees and object instances
// are culled, projected, lit, clipped at the near plane and filed into 16384 buckets keyed
// by the low 14 bits of their render flags, ready for the draw batches.
struct SceneRasterList {
    static constexpr std::size_t kBucketCount = 16384;
    static constexpr std::uint32_t kBucketMask = 0x3FFF;
    // The page bits of a polygon whose model has no texture page for its material (its
    // textures failed to load, or the material index lies outside the model's pages). No
    // pool page carries this number, so such a polygon never samples another model's page.
    static constexpr std::uint16_t kUntexturedPage = 0x3F;

    // A model's materials as the pass sees them: one texture page per material of the
    // model, and where its texture coordinates lie in the atlas (null: use the model's own).
    struct ModelMaterials {
        const std::uint16_t* pages = nullptr;
        std::size_t count = 0;
        const game::MaterialPool::AtlasUvs* atlas = nullptr;
    };
    using MaterialSource = std::function<ModelMaterials(const formats::ThreeDoModel&)>;

    struct Stats {
        std::uint64_t rootsConsidered = 0;
        std::uint64_t rootsDrawn = 0;
        std::uint64_t nodesSubmitted = 0;
        std::uint64_t polygonsConsidered = 0;
        std::uint64_t trianglesQueued = 0;
        std::uint64_t trianglesClipped = 0;
        std::uint64_t rootsLit = 0;
        std::uint64_t lightPasses = 0;
    };

    struct Root {
        std::int32_t node = -1;
        bool drawn = false;
    };

    struct LightSet {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    // One object drawn outside a scene's root list (crowd, vehicles, hosted instances).
    struct ObjectInstance {
        struct Lod {
            std::uint32_t node = 0;
            float distance = 0.0f;  // applies while the view depth is below distance * lodScale
        };
        game::SceneNodeTree* tree = nullptr;
        std::uint32_t sceneIndex = 0;
        std::int32_t rootNode = -1;
        const Lod* lods = nullptr;
        std::size_t lodCount = 0;
        std::array<float, 3> position{};
        const std::array<float, 9>* rotation = nullptr;
        const formats::AnimBank* animation = nullptr;
        float animationFrame = 0.0f;
        std::uint8_t lit = 0;
        std::int32_t lodBias = 0;
        float lodScale = 0.0f;
        const formats::ThreeDoModel* lightsModel = nullptr;
        std::uint32_t fadeKey = 0;
    };

    // Working state of one submission.
    struct Context {
        struct NodeState {
            std::array<float, 9> viewMatrix = game::kIdentity3;
            std::array<float, 3> viewPosition{};
            std::vector<ProjectedVertex> vertices;
            std::uint8_t projected = 0;
        };
        game::SceneNodeTree* tree = nullptr;
        std::int32_t scene = -1;
        const MaterialSource* materials = nullptr;
        std::vector<NodeState> nodes;
        std::uint32_t nodeFlags = 0;
        std::uint32_t baseFlags = 0;
        std::vector<ViewLight> lights;
        std::vector<std::array<float, 6>> lightBounds;  // min x, y, z, max x, y, z
        const formats::ThreeDoModel* lightsModel = nullptr;
        std::int32_t fadeKey = -1;
        bool instance = false;
    };

    std::vector<Root> roots;
    Stats stats;
    SceneView view;
    PipelineSettings settings;
    Projection projection;
    std::array<Plane, 4> frustum{};
    std::vector<QueuedTriangle> triangles;
    std::vector<QueuedVertex> vertices;  // the corners of the queued triangles
    std::vector<std::int32_t> bucketHeads;
    std::vector<LightSet> lightSets;
    std::vector<ViewLight> lights;

    SceneRasterList(const SceneView& view, const PipelineSettings& settings);

    // Makes this the list a new pass would build from these arguments, keeping the storage
    // of the passes before it. A pass fills megabytes at 20,000 triangles; a list built per
    // pass gave that memory back to the system, and the next pass took it back a page at a
    // time, page faults that cost several times the pass's own work.
    void restart(const SceneView& view, const PipelineSettings& settings);

    // Every root of one model scene of the tree, except `excludedRoot`. An empty material
    // source means "no pages" for every model.
    void submitScene(game::SceneNodeTree& tree, int scene, const MaterialSource& materials, int excludedRoot);
    // The same with the pages of `model` (or of the scene's own model) and no atlas.
    void submitScene(game::SceneNodeTree& tree, int scene, const formats::ThreeDoModel& model,
                     std::span<const std::uint16_t> pages);
    void submitSceneRoot(game::SceneNodeTree& tree, int scene, int root, const MaterialSource& materials);
    // True when the object passed culling and was drawn. The eye distance of the culling
    // test and the view depth that picks the level of detail are summed in double
    // (inferred, not specified).
    bool submitInstance(const ObjectInstance& instance, const MaterialSource& materials);
    // The game's free world-space triangles, newest polygon first, filed like scene
    // triangles; stops once the list is full.
    void submitInserted(const game::InsertedPolygons& polygons, const MaterialSource& materials);
    // Two triangles, corners 0, 1, 2 and 0, 2, 3, into one bucket with the given flags and
    // the alpha, page and node of `model`, the second becoming the bucket's head; false
    // (nothing queued) when they do not both fit.
    bool queueQuad(const std::array<QueuedTriangle::Corner, 4>& corners, const QueuedTriangle& model,
                   std::uint32_t flags);

    // Corner `k` (0-2) of queued triangle `id` in full; a blank corner for a triangle or a
    // vertex that is not there.
    QueuedTriangle::Corner corner(std::size_t id, int k) const;

    std::vector<std::uint32_t> usedBuckets() const;
    std::vector<std::int32_t> bucket(std::uint32_t key) const;

    // Steps of a submission, public for the passes built on this list.
    void projectNode(Context& context, int node, bool lit);
    void clipTriangle(Context& context, const QueuedTriangle& model, ProjectedVertex* a, ProjectedVertex* b,
                      ProjectedVertex* c);
    void enqueue(Context& context, const QueuedTriangle& model, const ProjectedVertex* a, const ProjectedVertex* b,
                 const ProjectedVertex* c);
    void initLights(Context& context, const formats::ThreeDoModel* lightsModel);
    void prepareEnhancedLighting(Context& context, const std::vector<int>& nodes, const std::vector<float>& weights);

private:
    // A submission's context, its node states lent by the list for the submission and given
    // back when it ends, their vertex storage kept for the next.
    class LentContext;
    // Working lists of earlier submissions, kept for their storage: node states with their
    // vertices, a context's lights, a root's nodes, weights, lights and colours, and the
    // points of inserted polygons.
    std::vector<Context::NodeState> nodeStates_;
    std::vector<ViewLight> contextLights_;
    std::vector<std::array<float, 6>> contextLightBounds_;
    std::vector<int> rootNodes_;
    std::vector<float> rootWeights_;
    std::vector<ViewLight> rootLights_;
    std::vector<std::uint32_t> rootColours_;
    std::vector<ProjectedVertex> insertedPoints_;
    void cullRoot(Context& context, int root);
    void submitRoot(Context& context, int root, float radius);
    void lightRoot(Context& context, int root, float radius, const std::vector<int>& nodes);
    void submitNode(Context& context, int node);
    // A blank triangle filed with `flags`, for the caller to fill in place. Inline: the
    // submission files every triangle through it.
    QueuedTriangle& fileNew(std::uint32_t flags) {
        const std::uint32_t key = flags & kBucketMask;
        QueuedTriangle& triangle = triangles.emplace_back();
        triangle.flags = flags;
        triangle.next = bucketHeads[key];
        bucketHeads[key] = static_cast<std::int32_t>(triangles.size() - 1);
        ++stats.trianglesQueued;
        return triangle;
    }
    // A triangle of three whole corners with the alpha, page and node of `model`.
    void fileCorners(const std::array<QueuedTriangle::Corner, 3>& corners, const QueuedTriangle& model,
                     std::uint32_t flags);
    // The shared index of a projected vertex, queued on its first use. Inline: the
    // submission asks it for every corner it files.
    std::uint32_t vertexIndex(ProjectedVertex& vertex) {
        if (vertex.queued >= vertices.size()) {
            vertex.queued = static_cast<std::uint32_t>(vertices.size());
            fillQueuedVertex(vertices.emplace_back(), vertex);
        }
        return vertex.queued;
    }
};

// The render-flag bits a node's flag word gives every triangle it draws.
std::uint32_t nodeRenderFlags(std::uint32_t nodeFlags, bool environmentMapping);

// The model and object record of a tree node, both null when either is missing.
struct NodeModel {
    const formats::ThreeDoModel* model = nullptr;
    const formats::Node* record = nullptr;
};
NodeModel nodeModel(const game::SceneNodeTree& tree, int node);

// The vertices drawn for a node: its own list when it has one, else the model's run
// (cut to the model's vertices).
std::span<const formats::Vertex> nodeVertices(const game::SceneNodeTree& tree, int node, const NodeModel& model);

}  // namespace velmora::render
