#include "game/characters/character_physics.h"

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"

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

std::array<float, 3> CharacterPhysics::resolveCollisions(Perso& perso) {
    PersoSystem& system = updater.persoSystem;
    const CollisionEntries::Lookup lookup = [this, &system](std::int32_t id, bool dynamic, CollisionEntries::Body& body) {
        if (dynamic) return dynamicBody ? dynamicBody(id, body) : false;
        if (id < 1 || id > kPersoSlotCount) return false;
        const Perso& other = system.persos[static_cast<std::size_t>(id - 1)];
        if (other.model == nullptr || other.rootNode == -1) return false;
        body.radius = system.polygonRadius(id - 1);
        body.orientation = &other.orientation;
        body.model = other.model.get();
        return true;
    };
    std::array<float, 3> push{0.0f, 0.0f, 0.0f};
    system.bodies.resolve(perso.bodyIndex, perso.position, lookup, push);
    return push;
}

// Awaiting the character physics.
void CharacterPhysics::applyCharacterPhysics(Perso&) {}

}  // namespace velmora::game
