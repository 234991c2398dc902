#pragma once

#include <cstdint>
#include <vector>

#include "formats/three_do.h"

namespace velmora::game {

class SceneGraph;
class SceneNodeTree;
struct SceneNode;

// One node of one node tree of the collision world: the result of every collision pick.
struct ObjectRef {
    const SceneNodeTree* tree = nullptr;  // null: no object
    std::int32_t node = -1;
    std::int32_t scene = 0;  // 1-based position of the tree in the world's list; 0 none

    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// An ObjectRef resolved to the scene node, the 3DO node it was made from and its model.
struct ObjectView {
    ObjectRef ref;
    const SceneNode* node = nullptr;
    const formats::Node* modelNode = nullptr;
    const formats::ThreeDoModel* model = nullptr;
};

// The node trees of the active scenes that collision searches, in the order of the
// session's active-scene list; only the nodes of each tree's first model collide.
//
// The pointers are not owned: they name the trees of the scene graph's entries, which live
// as long as the graph. A discarded entry's tree must leave the list no later than the
// step in which it is discarded; `rebuild` at the start of every step guarantees that.
class CollisionWorld {
public:
    std::vector<SceneNodeTree*> trees;

    // Never fails; the parts that cannot be resolved are null.
    ObjectView view(const ObjectRef& ref) const;
    // Removes every occurrence of the tree, keeping the order of the rest.
    void removeScene(const SceneNodeTree* tree);
    // Empties the list, then appends the tree of the entry of each area of the graph's
    // active-scene chain, in chain order, when that entry is in use with its decor ready.
    void rebuild(SceneGraph& graph);
};

}  // namespace velmora::game
