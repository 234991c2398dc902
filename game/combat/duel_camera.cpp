// The duel's camera rig: an orbit around the two fighters, a sweep while one throws the
// other, an interpolation back to the orbit, the replay camera, the fall bob and the pull-in
// that keeps the eye out of scene geometry.
//
// Angles are kept in degrees; they are turned into radians only for the trigonometry
// (inferred, not specified: the angle formulas are given in degrees).

#include <algorithm>
#include <cmath>
#include <string>

#include "game/characters/character_control.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr float kOrbitBaseDistance = 157.48032f;
constexpr float kOrbitScale = 0.6516126f;
constexpr float kFeetHeight = 5.9055123f;
constexpr float kChestHeight = 9.8425198f;
constexpr float kLowCameraDrop = 59.05512f;
constexpr float kSweepExtraRadius = 39.370079f;
constexpr float kPullIn = 9.8425198f;
constexpr float kNearEye = 118.11024f;
constexpr float kNearEye2 = 13950.028f;
constexpr float kHighDropLimit = 98.4252f;

// Multiplies the degree angle by the radian factor in double before the call, then narrows the
// result back to float.
float cosDegrees(float angle) { return static_cast<float>(std::cos(angle * kRadiansPerDegree)); }
float sinDegrees(float angle) { return static_cast<float>(std::sin(angle * kRadiansPerDegree)); }

// Works in double so that squaring large coordinates loses no precision before the root; only the
// result is narrowed to float.
float distance(const Duel::Vec3& a, const Duel::Vec3& b) {
    const double dx = double{a[0]} - b[0];
    const double dy = double{a[1]} - b[1];
    const double dz = double{a[2]} - b[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

// Maps fighter index 0 or 1 to its Perso through the fighter's slot. Returns null when there is no
// Perso system, when the index is past the fighters, or when the slot is invalid, so every caller
// checks the result.
Perso* Duel::fighterPerso(std::size_t index) const {
    if (persos == nullptr || index >= duelFighters.size()) return nullptr;
    const std::int32_t slot = duelFighters[index].slot;
    if (!PersoSystem::validSlot(slot)) return nullptr;
    return &persos->persos[static_cast<std::size_t>(slot)];
}

// Returns false and leaves the outputs unwritten when either Perso is missing. Otherwise it writes
// fighter 0's position, fighter 1's position and their midpoint.
bool Duel::fighterPoints(Vec3& player, Vec3& opponentPoint, Vec3& mid) const {
    const Perso* a = fighterPerso(0);
    const Perso* b = fighterPerso(1);
    if (a == nullptr || b == nullptr) return false;
    player = a->position;
    opponentPoint = b->position;
    for (std::size_t i = 0; i < 3; ++i) mid[i] = (player[i] + opponentPoint[i]) * 0.5f;
    return true;
}

// Returns the frame delta, or 0 when there is no updater. A delta of 0 freezes every time-driven
// step in this rig.
float Duel::stepTime() const { return updater != nullptr ? updater->frameDelta : 0.0f; }

// Reads the replay phase from the updater's freeze counter; 0 means no replay is running.
std::int32_t Duel::replayCounter() const { return updater != nullptr ? updater->duelFreeze : 0; }

// Caches the result in fighterDistance, and stores 0 when the fighters cannot be found.
float Duel::computeGlobalDistance() {
    Vec3 a{}, b{}, mid{};
    fighterDistance = fighterPoints(a, b, mid) ? distance(a, b) : 0.0f;
    return fighterDistance;
}

void Duel::updateOrbitCamera(bool smooth, float angleOffset, float eyeHeight, float targetHeight) {
    // Counts through unsigned so that overflow wraps. The camera moves only on every
    // orbitPeriod-th call, and never when the period is 0 or less.
    orbitCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(orbitCounter) + 1u);
    if (orbitPeriod <= 0 || orbitCounter % orbitPeriod != 0) return;
    Vec3 player{}, other{}, mid{};
    if (!fighterPoints(player, other, mid)) return;
    const float d = computeGlobalDistance();
    // Fighters at the same point give atan2(0, 0) = 0: a defined angle, no division.
    const double bearing = std::atan2(double{other[2]} - player[2], double{other[0]} - player[0]) * kDegreesPerRadian;
    // The low camera ignores angleOffset and uses -70 instead. Example: bearing 0 (opponent
    // straight along +x) with the high camera and offset 0 gives angle 90, so the eye sits radius
    // units toward -z from the midpoint.
    const float angle = static_cast<float>((cameraHigh != 0 ? angleOffset : -70.0f) + bearing + 90.0);
    // Example: fighters 100 apart give (100 + 157.48032) × 0.6516126 ≈ 167.8.
    const float radius = (d + kOrbitBaseDistance) * kOrbitScale;
    const float eyeX = mid[0] - cosDegrees(angle) * radius;
    const float eyeZ = mid[2] - sinDegrees(angle) * radius;
    // Only x and z are blended: blendFactors[0] for the eye and blendFactors[1] for the target.
    // With 0.5 the eye covers half of the remaining gap on each update.
    if (smooth) {
        const float e = blendFactors[0];
        const float t = blendFactors[1];
        rigEye[0] = eyeX * e + rigEye[0] * (1.0f - e);
        rigEye[2] = eyeZ * e + rigEye[2] * (1.0f - e);
        rigTarget[0] = mid[0] * t + rigTarget[0] * (1.0f - t);
        rigTarget[2] = mid[2] * t + rigTarget[2] * (1.0f - t);
    } else {
        rigEye[0] = eyeX;
        rigEye[2] = eyeZ;
        rigTarget[0] = mid[0];
        rigTarget[2] = mid[2];
    }
    // Heights are never smoothed; they are rebuilt from the midpoint height on every update. The
    // low camera lowers the eye by kLowCameraDrop and aims at h itself.
    const float h = mid[1] + kFeetHeight + kChestHeight;
    rigEye[1] = cameraHigh != 0 ? h + eyeHeight : h + eyeHeight - kLowCameraDrop;
    rigTarget[1] = cameraHigh != 0 ? h + targetHeight : h;
    // Kept so that the throw sweep and the replay continue from this angle and radius.
    orbitAngle = angle;
    orbitRadius = radius;
}

void Duel::seedRandomDuelCamera(float height) {
    Vec3 player{}, other{}, mid{};
    if (!fighterPoints(player, other, mid)) return;
    if (cameraInitialised == 0) {
        // The thrower is fighter 0 when fighter 0 is in the throwing state, and fighter 1
        // otherwise.
        const Perso* thrower = fighterPerso(duelFighters[0].state == kThrowingState ? 0 : 1);
        // A thrower without a move, or with a move shorter than a tick, gives no sweep
        // speed: the camera turns by the drawn sweep at once and then holds.
        std::int32_t length = 0;
        if (thrower != nullptr && thrower->control != nullptr) {
            const float clip = thrower->control->clipLength;
            // Rejects lengths that are not finite, below 1, or 1e9 and above, so that the cast to
            // int32 stays in range.
            if (std::isfinite(clip) && clip >= 1.0f && clip < 1.0e9f) length = static_cast<std::int32_t>(clip);
        }
        std::int32_t sweep = rand(kThrowSweepSite) % 90;
        // The remainder of a negative draw is negative; folding it gives 0..89, and adding 180
        // makes the sweep 180..269 degrees.
        if (sweep < 0) sweep += 90;
        sweep += 180;
        // Example: a sweep of 200 over a clip of 50 gives 4 degrees per time unit. The full sweep
        // is also added to the angle at once, and that speed then keeps turning the camera
        // further.
        sweepSpeed = length > 0 ? static_cast<float>(sweep) / static_cast<float>(length) : 0.0f;
        orbitAngle += static_cast<float>(sweep);
        cameraInitialised = 1;
    }
    orbitAngle = sweepSpeed * stepTime() + orbitAngle;
    // Orbits at the last stored radius plus an extra margin, aiming at chest height above the
    // midpoint; the eye sits height above the target.
    const float radius = orbitRadius + kSweepExtraRadius;
    rigEye[0] = mid[0] - cosDegrees(orbitAngle) * radius;
    rigEye[2] = mid[2] - sinDegrees(orbitAngle) * radius;
    rigTarget = {mid[0], mid[1] + kChestHeight, mid[2]};
    rigEye[1] = rigTarget[1] + height;
}

// Saves the current pose, computes the orbit pose, then places the camera at elapsed/duration of
// the way between them. Because each call starts from the pose the previous call left, the
// fraction applies to the gap that remains. Returns false once elapsed passes duration, and the
// caller then switches to orbit.
bool Duel::interpolateDuelCamera() {
    const Vec3 eye0 = rigEye;
    const Vec3 target0 = rigTarget;
    // Besides placing the orbit pose, this call advances orbitCounter.
    updateOrbitCamera(true, -70.0f, -39.370079f, 0.0f);
    if (cameraInitialised == 0) {
        interpolationElapsed = 0.0f;
        cameraInitialised = 1;
    }
    // A duration of 0 would divide by zero: the orbit is then taken at once.
    if (interpolationDuration > 0.0f) {
        for (std::size_t i = 0; i < 3; ++i) {
            rigEye[i] = eye0[i] + (rigEye[i] - eye0[i]) / interpolationDuration * interpolationElapsed;
            rigTarget[i] = target0[i] + (rigTarget[i] - target0[i]) / interpolationDuration * interpolationElapsed;
        }
    }
    // Elapsed time grows only after the blend, so the first call uses fraction 0 and keeps the
    // saved pose.
    interpolationElapsed += stepTime();
    return interpolationDuration >= interpolationElapsed;
}

void Duel::updateDuelCameraFall(Fighter& fighter) {
    // Runs once the fighter's frame reaches its fall frame, and only while fallTimer is at most
    // 20.
    if (fighter.frameFrom < fighter.fallFrame || fallTimer > 20.0f) return;
    if (tagCharacters != nullptr) {
        const Result<bool> written = tagCharacters->setCharacterStat(fighter.slot, 1, fighter.health);
        if (!written) errors.add("SetCharacterStat(1): " + written.error().message);
    }
    // Clears the deferral after the stat write; a failed write is recorded in errors and does not
    // stop the clear.
    fighter.healthWriteDeferred = 0;
    // fallTimer is 0 on the first call, because updateCameraRig zeroes it whenever no bob runs.
    // With a zero frame delta the timer stays 0, so the next call saves the heights again.
    if (fallTimer == 0.0f) {
        savedEyeHeight = rigEye[1];
        savedTargetHeight = rigTarget[1];
        bobPhase = 0.0f;
        fallCountdown = 7.480315f;
    } else {
        // Stops after about 19 further calls (7.480315 / 0.3937008 ≈ 19).
        fallCountdown -= 0.3937008f;
        if (fallCountdown < 0.0f) return;
    }
    const float dt = stepTime();
    bobPhase += dt * 80.0f;
    fallTimer += dt;
    // The phase advances 80 degrees per time unit, and eye and target are lowered together.
    // Example: phase 90 lowers both by 7.874016.
    const float d = sinDegrees(bobPhase) * 7.874016f;
    rigEye[1] = savedEyeHeight - d;
    rigTarget[1] = savedTargetHeight - d;
}

void Duel::pullEyeOutOfGeometry(const Vec3& mid) {
    Vec3 hit{};
    // A hit point that is not a number is taken as no hit.
    const bool blocked = segmentTest && segmentTest(rigTarget, rigEye, hit) && std::isfinite(hit[0]) &&
                         std::isfinite(hit[2]);
    const Vec3 base = blocked ? Vec3{hit[0], rigEye[1], hit[2]} : rigEye;
    const float d = distance(mid, base);
    // An eye at the midpoint has no direction to move in: it stays where it is.
    if (d > 0.0f && std::isfinite(d)) {
        rigEye[0] = base[0] + (rigTarget[0] - base[0]) / d * kPullIn;
        rigEye[2] = base[2] + (rigTarget[2] - base[2]) / d * kPullIn;
    } else {
        rigEye[0] = base[0];
        rigEye[2] = base[2];
    }
    if (!blocked) return;
    // Example: l = 60 gives sqrt(13950.028 − 3600) ≈ 101.7. That is capped at 98.4252 for the high
    // camera or 59.05512 for the low one.
    const float l = distance(mid, rigEye);
    float drop = 0.0f;
    // Just inside the near distance the rounded square can exceed the constant: no drop
    // rather than the root of a negative number.
    if (l < kNearEye) drop = std::sqrt(std::max(0.0f, kNearEye2 - l * l));
    const float limit = cameraHigh != 0 ? kHighDropLimit : kLowCameraDrop;
    if (drop > limit) drop = limit;
    rigEye[1] -= drop;
}

// Runs once per frame. It resets fallRequest, orbitPeriod and blendFactors, picks a mode, runs
// that mode, pulls the eye out of geometry, then runs the fall bob or zeroes fallTimer.
void Duel::updateCameraRig() {
    fallRequest = 0;
    orbitPeriod = 1;
    blendFactors = {0.5f, 0.1f};
    Vec3 player{}, other{}, mid{};
    if (!fighterPoints(player, other, mid)) return;
    const bool holds0 = (duelFighters[0].flags & kHolding) != 0;
    const bool holds1 = (duelFighters[1].flags & kHolding) != 0;
    // When exactly one fighter holds the other, the rig is not moved this frame; only the resets
    // above take effect.
    if (holds0 != holds1) return;

    const std::int32_t previous = cameraMode;
    // Back mode lasts until its interpolation ends, and any other mode falls back to orbit. A
    // throwing fighter then forces throw mode.
    if (cameraMode != kCameraBack) cameraMode = kCameraOrbit;
    if (duelFighters[0].state == kThrowingState || duelFighters[1].state == kThrowingState) cameraMode = kCameraThrow;
    Fighter* falling = nullptr;
    // Fighter 1 is checked first, so when both fighters have bit 0 set, fighter 1 drives the bob.
    if ((duelFighters[1].moveFlags & 1) != 0) {
        falling = &duelFighters[1];
    } else if ((duelFighters[0].moveFlags & 1) != 0) {
        falling = &duelFighters[0];
    }
    if (falling != nullptr) fallRequest = 1;
    // Leaving a throw starts a 10-unit interpolation back to the orbit. cameraInitialised is
    // cleared so that interpolateDuelCamera restarts its elapsed time.
    if (previous == kCameraThrow && cameraMode == kCameraOrbit) {
        interpolationDuration = 10.0f;
        cameraMode = kCameraBack;
        cameraInitialised = 0;
    }

    const std::int32_t replay = replayCounter();
    if (replay != 0) {
        cameraMode = kCameraReplay;
        // On a new phase the camera first snaps to the orbit without smoothing. On first entry,
        // phase 2 turns 135 degrees and phase 1 turns back 45, each with its own radius and
        // height. While phase 1 continues, the angle creeps 3 degrees per time unit.
        if (replay != replayPhaseSeen) updateOrbitCamera(false, 0.0f, rigHeight, 0.0f);
        if (replay == 2) {
            if (replayPhaseSeen != 2) {
                orbitAngle += 135.0f;
                orbitRadius = 157.48032f;
                rigHeight = -59.055119f;
            }
        } else if (replay == 1) {
            if (replayPhaseSeen == 1) {
                orbitAngle += stepTime() * 3.0f;
            } else {
                orbitAngle -= 45.0f;
                orbitRadius = 118.11024f;
                rigHeight = 19.685039f;
            }
        }
        // Reaching replayPasses resets the seen phase to 0, so a repeat of that phase counts as
        // new.
        replayPhaseSeen = replay == replayPasses ? 0 : replay;
        rigEye = {mid[0] - cosDegrees(orbitAngle) * orbitRadius, mid[1] + rigHeight,
                  mid[2] - sinDegrees(orbitAngle) * orbitRadius};
        rigTarget = mid;
        cameraInitialised = 1;
    } else if (cameraMode == kCameraOrbit) {
        // Cleared so that the next throw draws a new sweep.
        cameraInitialised = 0;
        updateOrbitCamera(true, 0.0f, -9.8425198f, -13.779528f);
    } else if (cameraMode == kCameraThrow) {
        seedRandomDuelCamera(rigHeight);
    } else if (cameraMode == kCameraBack) {
        if (!interpolateDuelCamera()) cameraMode = kCameraOrbit;
    }

    // Runs after every mode, replay included.
    pullEyeOutOfGeometry(mid);

    if (fallRequest != 0 && replay == 0 && falling != nullptr) {
        updateDuelCameraFall(*falling);
    } else {
        // Zeroed so that the next fall saves fresh heights.
        fallTimer = 0.0f;
    }
}

}  // namespace velmora::game
