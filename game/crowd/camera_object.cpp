// The player's flying vehicle as the crowd's camera object: calling it to a point,
// boarding, entering, seating, the seat animation, leaving, the copy kept across traffic
// releases, and the object queries of the camera system.

#include <cmath>
#include <limits>
#include <utility>

#include "core/rotation.h"
#include "game/characters/collision_geometry.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso.h"
#include "game/crowd/passer_system.h"

namespace velmora::game {
namespace {

// Half-width of the box around the call point, on each axis; segment starts outside it are
// skipped.
constexpr float kCallSearchReach = 3900.0f;
// Greatest straight distance from the player to the seat point at which boardSlider accepts.
constexpr float kBoardingReach = 157.48032f;
// How far behind the node origin, along the path direction, a placed vehicle stands when nothing
// pushed it.
constexpr float kPlaceBehind = 39.0f;
constexpr std::uint32_t kBoardTable = 0x3C;
constexpr std::uint32_t kSeatTable = 0x3D;
// Values written to player.mode; the camera modes below are what sendCameraRequest and cameraMode
// use.
constexpr int kShootingMode = 3;
constexpr int kAdventureMode = 1;
constexpr int kBoardingMode = 6;
constexpr int kSeatedMode = 8;
constexpr int kPlayerCameraMode = 0;
constexpr int kBoardCameraMode = 9;
constexpr int kSliderCameraMode = 17;
// Passed as the last argument when the camera is sent back to the player.
constexpr int kKeepArgument = -2;

// The first position key of a bank's first track that has position keys; 0 without one.
PasserSystem::Vec3 firstPositionKey(const formats::AnimBank* bank) {
    // A null bank and a bank with no position keys both give the zero vector.
    if (bank == nullptr) return {};
    for (const formats::AnimTrack& track : bank->tracks) {
        if (!track.translationKeys.empty()) return track.positionKey(0);
    }
    return {};
}

// found tells only whether the table exists, so callers can tell a missing table from a table
// whose start move has no usable bank.
const formats::AnimBank* tableBank(const Perso& player, std::uint32_t table, bool& found) {
    found = false;
    if (player.moveGraph == nullptr) return nullptr;
    const formats::CtlFile& graph = *player.moveGraph;
    const formats::CtlTable* t = graph.findTable(table);
    if (t == nullptr) return nullptr;
    found = true;
    // The table's index is its offset in graph.tables, so findTable must return an element of that
    // vector.
    const formats::CtlMove* move = graph.move(graph.startMove(static_cast<int>(t - graph.tables.data())));
    // A missing start move or a bank index outside graph.banks gives null.
    if (move == nullptr || move->bank < 0 || static_cast<std::size_t>(move->bank) >= graph.banks.size()) return nullptr;
    return &graph.banks[static_cast<std::size_t>(move->bank)];
}

}  // namespace

// Heading comes from x and z: (1, 0, 0) gives s 1, c 0 and the level matrix {0,0,1, 0,1,0,
// -1,0,0}, and x = z = 0 gives the identity.
PasserSystem::Mat3 buildOrientationMatrix(float x, float y, float z, float length) {
    const float h = std::sqrt(x * x + z * z);
    float s = 0.0f;
    float c = 1.0f;
    if (h != 0.0f) {
        s = x / h;
        c = -z / h;
    }
    float p = 1.0f;
    float q = 0.0f;
    // A length of 0 or a vertical vector (p would be 0) has no tilt to take: the turn stays
    // level instead of dividing by zero.
    if (y != 0.0f && length != 0.0f && h != 0.0f) {
        p = h / length;
        q = y / length;
    }
    // The last entry divides by p, which is 1 or h/length with h nonzero, so it never divides by
    // zero.
    return {c, 0.0f, s, -q * s, p, c * q, -p * s, -q, c / p};
}

// ---- Camera object access --------------------------------------------------------------

const PasserSystem::TrafficObject* PasserSystem::cameraObject() const {
    // kSavedCameraIndex selects the saved copy; -1 or any other out-of-range index gives null.
    if (cameraIndex == kSavedCameraIndex) return saved ? &saved->object : nullptr;
    if (cameraIndex < 0 || cameraIndex >= kTrafficCount) return nullptr;
    return &traffic[static_cast<std::size_t>(cameraIndex)];
}

PasserSystem::TrafficObject* PasserSystem::cameraTraffic() {
    return const_cast<TrafficObject*>(std::as_const(*this).cameraObject());
}

const PasserSystem::Slot* PasserSystem::cameraSlot() const {
    if (cameraIndex == kSavedCameraIndex) return saved ? &saved->slot : nullptr;
    if (cameraIndex < 0 || cameraIndex >= kTrafficCount) return nullptr;
    // The traffic object's slot is checked against the slot table before use.
    const std::int32_t s = traffic[static_cast<std::size_t>(cameraIndex)].slot;
    if (s < 0 || static_cast<std::size_t>(s) >= slots.size()) return nullptr;
    return &slots[static_cast<std::size_t>(s)];
}

PasserSystem::Slot* PasserSystem::cameraSlotMutable() { return const_cast<Slot*>(std::as_const(*this).cameraSlot()); }

int PasserSystem::cameraState() const {
    const TrafficObject* object = cameraObject();
    // With no camera object the state reads as 0.
    return object != nullptr ? object->state : 0;
}

void PasserSystem::setCameraState(int state) {
    if (TrafficObject* object = cameraTraffic()) object->state = state;
}

void PasserSystem::markCameraFollow(bool follow) {
    if (Slot* slot = cameraSlotMutable()) slot->flags = follow ? (slot->flags | kCameraFollows) : (slot->flags & ~kCameraFollows);
}

void PasserSystem::setInstanceActive(bool active) {
    if (Slot* slot = cameraSlotMutable()) slot->flags = active ? (slot->flags | kActive) : (slot->flags & ~kActive);
}

void PasserSystem::toggleCameraTarget() {
    // Any nonzero fullDetail becomes 0; only 0 becomes 1.
    if (Slot* slot = cameraSlotMutable()) slot->fullDetail = slot->fullDetail != 0 ? 0 : 1;
}

// ---- Saving across traffic releases -------------------------------------------------------

void PasserSystem::saveCameraObject() {
    // Nothing to save with no camera, and an existing copy is not overwritten.
    if (cameraIndex == -1 || cameraIndex == kSavedCameraIndex) return;
    const TrafficObject* object = cameraObject();
    const Slot* slot = cameraSlot();
    // Without an object, slot or skin the camera is dropped rather than saved.
    if (object == nullptr || slot == nullptr || slot->skin == nullptr) {
        cameraIndex = -1;
        return;
    }
    SavedCamera copy;
    copy.object = *object;
    // The copied object owns no traffic slot while saved.
    copy.object.slot = -1;
    copy.slot = *slot;
    copy.skin = *slot->skin;
    saved = std::move(copy);
    // The skin pointer is set after the move into saved, since the copy's own skin moved with it.
    saved->slot.skin = &saved->skin;
    // This body is removed again by forgetCameraObject or restoreCameraObject.
    saved->slot.bodyId = bodies.addDynamic(kSavedVehicleBody);
    saved->slot.hostArea = activeHost().activeSceneArea();
    saved->slot.order = ++sequence;
    cameraIndex = kSavedCameraIndex;
}

void PasserSystem::forgetCameraObject() {
    if (saved) bodies.remove(kSavedVehicleBody);
    saved.reset();
    cameraIndex = -1;
}

int PasserSystem::restoreCameraObject(int object, int s) {
    // With no copy the camera is cleared; bad arguments below return -1 but keep the copy and
    // cameraIndex.
    if (!saved) {
        cameraIndex = -1;
        return -1;
    }
    if (object < 0 || object >= kTrafficCount || s < 0 || static_cast<std::size_t>(s) >= slots.size()) return -1;
    TrafficObject& target = traffic[static_cast<std::size_t>(object)];
    target = saved->object;
    target.slot = s;
    bodies.remove(kSavedVehicleBody);
    cameraIndex = object;
    Slot& slot = slots[static_cast<std::size_t>(s)];
    // The list link belongs to slot s, not to the saved slot, so it survives the overwrite.
    const std::int32_t listNode = slot.listNode;
    // Read before the overwrite at the next lines replaces the flags.
    const bool followed = (saved->slot.flags & kCameraFollows) != 0;
    slot = saved->slot;
    slot.listNode = listNode;
    // The saved skin is destroyed by saved.reset() below, so the slot takes the first vehicle skin
    // instead.
    slot.skin = vehicleSkins.empty() ? nullptr : &vehicleSkins.front();
    slot.level = 2;
    slot.order = ++sequence;
    slot.hostArea = -1;
    slot.bodyId = bodies.addDynamic(kBodyBase + s);
    slot.ownerKind = 2;
    slot.owner = object;
    // All other saved flags, such as kActive, are dropped; a followed vehicle gets fullDetail 0,
    // any other 1.
    slot.flags = followed ? (kCameraFollows | kInUse) : kInUse;
    slot.fullDetail = followed ? 0 : 1;
    saved.reset();
    return object;
}

// ---- Calling the vehicle ---------------------------------------------------------------------

bool PasserSystem::performSceneAreaTransition(const Vec3& point) {
    traceCall(0x452570);
    TrafficCameraHost& h = activeHost();
    // With no camera vehicle and no path scene there is nothing to call or dismiss.
    if (cameraIndex == -1 && !h.pathSceneActive()) return false;
    if (trafficLoaded) {
        // An existing camera vehicle can be called only in state 4.
        if (cameraIndex != -1 && cameraState() != 4) return false;
        if (h.player() == nullptr || !paths) return false;
        requestedPoint = point;
        formats::OptFile& file = *paths;
        float best = std::numeric_limits<float>::max();
        int bestNode = -1;
        int bestSegment = -1;
        // Each node's segments are walked from its origin, each point's delta taking a segment's
        // start to its end.
        for (std::size_t n = file.header.firstTrafficNode; n < file.nodes.size(); ++n) {
            const formats::OptNode& node = file.nodes[n];
            Vec3 start = node.origin;
            for (int j = 0; j < node.pointCount; ++j) {
                const Vec3& d = file.points[std::size_t{node.firstPoint} + static_cast<std::size_t>(j)].delta;
                // Only the segment start is tested against the box.
                if (std::fabs(start[0] - point[0]) <= kCallSearchReach && std::fabs(start[1] - point[1]) <= kCallSearchReach &&
                    std::fabs(start[2] - point[2]) <= kCallSearchReach) {
                    const Vec3 e{start[0] + d[0], start[1] + d[1], start[2] + d[2]};
                    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    // Projection onto the segment: start (0,0,0), delta (10,0,0) and point (4,3,0)
                    // give f 0.4, q (4,0,0), distance 3.
                    const float f = dd > 0.0f ? ((point[0] - start[0]) * d[0] + (point[1] - start[1]) * d[1] +
                                                 (point[2] - start[2]) * d[2]) / dd
                                              : -1.0f;
                    Vec3 q;
                    if (f >= 0.0f && f < 1.0f) {
                        q = {start[0] + f * d[0], start[1] + f * d[1], start[2] + f * d[2]};
                    } else {
                        const auto gap = [&](const Vec3& a) {
                            return (a[0] - point[0]) * (a[0] - point[0]) + (a[1] - point[1]) * (a[1] - point[1]) +
                                   (a[2] - point[2]) * (a[2] - point[2]);
                        };
                        q = gap(e) < gap(start) ? e : start;
                    }
                    const float dx = q[0] - point[0];
                    const float dy = q[1] - point[1];
                    const float dz = q[2] - point[2];
                    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (distance < best) {
                        best = distance;
                        callPoint = q;
                        bestNode = static_cast<int>(n);
                        bestSegment = j;
                    }
                }
                // The start advances even for skipped segments, so the next segment begins at this
                // one's end.
                for (int k = 0; k < 3; ++k) start[k] += d[k];
            }
        }
        if (bestNode < 0) return false;
        formats::OptNode& chosen = file.nodes[static_cast<std::size_t>(bestNode)];
        // Raising 0 lane counts to 1 keeps the lane pick in placeCameraObject from dividing by
        // zero.
        if (chosen.laneCount == 0) chosen.laneCount = 1;
        pickCounter = (pickCounter + 1) & 0x7FFFFFFFu;
        // A saved camera refuses here, after requestedPoint and callPoint were already updated.
        if (cameraIndex == kSavedCameraIndex) return false;
        int object = cameraIndex;
        if (object == -1) {
            // Without a camera, the lowest-index traffic object with vehicle 1 whose slot is on a
            // path is taken.
            for (int i = 0; i < kTrafficCount && object == -1; ++i) {
                const TrafficObject& t = traffic[static_cast<std::size_t>(i)];
                if (t.vehicle == 1 && t.slot >= 0 && (slots[static_cast<std::size_t>(t.slot)].flags & kOnPath) != 0) {
                    object = i;
                }
            }
            if (object == -1) return false;
        }
        placeCameraObject(object, bestNode, bestSegment);
        TrafficObject& vehicle = traffic[static_cast<std::size_t>(object)];
        // A newly taken vehicle gets state 2, the existing camera vehicle state 6.
        if (cameraIndex == -1) {
            cameraIndex = object;
            vehicle.state = 2;
        } else {
            vehicle.state = 6;
        }
        if (vehicle.slot >= 0) slots[static_cast<std::size_t>(vehicle.slot)].speed = 256.0f;
        h.setScreenFadeMode(1);
        h.setPlayerVisible(true);
        return true;
    }
    // Traffic not loaded: the camera is dismissed and the player is dropped at the point.
    if (cameraIndex == -1) return false;
    cameraIndex = -1;
    Perso* player = h.player();
    if (player == nullptr) return false;
    const int a = h.activeSceneIndex();
    const int mode = h.cameraMode();
    // The camera goes back to the player, with fade and visibility changed, only for a valid scene
    // index and a mode other than player or slider.
    if (a >= 0 && mode != kPlayerCameraMode && mode != kSliderCameraMode) {
        sendCameraRequest(kPlayerCameraMode, a, a, 0.0f, kKeepArgument);
        h.setScreenFadeMode(0);
        h.setPlayerVisible(false);
    }
    h.showPlayerModel();
    const Vec3 old = player->position;
    // The point is where the feet go, so the floor offset is subtracted from y.
    const Vec3 placed{point[0], point[1] - player->floorOffset, point[2]};
    player->previousPosition = placed;
    player->position = placed;
    player->lastFloorHeight = kNoHeight;
    // The player's node moves by the same delta as the position.
    h.offsetPlayerNode({placed[0] - old[0], placed[1] - old[1], placed[2] - old[2]});
    player->pitch = 0.0f;
    player->velocity = {};
    player->airState = 0;
    h.resetPositionInterpolation();
    player->orientation = orientationMatrix(player->pitch, player->heading, player->roll);
    h.movePlayerWithCollision();
    player->mode = kAdventureMode;
    player->savedMode = kAdventureMode;
    player->reorient = 1;
    h.setPlayerNodeMatrix(player->orientation);
    return true;
}

bool PasserSystem::startSceneAreaTransition(int area) {
    TrafficCameraHost& h = activeHost();
    Vec3 point{};
    // Area -1 uses the player's own position; otherwise switchSceneArea fills the point and a
    // negative result fails.
    if (area == -1) {
        const Perso* player = h.player();
        if (player == nullptr) return false;
        point = player->position;
    } else if (h.switchSceneArea(area, &point) < 0) {
        return false;
    }
    return performSceneAreaTransition(point);
}

void PasserSystem::placeCameraObject(int object, int nodeIndex, int segment) {
    traceCall(0x452CC0);
    if (!paths || object < 0 || object >= kTrafficCount || nodeIndex < 0 ||
        static_cast<std::size_t>(nodeIndex) >= paths->nodes.size()) {
        return;
    }
    TrafficObject& vehicle = traffic[static_cast<std::size_t>(object)];
    if (vehicle.slot < 0 || static_cast<std::size_t>(vehicle.slot) >= slots.size()) return;
    formats::OptFile& file = *paths;
    formats::OptNode& node = file.nodes[static_cast<std::size_t>(nodeIndex)];
    // A node with no points gives no segment direction.
    if (node.pointCount == 0) return;
    const Vec3 origin = node.origin;
    const Vec3 d = file.points[node.firstPoint].delta;
    // l and m are the first segment's horizontal unit direction, both 0 for a vertical segment.
    const float hl = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    const float l = hl > 0.0f ? d[0] / hl : 0.0f;
    const float m = hl > 0.0f ? d[2] / hl : 0.0f;
    Vec3 o = origin;
    bool pulled = false;
    // Only other objects overlapping the node origin (centre distance below the radii sum) that
    // sit on this node, or run on a lane toward it, take part.
    for (int k = 0; k < kTrafficCount; ++k) {
        if (k == object) continue;
        TrafficObject& other = traffic[static_cast<std::size_t>(k)];
        if (other.slot < 0 || static_cast<std::size_t>(other.slot) >= slots.size()) continue;
        Slot& os = slots[static_cast<std::size_t>(other.slot)];
        const Slot& vs = slots[static_cast<std::size_t>(vehicle.slot)];
        const float dx = os.body[0] - origin[0];
        const float dy = os.body[1] - origin[1];
        const float dz = os.body[2] - origin[2];
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < vs.radius + os.radius)) continue;
        const bool onLane = (os.flags & kOnLane) != 0;
        const bool towardNode = onLane && os.lane >= 0 && static_cast<std::size_t>(os.lane) < file.lanes.size() &&
                                file.lanes[static_cast<std::size_t>(os.lane)].targetNode == nodeIndex;
        if (!(!onLane && os.node == nodeIndex) && !towardNode) continue;
        // An object at or before the given segment gives up its slot to the vehicle.
        if (segment >= os.point) {
            // The vehicle takes the other object's place: the two exchange slots and what
            // they wear, and both bodies are registered anew under their new slots.
            const std::int32_t vs1 = vehicle.slot;
            const std::int32_t os1 = other.slot;
            Slot& a = slots[static_cast<std::size_t>(vs1)];
            Slot& b = slots[static_cast<std::size_t>(os1)];
            std::swap(a.skin, b.skin);
            std::swap(a.level, b.level);
            std::swap(a.fullDetail, b.fullDetail);
            std::swap(vehicle.slot, other.slot);
            // Owners follow the swap: the vehicle's old slot now belongs to object k, and the
            // other's to the vehicle.
            a.owner = k;
            b.owner = object;
            bodies.remove(kBodyBase + vs1);
            bodies.remove(kBodyBase + os1);
            a.bodyId = bodies.addDynamic(kBodyBase + vs1);
            b.bodyId = bodies.addDynamic(kBodyBase + os1);
            // Only the render position of the vehicle's new slot is refreshed; it keeps that
            // slot's body and path state.
            b.renderPosition = {b.body[0], b.body[1] - kTrafficHover, b.body[2]};
            return;
        }
        // Objects still heading to the node push the spot back by their radius: l 1, m 0, radius
        // 20 moves o 20 along -x, and several pushes add up.
        if (towardNode) {
            o[0] -= l * os.radius;
            o[2] -= m * os.radius;
            pulled = true;
        }
    }
    Slot& slot = slots[static_cast<std::size_t>(vehicle.slot)];
    // The slot leaves its lock group and path list before its path fields are reset.
    if ((slot.flags & kOnPath) != 0) {
        if ((slot.flags & kOnLane) != 0) {
            changeGroup(lockGroupOf(slot.lane, slot.point), -1);
        }
        if (std::int32_t* head = elementHead(slot.node, slot.flags, slot.point, slot.lane)) {
            removeFromList(*head, slot.listNode);
        }
    }
    slot.flags &= ~(kOnPath | kOnLane);
    slot.node = nodeIndex;
    if (node.laneCount == 0) node.laneCount = 1;
    pickCounter = (pickCounter + 1) & 0x7FFFFFFFu;
    // Round-robin lane pick: firstLane 4, laneCount 3 and pickCounter 7 give lane 5.
    slot.lane = node.firstLane + static_cast<std::int32_t>(pickCounter % node.laneCount);
    slot.baseSpeed = 0.0f;
    slot.speed = 256.0f;
    slot.cursor = origin;
    slot.segmentStart = origin;
    // remaining is the full 3D length times 256, the same scale as speed.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    slot.direction = length > 0.0f ? Vec3{d[0] / length, d[1] / length, d[2] / length} : Vec3{};
    // Point 1 marks the node's first segment.
    slot.point = 1;
    slot.remaining = length * 256.0f;
    pushFront(nodeHeads[static_cast<std::size_t>(nodeIndex)], slot.listNode);
    slot.flags |= kOnPath;
    // Unpushed, the body stands kPlaceBehind back along the horizontal direction at the origin's
    // height.
    slot.body = pulled ? o
                       : Vec3{origin[0] - slot.direction[0] * kPlaceBehind, origin[1],
                              origin[2] - slot.direction[2] * kPlaceBehind};
    // y and length 0 give a level heading turn with no tilt.
    slot.orientation = buildOrientationMatrix(d[0], 0.0f, d[2], 0.0f);
    slot.renderPosition = {slot.body[0], slot.body[1] - kTrafficHover, slot.body[2]};
}

// ---- Boarding, seating, leaving ----------------------------------------------------------

PasserSystem::Vec3 PasserSystem::seatOffset(const Perso& player, std::uint32_t table, const formats::AnimBank* reference) {
    bool found = false;
    // A missing bank contributes the zero vector, so the offset degrades to the other bank's key.
    const Vec3 a = firstPositionKey(tableBank(player, table, found));
    const Vec3 b = firstPositionKey(reference);
    const Slot* slot = cameraSlot();
    // Without a camera slot the offset is used unrotated.
    return collision::transformVector({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, slot != nullptr ? slot->orientation : kIdentity3);
}

void PasserSystem::seatPlayer(Perso& player, const Vec3& offset) {
    const Slot* slot = cameraSlot();
    if (slot == nullptr) return;
    const Vec3 old = player.position;
    // The seat lies kSeatHeight below the vehicle body plus the offset.
    const Vec3 seat{slot->body[0] + offset[0], slot->body[1] + offset[1] - kSeatHeight, slot->body[2] + offset[2]};
    player.previousPosition = seat;
    player.position = seat;
    player.lastFloorHeight = kNoHeight;
    TrafficCameraHost& h = activeHost();
    h.offsetPlayerNode({seat[0] - old[0], seat[1] - old[1], seat[2] - old[2]});
    // Only the player's node takes the vehicle orientation; player.orientation is left unchanged.
    h.setPlayerNodeMatrix(slot->orientation);
}

bool PasserSystem::boardSlider(Perso& player) {
    traceCall(0x46AEC0);
    TrafficObject* object = cameraTraffic();
    Slot* slot = cameraSlotMutable();
    // Boarding needs an active camera vehicle and a player not in the shooting mode.
    if (object == nullptr || slot == nullptr || (slot->flags & kActive) == 0 || player.mode == kShootingMode) return false;
    const Vec3 r{slot->body[0] - player.position[0], slot->body[1] + kSeatHeight - player.position[1],
                 slot->body[2] - player.position[2]};
    const Vec3 f = collision::transformVector({1.0f, 0.0f, 0.0f}, slot->orientation);
    // Projection of the player-to-seat vector on the vehicle's local x axis; a negative value
    // means the player stands on the +x side.
    const float along = r[0] * f[0] + r[1] * f[1] + r[2] * f[2];
    // Written as !(d < reach) so a NaN distance is refused too.
    if (along < 0.0f || !(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) < kBoardingReach)) return false;
    // A vehicle left earlier (state 7) stops being followed before it opens again.
    if (object->state == 7) slot->flags &= ~kCameraFollows;
    object->state = 3;
    seatPlayer(player, seatOffset(player, kBoardTable, persoAnimationBank()));
    toggleCameraTarget();
    player.mode = kBoardingMode;
    bool found = false;
    // Only found is used; a missing table records an error but boarding still succeeds.
    tableBank(player, kBoardTable, found);
    if (found) {
        configureBankMove(player, kBoardTable);
    } else {
        lastError = "ExecuteMdActionCommand: player graph has no table 0x3C";
    }
    // slotOfObjectRef reverses this offset to find the slot again.
    const std::int32_t ref = kObjectRefBase + cameraIndex;
    sendCameraRequest(kBoardCameraMode, ref, ref, 60.0f, 1);
    return true;
}

bool PasserSystem::enterSlider() {
    if (cameraObject() == nullptr) {
        lastError = "no active slider !";
        return false;
    }
    // Only a vehicle opened by boardSlider (state 3) can be entered.
    if (cameraState() != 3) {
        lastError = "slider is not in open mode !";
        return false;
    }
    setCameraState(4);
    return true;
}

void PasserSystem::attachCameraToObject(Perso& player) {
    traceCall(0x468FA0);
    activeHost().showPlayerModel();
    TrafficObject* object = cameraTraffic();
    Slot* slot = cameraSlotMutable();
    if (object == nullptr || slot == nullptr) {
        lastError = "AttachCameraToObject: no camera object";
        return;
    }
    object->state = 4;
    slot->baseSpeed = 0.0f;
    slot->renderPosition = slot->body;
    // The method ends in state 5, the state exitSliderCamera accepts.
    object->state = 5;
    seatPlayer(player, seatOffset(player, kSeatTable, cameraAnimationBank()));
    player.mode = kSeatedMode;
    player.savedMode = kSeatedMode;
    bool found = false;
    tableBank(player, kSeatTable, found);
    if (found) {
        configureBankMove(player, kSeatTable);
    } else {
        lastError = "AttachCameraToObject: player graph has no table 0x3D";
    }
}

PasserSystem::Vec3 PasserSystem::animateCameraObject(bool useCameraBank, float frame) {
    Slot* slot = cameraSlotMutable();
    if (slot == nullptr) return {};
    // The bank and frame are stored on the slot before animationMotion reads them.
    slot->track = useCameraBank ? cameraAnimationBank() : persoAnimationBank();
    slot->frame = frame;
    const Vec3 m = animationMotion(*slot, 0.0f, frame);
    // The motion is added to the body and lowered by kSeatHeight, matching seatPlayer.
    slot->renderPosition = {slot->body[0] + m[0], slot->body[1] + m[1] - kSeatHeight, slot->body[2] + m[2]};
    return slot->renderPosition;
}

bool PasserSystem::exitSliderCamera(Perso&) {
    TrafficObject* object = cameraTraffic();
    Slot* slot = cameraSlotMutable();
    if (object == nullptr || slot == nullptr) {
        lastError = "no active slider !";
        return false;
    }
    // exitPoint is written before the state check, so a refused call still updates it; a vehicle
    // already in state 7 keeps its old exitPoint.
    if (object->state != 7) {
        exitPoint = slot->body;
        if (object->state != 5) {
            lastError = "bad mode for slider !";
            return false;
        }
    }
    object->state = 7;
    // Each accepted call flips fullDetail, repeated calls in state 7 included.
    toggleCameraTarget();
    return true;
}

// ---- Object queries ----------------------------------------------------------------------

const PasserSystem::Slot* PasserSystem::slotOfObjectRef(int ref) const {
    // Widened to 64 bits so a ref near the int limits cannot overflow; kObjectRefBase + 2 gives
    // traffic object 2.
    const std::int64_t i = std::int64_t{ref} - kObjectRefBase;
    if (i < 0 || i >= kTrafficCount) return nullptr;
    const std::int32_t s = traffic[static_cast<std::size_t>(i)].slot;
    if (s < 0 || static_cast<std::size_t>(s) >= slots.size()) return nullptr;
    const Slot& slot = slots[static_cast<std::size_t>(s)];
    // A slot not marked in use is treated as no object.
    return (slot.flags & kInUse) != 0 ? &slot : nullptr;
}

bool PasserSystem::objectPosition(int ref, Vec3& out) const {
    const Slot* slot = slotOfObjectRef(ref);
    if (slot == nullptr) return false;
    out = slot->body;
    return true;
}

bool PasserSystem::objectDirection(int ref, Vec3& out) const {
    const Slot* slot = slotOfObjectRef(ref);
    if (slot == nullptr) return false;
    out = slot->direction;
    return true;
}

const formats::AnimBank* PasserSystem::cameraAnimationBank() {
    // The file is read and parsed at most once; a failed attempt stays null without retry.
    if (!cameraBankTried) {
        cameraBankTried = true;
        if (auto bytes = files.read("ANIMS/slf_113.3da")) {
            if (auto bank = formats::parse3da(bytes.value())) cameraBank = std::move(bank.value());
        }
    }
    return cameraBank ? &*cameraBank : nullptr;
}

const formats::AnimBank* PasserSystem::persoAnimationBank() {
    if (!persoBankTried) {
        persoBankTried = true;
        if (auto bytes = files.read("ANIMS/slf_112.3da")) {
            if (auto bank = formats::parse3da(bytes.value())) persoBank = std::move(bank.value());
        }
    }
    return persoBank ? &*persoBank : nullptr;
}

}  // namespace velmora::game
