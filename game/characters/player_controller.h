#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace velmora::game {

struct Perso;

// Moves the player straight from input in shooting mode: speeds with acceleration and
// braking, turning, jumps, the view pitch and the walk bob with its footsteps.
//
// Only its state is here; its operations belong to the player controller of the
// characters subsystem and are not built yet.
struct PlayerController {
    Perso* perso = nullptr;  // null: every operation does nothing
    std::uint32_t flags = 0;
    float strafeAccel = 0.0f;
    float forwardAccel = 0.0f;
    float riseSpeed = 0.0f;
    float forwardSpeed = 0.0f;
    float jumpSpeed = 0.0f;
    float accel = 0.0f;
    float jumpCooldown = 0.0f;
    float viewPitch = 0.0f;
    float viewAngle = 0.0f;
    std::int16_t mouseSensitivityX = 20;
    std::int16_t mouseSensitivityY = 15;
    std::uint8_t invertY = 0;
    std::int16_t stepSoundA = 0;
    std::int16_t stepSoundB = 0;
    std::int16_t landSound = 0;
    std::function<void(const std::int16_t&)> footstep;
    float strafeSpeed = 0.0f;
    float cycleFrames = 0.0f;
    float maxSpeed = 0.0f;
    float sphereMaxY = 0.0f;
    float floorHeight = 0.0f;
    float brake = 0.0f;
    std::array<float, 3> cameraOffset{};
    float recoilTime = 0.0f;
    float moveHeading = 0.0f;
    float statValue = 0.0f;
    float turnRate = 0.0f;
    float recoilRoll = 0.0f;
    float recoilPitch = 0.0f;

    // Turns the player by mouse movement. Awaiting the player controller: does nothing.
    void rotateByMouse(int dx, int dy, float dt, bool paused);
};

}  // namespace velmora::game
