#pragma once

#include <cmath>
#include <cstdint>

#include "tests/support/synthetic_install.h"

// Steering the synthetic installation's player as a player would, from where it stands and
// which way it faces.
namespace velmora::testkit {

// The heading (degrees) that walks along (dx, dz): heading h walks along (sin h, -cos h),
// so 0 toward -Z and 90 toward +X.
inline float headingToward(float dx, float dz) {
    const float h = std::atan2(dx, -dz) * 57.29578f;
    return h < 0.0f ? h + 360.0f : h;
}

// The keys for a wanted change of heading: a turn key while it is more than the turn rate
// off, and the walk key while it is less than 10 degrees off.
inline std::uint32_t steerInput(float change) {
    const float d = std::fmod(change + 540.0f, 360.0f) - 180.0f;
    std::uint32_t word = 0;
    if (d < -synthetic::kTurnPerStep) word |= synthetic::kTurnLeftInput;
    if (d > synthetic::kTurnPerStep) word |= synthetic::kTurnRightInput;
    if (std::fabs(d) < 10.0f) word |= synthetic::kForwardInput;
    return word;
}

}  // namespace velmora::testkit
