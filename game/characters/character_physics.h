#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/characters/collision_entries.h"
#include "game/characters/collision_queries.h"
#include "game/characters/collision_world.h"

namespace velmora::game {

class CharacterUpdater;
class SceneGraph;
struct Perso;

// Moves characters through the world: velocity and gravity, collision against the decor
// meshes and the other bodies, falls, scene-entry changes and water entry.
//
// Its state and interface are here, with the push of the other bodies and the collision of
// a character against the decor meshes; velocity, gravity, falls, scene-entry changes and
// water entry await the rest of the character physics and do nothing yet.
class CharacterPhysics {
public:
    float maxSlope = 30.0f;              // degrees
    float stepHeight = 11.811024f;       // 0.3 m
    float radiusScale = 1.0f;
    float ledgeHeight = 29.527559f;      // 0.75 m
    float maxFallSpeed = 787.40155f;     // inches per second (20 m/s)
    std::function<void(std::int32_t area)> activateArea;
    std::uint64_t sceneChanges = 0;
    std::function<bool(std::int32_t id, CollisionEntries::Body& body)> dynamicBody;
    std::function<void(Perso& perso)> afterDuelMove;
    CharacterUpdater& updater;
    SceneGraph& graph;
    CollisionWorld& world;
    CollisionQueries queries;  // its lastContact is the node last hit
    std::vector<std::string> errors;

    CharacterPhysics(CharacterUpdater& updater, SceneGraph& graph, CollisionWorld& world);
    CharacterPhysics(const CharacterPhysics&) = delete;
    CharacterPhysics& operator=(const CharacterPhysics&) = delete;

    // Moves the character by `displacement`, sliding along the collision world's meshes
    // (only `only` counts when given); non-zero when a mesh was hit.
    int resolveCharacterCollision(Perso& perso, const std::array<float, 3>& displacement, std::array<float, 3>& push,
                                  int type, int mode, const ObjectRef* only);
    // One collision move of the character against the scene: the contact kind (0 none,
    // 1 face, 2 edge), the floor object, its normal and the contact point.
    int moveCharacterWithCollision(Perso& perso, ObjectRef& object, std::array<float, 3>& normal,
                                   std::array<float, 3>& point);
    // The push of the other bodies on the character (y is 0).
    std::array<float, 3> resolveCollisions(Perso& perso);
    void applyCharacterPhysics(Perso& perso);
};

}  // namespace velmora::game
