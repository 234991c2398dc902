#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/scene/asset_sources.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

// The sky of the loaded areas: a model of MESHES/MISC, blown up and kept centred on the
// camera horizontally at the height it was loaded with.
class SkyMesh {
public:
    static constexpr std::int64_t kUnplaced = -2;  // after a load and after a release
    static constexpr std::int64_t kHidden = -1;    // switched off in the settings

    SceneNodeTree tree;
    std::int32_t root = -1;  // first root of the tree's scene 0, -1 with no sky
    std::string name;        // as loaded ("<skyName>.3DO"), empty with no sky
    std::int64_t owner = kUnplaced;  // else the area the sky was last placed for

    // False when the model cannot be had or has no root; the caller reports why.
    bool load(MiscMeshSource& source, std::string_view skyName);
    void release();
    // Once per step with the camera's position, the settings' sky switch and the front
    // area of the active chain (-1 when the chain is empty).
    void update(const std::array<float, 3>& camera, bool show, std::int64_t area);
};

}  // namespace velmora::game
