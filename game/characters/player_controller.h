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
// Inputs (the MD commands, the mouse look) arrive between updates as per-step flag bits
// that the next update consumes and clears.
struct PlayerController {
    // Flag bits of `flags`.
    static constexpr std::uint32_t kRun = 0x1;
    static constexpr std::uint32_t kStrafeInput = 0x2;
    static constexpr std::uint32_t kForwardInput = 0x4;
    static constexpr std::uint32_t kTurning = 0x8;
    static constexpr std::uint32_t kJumping = 0x10;
    static constexpr std::uint32_t kWalk = 0x20;
    static constexpr std::uint32_t kNoBob = 0x40;
    static constexpr std::uint32_t kStepPhaseA = 0x80;
    static constexpr std::uint32_t kStepPhaseB = 0x100;
    static constexpr std::uint32_t kTargetMode = 0x200;
    static constexpr std::uint32_t kRecoil = 0x400;
    static constexpr std::uint32_t kJumpStarted = 0x800;
    static constexpr std::uint32_t kLevelView = 0x1000;
    // What an update keeps: every bit but the per-step inputs.
    static constexpr std::uint32_t kKeptFlags = 0x7F0 | kLevelView;

    // What combat hands over from the player's character statistics when shooting mode
    // starts.
    struct InitStats {
        std::int32_t speed = 0;       // statistic 3, sub 0: selects the kSpeedTable row
        std::int32_t jump = 0;        // statistic 36, sub 3
        std::int32_t statSource = 0;  // statistic 36, sub 1: becomes statValue
        std::int32_t variant = 0;     // statistic 7, sub 0; 5 is the variant without mouse pitch
        std::array<float, 3> cameraOffset{};  // X, Y and distance of the camera behind the player
    };

    // The camera offset handed to the host each update.
    struct CameraOffset {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    // How the controller reaches the game; combat implements it.
    class Host {
    public:
        Host() = default;
        Host(const Host&) = delete;
        Host& operator=(const Host&) = delete;
        virtual ~Host() = default;
        virtual void setCameraOffset(const CameraOffset& offset) = 0;
        // Moves the character's root node by the offset.
        virtual void offsetNode(const Perso& perso, float dx, float dy, float dz) = 0;
    };

    Perso* perso = nullptr;  // null: every operation does nothing
    std::uint32_t flags = 0;
    float strafeAccel = 0.0f;
    float forwardAccel = 0.0f;
    float riseSpeed = 0.0f;
    float forwardSpeed = 0.0f;  // inches per tick; negative is toward the facing
    float jumpSpeed = 0.0f;
    float accel = 0.0f;
    float jumpCooldown = 0.0f;
    float viewPitch = 0.0f;  // degrees, within [-45, 45]
    float viewAngle = 0.0f;  // viewPitch in radians
    std::int16_t mouseSensitivityX = 20;
    std::int16_t mouseSensitivityY = 15;
    std::uint8_t invertY = 0;
    std::int16_t stepSoundA = 0;
    std::int16_t stepSoundB = 0;
    std::int16_t landSound = 0;
    std::function<void(const std::int16_t&)> footstep;
    float strafeSpeed = 0.0f;
    float cycleFrames = 0.0f;  // frames of the walk cycle; 0 or less: no bob, no footsteps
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

    // Resets the controller for `perso` and sets its speeds from the statistics; the view
    // angle, the mouse settings and the footstep callable survive.
    void initialize(Perso& perso, float cycleFrames, const InitStats& stats);
    void update(Perso& perso, float stepTime, Host& host);
    // Direction 1 forward (or view up in target mode), 0 backward (or view down).
    void viewPitchInput(int direction, float stepTime);
    // Direction 1 left, 0 right.
    void strafeInput(int direction);
    void startJump();
    void setTargetMode(bool on);
    // Turns the player by mouse movement: dx turns the heading, dy pitches the view.
    void rotateByMouse(int dx, int dy, float stepTime, bool paused);
    void clampPitch();
    void setViewAngleDegrees(float degrees);

private:
    bool acceptsInput() const;
};

}  // namespace velmora::game
