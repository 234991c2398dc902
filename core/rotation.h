#pragma once

// Rotation matrices and matrix products shared by every part of the game.
//
// Replays compare positions and orientations bit for bit, so each helper fixes which steps
// run in float and which in double, and the order in which terms are added. Do not
// "simplify" an expression here: a regrouped sum or a product kept in double one step too
// long changes the last bit and breaks recorded sessions.
//
// Matrices are 3 x 3, stored row by row (m[3 * row + column]); vectors are row vectors, so
// a vector is turned by a matrix as v * m.

#include <array>

namespace velmora::game {

inline constexpr std::array<float, 9> kIdentity3{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// a * b, in float.
std::array<float, 9> multiply(const std::array<float, 9>& a, const std::array<float, 9>& b);

// The row vector v times m, in float.
std::array<float, 3> transform(const std::array<float, 3>& v, const std::array<float, 9>& m);

// The row vector (x, y, z) times m, summed in double and rounded once per component.
std::array<float, 3> transformVectorByMatrix(float x, float y, float z, const std::array<float, 9>& m);

// Rx(a) * Ry(b) * Rz(c), angles in radians (right-handed elementary rotations).
std::array<float, 9> buildRotationMatrix(float a, float b, float c);

// A character's orientation from its angles in degrees: buildRotationMatrix of the angles
// converted to radians.
std::array<float, 9> orientationMatrix(float a, float b, float c);

// Rz(c) * Ry(b) * Rx(a), angles in radians.
std::array<float, 9> composeEulerMatrix(float a, float b, float c);

}  // namespace velmora::game
