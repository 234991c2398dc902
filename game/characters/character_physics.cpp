/*
 * Moves a character each frame and settles it against the collision world. applyCharacterPhysics
 * integrates velocity, replays the horizontal part of the move through collision, then hands the
 * vertical part to settleAfterMove, which probes the floor with moveCharacterWithCollision and
 * lands, snaps or starts a fall in applyCharacterGravity. Water modes go to updatePersoFallState
 * instead, which follows swimming and diving, and tryClimbLedge and moveTowardTarget place the
 * character for a ledge climb or a reach. Every step keeps perso.position and the character's
 * scene node in step through moveNodeBack, and previousPosition marks where the frame's move
 * began. Most results feed shared updater state (mdState, camera request, host calls) rather than
 * being returned.
 */
#include "game/characters/character_physics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace velmora::game {

namespace {

using Vec3 = std::array<float, 3>;

constexpr float kDegrees = 57.29578f;
constexpr float kRadians = 0.017453292f;
constexpr float kProbeTolerance = 7.874016f;     // 0.2 m
constexpr float kFallStart = 7.874016f;          // 0.2 m
constexpr float kFallFrom3m = 118.11024f;
constexpr float kFallFrom5m = 196.85039f;
constexpr float kHeadroom = 19.68504f;           // 0.5 m
constexpr float kHeadClearance = 11.811024f;     // head top above the water, 0.3 m
constexpr float kLookDown = 78.74016f;           // 2 m
constexpr float kLedgeStep = 6.2992126f;         // 0.16 m
constexpr float kClimbBelowLedge = 27.559055f;   // 0.7 m
// Negated cosine of 30 degrees. Floors here have a negative normal y (y grows downward), so a
// ledge passes only when its normal leans at most 30 degrees from straight up.
constexpr float kWalkableLedge = -0.8660254f;
constexpr float kLowReach = 23.622047f;          // 0.6 m
constexpr float kHighReach = 15.748032f;         // 0.4 m
// A target whose y lies more than this below the shoulder (larger dy) is reached with the high
// pose.
constexpr float kHighReachThreshold = 27.47244f;
constexpr float kTurnLimit = 50.0f;
constexpr float kReachTolerance = 47.244095f;    // 1.2 m
// Turns the distance still to cover into motionScale. For example, 40 units short gives a scale of
// 2.032.
constexpr float kApproachFactor = 0.0508f;
constexpr float kDirectPlacement = 9.84252f;     // 0.25 m
constexpr float kPlacementTolerance = 49.212597f;
// 40000 ms of air in 40 ms units gives 1000 bar units, matching the bar length of 1000 passed to
// drawHudBar.
constexpr std::int64_t kAirSupply = 40000;       // milliseconds
constexpr std::int64_t kAirUnit = 40;            // milliseconds per bar unit

// Component-wise difference and negation of three-float vectors.
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 negated(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }

}  // namespace

// The query helper works on the same collision world that view() reads.
CharacterPhysics::CharacterPhysics(CharacterUpdater& updaterIn, SceneGraph& graphIn, CollisionWorld& worldIn)
    : updater(updaterIn), graph(graphIn), world(worldIn), queries(worldIn) {}

// Builds the collision actor from the character: its root node in its entry's tree, its model, and
// a radius from the root model node's bounding sphere (0 when there is none). The step, slope,
// scale and ledge limits come from this object's fields. The query moves actor.position, and the
// final value is copied back to perso. Returns 1 when anything was hit, otherwise 0.
int CharacterPhysics::resolveCharacterCollision(Perso& perso, const std::array<float, 3>& displacement,
                                                std::array<float, 3>& push, int type, int mode, const ObjectRef* only) {
    PersoSystem& system = updater.persoSystem;
    CollisionQueries::Actor actor;
    // With an entry outside the graph, actor.ref keeps its default value.
    if (perso.entry >= 0 && static_cast<std::size_t>(perso.entry) < graph.entries.size()) {
        actor.ref = ObjectRef{&graph.entries[static_cast<std::size_t>(perso.entry)].tree, perso.rootNode, 0};
    }
    actor.model = perso.model.get();
    const formats::Node* root = world.view(actor.ref).modelNode;
    actor.radius = root != nullptr ? root->boundingSphere().radius : 0.0f;
    actor.orientation = perso.orientation;
    actor.position = perso.position;
    CollisionQueries::Params params;
    params.stepHeight = stepHeight;
    params.maxSlope = maxSlope;
    params.radiusScale = radiusScale;
    params.ledgeHeight = ledgeHeight;
    params.only = only;
    // The slot is captured by value, so the callback does not hold the Perso reference. Every
    // offset the query applies is mirrored onto the character's node.
    const std::int32_t slot = system.slotOf(perso);
    const CollisionQueries::Callback moveNode = [&system, slot](const std::array<float, 3>& applied) {
        system.offsetNode(slot, applied);
    };
    const bool hit = queries.resolveCharacterCollision(actor, displacement, push, type, mode, params, moveNode);
    perso.position = actor.position;
    return hit ? 1 : 0;
}

// Returns null when the entry index lies outside the graph.
SceneNodeTree* CharacterPhysics::treeOf(const Perso& perso) const {
    if (perso.entry < 0 || static_cast<std::size_t>(perso.entry) >= graph.entries.size()) return nullptr;
    return &graph.entries[static_cast<std::size_t>(perso.entry)].tree;
}

std::uint32_t CharacterPhysics::nodeFlags(const ObjectRef& ref) const {
    const ObjectView view = world.view(ref);
    return view.node != nullptr ? view.node->flags : 0u;
}

// A strict greater-than test keeps the first of several equal radii. Returns null with no model or
// no spheres.
const formats::TouchSphere* CharacterPhysics::largestSphere(const Perso& perso) const {
    if (perso.model == nullptr) return nullptr;
    const formats::TouchSphere* best = nullptr;
    for (const formats::TouchSphere& sphere : perso.model->touchSpheres) {
        if (best == nullptr || sphere.radius > best->radius) best = &sphere;
    }
    return best;
}

// A sphere's bottom is its centre y plus its radius, and a larger value is lower. second is the
// lowest sphere that sits strictly above lowest. For example, bottoms 10, 10 and 4 give the first
// 10 as lowest and 4 as second. When every bottom is equal, second falls back to lowest.
void CharacterPhysics::lowestSpheres(const Perso& perso, const formats::TouchSphere*& lowest,
                                     const formats::TouchSphere*& second) const {
    lowest = nullptr;
    second = nullptr;
    if (perso.model == nullptr) return;
    const auto bottom = [](const formats::TouchSphere& s) { return s.centre[1] + s.radius; };
    for (const formats::TouchSphere& sphere : perso.model->touchSpheres) {
        if (lowest == nullptr || bottom(sphere) > bottom(*lowest)) lowest = &sphere;
    }
    if (lowest == nullptr) return;
    for (const formats::TouchSphere& sphere : perso.model->touchSpheres) {
        if (bottom(sphere) < bottom(*lowest) && (second == nullptr || bottom(sphere) > bottom(*second))) {
            second = &sphere;
        }
    }
    if (second == nullptr) second = lowest;
}

// Shifts only the character's node by delta; callers change perso.position themselves, in either
// direction.
void CharacterPhysics::moveNodeBack(Perso& perso, const std::array<float, 3>& delta) {
    updater.persoSystem.offsetNode(updater.persoSystem.slotOf(perso), delta);
}

// Restores previousPosition and moves the node back by the same amount, so node and position still
// agree.
void CharacterPhysics::undoMove(Perso& perso) {
    const Vec3 delta = minus(perso.position, perso.previousPosition);
    perso.position = perso.previousPosition;
    moveNodeBack(perso, negated(delta));
}

void CharacterPhysics::startBankMove(Perso& perso, std::uint32_t table) { applyBankMoveFromAnimation(perso, table); }

// The character's root node is linked into a scene of its tree other than its own model
// scene, and the floor lies in another tree than that of the entry it is meant to be in.
bool CharacterPhysics::belongsElsewhere(const Perso& perso, const ObjectRef& floor) const {
    const SceneNodeTree* tree = treeOf(perso);
    if (tree == nullptr || !tree->validNode(perso.rootNode)) return false;
    const SceneNode& root = tree->nodes[static_cast<std::size_t>(perso.rootNode)];
    if (root.scene < 0 || root.scene == root.model) return false;
    // The entry the character is heading for, which changeScene sets, wins over its current entry.
    // An out-of-range target always counts as belonging elsewhere.
    const std::int32_t target = perso.targetEntry != -1 ? perso.targetEntry : perso.entry;
    if (target < 0 || static_cast<std::size_t>(target) >= graph.entries.size()) return true;
    return floor.tree != &graph.entries[static_cast<std::size_t>(target)].tree;
}

// Looks up the non-free entry that owns the object's tree. If there is none, it logs an error and
// returns false. Only an entry in use accepts the character: the model moves over only when it is
// attached and the entry differs, and the optional activateArea hook then gets the entry's area.
bool CharacterPhysics::changeScene(Perso& perso, const ObjectRef& object, bool rollBack) {
    std::int32_t entry = -1;
    for (std::size_t i = 0; i < graph.entries.size(); ++i) {
        if (graph.entries[i].state != SceneGraph::kEntryFree && object.tree == &graph.entries[i].tree) {
            entry = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (entry < 0) {
        errors.add("cant find scene for perso !!");
        return false;
    }
    const SceneGraph::Entry& target = graph.entries[static_cast<std::size_t>(entry)];
    if (target.state == SceneGraph::kEntryInUse) {
        if (entry != perso.entry && perso.state == kPersoAttached) {
            updater.persoSystem.moveModel(updater.persoSystem.slotOf(perso), entry, false, true);
        }
        perso.targetEntry = entry;
        ++sceneChanges;
        if (activateArea) activateArea(static_cast<std::int32_t>(target.areaId));
    } else if (rollBack) {
        undoMove(perso);
    }
    // A change into an entry that is not ready was refused (and maybe rolled back), yet it
    // still counts as done: the callers settle the character where it now stands and only
    // treat an object of neither entry as a failure.
    return true;
}

// Probes for the floor from the second-lowest sphere's centre height, rotated by orientation. It
// uses this frame's x and z but the previous y, with the largest sphere as radius. Returns the hit
// kind, where 0 means nothing was found.
int CharacterPhysics::moveCharacterWithCollision(Perso& perso, ObjectRef& object, std::array<float, 3>& normal,
                                                 std::array<float, 3>& point) {
    const formats::TouchSphere* lowest = nullptr;
    const formats::TouchSphere* probe = nullptr;
    lowestSpheres(perso, lowest, probe);
    const formats::TouchSphere* largest = largestSphere(perso);
    if (probe == nullptr || largest == nullptr) return 0;
    const float radius = largest->radius;
    // Saved before floorHeight is replaced, so floorOffset measures the change since the last
    // probe.
    perso.lastFloorHeight = perso.floorHeight;
    const Vec3 e = collision::transformVector({0.0f, probe->centre[1], 0.0f}, perso.orientation);
    const CollisionQueries::Nearest hit =
        queries.pickNearestObject(perso.position[0] + e[0], perso.previousPosition[1] + e[1], perso.position[2] + e[2],
                                  radius, kProbeTolerance);
    if (hit.kind == 0) return 0;
    perso.floorOffset = e[1] + hit.distance - perso.lastFloorHeight;
    // Gap from the character's origin down to the floor, given its current y. For example,
    // previous y 100, current y 103, distance 20, e[1] 5 and radius 10 give 32.
    perso.floorHeight = perso.previousPosition[1] - perso.position[1] + hit.distance + e[1] + radius;
    perso.ceilingGap = hit.gap + perso.floorHeight - hit.distance;
    object = hit.ref;
    normal = hit.normal;
    point = hit.point;
    // A scene switch is tried only for a unique hit. A refusal means the floor belongs to no
    // entry, and the 0 result makes settleAfterMove undo the move.
    if (hit.unique && belongsElsewhere(perso, hit.ref) && !changeScene(perso, hit.ref, true)) return 0;
    return hit.kind;
}

// Except while climbing out, rewinds to previousPosition and replays the whole frame's move
// through collision with the given type. The result becomes the new starting point, and the floor
// height is read fresh by the box pick. Returns false when nothing is found below.
bool CharacterPhysics::commitCharacterMovement(Perso& perso, int type) {
    if (perso.mode != kModeClimbingOut) {
        const Vec3 delta = minus(perso.position, perso.previousPosition);
        undoMove(perso);
        Vec3 push{};
        resolveCharacterCollision(perso, delta, push, type, 0, nullptr);
    }
    perso.previousPosition = perso.position;
    // kNoHeight marks that no probe has run since this commit.
    perso.lastFloorHeight = kNoHeight;
    return reassignSceneFromPick(perso);
}

// Takes the floor height from a box pick straight down. It changes entry without rollback when
// that floor lies in another tree, and returns false when nothing is picked.
bool CharacterPhysics::reassignSceneFromPick(Perso& perso) {
    CollisionQueries::InBox box;
    if (!queries.pickObjectInBox(perso.position[0], perso.position[1], perso.position[2], box)) return false;
    perso.floorHeight = box.distance;
    if (belongsElsewhere(perso, box.ref)) changeScene(perso, box.ref, false);
    return true;
}

// Computes the push that separates this body from others without moving the character. Ids 1 to
// kPersoSlotCount map to perso slots id-1. Dynamic ids go to the optional dynamicBody hook, and
// with no hook set they are skipped. A slot without a model or root node is skipped.
std::array<float, 3> CharacterPhysics::resolveCollisions(Perso& perso) {
    PersoSystem& system = updater.persoSystem;
    const CollisionEntries::Lookup lookup = [this, &system](std::int32_t id, bool dynamic, CollisionEntries::Body& body) {
        if (dynamic) return dynamicBody ? dynamicBody(id, body) : false;
        if (id < 1 || id > kPersoSlotCount) return false;
        const Perso& other = system.persos[static_cast<std::size_t>(id - 1)];
        if (other.model == nullptr || other.rootNode == -1) return false;
        body.radius = system.polygonRadius(id - 1);
        body.orientation = &other.orientation;
        body.model = other.model.get();
        return true;
    };
    std::array<float, 3> push{0.0f, 0.0f, 0.0f};
    system.bodies.resolve(perso.bodyIndex, perso.position, lookup, push);
    return push;
}

void CharacterPhysics::applyCharacterPhysics(Perso& perso) {
    // Every mode from entering water to diving is handled by the water code, with no gravity.
    if (perso.mode >= kModeEnteringWater && perso.mode <= kModeDiving) {
        updatePersoFallState(perso);
        return;
    }
    const float dt = updater.frameDelta;
    // Gravity accumulates into the y velocity up to maxFallSpeed. The y step is also scaled by
    // 0.033333335, unlike x and z.
    perso.velocity[1] = std::min(perso.velocity[1] + perso.gravity * dt, maxFallSpeed);
    const Vec3 move{perso.velocity[0] * dt, perso.velocity[1] * dt * 0.033333335f, perso.velocity[2] * dt};
    for (int i = 0; i < 3; ++i) perso.position[i] += move[i];
    moveNodeBack(perso, move);

    // delta covers everything since previousPosition, both earlier moves this frame and the
    // gravity step. All of it is rewound so that only its horizontal part goes through collision
    // here, and the vertical part is passed on to settleAfterMove.
    const Vec3 delta = minus(perso.position, perso.previousPosition);
    perso.position = perso.previousPosition;
    moveNodeBack(perso, negated(delta));
    Vec3 push{};
    const int hit = resolveCharacterCollision(perso, {delta[0], 0.0f, delta[2]}, push, 1, 1, nullptr);
    if (hit != 0) {
        const MdState& md = updater.mdState;
        // Only a character moving on its own is turned by a deflection. Any jump, airborne state,
        // zone, scaled motion, flag bit 1 or mode 3 leaves heading alone.
        const bool steady = perso.mode != 3 && perso.inZone == 0 && md.jumpState == 0 && perso.airState == 0 &&
                            md.motionScaled == 0 && (perso.flags & 1u) == 0;
        const float movedX = perso.position[0] - perso.previousPosition[0];
        const float movedZ = perso.position[2] - perso.previousPosition[2];
        if (steady && std::fabs(delta[0]) > 0.0001f && std::fabs(movedX) > 0.0001f) {
            // Heading moves an eighth of the angle between the wanted and the actual slide
            // direction. For example, wanted along +x and moved at 28.6 degrees gives plus 3.58
            // degrees.
            float turn = (std::atan2(movedZ, movedX) - std::atan2(delta[2], delta[0])) * kDegrees;
            if (turn > 180.0f) {
                turn -= 360.0f;
            } else if (turn < -180.0f) {
                turn += 360.0f;
            }
            perso.heading += turn / 8.0f;
            if (perso.heading > 360.0f) perso.heading -= 360.0f;
            if (perso.heading < 0.0f) perso.heading += 360.0f;
        }
        // Any hit stops horizontal motion, whether or not heading turned.
        perso.velocity[0] = 0.0f;
        perso.velocity[2] = 0.0f;
    }
    if (perso.mode == 2 && afterDuelMove) afterDuelMove(perso);
    // Passes the frame's vertical displacement, which the collision replay above did not apply.
    settleAfterMove(perso, &delta[1]);
}

// dy defaults to the vertical change since previousPosition. With no floor found, the move is
// undone and previousPosition stays put. On success previousPosition catches up with the settled
// position.
void CharacterPhysics::settleAfterMove(Perso& perso, const float* dy) {
    ObjectRef floor;
    Vec3 normal{};
    Vec3 point{};
    const int kind = moveCharacterWithCollision(perso, floor, normal, point);
    const float vertical = dy != nullptr ? *dy : perso.position[1] - perso.previousPosition[1];
    if (kind == 0) {
        undoMove(perso);
        return;
    }
    // In mode 1, touching a water-volume floor starts entering water instead of landing, and the
    // fall counters are cleared.
    if (perso.mode == 1 && (nodeFlags(floor) & CollisionQueries::kWaterVolumeFloor) != 0) {
        startBankMove(perso, 300);
        updater.host.applyInputBindings(1);
        perso.mode = kModeEnteringWater;
        perso.airState = 0;
        perso.fallDistance = 0.0f;
        perso.maxDrop = 0.0f;
        // The request's "value 50.0 and flag 1" are read as the transition duration and
        // the easing.
        CameraModeRequest& request = updater.cameraRequest;
        const std::int32_t slot = updater.persoSystem.slotOf(perso);
        request.mode = 21;
        request.targetArgA = slot;
        request.eyeArgA = slot;
        request.duration = 50.0f;
        request.easing = 1;
        request.waitId = -1;
        updater.host.setCameraMode(request);
    } else {
        applyCharacterGravity(perso, floor, normal, kind, vertical, point);
    }
    perso.previousPosition = perso.position;
}

// d is the gap between the floor and the character's lowest extent (sphereMaxY), where positive
// means floor below. maxDrop keeps the largest gap seen during the fall.
void CharacterPhysics::applyCharacterGravity(Perso& perso, const ObjectRef& floor, const std::array<float, 3>& normal,
                                             int kind, float dy, const std::array<float, 3>& point) {
    PersoSystem& system = updater.persoSystem;
    CharacterHost& host = updater.host;
    const MdState& md = updater.mdState;
    const bool water = (nodeFlags(floor) & CollisionQueries::kWaterSurface) != 0;
    const auto lift = [&](float by) {
        perso.position[1] += by;
        moveNodeBack(perso, {0.0f, by, 0.0f});
    };

    float d = perso.floorHeight - perso.sphereMaxY;
    perso.maxDrop = std::max(perso.maxDrop, d);
    bool examine = true;
    // Off water, a downward move is clamped so it cannot pass the floor, and a character standing
    // on or in the floor while not rising does not move. For example, dy 12 with d 5 moves 5,
    // while dy -4 with d 5 moves -4.
    if (!water) {
        if (dy < 0.0f || d > 0.0f) {
            dy = std::min(dy, d);
        } else {
            dy = 0.0f;
            examine = false;
        }
    }
    if (examine) {
        // Fall distance grows only while airborne and moving down.
        if (dy > 0.0f && perso.airState != 0) perso.fallDistance += dy;
        // A rise is limited by whatever the upward sweep meets, keeping kHeadroom below it.
        if (dy < 0.0f) {
            const formats::TouchSphere* largest = largestSphere(perso);
            const float radius = largest != nullptr ? largest->radius : 0.0f;
            CollisionQueries::Sweep sweep;
            const Vec3 top{perso.position[0], -kNoHeight, perso.position[2]};
            if (queries.sweepSegmentObjects(perso.position, top, radius, sweep)) {
                dy = std::max(dy, -(perso.sphereMinY + sweep.distance + radius - kHeadroom));
            }
        }
    }
    lift(dy);
    // d is now the gap left after this frame's vertical move.
    d -= dy;

    // Still above the floor, or on water. A jump or an airborne state other than 2 keeps falling
    // untouched.
    if (d > 0.0f || water) {
        if (md.jumpState != 0 || (perso.airState & ~2u) != 0) return;
        const PlayerController& controller = updater.controller;
        if (updater.snapToFloor == 1) {
            lift(d);
        } else if (d >= kFallStart || controller.perso == nullptr || (controller.flags & 0x810u) != 0) {
            if (d >= kFallFrom5m) {
                perso.airState = 4;
            } else if (d >= kFallFrom3m) {
                perso.airState = 3;
            } else if (d >= md.lowFall) {
                perso.airState = 1;
            } else {
                perso.airState = 2;
                return;
            }
            startBankMove(perso, 2);
            startCameraMode(system, host, updater, perso, 18, false);
        } else {
            lift(d);
        }
        return;
    }

    // walkable compares the floor's upward normal component with cos(maxSlope). For example,
    // maxSlope 45 gives 0.707, so a normal y of -0.9 passes.
    const float slopeLimit = std::cos(maxSlope * kRadians);
    const bool walkable = slopeLimit <= -normal[1];
    // An airborne character, or one whose floor has not risen past it, lands directly. Otherwise
    // the floor must be within stepHeight (or snapping bit 1 set) and walkable, or the move is
    // undone and replayed with collision type 4.
    if ((perso.airState & ~2u) != 0 || d + perso.floorOffset >= 0.0f) {
        lift(d);
    } else {
        const bool stepOk = (updater.snapToFloor & 1u) != 0 || -(perso.ceilingGap - perso.sphereMaxY - dy) <= stepHeight;
        if (stepOk && walkable) {
            lift(d);
        } else {
            const Vec3 delta = minus(perso.position, perso.previousPosition);
            undoMove(perso);
            Vec3 push{};
            resolveCharacterCollision(perso, delta, push, 4, 1, nullptr);
        }
    }

    // Only when not rising: a walkable floor stops the character. The floor node's second flags
    // can then add a horizontal speed of 2: bits 0x30 act on x with 0x20 making it negative, and
    // bits 0xc0 act on z with 0x80 making it negative.
    if (perso.velocity[1] >= 0.0f) {
        if (walkable) {
            perso.velocity = {0.0f, 0.0f, 0.0f};
            const formats::Node* floorNode = world.view(floor).modelNode;
            const std::uint32_t moving = floorNode != nullptr ? floorNode->secondFlags() : 0u;
            if ((moving & 0x30u) != 0) perso.velocity[0] = (moving & 0x20u) != 0 ? -2.0f : 2.0f;
            if ((moving & 0xc0u) != 0) perso.velocity[2] = (moving & 0x80u) != 0 ? -2.0f : 2.0f;
            // For a kind-2 contact on a plain floor, if the pick straight down finds a step too
            // high, a slope too steep or water, an eighth of the offset from the contact point
            // becomes velocity. For example, 8 units away in x gives 1.
            if (kind == 2 && (moving & 0xf0u) == 0) {
                CollisionQueries::InBox below;
                if (queries.pickObjectInBox(perso.position[0], perso.position[1], perso.position[2], below) &&
                    (below.distance - perso.sphereMaxY > stepHeight || !(slopeLimit <= -below.normal[1]) ||
                     (nodeFlags(below.ref) & CollisionQueries::kWaterSurface) != 0)) {
                    perso.velocity[0] = (perso.position[0] - point[0]) * 0.125f;
                    perso.velocity[2] = (perso.position[2] - point[2]) * 0.125f;
                }
            }
        } else {
            // A steep floor pushes along its horizontal normal and sets vertical speed to
            // stepHeight.
            perso.velocity[0] += normal[0];
            perso.velocity[2] += normal[2];
            perso.velocity[1] = stepHeight;
        }
    }

    // Landing reactions by fall distance. 5 m or more uses bank 5 and, for the player, zone 11 and
    // camera 19. 3 m or more uses bank 4 and, for the player only, zone 10. Short falls use bank
    // 100 only when the current control table has id 2. Anything else uses bank 4.
    const bool isPlayer = &perso == system.player();
    bool cameraCheck = true;
    if (perso.fallDistance >= kFallFrom5m) {
        startBankMove(perso, 5);
        if (isPlayer) {
            host.addZoneToScene(11);
            startCameraMode(system, host, updater, perso, 19, false);
        }
        cameraCheck = false;
    } else if (perso.fallDistance >= kFallFrom3m) {
        startBankMove(perso, 4);
        if (isPlayer) {
            host.addZoneToScene(10);
        } else {
            cameraCheck = false;
        }
    } else if (perso.fallDistance < md.lowFall || perso.maxDrop < md.lowFall) {
        const CharacterControl* control = perso.control.get();
        const formats::CtlFile* graphFile = perso.moveGraph.get();
        if (control != nullptr && graphFile != nullptr && control->current.table >= 0 &&
            static_cast<std::size_t>(control->current.table) < graphFile->tables.size() &&
            graphFile->tables[static_cast<std::size_t>(control->current.table)].id == 2) {
            startBankMove(perso, 100);
        }
    } else {
        startBankMove(perso, 4);
    }
    // Camera mode 18, set when a fall starts, gives way to mode 16 on landing unless a branch
    // above cleared cameraCheck.
    if (cameraCheck && host.cameraMode() == 18) startCameraMode(system, host, updater, perso, 16, false);
    // Every landing clears the air state and both fall counters.
    perso.airState = 0;
    perso.fallDistance = 0.0f;
    perso.maxDrop = 0.0f;
}

// ---- Water states, ledge climb and reach -------------------------------------------------

bool CharacterPhysics::headPosition(Perso& perso, std::array<float, 3>& head, float& headTop) {
    // Needs a valid root and head node. The pose is synced and transforms applied first so the
    // head reflects this frame. headTop adds the head model's box minimum y, its top because y
    // grows downward.
    SceneNodeTree* tree = treeOf(perso);
    const std::int32_t headNode = perso.partNodes[kHeadPart];
    if (tree == nullptr || !tree->validNode(perso.rootNode) || !tree->validNode(headNode)) return false;
    updater.persoSystem.syncPose(perso);
    tree->applyTransforms(perso.rootNode);
    head = tree->nodes[static_cast<std::size_t>(headNode)].transformedPosition;
    const formats::Node* modelNode = world.view(ObjectRef{tree, headNode, 0}).modelNode;
    headTop = head[1] + (modelNode != nullptr ? modelNode->boundingBox().min[1] : 0.0f);
    return true;
}

// Back to swimming: the dive flag, dive clock and out-of-air latch are cleared so the next dive
// starts with full air.
void CharacterPhysics::surface(Perso& perso) {
    startBankMove(perso, 301);
    perso.mode = kModeSwimming;
    perso.pitch = 0.0f;
    perso.flags &= ~kDiving;
    updater.diveStart = 0;
    updater.outOfAir = 0;
    updater.host.addZoneToScene(21);
    commitCharacterMovement(perso, 0);
}

void CharacterPhysics::continueDive(Perso& perso) {
    // Pitch is held inside the diving range. Below 180 it jumps to 270, 180 to 200 becomes 200,
    // and above 340 becomes 340. For example, 190 becomes 200.
    if (perso.pitch < 180.0f) {
        perso.pitch = 270.0f;
    } else if (perso.pitch < 200.0f) {
        perso.pitch = 200.0f;
    } else if (perso.pitch > 340.0f) {
        perso.pitch = 340.0f;
    }
    commitCharacterMovement(perso, 0);
    CharacterHost& host = updater.host;
    // A zero diveStart starts the dive clock and sets up the gauges once per dive.
    if (updater.diveStart == 0) {
        updater.diveStart = updater.gameClock;
        host.initializeHudGauges();
    }
    const std::int64_t end = static_cast<std::int64_t>(updater.diveStart) + kAirSupply;
    const std::int64_t clock = updater.gameClock;
    // Remaining air in bar units. For example, 10000 ms left draws 250 of 1000. Once air runs out,
    // zone 12 fires only once, latched by outOfAir.
    if (end >= clock) {
        host.drawHudBar(static_cast<int>((end - clock) / kAirUnit), 1000);
    } else if (updater.outOfAir == 0) {
        host.addZoneToSceneForPerso(12, updater.persoSystem.slotOf(perso));
        updater.outOfAir = 1;
    }
}

void CharacterPhysics::updatePersoFallState(Perso& perso) {
    // Entering water and climbing out just commit the move. Only swimming and diving are followed
    // further.
    if (perso.mode == kModeEnteringWater || perso.mode == kModeClimbingOut) {
        commitCharacterMovement(perso, 0);
        return;
    }
    if (perso.mode != kModeSwimming && perso.mode != kModeDiving) return;
    Vec3 head{};
    float top = 0.0f;
    if (!headPosition(perso, head, top)) {
        errors.add("UpdatePersoFallState: character has no head node");
        return;
    }
    // Moving previousPosition too keeps the commit's replay from undoing this adjustment.
    const auto sink = [&](float by, bool previousToo) {
        perso.position[1] += by;
        if (previousToo) perso.previousPosition[1] += by;
        moveNodeBack(perso, {0.0f, by, 0.0f});
    };

    // A swimmer keeps its head top kHeadClearance above the water below it. For example, a
    // distance of 20 pulls it 8.19 down. With no water below and not diving, it is lifted to an
    // overhead water surface found by an upward segment.
    if (perso.mode == kModeSwimming) {
        CollisionQueries::InBox below;
        const bool hit = queries.pickObjectInBox(head[0], top, head[2], below);
        const bool water = hit && (nodeFlags(below.ref) & CollisionQueries::kWaterSurface) != 0;
        if (water) {
            if (below.distance > kHeadClearance) sink(below.distance - kHeadClearance, true);
        } else if ((perso.flags & kDiving) == 0) {
            CollisionQueries::Segment up;
            const Vec3 end{perso.position[0], -kNoHeight, perso.position[2]};
            if (queries.intersectSegmentObjects(perso.position, end, up, false) &&
                (nodeFlags(up.ref) & CollisionQueries::kWaterSurface) != 0) {
                sink((perso.position[1] - up.distance) - (top + kHeadClearance), true);
            }
        }
        commitCharacterMovement(perso, 3);
        return;
    }

    // A diver with nothing below its head keeps diving. Water below at zero distance just commits.
    // Otherwise a probe 2 m above the head decides between surfacing and sinking onto it. A
    // water-volume floor moves y by -0.15 and pitch by 0.2 per unit of frame delta. Any other
    // floor surfaces the diver.
    CollisionQueries::InBox below;
    if (!queries.pickObjectInBox(head[0], head[1], head[2], below)) {
        continueDive(perso);
        return;
    }
    const std::uint32_t flags = nodeFlags(below.ref);
    if ((flags & CollisionQueries::kWaterSurface) != 0) {
        if (below.distance <= 0.0f) {
            commitCharacterMovement(perso, 0);
            return;
        }
        const formats::TouchSphere* largest = largestSphere(perso);
        const CollisionQueries::Nearest look = queries.pickNearestObject(
            head[0], head[1] - kLookDown, head[2], largest != nullptr ? largest->radius : 0.0f, kProbeTolerance);
        if (look.kind != 0 && (nodeFlags(look.ref) & CollisionQueries::kWaterSurface) != 0) {
            surface(perso);
        } else {
            sink(below.distance, false);
            commitCharacterMovement(perso, 0);
        }
    } else if ((flags & CollisionQueries::kWaterVolumeFloor) != 0) {
        const float dt = updater.frameDelta;
        sink(-0.15f * dt, false);
        perso.pitch += 0.2f * dt;
        continueDive(perso);
    } else {
        surface(perso);
    }
}

// Needs water at the head top. probeY is kLookDown above that water surface, and the code searches
// forward for a ledge and then back for its edge.
bool CharacterPhysics::tryClimbLedge(Perso& perso) {
    Vec3 head{};
    float top = 0.0f;
    if (!headPosition(perso, head, top)) return false;
    const auto water = [this](const ObjectRef& ref) {
        return (nodeFlags(ref) & CollisionQueries::kWaterSurface) != 0;
    };
    CollisionQueries::InBox surfaceHit;
    if (!queries.pickObjectInBox(head[0], top, head[2], surfaceHit) || !water(surfaceHit.ref)) return false;
    const float probeY = top + surfaceHit.distance - kLookDown;

    // Steps of kLedgeStep along heading, at most five (0.8 m). For example, heading 90 gives +6.3
    // in x and about 0 in z. The first pick that is neither water nor water-volume floor is the
    // ledge.
    const float heading = perso.heading * kRadians;
    const float fx = std::sin(heading) * kLedgeStep;
    const float fz = -std::cos(heading) * kLedgeStep;
    float x = head[0];
    float z = head[2];
    CollisionQueries::InBox ledge;
    bool found = false;
    for (int i = 0; i < 5 && !found; ++i) {
        x += fx;
        z += fz;
        found = queries.pickObjectInBox(x, probeY, z, ledge) &&
                (nodeFlags(ledge.ref) & (CollisionQueries::kWaterVolumeFloor | CollisionQueries::kWaterSurface)) == 0;
    }
    if (!found) return false;
    // The ledge's height above the water surface. It must be flat within 30 degrees and between 0
    // and ledgeHeight.
    const float height = kLookDown - ledge.distance;
    if (!(ledge.normal[1] <= kWalkableLedge) || height < 0.0f || height > ledgeHeight) return false;

    // Walks back toward the character in fifths of the horizontal offset until water is picked
    // again, which marks the edge.
    const float bx = (x - perso.position[0]) * 0.2f;
    const float bz = (z - perso.position[2]) * 0.2f;
    CollisionQueries::InBox edge;
    found = false;
    for (int i = 0; i < 5 && !found; ++i) {
        x -= bx;
        z -= bz;
        found = queries.pickObjectInBox(x, probeY, z, edge) && water(edge.ref);
    }
    if (!found) return false;

    // Placed 2.5 fifths further back from the edge and kClimbBelowLedge below the ledge top. Node
    // and position move together.
    const Vec3 place{x - 2.5f * bx, probeY + ledge.distance + kClimbBelowLedge, z - 2.5f * bz};
    moveNodeBack(perso, minus(place, perso.position));
    perso.position = place;
    perso.mode = kModeClimbingOut;
    perso.pitch = 0.0f;
    startBankMove(perso, 303);
    updater.host.applyDefaultInputBindings();
    if (Perso* player = updater.persoSystem.player(); player != nullptr && player->control != nullptr) {
        player->control->resetControlSlot();
    }
    return true;
}

// Aims from the shoulder node along the model's -z facing and stands the character reach units
// from the target horizontally. Returns 0 on failure, 1 for a high reach or a walk, and 2 for a
// low reach.
int CharacterPhysics::moveTowardTarget(Perso& perso, const std::array<float, 3>& target, int mode) {
    MdState& md = updater.mdState;
    md.motionScale = 1.0f;
    const auto fail = [&md]() {
        md.motionScaled = 0;
        md.motionScale = 1.0f;
        return 0;
    };
    SceneNodeTree* tree = treeOf(perso);
    const std::int32_t shoulderNode = perso.partNodes[3];  // "Epauleg"
    if (tree == nullptr || !tree->validNode(perso.rootNode) || !tree->validNode(shoulderNode)) return 0;
    updater.persoSystem.syncPose(perso);
    tree->applyTransforms(perso.rootNode);
    const Vec3 shoulder = tree->nodes[static_cast<std::size_t>(shoulderNode)].worldPosition;
    const Vec3 facing = collision::transformVector({0.0f, 0.0f, -1.0f}, perso.orientation);

    const float dx = target[0] - shoulder[0];
    const float dz = target[2] - shoulder[2];
    const float dy = target[1] - shoulder[1];
    const float dh = std::sqrt(dx * dx + dz * dz);
    if (!(dh > 0.0f)) return 0;
    // The cosine comes out a hair above 1 straight ahead; a target at or behind a right
    // angle has no reach distance at all.
    const float k = std::clamp((facing[0] * dx + facing[2] * dz) / dh, -1.0f, 1.0f);
    if (!(k > 0.0f)) return fail();
    float turn = std::acos(k) * kDegrees;
    // The sign of the cross product picks the side to turn.
    if (facing[0] * dz > facing[2] * dx) turn = -turn;
    const bool high = dy > kHighReachThreshold;
    float pitch = 0.0f;
    // Reach grows as the target leaves straight ahead. For example, k 0.8 gives 29.53 low. A high
    // target (dy above the threshold) uses its own pitch, a 10-degree turn offset and the shorter
    // kHighReach.
    float reach = kLowReach / k;
    if (high) {
        pitch = dy - 57.0f + 29.527559f;
        turn -= 10.0f;
        reach = kHighReach / k;
    }
    // Refused when the turn exceeds 50 degrees in mode 1 or when stepping back, or when the gap to
    // the reach distance exceeds 1.2 m.
    if ((std::fabs(turn) > kTurnLimit && (mode == 1 || reach > dh)) || std::fabs(dh - reach) > kReachTolerance) {
        return fail();
    }

    bool walk = false;
    // In mode 0, a distance within 10% of reach stands still. Otherwise it walks with motionScale
    // from the gap. For example, dh 60 and reach 30 give a ratio of 2 and a scale of 1.524.
    if (mode == 0) {
        const float q = std::fabs(dh / reach);
        if (q >= 1.1f || q <= 0.9f) {
            walk = true;
            md.motionScale = std::fabs(dh - reach) * kApproachFactor;
        } else {
            md.motionScaled = 0;
            md.motionScale = 1.0f;
        }
    }
    const float ox = dx * reach / dh;
    const float oz = dz * reach / dh;
    const Vec3 stand{target[0] - ox, target[1], target[2] - oz};
    const Vec3 move{stand[0] - perso.position[0], 0.0f, stand[2] - perso.position[2]};
    Vec3 push{};
    // A trial collision move is made and rewound. If it covers less than 0.25 m, the character is
    // placed directly and the result is checked against kPlacementTolerance.
    if (walk) {
        const Vec3 before = perso.position;
        resolveCharacterCollision(perso, move, push, 1, 1, nullptr);
        const Vec3 tried = minus(perso.position, before);
        perso.position = before;
        moveNodeBack(perso, negated(tried));
        const float triedLength = std::sqrt(tried[0] * tried[0] + tried[2] * tried[2]);
        if (triedLength < kDirectPlacement) {
            md.motionScaled = 0;
            md.motionScale = 1.0f;
            resolveCharacterCollision(perso, move, push, 1, 1, nullptr);
            const Vec3 moved = minus(perso.position, before);
            const float achieved = std::sqrt(moved[0] * moved[0] + moved[2] * moved[2]);
            if (std::fabs(dh - achieved) > kPlacementTolerance) return 0;
            walk = false;
        }
    } else {
        md.motionScaled = 0;
        resolveCharacterCollision(perso, move, push, 1, 1, nullptr);
    }
    if (!high) {
        const float length = std::sqrt(ox * ox + dy * dy + oz * oz);
        pitch = std::asin(std::clamp(-dy / length, -1.0f, 1.0f)) * kDegrees;
    }
    // Backing away while walking flips the yaw to face away from the target.
    if (!walk || reach <= dh) {
        perso.reachYaw = turn;
    } else {
        perso.reachYaw = turn >= 0.0f ? turn - 180.0f : 180.0f - turn;
    }
    perso.reachPitch = pitch;
    if (!walk) {
        // Bank 41 for a high reach and 143 for a low one, with the blend set from the stored yaw
        // and pitch.
        startBankMove(perso, high ? 41 : 143);
        if (perso.animation != nullptr) perso.animation->setReachBlend(perso.reachYaw, perso.reachPitch);
        return high ? 1 : 2;
    }
    // The approach keys are primed before the bank move so that the move's first pose
    // already shows a blend, not the bank's raw first frame.
    if (perso.animation != nullptr) perso.animation->primeApproachBlend();
    startBankMove(perso, 600);
    if (perso.animation != nullptr) perso.animation->setApproachBlend(perso.reachYaw);
    md.motionScaled = 1;
    return 1;
}

}  // namespace velmora::game
