/*
 * Implements the stateless vector, matrix, ray, segment, plane and polygon helpers declared in the
 * header. Each public function reads only its arguments and writes only its outputs. Arithmetic
 * that stores a result widens its float inputs to double, multiplies and sums there, and rounds
 * once with roundToFloat. Thresholds such as kTiny are compared with those rounded floats. Many
 * conditions are written as !(x > limit) so that a NaN takes the same branch as a too-small value.
 * The file-local dot, minus, along, length and projection feed every public helper, so changing
 * their rounding changes every result.
 */
#include "game/characters/collision_geometry.h"

#include <cmath>

#include "core/float_rounding.h"

namespace velmora::game::collision {

namespace {

// Compared against rounded squared lengths, determinants and components. Where a test reads !(x >
// kTiny), a value exactly equal to it counts as degenerate.
constexpr float kTiny = 0.0001f;

// a . b summed in double, rounded once.
float dot(const Vec3& a, const Vec3& b) {
    // The three products and their sum stay in double and only the total is rounded, as the
    // header's one-rounding-per-stored-result rule requires.
    return roundToFloat(static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                        static_cast<double>(a[2]) * b[2]);
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// a + t * b per component, the product in double, rounded once.
Vec3 along(const Vec3& a, float t, const Vec3& b) {
    return {roundToFloat(a[0] + static_cast<double>(t) * b[0]), roundToFloat(a[1] + static_cast<double>(t) * b[1]),
            roundToFloat(a[2] + static_cast<double>(t) * b[2])};
}

// Rounds twice: once for the squared length inside dot and once for the square root. For (3, 4, 0)
// both steps are exact and the result is 5.
float length(const Vec3& v) { return roundToFloat(std::sqrt(static_cast<double>(dot(v, v)))); }

// The projection parameter of p on a-b, 0 for a segment of squared length 0.0001 or less.
float projection(const Vec3& p, const Vec3& a, const Vec3& d) {
    const float dd = dot(d, d);
    // dd is the squared length of d; the negated test also sends a NaN length to the 0 result.
    if (!(dd > kTiny)) return 0.0f;
    // Unclamped: p = (12, 0, 0) on a = (0, 0, 0), d = (10, 0, 0) gives 120 / 100 = 1.2.
    return roundToFloat(static_cast<double>(dot(minus(p, a), d)) / dd);
}

float axisValue(const Vec3& v, int axis) { return v[static_cast<std::size_t>(axis)]; }

}  // namespace

// Row vector times matrix: v = (1, 0, 0) yields row 0, (m[0], m[1], m[2]). This is how node-local
// vectors are carried into the world.
Vec3 transformVector(const Vec3& v, const Mat3& m) {
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    return {roundToFloat(x * m[0] + y * m[3] + z * m[6]), roundToFloat(x * m[1] + y * m[4] + z * m[7]),
            roundToFloat(x * m[2] + y * m[5] + z * m[8])};
}

// Matrix times column vector: v = (1, 0, 0) yields column 0, (m[0], m[3], m[6]). This is
// transformVector with the matrix transposed, so for an orthonormal rotation the two undo each
// other.
Vec3 rotateVector(const Vec3& v, const Mat3& m) {
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    return {roundToFloat(m[0] * x + m[1] * y + m[2] * z), roundToFloat(m[3] * x + m[4] * y + m[5] * z),
            roundToFloat(m[6] * x + m[7] * y + m[8] * z)};
}

Mat3 multiplyMatrix(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t col = 0; col < 3; ++col) {
            // Row `row` of a dotted with column `col` of b, in double and rounded once, so
            // multiplying two identity matrices gives exactly the identity.
            r[3 * row + col] = roundToFloat(static_cast<double>(a[3 * row]) * b[col] +
                                            static_cast<double>(a[3 * row + 1]) * b[3 + col] +
                                            static_cast<double>(a[3 * row + 2]) * b[6 + col]);
        }
    }
    return r;
}

bool intersectRaySphere(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radius, float& nearDistance,
                        float& farDistance) {
    // With w = origin - centre and b = w . direction, disc is r^2 - |w|^2 + b^2. Example: origin
    // (0,0,0), direction (0,1,0), centre (0,5,0), radius 2 gives b = -5 and disc = 4, so near = 5
    // - 2 = 3 and far = 5 + 2 = 7.
    const Vec3 w = minus(origin, centre);
    const float b = dot(w, direction);
    const float disc = roundToFloat(static_cast<double>(radius) * radius - static_cast<double>(dot(w, w)) +
                                    static_cast<double>(b) * b);
    // A tangent ray (disc exactly 0) still counts, with near equal to far; a NaN disc is a miss.
    if (!(disc >= 0.0f)) return false;
    const double root = std::sqrt(static_cast<double>(disc));
    nearDistance = roundToFloat(-static_cast<double>(b) - root);
    farDistance = roundToFloat(root - static_cast<double>(b));
    return true;
}

int segmentParam(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 d = minus(b, a);
    const float dd = dot(d, d);
    if (!(dd > kTiny)) return 0;
    // Example: a = (0,0,0), b = (10,0,0), p = (12,0,0) gives t = 120 / 100 = 1.2, so 1 is
    // returned. A NaN t fails both comparisons and reaches the final 0.
    const float t = roundToFloat(static_cast<double>(dot(minus(p, a), d)) / dd);
    if (t < 0.0f) return -1;
    if (t > 1.0f) return 1;
    return 0;  // inside, or undefined
}

bool pointNearSegment(const Vec3& p, const Vec3& a, const Vec3& b, float r, float& t) {
    const Vec3 d = minus(b, a);
    t = projection(p, a, d);
    // The negated range test also rejects a NaN parameter; t keeps its unclamped value either way.
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    const Vec3 offset = minus(p, along(a, t, d));
    // Squared distances are compared, so no square root is taken; r^2 is rounded once, like the
    // other side.
    return dot(offset, offset) <= roundToFloat(static_cast<double>(r) * r);
}

bool buildSphereSweptSegment(const Vec3& n, const Vec3& a, const Vec3& b, float r, std::array<Vec3, 2>& ends) {
    const Vec3 d = minus(b, a);
    const float dd = dot(d, d);
    // across is n with its part along d removed. Example: a = (0,0,0), b = (0,10,0), n = (3,4,0),
    // r = 2 gives t = 40 / 100 = 0.4, across = (3,0,0), size 3, offset (2,0,0), and ends (2,0,0)
    // and (2,10,0).
    const float t = dd > kTiny ? roundToFloat(static_cast<double>(dot(d, n)) / dd) : 0.0f;
    const Vec3 across = along(n, -t, d);
    const float size = length(across);
    Vec3 offset{0.0f, 0.0f, 0.0f};
    // An across part of length 0.0001 or less (n parallel to the segment, or zero) leaves the
    // offset zero and returns false.
    const bool shifted = size > kTiny;
    if (shifted) {
        for (std::size_t k = 0; k < 3; ++k) offset[k] = roundToFloat(static_cast<double>(r) * across[k] / size);
    }
    ends[0] = {a[0] + offset[0], a[1] + offset[1], a[2] + offset[2]};
    ends[1] = {b[0] + offset[0], b[1] + offset[1], b[2] + offset[2]};
    return shifted;
}

bool segmentSphereIntersection(const Vec3& p, const Vec3& v, const Vec3& a, const Vec3& b, float r, float& t0,
                               float& t1) {
    // c is the horizontal length of v, and n is the unit horizontal direction opposite the ray, so
    // n . v = -c. The t below is therefore the ray parameter where the ray crosses the vertical
    // plane through a that is square to its horizontal heading.
    const float c = roundToFloat(std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[2]) * v[2]));
    if (!(c > kTiny)) return false;
    const Vec3 n{-v[0] / c, 0.0f, -v[2] / c};
    const float t = roundToFloat((static_cast<double>(dot(n, p)) - dot(n, a)) / c);
    const Vec3 q = along(p, t, v);
    const Vec3 d = minus(b, a);
    const float s = projection(q, a, d);
    const Vec3 offset = minus(q, along(a, s, d));
    // q is that crossing point, and e is r^2 minus its squared distance from the infinite line
    // a-b; s is not clamped.
    const float e = roundToFloat(static_cast<double>(r) * r - dot(offset, offset));
    if (!(e >= 0.0f)) return false;
    const double slope = static_cast<double>(v[1]) / c;
    // The half-width sqrt(e) is scaled by sqrt(1 + (vy/c)^2). Example: p = (0,0,-10), v = (0,0,1),
    // a = (0,0,0), b = (0,10,0), r = 2 give c = 1, t = 10, q = a, e = 4 and h = 2, so the result
    // is [8, 12].
    const float h = roundToFloat(std::sqrt(slope * slope + 1.0) * std::sqrt(static_cast<double>(e)));
    t0 = t - h;
    t1 = t + h;
    return true;
}

bool planeIntersection(const Plane& first, const Plane& second, Vec3& direction, Vec3& point) {
    const double a1 = first[0], b1 = first[1], c1 = first[2], d1 = first[3];
    const double a2 = second[0], b2 = second[1], c2 = second[2], d2 = second[3];
    // direction is the cross product of the two normals. The point is solved in the coordinate
    // plane that the line crosses most steeply, the one whose direction component has the largest
    // square.
    direction = {roundToFloat(b1 * c2 - c1 * b2), roundToFloat(c1 * a2 - a1 * c2), roundToFloat(a1 * b2 - b1 * a2)};
    const float sx = roundToFloat(static_cast<double>(direction[0]) * direction[0]);
    const float sy = roundToFloat(static_cast<double>(direction[1]) * direction[1]);
    const float sz = roundToFloat(static_cast<double>(direction[2]) * direction[2]);
    // Example: planes x = 1 (1,0,0,-1) and y = 2 (0,1,0,-2) give direction (0,0,1). So z = 0, det
    // = 1, and point = (0*-2 - 1*-1, 0*-1 - 1*-2, 0) = (1, 2, 0). On a tie with X or Y this Z
    // branch is not taken.
    if (sz > sx && sz > sy && sz > kTiny) {
        // z = 0: a x + b y = -d in both planes; the determinant is the direction's Z.
        const double det = direction[2];
        point = {roundToFloat((b1 * d2 - b2 * d1) / det), roundToFloat((a2 * d1 - a1 * d2) / det), 0.0f};
    } else if (sy <= sx || sy <= kTiny) {
        if (sx <= kTiny) return false;
        // x = 0: b y + c z = -d; the determinant is the direction's X.
        const double det = direction[0];
        point = {0.0f, roundToFloat((c1 * d2 - c2 * d1) / det), roundToFloat((b2 * d1 - b1 * d2) / det)};
    } else {
        // y = 0: a x + c z = -d; the determinant is minus the direction's Y.
        const double det = -static_cast<double>(direction[1]);
        point = {roundToFloat((c1 * d2 - c2 * d1) / det), 0.0f, roundToFloat((a2 * d1 - a1 * d2) / det)};
    }
    // size is positive here because the chosen component's square exceeded kTiny.
    const float size = length(direction);
    for (float& component : direction) component /= size;
    return true;
}

int lineIntersection(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, Vec3& point, float& t, float& s) {
    const auto negligible = [](const Vec3& d) {
        return std::fabs(d[0]) < kTiny && std::fabs(d[1]) < kTiny && std::fabs(d[2]) < kTiny;
    };
    if (negligible(d1) || negligible(d2)) return 0;
    const float m = dot(d2, d2);
    const float o = dot(d1, d2);
    // den = |d1|^2 |d2|^2 - (d1 . d2)^2, which vanishes for parallel lines. With w = p1 - p2, tt
    // and s solve the two closest-approach conditions.
    const float den = roundToFloat(static_cast<double>(dot(d1, d1)) * m - static_cast<double>(o) * o);
    if (!(std::fabs(den) >= kTiny)) return 0;
    const Vec3 w = minus(p1, p2);
    const float g = dot(w, d2);
    const float tt = roundToFloat((static_cast<double>(o) * g - static_cast<double>(dot(w, d1)) * m) / den);
    point = along(p1, tt, d1);
    t = tt;
    s = roundToFloat((static_cast<double>(o) * tt + g) / m);
    // The first line is read as the segment from p1 to p1 + d1. Example: p1 = (0,0,0), d1 =
    // (2,0,0), p2 = (1,-1,0), d2 = (0,1,0) give den = 4, tt = 0.5, point (1,0,0) and s = 1, so 1
    // is returned.
    return tt >= 0.0f && tt <= 1.0f ? 1 : 2;
}

bool clampDirection(std::uint32_t mask, bool high, const Vec3& in, Vec3& out) {
    // Only six bits of the chosen half are read. Example with kHorizontalOnly (0xc000c): the low
    // half gives bits 2 and 3, so in = (0.6, -0.8, 0) becomes (0.6, 0, 0) and is normalised to (1,
    // 0, 0).
    const std::uint32_t bits = (high ? mask >> 16 : mask) & 0x3Fu;
    out = in;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::uint32_t positive = 1u << (2 * axis);
        const std::uint32_t negative = positive << 1;
        // A zero component is left as it is, and each bit removes only the sign it names.
        if (((bits & positive) != 0 && out[axis] > 0.0f) || ((bits & negative) != 0 && out[axis] < 0.0f)) {
            out[axis] = 0.0f;
        }
    }
    const float size = length(out);
    // With mask 0 nothing is zeroed, so the call just normalises and fails only for an input of
    // length 0.01 or less.
    if (!(size > 0.01f)) {
        out = {0.0f, 0.0f, 0.0f};
        return false;
    }
    for (float& component : out) component /= size;
    return true;
}

VertexView vertexView(const formats::ThreeDoModel& model, std::size_t node) {
    if (node >= model.nodes.size()) return {};
    const formats::Node& n = model.nodes[node];
    const std::size_t total = model.vertices.size();
    // A count that runs past the list is cut to what remains. For example, 100 vertices,
    // firstVertex 95 and vertexCount 10 give count 5.
    if (n.firstVertex >= total) return {};
    const std::size_t available = total - n.firstVertex;
    return {model.vertices.data() + n.firstVertex, n.vertexCount < available ? n.vertexCount : available};
}

bool pointInPolygon(const VertexView& vertices, const std::uint16_t* indices, int count, int u, int v, float pu,
                    float pv) {
    // Every index is checked before any vertex is read, so one bad index refuses the whole polygon
    // rather than skipping an edge.
    if (count < 1 || indices == nullptr || u < 0 || u > 2 || v < 0 || v > 2) return false;
    for (int i = 0; i < count; ++i) {
        if (!vertices.valid(indices[i])) return false;
    }
    bool inside = false;
    const Vec3* previous = &vertices.position(indices[count - 1]);
    for (int i = 0; i < count; ++i) {
        const Vec3* current = &vertices.position(indices[i]);
        const float u1 = axisValue(*previous, u);
        const float u2 = axisValue(*current, u);
        // The half-open test (only one end below pu) keeps a vertex lying exactly at pu from
        // toggling the count twice.
        if ((u2 < pu) != (u1 < pu)) {
            const Vec3& low = u1 < u2 ? *previous : *current;
            const Vec3& high = u1 < u2 ? *current : *previous;
            const float ul = axisValue(low, u);
            const float vl = axisValue(low, v);
            const float uh = axisValue(high, u);
            const float vh = axisValue(high, v);
            const float left = roundToFloat(static_cast<double>(pv - vl) * (uh - ul));
            const float right = roundToFloat(static_cast<double>(pu - ul) * (vh - vl));
            // The edge is ordered so that uh > ul. left < right then means pv lies below the
            // edge's v at pu, so the count is of edges beyond the point toward larger v.
            if (left < right) inside = !inside;
        }
        previous = current;
    }
    return inside;
}

std::array<int, 2> projectionAxes(const Vec3& n) {
    const float ax = std::fabs(n[0]);
    const float ay = std::fabs(n[1]);
    const float az = std::fabs(n[2]);
    // A floor normal (0,-1,0) passes neither test, so it projects on X and Z. When |nx| and |nz|
    // are equal and largest, X is dropped.
    if (ax >= ay && ax >= az) return {1, 2};
    if (az > ax && az > ay) return {0, 1};
    return {0, 2};
}

bool clipLineToBounds(const Vec3& boxMin, const Vec3& boxMax, const Vec3& origin, const Vec3& direction, Vec3& hit) {
    enum Side { kInside, kBelow, kAbove };
    std::array<Side, 3> side{};
    Vec3 candidate{};
    bool inside = true;
    // side records, per axis, whether the origin is below, above or within the box. candidate
    // holds the face plane the ray would have to cross on that axis.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (origin[axis] < boxMin[axis]) {
            side[axis] = kBelow;
            candidate[axis] = boxMin[axis];
            inside = false;
        } else if (origin[axis] > boxMax[axis]) {
            side[axis] = kAbove;
            candidate[axis] = boxMax[axis];
            inside = false;
        } else {
            side[axis] = kInside;
        }
    }
    if (inside) {
        hit = origin;
        return true;
    }
    // distance stays -1 where the origin is inside or the direction component is zero. Such an
    // axis is chosen only when all three are -1, and that case fails below.
    Vec3 distance{-1.0f, -1.0f, -1.0f};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (side[axis] != kInside && direction[axis] != 0.0f) {
            distance[axis] = (candidate[axis] - origin[axis]) / direction[axis];
        }
    }
    // The entry plane is the farthest candidate plane along the ray; distances are in units of
    // direction, which is not normalised here.
    std::size_t chosen = 0;
    for (std::size_t axis = 1; axis < 3; ++axis) {
        if (distance[axis] > distance[chosen]) chosen = axis;
    }
    // A largest distance below zero means the ray points away from the box.
    if (!(distance[chosen] >= 0.0f)) return false;
    bool entered = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (axis == chosen) {
            hit[axis] = candidate[axis];
            continue;
        }
        hit[axis] = roundToFloat(origin[axis] + static_cast<double>(distance[chosen]) * direction[axis]);
        // On the other axes, one the origin lay below fails only when the entry point is past that
        // axis's maximum, and one it lay above only when the point is under the minimum. An axis
        // the origin was inside is not checked.
        if ((side[axis] == kBelow && hit[axis] > boxMax[axis]) || (side[axis] == kAbove && hit[axis] < boxMin[axis])) {
            entered = false;
        }
    }
    return entered;
}

}  // namespace velmora::game::collision
