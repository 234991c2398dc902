#pragma once

// Head aim of characters: the look angles toward a target and their eased, limited
// application to the character's head.

#include <array>

namespace velmora::game {

struct Perso;

// Head angles in degrees.
struct HeadAngles {
    float pitch = 0.0f;
    float yaw = 0.0f;
};

// Moves the character's head angles (stored 0..360) an eighth of the way per tick toward
// the targets, limited to pitch -40..40 and yaw -70..70, snapping to a target the step would
// pass; stores and returns the head matrix built from the new angles and the head roll. A
// non-finite target or step time leaves that angle where it is.
std::array<float, 9> setCharacterHeadAim(Perso& perso, float pitch, float yaw, float dt);

// The pitch and yaw offsets that would turn a head whose matrix is `head`, at `eye`, toward
// `target`.
HeadAngles headAimToward(const std::array<float, 9>& head, const std::array<float, 3>& eye,
                         const std::array<float, 3>& target);

}  // namespace velmora::game
