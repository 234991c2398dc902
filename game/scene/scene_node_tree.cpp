/*
 * Builds and edits the node hierarchy declared in the header. addScene copies a model's nodes into
 * the shared node list, shifting their model-local links by the scene's base index. add, link and
 * detach splice nodes into and out of root and child lists, and keep each node's scene field in
 * step over its whole subtree. Every structural change clears orderValid, so propagatePositions
 * rebuilds its cached pre-order of scene 0. Positions take two passes: propagatePositions adds
 * local offsets down scene 0 for translation-only world positions, and applyTransforms composes
 * rotations over a subtree into transformedPosition and worldRotation.
 */
#include "game/scene/scene_node_tree.h"

#include <limits>
#include <utility>

namespace velmora::game {

namespace {

// A link of a model node as a tree index: kept only when it names a node of that model.
std::int32_t modelLink(std::int32_t index, std::size_t count, std::size_t base) {
    // Model links are local to the model. A link to index 2 of a model placed at base 10 becomes
    // 12. A negative or out-of-range link (index 5 with count 5) becomes -1 instead of pointing
    // into another scene's nodes.
    if (index < 0 || static_cast<std::size_t>(index) >= count) return -1;
    return static_cast<std::int32_t>(base + static_cast<std::size_t>(index));
}

}  // namespace

SceneNodeTree::SceneNodeTree(std::shared_ptr<const formats::ThreeDoModel> model) {
    addScene(std::move(model));
}

// The model is copied into a new shared object, so the tree never refers to the caller's instance.
SceneNodeTree::SceneNodeTree(const formats::ThreeDoModel& model)
    : SceneNodeTree(std::make_shared<const formats::ThreeDoModel>(model)) {}

std::int32_t SceneNodeTree::addScene(std::shared_ptr<const formats::ThreeDoModel> model) {
    const std::size_t base = nodes.size();
    const auto scene = static_cast<std::int32_t>(sceneRoots.size());
    std::size_t count = model ? model->nodes.size() : 0;
    // Node indices are 32-bit; a model that cannot fit adds an empty scene.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - base) count = 0;

    // Resizing first lets the loop write each node in place; model node j lives at tree index base
    // + j, which is what sceneBase records for the scene.
    nodes.resize(base + count);
    for (std::size_t j = 0; j < count; ++j) {
        const formats::Node& source = model->nodes[j];
        SceneNode& node = nodes[base + j];
        node.name = source.name;
        node.flags = source.drawFlags;
        node.parent = modelLink(source.parent, count, base);
        node.firstChild = modelLink(source.firstChild, count, base);
        node.nextSibling = modelLink(source.nextSibling, count, base);
        // A new scene's nodes start out linked into their own scene, so scene and model agree
        // until link or detach moves them.
        node.scene = scene;
        node.model = scene;
        node.worldPosition = source.position;
        node.localOffset = source.offset;
    }
    // A null model, a top node outside the model, or a model dropped by the size check leaves the
    // scene with no roots (-1).
    sceneRoots.push_back(model ? modelLink(model->topNode, count, base) : -1);
    sceneBase.push_back(static_cast<std::int32_t>(base));
    models.push_back(std::move(model));
    // The node list changed, so the cached scene-0 order must be rebuilt before the next
    // propagation.
    orderValid = false;
    return scene;
}

bool SceneNodeTree::resetScene(std::int32_t scene) {
    if (scene < 0 || scene >= sceneCount()) return false;
    const auto& model = models[static_cast<std::size_t>(scene)];
    const auto base = static_cast<std::size_t>(sceneBase[static_cast<std::size_t>(scene)]);
    // The scene's nodes are those addScene made for it: consecutive, all created in it.
    std::size_t count = 0;
    const std::size_t modelCount = model ? model->nodes.size() : 0;
    while (count < modelCount && base + count < nodes.size() && nodes[base + count].model == scene) ++count;
    const auto inScene = [&](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) >= base && static_cast<std::size_t>(index) < base + count;
    };

    // Out of any foreign list: a root list, or the children of a node of another scene.
    for (std::size_t j = 0; j < count; ++j) {
        const SceneNode& node = nodes[base + j];
        // A root of the scene itself has parent -1, which lies outside the range, so it is
        // detached too; this empties the scene's root list before it is rebuilt.
        if (node.scene != -1 && !inScene(node.parent)) detach(static_cast<std::int32_t>(base + j));
    }
    // Foreign nodes under the scene's nodes, or among its roots, lose that link.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (inScene(index)) continue;
        SceneNode& node = nodes[i];
        // A foreign node qualifies if it hangs under one of the scene's nodes or sits in this
        // scene's root list. It becomes a detached root, and markScene clears scene on its whole
        // subtree, which stays attached below it.
        if (inScene(node.parent) || (node.parent == -1 && node.scene == scene)) {
            node.parent = -1;
            node.nextSibling = -1;
            markScene(index, -1);
        }
    }

    for (std::size_t j = 0; j < count; ++j) {
        const formats::Node& source = model->nodes[j];
        // A default-constructed node drops everything set since loading: rotation, scale, part
        // matrix, morph vertices and object lighting all return to their defaults.
        SceneNode fresh;
        fresh.name = source.name;
        fresh.flags = source.drawFlags;
        fresh.parent = modelLink(source.parent, count, base);
        fresh.firstChild = modelLink(source.firstChild, count, base);
        fresh.nextSibling = modelLink(source.nextSibling, count, base);
        fresh.scene = scene;
        fresh.model = scene;
        fresh.worldPosition = source.position;
        fresh.localOffset = source.offset;
        nodes[base + j] = std::move(fresh);
    }
    sceneRoots[static_cast<std::size_t>(scene)] = model ? modelLink(model->topNode, count, base) : -1;
    orderValid = false;
    // Unlike addScene, this marks positions dirty, so the next propagatePositions call does its
    // pass again.
    positionsDirty = true;
    return true;
}

std::int32_t SceneNodeTree::add(std::string name, std::int32_t parent) {
    // The first node added to an empty tree creates scene 0 with no model and base 0, so that
    // sceneRoots[0] exists to take the node as a root.
    if (sceneRoots.empty()) {
        sceneRoots.push_back(-1);
        sceneBase.push_back(0);
        models.emplace_back();
    }
    // An invalid parent makes the node a root of scene 0.
    if (!validNode(parent)) parent = -1;
    const auto index = static_cast<std::int32_t>(nodes.size());

    SceneNode node;
    node.name = std::move(name);
    node.parent = parent;
    node.scene = 0;
    node.model = 0;

    // Appended at the end of the list it joins.
    std::int32_t& head = parent < 0 ? sceneRoots[0] : nodes[static_cast<std::size_t>(parent)].firstChild;
    if (!validNode(head)) {
        head = index;
    } else {
        std::int32_t last = head;
        // The walk to the last sibling is capped at the node count, so a looped sibling chain ends
        // instead of spinning.
        for (std::size_t steps = 0; steps < nodes.size(); ++steps) {
            const std::int32_t next = nodes[static_cast<std::size_t>(last)].nextSibling;
            if (!validNode(next)) break;
            last = next;
        }
        nodes[static_cast<std::size_t>(last)].nextSibling = index;
    }
    // push_back comes last because it may reallocate nodes, and head can be a reference into a
    // node's firstChild.
    nodes.push_back(std::move(node));
    orderValid = false;
    return index;
}

bool SceneNodeTree::link(std::int32_t node, std::int32_t scene, std::int32_t parent) {
    if (!validNode(node)) return false;
    SceneNode& n = nodes[static_cast<std::size_t>(node)];
    // A negative scene means the node's creation scene; hiding an object uses this to send it back
    // into its own model's root list.
    if (scene < 0) scene = n.model;
    if (scene < 0 || scene >= sceneCount()) return false;
    // Only a fully detached node can be linked. A node still in any list, or still marked with a
    // scene, is refused, so callers detach first.
    if (n.parent != -1 || n.nextSibling != -1 || n.scene != -1) return false;
    // The parent is only range-checked, and the node's subtree takes the scene passed in.
    if (parent >= 0 && !validNode(parent)) return false;

    // Linked nodes go to the front of the list, whereas add appends.
    if (parent < 0) {
        std::int32_t& head = sceneRoots[static_cast<std::size_t>(scene)];
        n.nextSibling = head;
        head = node;
    } else {
        SceneNode& p = nodes[static_cast<std::size_t>(parent)];
        n.parent = parent;
        n.nextSibling = p.firstChild;
        p.firstChild = node;
    }
    markScene(node, scene);
    orderValid = false;
    positionsDirty = true;
    return true;
}

void SceneNodeTree::detach(std::int32_t node) {
    if (!validNode(node)) return;
    SceneNode& n = nodes[static_cast<std::size_t>(node)];
    // An already detached node is left alone, so detaching twice has no effect.
    if (n.scene == -1) return;

    std::int32_t* head = nullptr;
    // A node with a valid parent is looked for in that parent's child list; otherwise it is looked
    // for in the root list of the scene it is marked with.
    if (validNode(n.parent)) {
        head = &nodes[static_cast<std::size_t>(n.parent)].firstChild;
    } else if (n.scene >= 0 && n.scene < sceneCount()) {
        head = &sceneRoots[static_cast<std::size_t>(n.scene)];
    }
    if (head) {
        std::int32_t previous = -1;
        std::int32_t current = *head;
        for (std::size_t steps = 0; steps < nodes.size() && validNode(current); ++steps) {
            if (current == node) {
                if (previous < 0) {
                    *head = n.nextSibling;
                } else {
                    nodes[static_cast<std::size_t>(previous)].nextSibling = n.nextSibling;
                }
                break;
            }
            previous = current;
            current = nodes[static_cast<std::size_t>(current)].nextSibling;
        }
    }
    // Links and scene marks are cleared even when the node was not found in the list, so it always
    // ends up detached. Its children stay attached and are marked -1 along with it.
    n.parent = -1;
    n.nextSibling = -1;
    markScene(node, -1);
    orderValid = false;
    positionsDirty = true;
}

void SceneNodeTree::markScene(std::int32_t start, std::int32_t scene) {
    // The walk only reads links, so marking the scene field on the way is safe.
    walkSubtree(start, [this, scene](std::int32_t index) { nodes[static_cast<std::size_t>(index)].scene = scene; });
}

std::int32_t SceneNodeTree::find(std::string_view name, std::int32_t scene) const {
    std::int32_t found = -1;
    walkScene(scene, [&](std::int32_t index) {
        // Later matches overwrite earlier ones, so with duplicate names the last one in pre-order
        // wins. An invalid scene or an empty root list yields -1.
        if (nodes[static_cast<std::size_t>(index)].name == name) found = index;
    });
    return found;
}

std::int32_t SceneNodeTree::findSubstring(std::int32_t start, std::string_view text) const {
    std::int32_t found = -1;
    walkSubtree(start, [&](std::int32_t index) {
        // An empty text is found in every name, so it returns the last node of the subtree.
        if (std::string_view(nodes[static_cast<std::size_t>(index)].name).find(text) != std::string_view::npos) {
            found = index;
        }
    });
    return found;
}

void SceneNodeTree::setWorldPosition(std::int32_t node, const std::array<float, 3>& position) {
    if (!validNode(node)) return;
    positionsDirty = true;
    SceneNode& n = nodes[static_cast<std::size_t>(node)];
    // Under a parent, only the offset from the parent's current world position is stored: parent
    // at (10, 0, 5) and position (12, 0, 5) give offset (2, 0, 0). The node's own worldPosition
    // changes only at the next propagatePositions or applyParentTransform.
    if (validNode(n.parent)) {
        const std::array<float, 3>& origin = nodes[static_cast<std::size_t>(n.parent)].worldPosition;
        n.localOffset = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
    } else {
        n.worldPosition = position;
    }
}

void SceneNodeTree::setRotation(std::int32_t node, const std::array<float, 9>& matrix) {
    if (!validNode(node)) return;
    SceneNode& n = nodes[static_cast<std::size_t>(node)];
    n.rotation = matrix;
    // Positions are not marked dirty here or in resetTransform, since rotation does not enter the
    // translation-only world positions.
    n.flags |= SceneNode::kFlagRotated;
}

bool SceneNodeTree::resetTransform(std::int32_t node, std::int32_t mode) {
    const auto reset = [this](std::int32_t index) {
        SceneNode& n = nodes[static_cast<std::size_t>(index)];
        // partMatrix is left as it is, so placement angles or a posed part survive the reset.
        n.rotation = kIdentity3;
        n.flags &= ~SceneNode::kFlagRotated;
    };
    // A mode-4 call on an invalid node, like a mode-8 call, still returns true; only the mode
    // decides the result.
    if (mode == 4) {
        if (validNode(node)) reset(node);
        return true;
    }
    if (mode == 8) {
        walkSubtree(node, reset);
        return true;
    }
    return false;
}

bool SceneNodeTree::setScale(std::int32_t node, char axis, float value, std::int32_t mode) {
    // The comparison is case-sensitive, so 'x' sets the third factor.
    const std::size_t component = axis == 'X' ? 0 : axis == 'Y' ? 1 : 2;
    const auto set = [this, component, value](std::int32_t index) {
        nodes[static_cast<std::size_t>(index)].scale[component] = value;
    };
    if (mode == 4) {
        if (validNode(node)) set(node);
        return true;
    }
    if (mode == 8) {
        walkSubtree(node, set);
        return true;
    }
    return false;
}

void SceneNodeTree::propagatePositions() {
    if (!positionsDirty) return;
    positionsDirty = false;
    if (!orderValid) {
        // clear() keeps the capacity, so a rebuild allocates only when the tree has grown.
        propagationOrder.clear();
        propagationOrder.reserve(nodes.size());
        // Only scene 0's hierarchy is ordered; nodes of other scenes keep their world positions
        // until they are linked under scene 0.
        walkScene(0, [this](std::int32_t index) { propagationOrder.push_back(index); });
        orderValid = true;
    }
    // Pre-order puts each parent before its children, so a chain resolves in one pass. A root at
    // (100, 0, 0), a child offset (0, 10, 0) and a grandchild offset (5, 0, 0) give (100, 10, 0)
    // and then (105, 10, 0). Roots keep their own world position.
    for (const std::int32_t index : propagationOrder) {
        SceneNode& n = nodes[static_cast<std::size_t>(index)];
        if (!validNode(n.parent)) continue;
        const std::array<float, 3>& origin = nodes[static_cast<std::size_t>(n.parent)].worldPosition;
        n.worldPosition = {origin[0] + n.localOffset[0], origin[1] + n.localOffset[1], origin[2] + n.localOffset[2]};
    }
}

void SceneNodeTree::applyParentTransform(std::int32_t node) {
    if (!validNode(node)) return;
    SceneNode& n = nodes[static_cast<std::size_t>(node)];
    // A part matrix (placement angles or a pose) applies on top of the local rotation.
    const std::array<float, 9> local = n.hasPartMatrix ? multiply(n.rotation, n.partMatrix) : n.rotation;
    if (validNode(n.parent)) {
        const SceneNode& p = nodes[static_cast<std::size_t>(n.parent)];
        // worldPosition stays translation-only, as in propagatePositions. transformedPosition
        // instead rotates the offset by the parent's world rotation and adds the result to the
        // parent's transformed position.
        n.worldPosition = {p.worldPosition[0] + n.localOffset[0], p.worldPosition[1] + n.localOffset[1],
                           p.worldPosition[2] + n.localOffset[2]};
        const std::array<float, 3> turned = transform(n.localOffset, p.worldRotation);
        n.transformedPosition = {p.transformedPosition[0] + turned[0], p.transformedPosition[1] + turned[1],
                                 p.transformedPosition[2] + turned[2]};
        n.worldRotation = multiply(local, p.worldRotation);
    } else {
        // A root has no frame to inherit, so its rotated and unrotated positions coincide.
        n.transformedPosition = n.worldPosition;
        n.worldRotation = local;
    }
}

void SceneNodeTree::applyTransforms(std::int32_t start) {
    // Parents are visited before children, so each node reads parent values computed in this same
    // call; the start node itself uses whatever its parent last stored.
    walkSubtree(start, [this](std::int32_t index) { applyParentTransform(index); });
}

}  // namespace velmora::game
