/*
 * Resolves collision references into scene nodes, 3DO nodes and models, and keeps the list of node
 * trees that collision searches. `view` checks each link in turn (node index, model slot, model
 * pointer, local index) and returns at the first failure, so everything after it stays null.
 * `rebuild` refills the list from the graph's active chain.
 */
#include "game/characters/collision_world.h"

#include <algorithm>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

ObjectView CollisionWorld::view(const ObjectRef& ref) const {
    ObjectView result{ref, nullptr, nullptr, nullptr};
    // An index outside the tree names nothing rather than reading past its nodes.
    if (ref.tree == nullptr || !ref.tree->validNode(ref.node)) return result;
    const SceneNodeTree& tree = *ref.tree;
    result.node = &tree.nodes[static_cast<std::size_t>(ref.node)];
    const std::int32_t scene = result.node->model;
    if (scene < 0 || scene >= tree.sceneCount()) return result;
    const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(scene)].get();
    if (model == nullptr) return result;
    // The model node index is the scene node index minus the tree's base for that model, so node
    // 12 with base 10 is model node 2.
    const std::int64_t local = static_cast<std::int64_t>(ref.node) - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (local < 0 || static_cast<std::uint64_t>(local) >= model->nodes.size()) return result;
    result.modelNode = &model->nodes[static_cast<std::size_t>(local)];
    result.model = model;
    return result;
}

void CollisionWorld::removeScene(const SceneNodeTree* tree) {
    trees.erase(std::remove(trees.begin(), trees.end(), tree), trees.end());
}

void CollisionWorld::rebuild(SceneGraph& graph) {
    trees.clear();
    for (const std::uint32_t area : graph.activeChain) {
        const std::int32_t index = graph.findEntry(area);
        // A negative or out-of-range entry index skips that area instead of failing.
        if (index < 0 || static_cast<std::size_t>(index) >= graph.entries.size()) continue;
        SceneGraph::Entry& entry = graph.entries[static_cast<std::size_t>(index)];
        if (entry.state == SceneGraph::kEntryFree || !entry.decorReady) continue;
        trees.push_back(&entry.tree);
    }
}

}  // namespace velmora::game
