// The crowd's step: every passer follows its cursor along the path network, keeps its
// place in the per-element lists, stops at the path's events and walks with its
// animation's own root motion.

#include <algorithm>
#include <cmath>

#include "formats/keyframe_sampling.h"
#include "game/characters/perso.h"
#include "game/crowd/passer_system.h"

namespace velmora::game {
namespace {

// Turns degree values (the character's heading, event angles) into the radians that std::cos and
// std::sin take.
constexpr float kDegrees = 0.017453292f;
// The horizontal body distance under which a faster passer swaps list places with a slower one and
// sidesteps.
constexpr float kOvertakeReach = 39.0f;
// How long, in the units of dt, a pushed passer stays reported before another push can be
// reported.
constexpr float kPushReportTicks = 90.0f;
// The largest distance, per axis and overall, at which a passer at an event can be picked for
// interaction.
constexpr float kInteractionReach = 117.0f;

float length3(const PasserSystem::Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

PasserSystem::Vec3 minus(const PasserSystem::Vec3& a, const PasserSystem::Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

PasserSystem::Vec3 plus(const PasserSystem::Vec3& a, const PasserSystem::Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The rows facing along the horizontal unit (x, z); nothing when it has no length.
bool faceAlong(float x, float z, PasserSystem::Mat3& orientation) {
    const float g = std::sqrt(x * x + z * z);
    if (!(g > 0.0f)) return false;
    const float ux = x / g;
    const float uz = z / g;
    orientation = {-uz, 0.0f, ux, 0.0f, 1.0f, 0.0f, -ux, 0.0f, -uz};
    return true;
}

}  // namespace

// Links node at the front of the list; an out-of-range node is ignored and the list is untouched.
void PasserSystem::pushFront(std::int32_t& head, int node) {
    if (node < 0 || static_cast<std::size_t>(node) >= listNodes.size()) return;
    listNodes[static_cast<std::size_t>(node)].next = head;
    head = node;
}

void PasserSystem::removeFromList(std::int32_t& head, int node) {
    // The walk is bounded by the node count, so a damaged list cannot loop forever.
    std::int32_t* link = &head;
    // link always points at the field holding the current node (head first, then a next field), so
    // unlinking is one write. A node that is not found adds one to listMisses.
    for (std::size_t visits = 0; visits <= listNodes.size(); ++visits) {
        const std::int32_t current = *link;
        if (current < 0 || static_cast<std::size_t>(current) >= listNodes.size()) break;
        if (current == node) {
            *link = listNodes[static_cast<std::size_t>(current)].next;
            listNodes[static_cast<std::size_t>(current)].next = -1;
            return;
        }
        link = &listNodes[static_cast<std::size_t>(current)].next;
    }
    ++listMisses;
}

void PasserSystem::setEntryPosition(const Slot& slot) {
    traceCall(0x454EF0);
    bodies.setPosition(slot.bodyId, slot.renderPosition);
}

// Maps a slot's place to the head of its list. On a lane it is the lane's list. Otherwise it is
// the node's list for point 0 or 1, and pointHeads[firstPoint + point - 2] after that; for
// example, point 3 on a node whose firstPoint is 10 gives pointHeads[11]. Out-of-range values give
// null.
std::int32_t* PasserSystem::elementHead(int node, std::uint32_t flags, int point, int lane) {
    if ((flags & kOnLane) != 0) {
        if (lane < 0 || static_cast<std::size_t>(lane) >= laneHeads.size()) return nullptr;
        return &laneHeads[static_cast<std::size_t>(lane)];
    }
    if (node < 0 || static_cast<std::size_t>(node) >= nodeHeads.size()) return nullptr;
    if (point <= 1) return &nodeHeads[static_cast<std::size_t>(node)];
    const std::size_t index = std::size_t{paths->nodes[static_cast<std::size_t>(node)].firstPoint} +
                              static_cast<std::size_t>(point) - 2;
    return index < pointHeads.size() ? &pointHeads[index] : nullptr;
}

// Index 0 is the lane's own lock group and index i ≥ 1 is the group of its i-th delta; anything
// past the deltas gives -1.
int PasserSystem::lockGroupOf(int lane, int index) const {
    if (!paths || lane < 0 || static_cast<std::size_t>(lane) >= paths->lanes.size() || index < 0) return -1;
    const formats::OptLane& l = paths->lanes[static_cast<std::size_t>(lane)];
    if (index == 0) return l.lockGroup;
    if (index - 1 >= l.deltaCount) return -1;
    return paths->deltas[static_cast<std::size_t>(l.firstDelta + index - 1)].lockGroup;
}

// Adds delta to the lock count of every member listed for the group; a group of -1 or past the
// table changes nothing.
void PasserSystem::changeGroup(int group, int delta) {
    if (group < 0 || static_cast<std::size_t>(group) >= paths->pairs.size()) return;
    const formats::OptLockGroup& g = paths->pairs[static_cast<std::size_t>(group)];
    for (int k = 0; k < g.memberCount; ++k) {
        const std::uint16_t member = paths->indices[static_cast<std::size_t>(g.firstMember + k)];
        groupLocks[member] += delta;
    }
}

// Moves a lane walker from index from to index to. It returns 1, changing nothing, when the
// target's group is locked. Otherwise it locks the target group's members, releases the source
// group's members and returns 0; a group of -1 on either side is skipped.
int PasserSystem::updateBankRefCounts(int lane, int from, int to) {
    traceCall(0x453230);
    const int target = lockGroupOf(lane, to);
    if (target >= 0 && groupLocks[static_cast<std::size_t>(target)] != 0) return 1;
    changeGroup(target, 1);
    changeGroup(lockGroupOf(lane, from), -1);
    return 0;
}

// Moves the slot's list entry to match the segment it starts next and keeps the lock counts. It
// returns -1 when refused (kBlocked set, nothing moved), 0 on entering a lane, 1 on leaving a lane
// for its target node's first point, and otherwise the next point index.
int PasserSystem::advanceMoveSegment(Slot& slot, int node, std::uint32_t newFlags, int point) {
    traceCall(0x455680);
    const formats::OptFile& file = *paths;
    const bool wasOnLane = (slot.flags & kOnLane) != 0;
    const bool toLane = (newFlags & kOnLane) != 0;
    const auto move = [&](std::int32_t* from, std::int32_t* to) {
        if (from != nullptr) {
            removeFromList(*from, slot.listNode);
        } else {
            ++listMisses;
        }
        if (to != nullptr) pushFront(*to, slot.listNode);
    };
    // Entering a lane is refused while the lane's group is locked. The slot leaves the list of its
    // node's last point, with a count of 0 treated as 1.
    if (toLane && !wasOnLane) {
        traceCall(0x453230);
        const int group = file.lanes[static_cast<std::size_t>(slot.lane)].lockGroup;
        if (group >= 0) {
            if (groupLocks[static_cast<std::size_t>(group)] != 0) {
                slot.flags |= kBlocked;
                return -1;
            }
            changeGroup(group, 1);
        }
        const int count = file.nodes[static_cast<std::size_t>(node)].pointCount;
        move(elementHead(node, 0, std::max(count, 1), -1), &laneHeads[static_cast<std::size_t>(slot.lane)]);
        return 0;
    }
    // Leaving a lane releases the group of the current delta index. The slot then joins its target
    // node's list and draws a new lane there; a lane-less node is given one so the modulo is
    // defined.
    if (!toLane && wasOnLane) {
        traceCall(0x453230);
        changeGroup(lockGroupOf(slot.lane, point), -1);
        const formats::OptLane& lane = file.lanes[static_cast<std::size_t>(slot.lane)];
        std::int32_t* from = &laneHeads[static_cast<std::size_t>(slot.lane)];
        slot.node = lane.targetNode;
        move(from, &nodeHeads[static_cast<std::size_t>(slot.node)]);
        formats::OptNode& target = paths->nodes[static_cast<std::size_t>(slot.node)];
        if (target.laneCount == 0) target.laneCount = 1;
        pickCounter = (pickCounter + 1) & 0x7FFFFFFFu;
        slot.lane = target.firstLane + static_cast<std::int32_t>(pickCounter % target.laneCount);
        return 1;
    }
    // Along a lane the slot stays in the lane's list; only the lock groups move from this delta to
    // the next.
    if (toLane) {
        if (updateBankRefCounts(slot.lane, point, point + 1) != 0) {
            slot.flags |= kBlocked;
            return -1;
        }
        return point + 1;
    }
    // Along a node, the slot moves from the current point's list to the next point's list.
    move(elementHead(node, 0, point, -1), elementHead(node, 0, point + 1, -1));
    return point + 1;
}

// The other slot becomes the neighbour whether or not it is near. The slot is blocked only when
// the two cursors are closer than the sum of their radii.
void PasserSystem::testNeighbour(Slot& slot, const Vec3& position, int other) {
    const Slot& o = slots[static_cast<std::size_t>(other)];
    slot.neighbour = other;
    if (length3(minus(position, o.cursor)) < slot.radius + o.radius) slot.flags |= kBlocked;
}

// Tests the first eligible object ahead on node's lists and returns true when one was found. For
// point 1 it checks the node's own list first. It then scans the point lists from the one
// elementHead gives for point (or from index 1 for point 1) to the end of the node.
bool PasserSystem::checkPathNodeCollisionProximity(Slot& slot, const Vec3& position, int node, int point) {
    traceCall(0x455340);
    if (node < 0 || static_cast<std::size_t>(node) >= nodeHeads.size()) return false;
    const Slot* self = &slot;
    // The first object of a list that the look-ahead may test: not stopped at an event,
    // not followed by the camera, and not the slot itself (a network that loops back).
    const auto firstOf = [&](std::int32_t head) -> int {
        if (head < 0 || static_cast<std::size_t>(head) >= listNodes.size()) return -1;
        const std::int32_t s = listNodes[static_cast<std::size_t>(head)].slot;
        if (s < 0 || static_cast<std::size_t>(s) >= slots.size()) return -1;
        const Slot& o = slots[static_cast<std::size_t>(s)];
        if (&o == self || (o.flags & (kAtEvent | kCameraFollows)) != 0) return -1;
        return s;
    };
    if (point == 1) {
        const int other = firstOf(nodeHeads[static_cast<std::size_t>(node)]);
        if (other >= 0) {
            testNeighbour(slot, position, other);
            return true;
        }
    }
    const formats::OptNode& n = paths->nodes[static_cast<std::size_t>(node)];
    for (int k = point == 1 ? 1 : point - 2; k >= 0 && k < n.pointCount; ++k) {
        const int other = firstOf(pointHeads[std::size_t{n.firstPoint} + static_cast<std::size_t>(k)]);
        if (other >= 0) {
            testNeighbour(slot, position, other);
            return true;
        }
    }
    return false;
}

// Moves the slot's cursor by speed × stepTime (in 256ths) along its segment. The work happens on
// copies, which are written back only if neither the look-ahead nor advanceMoveSegment blocks. A
// blocked slot therefore stays where it was and retries on the next step.
void PasserSystem::followPathStep(Slot& slot) {
    traceCall(0x454F40);
    const formats::OptFile& file = *paths;
    slot.flags &= ~kBlocked;
    const float step = slot.speed * stepTime;
    const float left = slot.remaining - step;

    Vec3 cursor = slot.cursor;
    Vec3 direction = slot.direction;
    Vec3 start = slot.segmentStart;
    float remaining = left;
    std::uint32_t flags = slot.flags;
    int point = slot.point;
    int event = slot.event;
    bool segmentEnded = false;

    // Still inside the segment: the cursor just moves on.
    if (left >= 0.0f) {
        for (int c = 0; c < 3; ++c) cursor[c] += direction[c] * step / 256.0f;
    } else {
        // A slot stopped at an event never passes the end of its segment.
        if ((slot.flags & kAtEvent) != 0) return;
        segmentEnded = true;
        const formats::OptNode& node = file.nodes[static_cast<std::size_t>(slot.node)];
        const formats::OptLane& lane = file.lanes[static_cast<std::size_t>(slot.lane)];
        const formats::OptNode& target = file.nodes[static_cast<std::size_t>(lane.targetNode)];
        Vec3 next{};
        int nextNodePoint = -1;  // the file's index of the node point the next segment heads for
        // There are three cases for the next segment. The last delta of a lane leads to the target
        // node's first point and off the lane. A delta before that leads to the next delta, or
        // after the last one straight to the target node's origin. A node point leads to the next
        // point, or after the node's last point onto the lane.
        if ((flags & kOnLane) != 0 && point >= lane.deltaCount) {
            traceCall(0x455570);
            start = target.origin;
            flags &= ~(kOnLane | kAtEvent | kBlocked);
            nextNodePoint = target.firstPoint;
            next = file.points[static_cast<std::size_t>(nextNodePoint)].delta;
        } else if ((flags & kOnLane) != 0) {
            traceCall(0x4554B0);
            start = plus(start, file.deltas[static_cast<std::size_t>(lane.firstDelta + point)].delta);
            next = point + 1 < lane.deltaCount ? file.deltas[static_cast<std::size_t>(lane.firstDelta + point + 1)].delta
                                               : minus(target.origin, start);
        } else {
            traceCall(0x4555C0);
            start = plus(start, file.points[std::size_t{node.firstPoint} + static_cast<std::size_t>(point) - 1].delta);
            if (point >= node.pointCount) {
                flags |= kOnLane;
                next = lane.deltaCount > 0 ? file.deltas[static_cast<std::size_t>(lane.firstDelta)].delta
                                           : minus(target.origin, start);
            } else {
                nextNodePoint = node.firstPoint + point;
                next = file.points[static_cast<std::size_t>(nextNodePoint)].delta;
            }
        }
        // Only node points can carry events, and an index of 0xFFFF is passed over. An enabled
        // event is taken on every other roll: only when the counter is even before it advances.
        if (nextNodePoint >= 0) {
            const std::uint16_t e = file.points[static_cast<std::size_t>(nextNodePoint)].eventIndex;
            if (e != 0xFFFF && eventEnable[e] != 0) {
                const std::uint32_t before = pickCounter;
                pickCounter = (pickCounter + 1) & 0x7FFFFFFFu;
                if ((before & 1u) == 0) {
                    event = e;
                    flags |= kAtEvent;
                }
            }
        }
        const float length = length3(next);
        // A segment of no length is walked in no distance: its direction stays zero instead
        // of becoming a division by zero, and the next step moves on past it.
        direction = length > 0.0f ? Vec3{next[0] / length, next[1] / length, next[2] / length} : Vec3{};
        remaining = length * 256.0f;
        // The overshoot -left carries into the new segment, so no distance is lost at a corner.
        // For example, remaining 100 and step 160 place the cursor 60/256 units along the new
        // direction.
        for (int c = 0; c < 3; ++c) cursor[c] = start[c] + direction[c] * (-left) / 256.0f;
    }

    // Look-ahead from the element the slot is on now.
    slot.neighbour = -1;
    // The object just ahead in the slot's own list is tested first. Only when there is none, or it
    // is at an event or followed by the camera, does the search go further: to the lane's target
    // node when on a lane, or to the node's further points and then the head of the lane's list.
    const std::int32_t ahead = listNodes[static_cast<std::size_t>(slot.listNode)].next;
    const int aheadSlot = ahead >= 0 ? listNodes[static_cast<std::size_t>(ahead)].slot : -1;
    traceCall(0x455230);
    if (aheadSlot >= 0 && (slots[static_cast<std::size_t>(aheadSlot)].flags & (kAtEvent | kCameraFollows)) == 0) {
        testNeighbour(slot, cursor, aheadSlot);
    } else if ((slot.flags & kOnLane) != 0) {
        traceCall(0x4552B0);
        checkPathNodeCollisionProximity(slot, cursor, file.lanes[static_cast<std::size_t>(slot.lane)].targetNode, 1);
    } else if (file.nodes[static_cast<std::size_t>(slot.node)].pointCount >= slot.point) {
        if (!checkPathNodeCollisionProximity(slot, cursor, slot.node, slot.point + 1)) {
            const std::int32_t head = laneHeads[static_cast<std::size_t>(slot.lane)];
            if (head >= 0) {
                const int other = listNodes[static_cast<std::size_t>(head)].slot;
                if (other >= 0 && &slots[static_cast<std::size_t>(other)] != &slot &&
                    (slots[static_cast<std::size_t>(other)].flags & (kAtEvent | kCameraFollows)) == 0) {
                    testNeighbour(slot, cursor, other);
                }
            }
        }
    }

    // Blocked by a neighbour: nothing from this step is committed.
    if ((slot.flags & kBlocked) != 0) return;
    if (segmentEnded) {
        // Only a segment change moves list entries and lock counts; a refusal there also leaves
        // the slot unchanged.
        const int result = advanceMoveSegment(slot, slot.node, flags, point);
        if (result < 0) return;
        point = result;
    }
    slot.cursor = cursor;
    slot.direction = direction;
    slot.remaining = remaining;
    slot.segmentStart = start;
    // The new flags are taken, but the blocked bit stays as the slot holds it.
    slot.flags = (flags & ~kBlocked) | (slot.flags & kBlocked);
    slot.point = point;
    slot.event = event;
}

// Faces the slot along v and sets the cursor speed from d, the distance from body to cursor, so
// the cursor keeps a lead. Under thresholds[0] the cursor runs at twice base speed unless blocked;
// between the thresholds it runs at base speed; beyond thresholds[1] it waits at 0. Returns 0 for
// standing (within 2 units, or close and blocked), 1 for walking and 2 for far and blocked.
int PasserSystem::computeTurnRate(Slot& slot, const Vec3& v, const float (&thresholds)[2], float d) {
    traceCall(0x455D10);
    if (d < 2.0f) {
        // Arrived: a cursor that had stopped is given 256 so it can lead again.
        if (slot.speed == 0.0f) slot.speed = 256.0f;
        return 0;
    }
    traceCall(0x453330);
    const float h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    float s = 0.0f;
    float c = 1.0f;
    if (h != 0.0f) {
        s = v[0] / h;
        c = -v[2] / h;
    }
    float p = 1.0f;
    float q = 0.0f;
    if (v[1] != 0.0f) {
        p = h / d;
        q = v[1] / d;
    }
    // A vertical vector (no horizontal part) gives p = 0: there is no heading to take, so
    // the body keeps the one it has.
    if (p != 0.0f) slot.orientation = {c, 0.0f, s, -q * s, p, c * q, -p * s, -q, c / p};
    const bool blocked = (slot.flags & kBlocked) != 0;
    if (d >= thresholds[0]) {
        slot.speed = d > thresholds[1] ? 0.0f : slot.baseSpeed;
        return blocked ? 2 : 1;
    }
    if (!blocked) {
        slot.speed = 2.0f * slot.baseSpeed;
        return 1;
    }
    return 0;
}

// Gives the root motion of the first track with position keys between the two frames, turned by
// the slot's orientation, or no motion without a track.
PasserSystem::Vec3 PasserSystem::animationMotion(const Slot& slot, float from, float to) const {
    if (slot.track == nullptr) return {};
    for (const formats::AnimTrack& track : slot.track->tracks) {
        if (!track.translationKeys.empty()) return interpolateTrackPosition(track, &slot.orientation, from, to);
    }
    return {};
}

// Loops the animation. The render position restarts from the body, the root height resets, and
// sampling starts at frame 0. t wraps so that frame 1 follows the last one; for example, length 20
// and t 20.5 give 1.5.
void PasserSystem::wrapAnimation(Passer& passer, Slot& slot, float& t, float& from) {
    slot.renderPosition = {slot.body[0], slot.body[1] - passer.size, slot.body[2]};
    passer.rootY = 0.0f;
    from = 0.0f;
    // An animation shorter than a frame has nothing to loop through: it rests on frame 1.
    t = passer.length >= 1.0f ? t + 1.0f - passer.length : 1.0f;
}

// Takes one frame step at the passer's speed factor and returns false when it wrapped.
bool PasserSystem::advanceAnimationFrame(Passer& passer, Slot& slot, Vec3& delta) {
    traceCall(0x4561B0);
    float t = passer.time + passer.speedFactor * stepTime;
    float from = passer.time;
    const bool wrapped = t >= passer.length;
    if (wrapped) wrapAnimation(passer, slot, t, from);
    slot.frame = t;
    delta = animationMotion(slot, from, t);
    passer.time = t;
    return !wrapped;
}

// One step for a walking passer. The cursor advances, a faster passer may pass a slower neighbour,
// and reaching an event claims a pending record. The body then moves by the animation's root
// motion towards the cursor.
void PasserSystem::updateCharacterMove(Passer& passer) {
    traceCall(0x455830);
    Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
    const std::uint32_t before = slot.flags;
    // Cleared first, so only a neighbour found during this step's look-ahead counts.
    slot.neighbour = -1;
    followPathStep(slot);

    // Overtaking a slower passer ahead on the same stretch.
    if (slot.neighbour >= 0) {
        Slot& other = slots[static_cast<std::size_t>(slot.neighbour)];
        // Same stretch means both on lanes, or both on nodes at the same point index.
        const bool sameStretch = (other.flags & kOnLane) == (slot.flags & kOnLane) &&
                                 ((slot.flags & kOnLane) != 0 || other.point == slot.point);
        // Passing a slower, unblocked neighbour lifts this slot's block for the rest of the step,
        // so the turn and speed choice below treat it as free.
        if (other.baseSpeed < slot.baseSpeed && (other.flags & kBlocked) == 0 && sameStretch) {
            slot.flags &= ~kBlocked;
            const float dx = other.body[0] - slot.body[0];
            const float dz = other.body[2] - slot.body[2];
            const float u = std::sqrt(dx * dx + dz * dz);
            if (u <= kOvertakeReach) {
                // Within reach the two swap list places: the list nodes trade slots and the slots
                // trade list nodes, so each list still holds one entry per slot, now in the new
                // order.
                std::swap(listNodes[static_cast<std::size_t>(slot.listNode)].slot,
                          listNodes[static_cast<std::size_t>(other.listNode)].slot);
                std::swap(slot.listNode, other.listNode);
                // Two bodies on the same spot give no side to step to: the step is then
                // taken across the slot's own direction.
                float ux = 0.0f;
                float uz = 0.0f;
                if (u > 0.0f) {
                    ux = dx / u;
                    uz = dz / u;
                } else {
                    const float g = std::sqrt(slot.direction[0] * slot.direction[0] + slot.direction[2] * slot.direction[2]);
                    if (g > 0.0f) {
                        ux = slot.direction[0] / g;
                        uz = slot.direction[2] / g;
                    }
                }
                const float r = slot.radius + other.radius;
                // The sidestep is the offset to the other body plus the unit towards it, turned by
                // 45 degrees and scaled by both radii. For example, the other 10 units along x
                // with radii 8 and 8 gives (16 + 10, 16) = (26, 16).
                passer.sidestep = {(ux - uz) * r + dx, (uz + ux) * r + dz};
                passer.sidestepLeft = std::sqrt(passer.sidestep[0] * passer.sidestep[0] + passer.sidestep[1] * passer.sidestep[1]);
                if (passer.sidestepLeft > 0.0f) slot.flags |= kSidestep;
            }
        }
    }

    // Stopping at an event.
    if ((slot.flags & kAtEvent) != 0 && (before & kAtEvent) == 0) {
        const formats::OptFile& file = *paths;
        Pending* free = nullptr;
        // A free record is one with no event animation.
        for (Pending& p : pendings) {
            if (p.eventAnimation == nullptr) {
                free = &p;
                break;
            }
        }
        const formats::AniAnimation* eventAnimation = nullptr;
        const formats::AniAnimation* entry = nullptr;
        const formats::AniAnimation* exit = nullptr;
        const bool validEvent = slot.event >= 0 && static_cast<std::size_t>(slot.event) < file.events.size();
        if (free != nullptr && validEvent) {
            const formats::OptEvent& e = file.events[static_cast<std::size_t>(slot.event)];
            if (const formats::AniClass* cls = bankClass(passer.bank); cls != nullptr) {
                eventAnimation = cls->findById(e.animationId);
                if (eventAnimation != nullptr) {
                    for (const formats::AniAnimation& a : cls->animations) {
                        // Entry and exit animations are the first of their kinds sharing the event
                        // animation's name.
                        if (a.name != eventAnimation->name) continue;
                        if (entry == nullptr && a.kind == kEventEntryKind) entry = &a;
                        if (exit == nullptr && a.kind == kEventExitKind) exit = &a;
                    }
                }
            }
        }
        // With no free record, an invalid event or no event animation, the stop is dropped and the
        // passer walks on.
        if (eventAnimation == nullptr) {
            slot.pending = -1;
            slot.flags &= ~kAtEvent;
        } else {
            const formats::OptEvent& e = file.events[static_cast<std::size_t>(slot.event)];
            free->inUse = 1;
            free->event = slot.event;
            free->target = plus(slot.segmentStart, e.offset);
            free->angle = e.angle;
            free->restoreValue = e.animationId;
            free->loopsLeft = e.loops;
            free->state = 0;
            free->eventAnimation = eventAnimation;
            free->entryAnimation = entry;
            free->exitAnimation = exit;
            slot.pending = static_cast<std::int32_t>(free - pendings.data());
            // The event is switched off, so others pass it by until changeAnimation restores it.
            eventEnable[static_cast<std::size_t>(slot.event)] = 0;
        }
    }

    // The animation's own root motion moves the body.
    float t = passer.time + passer.speedFactor * stepTime;
    float from = passer.time;
    if (t >= passer.length) wrapAnimation(passer, slot, t, from);
    slot.frame = t;
    const Vec3 m = animationMotion(slot, from, t);
    passer.time = t;
    passer.rootY += m[1];
    const float cx = slot.body[0] + m[0];
    const float cz = slot.body[2] + m[2];

    // j is the distance from the moved body to the cursor; k is the horizontal root travel this
    // step.
    const float j = length3({slot.cursor[0] - cx, slot.cursor[1] - slot.body[1], slot.cursor[2] - cz});
    const float k = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    bool standing = false;
    if ((slot.flags & kSidestep) != 0) {
        // A sidestep lasts for its length in horizontal root travel, and meanwhile the body faces
        // along it instead of turning to the cursor.
        passer.sidestepLeft -= k;
        if (passer.sidestepLeft <= 0.0f) slot.flags &= ~kSidestep;
        traceCall(0x453330);
        faceAlong(passer.sidestep[0], passer.sidestep[1], slot.orientation);
    } else {
        standing = computeTurnRate(slot, {slot.cursor[0] - cx, 0.0f, slot.cursor[2] - cz}, kPasserThresholds, j) == 0;
    }
    // A change between standing and walking starts a random animation of the new kind; the bit
    // flips even when none is found.
    if (standing != ((slot.flags & kStanding) != 0)) {
        traceCall(0x455E20);
        const formats::AniAnimation* next = randomEntry(bankClass(passer.bank), standing ? kStandKind : kWalkKind);
        if (next != nullptr) startAnimation(passer, slot, next);
        slot.flags = standing ? (slot.flags | kStanding) : (slot.flags & ~kStanding);
    }

    slot.body[0] = cx;
    slot.body[2] = cz;
    // Height follows the cursor by the share of the gap that this step covers. For example, a
    // cursor 10 above, j 40 and k 4 raise the body by 1.
    slot.body[1] += (slot.cursor[1] - slot.body[1]) * (k / (j == 0.0f ? 1.0f : j));
    slot.renderPosition = {slot.body[0], passer.rootY - passer.size + slot.body[1], slot.body[2]};
}

// Drives a passer stopped at an event through its pending record. State 0 walks to the target with
// root motion. States 1 (entry), 2 (event, looping) and 3 (exit) then advance in changeAnimation
// each time an animation wraps.
void PasserSystem::updateJumpPhysics(Passer& passer) {
    traceCall(0x455E90);
    Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
    if (slot.pending < 0 || static_cast<std::size_t>(slot.pending) >= pendings.size()) return;
    Pending& pending = pendings[static_cast<std::size_t>(slot.pending)];
    if (pending.state == 0) {
        float t = passer.time + passer.speedFactor * stepTime;
        float from = passer.time;
        if (t >= passer.length) wrapAnimation(passer, slot, t, from);
        slot.frame = t;
        const Vec3 m = animationMotion(slot, from, t);
        passer.time = t;
        slot.body[0] += m[0];
        slot.body[2] += m[2];
        const float tx = pending.target[0] - slot.body[0];
        const float tz = pending.target[2] - slot.body[2];
        const float g = std::sqrt(tx * tx + tz * tz);
        traceCall(0x453330);
        // Standing on the target already: no direction to face, the orientation stays.
        faceAlong(tx, tz, slot.orientation);
        passer.rootY += m[1];
        // Within the slot's radius the body snaps to the target and takes the event's angle. It
        // then starts the entry animation, or the event animation when there is no entry.
        if (g < slot.radius) {
            slot.body = pending.target;
            slot.renderPosition = {pending.target[0], pending.target[1] - passer.size, pending.target[2]};
            const float a = pending.angle * kDegrees;
            const float c = std::cos(a);
            const float s = std::sin(a);
            slot.orientation = {c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
            if (pending.entryAnimation != nullptr) {
                startAnimation(passer, slot, pending.entryAnimation);
                pending.state = 1;
            } else {
                startAnimation(passer, slot, pending.eventAnimation);
                pending.state = 2;
            }
        } else {
            const float k = std::sqrt(m[0] * m[0] + m[2] * m[2]);
            // Height eases towards the target by the share k/g of the remaining horizontal
            // distance.
            slot.body[1] += (pending.target[1] - slot.body[1]) * (k / g);
            slot.renderPosition = {slot.body[0], passer.rootY - passer.size + slot.body[1], slot.body[2]};
        }
        return;
    }
    Vec3 delta{};
    const bool continued = advanceAnimationFrame(passer, slot, delta);
    // On a wrap the next animation in the sequence starts, and its motion from frame 0 goes to the
    // render position only. The body itself moves only while an animation keeps playing.
    if (!continued) {
        changeAnimation(passer, pending);
        delta = animationMotion(slot, 0.0f, passer.time);
    }
    slot.renderPosition = plus(slot.renderPosition, delta);
    if (continued) slot.body = plus(slot.body, delta);
}

// Advances a pending record when its animation ends. State 1 goes to 2 and starts the event
// animation. State 2 repeats it while this passer is the interaction target or loops remain, then
// goes to the exit (3) or leaves. State 3 leaves. Leaving restarts walking, frees the record,
// lifts the stop and switches the event back on.
void PasserSystem::changeAnimation(Passer& passer, Pending& pending) {
    traceCall(0x456250);
    Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
    const int index = static_cast<int>(&passer - passers.data());
    bool leave = false;
    switch (pending.state) {
        case 1:
            pending.state = 2;
            if (pending.eventAnimation != nullptr) startAnimation(passer, slot, pending.eventAnimation);
            return;
        case 2:
            // loopsLeft is tested before it drops, so with 2 left the event animation plays twice
            // more.
            if (interactionPasser == index || pending.loopsLeft-- > 0) {
                startAnimation(passer, slot, pending.eventAnimation);
                return;
            }
            if (pending.exitAnimation != nullptr) {
                startAnimation(passer, slot, pending.exitAnimation);
                pending.state = 3;
                return;
            }
            leave = true;
            break;
        case 3:
            leave = true;
            break;
        default:
            return;
    }
    if (!leave) return;
    if (const formats::AniAnimation* walk = randomEntry(bankClass(passer.bank), kWalkKind); walk != nullptr) {
        startAnimation(passer, slot, walk);
    }
    pending.eventAnimation = nullptr;
    pending.inUse = 0;
    slot.flags &= ~kAtEvent;
    if (pending.event >= 0 && static_cast<std::size_t>(pending.event) < eventEnable.size()) {
        // restoreValue holds the event's animation id, the same value eventEnable started from.
        eventEnable[static_cast<std::size_t>(pending.event)] = pending.restoreValue;
    }
}

// Picks the nearest passer in state 2 that is within reach of the character and faces it; only one
// interaction is held at a time. The reach shrinks to each find's distance, so the nearest passer
// wins.
bool PasserSystem::findNearbyPersoForInteraction(const Perso& perso) {
    traceCall(0x452280);
    if (interactionPasser >= 0) return false;
    float reach = kInteractionReach;
    int found = -1;
    const float heading = perso.heading * kDegrees;
    for (std::size_t i = 0; i < passers.size(); ++i) {
        const Passer& passer = passers[i];
        if (passer.slot < 0) continue;
        const Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
        if ((slot.flags & kAtEvent) == 0 || slot.pending < 0 || static_cast<std::size_t>(slot.pending) >= pendings.size())
            continue;
        const Pending& pending = pendings[static_cast<std::size_t>(slot.pending)];
        if (pending.state != 2) continue;
        const Vec3 d = minus(slot.body, perso.position);
        // A per-axis box test before the full distance.
        if (std::fabs(d[0]) > reach || std::fabs(d[1]) > reach || std::fabs(d[2]) > reach) continue;
        const float distance = length3(d);
        // A body on the character's own spot has no direction to be faced from.
        if (!(distance > 0.0f) || distance > reach) continue;
        const float dx = d[0] / distance;
        const float dz = d[2] / distance;
        const float angle = pending.angle * kDegrees;
        // The unit offset from character to passer must have a dot product above 0.2 with (-sin,
        // cos) of the event angle. It must also have one below -0.2 with (-sin, cos) of the
        // character's heading.
        if (!(dz * std::cos(angle) - dx * std::sin(angle) > 0.2f)) continue;
        if (!(dx * -std::sin(heading) + dz * std::cos(heading) < -0.2f)) continue;
        found = static_cast<int>(i);
        reach = distance;
    }
    if (found < 0) return false;
    interactionPasser = found;
    // The zone event reported depends on the passer's bank.
    if (playerZoneEvent) playerZoneEvent(passers[static_cast<std::size_t>(found)].bank == 1 ? 13 : 14);
    return true;
}

// Acts on the held interaction unless the player is in mode 16 or 17. The hold is released first,
// then loops are zeroed and the state machine advanced, so a passer in state 2 goes straight to
// its exit or walks on.
void PasserSystem::updateTargetAnimation() {
    traceCall(0x4563A0);
    Perso* player = activeHost().player();
    if (interactionPasser < 0 || player == nullptr || player->mode == 16 || player->mode == 17) return;
    const std::size_t index = static_cast<std::size_t>(interactionPasser);
    // Cleared before changeAnimation, which would otherwise loop again for the interaction passer.
    interactionPasser = -1;
    if (index >= passers.size() || passers[index].slot < 0) return;
    Passer& passer = passers[index];
    const Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
    if ((slot.flags & kAtEvent) == 0 || slot.pending < 0 || static_cast<std::size_t>(slot.pending) >= pendings.size())
        return;
    Pending& pending = pendings[static_cast<std::size_t>(slot.pending)];
    pending.loopsLeft = 0;
    changeAnimation(passer, pending);
}

// Runs once per frame. It stores dt for the step functions and moves every passer placed on a
// path, either at its event or walking, then updates its body and shadow and reports footsteps.
// Afterwards it ages the push report, serves the interaction and steps traffic.
void PasserSystem::update(float dt) {
    traceCall(0x454BB0);
    if (!paths) return;
    stepTime = dt;
    for (std::size_t i = 0; i < passers.size(); ++i) {
        Passer& passer = passers[i];
        if (passer.slot < 0) continue;
        Slot& slot = slots[static_cast<std::size_t>(passer.slot)];
        if ((slot.flags & kOnPath) == 0) continue;
        // Only one push is reported at a time, until its timer runs out.
        if (pushedPasser < 0 && bodies.pushed(slot.bodyId)) {
            pushedPasser = static_cast<std::int32_t>(i);
            pushedPasserTimer = kPushReportTicks;
            if (zoneEvent) zoneEvent(passer.bank == 1 ? 15 : 16);
        }
        const float before = passer.time;
        // A passer at an event still runs followPathStep, which holds its cursor at the segment's
        // end, while updateJumpPhysics moves the body.
        if ((slot.flags & kAtEvent) != 0) {
            followPathStep(slot);
            updateJumpPhysics(passer);
        } else {
            updateCharacterMove(passer);
        }
        setEntryPosition(slot);
        updateShadow(passer, slot);
        // When the animation wrapped this step, the footstep range starts at frame 1 instead of
        // the earlier time.
        if (footsteps) footsteps(passer.animation, passer.time < before ? 1.0f : before, passer.time, slot.body);
    }
    // The report timer runs only while passers exist.
    if (!passers.empty()) {
        pushedPasserTimer -= dt;
        if (pushedPasserTimer < 0.0f) {
            pushedPasser = -1;
            pushedPasserTimer = 0.0f;
        }
    }
    if (activeHost().player() != nullptr) updateTargetAnimation();
    if (trafficLoaded) updateTraffic();
}

}  // namespace velmora::game
