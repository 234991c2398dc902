#pragma once

#include <array>
#include <cstddef>

#include "game/characters/camera_request.h"

namespace velmora::game {

inline constexpr std::size_t kCameraModeCount = 22;

// The set-up of each predefined camera mode, by mode number: eye and target (offsets from
// their anchors when bound), roll, field of view, binding kinds and easing frames. The
// lengths are the game's centimetre values in inches, in single precision; mode 3's eye
// height of exactly 5 is the game's own. Modes 12, 13, 15 and 16 carry no set-up here:
// their camera comes from the request, the scene or the previous camera. Each row's `mode`
// is its own number, as applying a row makes it the camera's mode (inferred, not
// specified: the table gives no mode column).
inline constexpr std::array<CameraState, kCameraModeCount> kModeTable{{
    // kind, eye, target, angle, fov, mode, eyeBinding, targetBinding, targetSmoothing, eyeSmoothing, angleSmoothing
    {-1, {0.0f, 0.0f, -118.11024f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 0, 0, 0, 3, 8, 8},
    {-1, {24.409449f, 29.527559f, -4.7244096f}, {0.0f, 4.7244096f, 19.685040f}, 0.0f, 75.0f, 1, 0, 0, 0, 0, 0},
    {-1, {0.0f, 0.0f, -39.370079f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 2, 1, 1, 0, 8, 16},
    {-1, {0.0f, 5.0f, 6.8897638f}, {0.0f, 3.9370079f, 39.370079f}, 0.0f, 75.0f, 3, 1, 1, 4, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 787.40155f}, 0.0f, 75.0f, 4, 0, 0, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 5, 0, 0, 0, 0, 0},
    {-1, {0.0f, 39.370079f, -98.425194f}, {0.0f, 9.8425198f, 0.0f}, 0.0f, 75.0f, 6, 0, 0, 3, 16, 8},
    {-1, {0.0f, -98.425194f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 7, 0, 0, 3, 16, 8},
    {-1, {0.0f, 118.11024f, -275.59055f}, {0.0f, 78.740158f, 0.0f}, 0.0f, 75.0f, 8, 5, 5, 0, 8, 8},
    {-1, {157.48032f, 59.055119f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 9, 5, 5, 0, 0, 0},
    {-1, {-314.96063f, 157.48032f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 10, 5, 9, 0, 8, 16},
    {-1, {0.0f, 0.0f, -196.85039f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 11, 4, 4, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 12, -1, -1, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 13, -1, -1, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 14, 8, 8, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 15, -1, -1, 0, 0, 0},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 16, -1, -1, 0, 0, 0},
    {-1, {-39.370079f, 78.740158f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 17, 0, 0, 5, 0, 0},
    {-1, {0.0f, 118.11024f, -3.9370079f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 18, 0, 0, 3, 8, 8},
    {-1, {0.0f, 118.11024f, -3.9370079f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 19, 0, 0, 3, 8, 8},
    {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 20, -1, -1, 0, 0, 0},
    {-1, {0.0f, 78.740158f, -19.685040f}, {0.0f, 0.0f, 0.0f}, 0.0f, 75.0f, 21, 0, 0, 0, 0, 0},
}};

// The set-up of a predefined mode: the table row for 0 to 21, null for any other mode
// (negative ones included). The rows live in one array made on first use, which the
// camera's mode changes read too.
const CameraState* predefinedCameraState(int mode);

}  // namespace velmora::game
