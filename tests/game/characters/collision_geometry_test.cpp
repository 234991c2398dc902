#include "game/characters/collision_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora::game::collision {
namespace {

// A turn by 30 degrees about Y (rows), not symmetric, so the two vector products differ.
const Mat3 kTurn{0.8660254f, 0.0f, -0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.8660254f};

TEST(CollisionGeometryTest, VectorAndMatrixProducts) {
    const Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_EQ(transformVector({1, 1, 2}, m), (Vec3{19, 23, 29}));  // v * m
    EXPECT_EQ(rotateVector({1, 1, 2}, m), (Vec3{9, 21, 35}));      // m * v
    EXPECT_EQ(multiplyMatrix(m, {1, 0, 0, 0, 0, 1, 0, 1, 0}), (Mat3{1, 3, 2, 4, 6, 5, 7, 10, 8}));

    // Node-local and back: world = transformVector(rotateVector(world, R), R) for a rotation.
    const Vec3 world{12.5f, -3.0f, 40.0f};
    const Vec3 back = transformVector(rotateVector(world, kTurn), kTurn);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], world[k], 1e-4f);

    // The sum is taken in double and rounded once: 1e8 + 1 - 1e8 stays 1 in double, while a
    // float sum would lose the 1.
    EXPECT_EQ(transformVector({1e8f, 1.0f, -1e8f}, {1, 0, 0, 1, 0, 0, 1, 0, 0})[0], 1.0f);
}

TEST(CollisionGeometryTest, RaySphere) {
    float nearD = 99.0f;
    float farD = 99.0f;
    // From inside: entry behind the origin, exit ahead.
    ASSERT_TRUE(intersectRaySphere({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 3.0f, nearD, farD));
    EXPECT_FLOAT_EQ(nearD, -2.0f);
    EXPECT_FLOAT_EQ(farD, 4.0f);
    ASSERT_TRUE(intersectRaySphere({-10, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2.0f, nearD, farD));
    EXPECT_FLOAT_EQ(nearD, 8.0f);
    EXPECT_FLOAT_EQ(farD, 12.0f);
    // A miss leaves both outputs as they were.
    nearD = farD = 99.0f;
    EXPECT_FALSE(intersectRaySphere({-10, 5, 0}, {1, 0, 0}, {0, 0, 0}, 2.0f, nearD, farD));
    EXPECT_EQ(nearD, 99.0f);
    EXPECT_EQ(farD, 99.0f);
}

TEST(CollisionGeometryTest, SegmentParamAndPointNearSegment) {
    const Vec3 a{0, 0, 0};
    const Vec3 b{10, 0, 0};
    const Vec3 shortEnd{0.01f, 0, 0};  // squared length 0.0001: degenerate
    const struct {
        Vec3 p;
        Vec3 end;
        int side;
    } cases[] = {
        {{-1, 0, 0}, b, -1}, {{0, 5, 0}, b, 0},  {{10, 5, 0}, b, 0},  {{5, 0, 0}, b, 0},
        {{11, 0, 0}, b, 1},  {{-5, 0, 0}, shortEnd, 0}, {{5, 0, 0}, shortEnd, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(segmentParam(c.p, a, c.end), c.side) << c.p[0] << " " << c.p[1];

    float t = -7.0f;
    EXPECT_TRUE(pointNearSegment({4, 2, 0}, a, b, 2.0f, t));
    EXPECT_FLOAT_EQ(t, 0.4f);
    EXPECT_FALSE(pointNearSegment({4, 2.5f, 0}, a, b, 2.0f, t));
    // Past the end: false, yet t is written.
    EXPECT_FALSE(pointNearSegment({15, 0, 0}, a, b, 20.0f, t));
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_TRUE(pointNearSegment({1, 1, 0}, a, shortEnd, 2.0f, t));
    EXPECT_EQ(t, 0.0f);
}

TEST(CollisionGeometryTest, SweptSegmentShiftsAcrossOnly) {
    std::array<Vec3, 2> ends{};
    // n parallel to the segment: no shift, false, the ends unshifted.
    EXPECT_FALSE(buildSphereSweptSegment({1, 0, 0}, {0, 0, 0}, {10, 0, 0}, 3.0f, ends));
    EXPECT_EQ(ends[0], (Vec3{0, 0, 0}));
    EXPECT_EQ(ends[1], (Vec3{10, 0, 0}));
    // Only the part of n across the segment counts, scaled to r.
    EXPECT_TRUE(buildSphereSweptSegment({2, 0, 1}, {0, 0, 0}, {8, 0, 0}, 3.0f, ends));
    EXPECT_EQ(ends[0], (Vec3{0, 0, 3}));
    EXPECT_EQ(ends[1], (Vec3{8, 0, 3}));
}

TEST(CollisionGeometryTest, RayPastAVerticalLine) {
    float t0 = 0.0f;
    float t1 = 0.0f;
    // A horizontal ray along X passes a vertical line at the origin within 2 from t 8 to 12.
    ASSERT_TRUE(segmentSphereIntersection({-10, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, -10, 0}, 2.0f, t0, t1));
    EXPECT_FLOAT_EQ(t0, 8.0f);
    EXPECT_FLOAT_EQ(t1, 12.0f);
    // A ray climbing at 45 degrees has a stretch longer by sqrt(2).
    ASSERT_TRUE(segmentSphereIntersection({-10, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, -10, 0}, 2.0f, t0, t1));
    EXPECT_FLOAT_EQ(t0, 10.0f - 2.0f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(t1, 10.0f + 2.0f * std::sqrt(2.0f));
    t0 = t1 = 42.0f;
    EXPECT_FALSE(segmentSphereIntersection({-10, 0, 0}, {1, 0, 0}, {0, 0, 5}, {0, -10, 5}, 2.0f, t0, t1));
    EXPECT_FALSE(segmentSphereIntersection({0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, -10, 0}, 2.0f, t0, t1));
    EXPECT_EQ(t0, 42.0f);
}

TEST(CollisionGeometryTest, PlaneIntersectionPicksTheZeroCoordinate) {
    const struct {
        Plane first;
        Plane second;
        Vec3 direction;
        Vec3 point;
    } cases[] = {
        {{0, 1, 0, 0}, {1, 0, 0, -2}, {0, 0, -1}, {2, 0, 0}},    // along Z: z set to 0
        {{0, 1, 0, -3}, {0, 0, 1, 1}, {1, 0, 0}, {0, 3, -1}},    // along X: x set to 0
        {{1, 0, 0, -1}, {0, 0, 1, -2}, {0, -1, 0}, {1, 0, 2}},   // along Y: y set to 0
        // Ties: Z only when strictly the largest; X when Y is not larger than X.
        {{0, 1, 0, -3}, {1, 0, -1, 2}, {-0.70710677f, 0, -0.70710677f}, {0, 3, 2}},  // X = Z: x set to 0
        {{0, 0, 1, -2}, {1, -1, 0, 3}, {0.70710677f, 0.70710677f, 0}, {0, 3, 2}},    // X = Y: x set to 0
        {{1, 0, 0, -4}, {0, 1, -1, 1}, {0, 0.70710677f, 0.70710677f}, {4, 0, 1}},    // Y = Z: y set to 0
    };
    for (const auto& c : cases) {
        Vec3 direction{};
        Vec3 point{9, 9, 9};
        ASSERT_TRUE(planeIntersection(c.first, c.second, direction, point));
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(point, c.point);
    }
    // Parallel planes: false, the (zero) cross product written, the point untouched.
    Vec3 direction{5, 5, 5};
    Vec3 point{9, 9, 9};
    EXPECT_FALSE(planeIntersection({0, 2, 0, 1}, {0, 1, 0, 4}, direction, point));
    EXPECT_EQ(direction, (Vec3{0, 0, 0}));
    EXPECT_EQ(point, (Vec3{9, 9, 9}));
    // A found direction comes back unit length.
    ASSERT_TRUE(planeIntersection({0, 3, 0, 0}, {0, 0, 4, 0}, direction, point));
    EXPECT_EQ(direction, (Vec3{1, 0, 0}));
}

TEST(CollisionGeometryTest, LineIntersection) {
    Vec3 point{7, 7, 7};
    float t = 7.0f;
    float s = 7.0f;
    EXPECT_EQ(lineIntersection({0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0, 1, 0}, point, t, s), 1);
    EXPECT_EQ(point, (Vec3{0.5f, 0, 0}));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_EQ(lineIntersection({0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {0, 1, 0}, point, t, s), 2);
    EXPECT_FLOAT_EQ(t, 3.0f);
    // The end of the first segment is still inside it.
    EXPECT_EQ(lineIntersection({0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, 1, 0}, point, t, s), 1);
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(point, (Vec3{1, 0, 0}));

    // Parallel lines and negligible directions: 0, nothing written.
    point = {7, 7, 7};
    t = s = 7.0f;
    EXPECT_EQ(lineIntersection({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, point, t, s), 0);
    EXPECT_EQ(lineIntersection({0, 0, 0}, {0.00005f, 0, 0}, {0, 1, 0}, {0, 1, 0}, point, t, s), 0);
    EXPECT_EQ(point, (Vec3{7, 7, 7}));
    EXPECT_EQ(t, 7.0f);
    EXPECT_EQ(s, 7.0f);
}

TEST(CollisionGeometryTest, ClampDirection) {
    const struct {
        std::uint32_t mask;
        bool high;
        Vec3 in;
        bool ok;
        Vec3 out;
    } cases[] = {
        {kHorizontalOnly, false, {0, -1, 0}, false, {0, 0, 0}},
        {kHorizontalOnly, false, {3, 1, 4}, true, {0.6f, 0, 0.8f}},
        {kHorizontalOnly, true, {3, -1, 4}, true, {0.6f, 0, 0.8f}},
        {0x1, false, {2, 0, 0}, false, {0, 0, 0}},    // positive X zeroed
        {0x1, false, {-2, 0, 0}, true, {-1, 0, 0}},   // negative X kept
        {0x1, true, {2, 0, 0}, true, {1, 0, 0}},      // the high half has no bit 0
        {0x20000, true, {-2, 0, 0}, false, {0, 0, 0}},
        {0x10, false, {0, 0, 5}, false, {0, 0, 0}},
        {0x0, false, {0.005f, 0, 0.005f}, false, {0, 0, 0}},  // too short
        {0x0, false, {0.01f, 0, 0}, false, {0, 0, 0}},        // 0.01 long: not above the limit
        {0x0, false, {0, 0, -0.015625f}, true, {0, 0, -1}},   // a little above it
    };
    for (const auto& c : cases) {
        Vec3 out{9, 9, 9};
        EXPECT_EQ(clampDirection(c.mask, c.high, c.in, out), c.ok) << std::hex << c.mask;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out[k], c.out[k]) << std::hex << c.mask;
    }
}

TEST(CollisionGeometryTest, PointInPolygonCountsHalfTheEdges) {
    // The square [0, 10] x [0, 10] on axes X and Z, both windings.
    std::vector<formats::Vertex> vertices(4);
    vertices[0].position = {0, 0, 0};
    vertices[1].position = {10, 0, 0};
    vertices[2].position = {10, 0, 10};
    vertices[3].position = {0, 0, 10};
    const VertexView view{vertices.data(), vertices.size()};
    const std::uint16_t forward[] = {0, 1, 2, 3};
    const std::uint16_t backward[] = {3, 2, 1, 0};
    const struct {
        float pu;
        float pv;
        bool inside;
    } cases[] = {
        {5, 5, true},   {10, 5, true},  {5, 0, true},     // largest u, smallest v: inside
        {0, 5, false},  {5, 10, false},                   // smallest u, largest v: outside
        {11, 5, false}, {5, -1, false}, {-0.5f, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointInPolygon(view, forward, 4, 0, 2, c.pu, c.pv), c.inside) << c.pu << "," << c.pv;
        EXPECT_EQ(pointInPolygon(view, backward, 4, 0, 2, c.pu, c.pv), c.inside) << c.pu << "," << c.pv;
    }
    EXPECT_FALSE(pointInPolygon(view, forward, 0, 0, 2, 5, 5));
    EXPECT_FALSE(pointInPolygon(view, forward, 4, 0, 3, 5, 5));
    // A damaged polygon naming a vertex past the node's run is refused, not read.
    const std::uint16_t damaged[] = {0, 1, 9, 3};
    EXPECT_FALSE(pointInPolygon(view, damaged, 4, 0, 2, 5, 5));
    EXPECT_FALSE(pointInPolygon(VertexView{}, forward, 4, 0, 2, 5, 5));
}

TEST(CollisionGeometryTest, ProjectionAxesAndVertexView) {
    EXPECT_EQ(projectionAxes({0, -1, 0}), (std::array<int, 2>{0, 2}));
    EXPECT_EQ(projectionAxes({1, 0, 0}), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(projectionAxes({0, 0, -1}), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(projectionAxes({1, 1, 1}), (std::array<int, 2>{1, 2}));   // ties go to X
    EXPECT_EQ(projectionAxes({0, 1, 1}), (std::array<int, 2>{0, 2}));   // then to Y
    EXPECT_EQ(projectionAxes({0.5f, 0, 0.6f}), (std::array<int, 2>{0, 1}));

    formats::ThreeDoModel model;
    model.vertices.resize(5);
    model.nodes.resize(3);
    model.nodes[0].firstVertex = 1;
    model.nodes[0].vertexCount = 2;
    model.nodes[1].firstVertex = 3;
    model.nodes[1].vertexCount = 10;  // runs past the list: clipped
    model.nodes[2].firstVertex = 9;
    model.nodes[2].vertexCount = 1;
    EXPECT_EQ(vertexView(model, 0).first, &model.vertices[1]);
    EXPECT_EQ(vertexView(model, 0).count, 2u);
    EXPECT_EQ(vertexView(model, 1).count, 2u);
    EXPECT_EQ(vertexView(model, 2).count, 0u);
    EXPECT_EQ(vertexView(model, 3).first, nullptr);
}

TEST(CollisionGeometryTest, ClipLineToBounds) {
    const Vec3 lo{0, 0, 0};
    const Vec3 hi{10, 10, 10};
    const struct {
        Vec3 origin;
        Vec3 direction;
        bool hit;
        Vec3 at;
    } cases[] = {
        {{5, 5, 5}, {1, 0, 0}, true, {5, 5, 5}},       // inside: the origin
        {{-5, 5, 5}, {1, 0, 0}, true, {0, 5, 5}},      // through the X minimum face
        {{5, 20, 5}, {0, -1, 0}, true, {5, 10, 5}},    // from above the Y maximum
        {{-5, 5, 5}, {-1, 0, 0}, false, {}},           // pointing away
        {{-5, -5, 5}, {1, 0.1f, 0}, false, {}},        // passes below the box
        {{-5, 5, 5}, {0, 1, 0}, false, {}},            // parallel to the face it is outside of
        // Equal plane distances keep the earlier axis: X takes its face exactly, Y is
        // origin + distance x direction with the distance rounded to a float.
        {{-1, -1, 5}, {3, 3, 0}, true, {0, static_cast<float>(-1.0 + static_cast<double>(1.0f / 3.0f) * 3.0), 5}},
        {{5, -1, -1}, {0, 3, 3}, true, {5, 0, static_cast<float>(-1.0 + static_cast<double>(1.0f / 3.0f) * 3.0)}},
    };
    for (const auto& c : cases) {
        Vec3 hit{};
        EXPECT_EQ(clipLineToBounds(lo, hi, c.origin, c.direction, hit), c.hit) << c.origin[0] << " " << c.origin[1];
        if (c.hit) EXPECT_EQ(hit, c.at);
    }
}

}  // namespace
}  // namespace velmora::game::collision
