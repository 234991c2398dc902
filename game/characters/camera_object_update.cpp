/*
 * Moves each camera one step. updateObject places eye and target from their bindings and eases
 * them, applies the duel rig, shake and sway, and then keeps the view clear of walls in one of
 * three ways chosen by the flags. The mode set-ups in updateCameraByMode clear the collision
 * fields and then fill them for the mode, and every collision routine reads those values. Outside
 * the scene-camera mode, eye and target are first copied into workEye and workTarget, the routines
 * work on those copies, and only the end of updateObject writes them back, so easing always starts
 * from the last published view.
 */
#include <algorithm>
#include <cmath>

#include "core/rotation.h"
#include "game/characters/camera_math.h"
#include "game/characters/camera_system.h"
#include "game/characters/collision_geometry.h"

// The per-object work of a camera step: the set-up a mode gets when it is applied, the
// bindings of eye and target, their eased placement, the scene-camera and duel modes, the
// shake, the underwater sway and the three ways the view is kept clear of walls.
namespace velmora::game {

using namespace camera_flags;
namespace cm = camera_math;
using Vec3 = CameraSystem::Vec3;

namespace {

constexpr float kSeventyPercent = 0.7f;         // 0.699999988079071
constexpr float kHeadRoom = 98.425194f;         // 2.5 m above the character
constexpr float kCloseEyeDistance = 19.685040f;
constexpr float kMovedThreshold = 0.1f;
constexpr float kDistanceScale = 0.016933333f;  // offsets are given for characters 1.5 m apart
constexpr float kSwayPi = 3.14f;

// Easing frames as the update uses them: 1 counts as 2, 0 is at once. Frames below 0 (only
// a damaged scene camera can carry them) would push the value away from its goal each step
// and off to infinity; they count as 0.
double easingFrames(std::int32_t frames) {
    // Example: 1 gives 2, 4 gives 4 and -3 gives 0. Callers treat a result of 0 as placing the
    // value straight at its goal with no easing, since ease would divide by it.
    if (frames == 1) return 2.0;
    return frames > 0 ? static_cast<double>(frames) : 0.0;
}

// value + step * (goal - value) / frames, in double, rounded once.
float ease(float value, float goal, double step, double frames) {
    // Example: value 0, goal 10, step 1 and 4 frames give 2.5. A step equal to the frame count
    // lands on the goal.
    return roundToFloat(value + step * (static_cast<double>(goal) - value) / frames);
}

// The offset is turned by the anchor's angles and subtracted from the anchor, so each mode's
// offsets are given in the anchor's own frame.
Vec3 offsetFromAnchor(const Vec3& anchor, const Vec3& angles, const Vec3& offset) {
    const Vec3 turned = collision::transformVector(offset, orientationMatrix(angles[0], angles[1], angles[2]));
    return cm::minus(anchor, turned);
}

// The probe end: from + factor * (to - from), the product in double.
Vec3 probeEnd(const Vec3& from, const Vec3& to, float factor) {
    Vec3 end;
    // A factor above 1 reaches past to. With 1.2 the probe runs 20% beyond the eye, so a wall just
    // behind the eye is found before the eye meets it.
    for (std::size_t i = 0; i < 3; ++i) end[i] = roundToFloat(from[i] + static_cast<double>(factor) * (to[i] - from[i]));
    return end;
}

// Height blend of the push-out: 0 while the eye is pushed in to half its distance or less,
// rising to 1 at the full distance.
float heightBlend(float pushed, float full) {
    // Example: full 100 gives half 50; pushed 75 gives 0.5, while pushed 50 or a NaN gives 0. A
    // full distance of 0 leaves no span, and any positive push then counts as 1.
    const float half = full / 2.0f;
    if (!(pushed > half)) return 0.0f;
    const float span = full - half;
    return span > 0.0f ? (pushed - half) / span : 1.0f;
}

// With probeFactor at 0, pushOutOfCollision and updateCollision do nothing until a set-up fills
// these fields.
void resetCollisionFields(CameraObject& object) {
    object.heightTraceActive = 0;
    object.collisionState = 0;
    object.hitPoint = {};
    object.defaultEyeOffset = {};
    object.defaultTargetOffset = {};
    object.savedEyeOffset = {};
    object.savedTargetOffset = {};
    object.pivotDelta = {};
    object.angleThreshold = 0.0f;
    object.collisionFrames = 0;
    object.savedEyeSmoothing = 0;
    object.savedTargetSmoothing = 0;
    object.probeFactor = object.farRatio = object.nearRatio = 0.0f;
    object.eyeHeightOffset = object.targetHeightOffset = 0.0f;
    object.pushFrames = object.heightFrames = 0.0f;
    object.pushDistance = 0.0f;
    object.traceFloor = object.characterHeight = 0.0f;
    object.referenceY = object.previousReferenceY = 0.0f;
    object.minEyeY = 0.0f;
}

// Perso modes 11, 13 and 14 choose the water set-up; configurePersoSpecialState then tells them
// apart.
bool inWater(const CameraPersoSnapshot& perso) { return perso.mode == 11 || perso.mode == 13 || perso.mode == 14; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-ups

void CameraSystem::updateCameraByMode(CameraObject& object) {
    // The reset comes first so that a mode's set-up starts from zero and no collision value of the
    // previous mode stays behind.
    resetCollisionFields(object);
    switch (object.mode) {
        case 0:
            followPlayer(object);
            break;
        case 1:
            flipFacingDirection(object);
            break;
        case 4: {
            const CameraPersoSnapshot perso = persoIn(object.eyeArgA);
            if (perso.valid != 0) {
                // Example: height 100 puts both heights at 70; a character without a head gets 0.
                const float y = perso.hasHead != 0 ? kSeventyPercent * perso.height : 0.0f;
                object.eyeOffset[1] = y;
                object.targetOffset[1] = y;
            } else {
                // Without the character, the target takes the eye's height as it stands.
                object.targetOffset[1] = object.eyeOffset[1];
            }
            break;
        }
        case 5: {
            const CameraPersoSnapshot perso = persoIn(object.eyeArgA);
            // Only the eye's height is set here; the target offset keeps the value the state gave
            // it.
            if (perso.valid != 0) object.eyeOffset[1] = perso.hasHead != 0 ? kSeventyPercent * perso.height : 0.0f;
            break;
        }
        case 8:
        case 9:
        case 10:
            computeAimAngleToTarget(object);
            break;
        case 20:
            // Mode 20 marks the object as a thumbnail and then takes mode 12's set-up, which is
            // chosen by the eye binding.
            object.flags |= kThumbnail;
            [[fallthrough]];
        case 12:
            if (object.eyeBinding == 6) {
                computeTwoPersoDistanceScale(object);
            } else if (object.eyeBinding == 5) {
                computeAimAngleToTarget(object);
            } else if (object.eyeBinding == 0) {
                followPlayer(object);
            }
            break;
        case 17:
            // The eye is put once and stays there; only the target follows.
            resolvePivot(object);
            object.eye = object.workEye;
            // eyeBinding -1 stops updateObject from calling resolvePivot again. With kCollision
            // cleared, the view is no longer kept clear of walls.
            object.eyeBinding = -1;
            object.flags = (object.flags & ~kCollision) | kReturnToFollow;
            break;
        case 21:
            configurePersoSpecialState(object, true);
            break;
        default:
            break;
    }
}

// The player's follow set-up, the water one while the player swims or dives.
void CameraSystem::followPlayer(CameraObject& object) {
    const CameraPersoSnapshot player = host.player();
    // Without a player nothing is set, and the collision fields stay at zero from the reset.
    if (player.valid == 0) return;
    if (inWater(player)) {
        configurePersoSpecialState(object, false);
    } else {
        configureDefaultFollow(object);
    }
}

void CameraSystem::configureDefaultFollow(CameraObject& object) {
    const CameraPersoSnapshot perso = persoIn(object.eyeArgA);
    if (perso.valid == 0) return;
    // Example: height 100 gives h 70, a close-up eye at (0, 70, -19.685040) around a target at (0,
    // 70, 0), and height offsets of -70 for the push-out.
    const float h = kSeventyPercent * perso.height;
    object.defaultEyeOffset = {0.0f, h, -kCloseEyeDistance};
    object.defaultTargetOffset = {0.0f, h, 0.0f};
    object.eyeHeightOffset = object.targetHeightOffset = -h;
    object.probeFactor = 1.2f;
    object.farRatio = 1.2f;
    object.nearRatio = 0.5f;
    object.characterHeight = perso.height;
    object.referenceY = perso.position[1];
    object.pushFrames = 8.0f;
    object.heightFrames = 4.0f;
    object.angleThreshold = 5.0f;
    object.collisionFrames = 8;
    // kPushOut makes updateObject use pushOutOfCollision for this camera.
    object.flags = (object.flags & ~(kSlowEye | kSlowTarget)) | kCollision | kPushOut | kHeightTrace;
}

void CameraSystem::configurePersoSpecialState(CameraObject& object, bool fromMode21) {
    const CameraPersoSnapshot perso = persoIn(object.eyeArgA);
    if (perso.valid == 0) return;
    object.characterHeight = perso.height;
    object.referenceY = perso.position[1];
    object.pushFrames = 8.0f;
    object.heightFrames = 4.0f;
    object.flags = (object.flags & ~(kSlowEye | kSlowTarget)) | kCollision;

    const Vec3 probe{perso.position[0], perso.position[1] - kHeadRoom, perso.position[2]};
    float distance = object.minEyeY;
    bool flagged = false;
    // pickBelow takes distance by reference, starting from minEyeY; minEyeY changes only when a
    // hit is reported.
    const bool hit = host.pickBelow(probe, distance, flagged);
    const bool water = hit && flagged;
    if (hit) {
        object.minEyeY = distance;
        if (flagged) {
            // The literal equals kHeadRoom, so the water level is the probe's height plus the
            // returned distance.
            waterLevel = roundToFloat(static_cast<double>(perso.position[1]) - 98.425194 + distance);
        }
    }

    bool diving = false;
    // From mode 21, only perso mode 11 counts as diving and every other mode returns. From the
    // follow path, modes 11 and 14 dive, 13 stays on the surface and any other mode returns. Such
    // a return keeps the height and frame values set above but sets no offsets.
    if (fromMode21) {
        if (perso.mode != 11) return;
        diving = true;
    } else if (perso.mode == 14 || perso.mode == 11) {
        diving = true;
    } else if (perso.mode != 13) {
        return;
    }

    if (diving) {
        // minEyeY is changed here only when the pick hit something flagged.
        if (water) object.minEyeY = perso.position[1] - perso.height + distance + kCloseEyeDistance;
        object.targetHeightOffset = 0.0f;
        object.defaultEyeOffset = {0.0f, -39.370079f, 0.0f};
        object.defaultTargetOffset = {0.0f, 0.0f, 0.0f};
        object.probeFactor = 1.5f;
        object.farRatio = 1.2f;
        // A negative near ratio makes blendFactor return 0, so while blocked the offsets become
        // fully the defaults.
        object.nearRatio = -1.0f;
        object.eyeHeightOffset = 0.0f;
        object.angleThreshold = 5.0f;
        object.collisionFrames = 8;
        // kBlendCollision without kPushOut sends updateObject to updateCollision. It also enables
        // the idle sway and lets a non-zero collision state skip the usual binding update.
        object.flags |= kUnderwaterSwitch | kBlendCollision;
        return;
    }

    // On the surface: the follow camera's close-up values, and water does not block the view.
    const float h = kSeventyPercent * perso.height;
    object.defaultEyeOffset = {0.0f, h, -kCloseEyeDistance};
    object.defaultTargetOffset = {0.0f, h, 0.0f};
    object.eyeHeightOffset = object.targetHeightOffset = -h;
    object.probeFactor = 1.2f;
    object.farRatio = 1.2f;
    object.nearRatio = 0.5f;
    object.angleThreshold = 5.0f;
    object.collisionFrames = 8;
    // kUnderwaterSwitch is cleared, then kPushOut and kIgnoreWater are set. Water hits are then
    // passed over by the push-out.
    object.flags = (object.flags & ~(kUnderwaterSwitch | kIgnoreWater)) | kPushOut | kIgnoreWater;
}

void CameraSystem::computeAimAngleToTarget(CameraObject& object) {
    Vec3 position{};
    // Both branches need the object's position; without it nothing is set.
    if (!host.objectWorldPosition(object.eyeArgA, position)) {
        unsupported("ComputeCameraAimAngleToTarget (object)");
        return;
    }
    if (object.targetBinding == 9) {
        Vec3 point{};
        short value = 0;
        Vec3 direction{};
        if (!host.rawTrackPoint(object.targetArgA, point, value) || !host.objectAimDirection(object.eyeArgA, direction)) {
            unsupported("ComputeCameraAimAngleToTarget (track point)");
            return;
        }
        // Keep the eye on the side of the object that faces the track point.
        const float toPoint = static_cast<float>(cm::headingOf(point[2] - position[2], point[0] - position[0]));
        const float a = cm::wrapOnce(static_cast<float>(toPoint - cm::headingOf(direction[2], direction[0])));
        // A positive wrapped angle between the object's aim and the bearing to the point mirrors
        // the eye offset to the other side.
        if (a > 0.0f) object.eyeOffset[0] = -object.eyeOffset[0];
        // Only the track-point case turns collision off, and no close-up values are set for it.
        object.flags &= ~kCollision;
        return;
    }
    // Mode 9 keeps the values the state gave it, with no collision set-up.
    if (object.mode == 9) return;

    float distance = object.characterHeight;
    bool flagged = false;
    // pickBelow starts from characterHeight, which the reset left at 0, and replaces it only on a
    // hit.
    if (host.pickBelow(position, distance, flagged)) object.characterHeight = distance;
    object.referenceY = position[1];
    object.defaultEyeOffset = {0.0f, 78.740158f, -kCloseEyeDistance};
    object.defaultTargetOffset = {0.0f, 39.370079f, 0.0f};
    object.probeFactor = 1.2f;
    object.farRatio = 1.2f;
    object.nearRatio = 0.5f;
    object.eyeHeightOffset = -78.740158f;
    object.targetHeightOffset = -39.370079f;
    object.pushFrames = 8.0f;
    object.heightFrames = 4.0f;
    object.angleThreshold = 5.0f;
    object.collisionFrames = 8;
    object.flags |= kCollision | kPushOut;
}

void CameraSystem::computeTwoPersoDistanceScale(CameraObject& object) {
    const CameraPersoSnapshot first = persoIn(object.eyeArgA);
    const CameraPersoSnapshot second = persoIn(object.eyeArgB);
    if (first.valid == 0 || second.valid == 0) return;
    // Example: characters 118.11 apart give a scale of about 2, doubling the x and z of both
    // offsets while their heights are kept.
    const float scale = cm::distance(first.position, second.position) * kDistanceScale;
    for (std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        object.targetOffset[i] *= scale;
        object.eyeOffset[i] *= scale;
    }
}

void CameraSystem::flipFacingDirection(CameraObject& object) {
    const CameraPersoSnapshot player = host.player();
    // source indexes another camera whose eye is compared. -1 means none, and the offset is left
    // as it is.
    if (player.valid == 0 || source == -1) return;
    const Vec3& from = objects[static_cast<std::size_t>(source)].eye;
    const float bearing = static_cast<float>(cm::headingOf(from[2] - player.position[2], from[0] - player.position[0]));
    const float a = cm::wrapOnce(bearing - player.heading);
    // Between 10 and 170 degrees from the player's heading the eye offset is mirrored; angles near
    // 0 or 180, and negative angles, keep it.
    if (a > 10.0f && a < 170.0f) object.eyeOffset[0] = -object.eyeOffset[0];
}

// ---------------------------------------------------------------------------------------
// Bindings

bool CameraSystem::bindSide(CameraObject& object, int kind, int argA, Vec3& anchor, Vec3& angles) {
    // Host answers are taken only when finite: one damaged value would otherwise stay in
    // the eased positions for good.
    const auto take = [](Vec3& into, const Vec3& value) {
        // A non-finite value leaves the last anchor or angles in place, which updateBinding then
        // reads as no movement.
        if (cm::finite(value)) into = value;
    };
    switch (kind) {
        case 0: {
            const CameraPersoSnapshot perso = persoIn(argA);
            if (perso.valid == 0) return true;
            // Modes 4 and 5 anchor at the root position; every other mode anchors at the position.
            take(anchor, (object.mode == 4 || object.mode == 5) ? perso.rootPosition : perso.position);
            take(angles, perso.angles);
            return true;
        }
        case 1: {
            const CameraPersoSnapshot perso = persoIn(argA);
            if (perso.valid == 0) return true;
            Vec3 position = perso.rootPosition;
            if (perso.hasHead != 0) {
                const CameraPersoNodes nodes = nodesIn(argA);
                if (nodes.valid != 0) position = nodes.headPosition;
            }
            take(anchor, position);
            Vec3 turned;
            for (std::size_t i = 0; i < 3; ++i) {
                float head = perso.headAngles[i];
                // Example: a head angle of 350 counts as -10, and with a body angle of 90 gives
                // 80.
                if (head >= 180.0f) head -= 360.0f;
                turned[i] = perso.angles[i] + head;
            }
            take(angles, turned);
            return true;
        }
        case 2: {
            const CameraPersoSnapshot perso = persoIn(argA);
            if (perso.valid == 0) return true;
            take(anchor, perso.rootPosition);
            const CameraPersoNodes nodes = nodesIn(argA);
            if (nodes.valid != 0) take(angles, Vec3{0.0f, nodes.rootHeading, 0.0f});
            return true;
        }
        case 3: {
            const CameraPersoSnapshot perso = persoIn(argA);
            if (perso.valid == 0 || perso.hasHead == 0) return true;
            const CameraPersoNodes nodes = nodesIn(argA);
            take(anchor, nodes.valid != 0 ? nodes.headWorldPosition : Vec3{});
            if (nodes.valid != 0) take(angles, Vec3{0.0f, nodes.rootHeading, 0.0f});
            return true;
        }
        case 4: {
            Vec3 position{};
            Vec3 direction{};
            // Scene objects are numbered 0 to 47; any other number keeps the last anchor.
            if (argA < 0 || argA > 47 || !host.sceneObject(argA, position, direction)) return true;
            take(anchor, position);
            take(angles, direction);
            return true;
        }
        case 5: {
            Vec3 position{};
            Vec3 direction{};
            if (!host.objectWorldPosition(argA, position) || !host.objectAimDirection(argA, direction)) {
                unsupported("BindCameraToPersoPositionAndAngle (object)");
                // These unsupported cases still return true, so placement goes on from the last
                // anchor.
                return true;
            }
            take(anchor, position);
            // Along a zero-length direction the object faces nowhere: keep the last heading.
            const float length = cm::length(direction);
            if (length > 0.0f && std::isfinite(length)) {
                const float dx = direction[0] / length;
                const float dz = direction[2] / length;
                take(angles, Vec3{0.0f, static_cast<float>(cm::headingOf(dz, dx)), 0.0f});
            }
            return true;
        }
        case 6: {
            const CameraPersoSnapshot first = persoIn(object.targetArgA);
            const CameraPersoSnapshot second = persoIn(object.targetArgB);
            if (first.valid == 0 || second.valid == 0) return true;
            const Vec3& p1 = first.position;
            const Vec3& p2 = second.position;
            take(anchor, Vec3{(p1[0] + p2[0]) / 2.0f, (p1[1] + p2[1]) / 2.0f, (p1[2] + p2[2]) / 2.0f});
            // Two characters at the same place give no direction: keep the last heading.
            const float d = cm::distance(p1, p2);
            if (d > 0.0f && std::isfinite(d)) {
                const float dx = (p2[0] - p1[0]) / d;
                const float dz = (p2[2] - p1[2]) / d;
                take(angles, Vec3{0.0f, static_cast<float>(cm::headingOf(dz, dx)), 0.0f});
            }
            return true;
        }
        case 9: {
            Vec3 point{};
            short value = 0;
            if (!host.rawTrackPoint(argA, point, value)) {
                unsupported("BindCameraToRawTrackPosition (point)");
                return true;
            }
            take(anchor, point);
            // This is set without the finite check, since the heading comes from a short and is
            // always finite.
            angles = {0.0f, static_cast<float>(value), 0.0f};
            return true;
        }
        default:
            // Only an unknown kind returns false, which makes resolvePivot or resolveAimPoint skip
            // all placement for that side.
            return false;
    }
}

// Side 1 is the eye; any other value is the target.
bool CameraSystem::updateBinding(CameraObject& object, int side) {
    const bool eye = side == 1;
    Vec3& anchor = eye ? object.eyeAnchor : object.targetAnchor;
    Vec3& angles = eye ? object.eyeAnchorAngles : object.targetAnchorAngles;
    const Vec3 lastAnchor = anchor;
    const Vec3 lastAngles = angles;
    const bool bound = bindSide(object, eye ? object.eyeBinding : object.targetBinding,
                                eye ? object.eyeArgA : object.targetArgA, anchor, angles);
    // The side counts as moved when the anchor travels more than 0.1 or any angle changes by more
    // than 0.1. Angles are compared without wrapping.
    const bool moved = cm::distance(anchor, lastAnchor) > kMovedThreshold ||
                       std::fabs(angles[0] - lastAngles[0]) > kMovedThreshold ||
                       std::fabs(angles[1] - lastAngles[1]) > kMovedThreshold ||
                       std::fabs(angles[2] - lastAngles[2]) > kMovedThreshold;
    const std::uint32_t bit = eye ? kEyeMoved : kTargetMoved;
    // The bit is rewritten on every call, so it describes only the last update.
    object.flags = moved ? (object.flags | bit) : (object.flags & ~bit);
    return bound;
}

// ---------------------------------------------------------------------------------------
// Placement

void CameraSystem::resolvePivot(CameraObject& object) {
    // The old pivot is kept to compute pivotDelta, the turn made in this update, which
    // collisionSmoothing weighs against angleThreshold.
    const Vec3 lastPivot = object.pivotAngles;
    if (!updateBinding(object, 1)) return;
    // kHeadLook snaps like kSnap, but updateObject does not clear it.
    const bool snap = object.has(kSnap | kHeadLook);
    const double fa = snap ? 0.0 : easingFrames(object.angleSmoothing);
    const double fp = snap ? 0.0 : easingFrames(object.eyeSmoothing);

    if (fa == 0.0) {
        object.pivotAngles = object.eyeAnchorAngles;
    } else {
        for (std::size_t i = 0; i < 3; ++i) {
            // Example: pivot 0, anchor 40, step 1 and 4 frames move the pivot to 10. A difference
            // of 0.1 or less lands on the anchor, so the easing ends.
            const float diff = cm::wrap(object.eyeAnchorAngles[i] - object.pivotAngles[i]);
            if (std::fabs(diff) <= kMovedThreshold) {
                object.pivotAngles[i] = object.eyeAnchorAngles[i];
            } else {
                // In double and rounded once, as the eye position's easing below: the angle
                // easing's precision is not given, so it follows its neighbour (inferred).
                object.pivotAngles[i] = roundToFloat(object.pivotAngles[i] + stepTime * diff / fa);
            }
        }
    }

    // The goal uses the eased pivot angles, so the eye swings round the anchor as the angles catch
    // up.
    const Vec3 goal = offsetFromAnchor(object.eyeAnchor, object.pivotAngles, object.eyeOffset);
    for (std::size_t i = 0; i < 3; ++i) {
        object.workEye[i] = fp == 0.0 ? goal[i] : ease(object.workEye[i], goal[i], stepTime, fp);
    }
    // pivotDelta is written even when the angles snap, so a snap reaches collisionSmoothing as a
    // large turn.
    for (std::size_t i = 0; i < 3; ++i) object.pivotDelta[i] = cm::wrap(object.pivotAngles[i] - lastPivot[i]);
}

void CameraSystem::resolveAimPoint(CameraObject& object) {
    if (!updateBinding(object, 0)) return;
    // The target has no eased angles: it turns with its anchor at once, and only its position is
    // eased.
    const double ft = object.has(kSnap | kHeadLook) ? 0.0 : easingFrames(object.targetSmoothing);
    const Vec3 goal = offsetFromAnchor(object.targetAnchor, object.targetAnchorAngles, object.targetOffset);
    for (std::size_t i = 0; i < 3; ++i) {
        object.workTarget[i] = ft == 0.0 ? goal[i] : ease(object.workTarget[i], goal[i], stepTime, ft);
    }
}

// ---------------------------------------------------------------------------------------
// The update

void CameraSystem::updateObject(CameraObject& object, float step) {
    // Suspended objects are skipped unless kSnap is also set. In that case one update runs, and
    // kSnap is cleared at its end.
    if ((object.flags & (kSnap | kSuspended)) == kSuspended) return;

    // The scene camera supplies all four values directly; when it has none, the object keeps its
    // last view.
    if (object.mode == 13) {
        CameraSceneState scene;
        if (host.sceneCamera(scene)) {
            object.eye = scene.eye;
            object.target = scene.target;
            object.angle = scene.angle;
            object.fov = scene.fov;
        }
        object.flags &= ~kSnap;
        return;
    }

    // The working copies start from the last published view, which is where the easing moves from.
    object.workEye = object.eye;
    object.workTarget = object.target;
    // While a blend collision is active, updateCollision resolves both sides itself after changing
    // the offsets. Resolving here as well would ease twice in one update.
    if (!(object.has(kBlendCollision) && object.collisionState != 0)) {
        if (object.targetBinding != -1) resolveAimPoint(object);
        if (object.eyeBinding != -1) resolvePivot(object);
    }

    // The duel rig receives the resolved points and may replace both. Angle and fov are fixed even
    // when the rig fails.
    if (object.mode == 14 && host.duelActive()) {
        Vec3 eye = object.workEye;
        Vec3 target = object.workTarget;
        if (host.updateDuelCameraRig(eye, target)) {
            object.workEye = eye;
            object.workTarget = target;
        } else {
            unsupported("UpdateDuelCameraRig");
        }
        object.angle = 0.0f;
        object.fov = 75.0f;
    }

    // Shake and sway come before collision, so the wall tests see the shaken eye.
    if (object.shakeDuration > 0.0f) applyShake(object, step);
    if (object.has(kBlendCollision) && underwater == 1) applyIdleSway(object);

    if (object.has(kCollision)) {
        // The rise between two updates is taken from the eye anchor. pushOutOfCollision adds it to
        // eye and target while they are held against a wall.
        object.previousReferenceY = object.referenceY;
        object.referenceY = object.eyeAnchor[1];
        // The height trace (kHeightTrace) would start when the reference height lay more
        // than 1.9685039 above the eye anchor; as the reference was just taken from that
        // anchor it never starts, and the trace is left out.
        if (object.has(kPushOut)) {
            pushOutOfCollision(object);
        } else if (object.has(kBlendCollision)) {
            updateCollision(object);
        } else {
            // Without push-out or blend, the eye jumps to the first hit on the segment from target
            // to eye. With kIgnoreWater set, a water hit is passed over.
            Vec3 hit{};
            bool flagged = false;
            if (host.intersectSegment(object.workTarget, object.workEye, hit, flagged) &&
                !(object.has(kIgnoreWater) && flagged)) {
                object.workEye = hit;
            }
        }
    }

    object.eye = object.workEye;
    object.target = object.workTarget;
    // kSnap lasts for one update only.
    object.flags &= ~kSnap;
}

void CameraSystem::applyShake(CameraObject& object, float step) {
    // Example: duration 1, elapsed 0.25, amplitude 10 and step 1 give remaining 0.75 and 60
    // degrees. Both heights then move by 0.75 * 10 * sin 60 * 1, about 6.5.
    const float remaining = object.shakeDuration - object.shakeElapsed;
    const float degrees = remaining * 80.0f;
    const double wave = std::sin(static_cast<double>(degrees) / cm::kDegreesPerRadian);
    const double offset = static_cast<double>(remaining / object.shakeDuration * object.shakeAmplitude) * wave * step;
    object.workEye[1] = roundToFloat(object.workEye[1] + offset);
    object.workTarget[1] = roundToFloat(object.workTarget[1] + offset);
    object.shakeElapsed += step;
    // Once elapsed reaches the duration, all three fields go to 0, and updateObject stops calling
    // this.
    if (object.shakeDuration <= object.shakeElapsed) {
        object.shakeDuration = object.shakeElapsed = object.shakeAmplitude = 0.0f;
    }
}

void CameraSystem::applyIdleSway(CameraObject& object) {
    // The angle stays within 5 either side of 0 and the fov within 50 to 90, since each is a
    // bounded product of sines and cosines.
    const double a = previousSwayPhase * kSwayPi * 14.0f;
    object.angle = roundToFloat(5.0 * std::cos(a) * std::sin(2.0 * a));
    object.fov = roundToFloat(70.0 + 20.0 * std::sin(a) * std::cos(3.0 * a));
}

// ---------------------------------------------------------------------------------------
// Collision

void CameraSystem::pushOutOfCollision(CameraObject& object) {
    // A probe factor of 0, as after the reset, turns the push-out off and keeps the divisions by
    // probeFactor below from dividing by 0.
    if (!(object.probeFactor > 0.0f)) return;
    const float d = cm::distance(object.workEye, object.workTarget);
    const Vec3 end = probeEnd(object.workTarget, object.workEye, object.probeFactor);
    const Vec3 along = cm::minus(object.workEye, object.workTarget);
    const double step = stepTime;

    float newX = object.workEye[0];
    float newZ = object.workEye[2];
    float blend = 0.0f;

    Vec3 hit{};
    bool flagged = false;
    if (host.intersectSegment(object.workTarget, end, hit, flagged)) {
        if (object.has(kIgnoreWater) && flagged) return;
        // On the first hit the push starts from the full distance, so w is eased from where the
        // eye stands.
        if (object.collisionState == 0) object.pushDistance = d;
        object.collisionState = 1;
        const Vec3 toHit = cm::minus(hit, object.workTarget);
        const float hitLength = cm::length(toHit);
        // Example: probe factor 1.2 and a hit 60 from the target give w 50. Moving in is never
        // eased; moving out is eased over pushFrames unless the object is snapped.
        float w = hitLength / object.probeFactor;
        if (!object.has(kSnap) && object.pushDistance < w && object.pushFrames > 0.0f) {
            w = ease(object.pushDistance, w, step, object.pushFrames);
        }
        object.pushDistance = w;
        // Only x and z are placed along the hit direction; the height is set at the end.
        if (hitLength > 0.0f) {
            newX = object.workTarget[0] + w * toHit[0] / hitLength;
            newZ = object.workTarget[2] + w * toHit[2] / hitLength;
        } else {
            newX = object.workTarget[0];
            newZ = object.workTarget[2];
        }
        // Example: w 50 of d 100 gives blend 0, so the heights fully take their anchor-based
        // goals.
        blend = heightBlend(w, d);
    } else {
        if (object.collisionState == 1) {
            const Vec3 ownTarget =
                offsetFromAnchor(object.targetAnchor, object.targetAnchorAngles, object.targetOffset);
            const Vec3 ownEye = offsetFromAnchor(object.eyeAnchor, object.pivotAngles, object.eyeOffset);
            // In state 1 with a clear probe, the probe is tried again from where the mode wants
            // eye and target. This tells a passing gap apart from a cleared wall.
            if (host.intersectSegment(ownTarget, probeEnd(ownTarget, ownEye, object.probeFactor), hit, flagged)) {
                if (object.has(kIgnoreWater) && flagged) return;
                // Still blocked from where the mode wants the eye: stay pushed in and follow
                // the anchor's height.
                if (d > 0.0f) {
                    object.workEye[0] = object.workTarget[0] + object.pushDistance * along[0] / d;
                    object.workEye[2] = object.workTarget[2] + object.pushDistance * along[2] / d;
                } else {
                    object.workEye[0] = object.workTarget[0];
                    object.workEye[2] = object.workTarget[2];
                }
                const float rise = object.referenceY - object.previousReferenceY;
                object.workEye[1] = object.eye[1] + rise;
                object.workTarget[1] = object.target[1] + rise;
                return;
            }
            // The view is clear from the mode's own position, so the release starts.
            object.collisionState = 2;
        }
        if (object.collisionState != 2) return;
        // The release ends once the eye is no farther out than pushDistance; the eye keeps its
        // resolved place.
        if (d <= object.pushDistance) {
            object.collisionState = 0;
            return;
        }
        // Example: pushDistance 50, d 100, step 1 and 8 frames give 56.25 for this update.
        object.pushDistance = object.pushFrames > 0.0f ? ease(object.pushDistance, d, step, object.pushFrames) : d;
        newX = object.workTarget[0] + object.pushDistance * along[0] / d;
        newZ = object.workTarget[2] + object.pushDistance * along[2] / d;
        blend = heightBlend(object.pushDistance, d);
    }

    // While pushed in to less than half the distance, eye and target move toward the
    // heights given relative to the eye anchor.
    const float eyeGoal =
        blend * object.workEye[1] + (1.0f - blend) * (object.eyeAnchor[1] + object.eyeHeightOffset);
    const float targetGoal =
        blend * object.workTarget[1] + (1.0f - blend) * (object.eyeAnchor[1] + object.targetHeightOffset);
    float eyeY = eyeGoal;
    float targetY = targetGoal;
    // Heights ease from the last published eye and target, not from the working ones.
    if (!object.has(kSnap) && object.heightFrames > 0.0f) {
        eyeY = ease(object.eye[1], eyeGoal, step, object.heightFrames);
        targetY = ease(object.target[1], targetGoal, step, object.heightFrames);
    }
    object.workEye = {newX, eyeY, newZ};
    object.workTarget[1] = targetY;
}

float CameraSystem::blendFactor(const CameraObject& object) const {
    // Example: near 0.5, far 1.2, own distance 100 and a hit 85 from the target give q 0.85. That
    // yields (0.85 - 0.5) / 0.7 = 0.5, half the mode's offsets and half the defaults. A negative
    // near ratio always gives the defaults.
    if (object.nearRatio < 0.0f) return 0.0f;
    const float own = cm::distance(object.savedEyeOffset, object.savedTargetOffset);
    if (!(own > 0.0f)) return 1.0f;  // the mode's own eye sits on its target: nothing to blend
    const float q = cm::distance(object.hitPoint, object.workTarget) / own;
    if (object.farRatio <= q) return 1.0f;
    if (object.nearRatio >= q) return 0.0f;
    return (q - object.nearRatio) / (object.farRatio - object.nearRatio);
}

std::int32_t CameraSystem::collisionSmoothing(const CameraObject& object) const {
    // While releasing, the full collisionFrames ease the way back.
    if (object.collisionState == 2) return object.collisionFrames;
    // An eye more than 0.05 beyond the hit point is behind the wall and moves at once.
    if (cm::distance(object.workEye, object.workTarget) - 0.05f > cm::distance(object.hitPoint, object.workTarget)) {
        return 0;
    }
    const float m = std::max({std::fabs(object.pivotDelta[0]), std::fabs(object.pivotDelta[1]),
                              std::fabs(object.pivotDelta[2])});
    if (!(m < object.angleThreshold)) return 0;
    // A slow turn eases the view; a fast one moves it at once.
    const float frames = (object.angleThreshold - m) / object.angleThreshold * static_cast<float>(object.collisionFrames);
    return static_cast<std::int32_t>(std::trunc(frames));
}

void CameraSystem::blendToDefault(CameraObject& object) {
    const float w = blendFactor(object);
    for (std::size_t i = 0; i < 3; ++i) {
        // w 1 keeps the mode's own offsets; w 0 gives the close-up defaults.
        object.eyeOffset[i] = w * object.savedEyeOffset[i] + (1.0f - w) * object.defaultEyeOffset[i];
        object.targetOffset[i] = w * object.savedTargetOffset[i] + (1.0f - w) * object.defaultTargetOffset[i];
    }
    const std::int32_t frames = collisionSmoothing(object);
    // Both smoothings are overwritten here; updateCollision restores the saved ones when the
    // collision ends.
    object.targetSmoothing = frames;
    object.eyeSmoothing = frames;
}

void CameraSystem::updateCollision(CameraObject& object) {
    if (!(object.probeFactor > 0.0f)) return;
    const Vec3 end = probeEnd(object.workTarget, object.workEye, object.probeFactor);
    Vec3 hit{};
    bool flagged = false;
    if (host.intersectSegment(object.workTarget, end, hit, flagged)) {
        if (object.has(kIgnoreWater) && flagged) return;
        object.hitPoint = hit;
        // Only the first hit saves the mode's offsets and smoothings, so later hits never save
        // blended values.
        if (object.collisionState == 0) {
            object.savedEyeOffset = object.eyeOffset;
            object.savedTargetOffset = object.targetOffset;
            object.savedEyeSmoothing = object.eyeSmoothing;
            object.savedTargetSmoothing = object.targetSmoothing;
        }
        object.collisionState = 1;
        blendToDefault(object);
    } else {
        // Free and not blocked: updateObject has already resolved both bindings.
        if (object.collisionState == 0) return;
        object.collisionState = 2;
        const Vec3 ownTarget =
            offsetFromAnchor(object.targetAnchor, object.targetAnchorAngles, object.savedTargetOffset);
        const Vec3 ownEye = offsetFromAnchor(object.eyeAnchor, object.pivotAngles, object.savedEyeOffset);
        // Still blocked from the mode's own place: the blending goes on in state 2, and both sides
        // are resolved with the blended offsets.
        if (host.intersectSegment(ownTarget, probeEnd(ownTarget, ownEye, object.probeFactor), hit, flagged)) {
            blendToDefault(object);
            resolveAimPoint(object);
            resolvePivot(object);
            return;
        }
        object.eyeOffset = object.savedEyeOffset;
        object.targetOffset = object.savedTargetOffset;
        object.eyeSmoothing = object.savedEyeSmoothing;
        object.targetSmoothing = object.savedTargetSmoothing;
        object.collisionState = 0;
    }
    // Both sides are resolved again with the offsets and smoothings just set. updateObject skipped
    // this when the state was already non-zero at its start.
    resolveAimPoint(object);
    resolvePivot(object);
}

}  // namespace velmora::game
