#include "render/scene_view.h"

#include <cmath>

#include "core/float_rounding.h"
#include "render/float_to_int.h"

namespace velmora::render {
namespace {

constexpr double kPi = 3.14159265358979323846;

// acos of a quotient that rounding may push a hair outside [-1, 1].
double clampedAcos(double value) {
    if (value > 1.0) value = 1.0;
    if (value < -1.0) value = -1.0;
    return std::acos(value);
}

std::int32_t toFixed(float value) { return truncToI32(static_cast<double>(value) * 16384.0); }

}  // namespace

std::array<float, 9> buildDirectionMatrix(float dx, float dy, float dz, float rollDegrees) {
    // The angles and the products are taken in double and the matrix stored in single
    // precision (inferred, not specified: the game gives only the closed form).
    const double x = dx;
    const double y = dy;
    const double z = dz;
    const double h = std::sqrt(x * x + z * z);
    double yaw = 0.0;
    if (h >= 0.00001) {
        yaw = clampedAcos(z / h);
        if (x < 0.0) yaw = -yaw;
    }
    const double cy = std::cos(yaw);
    const double sy = std::sin(yaw);
    const double f = cy * z + sy * x;
    const double s = cy * x - sy * z;
    const double length = std::sqrt(y * y + s * s + f * f);
    // A zero direction leaves the pitch undefined; it is taken as level.
    double pitch = 0.0;
    if (length > 0.0) {
        pitch = clampedAcos(f / length);
        if (y > 0.0) pitch = -pitch;
    }
    const double sp = std::sin(pitch);
    const double cp = std::cos(pitch);
    const double r = static_cast<double>(rollDegrees) * kPi / 180.0;
    const double sr = std::sin(r);
    const double cr = std::cos(r);
    return {
        roundToFloat(cr * cy + sr * sy * sp), roundToFloat(cr * sy * sp - sr * cy), roundToFloat(sy * cp),
        roundToFloat(sr * cp),                roundToFloat(cr * cp),                roundToFloat(-sp),
        roundToFloat(sr * cy * sp - cr * sy), roundToFloat(sr * sy + cr * cy * sp), roundToFloat(cy * cp),
    };
}

Projection setupCameraProjection(const SceneView& view) {
    Projection p;
    const int halfWidth = view.width >> 1;
    const int halfHeight = view.height >> 1;

    const double t = std::tan(static_cast<double>(view.fieldOfView) * 0.5 * kPi / 180.0);
    const double verticalBase = static_cast<double>(halfHeight) * 4.0 / 3.0;
    const bool squarePixels = view.keep4By3 == 1 && int{view.width} * 3 != int{view.height} * 4;
    const double horizontalBase = squarePixels ? verticalBase : static_cast<double>(halfWidth);
    if (t < 0.0001) {
        p.scaleX = roundToFloat(horizontalBase);
        p.scaleY = roundToFloat(verticalBase);
    } else {
        const double tf = roundToFloat(t);
        p.scaleX = roundToFloat(horizontalBase / tf);
        p.scaleY = roundToFloat(verticalBase / tf);
    }

    p.camera = buildDirectionMatrix(view.target[0] - view.eye[0], view.target[1] - view.eye[1],
                                    view.target[2] - view.eye[2], view.roll);
    const auto& m = p.camera;
    for (int j = 0; j < 3; ++j) {
        // Single precision, like the rest of the projection's stored values (inferred).
        const float sum = view.eye[0] * m[j] + view.eye[1] * m[3 + j] + view.eye[2] * m[6 + j];
        p.translation[j] = -sum;
    }
    p.centreX = static_cast<float>(halfWidth);
    p.centreY = static_cast<float>(halfHeight);
    p.width = static_cast<float>(view.width);
    p.height = static_cast<float>(view.height);
    p.nearPlane = view.nearPlane;
    p.inverseNear = 1.0f / view.nearPlane;
    p.farPlane = view.farPlane;
    p.nearScaleX = p.inverseNear * p.scaleX;
    p.nearScaleY = p.inverseNear * p.scaleY;
    p.fogStart = view.fogStart;
    p.nearFixed = toFixed(view.nearPlane);
    p.fogStartFixed = toFixed(view.fogStart);
    p.fogEndFixed = toFixed(view.fogEnd);
    p.farFixed = toFixed(view.farPlane);
    p.eye = view.eye;
    return p;
}

std::array<Plane, 4> computeFrustum(const SceneView& view, const Projection& projection) {
    const double far = view.farPlane;
    const double hx = roundToFloat(far * projection.width / (2.0 * projection.scaleX));
    const double hy = roundToFloat(far * projection.height / (2.0 * projection.scaleY));
    const auto& m = projection.camera;

    struct Vec {
        double x, y, z;
    };
    // A view-space point (vx, vy, vz) as a world-space direction from the eye: the sum of
    // the camera's axes (the matrix columns) weighted by its coordinates.
    const auto toWorld = [&](double vx, double vy, double vz) {
        return Vec{vx * m[0] + vy * m[1] + vz * m[2], vx * m[3] + vy * m[4] + vz * m[5],
                   vx * m[6] + vy * m[7] + vz * m[8]};
    };
    const Vec lowLow = toWorld(-hx, -hy, far);
    const Vec highLow = toWorld(hx, -hy, far);
    const Vec highHigh = toWorld(hx, hy, far);
    const Vec lowHigh = toWorld(-hx, hy, far);

    // Each pair is ordered so that its cross product points out of the pyramid.
    const Vec pairs[4][2] = {
        {lowLow, lowHigh},    // -x side
        {highHigh, highLow},  // +x side
        {highLow, lowLow},    // -y side
        {lowHigh, highHigh},  // +y side
    };
    std::array<Plane, 4> planes{};
    for (int i = 0; i < 4; ++i) {
        const Vec& a = pairs[i][0];
        const Vec& b = pairs[i][1];
        const Vec n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (!(length >= 0.0001)) continue;  // degenerate (or not a number): rejects nothing
        Plane& plane = planes[i];
        plane.nx = roundToFloat(n.x / length);
        plane.ny = roundToFloat(n.y / length);
        plane.nz = roundToFloat(n.z / length);
        plane.d = roundToFloat(-(static_cast<double>(plane.nx) * view.eye[0] +
                                 static_cast<double>(plane.ny) * view.eye[1] +
                                 static_cast<double>(plane.nz) * view.eye[2]));
    }
    return planes;
}

bool outsideFrustum(const std::array<Plane, 4>& planes, float x, float y, float z, float radius) {
    for (const Plane& plane : planes) {
        const double distance = static_cast<double>(z) * plane.nz + static_cast<double>(y) * plane.ny +
                                static_cast<double>(x) * plane.nx + plane.d;
        if (distance != distance || distance > radius) return true;
    }
    return false;
}

}  // namespace velmora::render
