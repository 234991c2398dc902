#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/three_do.h"

// Vector, matrix, ray and polygon helpers that the collision queries, the character bodies,
// the character physics and the camera are built from. None of them allocates, keeps state
// or reports errors: degenerate input gets the "no result" answer of each helper.
//
// World or node-local inches, Y growing downward (below is a larger Y; a floor faces up
// with a negative Y normal). A scene node's rotation maps world orientation to node-local
// orientation: local = rotateVector(world - position, rotation) and
// world = position + transformVector(local, rotation).
//
// Replays compare positions bit for bit: products of coordinates are evaluated in double
// and rounded to float once per stored result, and the thresholds are float constants
// compared with those rounded results. Keep that split when editing.
namespace velmora::game::collision {

using Vec3 = std::array<float, 3>;
using Mat3 = std::array<float, 9>;  // rows
using Plane = std::array<float, 4>;  // a, b, c, d of a*x + b*y + c*z + d = 0

// The row vector times the matrix: (v . column 0, v . column 1, v . column 2).
Vec3 transformVector(const Vec3& v, const Mat3& m);
// The matrix times the column vector: (row 0 . v, row 1 . v, row 2 . v).
Vec3 rotateVector(const Vec3& v, const Mat3& m);
// a x b, row-major.
Mat3 multiplyMatrix(const Mat3& a, const Mat3& b);

// The ray origin + s * direction (direction taken as unit length) against a sphere: true
// with the entry and exit distances (entry negative when the origin is inside); false
// leaves both outputs as they were.
bool intersectRaySphere(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radius, float& nearDistance,
                        float& farDistance);

// Where p projects on the segment a-b: -1 before a, 1 past b, 0 within it (ends included),
// and 0 for a segment whose squared length is 0.0001 or less or when the projection is
// undefined.
int segmentParam(const Vec3& p, const Vec3& a, const Vec3& b);

// Whether p lies within r of the segment a-b at a projection parameter inside [0, 1]. The
// parameter (0 for a degenerate segment) is written to t in every case.
bool pointNearSegment(const Vec3& p, const Vec3& a, const Vec3& b, float r, float& t);

// The segment a-b shifted sideways by r toward n (only n's part across the segment
// counts). False, with the ends unshifted, when n has no part across the segment; the
// shifted (or unshifted) ends are written in both cases.
bool buildSphereSweptSegment(const Vec3& n, const Vec3& a, const Vec3& b, float r, std::array<Vec3, 2>& ends);

// The stretch [t0, t1] of the ray p + t * v over which it passes within r of the line
// through a and b, measured in the vertical plane across the ray's horizontal direction.
// False (outputs untouched) for a ray without horizontal length or one that misses.
bool segmentSphereIntersection(const Vec3& p, const Vec3& v, const Vec3& a, const Vec3& b, float r, float& t0,
                               float& t1);

// The line where two planes meet: unit direction and one point of it. False for parallel
// planes: the direction then holds the unnormalised cross product of the normals and the
// point is untouched.
bool planeIntersection(const Plane& first, const Plane& second, Vec3& direction, Vec3& point);

// Closest approach of the lines p1 + t * d1 and p2 + s * d2: 0 (nothing written) when a
// direction is shorter than 0.0001 in every component or the lines are parallel;
// otherwise the point on the first line with t and s, and 1 when t is within [0, 1], 2
// when it is outside.
int lineIntersection(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, Vec3& point, float& t, float& s);

// Masks the components of a push direction and normalises it. Bits 0 and 1 of the mask
// (bits 16 and 17 when `high`) zero X when it is positive or negative; bits 2 and 3 do the
// same for Y, bits 4 and 5 for Z. False, with a zero output, when what remains is not
// longer than 0.01.
bool clampDirection(std::uint32_t mask, bool high, const Vec3& in, Vec3& out);

// The push mask of the character collision: Y zeroed in both halves, horizontal pushes
// only.
inline constexpr std::uint32_t kHorizontalOnly = 0xc000c;

// A run of a model's vertices: the first vertex of a model node and how many follow it.
// Polygon vertex indices count from `first`; an index at or past `count` is refused, so a
// damaged polygon can never read outside the model (the count is the node's vertex count,
// clipped to the model's vertex list by vertexView).
struct VertexView {
    const formats::Vertex* first = nullptr;
    std::size_t count = 0;

    bool valid(std::size_t index) const { return first != nullptr && index < count; }
    const Vec3& position(std::size_t index) const { return first[index].position; }
};

// The vertices of node `node` of `model` (empty for a node outside the model).
VertexView vertexView(const formats::ThreeDoModel& model, std::size_t node);

// Even-odd test of the point (pu, pv) against the polygon projected on axes u and v
// (0 = X, 1 = Y, 2 = Z). The edges of largest u and smallest v count as inside, those of
// smallest u and largest v as outside. False for fewer than one vertex, an axis above 2 or
// a vertex index outside the view.
bool pointInPolygon(const VertexView& vertices, const std::uint16_t* indices, int count, int u, int v, float pu,
                    float pv);

// The two projection axes for a polygon of normal n: its largest component's axis is
// dropped (X only when |nx| >= |ny| and |nx| >= |nz|, Z only when |nz| is strictly the
// largest, Y otherwise).
std::array<int, 2> projectionAxes(const Vec3& n);

// Whether the ray from origin along direction enters the axis-aligned box, with the entry
// point (the origin itself when it lies inside). Lenient on axes where the origin is
// inside the box: it only decides whether a node's polygons need examining.
bool clipLineToBounds(const Vec3& boxMin, const Vec3& boxMax, const Vec3& origin, const Vec3& direction, Vec3& hit);

}  // namespace velmora::game::collision
