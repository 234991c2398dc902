#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rotation.h"
#include "formats/three_do.h"

namespace velmora::game {

// One node of a SceneNodeTree. Links are indices into the tree's node list (-1 for none).
struct SceneNode {
    static constexpr std::uint32_t kFlagRotated = 0x80000;     // a local rotation was set
    static constexpr std::uint32_t kFlagObjectLit = 0x200000;  // goes with objectLighting

    std::string name;  // compared byte for byte
    std::uint32_t flags = 0;
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;  // in the parent's child list or the scene's root list
    std::int32_t scene = -1;        // hierarchy the node is linked into, -1 while detached
    std::int32_t model = -1;        // scene the node was created in; never changes
    std::array<float, 3> worldPosition{};        // by translation only
    std::array<float, 3> localOffset{};          // in the parent's frame
    std::array<float, 3> transformedPosition{};  // through the parents' rotations
    std::array<float, 9> rotation = kIdentity3;  // local, by rows
    std::array<float, 9> worldRotation{};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};  // own geometry only, never inherited
    std::array<float, 9> partMatrix = kIdentity3;  // head aim and poses of body parts
    bool hasPartMatrix = false;
    // Replaces the model node's vertices when drawn (lip sync).
    std::shared_ptr<const std::vector<formats::Vertex>> morphVertices;
    // Root of a placed object or character: its subtree is lit as one object.
    bool objectLighting = false;
};

// The node hierarchy of everything drawn or queried in 3D. Each model added becomes a
// scene: a forest with its own root list. Scene 0 is what is displayed; nodes of other
// scenes are shown by linking them under scene 0.
//
// Every walk follows the index links iteratively and stops after as many visits as there
// are nodes, and every link is range-checked before it is followed, so damaged links can
// neither loop forever nor index outside the node list.
class SceneNodeTree {
public:
    std::vector<SceneNode> nodes;
    std::vector<std::int32_t> sceneRoots;  // first root per scene, -1 when empty
    std::vector<std::int32_t> sceneBase;   // index of each scene's first model node
    std::vector<std::shared_ptr<const formats::ThreeDoModel>> models;  // per scene
    bool positionsDirty = false;
    std::vector<std::int32_t> propagationOrder;  // scene 0 in pre-order
    bool orderValid = false;

    SceneNodeTree() = default;
    explicit SceneNodeTree(std::shared_ptr<const formats::ThreeDoModel> model);
    explicit SceneNodeTree(const formats::ThreeDoModel& model);

    std::int32_t addScene(std::shared_ptr<const formats::ThreeDoModel> model);
    // Gives a scene's nodes back the state addScene gave them, so that a model loaded again
    // can take the place of the earlier copy instead of growing the tree. The scene's nodes
    // leave whatever hierarchy they were linked into, and nodes of other scenes hanging
    // under them are cut loose (detached). False for a scene that does not exist.
    bool resetScene(std::int32_t scene);
    std::int32_t add(std::string name, std::int32_t parent);
    bool link(std::int32_t node, std::int32_t scene, std::int32_t parent);
    void detach(std::int32_t node);

    // The start node and everything below it, parents before children.
    template <typename Visit>
    void walkSubtree(std::int32_t start, Visit&& visit) const {
        walk(start, start, visit);
    }

    // The last node of the scene's hierarchy, in pre-order, whose name is `name`.
    std::int32_t find(std::string_view name, std::int32_t scene) const;
    // The last node of start's subtree, in pre-order, whose name contains `text`.
    std::int32_t findSubstring(std::int32_t start, std::string_view text) const;

    void setWorldPosition(std::int32_t node, const std::array<float, 3>& position);
    void setRotation(std::int32_t node, const std::array<float, 9>& matrix);
    // Mode 4: the node alone; mode 8: its whole subtree; other modes do nothing (false).
    bool resetTransform(std::int32_t node, std::int32_t mode);
    // Axis 'X' and 'Y' name the first two factors, any other character the third.
    bool setScale(std::int32_t node, char axis, float value, std::int32_t mode);

    // Brings the translation-only world positions of scene 0's hierarchy up to date;
    // does nothing unless something moved since the last call.
    void propagatePositions();
    void applyParentTransform(std::int32_t node);
    void applyTransforms(std::int32_t start);

    bool validNode(std::int32_t index) const {
        return index >= 0 && static_cast<std::size_t>(index) < nodes.size();
    }
    std::int32_t sceneCount() const { return static_cast<std::int32_t>(sceneRoots.size()); }

private:
    // Pre-order from `first`; ends when it would leave `stop` (a subtree walk) or, with
    // stop -1, when it climbs past a root without a next sibling (a scene walk).
    template <typename Visit>
    void walk(std::int32_t first, std::int32_t stop, Visit& visit) const {
        if (!validNode(first)) return;
        const std::size_t limit = nodes.size();
        std::size_t visits = 0;
        std::size_t climbs = 0;
        std::int32_t current = first;
        for (;;) {
            visit(current);
            if (++visits >= limit) return;
            const std::int32_t child = nodes[static_cast<std::size_t>(current)].firstChild;
            if (validNode(child)) {
                current = child;
                continue;
            }
            for (;;) {
                if (current == stop) return;
                const SceneNode& node = nodes[static_cast<std::size_t>(current)];
                if (validNode(node.nextSibling)) {
                    current = node.nextSibling;
                    break;
                }
                if (!validNode(node.parent) || ++climbs > limit) return;
                current = node.parent;
            }
        }
    }

    template <typename Visit>
    void walkScene(std::int32_t scene, Visit&& visit) const {
        if (scene < 0 || scene >= sceneCount()) return;
        walk(sceneRoots[static_cast<std::size_t>(scene)], -1, visit);
    }

    void markScene(std::int32_t start, std::int32_t scene);
};

}  // namespace velmora::game
