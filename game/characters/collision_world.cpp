#include "game/characters/collision_world.h"

#include <algorithm>

namespace velmora::game {

// The node and model parts wait for the scene node tree: until then a reference resolves
// to itself alone.
ObjectView CollisionWorld::view(const ObjectRef& ref) const { return ObjectView{ref, nullptr, nullptr, nullptr}; }

void CollisionWorld::removeScene(const SceneNodeTree* tree) {
    trees.erase(std::remove(trees.begin(), trees.end(), tree), trees.end());
}

}  // namespace velmora::game
