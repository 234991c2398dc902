// The flying traffic: objects built along the traffic part of the path network, their
// step by camera state (roaming, called, parked, carrying the player, left behind), and
// their movement with its own acceleration, braking and push reports.

#include <algorithm>
#include <cmath>

#include "game/characters/perso.h"
#include "game/crowd/passer_system.h"

namespace velmora::game {
namespace {

// A push report lasts this many units of stepTime. Every camera-bound state (1 to 7) resets
// pushedTrafficTimer to it each step, so the report only expires once no object is in such a
// state.
constexpr float kPushReportTicks = 90.0f;
// Speeds are in 1/256ths of an inch per unit of dt, because the step length is s * dt / 256; at
// 256 and dt 1 an object moves one inch.
constexpr float kStartSpeed = 256.0f;
// At dt 1 this is a 20-inch step. Reaching it from kStartSpeed at kAccelerate takes (5120 - 256) /
// 256 = 19 units of dt.
constexpr float kMaxSpeed = 5120.0f;
// One third of kMaxSpeed: only objects faster than this can raise a push report.
constexpr float kPushSpeed = 1706.6666f;
constexpr float kBrake = 768.0f;
constexpr float kAccelerate = 256.0f;
// Compared with slot.cursor, the point the path is steering toward, not with the body.
constexpr float kArrivalReach = 117.0f;
// Loaded into callTimer when a called object parks; state 1 counts it down.
constexpr float kParkTicks = 600.0f;
constexpr float kSlowDownReach = 195.0f;
constexpr float kLeftBehindReach = 300.0f;
// Degrees to radians (pi / 180).
constexpr float kDegrees = 0.017453292f;
constexpr int kVehicleCameraMode = 8;
constexpr int kArrivalCameraMode = 10;
constexpr int kPlayerCameraMode = 0;
constexpr int kSliderCameraMode = 17;
constexpr int kScreenPauseMode = 9;
constexpr int kTrafficPushZone = 17;
// The two thresholds of kTrafficThresholds that the turn uses.
constexpr float kTrafficTurn[2] = {PasserSystem::kTrafficThresholds[0], PasserSystem::kTrafficThresholds[1]};

float distance3(const PasserSystem::Vec3& a, const PasserSystem::Vec3& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Row-major transpose: element (r, c) moves to (c, r), e.g. m[1] and m[3] swap while the diagonal
// stays.
PasserSystem::Mat3 transposed(const PasserSystem::Mat3& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

}  // namespace

// Each call overwrites the shared active request and clears both wait fields, so a wait set by an
// earlier request does not carry over.
void PasserSystem::sendCameraRequest(int mode, int target, int eye, float value, int argument) {
    CameraModeRequest& request = activeRequest();
    request.mode = mode;
    request.targetArgA = target;
    request.eyeArgA = eye;
    request.duration = value;
    if (argument != -2) request.easing = argument;  // -2 keeps the request's own
    request.waitId = -1;
    request.waitEntry = -1;
    activeHost().setCameraMode(request);
}

void PasserSystem::initializeTrafficScene() {
    traceCall(0x4543F0);
    // The unsigned compare also rejects a stored -1, which reads as the largest uint32_t.
    if (!paths) return;
    const std::uint32_t first = paths->header.firstTrafficNode;
    // The file's "no traffic" (-1) and any node past the end build nothing.
    if (first >= paths->nodes.size()) return;
    buildPathObjects(static_cast<int>(paths->nodes.size() - first), static_cast<int>(first),
                     static_cast<float>(paths->header.trafficSpacing), [this](int n) { return createTrafficObject(n); },
                     2);
    // exitPoint is where a left-behind object is put back in state 7.
    if (const Slot* camera = cameraSlot()) exitPoint = camera->body;
    for (const TrafficObject& object : traffic) {
        if (object.slot < 0 || static_cast<std::size_t>(object.slot) >= slots.size()) continue;
        Slot& slot = slots[static_cast<std::size_t>(object.slot)];
        if ((slot.flags & kOnPath) == 0) continue;
        slot.orientation = transposed(lookAlongBasis(slot.direction[0], slot.direction[1], slot.direction[2]));
    }
}

// Only ownership is cleared; position, skin and body id stay as they were until the slot is
// allocated again.
void PasserSystem::releaseSlot(int s) {
    Slot& slot = slots[static_cast<std::size_t>(s)];
    slot.flags &= ~kInUse;
    slot.ownerKind = 0;
    slot.owner = -1;
}

int PasserSystem::createTrafficObject(int n) {
    traceCall(0x4544B0);
    if (n < 0 || n >= kTrafficCount) return -1;
    const int s = allocateSlot();
    if (s < 0) return -1;
    Slot& slot = slots[static_cast<std::size_t>(s)];
    TrafficObject& object = traffic[static_cast<std::size_t>(n)];
    slot.flags |= kInUse;
    slot.ownerKind = 2;
    slot.owner = n;
    Skin* skin = nullptr;
    int level = 1;
    // Object 0 takes vehicleSkins.front() with level 2, which keeps skin index 0 for it; every
    // other object starts its vehicle search at index 1.
    if (n == 0 && !vehicleSkins.empty()) {
        // A saved vehicle comes back as object 0; without a saved copy there is nothing to
        // restore and object 0 is built as a fresh vehicle instead of leaving its slot taken.
        if (cameraIndex != -1 && saved) return restoreCameraObject(0, s);
        cameraIndex = -1;
        object.slot = s;
        object.vehicle = 1;
        skin = &vehicleSkins.front();
        level = 2;
    } else {
        const int r = rand(kTrafficSkinSite);
        if (vehicleSkins.size() <= 1 && trafficSkins.empty()) {
            // Refused for lack of skins: the slot goes back, or each refusal would take one
            // more of the 240 for good.
            releaseSlot(s);
            return -1;
        }
        object.slot = s;
        object.vehicle = 0;
        traceCall(0x454860);
        // Takes the first skin from index `from` on that still has quota and uses one unit of it.
        // Once every quota is spent, list[from] is returned without a decrement, so skins keep
        // being handed out past their quota.
        const auto firstWithQuota = [](std::vector<Skin>& list, std::size_t from) -> Skin* {
            for (std::size_t k = from; k < list.size(); ++k) {
                if (list[k].quota > 0) {
                    --list[k].quota;
                    return &list[k];
                }
            }
            return &list[from];
        };
        // list[from] always exists here. The vehicle branch needs at least two vehicle skins. The
        // traffic branch is reached only with traffic skins present, because the refusal above
        // covers "at most one vehicle skin and no traffic skins". Example: 3 vehicle and 2 traffic
        // skins, odd r picks a vehicle skin and even r a traffic skin.
        if (vehicleSkins.size() >= 2 && (trafficSkins.empty() || (r & 1) != 0)) {
            skin = firstWithQuota(vehicleSkins, 1);
        } else {
            skin = firstWithQuota(trafficSkins, 0);
        }
    }
    object.maxSpeed = kMaxSpeed;
    slot.baseSpeed = kStartSpeed;
    slot.speed = kStartSpeed;
    slot.skin = skin;
    slot.level = level;
    // A strictly increasing creation stamp shared with the other slot users.
    slot.order = ++sequence;
    slot.hostArea = -1;
    slot.bodyId = bodies.addDynamic(kBodyBase + s);
    object.voice = -1;
    // size is indexed by level: traffic (level 1) uses size[0], the vehicle (level 2) size[1].
    slot.radius = 2.0f * skin->size[static_cast<std::size_t>(level - 1)];
    return n;
}

void PasserSystem::updateTraffic() {
    playerOnLane = false;
    TrafficCameraHost& h = activeHost();
    // playerOnLane is cleared every step and is only set again outside camera state 6, so
    // updateTrafficMovement's slowdown near the player is off in that state.
    if (cameraState() != 6) {
        if (const Perso* player = h.player()) playerOnLane = h.playerOnSpecialObject(player->position);
    }
    pushedTrafficTimer -= stepTime;
    if (pushedTrafficTimer < 0.0f) {
        pushedTraffic = -1;
        pushedTrafficTimer = 0.0f;
    }
    for (int i = 0; i < kTrafficCount; ++i) updateTrafficObject(i);
}

void PasserSystem::updateTrafficObject(int i) {
    traceCall(0x456530);
    TrafficObject& object = traffic[static_cast<std::size_t>(i)];
    if (object.slot < 0 || static_cast<std::size_t>(object.slot) >= slots.size()) return;
    Slot& slot = slots[static_cast<std::size_t>(object.slot)];
    // Objects neither on a path nor blocked are skipped entirely, even their entry position.
    if ((slot.flags & (kOnPath | kBlocked)) == 0) return;
    TrafficCameraHost& h = activeHost();
    Perso* player = h.player();
    const std::int32_t ref = kObjectRefBase + i;
    // kArrivalWaits keeps arrived true once set, even after the cursor moves past kArrivalReach.
    const bool arrived = distance3(slot.cursor, callPoint) < kArrivalReach || (slot.flags & kArrivalWaits) != 0;
    bool moves = true;
    switch (object.state) {
    case 1:
        // callTimer is one PasserSystem field, not stored per object.
        callTimer -= stepTime;
        pushedTrafficTimer = kPushReportTicks;
        // While parked the object neither moves nor refreshes its entry position.
        if (callTimer > 0.0f) return;
        object.state = 0;
        slot.flags &= ~kActive;
        if (cameraIndex == i) {
            slot.flags &= ~kCameraFollows;
            cameraIndex = -1;
        }
        return;
    case 2:
        pushedTrafficTimer = kPushReportTicks;
        // The request is resent on every step in which the host has left mode 8, with this object
        // as both target and eye.
        if (h.cameraMode() != kVehicleCameraMode) sendCameraRequest(kVehicleCameraMode, ref, ref, 0.0f, 1);
        if (arrived) {
            if ((slot.flags & kOnLane) != 0) {
                // On a lane the arrival waits for the next node.
                slot.flags |= kArrivalWaits;
            } else {
                object.state = 1;
                callTimer = kParkTicks;
                slot.flags &= ~(kBlocked | kOnLane | kArrivalWaits);
                slot.flags |= kActive;
                const int a = h.activeSceneIndex();
                const int mode = h.cameraMode();
                // The switch to the player camera happens only if a scene is active and the camera
                // is not already in mode 0 or 17. It then eases over 60, resets the fade and hides
                // the player.
                if (a >= 0 && mode != kPlayerCameraMode && mode != kSliderCameraMode) {
                    sendCameraRequest(kPlayerCameraMode, a, a, 60.0f, 1);
                    h.setScreenFadeMode(0);
                    h.setPlayerVisible(false);
                }
            }
        }
        break;
    case 3:
        pushedTrafficTimer = kPushReportTicks;
        // State 3 does not move; it keeps reporting the camera object as the pushed one.
        pushedTraffic = cameraIndex;
        return;
    case 4:
    case 5:
        pushedTrafficTimer = kPushReportTicks;
        return;
    case 6:
        pushedTrafficTimer = kPushReportTicks;
        slot.flags &= ~kActive;
        if (arrived && (slot.flags & kOnLane) != 0) {
            slot.flags |= kArrivalWaits;
        } else if (arrived) {
            slot.flags &= ~(kOnLane | kArrivalWaits | kActive);
            object.state = 4;
            if (player != nullptr) {
                attachCameraToObject(*player);
                h.movePlayerWithCollision();
            }
            // Ease over 60 when leaving the vehicle camera; otherwise the change is immediate.
            const float value = h.cameraMode() == kVehicleCameraMode ? 60.0f : 0.0f;
            const int target = h.switchSceneArea(arrivalArea, nullptr);
            sendCameraRequest(kArrivalCameraMode, target, ref, value, 1);
            // Seated: the vehicle stays where the player sits (inferred, not specified:
            // moving it on would leave the seated player behind).
            moves = false;
        } else if (h.cameraMode() != kVehicleCameraMode) {
            sendCameraRequest(kVehicleCameraMode, ref, ref, 0.0f, 1);
        }
        break;
    case 7:
        pushedTrafficTimer = kPushReportTicks;
        if ((slot.flags & kCameraFollows) != 0) {
            slot.flags |= kActive;
            if (player != nullptr) {
                const float dx = player->position[0] - slot.body[0];
                const float dz = player->position[2] - slot.body[2];
                const float heading = player->heading * kDegrees;
                // This tests dx*sin(h) - dz*cos(h) > 0 beyond 300 inches. At heading 0 it holds
                // when dz < 0; at heading 90 it holds when dx > 0.
                if (std::sqrt(dx * dx + dz * dz) > kLeftBehindReach &&
                    dx * std::sin(heading) > dz * std::cos(heading)) {
                    slot.body = exitPoint;
                    slot.renderPosition = exitPoint;
                    slot.flags &= ~(kCameraFollows | kActive);
                    callTimer = 0.0f;
                    object.state = 0;
                    cameraIndex = -1;
                }
            }
        } else {
            object.state = 0;
            slot.flags &= ~(kCameraFollows | kActive);
            cameraIndex = -1;
        }
        // State 7 never moves the object, whether or not it was reset.
        setEntryPosition(slot);
        return;
    default:
        break;
    }
    if (!moves) {
        setEntryPosition(slot);
        return;
    }
    updateTrafficMovement(i);
    setEntryPosition(slot);
    // Sound is updated only on steps that reached the movement code, and only if the hook is set.
    if (updateTrafficSound) updateTrafficSound(object, slot, i);
}

void PasserSystem::updateTrafficMovement(int i) {
    traceCall(0x456C70);
    TrafficObject& object = traffic[static_cast<std::size_t>(i)];
    Slot& slot = slots[static_cast<std::size_t>(object.slot)];
    const float dt = stepTime;
    float s = slot.baseSpeed;
    followPathStep(slot);
    const Vec3 v{slot.cursor[0] - slot.body[0], slot.cursor[1] - slot.body[1], slot.cursor[2] - slot.body[2]};
    const float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const int t = computeTurnRate(slot, v, kTrafficTurn, d);
    // A turn rate of 0 stops the object without moving it. The kStanding mark makes it restart
    // from kStartSpeed rather than from its old baseSpeed.
    if (t == 0) {
        slot.flags |= kStanding;
        return;
    }
    if ((slot.flags & kStanding) != 0) {
        s = kStartSpeed;
        slot.flags &= ~kStanding;
    }
    TrafficCameraHost& h = activeHost();
    Perso* player = h.player();
    const bool watchPlayer = playerOnLane && player != nullptr;
    const float c = watchPlayer ? distance3(player->position, slot.body) : 0.0f;
    const int camera = cameraState();
    // A report is raised only while none is pending, so within one report window the first fast
    // pushed object wins. It is also skipped when there is a camera object and the camera state is
    // 3 to 6.
    if (pushedTraffic < 0 && s > kPushSpeed && bodies.pushed(slot.bodyId) &&
        (cameraIndex == -1 || camera < 3 || camera > 6)) {
        pushedTraffic = i;
        pushedTrafficTimer = kPushReportTicks;
        if (player != nullptr && player->mode == kScreenPauseMode) h.dispatchObjectTick();
        if (zoneEvent) zoneEvent(kTrafficPushZone);
    }
    // Example at dt 1: s 1000 brakes to 232 or accelerates to 1256, capped at maxSpeed.
    s = t == 2 ? std::max(0.0f, s - kBrake * dt) : std::min(object.maxSpeed, s + kAccelerate * dt);
    // v / d is a unit vector, so the step length equals scale; at s 5120 and dt 1 that is 20
    // inches.
    const float scale = s * dt / 256.0f;
    const Vec3 step{v[0] * scale / d, v[1] * scale / d, v[2] * scale / d};
    // The step above was already computed with the old speed. Braking because the step would bring
    // the object closer to the player only lowers the stored baseSpeed for the next step, and
    // never below kStartSpeed.
    if (watchPlayer && c < kSlowDownReach && s > kStartSpeed) {
        const Vec3 moved{slot.body[0] + step[0], slot.body[1] + step[1], slot.body[2] + step[2]};
        if (distance3(moved, player->position) < c) s = std::max(kStartSpeed, s - kBrake * dt);
    }
    slot.baseSpeed = s;
    for (int k = 0; k < 3; ++k) slot.body[k] += step[k];
    // Subtracting the hover raises the drawn model, since y grows downward.
    slot.renderPosition = {slot.body[0], slot.body[1] - kTrafficHover, slot.body[2]};
    // While carrying the player, its current and previous positions shift by the same step. Its
    // own movement for this step is therefore unchanged, and its node moves along.
    if (object.state == 6 && player != nullptr) {
        for (int k = 0; k < 3; ++k) {
            player->previousPosition[k] += step[k];
            player->position[k] += step[k];
        }
        player->lastFloorHeight = kNoHeight;
        h.offsetPlayerNode(step);
    }
}

}  // namespace velmora::game
