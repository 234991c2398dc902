#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace velmora::game {

struct Perso;

// One row of the speed table: rows apply up to a speed statistic of `bound`; `speed` and
// `accel` are the levels the controller's top speed and acceleration come from.
struct SpeedRow {
    std::int32_t bound = 0;
    std::int32_t speed = 0;
    std::int32_t accel = 0;
};

// The speed levels by speed statistic, in rising bounds (there is no row for 110).
inline constexpr std::array<SpeedRow, 30> kSpeedTable{{
    {50, 9, 7},    {55, 9, 8},    {60, 10, 8},   {65, 10, 9},   {70, 11, 9},   {75, 11, 10},
    {80, 12, 10},  {85, 12, 11},  {90, 13, 11},  {95, 13, 12},  {100, 14, 12}, {105, 14, 13},
    {115, 15, 13}, {120, 15, 14}, {125, 16, 15}, {130, 16, 15}, {135, 17, 16}, {140, 17, 16},
    {145, 18, 17}, {150, 18, 17}, {155, 19, 18}, {160, 19, 18}, {165, 20, 19}, {170, 20, 20},
    {175, 20, 20}, {180, 21, 21}, {185, 22, 22}, {190, 22, 22}, {195, 23, 23}, {200, 24, 23},
}};

// The row for a speed statistic: the first whose bound is at least the statistic, the
// last row for anything larger.
inline const SpeedRow& speedTableRow(std::int32_t statistic) {
    for (const SpeedRow& row : kSpeedTable) {
        if (row.bound >= statistic) return row;
    }
    return kSpeedTable.back();
}

// Moves the player straight from input in shooting mode: speeds with acceleration and
// braking, turning, jumps, the view pitch and the walk bob with its footsteps.
//
// Only its state is here; its operations belong to the player controller of the
// characters subsystem and are not built yet.
struct PlayerController {
    // What combat hands over from the player's character statistics when shooting mode
    // starts.
    struct InitStats {
        std::int32_t speed = 0;       // statistic 3, sub 0: selects the kSpeedTable row
        std::int32_t jump = 0;        // statistic 36, sub 3
        std::int32_t statSource = 0;  // statistic 36, sub 1: becomes statValue
        std::int32_t variant = 0;     // statistic 7, sub 0; 5 is the variant without mouse pitch
        std::array<float, 3> cameraOffset{};  // X, Y and distance of the camera behind the player
    };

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
