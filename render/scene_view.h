#pragma once

#include <array>
#include <cstdint>

namespace velmora::render {

// Everything a 3D view needs: where the camera stands and looks, its field of view, the
// frame size and the depth ranges. Copied by value.
struct SceneView {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float roll = 0.0f;         // degrees about the viewing direction
    float fieldOfView = 0.0f;  // degrees across the width of a 4:3 frame
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    float nearPlane = 0.0f;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float farPlane = 0.0f;  // nothing is drawn beyond it
    // 1: square pixels, the horizontal scale follows the height as in a 4:3 frame, so a
    // wider frame shows more to the sides.
    std::uint8_t keep4By3 = 0;
};

// The camera matrix and screen mapping the raster pass applies to every vertex. A world
// point p maps to view space as p * camera + translation (row vector, row-major matrix);
// a view point with depth z > 0 lands on screen at (x * scaleX / z + centreX,
// y * scaleY / z + centreY). Depths are compared as 18.14 fixed point (depth * 16384).
struct Projection {
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    std::array<float, 9> camera{};
    std::array<float, 3> translation{};
    float centreX = 0.0f;
    float centreY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float nearPlane = 0.0f;
    float inverseNear = 0.0f;
    float farPlane = 0.0f;
    float nearScaleX = 0.0f;  // screen scale of a point lying on the near plane
    float nearScaleY = 0.0f;
    float fogStart = 0.0f;
    std::int32_t nearFixed = 0;
    std::int32_t fogStartFixed = 0;
    std::int32_t fogEndFixed = 0;
    std::int32_t farFixed = 0;
    std::array<float, 3> eye{};
};

// A unit normal and a distance: the signed distance of p is normal . p + d, positive
// outside.
struct Plane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float d = 0.0f;
};

Projection setupCameraProjection(const SceneView& view);

// Camera matrix for a viewing direction (any length) and a roll in degrees: its columns are
// the camera's right, up and forward axes in world space, y being the world's vertical.
// A zero direction gives the matrix of roll alone (looking along +z).
std::array<float, 9> buildDirectionMatrix(float dx, float dy, float dz, float rollDegrees);

// The four side planes of the view pyramid, in world space, normals pointing out of it, in
// the order: the -x side, the +x side, the -y side, the +y side of the view (the order is
// inferred, not specified; callers only test all four). A plane whose normal degenerates
// is all zero and rejects nothing.
std::array<Plane, 4> computeFrustum(const SceneView& view, const Projection& projection);

// True when the sphere lies wholly outside one of the planes; a distance that is not a
// number counts as outside.
bool outsideFrustum(const std::array<Plane, 4>& planes, float x, float y, float z, float radius);

}  // namespace velmora::render
