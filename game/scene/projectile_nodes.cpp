#include "game/scene/projectile_nodes.h"

namespace velmora::game {

void ProjectileNodes::cutLoose(std::int32_t node) {
    // A node that hangs inside a subtree cut loose earlier carries no scene, and detach
    // leaves such nodes alone: give it its own scene back so that it is unlinked too.
    SceneNode& n = tree.nodes[static_cast<std::size_t>(node)];
    if (n.scene == -1) n.scene = n.model;
    tree.detach(node);
}

ProjectileNodes::ScenePlace ProjectileNodes::prepare(const Projectile& projectile) {
    const formats::ThreeDoModel* model = projectile.model.get();
    if (!model || projectile.node < 0 || static_cast<std::size_t>(projectile.node) >= model->nodes.size()) {
        return {-1, -1};
    }

    ScenePlace place;
    const ModelNode key{model, projectile.node};
    if (const auto found = nodeOf.find(key); found != nodeOf.end()) {
        place = found->second;
    } else {
        std::int32_t scene;
        if (const auto known = sceneOf.find(model); known != sceneOf.end()) {
            scene = known->second;
        } else {
            scene = tree.addScene(projectile.model);
            sceneOf.emplace(model, scene);
        }
        const std::int64_t index =
            static_cast<std::int64_t>(tree.sceneBase[static_cast<std::size_t>(scene)]) + projectile.node;
        if (index > INT32_MAX || !tree.validNode(static_cast<std::int32_t>(index))) return {-1, -1};
        const auto treeNode = static_cast<std::int32_t>(index);

        cutLoose(treeNode);
        // Then every child, so the node stands alone. A child whose own links disagree with
        // the list it sits in is dropped from the list all the same.
        for (std::size_t steps = 0; steps < tree.nodes.size(); ++steps) {
            const std::int32_t child = tree.nodes[static_cast<std::size_t>(treeNode)].firstChild;
            if (!tree.validNode(child)) break;
            const std::int32_t next = tree.nodes[static_cast<std::size_t>(child)].nextSibling;
            cutLoose(child);
            std::int32_t& head = tree.nodes[static_cast<std::size_t>(treeNode)].firstChild;
            if (head == child) head = next;
        }
        tree.nodes[static_cast<std::size_t>(treeNode)].firstChild = -1;
        tree.link(treeNode, scene, -1);

        place = {scene, treeNode};
        nodeOf.emplace(key, place);
    }

    SceneNode& node = tree.nodes[static_cast<std::size_t>(place.second)];
    node.flags = projectile.projectileFlags | SceneNode::kFlagRotated;
    node.worldPosition = projectile.position;
    node.localOffset = {0.0f, 0.0f, 0.0f};
    node.rotation = projectile.orientation;
    node.scale = projectile.nodeScale;
    node.hasPartMatrix = false;
    node.objectLighting = false;
    return place;
}

}  // namespace velmora::game
