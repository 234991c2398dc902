#pragma once

#include <array>
#include <cstdint>

namespace velmora::game {

// The scene graph's own camera, as the scene camera mode takes it.
struct CameraSceneState {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float angle = 0.0f;  // roll, degrees
    float fov = 0.0f;    // degrees
};

// What the camera reads of one character.
struct CameraPersoSnapshot {
    std::uint8_t valid = 0;
    std::array<float, 3> position{};
    std::array<float, 3> angles{};        // pitch, heading, roll
    float height = 0.0f;                  // top of the character's sphere
    float heading = 0.0f;
    std::int32_t mode = 0;                // the character's update mode
    std::uint8_t hasHead = 0;
    std::array<float, 3> rootPosition{};  // world position of the root node
    std::array<float, 3> headAngles{};    // the three head angles in the character's stored order
};

// The posed nodes of a character that the head bindings read.
struct CameraPersoNodes {
    std::uint8_t valid = 0;
    std::array<float, 3> headPosition{};       // the head node carried through its parents' rotations
    std::array<float, 3> headWorldPosition{};
    float rootHeading = 0.0f;                  // heading of the root node's world rotation, degrees
};

// How the camera reaches the game: characters, scene objects, the collision world, the
// vehicle and traffic objects, track points, the duel and the waiting scripts. The session
// implements it; the camera never reaches the game any other way.
class CameraHost {
public:
    using Vec3 = std::array<float, 3>;

    virtual ~CameraHost() = default;

    // True with out filled when the active scene has a camera of its own; false leaves out alone.
    virtual bool sceneCamera(CameraSceneState& out) = 0;
    // `valid` 0 for slots of 100 or more (the camera never asks for a slot outside 0..99).
    virtual CameraPersoSnapshot perso(int slot) = 0;
    virtual CameraPersoSnapshot player() = 0;
    virtual CameraPersoNodes persoNodes(int slot) = 0;
    // True with the position and the stored direction triple of a placed scene object (0..47).
    virtual bool sceneObject(int index, Vec3& position, Vec3& direction) = 0;
    // The player's slot, -1 when there is none.
    virtual int activeSceneIndex() = 0;
    virtual bool sceneEntryActive(int entry) = 0;
    // A surface straight below the point: its distance down from the point and whether it is
    // water. The caller pre-loads distance; false leaves it as it was.
    virtual bool pickBelow(const Vec3& point, float& distance, bool& flagged) = 0;
    // The first collision hit along from-to and whether the hit surface is water.
    virtual bool intersectSegment(const Vec3& from, const Vec3& to, Vec3& hit, bool& flagged) = 0;
    virtual void armThumbnailRefresh() = 0;
    virtual void completeCameraWait(int waitId) = 0;
    virtual void setPlayerUnderwater(bool underwater) = 0;
    virtual bool objectWorldPosition(int id, Vec3& out) = 0;
    virtual bool objectAimDirection(int id, Vec3& out) = 0;
    // For ids 0x20000000 + key: the track point with that key and its value (a heading).
    virtual bool rawTrackPoint(int id, Vec3& point, short& value) = 0;
    virtual bool duelActive() = 0;
    virtual bool updateDuelCameraRig(Vec3& eye, Vec3& target) = 0;
};

}  // namespace velmora::game
