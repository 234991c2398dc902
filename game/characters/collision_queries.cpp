/*
 * Implements CollisionQueries: nearest-surface picks below a point, a vertical pick at a point,
 * segment raycasts, sphere sweeps, and the character mover that sweeps touch spheres or a capsule
 * over several passes. Every query fills a local ObjectQuery and walks each object node of the
 * world trees (or only q.only). For a node that passes the bounding-sphere test, it sets the
 * node-frame fields, converts its segment into that frame, builds vertex outcodes and hands each
 * surviving face to a per-face test. The face tests keep the nearest result by comparing with
 * q.best and writing the contact fields, so outcodes must be rebuilt for the current node before
 * forEachPolygon runs. resolveCharacterCollision saves the contact face, retests only that face to
 * push the actor out, and slides the remaining motion along the push.
 */
#include "game/characters/collision_queries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/float_rounding.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

namespace {

using Vec3 = collision::Vec3;
using Mat3 = collision::Mat3;

// The same threshold as the geometry helpers, used here for approach speeds, normal components and
// segment lengths.
constexpr float kTiny = 0.0001f;
// Used as the open Y bound of an outcode box. Since Y grows downward, such a box reaches without
// limit below the point.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

float dot(const Vec3& a, const Vec3& b) {
    return roundToFloat(static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                        static_cast<double>(a[2]) * b[2]);
}

// n . a - n . b with both products in double, rounded once: a signed plane distance.
float dotDifference(const Vec3& n, const Vec3& a, const Vec3& b) {
    // Both dot products stay in double, so a - b is never rounded on its own. The sign tells which
    // side of the plane through b, facing along n, point a lies on.
    const double da = static_cast<double>(n[0]) * a[0] + static_cast<double>(n[1]) * a[1] + static_cast<double>(n[2]) * a[2];
    const double db = static_cast<double>(n[0]) * b[0] + static_cast<double>(n[1]) * b[1] + static_cast<double>(n[2]) * b[2];
    return roundToFloat(da - db);
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 negate(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }

// a + t * b per component, the product in double, rounded once.
Vec3 along(const Vec3& a, float t, const Vec3& b) {
    return {roundToFloat(a[0] + static_cast<double>(t) * b[0]), roundToFloat(a[1] + static_cast<double>(t) * b[1]),
            roundToFloat(a[2] + static_cast<double>(t) * b[2])};
}

Vec3 scaled(const Vec3& v, float t) {
    return {roundToFloat(static_cast<double>(v[0]) * t), roundToFloat(static_cast<double>(v[1]) * t),
            roundToFloat(static_cast<double>(v[2]) * t)};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {roundToFloat(static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1]),
            roundToFloat(static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2]),
            roundToFloat(static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0])};
}

float length(const Vec3& v) { return roundToFloat(std::sqrt(static_cast<double>(dot(v, v)))); }

float divide(float a, float b) { return roundToFloat(static_cast<double>(a) / b); }

Vec3 divided(const Vec3& v, float d) { return {divide(v[0], d), divide(v[1], d), divide(v[2], d)}; }

float squareRoot(float v) { return roundToFloat(std::sqrt(static_cast<double>(v))); }

float square(float v) { return roundToFloat(static_cast<double>(v) * v); }

// Reads the node frame set by walkObjects or by the retest setups, so it is only meaningful for
// the node currently being visited.
Vec3 nodePoint(const Vec3& world, const ObjectQuery& q) {
    return collision::rotateVector(minus(world, q.nodePosition), q.nodeRotation);
}

bool insidePolygon(const ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon, int count, const Vec3& p) {
    // The polygon's own normal picks the two projection axes, so a wall is tested in its vertical
    // plane and a floor on X and Z.
    const std::array<int, 2> axes = collision::projectionAxes(n);
    return collision::pointInPolygon(q.vertices, polygon, count, axes[0], axes[1], p[static_cast<std::size_t>(axes[0])],
                                     p[static_cast<std::size_t>(axes[1])]);
}

// No bounds check: callers reach it only for faces whose indices forEachPolygon or the retest
// setups have validated.
const Vec3& corner(const ObjectQuery& q, const std::uint16_t* polygon, int i) { return q.vertices.position(polygon[i]); }

// One byte per vertex of the current node: bit 0 X above max, 1 X below min, 2 Y above
// max, 3 Y below min, 4 Z above max, 5 Z below min.
void buildOutcodes(ObjectQuery& q, const Vec3& min, const Vec3& max) {
    // Sized to the node's vertex count so a face index reads its outcode directly. A face whose
    // outcodes share a set bit lies wholly beyond one side of the box: for example, corners all
    // with X above max[0] AND to 0x01 and the face is culled.
    q.outcodes.resize(q.vertices.count);
    for (std::size_t i = 0; i < q.vertices.count; ++i) {
        const Vec3& p = q.vertices.position(i);
        std::uint8_t code = 0;
        if (p[0] > max[0]) code |= 0x01;
        if (p[0] < min[0]) code |= 0x02;
        if (p[1] > max[1]) code |= 0x04;
        if (p[1] < min[1]) code |= 0x08;
        if (p[2] > max[2]) code |= 0x10;
        if (p[2] < min[2]) code |= 0x20;
        q.outcodes[i] = code;
    }
}

// Every face of the current node whose indices all name vertices of the node and, with
// `culled`, whose vertices' outcodes have an empty AND: triangles first, then quads, each
// in index order. The face runs are clipped to the model's lists.
template <typename Test>
void forEachPolygon(ObjectQuery& q, const ObjectView& view, bool culled, Test&& test) {
    const formats::ThreeDoModel& model = *view.model;
    const formats::Node& node = *view.modelNode;
    // run walks one face list, with the node's range clipped to the list. For example,
    // firstTriangle 8 with count 5 in a list of 10 visits faces 8 and 9 only.
    const auto run = [&](const auto& list, std::uint32_t first, std::uint32_t count, std::uint32_t idBit) {
        if (first >= list.size()) return;
        const std::size_t n = std::min<std::size_t>(count, list.size() - first);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& face = list[first + i];
            bool valid = true;
            std::uint8_t all = 0x3F;
            for (const std::uint16_t index : face.vertices) {
                if (!q.vertices.valid(index)) {
                    valid = false;
                    break;
                }
                // Read only when culled. buildOutcodes must have run for this same node, because
                // the index is checked only against its vertex count.
                if (culled) all &= q.outcodes[index];
            }
            if (!valid || (culled && all != 0)) continue;
            // polygonId is the list index, with the top bit set for quads: quad 5 becomes
            // 0x80000005, negative as an int32. It is set before the test so that recordContact
            // can copy it.
            q.polygonId = static_cast<std::int32_t>(static_cast<std::uint32_t>(first + i) | idBit);
            test(face.normal, face.vertices.data(), static_cast<int>(face.vertices.size()));
        }
    };
    run(model.triangles, node.firstTriangle, node.triangleCount, 0u);
    run(model.quads, node.firstQuad, node.quadCount, 0x80000000u);
}

// The object's bounding sphere in world coordinates against the query's box: X and Z
// overlap (inclusive); on Y either overlap too, or for the picks only that the sphere
// reaches down to the point's height.
bool boundingSphereTouches(const ObjectQuery& q, const ObjectView& view, bool pick) {
    const formats::BoundingSphere sphere = view.modelNode->boundingSphere();
    Vec3 centre = sphere.centre;
    // For an unrotated node the model's sphere centre is used without applying the rotation.
    if ((view.node->flags & CollisionQueries::kRotated) != 0) centre = collision::transformVector(centre, view.node->rotation);
    centre = plus(centre, view.node->worldPosition);
    const float r = sphere.radius;
    // q.box holds min and max per axis as {x, X, y, Y, z, Z}. The tests are inclusive, so a sphere
    // that only touches the box passes.
    if (!(q.box[0] <= centre[0] + r && q.box[1] >= centre[0] - r)) return false;
    if (!(q.box[4] <= centre[2] + r && q.box[5] >= centre[2] - r)) return false;
    // The picks leave box Y at zero. With Y growing downward, centre + r is the sphere's lowest
    // point, which must lie at or below the point's height.
    if (pick) return q.point[1] <= centre[1] + r;
    return q.box[2] <= centre[1] + r && q.box[3] >= centre[1] - r;
}

void setSegmentBox(ObjectQuery& q, const Vec3& a, const Vec3& b, float grow) {
    for (std::size_t k = 0; k < 3; ++k) {
        // Example: a = (0,0,0), b = (10,-5,2) and grow 1 give {-1, 11, -6, 1, -1, 3}.
        q.box[2 * k] = std::min(a[k], b[k]) - grow;
        q.box[2 * k + 1] = std::max(a[k], b[k]) + grow;
    }
}

// localDirection, localStart and localEnd in the current node's frame.
void setLocalSegment(ObjectQuery& q) {
    // The direction is only rotated, because it is a vector; the two ends are full points and are
    // also shifted.
    q.localDirection = collision::rotateVector(q.direction, q.nodeRotation);
    q.localStart = nodePoint(q.start, q);
    q.localEnd = nodePoint(q.end, q);
}

bool hasCollisionFlags(const ObjectView& view, std::uint32_t flags) { return (view.node->flags & flags) != 0; }

// Holds the result fields shared by every face test. Each caller then writes the kind, points and
// ends that belong to its own test after this call.
void recordContact(ObjectQuery& q, float distance, const Vec3& normal, const std::uint16_t* polygon, int count) {
    q.best = distance;
    q.contactObject = q.current;
    q.contactNormal = normal;
    q.contactDirection = q.direction;
    q.contactPolygon = polygon;
    q.contactVertexCount = count;
    q.contactPolygonId = q.polygonId;
}

}  // namespace

// ---- Object walk -----------------------------------------------------------------------

template <typename Visit>
void CollisionQueries::walkObjects(ObjectQuery& q, Visit&& visit) const {
    // enter skips refs whose view lacks a node, a model node or a model, so every visit sees all
    // three set.
    const auto enter = [&](const ObjectRef& ref) {
        if (world == nullptr) return;
        const ObjectView view = world->view(ref);
        if (view.modelNode == nullptr || view.node == nullptr || view.model == nullptr) return;
        q.current = ref;
        q.nodePosition = view.node->worldPosition;
        q.nodeRotation = view.node->rotation;
        // The node index is the model node's offset in its model's node list, which requires
        // view.modelNode to point into view.model->nodes.
        q.vertices = collision::vertexView(*view.model, static_cast<std::size_t>(view.modelNode - view.model->nodes.data()));
        visit(view);
    };
    // With q.only set, only that object is visited, still through world->view; without a world
    // nothing is visited.
    if (q.only != nullptr) {
        enter(*q.only);
        return;
    }
    if (world == nullptr) return;
    // The size is read again after every tree.
    for (std::size_t t = 0; t < world->trees.size(); ++t) {
        const SceneNodeTree* tree = world->trees[t];
        if (tree == nullptr || tree->sceneRoots.empty() || tree->models.empty() || tree->models[0] == nullptr) continue;
        // Only indices present in both the tree's node list and its first model's node list are
        // walked, capped at the int32 range because ObjectRef stores an int32 index.
        const std::size_t count = std::min({tree->models[0]->nodes.size(), tree->nodes.size(),
                                            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())});
        for (std::size_t i = 0; i < count; ++i) {
            // Scene numbers start at 1 (tree index + 1), which lets pickNearestObject use 0 for no
            // scene.
            enter(ObjectRef{tree, static_cast<std::int32_t>(i), static_cast<std::int32_t>(t + 1)});
        }
    }
}

// ---- Nearest pick ----------------------------------------------------------------------

CollisionQueries::Nearest CollisionQueries::pickNearestObject(float x, float y, float z, float radius,
                                                              float tolerance) const {
    ObjectQuery q;
    q.point = {x, y, z};
    q.radius = radius;
    // Box Y is left at zero, because the pick's bounding test looks only at the point's height.
    q.box = {x - radius, x + radius, 0.0f, 0.0f, z - radius, z + radius};
    walkObjects(q, [&](const ObjectView& view) {
        if (hasCollisionFlags(view, kNoCollision | kNoCollisionToo)) return;
        if (!boundingSphereTouches(q, view, true)) return;
        recordNearestObjectHit(q, view);
    });

    Nearest result;
    // sceneA stays 0 when no object was hit, so the default Nearest is returned.
    if (q.sceneA == 0) return result;
    // Two results from different scenes closer than tolerance mark the pick as not unique; for
    // example, 4.0 and 4.3 with tolerance 0.5. The nearer one is still returned.
    if (q.sceneB != 0 && std::fabs(q.distanceB - q.distanceA) < tolerance) result.unique = false;
    // On equal distances, side A wins.
    const bool sideB = q.sceneB != 0 && q.distanceB < q.distanceA;
    const ObjectRef& ref = sideB ? q.refB : q.refA;
    result.ref = ref;
    result.distance = sideB ? q.distanceB : q.distanceA;
    result.gap = sideB ? q.gapB : q.gapA;
    result.normal = sideB ? q.normalB : q.normalA;
    // contactKind 0 (face below) and 1 (edge or corner) come out as 1 and 2.
    result.kind = (sideB ? q.kindB : q.kindA) + 1;
    const ObjectView view = world->view(ref);
    const Vec3& local = sideB ? q.pointB : q.pointA;
    // The stored contact point is node-local. It is turned and offset back into the world here, or
    // returned as it is when the node can no longer be viewed.
    result.point = view.node != nullptr ? plus(view.node->worldPosition, collision::transformVector(local, view.node->rotation))
                                        : local;
    return result;
}

void CollisionQueries::recordNearestObjectHit(ObjectQuery& q, const ObjectView& view) const {
    // `best` is one value for the whole walk: a hit that is not nearer than every earlier
    // one is never recorded, whichever scene it lies in.
    const float before = q.best;
    // Rotated nodes get a sphere swept downward along +Y through intersectObjectSimple. Unrotated
    // nodes use the direct vertical test in a frame that is only shifted to the node's position.
    if ((view.node->flags & kRotated) != 0) {
        q.start = q.point;
        q.end = {q.point[0], kNone, q.point[2]};
        q.direction = {0.0f, 1.0f, 0.0f};
        intersectObjectSimple(q, view);
    } else {
        q.localStart = minus(q.point, q.nodePosition);
        cullPolygonsToBounds(q, view);
    }
    // Nothing is stored unless this node improved best, so the scene bookkeeping below runs only
    // for improving nodes.
    if (!(q.best < before)) return;

    const auto store = [&](ObjectRef& ref, float& distance, float& gap, Vec3& normal, Vec3& point, std::int32_t& kind) {
        ref = q.current;
        distance = q.best;
        gap = q.gap;
        // Only the normal is turned to world here; the point is converted later in
        // pickNearestObject.
        normal = collision::transformVector(q.contactNormal, q.nodeRotation);
        point = q.contactPoint;
        kind = q.contactKind;
    };
    const std::int32_t scene = q.current.scene;
    // The first scene hit fills side A, and later hits in that scene replace A. A hit in any other
    // scene goes to B, whose scene number becomes that of the latest such hit.
    if (q.sceneA == 0) {
        q.sceneA = scene;
        store(q.refA, q.distanceA, q.gapA, q.normalA, q.pointA, q.kindA);
    } else if (scene == q.sceneA) {
        if (q.best < q.distanceA) store(q.refA, q.distanceA, q.gapA, q.normalA, q.pointA, q.kindA);
    } else {
        q.sceneB = scene;
        if (q.best < q.distanceB) store(q.refB, q.distanceB, q.gapB, q.normalB, q.pointB, q.kindB);
    }
}

void CollisionQueries::cullPolygonsToBounds(ObjectQuery& q, const ObjectView& view) const {
    if (q.vertices.count == 0) return;
    const Vec3& p = q.localStart;
    // The box around the point covers X and Z within radius, and Y from the point's height
    // downward without limit. Faces wholly above the point or off to one side are culled.
    buildOutcodes(q, {p[0] - q.radius, p[1], p[2] - q.radius}, {p[0] + q.radius, kInfinity, p[2] + q.radius});
    forEachPolygon(q, view, true, [&](const Vec3& n, const std::uint16_t* polygon, int count) {
        raycastPolygon(q, n, polygon, count);
    });
}

// Finds how far the pick's sphere can drop before resting on this face: onto the face's plane when
// the point below lies inside the face, otherwise onto the nearest point of its boundary.
void CollisionQueries::raycastPolygon(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon, int count) const {
    // Only faces whose normal points up (Y below -kTiny) are tested, and the point must be on
    // their front side (h >= 0).
    if (!(n[1] < -kTiny) || count < 1) return;
    const Vec3& p = q.localStart;
    const float h = dotDifference(n, p, corner(q, polygon, 0));
    if (!(h >= 0.0f)) return;
    // Vertical drop to the face's plane. Example: a floor with normal (0,-1,0) through y = 10 and
    // a point at y = 4 give h = 6 and drop = 6, so below sits at y = 10.
    const float drop = divide(-h, n[1]);
    const Vec3 below{p[0], p[1] + drop, p[2]};
    if (insidePolygon(q, n, polygon, count, below)) {
        // The gap between the sphere's bottom and the plane, negative when the sphere already
        // sinks into the face.
        const float candidate = drop - q.radius;
        if (candidate < q.best) {
            q.best = candidate;
            q.gap = candidate;
            q.contactNormal = n;
            q.contactPoint = below;
            q.contactKind = 0;
        }
        return;
    }

    // The point of the polygon's boundary nearest the plane point under the centre.
    float nearest = kNone;
    Vec3 e{};
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const Vec3& a = corner(q, polygon, i);
        const Vec3& b = corner(q, polygon, (i + 1) % count);
        const Vec3 d = minus(b, a);
        const float dd = dot(d, d);
        const float t = dd > kTiny ? divide(dot(minus(below, a), d), dd) : 0.0f;
        const float clamped = std::clamp(t, 0.0f, 1.0f);
        const Vec3 onEdge = along(a, clamped, d);
        const Vec3 gap = minus(below, onEdge);
        const float distance = dot(gap, gap);
        if (distance < nearest) {
            nearest = distance;
            // Past either end of an edge the corner itself is kept, so the nearest feature may be
            // a vertex.
            e = t < 0.0f ? a : (t > 1.0f ? b : onEdge);
            found = true;
        }
    }
    if (!found) return;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    // Casts a ray from e straight up (toward smaller Y) against the sphere at p. Its entry
    // distance is how far the sphere can fall before touching e; a miss means e lies sideways out
    // of the sphere's reach.
    if (!collision::intersectRaySphere(e, {0.0f, -1.0f, 0.0f}, p, q.radius, nearDistance, farDistance)) return;
    // A negative entry distance, meaning e is already inside the sphere, is not taken.
    if (nearDistance >= 0.0f && nearDistance < q.best) {
        q.best = nearDistance;
        // gap is e's height minus the sphere's bottom, p[1] + radius.
        q.gap = e[1] - (q.radius + p[1]);
        q.contactNormal = n;
        q.contactPoint = e;
        q.contactKind = 1;
    }
}

void CollisionQueries::intersectObjectSimple(ObjectQuery& q, const ObjectView& view) const {
    setLocalSegment(q);
    // Mask 0 lets every face normal through clampDirection, and the pick's radius is the size of
    // the swept sphere.
    q.mask = 0;
    intersectObjectBounds(q, view);
}

// ---- Box pick --------------------------------------------------------------------------

bool CollisionQueries::pickObjectInBox(float x, float y, float z, InBox& out) const {
    ObjectQuery q;
    q.point = {x, y, z};
    // The box is just the point in X and Z; the pick's bounding test ignores box Y.
    q.box = {x, x, 0.0f, 0.0f, z, z};
    walkObjects(q, [&](const ObjectView& view) {
        if (hasCollisionFlags(view, kNoCollision | kNoCollisionToo)) return;
        if (!boundingSphereTouches(q, view, true)) return;
        recordObjectInBoxHit(q, view);
    });
    // A best still at kNone means no face below the point was found.
    if (!(q.best < kNone)) return false;
    out.ref = q.contactObject;
    out.normal = q.contactNormal;
    out.distance = q.best;
    return true;
}

void CollisionQueries::recordObjectInBoxHit(ObjectQuery& q, const ObjectView& view) const {
    // Rotated nodes use the full segment raycast, which also honours kNoSegment and kOptionalRay.
    // Unrotated nodes use the vertical test below.
    if ((view.node->flags & kRotated) != 0) {
        q.start = q.point;
        q.end = {q.point[0], kNone, q.point[2]};
        q.direction = {0.0f, 1.0f, 0.0f};
        intersectObjectRay(q, view);
    } else {
        q.localStart = minus(q.point, q.nodePosition);
        cullPolygonsToBox(q, view);
    }
}

void CollisionQueries::cullPolygonsToBox(ObjectQuery& q, const ObjectView& view) const {
    if (q.vertices.count == 0) return;
    const Vec3& p = q.localStart;
    // The outcode box is the vertical line under the point, so only faces whose X and Z range
    // covers the point survive.
    buildOutcodes(q, {p[0], p[1], p[2]}, {p[0], kInfinity, p[2]});
    forEachPolygon(q, view, true, [&](const Vec3& n, const std::uint16_t* polygon, int count) {
        intersectRayPolygons(q, n, polygon, count);
    });
}

void CollisionQueries::intersectRayPolygons(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon,
                                            int count) const {
    if (!(n[1] < -kTiny) || count < 1) return;
    const Vec3& p = q.localStart;
    const float h = dotDifference(n, p, corner(q, polygon, 0));
    if (!(h >= 0.0f)) return;
    const std::array<float, 3> flat{p[0], 0.0f, p[2]};
    // Only up-facing faces are tested, projected on X and Z whatever their tilt; that projection
    // has area because n[1] is not near zero.
    if (!collision::pointInPolygon(q.vertices, polygon, count, 0, 2, flat[0], flat[2])) return;
    // distance is the vertical drop from the point to the face's plane, not a sphere gap. The
    // nearest face over all nodes is kept.
    const float distance = divide(-h, n[1]);
    if (distance < q.best) {
        q.best = distance;
        q.contactObject = q.current;
        q.contactNormal = n;
    }
}

// ---- Segments --------------------------------------------------------------------------

bool CollisionQueries::intersectSegmentObjects(const Vec3& start, const Vec3& end, Segment& out, bool skip) const {
    const Vec3 delta = minus(end, start);
    const float l = length(delta);
    // A segment of length 0.0001 or less finds nothing.
    if (!(l > kTiny)) return false;
    ObjectQuery q;
    q.start = start;
    q.end = end;
    q.direction = divided(delta, l);
    // skip drops objects flagged kOptionalRay. Unlike the sweeps, no-collision objects are not
    // filtered here; they are filtered after the bounds clip in intersectObjectRay.
    q.skipOptional = skip;
    setSegmentBox(q, start, end, 0.0f);
    walkObjects(q, [&](const ObjectView& view) {
        if (!boundingSphereTouches(q, view, false)) return;
        intersectObjectRay(q, view);
    });
    if (!(q.best < kNone)) return false;
    // distance runs from the local start along the rotated unit direction. The point was already
    // turned back into world coordinates.
    out.point = q.contactPoint;
    out.distance = q.best;
    out.ref = q.contactObject;
    out.polygon = q.contactPolygonId;
    return true;
}

void CollisionQueries::intersectObjectRay(ObjectQuery& q, const ObjectView& view) const {
    const std::uint32_t flags = view.node->flags;
    if ((flags & kNoSegment) != 0 || ((flags & kOptionalRay) != 0 && q.skipOptional)) return;
    setLocalSegment(q);
    const formats::BoundingBox bounds = view.modelNode->boundingBox();
    Vec3 entry{};
    // The model node's box in the node frame is a coarse reject: a ray that never enters it skips
    // all faces. The entry point itself is not used.
    if (!collision::clipLineToBounds(bounds.min, bounds.max, q.localStart, q.localDirection, entry)) return;
    // No-collision objects and nodes without vertices stop here.
    if ((flags & (kNoCollision | kNoCollisionToo)) != 0 || q.vertices.count == 0) return;
    Vec3 min{};
    Vec3 max{};
    // The outcode box is the local segment's own bounds with no growth, since a ray has no
    // thickness.
    for (std::size_t k = 0; k < 3; ++k) {
        min[k] = std::min(q.localStart[k], q.localEnd[k]);
        max[k] = std::max(q.localStart[k], q.localEnd[k]);
    }
    buildOutcodes(q, min, max);
    forEachPolygon(q, view, true, [&](const Vec3& n, const std::uint16_t* polygon, int count) {
        intersectRayTriangle(q, n, polygon, count);
    });
}

void CollisionQueries::intersectRayTriangle(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon,
                                            int count) const {
    if (count < 1) return;
    // a is the ray's approach to the face: negative toward its front, positive toward its back. A
    // ray within kTiny of parallel is skipped.
    const float a = dot(n, q.localDirection);
    if (!(std::fabs(a) > kTiny)) return;
    const Vec3& v0 = corner(q, polygon, 0);
    const float s0 = dotDifference(n, q.localStart, v0);
    const float s1 = dotDifference(n, q.localEnd, v0);
    // A front face counts when the start is on or in front of the plane and the end on or behind
    // it. A back face counts only when the start is strictly behind and the end strictly in front.
    const bool crosses = (a < 0.0f && s0 >= 0.0f && s1 <= 0.0f) || (a > 0.0f && s0 < 0.0f && s1 > 0.0f);
    if (!crosses) return;
    // Example: s0 = 5 and a = -1 give t = 5, the travel along the unit direction to the plane.
    const float t = divide(-s0, a);
    const Vec3 hit = along(q.localStart, t, q.localDirection);
    if (!insidePolygon(q, n, polygon, count, hit)) return;
    if (t < q.best) {
        q.best = t;
        // Kept in world coordinates, unlike the pick's node-local point.
        q.contactPoint = plus(q.nodePosition, collision::transformVector(hit, q.nodeRotation));
        q.contactNormal = n;
        q.contactObject = q.current;
        q.contactPolygonId = q.polygonId;
    }
}

// ---- Sphere sweeps ---------------------------------------------------------------------

bool CollisionQueries::sweepSegmentObjects(const Vec3& start, const Vec3& end, float radius, Sweep& out) const {
    const Vec3 delta = minus(end, start);
    const float l = length(delta);
    if (!(l > kTiny)) return false;
    ObjectQuery q;
    q.start = start;
    q.end = end;
    q.direction = divided(delta, l);
    q.radius = radius;
    // The box is grown by the sphere's radius on every side, so any face the sphere can reach
    // stays in the walk.
    setSegmentBox(q, start, end, radius);
    walkObjects(q, [&](const ObjectView& view) {
        if (hasCollisionFlags(view, kNoCollision | kNoCollisionToo)) return;
        if (!boundingSphereTouches(q, view, false)) return;
        // The local segment is set here because intersectObjectBounds only reads it, whereas the
        // raycast sets its own.
        setLocalSegment(q);
        intersectObjectBounds(q, view);
    });
    if (!(q.best < kNone)) return false;
    out.point = q.contactPoint;
    out.normal = q.contactNormal;
    out.distance = q.best;
    return true;
}

void CollisionQueries::intersectObjectBounds(ObjectQuery& q, const ObjectView& view) const {
    Vec3 min{};
    Vec3 max{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The swept sphere's box in the node frame: the segment's bounds grown by the radius.
        min[k] = std::min(q.localStart[k], q.localEnd[k]) - q.radius;
        max[k] = std::max(q.localStart[k], q.localEnd[k]) + q.radius;
    }
    const formats::BoundingSphere sphere = view.modelNode->boundingSphere();
    for (std::size_t k = 0; k < 3; ++k) {
        // Compared with the model node's bounding sphere as stored, in the node frame. Any
        // separated axis ends the test.
        if (!(min[k] <= sphere.centre[k] + sphere.radius && max[k] >= sphere.centre[k] - sphere.radius)) return;
    }
    if (q.vertices.count == 0) return;
    buildOutcodes(q, min, max);
    forEachPolygon(q, view, true, [&](const Vec3& n, const std::uint16_t* polygon, int count) {
        intersectSphereTriangle(q, n, polygon, count);
    });
}

void CollisionQueries::intersectSphereTriangle(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon,
                                               int count) const {
    if (count < 1) return;
    Vec3 masked{};
    // The world normal masked by q.mask must keep more than 0.01 of length. With kHorizontalOnly,
    // a flat floor (0,-1,0) is zeroed and never stops the sphere.
    if (!collision::clampDirection(q.mask, false, collision::transformVector(n, q.nodeRotation), masked)) return;
    const float a = dot(n, q.localDirection);
    // Only faces the motion heads into count.
    if (!(a < -kTiny)) return;
    const Vec3& v0 = corner(q, polygon, 0);
    // The centre must start on or in front of the plane.
    if (!(dotDifference(n, q.localStart, v0) >= 0.0f)) return;
    // leading is the sphere's point nearest the plane, one radius against the normal from the
    // centre.
    const Vec3 leading = along(q.localStart, -q.radius, n);
    const float h = dotDifference(n, leading, v0);
    float t = 0.0f;
    Vec3 onPlane{};
    // Already overlapping: t is the negative depth h, and onPlane is the leading point moved back
    // out to the plane. Otherwise t is the travel to the plane. Example: wall normal (0,0,-1) at z
    // = 10, centre z = 0, radius 1, direction (0,0,1) give h = 9, a = -1 and t = 9.
    if (h < 0.0f) {
        t = h;
        onPlane = along(leading, -h, n);
    } else {
        t = divide(-h, a);
        onPlane = along(leading, t, q.localDirection);
    }

    const auto take = [&](float distance, const Vec3& point, int kind) {
        recordContact(q, distance, n, polygon, count);
        q.contactSphere = q.sphereIndex;
        q.contactPoint = point;
        q.contactStart = q.localStart;
        q.contactKind = kind;
        q.contactApproach = a;
        q.contactDistance = h;
    };
    if (insidePolygon(q, n, polygon, count, onPlane)) {
        if (t < q.best) {
            take(t, onPlane, 0);
            // For a face hit the gap equals t, which is negative when the sphere overlaps.
            q.gap = t;
        }
        return;
    }

    // Edges: the sphere's leading point in each edge's plane of motion, carried to the
    // polygon's plane and clamped to the edge.
    q.edgeNormal = negate(masked);
    // back is the reverse of the motion. edgeNormal, set just above, is the second ray direction,
    // used when a corner already lies inside the sphere.
    const Vec3 back = negate(q.localDirection);
    float bestCandidate = kNone;
    Vec3 bestPoint{};
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const Vec3& p1 = corner(q, polygon, i);
        const Vec3& p2 = corner(q, polygon, (i + 1) % count);
        const Vec3 edge = minus(p2, p1);
        const Vec3 across = cross(edge, back);
        const float acrossLength = length(across);
        const float edgeLength = length(edge);
        if (!(acrossLength > kTiny) || !(edgeLength >= kTiny)) continue;
        // m is the unit normal of the plane holding the edge and the motion. Edges parallel to the
        // motion or shorter than kTiny were skipped just above.
        const Vec3 m = divided(negate(across), acrossLength);
        const float u = dotDifference(m, q.localStart, p1);
        // u is the centre's signed distance from that plane. Beyond one radius, the sphere passes
        // the edge's line without touching it.
        if (!(std::fabs(u) <= q.radius)) continue;
        // rho is the radius of the circle the plane cuts from the sphere. z is that circle's point
        // nearest the face, and reach carries it along the motion to the face's plane.
        const float rho = squareRoot(square(q.radius) - square(u));
        const Vec3 z = along(along(q.localStart, -u, m), -rho, n);
        const float reach = divide(-dotDifference(n, z, v0), a);
        Vec3 e = along(z, reach, q.localDirection);
        const float edgeDot = dot(edge, edge);
        const float param = edgeDot > 0.0f ? divide(dot(minus(e, p1), edge), edgeDot) : 0.0f;
        // The carried point is clamped to the edge, so beyond either end the corner is tested
        // instead.
        if (param < 0.0f) e = p1;
        else if (param > 1.0f) e = p2;
        float nearDistance = 0.0f;
        float farDistance = 0.0f;
        // Tracing back from e against the sphere at its start, the entry distance is the travel
        // before the sphere touches e.
        if (!collision::intersectRaySphere(e, back, q.localStart, q.radius, nearDistance, farDistance)) continue;
        float candidate = nearDistance;
        // A negative entry means e starts inside the sphere. The depth is then measured along
        // edgeNormal and stored negative, so an exit at 0.3 gives -0.3.
        if (nearDistance < 0.0f) {
            float near2 = 0.0f;
            float far2 = 0.0f;
            if (!collision::intersectRaySphere(e, q.edgeNormal, q.localStart, q.radius, near2, far2) || !(far2 > 0.0f)) {
                continue;
            }
            candidate = -far2;
        }
        if (candidate < bestCandidate) {
            bestCandidate = candidate;
            bestPoint = e;
            found = true;
        }
    }
    if (found && bestCandidate < q.best) {
        take(bestCandidate, bestPoint, 1);
        // gap is the travel along the motion to the contact point, less one radius.
        q.gap = dot(q.localDirection, minus(bestPoint, q.localStart)) - q.radius;
    }
}

// ---- Character collision ---------------------------------------------------------------

namespace {

// One row per character collision type. passes caps the number of passes; mask masks side pushes
// and topMask the capsule's top end. When upward is false, a too-steep bottom contact turns the
// bottom mask horizontal-only. step sets mode bit 0, which skips the lowest sphere or raises the
// capsule bottom by stepHeight.
struct TypeRow {
    int passes;
    std::uint32_t mask;
    std::uint32_t topMask;
    bool upward;
    bool step;
};

// Indexed by type 0 to 6. Types 3 and 4 also get special handling in resolveCharacterCollision,
// and type 6 runs a single pass.
constexpr std::array<TypeRow, 7> kTypes{{
    {3, 0, collision::kHorizontalOnly, true, true},
    {3, collision::kHorizontalOnly, collision::kHorizontalOnly, false, true},
    {3, collision::kHorizontalOnly, collision::kHorizontalOnly, true, false},
    {3, collision::kHorizontalOnly, collision::kHorizontalOnly, true, true},
    {3, collision::kHorizontalOnly, collision::kHorizontalOnly, false, true},
    {3, 0, 0, true, true},
    {1, 0, 0, true, true},
}};

// The polygon a push-out re-tests, kept aside while the re-test overwrites the query.
struct ContactFace {
    ObjectRef object;
    Vec3 normal{};
    const std::uint16_t* polygon = nullptr;
    int count = 0;
    std::int32_t polygonId = 0;
    // Copied back into q.contactSphere before each retest; the sphere-mode retest refuses an index
    // outside the actor's spheres.
    std::int32_t sphere = -1;
};

// Compares bit patterns, so it notices when a push step is too small to change any coordinate; 0
// and -0 count as different.
bool sameBits(const Vec3& a, const Vec3& b) {
    for (std::size_t k = 0; k < 3; ++k) {
        if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) return false;
    }
    return true;
}

}  // namespace

// Moves the actor by the displacement in up to row.passes passes. Each pass sweeps touch spheres
// or a capsule and advances to one unit short of the nearest contact, or pushes out when closer
// than that. It then bends the rest of the motion along the push. Returns whether any pass counted
// a contact, and push receives the summed motion the faces removed.
bool CollisionQueries::resolveCharacterCollision(Actor& actor, const Vec3& displacementIn, Vec3& push, int type,
                                                 int modeFlag, const Params& params, const Callback& callback) {
    // An unknown type returns false at once and leaves push untouched.
    if (type < 0 || type >= static_cast<int>(kTypes.size())) return false;
    const TypeRow& row = kTypes[static_cast<std::size_t>(type)];
    Vec3 displacement = displacementIn;
    // Type 4 moves only horizontally.
    if (type == 4) displacement[1] = 0.0f;
    const float total = length(displacement);
    // Too short a move gives a zero push and no contact; nothing moves and the callback is not
    // called.
    if (!(total > kTiny)) {
        push = {0.0f, 0.0f, 0.0f};
        return false;
    }
    Vec3 direction = divided(displacement, total);
    float remaining = total;
    std::uint32_t bottomMask = 0;
    // Capsule mode is requested by modeFlag 1. A pass that finds only one level of spheres turns
    // it off for the rest of the call.
    bool flag = modeFlag == 1;

    std::array<float, 9> orientation = actor.orientation;
    // For type 3 the orientation becomes the product of its own scene node's rotation and the
    // actor's orientation.
    if (type == 3 && world != nullptr) {
        const ObjectView own = world->view(actor.ref);
        if (own.node != nullptr) orientation = collision::multiplyMatrix(own.node->rotation, actor.orientation);
    }

    ObjectQuery q;
    q.self = actor.ref;
    q.orientation = &orientation;
    // Mode bit 0 (step) comes from the type row; the single-level case below swaps it for bit 1.
    q.mode = row.step ? 1u : 0u;
    q.localDown = {0.0f, 1.0f, 0.0f};

    // An actor without a model has no spheres, so nothing is swept and the first pass moves the
    // whole distance.
    const std::vector<formats::TouchSphere> noSpheres;
    const std::vector<formats::TouchSphere>& spheres = actor.model != nullptr ? actor.model->touchSpheres : noSpheres;
    // maxSlope is in degrees; 45 gives a cosine of about 0.7071, which is compared below with the
    // upward part of a contact normal.
    const float cosMaxSlope = roundToFloat(std::cos(static_cast<double>(params.maxSlope) * 3.14159265358979323846 / 180.0));

    Vec3 pushed{0.0f, 0.0f, 0.0f};
    bool contact = false;
    // Each pass moves the actor, so a pass after a slide starts from the new position with the
    // bent direction.
    for (int pass = 0; pass < row.passes && remaining > 0.0f; ++pass) {
        q.mask = row.mask;
        q.skipOptional = false;

        // The lowest touch sphere (largest centre Y + radius) and the second lowest.
        int lowest = -1;
        int second = -1;
        float lowestLevel = 0.0f;
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            const float level = spheres[i].centre[1] + spheres[i].radius;
            // Levels grow downward, and on equal levels the first sphere is kept. Example: levels
            // 10, 10 and 6 give lowest 0 and second 2.
            if (lowest < 0 || level > lowestLevel) {
                lowest = static_cast<int>(i);
                lowestLevel = level;
            }
        }
        float secondLevel = 0.0f;
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            const float level = spheres[i].centre[1] + spheres[i].radius;
            // second is the deepest sphere strictly above the lowest level, and stays -1 when all
            // spheres share that level.
            if (level < lowestLevel && (second < 0 || level > secondLevel)) {
                second = static_cast<int>(i);
                secondLevel = level;
            }
        }
        // While mode bit 0 is set, the sweep skips the lowest sphere.
        q.skipSphere = lowest;
        q.only = params.only;
        q.actorRadius = actor.radius;
        q.start = actor.position;
        // The query reaches 2 beyond the remaining distance, so a contact just past the end is
        // still seen and best can exceed remaining.
        q.end = along(actor.position, remaining + 2.0f, direction);
        q.direction = direction;

        bool capsule = false;
        if (second < 0) {
            // One level of spheres: every sphere is swept at its full centre.
            q.skipSphere = -1;
            // With bit 0 cleared and bit 1 set, sphereSegment uses each sphere's full centre
            // instead of only its height.
            q.mode = (q.mode & ~1u) | 2u;
            flag = false;
            queryBoundingBoxObjects(q, actor);
        } else if (flag) {
            capsule = true;
            float bottom = -kInfinity;
            float top = kInfinity;
            float largest = 0.0f;
            for (const formats::TouchSphere& s : spheres) {
                // The capsule's axis offsets are the deepest sphere bottom and the highest sphere
                // top, both as Y offsets from the actor's position. Its radius is the largest
                // sphere radius times radiusScale.
                bottom = std::max(bottom, s.centre[1] + s.radius);
                top = std::min(top, s.centre[1] - s.radius);
                largest = std::max(largest, s.radius);
            }
            // In step mode the bottom end is lifted by stepHeight (a smaller Y is higher).
            if ((q.mode & 1u) != 0) bottom -= params.stepHeight;
            q.capsuleBottom = bottom;
            q.capsuleTop = top;
            q.radius = roundToFloat(static_cast<double>(largest) * params.radiusScale);
            // downMask carries the bottom mask built by earlier passes, so a steep-slope decision
            // persists.
            q.downMask = bottomMask;
            q.upMask = row.topMask;
            queryCollisionBox(q);
        } else {
            queryBoundingBoxObjects(q, actor);
        }

        float best = q.best;
        // Without a contact, the whole remaining distance is advanced.
        float advance = remaining;
        float slide = 0.0f;
        bool sliding = false;
        Vec3 offset{0.0f, 0.0f, 0.0f};
        Vec3 pushDirection{0.0f, 0.0f, 0.0f};

        if (best < kNone) {
            // The face is saved before the push-out retests overwrite the query's contact fields.
            const ContactFace face{q.contactObject, q.contactNormal, q.contactPolygon,
                                   q.contactVertexCount, q.contactPolygonId, q.contactSphere};
            const ObjectView contactView = world != nullptr ? world->view(q.contactObject) : ObjectView{};
            // Identity rotation when the contact node cannot be viewed.
            const std::array<float, 9> rotation =
                contactView.node != nullptr ? contactView.node->rotation : std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
            const Vec3 normal = collision::transformVector(q.contactNormal, rotation);
            std::uint32_t pushMask = q.mask;
            if (capsule) {
                // Capsule contacts at the top end use topMask. At the bottom end, for rows without
                // upward, a level or upward move onto a face whose upward part (-normal Y) is
                // under the slope cosine adds horizontal-only to bottomMask, for this and all
                // later passes. Side contacts keep q.mask.
                if (q.contactEnd == -1) {
                    pushMask = row.topMask;
                } else if (q.contactEnd == 1) {
                    if (!row.upward && direction[1] <= 0.0f && cosMaxSlope > -normal[1]) {
                        bottomMask |= collision::kHorizontalOnly;
                    }
                    pushMask = bottomMask;
                }
            }
            // A push masked down to nothing leaves pushDirection zero and rules out the push-out.
            const bool pushes = collision::clampDirection(pushMask, false, normal, pushDirection);

            // Penetration: how far the shape must back off along the push to clear the face.
            if (pushes && best < 0.0f) {
                float nearDistance = 0.0f;
                float farDistance = 0.0f;
                if (!capsule) {
                    const int s = q.contactSphere;
                    if (s >= 0 && static_cast<std::size_t>(s) < spheres.size()) {
                        const float r = spheres[static_cast<std::size_t>(s)].radius;
                        // Casts a ray from the contact point against the push, through the contact
                        // sphere at its start. The exit distance is how far the sphere must back
                        // off along the push, and is stored negative.
                        if (collision::intersectRaySphere(q.contactPoint, negate(pushDirection), q.contactStart, r,
                                                          nearDistance, farDistance)) {
                            best = -farDistance;
                            // A negative exit means the sphere already clears along the push. The
                            // contact is then re-measured along the motion; when that misses or
                            // lies behind the start, best becomes kNone.
                            if (farDistance < 0.0f) {
                                best = kNone;
                                if (collision::intersectRaySphere(q.contactPoint, negate(direction), q.contactStart, r,
                                                                  nearDistance, farDistance) &&
                                    nearDistance >= 0.0f) {
                                    best = nearDistance;
                                }
                            }
                        }
                    }
                } else {
                    // The capsule axis is rebuilt from the contact start with the same top and
                    // bottom offsets, and measured the same way with segmentSphereIntersection.
                    const Vec3 top = plus(q.contactStart, {0.0f, q.capsuleTop, 0.0f});
                    const Vec3 bottom = plus(q.contactStart, {0.0f, q.capsuleBottom, 0.0f});
                    if (collision::segmentSphereIntersection(q.contactPoint, negate(pushDirection), top, bottom, q.radius,
                                                             nearDistance, farDistance)) {
                        best = -farDistance;
                        if (farDistance < 0.0f) {
                            best = kNone;
                            if (collision::segmentSphereIntersection(q.contactPoint, negate(direction), top, bottom,
                                                                     q.radius, nearDistance, farDistance) &&
                                nearDistance >= 0.0f) {
                                best = nearDistance;
                            }
                        }
                    }
                }
            }

            // A best above remaining, kNone or NaN means the pass moves the whole remaining
            // distance.
            if (!(best <= remaining)) {
                // No contact within reach (also a non-finite distance).
            } else if (best >= 1.0f) {
                // Stops one unit short of the face and slides the rest. For example, remaining 10
                // and best 4 give advance 3 and slide 7.
                advance = best - 1.0f;
                slide = remaining - advance;
                sliding = true;
                contact = true;
            } else {
                // A face closer than one unit, or overlapping, means no advance: the whole
                // distance becomes slide and the actor is pushed out.
                advance = 0.0f;
                slide = remaining;
                sliding = true;
                bool counted = true;
                if (pushes) {
                    // The first trial distance along the push is 1 - best; for example, best -0.5
                    // gives 1.5, enough to clear the overlap plus one unit.
                    float e = 1.0f - best;
                    float lastTried = e;
                    bool cleared = false;
                    int tries = 0;
                    while (tries < kPushOutTries) {
                        Vec3 from = along(actor.position, e, pushDirection);
                        // The trial distance grows by a factor of 1.1 until the step changes the
                        // position at all, and every growth uses a try.
                        while (sameBits(from, actor.position) && tries < kPushOutTries) {
                            e = roundToFloat(static_cast<double>(e) * 1.1f);
                            ++tries;
                            from = along(actor.position, e, pushDirection);
                        }
                        if (tries >= kPushOutTries) break;
                        // The retest checks only the saved face, from the trial position; a best
                        // of 1 or more ends the search.
                        q.start = from;
                        q.end = along(from, remaining + 2.0f, direction);
                        q.contactObject = face.object;
                        q.contactSphere = face.sphere;
                        if (capsule) {
                            setupObjectCollisionQuery(q, face.normal, face.polygon, face.count, face.polygonId);
                        } else {
                            reinitObjectTransform(q, actor, face.normal, face.polygon, face.count, face.polygonId);
                        }
                        lastTried = e;
                        e = roundToFloat(static_cast<double>(e) * 1.1f);
                        ++tries;
                        if (!(q.best < 1.0f)) {
                            // A retest that still sees the face at 1 or more has cleared it. One
                            // that misses the face entirely (best kNone) leaves the offset zero.
                            cleared = q.best < kNone;
                            break;
                        }
                    }
                    if (cleared) {
                        // The offset uses the last trial distance, for example 1.5, or 1.65 and
                        // then 1.815 on later tries.
                        offset = scaled(pushDirection, lastTried);
                    } else if (tries >= kPushOutTries) {
                        counted = false;  // given up: treated as no contact
                    }
                }
                if (counted) contact = true;
            }
        }

        // applied is this pass's step: the advance along the motion plus any push-out. The
        // callback sees each pass's step separately.
        const Vec3 applied = plus(scaled(direction, advance), offset);
        actor.position = plus(actor.position, applied);
        if (callback) callback(applied);

        if (!sliding) {
            remaining -= advance;
        } else {
            // Only the part of the motion heading into the push is removed. Example: direction
            // (0.6,0,0.8), push (0,0,-1) and slide 10 give into 0.8, j 8, motion (6,0,0) and new
            // direction (1,0,0), and (0,0,-8) is added to pushed.
            const float into = std::max(0.0f, -dot(direction, pushDirection));
            const float j = roundToFloat(static_cast<double>(slide) * into);
            pushed = along(pushed, j, pushDirection);
            const Vec3 motion = along(scaled(direction, slide), j, pushDirection);
            const float motionLength = length(motion);
            // A slide straight into the push leaves no motion and ends the call's movement.
            if (!(motionLength > kTiny)) {
                remaining = 0.0f;
            } else {
                // The advance is taken off the slide's length once more.
                remaining = motionLength - advance;
                direction = divided(motion, motionLength);
            }
        }
        // remaining never goes negative, and zero ends the loop.
        if (!(remaining > 0.0f)) remaining = 0.0f;
    }

    // push is the sum, over all passes, of the motion removed by the faces.
    push = pushed;
    // lastContact follows the query's last contact object, which the push-out retests also write.
    if (q.contactObject.tree != nullptr && q.contactObject.node >= 0) lastContact = q.contactObject;
    return contact;
}

// ---- Sphere mode -----------------------------------------------------------------------

void CollisionQueries::queryBoundingBoxObjects(ObjectQuery& q, const Actor& actor) const {
    // The sweep box is grown by the actor radius, and best restarts with each pass.
    setSegmentBox(q, q.start, q.end, q.actorRadius);
    q.best = kNone;
    walkObjects(q, [&](const ObjectView& view) {
        if (!boundingSphereTouches(q, view, false)) return;
        // Hits of every sphere in every node compete through the single best value.
        processBoundingBoxCandidate(q, view, actor);
    });
}

namespace {

// The segment of touch sphere `index` in the current node's frame.
void sphereSegment(ObjectQuery& q, const formats::TouchSphere& sphere) {
    // Without mode bit 1 only the centre's height is kept, so every sphere rides on the actor's
    // vertical line. The offset is then turned by the orientation.
    Vec3 offset = (q.mode & 2u) != 0 ? sphere.centre : Vec3{0.0f, sphere.centre[1], 0.0f};
    if (q.orientation != nullptr) offset = collision::transformVector(offset, *q.orientation);
    const Vec3 from = plus(q.start, offset);
    const Vec3 to = plus(q.end, offset);
    q.localDirection = collision::rotateVector(q.direction, q.nodeRotation);
    q.localStart = nodePoint(from, q);
    q.localEnd = nodePoint(to, q);
    // Each sphere sweeps with its own radius, overwriting q.radius.
    q.radius = sphere.radius;
}

}  // namespace

void CollisionQueries::processBoundingBoxCandidate(ObjectQuery& q, const ObjectView& view, const Actor& actor) const {
    // Water surfaces are skipped here, as well as no-collision objects.
    if (hasCollisionFlags(view, kNoCollision | kNoCollisionToo | kWaterSurface)) return;
    if (actor.model == nullptr) return;
    const auto& spheres = actor.model->touchSpheres;
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        // In step mode the lowest sphere is left out.
        if ((q.mode & 1u) != 0 && static_cast<std::int32_t>(i) == q.skipSphere) continue;
        sphereSegment(q, spheres[i]);
        // sphereIndex lets the face test record which sphere made the contact.
        q.sphereIndex = static_cast<std::int32_t>(i);
        intersectObjectBounds(q, view);
    }
}

void CollisionQueries::reinitObjectTransform(ObjectQuery& q, const Actor& actor, const Vec3& normal,
                                             const std::uint16_t* polygon, int count, std::int32_t polygonId) const {
    // Reset first, so any failed check below reads as no contact in the push-out loop.
    q.best = kNone;
    if (world == nullptr || actor.model == nullptr || polygon == nullptr) return;
    const std::int32_t s = q.contactSphere;
    if (s < 0 || static_cast<std::size_t>(s) >= actor.model->touchSpheres.size()) return;
    const ObjectView view = world->view(q.contactObject);
    if (view.modelNode == nullptr) return;
    // Rebuilds the frame of the saved contact node, as walkObjects would.
    q.current = q.contactObject;
    q.nodePosition = view.node->worldPosition;
    q.nodeRotation = view.node->rotation;
    q.vertices = collision::vertexView(*view.model, static_cast<std::size_t>(view.modelNode - view.model->nodes.data()));
    // The saved polygon's indices are checked against the rebuilt view before the face test reads
    // them.
    for (int i = 0; i < count; ++i) {
        if (!q.vertices.valid(polygon[i])) return;
    }
    sphereSegment(q, actor.model->touchSpheres[static_cast<std::size_t>(s)]);
    q.sphereIndex = s;
    q.polygonId = polygonId;
    // Tests only the saved sphere against the saved face, with no outcode culling.
    intersectSphereTriangle(q, normal, polygon, count);
}

// ---- Capsule mode ----------------------------------------------------------------------

void CollisionQueries::queryCollisionBox(ObjectQuery& q) {
    const float grow = q.actorRadius + q.radius;
    // X and Z grow by the actor radius plus the capsule radius. Y runs from the higher end plus
    // the top offset to the lower end plus the bottom offset.
    q.box = {std::min(q.start[0], q.end[0]) - grow, std::max(q.start[0], q.end[0]) + grow,
             std::min(q.start[1], q.end[1]) + q.capsuleTop, std::max(q.start[1], q.end[1]) + q.capsuleBottom,
             std::min(q.start[2], q.end[2]) - grow, std::max(q.start[2], q.end[2]) + grow};
    q.best = kNone;
    // The walk's visitor may count edge tests: it runs on this non-const object.
    const auto visit = [&](const ObjectView& view) {
        if (!boundingSphereTouches(q, view, false)) return;
        handleMeshColliderQuery(q, view);
    };
    walkObjects(q, visit);
}

void CollisionQueries::handleMeshColliderQuery(ObjectQuery& q, const ObjectView& view) {
    // Water surfaces and no-collision objects never stop the capsule.
    if (hasCollisionFlags(view, kNoCollision | kNoCollisionToo | kWaterSurface)) return;
    prepareSegmentFrame(q, view);
    processMeshCollision(q, view);
}

void CollisionQueries::prepareSegmentFrame(ObjectQuery& q, const ObjectView&) const {
    setLocalSegment(q);
    // World down expressed in the node frame, which is the direction of the capsule's axis there.
    q.localDown = collision::rotateVector({0.0f, 1.0f, 0.0f}, q.nodeRotation);
    q.localTop = plus(q.localStart, collision::rotateVector({0.0f, q.capsuleTop, 0.0f}, q.nodeRotation));
    q.localBottom = plus(q.localStart, collision::rotateVector({0.0f, q.capsuleBottom, 0.0f}, q.nodeRotation));
    const float down = dot(q.localDirection, q.localDown);
    // +1 when moving down, -1 when moving up, 0 when nearly level; this picks which end cap leads,
    // or none.
    q.verticalSign = down > kTiny ? 1 : (down < -kTiny ? -1 : 0);
}

void CollisionQueries::processMeshCollision(ObjectQuery& q, const ObjectView& view) {
    if (q.vertices.count == 0) return;
    Vec3 min{};
    Vec3 max{};
    // X and Z are grown by the radius; Y uses the capsule's offsets without any radius growth.
    for (std::size_t k = 0; k < 3; k += 2) {
        min[k] = std::min(q.localStart[k], q.localEnd[k]) - q.radius;
        max[k] = std::max(q.localStart[k], q.localEnd[k]) + q.radius;
    }
    min[1] = std::min(q.localStart[1], q.localEnd[1]) + q.capsuleTop;
    max[1] = std::max(q.localStart[1], q.localEnd[1]) + q.capsuleBottom;
    buildOutcodes(q, min, max);
    forEachPolygon(q, view, true, [&](const Vec3& n, const std::uint16_t* polygon, int count) {
        collideSphereWithMesh(q, n, polygon, count);
    });
}

// The capsule-mode counterpart of reinitObjectTransform: best is reset, the saved node's frame is
// rebuilt, the indices are checked, and only the saved face is tested.
void CollisionQueries::setupObjectCollisionQuery(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon,
                                                 int count, std::int32_t polygonId) {
    q.best = kNone;
    if (world == nullptr || polygon == nullptr) return;
    const ObjectView view = world->view(q.contactObject);
    if (view.modelNode == nullptr) return;
    q.current = q.contactObject;
    q.nodePosition = view.node->worldPosition;
    q.nodeRotation = view.node->rotation;
    q.vertices = collision::vertexView(*view.model, static_cast<std::size_t>(view.modelNode - view.model->nodes.data()));
    for (int i = 0; i < count; ++i) {
        if (!q.vertices.valid(polygon[i])) return;
    }
    prepareSegmentFrame(q, view);
    q.polygonId = polygonId;
    collideSphereWithMesh(q, normal, polygon, count);
}

namespace {

// Three-way sign with a dead zone of kTiny around zero.
int signOf(float x) { return x > kTiny ? 1 : (x < -kTiny ? -1 : 0); }

// The plane through `point` with unit normal n, as (a, b, c, d).
collision::Plane planeThrough(const Vec3& n, const Vec3& point) { return {n[0], n[1], n[2], -dot(n, point)}; }

// The projection of p on the line through `on` along unit `direction`.
Vec3 projectOnLine(const Vec3& p, const Vec3& on, const Vec3& direction) {
    // Expects a unit direction, as planeIntersection returns it.
    return along(on, dot(minus(p, on), direction), direction);
}

}  // namespace

// Sweeps the capsule against one face: first the leading end cap, then the leading side line, and
// the edges only when the side finds nothing. Each result is kept only when it beats best.
void CollisionQueries::collideSphereWithMesh(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon, int count) {
    if (count < 1) return;
    const float a = dot(n, q.localDirection);
    if (!(a < -kTiny)) return;
    const Vec3& v0 = corner(q, polygon, 0);
    // With k = -(n . v0), n . x + k is the signed plane value; dt and db are those of the axis's
    // top and bottom.
    const float k = -dot(n, v0);
    const float dt = dot(n, q.localTop) + k;
    const float db = dot(n, q.localBottom) + k;
    // Skipped when the bottom is more than kTiny behind and the top not more than kTiny in front,
    // or when the bottom is within kTiny of the plane and the top more than kTiny behind.
    if (db <= kTiny && signOf(dt) - (db < -kTiny ? 1 : 0) < 0) return;  // the whole axis lies behind the plane
    const float r = q.radius;
    const Vec3 back = negate(q.localDirection);
    const Vec3 worldNormal = collision::transformVector(n, q.nodeRotation);
    const collision::Plane facePlane{n[0], n[1], n[2], k};

    const auto take = [&](float distance, const Vec3& point, const Vec3& axisPoint, int kind, int end) {
        recordContact(q, distance, n, polygon, count);
        q.contactPoint = point;
        q.contactAxisPoint = axisPoint;
        q.contactStart = q.localStart;
        q.contactTop = q.localTop;
        q.contactBottom = q.localBottom;
        q.contactKind = kind;
        q.contactEnd = end;
    };

    // End cap: the leading end's disc against the face, then against its edges.
    if (q.verticalSign != 0) {
        Vec3 masked{};
        // A downward move leads with the bottom cap and its downMask; an upward move leads with
        // the top cap and upMask.
        const std::uint32_t endMask = q.verticalSign > 0 ? q.downMask : q.upMask;
        if (collision::clampDirection(endMask, false, worldNormal, masked)) {
            const Vec3& c = q.verticalSign > 0 ? q.localBottom : q.localTop;
            // The cap's plane passes through the cap centre c, square to the axis.
            const collision::Plane endPlane = planeThrough(q.localDown, c);
            Vec3 lineDirection{};
            Vec3 linePoint{};
            Vec3 nearest = c;
            if (collision::planeIntersection(endPlane, facePlane, lineDirection, linePoint)) {
                // nearest is the disc point closest to where the cap plane meets the face plane.
                // It is the rim point toward that line when the line is at least r away, the
                // line's own point when it is closer, and c itself when within kTiny or when the
                // planes are parallel.
                const Vec3 projected = projectOnLine(c, linePoint, lineDirection);
                const Vec3 toward = minus(projected, c);
                const float s = length(toward);
                if (s >= r) nearest = along(c, divide(r, s), toward);
                else if (s >= kTiny) nearest = projected;
            }
            const float h = dot(n, nearest) + k;
            // Only a disc point on or in front of the face can reach it by moving toward it.
            if (h >= 0.0f) {
                const float t = divide(-h, a);
                const Vec3 reached = along(nearest, t, q.localDirection);
                float candidate = kNone;
                Vec3 point{};
                Vec3 axisPoint{};
                int kind = 0;
                // kind 0 means the cap's leading point lands inside the face.
                if (insidePolygon(q, n, polygon, count, reached)) {
                    candidate = t;
                    point = reached;
                    axisPoint = nearest;
                } else {
                    kind = 1;
                    // Otherwise each edge is tried: the edge's plane of motion cuts the disc in a
                    // chord from chordC to chordD.
                    for (int i = 0; i < count; ++i) {
                        const Vec3& p1 = corner(q, polygon, i);
                        const Vec3& p2 = corner(q, polygon, (i + 1) % count);
                        const Vec3 edge = minus(p2, p1);
                        const Vec3 across = cross(edge, back);
                        const float acrossLength = length(across);
                        if (!(acrossLength > kTiny)) continue;
                        const Vec3 m = divided(negate(across), acrossLength);
                        Vec3 chordDirection{};
                        Vec3 chordPoint{};
                        if (!collision::planeIntersection(planeThrough(m, p1), endPlane, chordDirection, chordPoint)) continue;
                        const Vec3 middle = projectOnLine(c, chordPoint, chordDirection);
                        const Vec3 off = minus(middle, c);
                        const float half2 = square(r) - dot(off, off);
                        // An edge plane farther than r from the cap centre misses the disc.
                        if (!(half2 >= 0.0f)) continue;
                        const float half = squareRoot(half2);
                        const Vec3 chordC = along(middle, -half, chordDirection);
                        const Vec3 chordD = along(middle, half, chordDirection);
                        const Vec3 chord = minus(chordD, chordC);
                        Vec3 at{};
                        float t1 = 0.0f;
                        float s1 = 0.0f;
                        const auto consider = [&](float distance, const Vec3& contactPoint, const Vec3& capsulePoint) {
                            if (distance < candidate) {
                                candidate = distance;
                                point = contactPoint;
                                axisPoint = capsulePoint;
                            }
                        };
                        // Each corner is traced back against the chord, and each chord end forward
                        // against the edge. A result counts only when the first line's parameter
                        // is within [0, 1], and s is the travel.
                        if (collision::lineIntersection(chordC, chord, p1, back, at, t1, s1) == 1) consider(s1, p1, at);
                        if (collision::lineIntersection(chordC, chord, p2, back, at, t1, s1) == 1) consider(s1, p2, at);
                        if (collision::lineIntersection(p1, edge, chordC, q.localDirection, at, t1, s1) == 1) {
                            consider(s1, at, chordC);
                        }
                        if (collision::lineIntersection(p1, edge, chordD, q.localDirection, at, t1, s1) == 1) {
                            consider(s1, at, chordD);
                        }
                    }
                }
                // contactEnd is the cap's end, 1 for the bottom and -1 for the top, as
                // resolveCharacterCollision reads it.
                if (candidate < q.best) take(candidate, point, axisPoint, kind, q.verticalSign);
            }
        }
    }

    // Side: the capsule's leading side line against the face.
    Vec3 masked{};
    // The side test is masked by q.mask. When nothing remains, the face gets neither the side test
    // nor the edge test.
    if (!collision::clampDirection(q.mask, false, worldNormal, masked)) return;
    const Vec3 axis = minus(q.localBottom, q.localTop);
    const Vec3 sideNormal = cross(back, axis);
    const float sideLength = length(sideNormal);
    // Motion along the axis has no leading side line.
    if (!(sideLength > kTiny)) return;
    std::array<Vec3, 2> side{};
    // The axis shifted by r toward the face (against n) is the side line that meets the face
    // first.
    collision::buildSphereSweptSegment(negate(n), q.localTop, q.localBottom, r, side);
    const Vec3& topSide = side[0];
    const Vec3& bottomSide = side[1];
    Vec3 lambdaDirection{};
    Vec3 lambdaPoint{};
    float candidate = kNone;
    Vec3 point{};
    Vec3 axisPoint{};
    int end = 0;
    bool any = false;
    // The plane through the side line and the motion meets the face plane in the line of points
    // the side line can reach.
    if (collision::planeIntersection(planeThrough(divided(negate(sideNormal), sideLength), topSide), facePlane,
                                     lambdaDirection, lambdaPoint)) {
        int ends = 0;
        for (int which = 0; which < 2; ++which) {
            const Vec3& from = which == 0 ? topSide : bottomSide;
            Vec3 at{};
            float t = 0.0f;
            float s = 0.0f;
            // Each end of the side line travels along the motion to that line. It must land inside
            // the face, and a negative travel counts only if the landing point lies within r of
            // the axis.
            if (collision::lineIntersection(from, q.localDirection, lambdaPoint, lambdaDirection, at, t, s) == 0) continue;
            if (!insidePolygon(q, n, polygon, count, at)) continue;
            float along01 = 0.0f;
            if (t < 0.0f && !collision::pointNearSegment(at, q.localTop, q.localBottom, r, along01)) continue;
            ++ends;
            if (!any || t < candidate) {
                candidate = t;
                point = at;
                axisPoint = from;
                // end is -1 for the top side point and 1 for the bottom one.
                end = which == 0 ? -1 : 1;
                any = true;
            }
        }
        // With fewer than two ends on the face, face edges crossing the reach line are traced back
        // onto the side line; these contacts carry end 0.
        if (ends < 2) {
            const Vec3 sideLine = minus(bottomSide, topSide);
            for (int i = 0; i < count; ++i) {
                const Vec3& p1 = corner(q, polygon, i);
                const Vec3& p2 = corner(q, polygon, (i + 1) % count);
                Vec3 d{};
                float t = 0.0f;
                float s = 0.0f;
                if (collision::lineIntersection(p1, minus(p2, p1), lambdaPoint, lambdaDirection, d, t, s) != 1) continue;
                Vec3 on{};
                float ts = 0.0f;
                float distance = 0.0f;
                if (collision::lineIntersection(topSide, sideLine, d, back, on, ts, distance) != 1) continue;
                float along01 = 0.0f;
                if (distance < 0.0f && !collision::pointNearSegment(d, q.localTop, q.localBottom, r, along01)) continue;
                if (!any || distance < candidate) {
                    candidate = distance;
                    point = d;
                    axisPoint = on;
                    end = 0;
                    any = true;
                }
            }
        }
    }
    // A side or edge-crossing result ends the test even when it does not beat best. Only when
    // neither exists are the face's edges swept.
    if (any) {
        if (candidate < q.best) take(candidate, point, axisPoint, 0, end);
        return;
    }
    collideWithPolygonEdges(q, n, polygon, count);
}

// Sweeps the capsule against each edge line of the face and takes the smallest travel. Returns
// true only when that beats best and the contact is recorded.
bool CollisionQueries::collideWithPolygonEdges(ObjectQuery& q, const Vec3& n, const std::uint16_t* polygon, int count) {
    // Counts the calls, which is why this method and the capsule-mode chain above it are not
    // const.
    ++edgeTests;
    const float r = q.radius;
    const Vec3 back = negate(q.localDirection);
    float candidate = kNone;
    Vec3 point{};
    bool any = false;
    float lastT = 0.0f;  // the edge parameter of the last crossing computed in this call

    const auto near = [&](const Vec3& p) {
        float t = 0.0f;
        return collision::pointNearSegment(p, q.localTop, q.localBottom, r, t);
    };
    const auto consider = [&](float distance, const Vec3& at) {
        // A negative travel counts only when the point lies within r of the axis segment, that is,
        // already inside the capsule.
        if (distance < 0.0f && !near(at)) return;
        if (!any || distance < candidate) {
            candidate = distance;
            point = at;
            any = true;
        }
    };

    for (int i = 0; i < count; ++i) {
        const Vec3& p1 = corner(q, polygon, i);
        const Vec3& p2 = corner(q, polygon, (i + 1) % count);
        const Vec3 e = minus(p2, p1);
        const Vec3 across = cross(e, back);
        const float acrossLength = length(across);
        if (!(acrossLength > kTiny)) continue;
        // m is the unit normal of the plane holding the edge and the motion. offset is the start's
        // signed distance from it, and crossing is how far along the down axis from the start the
        // axis meets that plane.
        const Vec3 m = divided(negate(across), acrossLength);
        const float offset = dotDifference(m, q.localStart, p1);
        const float v = dot(m, q.localDown);
        const bool never = !(std::fabs(v) > kTiny);
        const float crossing = never ? 0.0f : divide(-offset, v);

        // The plane meets the axis outside the cylinder part [capsuleTop, capsuleBottom), or not
        // at all.
        if (never || crossing < q.capsuleTop || crossing >= q.capsuleBottom) {
            // The edge plane cuts the end spheres.
            const float s2 = square(r) - square(offset);
            if (!(s2 >= 0.0f)) continue;
            std::array<Vec3, 2> leading{};
            // The end circles cut by the plane have radius sqrt(s2). Their leading points in the
            // motion's direction, moved by -offset along m, stand for the two ends.
            collision::buildSphereSweptSegment(q.localDirection, q.localTop, q.localBottom, squareRoot(s2), leading);
            const Vec3 topPoint = along(leading[0], -offset, m);
            const Vec3 bottomPoint = along(leading[1], -offset, m);

            struct EndTouch {
                int cls = 0;
                bool touches = false;
                float distance = 0.0f;
            };
            const auto classify = [&](const Vec3& p) {
                EndTouch result;
                float t0 = 0.0f;
                float t1 = 0.0f;
                if (collision::segmentSphereIntersection(p, back, q.localTop, q.localBottom, r, t0, t1)) {
                    // cls tells where along the axis the corner's touch falls: -1 before the top,
                    // 0 within, 1 past the bottom. Without a touch, the corner itself is classed.
                    result.cls = collision::segmentParam(along(p, t0, back), q.localTop, q.localBottom);
                    result.touches = true;
                    result.distance = t0;
                } else {
                    result.cls = collision::segmentParam(p, q.localTop, q.localBottom);
                }
                return result;
            };
            const EndTouch first = classify(p1);
            const EndTouch second = classify(p2);
            // w = 3 * first + second encodes both classes. -4 and 4 mean both corners lie beyond
            // the same axis end and are skipped. For example, first -1 and second 0 give -3, so
            // only the top point is tested; -1 and 1 give -2, so both are.
            const int w = 3 * first.cls + second.cls;
            if (w == 4 || w == -4) continue;
            if (first.touches) consider(first.distance, p1);
            if (second.touches) consider(second.distance, p2);
            const auto testPoint = [&](const Vec3& from) {
                Vec3 at{};
                float s = 0.0f;
                // lastT keeps the edge parameter of this crossing.
                if (collision::lineIntersection(p1, e, from, q.localDirection, at, lastT, s) == 1) consider(s, at);
            };
            if (w == -3 || w == -1 || w == 2 || w == -2) testPoint(topPoint);
            if (w == 1 || w == 3 || w == 2 || w == -2) testPoint(bottomPoint);
            continue;
        }

        // The edge plane cuts the cylinder in an ellipse around the axis point.
        const Vec3 c = along(q.localStart, crossing, q.localDown);
        const float h = squareRoot(std::max(0.0f, 1.0f - square(v)));
        const Vec3 u0 = cross(m, e);
        const float uLength = length(u0);
        if (!(uLength > kTiny)) continue;
        const Vec3 u = divided(u0, uLength);
        Vec3 ellipsePoint = along(c, r, u);
        if (h > 0.0f) {
            const Vec3 slopeAxis = divided(along(q.localDown, -v, m), h);
            const float ratio = divide(h, v);
            // The semi-major axis is r * sqrt(1 + (h/v)^2), which equals r / |v| since h^2 = 1 -
            // v^2. The rim point r along u is stretched toward the slope axis by the extra length.
            const float major = roundToFloat(r * std::sqrt(1.0 + static_cast<double>(ratio) * ratio));
            ellipsePoint = along(ellipsePoint, roundToFloat(static_cast<double>(major - r) * dot(u, slopeAxis)), slopeAxis);
        }
        Vec3 at{};
        float s = 0.0f;
        const int crossed = collision::lineIntersection(p1, e, ellipsePoint, q.localDirection, at, lastT, s);
        // The ellipse point, traced along the motion, must cross the edge within its ends and lie
        // within the axis span.
        if (crossed == 1 && collision::segmentParam(ellipsePoint, q.localTop, q.localBottom) == 0) {
            consider(s, at);
            continue;
        }
        // Otherwise the corner on the side the crossing's edge parameter pointed to is traced back
        // against the capsule.
        const Vec3& endPoint = lastT >= 0.0f ? p2 : p1;
        float t0 = 0.0f;
        float t1 = 0.0f;
        if (collision::segmentSphereIntersection(endPoint, back, q.localTop, q.localBottom, r, t0, t1) &&
            collision::segmentParam(along(endPoint, t0, back), q.localTop, q.localBottom) == 0) {
            consider(t0, endPoint);
        }
    }

    if (!any || !(candidate < q.best)) return false;
    recordContact(q, candidate, n, polygon, count);
    q.contactPoint = point;
    // axisPoint is the contact point moved back against the motion by the travel.
    q.contactAxisPoint = along(point, candidate, back);
    q.contactStart = q.localStart;
    q.contactTop = q.localTop;
    q.contactBottom = q.localBottom;
    q.contactKind = 1;
    q.contactEnd = 0;
    q.contactSphere = q.sphereIndex;
    return true;
}

// ---- Scene-script objects --------------------------------------------------------------

bool loopsForever(const formats::ScxObject* object) {
    if (object == nullptr) return false;
    // A repeatCount of -1 repeats without end.
    if (object->repeatCount == -1) return true;
    const std::size_t count = object->commands.size();
    for (const formats::ScxCommand& step : object->steps) {
        // A step with limit -1, or any command its next links reach with limit -1, loops forever.
        // For example, step.next = 2 with commands[2].limit = -1 returns true.
        if (step.limit == -1) return true;
        // The chain is followed at most once around the list, whatever its links say.
        std::int32_t next = step.next;
        // A negative or out-of-range next ends the chain.
        for (std::size_t visits = 0; next >= 0 && static_cast<std::size_t>(next) < count && visits < count; ++visits) {
            const formats::ScxCommand& command = object->commands[static_cast<std::size_t>(next)];
            if (command.limit == -1) return true;
            next = command.next;
        }
    }
    // Also false for an object with no steps.
    return false;
}

}  // namespace velmora::game
