#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/characters/camera_request.h"
#include "game/crowd/passer_system.h"
#include "game/crowd/traffic_camera_host.h"

namespace velmora::game {

struct Perso;

// Flies the player's vehicle once the player has boarded it: the step's input bits become
// speed, heading and bank; the vehicle hovers over the ground, is pushed back onto the
// drivable lanes and off walls and traffic, sidesteps passers, and carries the crowd's
// camera object and the player with it. The session runs `update` in place of the
// character update while `on`.
//
// Positions are inches (y grows downward), angles degrees; velocities are taken times half
// the step time. The vehicle moves along minus its velocity.
class SliderDrive {
public:
    using Vec3 = std::array<float, 3>;
    using Mat3 = std::array<float, 9>;

    // Input bits.
    static constexpr std::uint32_t kTurnLeft = 0x1;
    static constexpr std::uint32_t kTurnRight = 0x2;
    static constexpr std::uint32_t kForwards = 0x4;
    static constexpr std::uint32_t kBackwards = 0x8;
    static constexpr std::uint32_t kLeave = 0x20;

    static constexpr float kHoverHeight = 30.75f;
    static constexpr float kSeatHeight = PasserSystem::kSeatHeight;
    static constexpr int kVehicleCameraMode = 8;
    static constexpr int kPlayerCameraMode = 17;
    static constexpr int kSeatedMode = 7;

    // What the ground probe found: how far down from the probe point the surface lies, and
    // the name of the scene node hit.
    struct Ground {
        float distance = 0.0f;
        std::string name;
    };

    struct Body {
        Vec3 position{};
        Vec3 direction{};
        float speed = 0.0f;
        float size = 0.0f;
    };

    // Filled by the session.
    std::function<bool(float x, float y, float z, Ground& ground)> groundPickHook;
    std::function<void(Perso& perso)> hidePersoHook;
    std::function<void(Perso& perso)> scanZonesHook;
    std::function<void(Perso& perso)> reassignSceneHook;
    std::function<std::uint32_t()> inputMaskHook;
    std::function<bool(const Vec3& from, const Vec3& to, Vec3& hit)> segmentHitHook;
    // Filled by the constructor, over the crowd.
    std::function<bool(int i, Body& body)> trafficBody;
    std::function<void(int i, float speed)> setTrafficSpeed;
    std::function<bool(int i, Body& body)> passerBody;
    std::function<bool(Mat3& matrix)> objectMatrix;
    std::function<float()> ownRadius;

    PasserSystem& crowd;
    TrafficCameraHost& host;
    CameraModeRequest defaultRequest;

    bool on = false;
    bool paused = false;
    std::int32_t driven = -1;
    Vec3 position{};
    float vx = 0.0f;
    float vz = 0.0f;
    float speed = 0.0f;  // signed: positive forwards
    float acceleration = 0.0f;
    float lateral = 0.0f;
    float heading = 0.0f;  // 0 to 360
    float bank = 0.0f;     // 0 level, up to 11 one way, down to 349 the other
    float bobPhase = 0.0f;
    std::int32_t recoil = 0;
    std::int32_t collisionTimer = 0;
    std::int32_t lastStruck = -1;
    float pushX = 0.0f;
    float pushZ = 0.0f;
    std::array<float, 2> wallNormal{};  // x, z
    float drift = 0.0f;
    float lastSpeed = 0.0f;
    std::int32_t reversalLock = 0;
    std::int32_t savedMode = 0;
    std::int32_t savedCameraState = 0;

    SliderDrive(PasserSystem& crowd, TrafficCameraHost& host);
    SliderDrive(const SliderDrive&) = delete;
    SliderDrive& operator=(const SliderDrive&) = delete;

    bool start();
    void init();
    void update(float dt);
    void setCameraMode(int mode, int target1, int target2, int a, float value);
    void placePlayerNode(Perso& perso, const Vec3& to);

    void updateMotion(float h, std::uint32_t input);
    void updateFollow(float h);
    void resolveCollision();
    void updateAutoCamera();
    void findClearPos(const std::array<float, 2>& from, const std::array<float, 2>& to, std::array<float, 2>& out);
    void computeObstruction();
    int findSightBlocker();
    void avoidBlocker(int n);
    void updateChase();
    void attachToPlayer();

    static float obstacleDistance(float x, float z, const Body& body);
    static bool isLane(std::string_view name);

private:
    bool probe(float x, float y, float z, Ground& ground) const;
    bool probeLane(float x, float y, float z, bool& lane) const;
    void wrapAngles();
    float signedSpeed() const;
    Vec3 lastStep{};
};

}  // namespace velmora::game
