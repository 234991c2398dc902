#pragma once

#include <array>
#include <cmath>

#include "core/float_rounding.h"

// Small vector and angle helpers of the camera. Differences are taken in float, sums of
// squares in double and rounded once, as the rest of the character code does.
namespace velmora::game::camera_math {

using Vec3 = std::array<float, 3>;

inline constexpr double kDegreesPerRadian = 57.29577951308232;

inline Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline float length(const Vec3& v) {
    const double sum = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                       static_cast<double>(v[2]) * v[2];
    return roundToFloat(std::sqrt(sum));
}

inline float distance(const Vec3& a, const Vec3& b) { return length(minus(a, b)); }

inline bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Into -180..180 with one correction each way (the angle is known to be near the range).
inline float wrapOnce(float angle) {
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

// Into -180..180 by whole turns. Angles far outside the range (damaged data) are first
// reduced with fmod, so the loops stay short; a non-finite angle is returned as it is.
inline float wrap(float angle) {
    if (!std::isfinite(angle)) return angle;
    if (std::fabs(angle) > 1.0e6f) angle = std::fmod(angle, 360.0f);
    while (angle < -180.0f) angle += 360.0f;
    while (angle > 180.0f) angle -= 360.0f;
    return angle;
}

// The heading of a horizontal direction (dx, dz) in degrees: 0 along -Z, 90 along +X.
inline double headingOf(double z, double x) { return std::atan2(z, x) * kDegreesPerRadian + 90.0; }

}  // namespace velmora::game::camera_math
