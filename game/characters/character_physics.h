#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/three_do.h"
#include "game/characters/collision_entries.h"
#include "game/characters/collision_queries.h"
#include "game/characters/collision_world.h"
#include "core/error_list.h"

namespace velmora::game {

class CharacterUpdater;
class SceneGraph;
struct Perso;

// Moves characters through the world: velocity and gravity, collision against the decor
// meshes and the other bodies, falls and landings, scene-entry changes, the water states,
// the climb out of the water and the reach and approach move.
//
// A missing head node is reported every step a swimmer lacks one, so the errors keep
// each text once with a repeat count.
//
// Inferred, not specified: the camera mode 18 asked for when a fall starts is the near
// variant (not `far`); a swimmer with nothing at all below the head counts as not over
// the water surface; and an approach walk whose trial move (with collision) gets less
// than 0.25 m places the character directly. The reach and approach blends of the
// animation player are not set here yet: the player does not offer them, so only
// reachYaw and reachPitch carry the angles.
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
    ErrorList errors;

    static constexpr std::int32_t kModeEnteringWater = 11;
    static constexpr std::int32_t kModeClimbingOut = 12;
    static constexpr std::int32_t kModeSwimming = 13;
    static constexpr std::int32_t kModeDiving = 14;
    static constexpr std::uint32_t kDiving = 0x2;  // character flag set by the dive command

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
    // One step of velocity, gravity and collision (the water modes go to
    // updatePersoFallState).
    void applyCharacterPhysics(Perso& perso);
    // Floor contact after a move: water entry, gravity and landing. `dy` null: the
    // vertical part of the move since the previous position.
    void settleAfterMove(Perso& perso, const float* dy);
    void applyCharacterGravity(Perso& perso, const ObjectRef& floor, const std::array<float, 3>& normal, int kind,
                               float dy, const std::array<float, 3>& point);
    // Moves the character into the scene entry holding `object`; false only when neither
    // entry holds it.
    bool changeScene(Perso& perso, const ObjectRef& object, bool rollBack);
    // Re-applies the step's move with collision (not while climbing out) and picks the floor.
    bool commitCharacterMovement(Perso& perso, int type);
    bool reassignSceneFromPick(Perso& perso);
    // The water modes 11 to 14.
    void updatePersoFallState(Perso& perso);
    bool tryClimbLedge(Perso& perso);
    // 0 cannot reach; 1 high reach or approach walk started; 2 low reach started.
    int moveTowardTarget(Perso& perso, const std::array<float, 3>& target, int mode);

    const formats::TouchSphere* largestSphere(const Perso& perso) const;
    void lowestSpheres(const Perso& perso, const formats::TouchSphere*& lowest,
                       const formats::TouchSphere*& second) const;
    void moveNodeBack(Perso& perso, const std::array<float, 3>& delta);

private:
    SceneNodeTree* treeOf(const Perso& perso) const;
    std::uint32_t nodeFlags(const ObjectRef& ref) const;
    bool belongsElsewhere(const Perso& perso, const ObjectRef& floor) const;
    void undoMove(Perso& perso);
    void startBankMove(Perso& perso, std::uint32_t table);
    bool headPosition(Perso& perso, std::array<float, 3>& head, float& headTop);
    void surface(Perso& perso);
    void continueDive(Perso& perso);
};

}  // namespace velmora::game
