/*
 * Builds the CPU triangle list of one view pass. Each submission (a scene's roots, a single root,
 * or an object instance) borrows per-node state from the list through LentContext. It then culls
 * roots by eye distance and frustum, works out every node's view matrix from its parent, projects
 * all the subtree's vertices, optionally lights them, and files each node's triangles and quads as
 * QueuedTriangles. Each one is pushed onto the head of a bucket keyed by the low bits of its
 * render flags. The corners share QueuedVertex entries through vertexIndex. Triangles, vertices,
 * bucket heads, roots and stats gather across submissions until restart clears them.
 */
#include "render/scene_raster_list.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "render/float_to_int.h"

namespace velmora::render {

namespace {

// Node flag bits as the code below tests them. A node with any bit of kNotSubmitted set is still
// projected, so its children can reach its vertices, but its own faces are never filed (see
// submitRoot).
constexpr std::uint32_t kHidden = 0x1;
constexpr std::uint32_t kNotSubmitted = 0x00800043;
constexpr std::uint32_t kNeedsProjectedParent = 0x10;
constexpr std::uint32_t kSkippedRoot = 0x40;
constexpr std::uint32_t kNoFarTest = 0x20000;
constexpr std::uint32_t kScrollU = 0x01000000;
constexpr std::uint32_t kScrollV = 0x02000000;
constexpr std::uint32_t kEnvironment = 0x04000000;
constexpr std::uint32_t kAnimatedColour = 0x08000000;
constexpr std::uint32_t kTwoSided = 0x20000000;

// The largest list the int32 triangle ids can address, whatever the settings ask.
std::uint64_t capacityOf(const PipelineSettings& settings) {
    // For example, maxTriangles of 5,000,000,000 gives 2,147,483,647. A maxTriangles of 0 gives 0,
    // and then submitNode files nothing.
    return std::min<std::uint64_t>(settings.maxTriangles, 0x7FFFFFFFu);
}

// Rejects a face only when every corner lies past the same screen edge. A face with all screenX
// below 0 leaves `left` false, while a face spanning the screen with no corner inside passes.
// Corners exactly on an edge count as inside.
bool screenTest(const Projection& projection, const ProjectedVertex* const* v, int count) {
    bool left = false, right = false, top = false, bottom = false;
    for (int i = 0; i < count; ++i) {
        left = left || v[i]->screenX >= 0.0f;
        right = right || v[i]->screenX <= projection.width;
        top = top || v[i]->screenY >= 0.0f;
        bottom = bottom || v[i]->screenY <= projection.height;
    }
    return left && right && top && bottom;
}

// Twice the signed screen area, in double. submitNode treats results >= 0 as front-facing, so
// degenerate faces are kept. For example, a=(0,0), b=(1,0), c=(0,1) gives 0·0 − (−1)(−1) = −1,
// which counts as back-facing.
double facing(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c) {
    const double x0 = a.screenX, y0 = a.screenY, x1 = b.screenX, y1 = b.screenY, x2 = c.screenX, y2 = c.screenY;
    return (y0 - y1) * (x0 - x2) - (x0 - x1) * (y0 - y2);
}


}  // namespace

// Maps node bits onto render-flag bits one by one. The environment bit counts only while mapping
// is enabled. Example: 0x800 and 0x8000 each give 0x400, and 0x2000|0x4000 gives 0x300.
std::uint32_t nodeRenderFlags(std::uint32_t nodeFlags, bool environmentMapping) {
    std::uint32_t flags = 0;
    if ((nodeFlags & kEnvironment) && environmentMapping) flags |= 0x40;
    if (nodeFlags & 0x2000) flags |= 0x100;
    if (nodeFlags & 0x4000) flags |= 0x200;
    if (nodeFlags & (0x8000 | 0x800)) flags |= 0x400;
    if (nodeFlags & 0x10000) flags |= 0x800;
    if (nodeFlags & 0x1000) flags |= 0x2000;
    return flags;
}

// A node's `model` picks a scene slot, and its record is found at node − sceneBase[scene] within
// that slot's model. For example, sceneBase[2] = 100 puts node 103 on record 3 of models[2]. Any
// index out of range gives both pointers null.
NodeModel nodeModel(const game::SceneNodeTree& tree, int node) {
    if (!tree.validNode(node)) return {};
    const std::int32_t scene = tree.nodes[static_cast<std::size_t>(node)].model;
    if (scene < 0 || static_cast<std::size_t>(scene) >= tree.models.size() ||
        static_cast<std::size_t>(scene) >= tree.sceneBase.size())
        return {};
    const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(scene)].get();
    if (model == nullptr) return {};
    const std::int64_t index = static_cast<std::int64_t>(node) - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (index < 0 || static_cast<std::uint64_t>(index) >= model->nodes.size()) return {};
    return {model, &model->nodes[static_cast<std::size_t>(index)]};
}

// A non-empty per-node morph list replaces the model's run. Otherwise the run is cut to the
// model's end: firstVertex 90 with vertexCount 20 in a 100-vertex model yields 10 vertices.
std::span<const formats::Vertex> nodeVertices(const game::SceneNodeTree& tree, int node, const NodeModel& model) {
    if (!tree.validNode(node) || model.record == nullptr) return {};
    const auto& own = tree.nodes[static_cast<std::size_t>(node)].morphVertices;
    if (own && !own->empty()) return {own->data(), own->size()};
    const std::uint64_t first = model.record->firstVertex;
    const std::uint64_t size = model.model->vertices.size();
    if (first >= size) return {};
    const std::uint64_t count = std::min<std::uint64_t>(model.record->vertexCount, size - first);
    return {model.model->vertices.data() + first, static_cast<std::size_t>(count)};
}

// The projection must be set up before the frustum, which is computed from it. A bucket head of -1
// marks an empty bucket.
SceneRasterList::SceneRasterList(const SceneView& v, const PipelineSettings& s)
    : view(v),
      settings(s),
      projection(setupCameraProjection(v)),
      frustum(computeFrustum(v, projection)),
      bucketHeads(kBucketCount, -1) {
    // Room for a full pass up front: growing would copy every queued triangle again, and
    // pages that are never written are never touched.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(capacityOf(settings), 1u << 15));
    // The reserve is capped at 32,768 entries: maxTriangles 1000 reserves 1000, and 0 reserves
    // nothing.
    triangles.reserve(room);
    vertices.reserve(room);
}

// Mirrors the constructor field by field. clear and assign keep capacity, and the private working
// lists (node states, root scratch) are left as they are, so their storage carries over to the new
// pass.
void SceneRasterList::restart(const SceneView& v, const PipelineSettings& s) {
    roots.clear();
    stats = {};
    view = v;
    settings = s;
    projection = setupCameraProjection(v);
    frustum = computeFrustum(v, projection);
    triangles.clear();
    vertices.clear();
    bucketHeads.assign(kBucketCount, -1);
    lightSets.clear();
    lights.clear();
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(capacityOf(settings), 1u << 15));
    triangles.reserve(room);
    vertices.reserve(room);
}

// Moves the list's node states and light vectors into `context` for one submission. The destructor
// moves them back, which happens on every return path of the submitting method.
class SceneRasterList::LentContext {
public:
    LentContext(SceneRasterList& list, game::SceneNodeTree& tree, int scene, const MaterialSource& materials)
        : list_(list) {
        context.tree = &tree;
        context.scene = scene;
        context.materials = &materials;
        // One state per node of the whole tree, each as a fresh one; the states past the
        // tree's nodes (kept from a larger tree) are never read, as no node reaches them.
        context.nodes = std::move(list.nodeStates_);
        context.lights = std::move(list.contextLights_);
        context.lightBounds = std::move(list.contextLightBounds_);
        // The lights are emptied per submission but keep their capacity. initLights refills them
        // afterwards.
        context.lights.clear();
        context.lightBounds.clear();
        // This only ever grows, so a smaller tree reuses the front of a larger one's states.
        if (context.nodes.size() < tree.nodes.size()) context.nodes.resize(tree.nodes.size());
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            Context::NodeState& state = context.nodes[i];
            state.viewMatrix = game::kIdentity3;
            state.viewPosition = {};
            state.vertices.clear();
            // Resetting `projected` means a node not projected in this submission reads as
            // unprojected when a child with kNeedsProjectedParent checks it.
            state.projected = 0;
        }
    }
    ~LentContext() {
        list_.nodeStates_ = std::move(context.nodes);
        list_.contextLights_ = std::move(context.lights);
        list_.contextLightBounds_ = std::move(context.lightBounds);
    }
    LentContext(const LentContext&) = delete;
    LentContext& operator=(const LentContext&) = delete;

    Context context;

private:
    SceneRasterList& list_;
};

// Scans all kBucketCount heads and returns the used keys in ascending order.
std::vector<std::uint32_t> SceneRasterList::usedBuckets() const {
    std::vector<std::uint32_t> keys;
    for (std::size_t k = 0; k < kBucketCount; ++k)
        if (bucketHeads[k] >= 0) keys.push_back(static_cast<std::uint32_t>(k));
    return keys;
}

// Follows `next` from the head. fileNew pushes onto the head, so ids come newest first. The walk
// stops at -1 or at an id outside `triangles`.
std::vector<std::int32_t> SceneRasterList::bucket(std::uint32_t key) const {
    std::vector<std::int32_t> ids;
    if (key >= kBucketCount) return ids;
    for (std::int32_t id = bucketHeads[key]; id >= 0 && static_cast<std::size_t>(id) < triangles.size();
         id = triangles[static_cast<std::size_t>(id)].next) {
        ids.push_back(id);
        if (ids.size() > triangles.size()) break;  // a damaged chain cannot loop forever
    }
    return ids;
}

void SceneRasterList::submitScene(game::SceneNodeTree& tree, int scene, const MaterialSource& materials,
                                  int excludedRoot) {
    // An out-of-range scene is ignored without touching the list.
    if (scene < 0 || scene >= tree.sceneCount()) return;
    LentContext lent(*this, tree, scene, materials);
    Context& context = lent.context;
    const auto index = static_cast<std::size_t>(scene);
    // Lights come from the scene's own model when the tree has one for that index, else from null.
    initLights(context, index < tree.models.size() ? tree.models[index].get() : nullptr);
    std::int32_t root = tree.sceneRoots[index];
    // Roots are chained by nextSibling. The visit count, bounded by the node count, ends a chain
    // that loops.
    for (std::size_t visits = 0; tree.validNode(root) && visits < tree.nodes.size(); ++visits) {
        if (root == excludedRoot) {
            // The excluded root is still listed in `roots`, as not drawn, without being culled or
            // submitted.
            roots.push_back({root, false});
        } else {
            cullRoot(context, root);
        }
        root = tree.nodes[static_cast<std::size_t>(root)].nextSibling;
    }
}

void SceneRasterList::submitScene(game::SceneNodeTree& tree, int scene, const formats::ThreeDoModel& model,
                                  std::span<const std::uint16_t> pages) {
    const formats::ThreeDoModel* sceneModel = nullptr;
    if (scene >= 0 && static_cast<std::size_t>(scene) < tree.models.size())
        sceneModel = tree.models[static_cast<std::size_t>(scene)].get();
    // Only `model` and the scene's own model get `pages`. Every other model gets empty materials,
    // so its faces take page 0 or kUntexturedPage in submitNode. The span is captured by value and
    // is used only during this call.
    const MaterialSource source = [&model, sceneModel, pages](const formats::ThreeDoModel& m) {
        if (&m == &model || &m == sceneModel) return ModelMaterials{pages.data(), pages.size(), nullptr};
        return ModelMaterials{};
    };
    submitScene(tree, scene, source, -1);
}

void SceneRasterList::submitSceneRoot(game::SceneNodeTree& tree, int scene, int root,
                                      const MaterialSource& materials) {
    // Like submitScene but for one root, which still passes through cullRoot's tests.
    if (scene < 0 || scene >= tree.sceneCount() || !tree.validNode(root)) return;
    LentContext lent(*this, tree, scene, materials);
    Context& context = lent.context;
    const auto index = static_cast<std::size_t>(scene);
    initLights(context, index < tree.models.size() ? tree.models[index].get() : nullptr);
    cullRoot(context, root);
}

// Every root that has a record is listed before any test, so `roots` also holds rejected roots
// with drawn false.
void SceneRasterList::cullRoot(Context& context, int root) {
    game::SceneNodeTree& tree = *context.tree;
    const NodeModel nm = nodeModel(tree, root);
    if (nm.record == nullptr) return;
    ++stats.rootsConsidered;
    roots.push_back({root, false});
    const game::SceneNode& node = tree.nodes[static_cast<std::size_t>(root)];
    // Roots flagged kSkippedRoot stay listed but are never drawn.
    if (node.flags & kSkippedRoot) return;
    const formats::BoundingSphere sphere = nm.record->boundingSphere();
    const float r = sphere.radius;
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = static_cast<double>(node.worldPosition[k]) - projection.eye[k];
        d2 += d * d;
    }
    // Passes when squared eye distance < (r + far)². For example, r 10, far 1000 and distance 1005
    // gives 1,010,025 < 1,020,100. A NaN distance fails because of the negated comparison.
    const double reach = static_cast<double>(r) + view.farPlane;
    if (!(d2 < reach * reach)) return;
    std::array<float, 3> centre = node.worldPosition;
    // The sphere's centre offset is added only when the root has no children. Roots with children
    // are tested at their world position.
    if (!tree.validNode(node.firstChild))
        for (int k = 0; k < 3; ++k) centre[k] += sphere.centre[k];
    if (outsideFrustum(frustum, centre[0], centre[1], centre[2], r)) return;
    ++stats.rootsDrawn;
    submitRoot(context, root, r);
    // `drawn` reflects only whether the root node itself was projected, not its children.
    roots.back().drawn = context.nodes[static_cast<std::size_t>(root)].projected != 0;
}

// Uses the same distance and frustum test as cullRoot, but at the instance's position with no
// sphere offset. It then picks a level of detail, poses the subtree from the animation, places the
// chosen root and submits it. The instance is not added to `roots`. Its pose is written into the
// shared tree nodes, so an instance must be submitted before another reuses those nodes.
bool SceneRasterList::submitInstance(const ObjectInstance& instance, const MaterialSource& materials) {
    game::SceneNodeTree* tree = instance.tree;
    if (tree == nullptr || !tree->validNode(instance.rootNode)) return false;
    const NodeModel rootModel = nodeModel(*tree, instance.rootNode);
    if (rootModel.record == nullptr) return false;
    ++stats.rootsConsidered;
    const float r = rootModel.record->boundingSphere().radius;
    const auto& p = instance.position;
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = static_cast<double>(p[k]) - projection.eye[k];
        d2 += d * d;
    }
    const double reach = static_cast<double>(r) + view.farPlane;
    if (!(d2 < reach * reach)) return false;
    if (outsideFrustum(frustum, p[0], p[1], p[2], r)) return false;
    ++stats.rootsDrawn;

    std::int32_t chosen = instance.rootNode;
    std::uint64_t trackOffset = 0;
    if (instance.lods != nullptr && instance.lodCount > 0) {
        std::uint64_t subtree = 0;
        // The root subtree's node count sets the track offset: level L looks up trackId − L ×
        // count.
        tree->walkSubtree(instance.rootNode, [&](std::int32_t) { ++subtree; });
        std::size_t level = 0;
        if (instance.lodScale > 0.0f) {
            const auto& cam = projection.camera;
            // h is the view depth of the position: the third camera column dotted with it, plus
            // the translation's depth.
            const double h = static_cast<double>(p[0]) * cam[2] + static_cast<double>(p[1]) * cam[5] +
                             static_cast<double>(p[2]) * cam[8] + projection.translation[2];
            const std::int64_t last = static_cast<std::int64_t>(instance.lodCount) - 1;
            const std::int64_t start =
                instance.lodBias > 0 ? 0 : std::min<std::int64_t>(1 - static_cast<std::int64_t>(instance.lodBias), last);
            level = static_cast<std::size_t>(last);
            // The first level whose distance × scale exceeds h wins, otherwise the last. Example:
            // distances 10, 20, 40, scale 1, h 25 and bias 1 pick level 2. A lodScale ≤ 0 keeps
            // level 0.
            for (std::int64_t i = start; i <= last; ++i) {
                if (static_cast<double>(instance.lods[i].distance * instance.lodScale) > h) {
                    level = static_cast<std::size_t>(i);
                    break;
                }
            }
        }
        const std::uint32_t node = instance.lods[level].node;
        // A level node that does not fit int32 or is invalid rejects the whole instance.
        if (node > 0x7FFFFFFFu || !tree->validNode(static_cast<std::int32_t>(node))) return false;
        chosen = static_cast<std::int32_t>(node);
        trackOffset = level * subtree;
    }

    if (instance.animation != nullptr) {
        // The frame is truncated and negatives become 0. The key is capped at the last one, so
        // frame 7.9 with five keys uses key 4.
        const std::int32_t frame = std::max(truncToI32(instance.animationFrame), 0);
        tree->walkSubtree(chosen, [&](std::int32_t index) {
            game::SceneNode& node = tree->nodes[static_cast<std::size_t>(index)];
            // Every node of the subtree is reset to identity first, so nodes without a track lose
            // any earlier pose.
            node.rotation = game::kIdentity3;
            const NodeModel nm = nodeModel(*tree, index);
            if (nm.record == nullptr) return;
            const std::int64_t track = static_cast<std::int64_t>(nm.record->trackId()) -
                                       static_cast<std::int64_t>(std::min<std::uint64_t>(trackOffset, 0xFFFFFFFFu));
            if (track < 0) return;
            const formats::AnimTrack* found = instance.animation->findTrack(static_cast<std::uint32_t>(track));
            if (found == nullptr || found->rotationKeys.empty()) return;
            const std::size_t key = std::min<std::size_t>(static_cast<std::size_t>(frame), found->rotationKeys.size() - 1);
            node.rotation = game::quaternionToMatrix(found->rotationKeys[key]);
        });
    }

    game::SceneNode& root = tree->nodes[static_cast<std::size_t>(chosen)];
    root.worldPosition = instance.position;
    // With no rotation given, the chosen root keeps whatever partMatrix and hasPartMatrix it
    // already had.
    if (instance.rotation != nullptr) {
        root.partMatrix = *instance.rotation;
        root.hasPartMatrix = true;
    }
    root.objectLighting = instance.lit != 0;

    // The context is lent only after the tree edits, since projection reads the posed rotations
    // and position.
    LentContext lent(*this, *tree, static_cast<std::int32_t>(instance.sceneIndex), materials);
    Context& context = lent.context;
    context.fadeKey = static_cast<std::int32_t>(instance.fadeKey);
    context.instance = true;
    initLights(context, instance.lightsModel);
    submitRoot(context, chosen, r);
    return true;
}

// Works in three stages over one node list: view transforms, projection and optional lighting,
// then filing. All nodes must be projected before any are filed, because faces may take corners
// from their parent's vertices.
void SceneRasterList::submitRoot(Context& context, int root, float radius) {
    game::SceneNodeTree& tree = *context.tree;
    std::vector<int>& nodes = rootNodes_;
    nodes.clear();
    // The transform loop reads each parent's state from earlier in the same loop, so it needs the
    // walk to list a parent before its children.
    tree.walkSubtree(root, [&](std::int32_t index) { nodes.push_back(index); });

    for (const int index : nodes) {
        game::SceneNode& node = tree.nodes[static_cast<std::size_t>(index)];
        Context::NodeState& state = context.nodes[static_cast<std::size_t>(index)];
        std::array<float, 9> rotation = node.rotation;
        // The part matrix is multiplied after the node's own rotation.
        if (node.hasPartMatrix) rotation = game::multiply(rotation, node.partMatrix);
        if (!tree.validNode(node.parent)) {
            const std::array<float, 3> p = game::transform(node.worldPosition, projection.camera);
            for (int k = 0; k < 3; ++k) state.viewPosition[k] = p[k] + projection.translation[k];
            state.viewMatrix = game::multiply(rotation, projection.camera);
        } else {
            const game::SceneNode& parent = tree.nodes[static_cast<std::size_t>(node.parent)];
            const Context::NodeState& parentState = context.nodes[static_cast<std::size_t>(node.parent)];
            // World positions of children are rewritten as the parent's plus the unrotated offset.
            // The view position instead rotates the offset through the parent's view matrix.
            for (int k = 0; k < 3; ++k) node.worldPosition[k] = parent.worldPosition[k] + node.localOffset[k];
            const std::array<float, 3> p = game::transform(node.localOffset, parentState.viewMatrix);
            for (int k = 0; k < 3; ++k) state.viewPosition[k] = p[k] + parentState.viewPosition[k];
            state.viewMatrix = game::multiply(rotation, parentState.viewMatrix);
        }
    }

    // Lighting needs both the root's objectLighting and the pass's vertexLighting.
    const bool lit = tree.nodes[static_cast<std::size_t>(root)].objectLighting && settings.vertexLighting != 0;
    for (const int index : nodes) projectNode(context, index, lit);

    if (lit) {
        ++stats.rootsLit;
        lightRoot(context, root, radius, nodes);
    }

    for (const int index : nodes) {
        // A node is filed only when it has no kNotSubmitted bit and was projected.
        if ((tree.nodes[static_cast<std::size_t>(index)].flags & kNotSubmitted) == 0 &&
            context.nodes[static_cast<std::size_t>(index)].projected)
            submitNode(context, index);
    }
}

void SceneRasterList::projectNode(Context& context, int node, bool lit) {
    game::SceneNodeTree& tree = *context.tree;
    if (!tree.validNode(node) || static_cast<std::size_t>(node) >= context.nodes.size()) return;
    Context::NodeState& state = context.nodes[static_cast<std::size_t>(node)];
    // Cleared first, so a hidden node or one without vertices stays unprojected. That hides its
    // faces and those of children flagged kNeedsProjectedParent.
    state.projected = 0;
    const NodeModel nm = nodeModel(tree, node);
    const game::SceneNode& sceneNode = tree.nodes[static_cast<std::size_t>(node)];
    if (nm.record == nullptr || (sceneNode.flags & kHidden) || nm.record->vertexCount < 1) return;
    state.projected = 1;
    VertexProjectionParams params;
    params.viewMatrix = state.viewMatrix;
    params.viewPosition = state.viewPosition;
    params.scale = sceneNode.scale;
    params.lit = lit ? 1 : 0;
    // Animated colour applies only to unlit nodes.
    params.animatedColour = ((sceneNode.flags & kAnimatedColour) && !lit) ? 1 : 0;
    params.environment = ((sceneNode.flags & kEnvironment) && settings.environmentMapping) ? 1 : 0;
    params.firstVertex = nm.record->firstVertex;
    projectVertices(projection, settings, params, nodeVertices(tree, node, nm), state.vertices);
}

void SceneRasterList::submitNode(Context& context, int node) {
    game::SceneNodeTree& tree = *context.tree;
    const NodeModel nm = nodeModel(tree, node);
    // Files the node's triangles and then its quads. Both loops stop once the list reaches
    // capacity.
    if (nm.record == nullptr) return;
    const formats::ThreeDoModel& model = *nm.model;
    const formats::Node& record = *nm.record;
    // An empty source is a pass without textures, not a fault that ends the program.
    const ModelMaterials materials =
        (context.materials != nullptr && *context.materials) ? (*context.materials)(model) : ModelMaterials{};
    // A null page array counts as zero pages, whatever `count` says.
    const std::size_t pageCount = materials.pages != nullptr ? materials.count : 0;

    const game::SceneNode& sceneNode = tree.nodes[static_cast<std::size_t>(node)];
    std::int32_t p = sceneNode.parent;
    // A hidden parent is skipped once, to the grandparent, so parent-referencing corners read the
    // grandparent's vertices. Only one level is skipped.
    if (tree.validNode(p) && (tree.nodes[static_cast<std::size_t>(p)].flags & kHidden))
        p = tree.nodes[static_cast<std::size_t>(p)].parent;
    if (!tree.validNode(p)) p = -1;
    if ((sceneNode.flags & kNeedsProjectedParent) && p >= 0 && !context.nodes[static_cast<std::size_t>(p)].projected)
        return;

    const std::uint64_t capacity = capacityOf(settings);
    if (triangles.size() >= capacity) return;
    ++stats.nodesSubmitted;
    const std::uint32_t flags = sceneNode.flags;
    context.nodeFlags = flags;
    context.baseFlags = nodeRenderFlags(flags, settings.environmentMapping != 0);
    const bool environment = (flags & kEnvironment) != 0;
    const bool twoSided = (flags & kTwoSided) != 0;

    // A template carrying alpha, page and node into clipTriangle. The alpha is truncated: opacity
    // 0.5 gives 127.
    QueuedTriangle model_{};
    model_.alpha = truncToI32(record.opacity * 255.0f);
    model_.node = node;

    std::vector<ProjectedVertex>& own = context.nodes[static_cast<std::size_t>(node)].vertices;
    std::vector<ProjectedVertex>* parentVertices =
        p >= 0 ? &context.nodes[static_cast<std::size_t>(p)].vertices : nullptr;
    // Bit 15 picks the parent's vertices and the low 15 bits index them, so 0x8003 is the parent's
    // vertex 3 and 0x0003 is the node's own vertex 3. A null result drops the face.
    const auto resolve = [&](std::uint16_t reference) -> ProjectedVertex* {
        std::vector<ProjectedVertex>* list = (reference & 0x8000u) ? parentVertices : &own;
        const std::size_t index = reference & 0x7FFFu;
        if (list == nullptr || index >= list->size()) return nullptr;
        return &(*list)[index];
    };
    const auto pageOf = [&](std::uint32_t m) -> std::uint16_t {
        // This material index gives page 0. An index within the pages gives its page, and anything
        // else gives kUntexturedPage.
        if (m == 0xFFFFFFFFu) return 0;
        if (m < pageCount) return materials.pages[m];
        return kUntexturedPage;
    };
    const auto depthSkip = [&](std::int32_t dmin, std::int32_t dmax) {
        // Skips a face entirely beyond the far depth (unless kNoFarTest is set) or entirely in
        // front of the near depth.
        return (dmin > projection.farFixed && !(flags & kNoFarTest)) || dmax < projection.nearFixed;
    };
    // The page is ORed into the flags, so the bucket key also separates pages. 0x80 is set when
    // the farthest corner lies before fog start. 0x1000 is set when it lies at or past fog end and
    // 0x800 is clear.
    const auto composeFlags = [&](std::uint16_t page, std::int32_t dmax) {
        std::uint32_t f = context.baseFlags | page;
        if (dmax < projection.fogStartFixed) f |= 0x80u;
        if (dmax >= projection.fogEndFixed && (f & 0x800u) == 0) f |= 0x1000u;
        return f;
    };

    const std::uint64_t triFirst = record.firstTriangle;
    // The sum is taken in 64 bits and the end clamped to the model's faces, so a bad record cannot
    // read past them.
    const std::uint64_t triEnd = std::min<std::uint64_t>(triFirst + record.triangleCount, model.triangles.size());
    for (std::uint64_t ti = triFirst; ti < triEnd; ++ti) {
        const formats::Triangle& tri = model.triangles[static_cast<std::size_t>(ti)];
        ProjectedVertex* v[3] = {resolve(tri.vertices[0]), resolve(tri.vertices[1]), resolve(tri.vertices[2])};
        if (!v[0] || !v[1] || !v[2]) continue;
        ++stats.polygonsConsidered;
        if (!screenTest(projection, v, 3)) continue;
        const std::int32_t dmin = std::min({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed});
        const std::int32_t dmax = std::max({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed});
        if (depthSkip(dmin, dmax)) continue;
        const std::array<std::uint8_t, 6>* uv = &tri.uv;
        // Atlas coordinates replace the face's own when the atlas holds that face index.
        if (materials.atlas != nullptr && ti < materials.atlas->triangles.size())
            uv = &materials.atlas->triangles[static_cast<std::size_t>(ti)];
        float us[3], vs[3];
        for (int k = 0; k < 3; ++k) {
            // Bytes are scaled by 1/256, so 128 gives 0.5 and 255 gives 0.996. Scrolling offsets
            // are then added per axis.
            us[k] = static_cast<float>((*uv)[2 * k]) / 256.0f;
            vs[k] = static_cast<float>((*uv)[2 * k + 1]) / 256.0f;
            if (flags & kScrollU) us[k] += settings.scroll[0];
            if (flags & kScrollV) vs[k] += settings.scroll[1];
        }
        const std::uint16_t page = pageOf(tri.textureIndex);
        // A face crossing the near plane goes to the clipper, which takes its UVs from the
        // vertices. They are written there first, and a vertex shared by several faces holds the
        // last face's values.
        if (dmin < projection.nearFixed) {
            for (int k = 0; k < 3; ++k) {
                v[k]->u = us[k];
                v[k]->v = vs[k];
            }
            model_.page = page;
            clipTriangle(context, model_, v[0], v[1], v[2]);
            continue;
        }
        int order[3] = {0, 1, 2};
        // Back faces are dropped unless two-sided. Swapping corners 0 and 2 reverses the winding.
        // A NaN area counts as back-facing.
        if (!(facing(*v[0], *v[1], *v[2]) >= 0.0)) {
            if (!twoSided) continue;
            std::swap(order[0], order[2]);
        }
        // This returns instead of continuing, so a full list also ends the quad loop.
        if (triangles.size() >= capacity) return;
        QueuedTriangle& t = fileNew(composeFlags(page, dmax));
        for (int k = 0; k < 3; ++k) {
            // vertexIndex queues each projected vertex once, and later faces reuse its index.
            t.vertices[k] = vertexIndex(*v[order[k]]);
            t.u[k] = us[order[k]];
            t.v[k] = vs[order[k]];
        }
        t.environment = environment ? 1 : 0;
        t.alpha = model_.alpha;
        t.page = page;
        t.node = node;
    }

    const std::uint64_t quadFirst = record.firstQuad;
    const std::uint64_t quadEnd = std::min<std::uint64_t>(quadFirst + record.quadCount, model.quads.size());
    for (std::uint64_t qi = quadFirst; qi < quadEnd; ++qi) {
        const formats::Quad& quad = model.quads[static_cast<std::size_t>(qi)];
        ProjectedVertex* v[4] = {resolve(quad.vertices[0]), resolve(quad.vertices[1]), resolve(quad.vertices[2]),
                                 resolve(quad.vertices[3])};
        if (!v[0] || !v[1] || !v[2] || !v[3]) continue;
        ++stats.polygonsConsidered;
        if (!screenTest(projection, v, 4)) continue;
        const std::int32_t dmin = std::min({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed, v[3]->depthFixed});
        const std::int32_t dmax = std::max({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed, v[3]->depthFixed});
        if (depthSkip(dmin, dmax)) continue;
        const std::array<std::uint8_t, 8>* uv = &quad.uv;
        if (materials.atlas != nullptr && qi < materials.atlas->quads.size())
            uv = &materials.atlas->quads[static_cast<std::size_t>(qi)];
        float us[4], vs[4];
        for (int k = 0; k < 4; ++k) {
            us[k] = static_cast<float>((*uv)[2 * k]) / 256.0f;
            vs[k] = static_cast<float>((*uv)[2 * k + 1]) / 256.0f;
            if (flags & kScrollU) us[k] += settings.scroll[0];
            if (flags & kScrollV) vs[k] += settings.scroll[1];
        }
        const std::uint16_t page = pageOf(quad.textureIndex);
        if (dmin < projection.nearFixed) {
            for (int k = 0; k < 4; ++k) {
                v[k]->u = us[k];
                v[k]->v = vs[k];
            }
            model_.page = page;
            // The quad is clipped as the two triangles 0,1,2 and 0,2,3.
            clipTriangle(context, model_, v[0], v[1], v[2]);
            clipTriangle(context, model_, v[0], v[2], v[3]);
            continue;
        }
        int order[4] = {0, 1, 2, 3};
        // The facing of the whole quad is decided from its first three corners.
        if (!(facing(*v[0], *v[1], *v[2]) >= 0.0)) {
            if (!twoSided) continue;
            std::swap(order[0], order[2]);
        }
        // Two more must fit; written as an addition so that a capacity below 2 cannot wrap.
        if (triangles.size() + 2 > capacity) break;
        const std::uint32_t f = composeFlags(page, dmax);
        // With the swapped order {2,1,0,3}, the halves become corners 2,1,0 and 2,0,3.
        static constexpr int kHalves[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& half : kHalves) {
            QueuedTriangle& t = fileNew(f);
            for (int k = 0; k < 3; ++k) {
                const int c = order[half[k]];
                t.vertices[k] = vertexIndex(*v[c]);
                t.u[k] = us[c];
                t.v[k] = vs[c];
            }
            t.environment = environment ? 1 : 0;
            t.alpha = model_.alpha;
            t.page = page;
            t.node = node;
        }
    }
}

}  // namespace velmora::render
