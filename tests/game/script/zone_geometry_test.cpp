#include "game/script/zone_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora::game {
namespace {

using Corners = std::array<std::array<std::int32_t, 3>, 4>;

// Corners given as (x, z) pairs; y does not matter.
Corners quad(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, std::int32_t x2, std::int32_t z2,
             std::int32_t x3, std::int32_t z3) {
    return Corners{{{x0, 99, z0}, {x1, -7, z1}, {x2, 0, z2}, {x3, 5, z3}}};
}

TEST(ZoneGeometryTest, PointInQuad) {
    const Corners square = quad(0, 0, 10, 0, 10, 10, 0, 10);
    const Corners diamond = quad(0, -10, 10, 0, 0, 10, -10, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const Corners* corners;
        float x;
        float z;
        bool inside;
    } cases[] = {
        {&square, 5, 5, true},
        {&square, 15, 5, false},
        {&square, 5, 15, false},
        {&square, -0.001f, 5, false},
        // Edges belong to one side only: x in (0, 10], z in [0, 10).
        {&square, 0, 5, false},
        {&square, 10, 5, true},
        {&square, 5, 0, true},
        {&square, 5, 10, false},
        {&square, nan, 5, false},
        {&diamond, 0.5f, 0.5f, true},
        {&diamond, 6, 6, false},
        {&diamond, 4.5f, -5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointInQuad(*c.corners, c.x, c.z), c.inside) << c.x << ", " << c.z;
    }
}

TEST(ZoneGeometryTest, PointInQuadDecidesNearEdgesAtLargeCoordinates) {
    // The slanted edge from (0, 0) to (2000000, 2000001) passes x = 1000000 at z = 1000000.5;
    // the cross products there are exact in double precision but not in single.
    const Corners wedge = quad(0, 0, 2000000, 2000001, 2000000, 3000000, 0, 3000000);
    EXPECT_TRUE(pointInQuad(wedge, 1000000.0f, 1000000.5625f));
    EXPECT_FALSE(pointInQuad(wedge, 1000000.0f, 1000000.4375f));
}

TEST(ZoneGeometryTest, FacingWindow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::int16_t facing;
        std::int16_t range;
        float heading;
        bool accepted;
    } cases[] = {
        {0, 90, 315, true},   {0, 90, 360, true},  {0, 90, 0, true},     {0, 90, 45, true},
        {0, 90, 46, false},   {0, 90, 314, false}, {0, 90, 180, false},  {0, 0, 123.5f, true},
        {0, 0, nan, true},    {0, 90, nan, false}, {180, 60, 150, true}, {180, 60, 210, true},
        {180, 60, 211, false},
        // A window across 360 seen from a small heading: 350 +- 20 holds 5 (as 365).
        {350, 40, 5, true},   {350, 40, 340, true}, {350, 40, 15, false},
    };
    for (const auto& c : cases) {
        formats::SceneZone zone;
        zone.facing = c.facing;
        zone.facingRange = c.range;
        EXPECT_EQ(facingAccepts(zone, c.heading), c.accepted) << c.facing << " " << c.range << " " << c.heading;
    }
}

}  // namespace
}  // namespace velmora::game
