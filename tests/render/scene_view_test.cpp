/*
 * Checks how a scene view is set up for projection, against worked values: the screen scales from
 * the field of view, the fixed-point depth limits, the direction matrix, the camera transform, and
 * the frustum planes with their sphere test. Each test builds a view with viewOf and passes it to
 * setupCameraProjection. Where planes are needed, the same view and its projection go to
 * computeFrustum, and the planes then go to outsideFrustum.
 */
#include "render/scene_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora::render {
namespace {

// Builds a view at the origin looking 100 units down +z, with fixed depth and fog distances. Only
// the size, field of view and keep4By3 flag vary, so each test changes just what it checks.
SceneView viewOf(std::uint16_t width, std::uint16_t height, float fov, std::uint8_t keep4By3 = 0) {
    SceneView view;
    view.eye = {0.0f, 0.0f, 0.0f};
    view.target = {0.0f, 0.0f, 100.0f};
    view.fieldOfView = fov;
    view.width = width;
    view.height = height;
    view.nearPlane = 2.0f;
    view.fogStart = 1968.5039f;
    view.fogEnd = 7480.315f;
    view.farPlane = 7874.0156f;
    view.keep4By3 = keep4By3;
    return view;
}

TEST(SceneViewTest, ScalesFollowTheFieldOfViewAndTheFourByThreeRule) {
    // An 80-degree field has a half-angle of 40 degrees, so a 320-pixel half-width gives 320 / tan
    // 40 ≈ 381.36, the value the last check pins down.
    const double t40 = std::tan(40.0 * 3.14159265358979323846 / 180.0);
    const struct {
        std::uint16_t width, height;
        float fov;
        std::uint8_t keep;
        double scaleX, scaleY, centreX, centreY;
    } cases[] = {
        {640, 480, 80.0f, 0, 320.0 / t40, 320.0 / t40, 320, 240},
        {640, 480, 80.0f, 1, 320.0 / t40, 320.0 / t40, 320, 240},  // already 4:3
        {1280, 480, 80.0f, 0, 640.0 / t40, 320.0 / t40, 640, 240},
        {1280, 480, 80.0f, 1, 320.0 / t40, 320.0 / t40, 640, 240},
        {1280, 480, 80.0f, 2, 640.0 / t40, 320.0 / t40, 640, 240},  // only 1 keeps square pixels
        {641, 481, 80.0f, 0, 320.0 / t40, 320.0 / t40, 320, 240},   // halves are integer halves
        {640, 480, 0.0f, 0, 320.0, 320.0, 320, 240},                // tan below 0.0001: the bases
        {640, 480, 360.0f, 0, 320.0, 320.0, 320, 240},
        {640, 480, -20.0f, 0, 320.0, 320.0, 320, 240},
    };
    // On 1280 x 480, keep4By3 equal to 1 makes the horizontal scale use 320, the half-width of a
    // 4:3 picture 480 high, so pixels stay square; any other flag value uses the full 640. Fields
    // of 0, 360 and -20 degrees give a half-angle tangent of zero or below, so both scales fall
    // back to the plain half-sizes.
    for (const auto& c : cases) {
        const Projection p = setupCameraProjection(viewOf(c.width, c.height, c.fov, c.keep));
        const auto label = ::testing::Message() << c.width << "x" << c.height << " fov " << c.fov << " keep "
                                                << int{c.keep};
        EXPECT_NEAR(p.scaleX, c.scaleX, 1e-3) << label;
        EXPECT_NEAR(p.scaleY, c.scaleY, 1e-3) << label;
        EXPECT_EQ(p.centreX, c.centreX) << label;
        EXPECT_EQ(p.centreY, c.centreY) << label;
    }
    EXPECT_NEAR(setupCameraProjection(viewOf(640, 480, 80.0f)).scaleX, 381.36, 0.01);
}

TEST(SceneViewTest, DepthLimitsBecomeFixedPointWithTheOutOfRangeValue) {
    SceneView view = viewOf(640, 480, 80.0f);
    // Depths are stored times 16384: the near plane 2 becomes 32768 and the far plane 7874.0156
    // becomes 129007872, while inverseNear is 1 / 2 and nearScaleX is scaleX times it.
    Projection p = setupCameraProjection(view);
    EXPECT_EQ(p.nearFixed, 32768);
    EXPECT_EQ(p.farFixed, 129007872);
    EXPECT_EQ(p.fogStartFixed, static_cast<std::int32_t>(1968.5039f * 16384.0));
    EXPECT_EQ(p.inverseNear, 0.5f);
    EXPECT_EQ(p.nearScaleX, 0.5f * p.scaleX);

    view.farPlane = 200000.0f;  // 3.3e9 in fixed point
    view.fogEnd = std::numeric_limits<float>::quiet_NaN();
    view.fogStart = -1.5f / 16384.0f;  // truncates toward zero
    // A value past the int32 range and NaN both become INT32_MIN; a small negative scales to -1.5
    // and becomes -1, not -2.
    p = setupCameraProjection(view);
    EXPECT_EQ(p.farFixed, INT32_MIN);
    EXPECT_EQ(p.fogEndFixed, INT32_MIN);
    EXPECT_EQ(p.fogStartFixed, -1);
}

// Compares row i of a row-major 3 x 3 matrix with the expected values, to within 1e-6.
void expectRow(const std::array<float, 9>& m, int i, std::array<float, 3> expected, const char* label) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[3 * i + j], expected[j], 1e-6) << label << " row " << i << " col " << j;
}

TEST(SceneViewTest, DirectionMatrixHandlesRollAndPitch) {
    // The length of the direction does not matter: the third column comes out normalised, as the
    // direction of length 1 here and the direction of length 5 below both show.
    const auto identity = buildDirectionMatrix(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(identity, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // A roll of 90 degrees turns the first two columns a quarter turn, while the direction column
    // stays (0, 0, 1).
    const auto rolled = buildDirectionMatrix(0.0f, 0.0f, 5.0f, 90.0f);
    expectRow(rolled, 0, {0, -1, 0}, "roll 90");
    expectRow(rolled, 1, {1, 0, 0}, "roll 90");
    expectRow(rolled, 2, {0, 0, 1}, "roll 90");

    // Direction (0, 1, 1) normalises to (0, 0.7071, 0.7071), so m[5], the y of the third column,
    // is sqrt(0.5).
    const auto up = buildDirectionMatrix(0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_GT(up[5], 0.0f);  // third column's y follows the direction upwards
    EXPECT_NEAR(up[5], std::sqrt(0.5), 1e-6);

    // A direction straight down is parallel to the vertical axis, so the usual frame cannot be
    // built from it. This checks that a valid frame is still chosen, with third column (0, -1, 0).
    const auto straightDown = buildDirectionMatrix(0.0f, -3.0f, 0.0f, 0.0f);
    expectRow(straightDown, 1, {0, 0, -1}, "down");
    expectRow(straightDown, 2, {0, 1, 0}, "down");
    EXPECT_NEAR(straightDown[5], -1.0f, 1e-6);

    // A zero direction has no length to divide by; the only rule here is that no element comes out
    // NaN.
    const auto zero = buildDirectionMatrix(0.0f, 0.0f, 0.0f, 0.0f);
    for (float v : zero) EXPECT_FALSE(std::isnan(v));
}

TEST(SceneViewTest, DirectionMatrixIsARotationWhoseThirdColumnIsTheDirection) {
    const float directions[][4] = {
        {1, 2, 3, 0}, {-4, 0.5f, 1, 30}, {0.2f, -1, -7, -75}, {-1, 0, 0, 180}, {3, -3, 0.001f, 12},
    };
    // For each direction the third column must equal the normalised direction, and the rows must
    // be orthonormal, with dot products summed in double. The cross of the first two columns,
    // dotted with the third, must be +1, which rules out a reflection.
    for (const auto& d : directions) {
        const auto m = buildDirectionMatrix(d[0], d[1], d[2], d[3]);
        const double length = std::sqrt(double{d[0]} * d[0] + double{d[1]} * d[1] + double{d[2]} * d[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[3 * i + 2], d[i] / length, 1e-6) << d[0] << "," << d[1] << "," << d[2];
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                double dot = 0;
                for (int k = 0; k < 3; ++k) dot += double{m[3 * a + k]} * m[3 * b + k];
                EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6);
            }
        }
        // Right-handed the game's way: right x up = forward.
        const double cx = m[3] * m[7] - m[6] * m[4];
        const double cy = m[6] * m[1] - m[0] * m[7];
        const double cz = m[0] * m[4] - m[3] * m[1];
        EXPECT_NEAR(cx * m[2] + cy * m[5] + cz * m[8], 1.0, 1e-6);
    }
}

TEST(SceneViewTest, ProjectionPutsTheTargetOnTheScreenCentre) {
    SceneView view = viewOf(640, 480, 80.0f);
    view.eye = {100.0f, 50.0f, -20.0f};
    view.target = {-300.0f, 80.0f, 400.0f};
    view.roll = 15.0f;
    const Projection p = setupCameraProjection(view);
    const auto& m = p.camera;
    double v[3];
    // The target goes through the camera matrix transposed (v_j sums target_i times m[3i + j])
    // plus the translation, and must land on the axis. Target minus eye is (-400, 30, 420), of
    // length sqrt(337300) ≈ 580.78, whatever the 15-degree roll.
    for (int j = 0; j < 3; ++j) {
        v[j] = double{view.target[0]} * m[j] + double{view.target[1]} * m[3 + j] + double{view.target[2]} * m[6 + j] +
               p.translation[j];
    }
    EXPECT_NEAR(v[0], 0.0, 1e-3);
    EXPECT_NEAR(v[1], 0.0, 1e-3);
    EXPECT_NEAR(v[2], std::sqrt(400.0 * 400.0 + 30.0 * 30.0 + 420.0 * 420.0), 1e-2);
    EXPECT_EQ(p.eye, view.eye);
}

TEST(SceneViewTest, FrustumPlanesPassThroughTheEyeAndRejectSpheresOutside) {
    SceneView view = viewOf(640, 480, 90.0f);  // scale 320: the sides are at 45 degrees
    view.eye = {10.0f, 20.0f, 30.0f};
    view.target = {10.0f, 20.0f, 130.0f};
    const Projection p = setupCameraProjection(view);
    // All four side planes must pass through the eye (10, 20, 30) with unit normals; no plane
    // limits the depth, so a sphere 20000 units ahead is still inside.
    const auto planes = computeFrustum(view, p);
    for (const Plane& plane : planes) {
        EXPECT_NEAR(plane.nx * 10.0 + plane.ny * 20.0 + plane.nz * 30.0 + plane.d, 0.0, 1e-3);
        EXPECT_NEAR(plane.nx * plane.nx + plane.ny * plane.ny + plane.nz * plane.nz, 1.0, 1e-5);
    }
    EXPECT_FALSE(outsideFrustum(planes, 10.0f, 20.0f, 500.0f, 0.0f));
    EXPECT_FALSE(outsideFrustum(planes, 10.0f, 20.0f, 20000.0f, 0.0f));  // no far plane here
    // Sideways and up or down, each side rejects, and a big enough sphere comes back in.
    const float offsets[][2] = {{-300, 0}, {300, 0}, {0, -300}, {0, 300}};
    // A sphere 300 units off to the side and 100 ahead lies (300 - 100) / sqrt 2 ≈ 141 outside the
    // 45-degree plane, between radii 10 and 200. Vertically the slope is 240 / 320 = 0.75, and the
    // distance is 0.8 * 300 - 0.6 * 100 = 180.
    for (const auto& o : offsets) {
        EXPECT_TRUE(outsideFrustum(planes, 10.0f + o[0], 20.0f + o[1], 130.0f, 10.0f)) << o[0] << "," << o[1];
        EXPECT_FALSE(outsideFrustum(planes, 10.0f + o[0], 20.0f + o[1], 130.0f, 200.0f)) << o[0] << "," << o[1];
    }
    // The -x side's normal points to -x of the view.
    EXPECT_LT(planes[0].nx, 0.0f);
    EXPECT_GT(planes[1].nx, 0.0f);

    view.farPlane = 0.0f;  // every corner at the eye: no plane can be made
    const auto none = computeFrustum(view, setupCameraProjection(view));
    // Planes that cannot be made come back all zero. A zero plane gives distance 0, which never
    // exceeds a radius of 0, so nothing is rejected.
    for (const Plane& plane : none) {
        EXPECT_EQ(plane.nx, 0.0f);
        EXPECT_EQ(plane.d, 0.0f);
    }
    EXPECT_FALSE(outsideFrustum(none, 1e6f, -1e6f, 0.0f, 0.0f));
}

TEST(SceneViewTest, SphereTestCountsTouchingAsInsideAndNotANumberAsOutside) {
    // Only the first plane is real. The signed distance nx x + ny y + nz z + d is positive
    // outside, so (15, 0, 0) lies 5 beyond x = 10, and a sphere is outside only when that distance
    // exceeds its radius. A NaN centre must count as outside even with a huge radius.
    const std::array<Plane, 4> planes{Plane{1, 0, 0, -10}, Plane{}, Plane{}, Plane{}};
    EXPECT_FALSE(outsideFrustum(planes, 15.0f, 0.0f, 0.0f, 5.0f));  // distance equals the radius
    EXPECT_TRUE(outsideFrustum(planes, 15.0f, 0.0f, 0.0f, 4.99f));
    EXPECT_FALSE(outsideFrustum(planes, -1e9f, 7.0f, 7.0f, 0.0f));
    EXPECT_TRUE(outsideFrustum(planes, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1e30f));
}

}  // namespace
}  // namespace velmora::render
