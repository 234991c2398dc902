#pragma once

// Quaternions as the game stores them: (w, x, y, z), scalar first. Like the matrix helpers,
// each operation keeps the game's exact float/double split and summation order, because
// replays compare the resulting poses bit for bit.

#include <array>

namespace velmora::game {

// The rotation matrix of q (row by row), in float. q is used as given, not normalised.
std::array<float, 9> quaternionToMatrix(const std::array<float, 4>& q);

// The rotation Rz(a) * Ry(b) * Rx(c) as a quaternion: the first angle turns about z, the
// last about x. Radians.
std::array<float, 4> eulerToQuaternion(float a, float b, float c);

// The Hamilton product p * q, in float.
std::array<float, 4> multiplyQuaternion(const std::array<float, 4>& p, const std::array<float, 4>& q);

// The game's spherical blend from p toward q with weight t / 256 on q (t = 0 gives p, 256
// gives q). It blends the stored cosines and the vector parts separately and does not
// normalise. Inputs for which the game's formula divides by zero (p and q both without a
// vector part, or a non-unit pair whose axes coincide) get a finite answer instead of NaN;
// any other non-finite outcome, which only broken input can cause, gives the identity.
std::array<float, 4> slerpQuaternion(std::array<float, 4> p, std::array<float, 4> q, unsigned t);

}  // namespace velmora::game
