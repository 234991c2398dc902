/*
 * Drives the player's vehicle, which is the crowd's camera traffic object, from an input mask.
 * start seats the player and copies the vehicle's slot into the drive's own position, heading and
 * velocity. Each update then works through throttle, steering, bank and skid, and keeps the
 * vehicle on lane ground, off other traffic and walls, and at hover height. updateChase writes the
 * result back into the crowd's camera slot (body, orientation, direction) and into the player's
 * position, so the crowd draws the vehicle where the drive put it. Other bodies reach the drive
 * only through hooks: the constructor fills trafficBody, passerBody, objectMatrix and ownRadius
 * from the crowd's arrays, while the ground, segment, input and zone hooks are not filled here,
 * and a missing one reads as no hit. Leaving at low speed runs attachToPlayer, which restores the
 * saved player mode and camera state and pauses the drive until start runs again.
 */
#include "game/crowd/slider_drive.h"

#include <algorithm>
#include <cmath>

#include "core/rotation.h"
#include "game/characters/perso.h"

namespace velmora::game {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Per-step acceleration: pressing along the direction of travel adds kThrottle, and pressing
// against it brakes with kBrake, which is twice as large.
constexpr float kThrottle = 1.845f;
constexpr float kBrake = 3.69f;
constexpr float kBankRate = 1.75f;
// The lean is kept within plus or minus kBankLimit degrees, while bank stores it as 0 to 360, so a
// lean of -11 is held as 349.
constexpr float kBankLimit = 11.0f;
// Radian bounds of the skid band for the angle between heading and velocity, about 37 to 170
// degrees.
constexpr float kSkidLow = 0.6457718f;
constexpr float kSkidHigh = 2.9670596f;
// Half the side of the square whose four corners updateAutoCamera tests for lane ground.
constexpr float kCorner = 60.37f;
constexpr float kClearDepth = 39.37008f;
constexpr float kDriftLimit = 2.5f;
constexpr float kCameraLength = 196.85039f;
constexpr float kSightReach = 300.0f;

using Point = std::array<float, 2>;

// fmod keeps the sign of its argument, so a negative result is lifted once: -30 gives 330, and 725
// gives 5.
float wrap360(float angle) {
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}

// Into -180 to 180.
float wrap180(float angle) {
    angle = wrap360(angle);
    return angle > 180.0f ? angle - 360.0f : angle;
}

float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// substr clamps to the name's length, so a name shorter than the prefix compares unequal.
bool startsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

}  // namespace

SliderDrive::SliderDrive(PasserSystem& passers, TrafficCameraHost& cameraHost) : crowd(passers), host(cameraHost) {
    // Traffic object i's body as the drive sees it: only an object on a path in states 1 to 4
    // gives true, and resolveCollision skips every other object.
    trafficBody = [this](int i, Body& body) {
        if (i < 0 || i >= PasserSystem::kTrafficCount) return false;
        const PasserSystem::TrafficObject& object = crowd.traffic[static_cast<std::size_t>(i)];
        if (object.slot < 0 || static_cast<std::size_t>(object.slot) >= crowd.slots.size()) return false;
        const PasserSystem::Slot& slot = crowd.slots[static_cast<std::size_t>(object.slot)];
        if ((slot.flags & PasserSystem::kOnPath) == 0 || object.state < 1 || object.state > 4) return false;
        body.position = slot.body;
        body.direction = slot.direction;
        body.speed = slot.baseSpeed;
        // Inferred, not specified: the size is the skin's at the drawn level, which the
        // slot's radius (twice it) was made from.
        body.size = slot.radius / 2.0f;
        return true;
    };
    // Lets resolveCollision set a struck object's base speed; an index or slot out of range is
    // ignored.
    setTrafficSpeed = [this](int i, float value) {
        if (i < 0 || i >= PasserSystem::kTrafficCount) return;
        const std::int32_t s = crowd.traffic[static_cast<std::size_t>(i)].slot;
        if (s >= 0 && static_cast<std::size_t>(s) < crowd.slots.size()) crowd.slots[static_cast<std::size_t>(s)].baseSpeed = value;
    };
    // Passer i's body, 0-based; findSightBlocker and avoidBlocker pass their 1-based index minus
    // one.
    passerBody = [this](int i, Body& body) {
        if (i < 0 || static_cast<std::size_t>(i) >= crowd.passers.size()) return false;
        const PasserSystem::Passer& passer = crowd.passers[static_cast<std::size_t>(i)];
        if (passer.slot < 0 || static_cast<std::size_t>(passer.slot) >= crowd.slots.size()) return false;
        const PasserSystem::Slot& slot = crowd.slots[static_cast<std::size_t>(passer.slot)];
        body.position = slot.body;
        body.direction = slot.direction;
        body.speed = slot.baseSpeed;
        body.size = passer.size;
        return true;
    };
    // Rows of the camera slot's orientation, which computeObstruction uses to span the vehicle's
    // square; false when there is no camera object.
    objectMatrix = [this](Mat3& matrix) {
        const PasserSystem::Slot* slot = crowd.cameraSlot();
        if (slot == nullptr) return false;
        matrix = slot->orientation;
        return true;
    };
    // The saved vehicle uses the fixed body kSavedVehicleBody and a live traffic object uses
    // kBodyBase plus its slot; with no body found the radius is 0.
    ownRadius = [this] {
        std::int32_t id = -1;
        if (crowd.cameraIndex == PasserSystem::kSavedCameraIndex) {
            id = PasserSystem::kSavedVehicleBody;
        } else if (crowd.cameraIndex >= 0 && crowd.cameraIndex < PasserSystem::kTrafficCount) {
            const std::int32_t s = crowd.traffic[static_cast<std::size_t>(crowd.cameraIndex)].slot;
            if (s >= 0) id = PasserSystem::kBodyBase + s;
        }
        CollisionEntries::Body body;
        return id >= 0 && crowd.body(id, body) ? body.radius : 0.0f;
    };
}

// Lane ground is a name equal to "X" or starting with "OP"; resolveCollision tests its own
// prefixes.
bool SliderDrive::isLane(std::string_view name) { return name == "X" || startsWith(name, "OP"); }

// A distance on an ellipse where z counts twice, 0 outside a reach of 1.5 times the size. Example
// with size 20 (reach 30): an offset of (10, 15) gives sqrt(100 + 450) ≈ 23.5, and (0, 25) gives
// 35.4, so 0.
float SliderDrive::obstacleDistance(float x, float z, const Body& body) {
    const float dx = x - body.position[0];
    const float dz = z - body.position[2];
    const float reach = 1.5f * body.size;
    if (std::max(std::fabs(dx), std::fabs(dz)) > reach) return 0.0f;
    const float d = std::sqrt(dx * dx + 2.0f * dz * dz);
    return d < reach ? d : 0.0f;
}

// The ground is reset first, so a miss or a missing hook leaves default fields and the caller gets
// false.
bool SliderDrive::probe(float x, float y, float z, Ground& ground) const {
    ground = Ground{};
    return groundPickHook && groundPickHook(x, y, z, ground);
}

// lane is false on a miss as well, so a caller that ignores the return treats a miss as off-lane.
bool SliderDrive::probeLane(float x, float y, float z, bool& lane) const {
    Ground ground;
    const bool hit = probe(x, y, z, ground);
    lane = hit && isLane(ground.name);
    return hit;
}

void SliderDrive::wrapAngles() {
    heading = wrap360(heading);
    bank = wrap360(bank);
}

// The speed as the velocity's length, negative when the velocity points against the heading.
float SliderDrive::signedSpeed() const {
    // Projects the velocity on the heading's (sin, cos). In grip mode the velocity is speed times
    // that vector, so the sign of the speed survives. Example: heading 90 with v = (-3, 0) gives
    // along = -3 and a result of -3.
    const float length = std::sqrt(vx * vx + vz * vz);
    const float along = vx * std::sin(heading * kDegrees) + vz * std::cos(heading * kDegrees);
    return along < 0.0f ? -length : length;
}

void SliderDrive::setCameraMode(int mode, int target1, int target2, int a, float value) {
    // Uses the crowd's request when cameraRequest is set, else this drive's default. An a of -2
    // keeps the current easing, and both wait ids are cleared to -1 before the host receives the
    // request.
    CameraModeRequest& request = crowd.cameraRequest != nullptr ? *crowd.cameraRequest : defaultRequest;
    request.mode = mode;
    request.targetArgA = target1;
    request.eyeArgA = target2;
    request.duration = value;
    if (a != -2) request.easing = a;
    request.waitId = -1;
    request.waitEntry = -1;
    host.setCameraMode(request);
}

void SliderDrive::placePlayerNode(Perso& perso, const Vec3& to) {
    // Shifts the player's node by the player's position minus to.
    host.offsetPlayerNode({perso.position[0] - to[0], perso.position[1] - to[1], perso.position[2] - to[2]});
}

bool SliderDrive::start() {
    Perso* player = host.player();
    // Needs a player and a camera object. The player's mode and the camera state saved here are
    // what attachToPlayer restores on leaving.
    if (player == nullptr || crowd.cameraIndex == -1) return false;
    paused = false;
    savedMode = player->mode;
    savedCameraState = crowd.cameraState();
    player->mode = kSeatedMode;
    if (hidePersoHook) hidePersoHook(*player);
    crowd.setCameraState(3);
    bobPhase = 0.0f;
    driven = crowd.cameraIndex;
    // init runs after driven is set and copies the camera slot's body and direction into the
    // drive.
    init();
    collisionTimer = 0;
    on = true;
    crowd.toggleCameraTarget();
    recoil = 0;
    crowd.markCameraFollow(true);
    return true;
}

void SliderDrive::init() {
    const PasserSystem::Slot* slot = crowd.cameraSlot();
    if (slot == nullptr) return;
    position = slot->body;
    // The crowd keeps its own copy of the position the drive started from.
    crowd.cameraObjectPosition = position;
    vx = vz = speed = acceleration = lateral = bank = drift = 0.0f;
    // Inverts the direction that updateChase writes, which is -(sin, cos) of the heading times
    // kCameraLength: atan2 of it gives heading minus 180, so adding 180 restores the heading.
    heading = wrap360(std::atan2(slot->direction[0], slot->direction[2]) * kRadiansToDegrees + 180.0f);
}

void SliderDrive::update(float dt) {
    Perso* player = host.player();
    if (player == nullptr) return;
    // Camera requests name the vehicle as kObjectRefBase plus its traffic index, which is 40 for
    // the saved vehicle.
    const int vehicleRef = PasserSystem::kObjectRefBase + crowd.cameraIndex;
    // While a vehicle is driven, its instance is re-attached to the active area every step, even
    // while paused.
    if (driven != -1 && crowd.cameraIndex != -1) crowd.attachCameraInstance(static_cast<unsigned>(host.activeSceneArea()));
    if (driven != -1 && driven == crowd.cameraIndex && host.cameraMode() != kVehicleCameraMode) {
        setCameraMode(kVehicleCameraMode, vehicleRef, vehicleRef, -2, 0.0f);
    }
    if (!paused) {
        // Only a seated player re-syncs driven, the area, the camera state and the player node's
        // matrix to the vehicle each step.
        if (player->mode == kSeatedMode) {
            driven = crowd.cameraIndex;
            crowd.attachCameraInstance(static_cast<unsigned>(host.persoSceneArea(*player)));
            crowd.setCameraState(3);
            if (const PasserSystem::Slot* slot = crowd.cameraSlot()) host.setPlayerNodeMatrix(slot->orientation);
            // Asked again only when the camera left it: a request restarts the transition.
            if (host.cameraMode() != kVehicleCameraMode) setCameraMode(kVehicleCameraMode, vehicleRef, vehicleRef, -2, 0.0f);
        }
        // Every motion stage below integrates with h, half the step time.
        const float h = dt / 2.0f;
        const std::uint32_t input = inputMaskHook ? inputMaskHook() : 0;
        updateMotion(h, input);
        // Leaving ends the step: the player stands beside the vehicle now.
        if (!on) return;
        updateFollow(h);
        updateChase();
    }
    // collisionTimer is set to 40 by a collision and counts down; while it is non-zero, the grip
    // model does not zero slow or reversing speeds.
    if (collisionTimer > 0) --collisionTimer;
    Ground ground;
    // The player's height is saved, lowered to one unit short of the probed ground for the zone
    // scan, and restored afterwards, so zones see a grounded player without moving the rider.
    const float y = player->position[1];
    if (probe(player->position[0], player->position[1], player->position[2], ground)) {
        player->position[1] += ground.distance - 1.0f;
    }
    // The player faces against the drive's heading, turned a further 180 degrees while reversing.
    player->heading = wrap360(speed < 0.0f ? -180.0f - heading : -heading);
    if (scanZonesHook) scanZonesHook(*player);
    player->position[1] = y;
    if (reassignSceneHook) reassignSceneHook(*player);
}

void SliderDrive::updateMotion(float h, std::uint32_t input) {
    // Leaving works only below speed 10; it stops the vehicle, dismounts, and skips the rest of
    // the step.
    if ((input & kLeave) != 0 && std::fabs(speed) < 10.0f) {
        speed = 0.0f;
        attachToPlayer();
        return;
    }
    const bool throttle = (input & (kForwards | kBackwards)) != 0 && collisionTimer < 80;
    acceleration = 0.0f;
    if (throttle) {
        const bool forwardsTravel = speed >= 0.0f;
        if ((input & kForwards) != 0) {
            // Example: reversing at -5 with forwards held gives +3.69, which brakes the reverse;
            // moving forwards with forwards held gives +1.845.
            acceleration = forwardsTravel ? kThrottle : kBrake;
        } else {
            acceleration = forwardsTravel ? -kBrake : -kThrottle;
        }
        // Recoil cancels the push, but the reversal lock below still updates.
        if (recoil > 0) acceleration = 0.0f;
        // reversalLock marks pressing against the travel; it is reset only on a throttle step that
        // meets neither test, and while set it stops the speed at zero instead of letting it
        // cross.
        if ((input & kForwards) != 0 && (speed < 0.0f || reversalLock == 1)) {
            reversalLock = 1;
        } else if ((input & kBackwards) != 0 && speed > 0.0f) {
            reversalLock = -1;
        } else {
            reversalLock = 0;
        }
    }

    // r is the turn rate in degrees per unit of h: -5 for left, 5 for right.
    float r = 0.0f;
    if ((input & kTurnLeft) != 0) {
        r = -5.0f;
    } else if ((input & kTurnRight) != 0) {
        r = 5.0f;
    }
    // The bank is worked on as a signed lean, and level pulls it toward 0 by kBankRate * h without
    // overshooting.
    float lean = bank > 180.0f ? bank - 360.0f : bank;
    const auto level = [&] {
        const float step = kBankRate * h;
        lean = lean > 0.0f ? std::max(0.0f, lean - step) : std::min(0.0f, lean + step);
    };
    if (r != 0.0f) {
        if (speed != 0.0f) {
            const float towards = r < 0.0f ? -1.0f : 1.0f;
            // A lean against the turn unwinds three times faster. Example with h = 0.5: 0.875 per
            // step toward the turn, or 2.625 when leaning the other way.
            const float rate = lean * towards < 0.0f ? 3.0f * kBankRate * h : kBankRate * h;
            lean = std::clamp(lean + towards * rate, -kBankLimit, kBankLimit);
        } else {
            level();
        }
        // While reversing, the heading turns the other way for the same input.
        heading += h * r * (speed < 0.0f ? -1.0f : 1.0f);
    } else {
        level();
    }
    bank = lean < 0.0f ? lean + 360.0f : lean;
    // lateral grows with speed and turn, and above 0.769 the skid model below takes over. Example:
    // turning at speed 7 gives 5 * 7 / 42 ≈ 0.83.
    lateral = r * speed / 42.0f;

    const float hr = heading * kDegrees;
    bool skid = false;
    if (speed != 0.0f && (vx != 0.0f || vz != 0.0f)) {
        // The velocity's angle is measured from z toward x like the heading, and covers the full
        // circle by adding pi when vz is negative.
        float angle = vz != 0.0f ? std::atan(vx / vz) : (vx > 0.0f ? kPi / 2.0f : -kPi / 2.0f);
        if (vz < 0.0f) angle += kPi;
        // remainder folds the difference into -pi..pi, so between runs from 0 to pi.
        const float between = std::fabs(std::remainder(hr - angle, 2.0f * kPi));
        skid = between > kSkidLow && between < kSkidHigh;
        // Coasting in a skid: a slow forward skid ends, while a fast one turns the velocity a
        // fifth of the way toward the heading and keeps its length.
        if (!throttle && skid) {
            if (speed >= 0.0f && speed < 16.0f) {
                skid = false;
            } else if (std::fabs(speed) > 16.0f) {
                const float magnitude = std::sqrt(vx * vx + vz * vz);
                lastSpeed = magnitude;
                const float turned = angle + std::remainder(hr - angle, 2.0f * kPi) / 5.0f;
                vx = magnitude * std::sin(turned);
                vz = magnitude * std::cos(turned);
                speed = std::sqrt(vx * vx + vz * vz);
            }
        }
    }

    const float s = std::sin(hr);
    const float c = std::cos(hr);
    // Skid model: each velocity component loses a drag quadratic in itself and gains the
    // acceleration along the heading. Accelerating along the travel turns the heading toward the
    // velocity by their cross product over 16, and braking turns it against the steering.
    if (recoil > 0 || skid || std::fabs(lateral) > 0.769f) {
        vx -= sign(vx) * vx * vx * 0.3076f / 256.0f;
        vz -= sign(vz) * vz * vz * 0.3076f / 256.0f;
        vx += acceleration * s;
        vz += acceleration * c;
        if (acceleration * speed > 0.0f) {
            heading += (s * vz - c * vx) / 16.0f;
        } else if (acceleration * speed < 0.0f) {
            heading -= 2.0f * h * r;
        }
        speed = signedSpeed();
    } else {
        // Grip model: drag of 0.1538 / 128 times the speed squared acts against the speed. With
        // the throttle held, the speed levels off where kThrottle equals the drag: 1.845 * 128 /
        // 0.1538 ≈ 1535.5, whose square root is about 39.2.
        acceleration -= sign(speed) * speed * speed * 0.1538f / 128.0f;
        const float previous = speed;
        speed += acceleration;
        // With no collision running, a coasting speed whose product with the previous speed is at
        // most 8 stops; that covers speeds below about 2.8 and any sign change. A locked reversal
        // also stops at zero.
        if (collisionTimer == 0) {
            if (!throttle && speed * previous <= 8.0f) speed = 0.0f;
            if (reversalLock != 0 && speed * previous < 0.0f) speed = 0.0f;
        }
        vx = speed * s;
        vz = speed * c;
    }
    // The step moves the position against the velocity, and lastStep keeps it so updateFollow can
    // give back a quarter of it.
    lastStep = {-h * vx, 0.0f, -h * vz};
    position[0] -= h * vx;
    position[2] -= h * vz;
    wrapAngles();
}

void SliderDrive::updateFollow(float h) {
    // Collisions move the vehicle before the ground under it is read, and the lane-border test
    // runs before the hover height is set.
    resolveCollision();
    if (recoil > 0) --recoil;
    Ground ground;
    const bool hit = probe(position[0], position[1], position[2], ground);
    updateAutoCamera();
    if (hit) {
        // On ground named "O", a passer ahead on the same ground makes the vehicle sidestep, give
        // back a quarter of its step, and lose a quarter of its speed.
        if (ground.name == "O") {
            if (const int blocker = findSightBlocker(); blocker != 0) {
                avoidBlocker(blocker);
                position[0] -= lastStep[0] / 4.0f;
                position[2] -= lastStep[2] / 4.0f;
                vx *= 0.75f;
                vz *= 0.75f;
                speed *= 0.75f;
            }
        }
        const float d = ground.distance;
        // While moving, the height closes a third of its error from kHoverHeight per unit of h.
        // While stopped, it snaps to kHoverHeight plus a bob of kHoverHeight / 16 whose phase
        // advances 8.43 * h degrees.
        if (speed != 0.0f) {
            position[1] += h * (d - kHoverHeight) / 3.0f;
        } else {
            bobPhase = wrap360(bobPhase + 8.43f * h);
            position[1] += (d - kHoverHeight) + std::sin(-bobPhase * kDegrees) * kHoverHeight / 16.0f;
        }
        computeObstruction();
        return;
    }
    Ground below;
    // With no ground below, a probe 39 units higher (y grows downward) that finds ground lifts the
    // vehicle by those 39 units.
    if (probe(position[0], position[1] - 39.0f, position[2], below)) position[1] -= 39.0f;
    computeObstruction();
}

void SliderDrive::resolveCollision() {
    if (driven == -1 || recoil > 0 || !trafficBody) return;
    Body body;
    int struck = -1;
    float dx = 0.0f;
    float dz = 0.0f;
    float reach = 0.0f;
    // The struck object is the first other traffic object within 1.5 times its size, on the same
    // stretched distance as obstacleDistance; one exactly at the centre is skipped.
    for (int i = 0; i < PasserSystem::kTrafficCount && struck < 0; ++i) {
        if (i == driven || !trafficBody(i, body)) continue;
        reach = 1.5f * body.size;
        dx = position[0] - body.position[0];
        dz = position[2] - body.position[2];
        if (std::max(std::fabs(dx), std::fabs(dz)) > reach) continue;
        const float q = std::sqrt(dx * dx + 2.0f * dz * dz);
        if (q > 0.0f && q < reach) struck = i;
    }
    if (struck < 0) return;
    lastStruck = struck;
    const float r = std::sqrt(dx * dx + dz * dz);
    // The contact distance grows as the heading and the object's direction line up with the
    // offset: limit = reach² (0.5 + 0.75 (cosA² + cosB²)). Example with reach 30: side by side
    // gives √450 ≈ 21.2, and head-on along one of them gives √1125 ≈ 33.5.
    const float a = (reach / 2.0f) * (reach / 2.0f);
    const float w = reach * reach - a;
    const float hr = heading * kDegrees;
    const float cosA = -(std::sin(hr) * dx + std::cos(hr) * dz) / r;
    const float cosB = (body.direction[0] * dx + body.direction[2] * dz) / r;
    const float limit = 2.0f * a + w * (cosA * cosA + cosB * cosB);
    if (r * r > limit) return;
    const float l = std::sqrt(limit);
    const float cx = body.position[0] + dx / r * l;
    const float cz = body.position[2] + dz / r * l;
    Ground ground;
    // The vehicle is placed at the contact distance only when that point lands on lane-prefixed
    // ground.
    if (!probe(cx, position[1], cz, ground)) return;
    if (!startsWith(ground.name, "X") && !startsWith(ground.name, "OP")) return;
    position[0] = cx;
    position[2] = cz;
    // The object's speed in drive units is its base speed / 256, taken as 7 when it stands still.
    float s = body.speed / 256.0f;
    if (s == 0.0f) s = 7.0f;
    const float ex = -s * body.direction[2] - vz;
    const float ez = -s * body.direction[0] - vx;
    const float closing = std::sqrt(ex * ex + ez * ez);
    // Because the next step subtracts the velocity, this impulse carries the vehicle away from the
    // object with two thirds of the closing speed.
    vx += -2.0f / 3.0f * closing * dx / r;
    vz += -2.0f / 3.0f * closing * dz / r;
    speed = signedSpeed();
    collisionTimer = 40;
    // This writes back s * 256, which changes only an object that was standing, to 7 * 256.
    if (setTrafficSpeed) setTrafficSpeed(struck, s * 256.0f);
}

void SliderDrive::updateAutoCamera() {
    float ax = 0.0f;
    float az = 0.0f;
    // The tested square shifts ahead by one velocity above speed 18 and by two above 32, since
    // motion runs against the velocity.
    if (std::fabs(speed) > 32.0f) {
        ax = -2.0f * vx;
        az = -2.0f * vz;
    } else if (std::fabs(speed) > 18.0f) {
        ax = -vx;
        az = -vz;
    }
    const float hr = heading * kDegrees;
    const float c = std::cos(hr);
    const float s = std::sin(hr);
    // Each corner is (u, w). With motion along -(sin, cos), corners 1 and 3 (negative w) lie ahead
    // in forward travel, and corners 0 and 2 lie behind.
    const std::array<Point, 4> local = {{{kCorner, kCorner}, {kCorner, -kCorner}, {-kCorner, kCorner}, {-kCorner, -kCorner}}};
    std::array<Point, 4> p{};
    std::array<bool, 4> off{};
    int offCount = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const float u = local[k][0];
        const float w = local[k][1];
        p[k] = {position[0] + u * c + w * s + ax, position[2] - u * s + w * c + az};
        bool lane = false;
        // A corner with no ground at all ends the test, and the wall check runs instead.
        if (!probeLane(p[k][0], position[1] - 20.0f, p[k][1], lane)) {
            computeObstruction();
            return;
        }
        off[k] = !lane;
        offCount += off[k] ? 1 : 0;
    }
    // With every corner on lane, drift and push still apply but fade, by 15/16 and 7/8 per step.
    if (offCount == 0) {
        drift = drift * 15.0f / 16.0f;
        pushX = pushX * 7.0f / 8.0f;
        pushZ = pushZ * 7.0f / 8.0f;
        heading = wrap360(heading + drift);
        position[0] += pushX;
        position[2] += pushZ;
        return;
    }
    // With every corner off lane, the vehicle backs two velocities, keeps a quarter of its speed,
    // and is thrown along the last wall normal for 8 recoil steps.
    if (offCount == 4) {
        position[0] += 2.0f * vx;
        position[2] += 2.0f * vz;
        speed *= 0.25f;
        recoil = 8;
        const float thrown = std::fabs(speed);
        vx = wallNormal[0] * thrown;
        vz = wallNormal[1] * thrown;
        pushX = vx;
        pushZ = vz;
        return;
    }
    // Two points of the border at most; kept on the stack, as the step allocates nothing.
    std::array<Point, 2> border{};
    std::size_t found = 0;
    const auto side = [&](std::size_t a, std::size_t b) {
        // Each edge with one corner on lane and one off yields a border point, searched from the
        // off corner toward the on one; edges are taken in a fixed order and only the first two
        // count.
        if (found >= 2 || off[a] == off[b]) return;
        findClearPos(off[a] ? p[a] : p[b], off[a] ? p[b] : p[a], border[found]);
        ++found;
    };
    side(0, 1);
    side(2, 3);
    side(0, 2);
    side(1, 3);
    // A single border point gives no line, so the vehicle is left as it is.
    if (found < 2) return;
    const Point m = border[0];
    float dx = border[1][0] - m[0];
    float dz = border[1][1] - m[1];
    const float length = std::sqrt(dx * dx + dz * dz);
    // Two border points in one place give no line to turn along.
    if (!(length > 0.0f)) return;
    dx /= length;
    dz /= length;
    float nx = -dz;
    float nz = dx;
    // The normal is turned toward the side where the vehicle's centre lies.
    if ((position[0] - m[0]) * nx + (position[2] - m[1]) * nz < 0.0f) {
        nx = -nx;
        nz = -nz;
    }
    bool lane = false;
    // If the point 30 units along the normal is not lane, the vehicle backs by one velocity and
    // gets a velocity of 5 (10 at speed 30 or more) that the next step turns into motion along the
    // normal. Otherwise only the velocity's part across the border is removed.
    if (!probeLane(m[0] + 30.0f * nx, position[1] - 20.0f, m[1] + 30.0f * nz, lane) || !lane) {
        position[0] += vx;
        position[2] += vz;
        const float back = std::fabs(speed) < 30.0f ? -5.0f : -10.0f;
        vx = nx * back;
        vz = nz * back;
        pushX = 0.0f;
        pushZ = 0.0f;
    } else {
        const float along = vx * nx + vz * nz;
        vx -= along * nx;
        vz -= along * nz;
    }
    // The push builds by 2.5 along the normal on each border step and decays once the square is
    // clear.
    pushX += 2.5f * nx;
    pushZ += 2.5f * nz;
    wallNormal = {nx, nz};
    position[0] += pushX;
    position[2] += pushZ;
    recoil = 8;

    // The border's angle in degrees is folded to within 90 of the heading, since a line has two
    // directions.
    float angle = dz != 0.0f ? std::atan(dx / dz) * kRadiansToDegrees : (dx > 0.0f ? 90.0f : 270.0f);
    float difference = wrap180(angle - heading);
    if (difference > 90.0f) difference -= 180.0f;
    if (difference < -90.0f) difference += 180.0f;
    angle = heading + difference;
    if (speed >= 0.0f) {
        // Forward travel adds drift toward the border's angle unless a rear corner is off while
        // its front partner is on. Example: speed 30 and a 20-degree difference give 30 * 20 / 48
        // / 35 ≈ 0.36 per step, within kDriftLimit.
        if (!((off[0] && !off[1]) || (off[2] && !off[3]))) {
            if (std::fabs(angle - heading) < 180.0f) drift += speed * (angle - heading) / 48.0f / 35.0f;
            drift = std::clamp(drift, -kDriftLimit, kDriftLimit);
        }
    } else if (!((off[1] && !off[0]) || (off[3] && !off[2]))) {
        drift = std::clamp(drift, -kDriftLimit, kDriftLimit);
    }
    heading = wrap360(heading + drift);
    // A border turn clears collisionTimer, so the grip model may stop a slow vehicle again.
    collisionTimer = 0;
}

void SliderDrive::findClearPos(const Point& from, const Point& to, Point& out) {
    // Bisects the edge from the off-lane point toward the on-lane one. Four probes each move the
    // point toward from when on lane and toward to when off it. The last step is 1/32 of the edge,
    // about 3.8 units on a 120.74-unit edge, and a missed probe counts as off-lane.
    Point point{(from[0] + to[0]) / 2.0f, (from[1] + to[1]) / 2.0f};
    Point step{(to[0] - from[0]) / 2.0f, (to[1] - from[1]) / 2.0f};
    for (int k = 0; k < 4; ++k) {
        bool lane = false;
        probeLane(point[0], position[1] - kClearDepth, point[1], lane);
        step = {step[0] / 2.0f, step[1] / 2.0f};
        const float direction = lane ? -1.0f : 1.0f;
        point = {point[0] + direction * step[0], point[1] + direction * step[1]};
    }
    out = point;
}

void SliderDrive::computeObstruction() {
    Mat3 m{};
    if (!objectMatrix || !objectMatrix(m)) return;
    // Rows 0 and 2 of the slot's orientation span a 120-unit square centred on the drive's
    // position, with corners in order around it so that edge k runs from corner k to corner k + 1.
    const Vec3 r{m[0], m[1], m[2]};
    const Vec3 f{m[6], m[7], m[8]};
    const auto corner = [&](float a, float b) {
        return Vec3{position[0] + a * r[0] + b * f[0], position[1] + a * r[1] + b * f[1], position[2] + a * r[2] + b * f[2]};
    };
    const std::array<Vec3, 4> cs = {corner(-60.0f, -60.0f), corner(60.0f, -60.0f), corner(60.0f, 60.0f), corner(-60.0f, 60.0f)};
    std::array<bool, 4> edge{};
    std::array<Vec3, 4> hit{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec3& a = cs[k];
        const Vec3& b = cs[(k + 1) % 4];
        Vec3 h{};
        // Each edge is tested in both directions, and a hit in the second direction replaces the
        // first.
        if (segmentHitHook && segmentHitHook(a, b, h)) {
            edge[k] = true;
            hit[k] = h;
        }
        if (segmentHitHook && segmentHitHook(b, a, h)) {
            edge[k] = true;
            hit[k] = h;
        }
    }
    const auto far = [&](const Vec3& point) {
        const float dx = point[0] - cs[0][0];
        const float dz = point[2] - cs[0][2];
        return std::sqrt(dx * dx + dz * dz) > 60.0f;
    };
    Vec3 lineA{};
    Vec3 lineB{};
    int chosen = -1;
    const auto through = [&](const Vec3& a, const Vec3& b, int c) {
        lineA = a;
        lineB = b;
        chosen = c;
    };
    const auto parallel = [&](std::size_t k) {
        const Vec3& a = cs[k];
        const Vec3& b = cs[(k + 1) % 4];
        through(hit[k], {hit[k][0] + b[0] - a[0], hit[k][1] + b[1] - a[1], hit[k][2] + b[2] - a[2]}, -1);
    };
    // Two adjacent hit edges give a wall through their hits and mark their shared corner as
    // inside. Opposite edges pick one corner by whether a hit lies more than 60 units from corner
    // 0. A lone edge gives a wall parallel to it through its hit and marks no corner.
    if (edge[1] && edge[0]) {
        through(hit[0], hit[1], 1);
    } else if (edge[1] && edge[2]) {
        through(hit[2], hit[1], 2);
    } else if (edge[1] && edge[3]) {
        through(hit[3], hit[1], far(hit[3]) ? 2 : 1);
    } else if (edge[1]) {
        parallel(1);
    } else if (edge[2] && edge[3]) {
        through(hit[3], hit[2], 3);
    } else if (edge[2] && edge[0]) {
        through(hit[0], hit[2], far(hit[0]) ? 1 : 0);
    } else if (edge[2]) {
        parallel(2);
    } else if (edge[3] && edge[0]) {
        through(hit[0], hit[3], 0);
    } else if (edge[3]) {
        parallel(3);
    } else if (edge[0]) {
        parallel(0);
    } else {
        return;
    }
    // The corner pushed out is the first that is marked or has no ground 39.37 units up; if there
    // is none, the vehicle stays where it is.
    std::array<bool, 4> ground{};
    int penetrating = -1;
    for (std::size_t k = 0; k < 4; ++k) {
        Ground g;
        ground[k] = probe(cs[k][0], cs[k][1] - kClearDepth, cs[k][2], g);
    }
    for (std::size_t k = 0; k < 4 && penetrating < 0; ++k) {
        if (static_cast<int>(k) == chosen || !ground[k]) penetrating = static_cast<int>(k);
    }
    if (penetrating < 0) return;
    if (speed == 0.0f) speed = 0.01f;
    float dx = lineB[0] - lineA[0];
    float dz = lineB[2] - lineA[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    // Two hits in one place give no wall line.
    if (!(length > 0.0f)) return;
    dx /= length;
    dz /= length;
    const Vec3& y = cs[static_cast<std::size_t>(penetrating)];
    // The vehicle moves half the way from that corner to its projection on the wall, and keeps 95%
    // of its velocity along the wall while losing the part across it.
    const float t = (y[0] - lineA[0]) * dx + (y[2] - lineA[2]) * dz;
    const float px = lineA[0] + t * dx;
    const float pz = lineA[2] + t * dz;
    position[0] += (px - y[0]) / 2.0f;
    position[2] += (pz - y[2]) / 2.0f;
    const float along = (vx * dx + vz * dz) * 0.95f;
    vx = along * dx;
    vz = along * dz;
    // When one corner of a pair has ground and its partner does not, heading and drift turn by 2
    // degrees: down when corner 1 or 3 is the grounded one, up in the mirrored case.
    if ((ground[1] && !ground[0]) || (ground[3] && !ground[2])) {
        heading -= 2.0f;
        drift -= 2.0f;
    } else if ((ground[0] && !ground[1]) || (ground[2] && !ground[3])) {
        heading += 2.0f;
        drift += 2.0f;
    }
    // The drift keeps its limit here too: two corrections in one step would pass it.
    drift = std::clamp(drift, -kDriftLimit, kDriftLimit);
    heading = wrap360(heading);
}

int SliderDrive::findSightBlocker() {
    if (!passerBody) return 0;
    // Returns a 1-based passer index, or 0 for none. A passer counts if it is within 300 units,
    // its offset makes a cosine below -0.5 with the velocity (within 60 degrees of the direction
    // of travel), and it stands on "O" ground. At speed 0 the divisor is 1, and the zero velocity
    // finds no one.
    const float moving = speed != 0.0f ? std::fabs(speed) : 1.0f;
    for (int i = 1; i <= PasserSystem::kPasserCount; ++i) {
        Body body;
        if (!passerBody(i - 1, body)) continue;
        const float dx = body.position[0] - position[0];
        const float dy = body.position[1] - position[1];
        const float dz = body.position[2] - position[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(d > 0.0f) || d > kSightReach) continue;
        const float cosine = (dx * vx + dz * vz) / d / moving;
        if (!(cosine < -0.5f)) continue;
        Ground ground;
        if (probe(body.position[0], body.position[1], body.position[2], ground) && ground.name == "O") return i;
    }
    return 0;
}

void SliderDrive::avoidBlocker(int n) {
    Body body;
    if (!passerBody || !passerBody(n - 1, body)) return;
    const float k = 2.0f * (ownRadius ? ownRadius() : 0.0f);
    const float dx = position[0] - body.position[0];
    const float dz = position[2] - body.position[2];
    const float g = std::sqrt(dx * dx + dz * dz);
    if (g == 0.0f) return;
    const float px = body.direction[0];
    const float pz = body.direction[2];
    // (m, o) is k, twice the vehicle's radius, laid across the offset from the passer. Since (a -
    // b)·(a + b) = |a|² - |b|², the test goes on only when the passer's direction, scaled by the
    // distance, ends within k of the vehicle's offset. The vehicle then slides k / 15 sideways;
    // with a radius of 20, k = 40 and the slide is about 2.67 units.
    const float m = k * dz / g;
    const float o = -k * dx / g;
    if ((dx - m - g * px) * (dx + m - g * px) + (dz - o - g * pz) * (dz + o - g * pz) > 0.0f) return;
    position[0] += m / 15.0f;
    position[2] += o / 15.0f;
}

void SliderDrive::updateChase() {
    if (paused) return;
    Perso* player = host.player();
    PasserSystem::Slot* slot = crowd.cameraSlotMutable();
    if (player == nullptr || slot == nullptr) return;
    player->position[0] = position[0];
    player->position[2] = position[2];
    // The slot's body lies kSeatHeight further along y than the drive's position, while the slot
    // is drawn at the position itself.
    slot->body = {position[0], position[1] + kSeatHeight, position[2]};
    slot->renderPosition = position;
    const float hr = heading * kDegrees;
    const float s = std::sin(hr);
    const float c = std::cos(hr);
    // Inferred, not specified: the yaw is the one a crowd slot takes toward its direction,
    // and the bank rolls it about its forward axis.
    const Mat3 yaw{c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    slot->orientation = multiply(buildRotationMatrix(0.0f, 0.0f, -(360.0f - bank) * kDegrees), yaw);
    // The direction is the travel direction -(sin, cos) scaled by kCameraLength, and init reads
    // the heading back from it.
    slot->direction = {-s * kCameraLength, 0.0f, -c * kCameraLength};
    const Vec3 old = player->position;
    // The player rides at the position's y plus 10. Resetting previousPosition and the host's
    // interpolation keeps the rider from being smoothed across the move, and the node shifts by
    // the same change.
    player->position[1] = position[1] + 10.0f;
    player->previousPosition = player->position;
    host.resetPositionInterpolation();
    host.offsetPlayerNode({player->position[0] - old[0], player->position[1] - old[1], player->position[2] - old[2]});
}

void SliderDrive::attachToPlayer() {
    Perso* player = host.player();
    Ground ground;
    // The ground is probed before anything moves, and a hit sets the vehicle down by its distance.
    const bool hit = probe(position[0], position[1], position[2], ground);
    if (player != nullptr) player->mode = savedMode;
    crowd.setCameraState(savedCameraState);
    if (hit) position[1] += ground.distance;
    // Clearing on makes update return before updateFollow, and paused stops all motion until start
    // clears it.
    on = false;
    paused = true;
    if (PasserSystem::Slot* slot = crowd.cameraSlotMutable()) slot->body = position;
    if (player == nullptr) return;
    const Vec3 old = player->position;
    // The player is set kSeatHeight less in y than the vehicle's body. The camera target then
    // flips back, the crowd's camera state becomes 7, and the player camera mode is requested for
    // the active scene with easing 1 and value 60.
    player->position = {position[0], position[1] - kSeatHeight, position[2]};
    player->previousPosition = player->position;
    host.resetPositionInterpolation();
    host.offsetPlayerNode({player->position[0] - old[0], player->position[1] - old[1], player->position[2] - old[2]});
    crowd.toggleCameraTarget();
    crowd.attachCameraToObject(*player);
    crowd.setCameraState(7);
    const int slot = host.activeSceneIndex();
    setCameraMode(kPlayerCameraMode, slot, slot, 1, 60.0f);
}

}  // namespace velmora::game
