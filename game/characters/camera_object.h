#pragma once

#include <array>
#include <cstdint>

namespace velmora::game {

// Flag bits of a camera object.
namespace camera_flags {
inline constexpr std::uint32_t kSnap = 0x1;             // this update takes anchors without easing
inline constexpr std::uint32_t kSuspended = 0x2;        // without kSnap the object is not updated
inline constexpr std::uint32_t kCollision = 0x4;
inline constexpr std::uint32_t kPushOut = 0x8;
inline constexpr std::uint32_t kHeightTrace = 0x10;
inline constexpr std::uint32_t kTargetMoved = 0x20;
inline constexpr std::uint32_t kEyeMoved = 0x40;
inline constexpr std::uint32_t kHeadLook = 0x80;        // like kSnap, but kept across updates
inline constexpr std::uint32_t kMinEyeHeight = 0x100;   // set by nothing
inline constexpr std::uint32_t kSlowEye = 0x200;        // set by nothing
inline constexpr std::uint32_t kSlowTarget = 0x400;     // set by nothing
inline constexpr std::uint32_t kUnderwaterSwitch = 0x800;
inline constexpr std::uint32_t kIgnoreWater = 0x1000;
inline constexpr std::uint32_t kThumbnail = 0x2000;
inline constexpr std::uint32_t kBlendCollision = 0x4000;
inline constexpr std::uint32_t kReturnToFollow = 0x8000;
}  // namespace camera_flags

// One camera's complete state: what the last update produced, the bindings of its eye and
// target with their anchors and offsets, the running shake and the collision state.
struct CameraObject {
    using Vec3 = std::array<float, 3>;

    std::int32_t id = 0;         // 1 to 4
    std::int32_t kind = 0;       // of the state applied last
    std::int32_t mode = 0;       // of the state applied last
    std::int32_t waitEntry = 0;  // scene entry of the script that asked for this camera
    Vec3 eye{};
    Vec3 target{};
    float angle = 0.0f;
    float fov = 0.0f;
    Vec3 workEye{};
    Vec3 workTarget{};
    Vec3 pivotAngles{};          // eased eye-side anchor angles
    std::int32_t targetBinding = 0;
    std::int32_t targetArgA = 0;
    std::int32_t targetArgB = 0;
    Vec3 targetAnchor{};
    Vec3 targetAnchorAngles{};
    Vec3 targetOffset{};
    std::int32_t targetSmoothing = 0;
    std::int32_t eyeBinding = 0;
    std::int32_t eyeArgA = 0;
    std::int32_t eyeArgB = 0;
    Vec3 eyeAnchor{};
    Vec3 eyeAnchorAngles{};
    Vec3 eyeOffset{};
    std::int32_t eyeSmoothing = 0;
    std::int32_t angleSmoothing = 0;
    float shakeDuration = 0.0f;
    float shakeElapsed = 0.0f;
    float shakeAmplitude = 0.0f;
    // Everything from here to minEyeY is reset by every mode set-up.
    std::int32_t collisionState = 0;  // 0 free, 1 blocked, 2 releasing
    Vec3 hitPoint{};
    Vec3 defaultEyeOffset{};          // close-up offsets used while the view is blocked
    Vec3 defaultTargetOffset{};
    Vec3 savedEyeOffset{};            // the mode's own offsets, kept while blocked
    Vec3 savedTargetOffset{};
    Vec3 pivotDelta{};                // change of pivotAngles in the last update
    float angleThreshold = 0.0f;      // turn rate above which collision easing stops
    std::int32_t collisionFrames = 0;
    std::int32_t savedEyeSmoothing = 0;
    std::int32_t savedTargetSmoothing = 0;
    float probeFactor = 0.0f;
    float farRatio = 0.0f;
    float nearRatio = 0.0f;
    float eyeHeightOffset = 0.0f;     // relative to the eye anchor, used by the push-out
    float targetHeightOffset = 0.0f;
    float pushFrames = 0.0f;
    float heightFrames = 0.0f;
    float pushDistance = 0.0f;
    float traceFloor = 0.0f;
    float characterHeight = 0.0f;
    float referenceY = 0.0f;
    float previousReferenceY = 0.0f;
    float minEyeY = 0.0f;
    std::int32_t heightTraceActive = 0;
    std::uint32_t flags = 0;

    bool has(std::uint32_t bits) const { return (flags & bits) != 0; }
};

}  // namespace velmora::game
