#pragma once

#include <array>
#include <cstdint>

#include "game/scene/scene_node_tree.h"
#include "render/inserted_polygons.h"

namespace velmora::game {

class PersoSystem;
class CollisionQueries;

// What the blob-shadow builder reads of the game, filled by the session every drawn frame.
struct CharacterShadowContext {
    PersoSystem* characters = nullptr;
    const CollisionQueries* collision = nullptr;  // finds the ground; null: none found
    SceneNodeTree* shadowTree = nullptr;          // the crowd's shadow mesh
    std::int32_t shadowRoot = -1;
    std::int32_t detailLevel = 0;  // 0..2
    std::uint8_t enabled = 0;
    std::uint8_t playerExcluded = 0;  // the player is not drawn this frame
    std::int32_t focusSlot = -1;      // gets full detail like the player
};

// Lays blob shadows under the attached characters of both scene entries, one set per entry
// slot: a fan of four triangles of the shadow mesh's first quad under a body part, darker
// the closer the part is to the ground. Both sets are emptied first. The sets hold at most
// 2000 points and 1000 polygons between them.
//
// Reads the characters' drawn flags of the previous main pass (only to choose the level of
// detail of characters other than the player): a render result that steers nothing but
// these shadows.
void buildCharacterShadows(const CharacterShadowContext& context, std::array<InsertedPolygons, 2>& sets);

}  // namespace velmora::game
