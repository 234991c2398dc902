#include "game/characters/head_aim.h"

#include <algorithm>
#include <cmath>

#include "core/float_rounding.h"
#include "core/rotation.h"
#include "game/characters/perso.h"

namespace velmora::game {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Head angles are stored 0..360 and read -180..180.
float signedAngle(float degrees) { return degrees >= 180.0f ? degrees - 360.0f : degrees; }

float eased(float current, float target, float dt) {
    if (!std::isfinite(target) || !std::isfinite(dt)) return current;
    const float gap = target - current;
    const float next = current + gap * 0.125f * dt;
    // Large step times would carry the head past its target; it stops there instead.
    if (gap > 0.0f ? next > target : next < target) return target;
    return next;
}

}  // namespace

std::array<float, 9> setCharacterHeadAim(Perso& perso, float pitch, float yaw, float dt) {
    const float targetPitch = std::clamp(signedAngle(pitch), -40.0f, 40.0f);
    const float targetYaw = std::clamp(signedAngle(yaw), -70.0f, 70.0f);
    const float newPitch = eased(signedAngle(perso.headPitch), targetPitch, dt);
    const float newYaw = eased(signedAngle(perso.headYaw), targetYaw, dt);
    perso.headPitch = newPitch < 0.0f ? newPitch + 360.0f : newPitch;
    perso.headYaw = newYaw < 0.0f ? newYaw + 360.0f : newYaw;
    // Built from the signed angles (inferred, not specified: the stored form differs only
    // by a turn).
    perso.headMatrix = orientationMatrix(newPitch, newYaw, perso.headRoll);
    return perso.headMatrix;
}

HeadAngles headAimToward(const std::array<float, 9>& head, const std::array<float, 3>& eye,
                         const std::array<float, 3>& target) {
    const std::array<float, 3> f = transform({0.0f, 0.0f, -1.0f}, head);
    const std::array<float, 3> d{target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    // The angles are taken in double from the float vectors (inferred, not specified).
    const double fx = f[0], fy = f[1], fz = f[2];
    const double dx = d[0], dy = d[1], dz = d[2];
    const double facing = std::atan2(fy, std::sqrt(fx * fx + fz * fz));
    const double wanted = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    HeadAngles angles;
    angles.pitch = roundToFloat((facing - wanted) * kDegreesPerRadian);
    angles.yaw = roundToFloat(180.0 - (std::atan2(fz, fx) * kDegreesPerRadian + 90.0 +
                                       std::atan2(dx, dz) * kDegreesPerRadian));
    return angles;
}

}  // namespace velmora::game
