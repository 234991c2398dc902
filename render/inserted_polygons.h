#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/three_do.h"

namespace velmora::game {

// One free triangle in world space that the game builds every frame (the blob shadows under
// the characters). It names three of its set's points.
struct InsertedPolygon {
    std::array<std::uint16_t, 3> corners{};
    std::array<std::uint8_t, 6> texCoords{};     // u0 v0 u1 v1 u2 v2; byte b is b / 256
    std::array<std::uint32_t, 3> cornerColours{};  // 0xAARRGGBB
    const formats::ThreeDoModel* model = nullptr;  // whose materials give the texture page
    std::uint32_t material = 0;
    std::uint32_t flags = 0;  // node flags, read as for scene nodes
    float opacity = 0.0f;     // 0..1
};

// World-space points and the triangles over them. The session keeps one set per scene
// entry slot.
struct InsertedPolygons {
    std::vector<std::array<float, 3>> points;
    std::vector<InsertedPolygon> polygons;

    void clear() {
        points.clear();
        polygons.clear();
    }
};

}  // namespace velmora::game
