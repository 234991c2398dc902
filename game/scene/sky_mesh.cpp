/*
 * Loads a named sky model into a private node tree, enlarges and lowers its first root, then each
 * step re-centres it on the camera in X and Z and relinks it. owner records the area it was last
 * placed for, or that it is hidden.
 */
#include "game/scene/sky_mesh.h"

#include <utility>

namespace velmora::game {

bool SkyMesh::load(MiscMeshSource& source, std::string_view skyName) {
    // Asking again for the sky already held keeps it untouched; any other name drops the old sky
    // first.
    if (root >= 0 && name == skyName) return true;
    release();

    auto model = source.miscMesh(skyName);
    if (!model.ok()) return false;
    tree = SceneNodeTree(std::move(model).value());
    owner = kUnplaced;
    // Each failure leaves root at -1 and name empty, so update returns at once until a later load
    // succeeds.
    if (tree.sceneRoots.empty()) {
        root = -1;
        return false;
    }
    root = tree.sceneRoots[0];
    if (!tree.validNode(root)) {
        root = -1;
        return false;
    }

    name = std::string(skyName);
    for (const char axis : {'X', 'Y', 'Z'}) tree.setScale(root, axis, 12.5f, 8);
    SceneNode& node = tree.nodes[static_cast<std::size_t>(root)];
    node.worldPosition[1] -= 2250.0f;
    node.flags = (node.flags & ~0x3000u) | 0x30000u;
    return true;
}

void SkyMesh::release() {
    tree = SceneNodeTree();
    root = -1;
    name.clear();
    owner = kUnplaced;
}

void SkyMesh::update(const std::array<float, 3>& camera, bool show, std::int64_t area) {
    if (!tree.validNode(root)) return;
    if (!show) {
        tree.detach(root);
        owner = kHidden;
        return;
    }
    // Shown but with no front area, the sky stays where it last was.
    if (area < 0) return;
    // The height is read back from the node, so the lowered height kept from loading stays while
    // only X and Z follow the camera.
    const float height = tree.nodes[static_cast<std::size_t>(root)].worldPosition[1];
    tree.setWorldPosition(root, {camera[0], height, camera[2]});
    tree.detach(root);
    tree.link(root, 0, -1);
    owner = area;
}

}  // namespace velmora::game
