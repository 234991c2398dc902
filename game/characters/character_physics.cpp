#include "game/characters/character_physics.h"

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace velmora::game {

CharacterPhysics::CharacterPhysics(CharacterUpdater& updaterIn, SceneGraph& graphIn, CollisionWorld& worldIn)
    : updater(updaterIn), graph(graphIn), world(worldIn), queries(worldIn) {}

int CharacterPhysics::resolveCharacterCollision(Perso& perso, const std::array<float, 3>& displacement,
                                                std::array<float, 3>& push, int type, int mode, const ObjectRef* only) {
    PersoSystem& system = updater.persoSystem;
    CollisionQueries::Actor actor;
    if (perso.entry >= 0 && static_cast<std::size_t>(perso.entry) < graph.entries.size()) {
        actor.ref = ObjectRef{&graph.entries[static_cast<std::size_t>(perso.entry)].tree, perso.rootNode, 0};
    }
    actor.model = perso.model.get();
    const formats::Node* root = world.view(actor.ref).modelNode;
    actor.radius = root != nullptr ? root->boundingSphere().radius : 0.0f;
    actor.orientation = perso.orientation;
    actor.position = perso.position;
    CollisionQueries::Params params;
    params.stepHeight = stepHeight;
    params.maxSlope = maxSlope;
    params.radiusScale = radiusScale;
    params.ledgeHeight = ledgeHeight;
    params.only = only;
    const std::int32_t slot = system.slotOf(perso);
    const CollisionQueries::Callback moveNode = [&system, slot](const std::array<float, 3>& applied) {
        system.offsetNode(slot, applied);
    };
    const bool hit = queries.resolveCharacterCollision(actor, displacement, push, type, mode, params, moveNode);
    perso.position = actor.position;
    return hit ? 1 : 0;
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
