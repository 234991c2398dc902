#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "formats/three_do.h"
#include "game/combat/projectile.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

// A private node tree from which the renderer draws projectiles: each model a projectile
// uses is added once as a scene, and each (model, node) pair used is cut loose from its
// model as a root of its own so that exactly that node is drawn.
class ProjectileNodes {
public:
    using ModelNode = std::pair<const formats::ThreeDoModel*, std::int32_t>;
    using ScenePlace = std::pair<std::int32_t, std::int32_t>;  // scene, tree node

    // Models are compared by address; the tree keeps every added model alive, so an address
    // never comes back for another model.
    struct ModelNodeOrder {
        bool operator()(const ModelNode& a, const ModelNode& b) const {
            if (a.first != b.first) return std::less<const formats::ThreeDoModel*>()(a.first, b.first);
            return a.second < b.second;
        }
    };

    SceneNodeTree tree;
    std::map<ModelNode, ScenePlace, ModelNodeOrder> nodeOf;
    std::map<const formats::ThreeDoModel*, std::int32_t, std::less<const formats::ThreeDoModel*>> sceneOf;

    // Places the projectile's node; (-1, -1) when the projectile has nothing to draw.
    ScenePlace prepare(const Projectile& projectile);

private:
    void cutLoose(std::int32_t node);
};

}  // namespace velmora::game
