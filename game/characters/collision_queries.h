#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/scx.h"
#include "formats/three_do.h"
#include "game/characters/collision_geometry.h"
#include "game/characters/collision_world.h"

// The geometric questions about the collision world: the surface below a point (a dropped
// sphere or a bare ray), the first surface a segment crosses, how far a sphere travels
// along a segment, and how a character's touch spheres or capsule move, slide and are
// pushed out along the decor meshes.
//
// World inches, Y growing downward. Products of coordinates are evaluated in double and
// rounded to float once per stored result, as in the geometry helpers.
//
// Model data is trusted only after checking: a node's face runs are clipped to the model's
// lists, and a face whose vertex index lies outside its node's vertices is skipped.
//
// Polygon ids count in the model's own triangle and quad lists, so that a caller can look
// the face up directly (inferred, not specified: the ids could as well count from the
// node's first face).
namespace velmora::game {

// The scratch record of one query, built fresh on the stack by every query; the
// per-object and per-polygon steps read and write it.
struct ObjectQuery {
    using Vec3 = collision::Vec3;
    static constexpr float kNone = 3.4028235e38f;

    Vec3 point{};
    std::int32_t sceneA = 0;
    std::int32_t sceneB = 0;
    ObjectRef refA;
    ObjectRef refB;
    float distanceA = kNone;
    float distanceB = kNone;
    float gapA = 0.0f;
    float gapB = 0.0f;
    Vec3 normalA{};
    Vec3 normalB{};
    Vec3 pointA{};
    Vec3 pointB{};
    std::int32_t kindA = 0;
    std::int32_t kindB = 0;
    ObjectRef self;
    const std::array<float, 9>* orientation = nullptr;
    float actorRadius = 0.0f;
    Vec3 start{};
    Vec3 end{};
    float best = kNone;
    float gap = 0.0f;
    std::array<float, 6> box{};  // X min, X max, Y min, Y max, Z min, Z max
    Vec3 localStart{};
    Vec3 localEnd{};
    float radius = 0.0f;
    collision::VertexView vertices;
    ObjectRef current;
    Vec3 contactPoint{};
    Vec3 contactStart{};
    Vec3 contactTop{};
    Vec3 contactBottom{};
    std::int32_t contactKind = 0;  // 0 face, 1 edge or vertex
    Vec3 contactNormal{};          // as stored, node-local
    ObjectRef contactObject;
    std::int32_t contactSphere = -1;
    const std::uint16_t* contactPolygon = nullptr;
    std::int32_t contactVertexCount = 0;
    float contactApproach = 0.0f;
    float contactDistance = 0.0f;
    Vec3 contactDirection{};
    Vec3 direction{};
    Vec3 localDirection{};
    std::int32_t skipSphere = -1;
    std::int32_t sphereIndex = 0;
    std::int32_t polygonId = 0;  // model triangle index, or model quad index with bit 31 set
    std::int32_t contactPolygonId = 0;
    std::uint32_t mode = 0;
    std::uint32_t mask = 0;
    std::uint32_t downMask = 0;
    std::uint32_t upMask = 0;
    Vec3 edgeNormal{};
    float capsuleTop = 0.0f;
    float capsuleBottom = 0.0f;
    Vec3 localTop{};
    Vec3 localBottom{};
    Vec3 contactAxisPoint{};
    Vec3 localDown{0.0f, 1.0f, 0.0f};
    std::int32_t verticalSign = 0;
    std::int32_t contactEnd = 0;  // -1 top end, 0 side, 1 bottom end
    const ObjectRef* only = nullptr;
    bool skipOptional = false;

    // The frame of the object being examined (its scene node's position and rotation) and
    // the outcode buffer, reused from node to node within the query.
    Vec3 nodePosition{};
    std::array<float, 9> nodeRotation{};
    std::vector<std::uint8_t> outcodes;
};

class CollisionQueries {
public:
    using Vec3 = collision::Vec3;
    static constexpr float kNone = ObjectQuery::kNone;

    // Scene-node flags the queries honour.
    static constexpr std::uint32_t kNoCollision = 0x1;
    static constexpr std::uint32_t kNoCollisionToo = 0x40;
    static constexpr std::uint32_t kOptionalRay = 0x800;
    static constexpr std::uint32_t kRotated = 0x80000;
    static constexpr std::uint32_t kNoSegment = 0x800000;
    static constexpr std::uint32_t kWaterVolumeFloor = 0x8000000;
    static constexpr std::uint32_t kWaterSurface = 0x20000000;
    // A push-out that needs more tries than this gives up: the pass moves nothing and
    // counts no contact. Degenerate or non-finite geometry would otherwise retry forever.
    static constexpr int kPushOutTries = 64;

    struct Nearest {
        ObjectRef ref;
        float distance = 0.0f;  // how far the sphere can descend
        float gap = 0.0f;
        Vec3 normal{};  // world orientation
        Vec3 point{};   // world
        bool unique = true;
        std::int32_t kind = 0;  // 0 no hit, 1 face, 2 edge or vertex
    };
    struct InBox {
        ObjectRef ref;
        Vec3 normal{};  // as stored, not turned by a rotated node
        float distance = 0.0f;  // from the point straight down to the surface
    };
    struct Segment {
        Vec3 point{};  // world
        float distance = 0.0f;
        ObjectRef ref;
        std::int32_t polygon = 0;  // model triangle index, or model quad index with bit 31 set
    };
    struct Sweep {
        Vec3 point{};   // node-local
        Vec3 normal{};  // as stored, node-local
        float distance = 0.0f;
    };

    // The moving character; `position` is updated in place.
    struct Actor {
        ObjectRef ref;  // its root node, scene 0
        const formats::ThreeDoModel* model = nullptr;
        float radius = 0.0f;  // bounding radius of the root node's model node
        std::array<float, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
        Vec3 position{};
    };
    struct Params {
        float stepHeight = 11.811024f;  // 0.3 m
        float maxSlope = 30.0f;         // degrees
        float radiusScale = 1.0f;
        float ledgeHeight = 29.527559f;  // not used here
        const ObjectRef* only = nullptr;
    };
    using Callback = std::function<void(const Vec3& displacement)>;

    std::uint64_t edgeTests = 0;
    ObjectRef lastContact;
    CollisionWorld* world = nullptr;

    explicit CollisionQueries(CollisionWorld& world) : world(&world) {}

    Nearest pickNearestObject(float x, float y, float z, float radius, float tolerance) const;
    bool pickObjectInBox(float x, float y, float z, InBox& out) const;
    bool intersectSegmentObjects(const Vec3& start, const Vec3& end, Segment& out, bool skip) const;
    bool sweepSegmentObjects(const Vec3& start, const Vec3& end, float radius, Sweep& out) const;

    // Moves the actor by `displacement` through the decor meshes, stopping, sliding and
    // pushing out; true when a contact limited the motion at least once. Types 0 to 6; any
    // other returns false and leaves everything untouched. `modeFlag` 1 asks for the
    // capsule. `callback` (may be empty) receives every displacement applied.
    bool resolveCharacterCollision(Actor& actor, const Vec3& displacement, Vec3& push, int type, int modeFlag,
                                   const Params& params, const Callback& callback);

    // ---- Per-object and per-polygon steps ----------------------------------------------
    // Each works on the query's current object (`current`, its frame and its vertices).
    void recordNearestObjectHit(ObjectQuery& q, const ObjectView& view) const;
    void cullPolygonsToBounds(ObjectQuery& q, const ObjectView& view) const;
    void raycastPolygon(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count) const;
    void intersectObjectSimple(ObjectQuery& q, const ObjectView& view) const;
    void recordObjectInBoxHit(ObjectQuery& q, const ObjectView& view) const;
    void cullPolygonsToBox(ObjectQuery& q, const ObjectView& view) const;
    void intersectRayPolygons(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count) const;
    void intersectObjectRay(ObjectQuery& q, const ObjectView& view) const;
    void intersectRayTriangle(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count) const;
    void intersectObjectBounds(ObjectQuery& q, const ObjectView& view) const;
    void intersectSphereTriangle(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count) const;

    // Sphere mode of the character collision.
    void queryBoundingBoxObjects(ObjectQuery& q, const Actor& actor) const;
    void processBoundingBoxCandidate(ObjectQuery& q, const ObjectView& view, const Actor& actor) const;
    void reinitObjectTransform(ObjectQuery& q, const Actor& actor, const Vec3& normal, const std::uint16_t* polygon,
                               int count, std::int32_t polygonId) const;
    // Capsule mode of the character collision.
    void queryCollisionBox(ObjectQuery& q);
    void handleMeshColliderQuery(ObjectQuery& q, const ObjectView& view);
    void prepareSegmentFrame(ObjectQuery& q, const ObjectView& view) const;
    void processMeshCollision(ObjectQuery& q, const ObjectView& view);
    void setupObjectCollisionQuery(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count,
                                   std::int32_t polygonId);
    void collideSphereWithMesh(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count);
    bool collideWithPolygonEdges(ObjectQuery& q, const Vec3& normal, const std::uint16_t* polygon, int count);

private:
    // Calls visit(view) for every collision object of the world (or the query's only
    // object), after setting the query's current object, frame and vertices.
    template <typename Visit>
    void walkObjects(ObjectQuery& q, Visit&& visit) const;
};

// Whether a scene-script object repeats without end: its own repeat count is -1, or one of
// its command chains reaches a command whose repeat count (`limit`) is -1. False for null.
bool loopsForever(const formats::ScxObject* object);

}  // namespace velmora::game
