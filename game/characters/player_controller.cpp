/*
 * Drives the player character from flags and accelerations that the input methods record between
 * steps. update runs once per step of length t and turns them into heading, ground speeds, jump
 * rise, recoil tilt, a walk bob and footstep sounds. It moves the character and, through the host,
 * its node, then keeps only the flags in kKeptFlags. initialize must run first, because most
 * methods do nothing until it has set perso. Movement and jump input are refused while a jump has
 * started or the character is airborne, as acceptsInput decides.
 */
#include "game/characters/player_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/characters/perso.h"

namespace velmora::game {

namespace {

constexpr float kRadiansPerDegree = 0.01745328f;
// Limit in degrees for viewPitch in either direction.
constexpr float kPitchLimit = 45.0f;

// Moves `value` toward 0 by `amount` without passing it.
float towardZero(float value, float amount) {
    if (value > 0.0f) return std::max(0.0f, value - amount);
    if (value < 0.0f) return std::min(0.0f, value + amount);
    return value;
}

// Clamps the magnitude of `value` to `limit`, keeping its sign.
float clampMagnitude(float value, float limit) {
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

}  // namespace

// Assigning a fresh controller resets every field to its default; only the mouse settings, view
// angle and footstep callback carry over.
void PlayerController::initialize(Perso& character, float cycle, const InitStats& stats) {
    PlayerController fresh;
    fresh.mouseSensitivityX = mouseSensitivityX;
    fresh.mouseSensitivityY = mouseSensitivityY;
    fresh.invertY = invertY;
    fresh.viewAngle = viewAngle;
    fresh.footstep = std::move(footstep);
    *this = std::move(fresh);

    perso = &character;
    cycleFrames = cycle;
    sphereMaxY = character.sphereMaxY;

    // Example: a row with speed 100 and accel 30 gives maxSpeed (100*30/100+5)*1.3 = 45.5, brake
    // 9.1 and accel 1.3.
    const SpeedRow& row = speedTableRow(stats.speed);
    maxSpeed = static_cast<float>(row.speed * 30 / 100 + 5) * 1.3f;
    brake = maxSpeed * 0.2f;
    accel = static_cast<float>(row.accel) * 0.043333333f;

    jumpSpeed = static_cast<float>(stats.jump) * 0.39f;
    // A source below 1 falls back to 3.
    statValue = stats.statSource < 1 ? 3.0f : static_cast<float>(stats.statSource);

    // Variant 5 has its own step and landing sounds and sets kLevelView, which makes rotateByMouse
    // hold the pitch at 0. Every other variant clears that flag.
    if (stats.variant == 5) {
        stepSoundA = 69;
        stepSoundB = 70;
        landSound = 68;
        flags |= kLevelView;
    } else {
        stepSoundA = 161;
        stepSoundB = 162;
        landSound = 191;
        flags &= ~kLevelView;
    }
    cameraOffset = stats.cameraOffset;
}

void PlayerController::update(Perso& character, float t, Host& host) {
    if (perso == nullptr) return;
    // Walking halves the speed limit, and running further down allows twice this limit.
    const float limit = (flags & kWalk) != 0 ? maxSpeed * 0.5f : maxSpeed;
    // Read before moveHeading is refreshed below, so this step moves along the previous step's
    // heading.
    const float direction = moveHeading;

    if ((flags & kTurning) != 0) {
        character.heading += turnRate * t;
    } else {
        turnRate = 0.0f;
    }
    // Only one wrap is applied each way, so a heading more than a full turn out of range stays
    // outside 0..360.
    if (character.heading > 360.0f) character.heading -= 360.0f;
    if (character.heading < 0.0f) character.heading += 360.0f;

    // viewAngle follows viewPitch every step, and the camera offset swings its z part around the x
    // axis by that angle; pitch 0 gives exactly (x, y, z).
    viewAngle = viewPitch * kRadiansPerDegree;
    host.setCameraOffset({cameraOffset[0], std::sin(viewAngle) * cameraOffset[2] + cameraOffset[1],
                          std::cos(viewAngle) * cameraOffset[2]});

    // The jump rise decays at accel per unit time and stops at 0.
    if (riseSpeed > 0.0f) riseSpeed = std::max(0.0f, riseSpeed - t * accel);

    // During a jump the ground speeds and moveHeading are frozen, so the jump keeps the heading
    // and speed it started with.
    if ((flags & kJumping) == 0) {
        moveHeading = character.heading;
        if ((flags & kForwardInput) == 0) {
            forwardSpeed = towardZero(forwardSpeed, brake);
        } else if ((flags & kRun) == 0) {
            // Above the limit, for example after running stops, the speed sheds 2*t*accel per step
            // instead of being clipped.
            if (std::fabs(forwardSpeed) <= limit) {
                forwardSpeed = clampMagnitude(forwardSpeed + t * forwardAccel, limit);
            } else {
                forwardSpeed = towardZero(forwardSpeed, 2.0f * t * accel);
            }
        } else {
            forwardSpeed = clampMagnitude(forwardSpeed + t * forwardAccel, 2.0f * limit);
        }
        if ((flags & kStrafeInput) != 0) {
            strafeSpeed = clampMagnitude(strafeSpeed + 2.0f * t * strafeAccel, limit);
        } else {
            strafeSpeed = towardZero(strafeSpeed, 2.0f * brake);
        }
    }

    // Recoil tilts one way while more than 2 time units remain and back for the rest. When the
    // timer runs out, pitch and roll are set to 0.
    if ((flags & kRecoil) != 0) {
        recoilTime -= t;
        if (recoilTime <= 0.0f) {
            flags &= ~kRecoil;
            character.pitch = 0.0f;
            character.roll = 0.0f;
        } else if (recoilTime >= 2.0f) {
            character.pitch -= t * recoilPitch;
            character.roll -= t * recoilRoll;
        } else {
            character.pitch += t * recoilPitch;
            character.roll += t * recoilRoll;
        }
    }

    // Forward speed moves along the heading and strafe speed across it: heading 0 sends forward
    // speed along +z, and heading 90 along -x.
    const float s = std::sin(direction * kRadiansPerDegree);
    const float c = std::cos(direction * kRadiansPerDegree);
    const float dx = (c * strafeSpeed - s * forwardSpeed) * t;
    const float dz = (s * strafeSpeed + c * forwardSpeed) * t;

    AnimationState* animation = character.animation.get();
    float frame = animation != nullptr ? animation->frame : 0.0f;
    float previous = animation != nullptr ? animation->previousFrame : 0.0f;
    // A walk cycle of no length (the graph lacks its walk table, or the walk has no frames)
    // has no phase: the body does not bob and no footstep sounds.
    const bool hasCycle = std::isfinite(cycleFrames) && cycleFrames > 0.0f;
    float bob = 0.0f;
    bool stepTest = false;
    if ((flags & kNoBob) != 0) {
        stepTest = dz != 0.0f;
    } else {
        const bool walking = (strafeSpeed != 0.0f || forwardSpeed != 0.0f) && (flags & kJumping) == 0;
        // Standing still pins both frames to 1, so the bob difference below is 0.
        if (!walking) {
            frame = 1.0f;
            previous = 1.0f;
            if (animation != nullptr) {
                animation->frame = 1.0f;
                animation->previousFrame = 1.0f;
            }
        }
        if (hasCycle) {
            // The phase runs 720 degrees per walk cycle, giving two bobs per cycle. The offset is
            // only the change since the previous frame, so the node's height follows 3*cos of the
            // phase.
            const float now = frame * 720.0f / cycleFrames * kRadiansPerDegree;
            const float before = previous * 720.0f / cycleFrames * kRadiansPerDegree;
            bob = 3.0f * std::cos(now) - 3.0f * std::cos(before);
        }
        stepTest = walking;
    }

    character.position[0] += dx;
    character.position[1] -= t * riseSpeed;
    character.position[2] += dz;
    // The node gets the bob on top of the rise, while the character's position gets only the rise.
    host.offsetNode(character, dx, bob - t * riseSpeed, dz);

    // The jump ends once kJumpStarted is off and airState is 0. The cooldown only counts down
    // outside a jump, and startJump waits for it to reach 0.
    if ((flags & kJumping) == 0) {
        jumpCooldown = std::max(0.0f, jumpCooldown - t);
    } else if ((flags & kJumpStarted) == 0 && character.airState == 0) {
        flags &= ~(kJumping | kJumpStarted);
    }

    if (stepTest && hasCycle) {
        // The quarters of the cycle alternate phases A, B, A, B, and a sound plays only when the
        // phase changes. Example: cycleFrames 40 gives quarters of 10, so frame 25 is phase A.
        // Frames at or past the cycle length get no phase and no sound.
        const float q = cycleFrames / 4.0f;
        std::uint32_t phase = 0;
        if (frame < q || (frame >= 2.0f * q && frame < 3.0f * q)) {
            phase = kStepPhaseA;
        } else if ((frame >= q && frame < 2.0f * q) || (frame >= 3.0f * q && frame < 4.0f * q)) {
            phase = kStepPhaseB;
        }
        if (phase != 0 && (flags & phase) == 0) {
            flags = (flags & ~(kStepPhaseA | kStepPhaseB)) | phase;
            if (footstep) footstep(phase == kStepPhaseA ? stepSoundA : stepSoundB);
        }
    }

    floorHeight = character.floorHeight;
    // Only the bits in kKeptFlags survive to the next step.
    flags &= kKeptFlags;
}

bool PlayerController::acceptsInput() const {
    return perso != nullptr && (flags & kJumpStarted) == 0 && perso->airState == 0;
}

void PlayerController::viewPitchInput(int direction, float stepTime) {
    // Any direction other than 0 or 1 is ignored. In target mode the direction tilts the view by 2
    // per stepTime within ±45 degrees. Otherwise 1 accelerates backward, and reversing zeroes a
    // speed that points the other way, so the change of direction is immediate.
    if (!acceptsInput() || (direction != 0 && direction != 1)) return;
    if ((flags & kTargetMode) != 0) {
        viewPitch += direction == 1 ? 2.0f * stepTime : -2.0f * stepTime;
        clampPitch();
        viewAngle = viewPitch * kRadiansPerDegree;
        return;
    }
    if (direction == 1) {
        forwardAccel = -accel;
        if (forwardSpeed > 0.0f) forwardSpeed = 0.0f;
    } else {
        forwardAccel = accel;
        if (forwardSpeed < 0.0f) forwardSpeed = 0.0f;
    }
    flags |= kForwardInput;
}

void PlayerController::strafeInput(int direction) {
    if (!acceptsInput() || (direction != 0 && direction != 1)) return;
    // Direction 1 strafes with negative acceleration.
    strafeAccel = direction == 1 ? -accel : accel;
    flags |= kStrafeInput;
}

void PlayerController::startJump() {
    // The cooldown must be exactly 0, which update reaches by clamping with max.
    if (!acceptsInput() || jumpCooldown != 0.0f) return;
    jumpCooldown = 1.0f;
    riseSpeed = jumpSpeed;
    flags |= kJumping | kJumpStarted;
}

void PlayerController::setTargetMode(bool on) {
    if (perso == nullptr) return;
    // Switching either way recenters the pitch.
    viewPitch = 0.0f;
    flags = on ? (flags | kTargetMode) : (flags & ~kTargetMode);
}

void PlayerController::rotateByMouse(int dx, int dy, float stepTime, bool paused) {
    if (paused || perso == nullptr) return;
    // Products in float: a wild mouse delta must not overflow an int.
    perso->heading += static_cast<float>(dx) * static_cast<float>(mouseSensitivityX) * -0.01f;
    // The heading still turns, but the pitch is reset to 0 so the view stays level.
    if ((flags & kLevelView) != 0) {
        viewPitch = 0.0f;
        return;
    }
    // A non-zero invertY keeps the raw dy, while the default flips it. Only the pitch change is
    // scaled by stepTime; the heading turn above is not.
    const float vertical = invertY != 0 ? static_cast<float>(dy) : -static_cast<float>(dy);
    viewPitch += vertical * static_cast<float>(mouseSensitivityY) * 0.01f * stepTime;
    clampPitch();
    viewAngle = viewPitch * kRadiansPerDegree;
}

void PlayerController::clampPitch() {
    if (viewPitch > kPitchLimit) viewPitch = kPitchLimit;
    if (viewPitch < -kPitchLimit) viewPitch = -kPitchLimit;
}

void PlayerController::setViewAngleDegrees(float degrees) { viewAngle = degrees * kRadiansPerDegree; }

}  // namespace velmora::game
