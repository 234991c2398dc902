#pragma once

// The arithmetic of enemy behaviour that needs no character or map: range and steering
// decisions, turn choices, aim angles and aim frames, the choice among close attacks, the
// class-10 enemy's behaviour sequence and the boss's numbers.
//
// Every value that becomes an integer (an aim weight, a frame index) is range-checked first;
// NaN and infinities give the neutral result rather than reaching a conversion.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace velmora::game::enemy {

// Degrees to radians and back, in float.
float radians(float degrees);
float degrees(float radians);
// Heading kept within [0, 360).
float wrapHeading(float heading);
// An angle difference brought into (-180, 180].
float wrapDifference(float degrees);

// ---- Range check ---------------------------------------------------------------------------

// The geometry of a range check from P (self) to Q (target): positions x, y, z, heading.
struct RangeGeometry {
    float delta = 0.0f;      // 3D distance
    float distance2 = 0.0f;  // squared horizontal distance
    float forward = 0.0f;    // projection of the target's offset on the facing direction
    float vertical = 0.0f;   // the same including height
    float lateral = 0.0f;    // signed side offset
    float forwardX = 0.0f;
    float forwardZ = 0.0f;
};

RangeGeometry rangeGeometry(const std::array<float, 4>& self, const std::array<float, 4>& target);
// Inside the sight cone and nearer than the sight range.
bool inRange(const RangeGeometry& g, float sightRange, float sightCosine);

// What steering asks for: a turn animation (180, 90, -90) or a heading change per tick.
struct Steering {
    std::int32_t turn = 0;
    float degreesPerTick = 0.0f;  // added to the heading x step time
};

Steering steer(const RangeGeometry& g, bool askTurn);

// ---- Turns ---------------------------------------------------------------------------------

// The approach to a waypoint at offset (x, z) from the enemy with heading h: a turn to play
// (180, 90, -90), or 0 with `heading` turned by 10 degrees per tick.
std::int32_t approachTurn(float x, float z, float stepTime, float& heading);

// What a turn toward a goal heading does: the goal reached or approached in place, or a
// turn animation of `kind` through `angle` with a fallback turn of `fallback` degrees per
// tick when the class has none. `site` is the draw made before a -180 turn (0 none).
struct TurnChoice {
    bool animated = false;
    std::int32_t angle = 0;
    std::uint32_t kind = 0;
    float fallback = 0.0f;
    std::uint32_t site = 0;
    float heading = 0.0f;  // the new heading when not animated
};

TurnChoice turnTowardGoal(float heading, float goal, float stepTime);
// The turn of a request of `angle` (-90, 90, 180); false for any other angle.
bool turnRequest(std::int32_t angle, std::uint32_t site, TurnChoice& choice);
// Degrees per tick of a turn animation of `frameCount` frames; a bank without frames turns
// nothing rather than dividing by zero.
float turnRateFor(std::int32_t angle, std::uint32_t frameCount);

// ---- Aim -----------------------------------------------------------------------------------

// Yaw (clamped to +-45) and pitch in degrees from the shoulder S toward R, for a character
// facing along f; false when either distance is zero or a value is not finite.
bool aimAngles(const std::array<float, 3>& shoulder, const std::array<float, 3>& target,
               const std::array<float, 3>& facing, float& yaw, float& pitch);

struct AimFrames {
    std::array<std::int32_t, 4> frames{};  // centre, horizontal, vertical, diagonal
    std::array<std::int32_t, 2> weights{};  // vertical, horizontal (0..256)
};

// False (and nothing computed) without frames per aim cell: a count of 0 never divides.
bool aimFrames(std::uint32_t bankFrameCount, std::int32_t aimFrameCount, float yaw, float pitch, AimFrames& out);

// ---- Attack choices ------------------------------------------------------------------------

// The close attack among `options` (stopping at the first 0) whose reach still reaches the
// target and is the shortest; ties are drawn. `reach` gives an option's reach in inches.
std::uint32_t pickShortestReach(std::span<const std::uint32_t> options, float distance2,
                                const std::function<float(std::uint32_t)>& reach,
                                const std::function<int()>& tieDraw);

// The candidate of a close attack with side steps: 0 the plain attack, 1 a side step on
// side 1, 2 on side 0. `pick` is the draw modulo 3 already corrected for a missing plain
// attack.
std::int32_t sideAttackCandidate(std::int32_t pick, bool side0Free, bool side1Free);

// The movement of a flying enemy that met a blocked step: the alternatives it tries in
// order after a result of `blocked` (3 = a wall).
std::int32_t movementAlternatives(std::int32_t blocked, float dx, float dz, float speed,
                                  std::array<std::array<float, 2>, 3>& out);

// ---- Class-10 behaviour --------------------------------------------------------------------

// The next behaviour code by health, moving the sequence index and repetition counter.
std::int32_t nextBehaviourCode(std::int32_t health, std::int32_t& phase, std::int32_t& index, std::int32_t& step);

// The zone for touching the player at (x, z) on a layer spanning [minX, maxX] x [minZ, maxZ].
std::int32_t edgeZone(float x, float z, float minX, float maxX, float minZ, float maxZ);

// ---- Boss ----------------------------------------------------------------------------------

float bossSpeedFactor(std::int32_t health);
float bossBaseSpeed(std::uint32_t difficulty, float current);
float bossProjectileLife(std::int32_t health, float baseSpeed);
// The strike's damage at a horizontal distance; 0 out of reach.
std::int32_t bossStrikeDamage(float distance);

}  // namespace velmora::game::enemy
