#include "game/characters/character_physics.h"

namespace velmora::game {

CharacterPhysics::CharacterPhysics(CharacterUpdater& updaterIn, SceneGraph& graphIn, CollisionWorld& worldIn)
    : updater(updaterIn), graph(graphIn), world(worldIn), queries(worldIn) {}

// Awaiting the character collision against scene meshes.
int CharacterPhysics::resolveCharacterCollision(Perso&, const std::array<float, 3>&, std::array<float, 3>&, int, int,
                                                const ObjectRef*) {
    return 0;
}

// Awaiting the character physics.
int CharacterPhysics::moveCharacterWithCollision(Perso&, ObjectRef&, std::array<float, 3>&, std::array<float, 3>&) {
    return 0;
}

// Awaiting the character bodies' resolution.
std::array<float, 3> CharacterPhysics::resolveCollisions(Perso&) { return {0.0f, 0.0f, 0.0f}; }

// Awaiting the character physics.
void CharacterPhysics::applyCharacterPhysics(Perso&) {}

}  // namespace velmora::game
