/*
 * Two pure tests for scene zones, sharing no state: a ground point against a zone's quadrilateral,
 * and a heading against the zone's facing window.
 */
#include "game/script/zone_geometry.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace velmora::game {

bool pointInQuad(const std::array<std::array<std::int32_t, 3>, 4>& corners, float x, float z) {
    if (std::isnan(x)) return false;
    const double px = x;
    const double pz = z;
    bool inside = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& from = corners[(i + 3) % 4];
        const auto& to = corners[i];
        double ax = from[0];
        double az = from[2];
        double bx = to[0];
        double bz = to[2];
        // Ordering each edge by x lets the strict > tests count a point level with a vertex on one
        // side only.
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(az, bz);
        }
        const bool pastA = px > ax;
        const bool pastB = px > bx;
        // Toggles when the edge spans px and the point's z lies below the edge's z at px.
        if (pastA != pastB && (bx - ax) * (pz - az) < (px - ax) * (bz - az)) inside = !inside;
    }
    return inside;
}

bool facingAccepts(const formats::SceneZone& zone, float heading) {
    const auto range = static_cast<std::int32_t>(static_cast<std::uint16_t>(zone.facingRange));
    const auto centre = static_cast<std::int32_t>(static_cast<std::uint16_t>(zone.facing));
    if (range == 0) return true;
    std::int32_t low = centre - range / 2;
    std::int32_t high = centre + range / 2;
    // Example: centre 350 and range 40 give the window 330..370; a heading of 5 becomes 365 and
    // passes.
    if (heading < 180.0f && low >= 0 && high > 360) heading += 360.0f;
    // Example: centre 10 and range 40 give -10..30; for a heading of 355 the window moves to
    // 350..390 and passes.
    if (heading >= 180.0f && low < 0) {
        low += 360;
        high += 360;
    }
    if (std::isnan(heading)) return false;
    return static_cast<float>(low) <= heading && heading <= static_cast<float>(high);
}

}  // namespace velmora::game
