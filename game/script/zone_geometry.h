#pragma once

#include <array>
#include <cstdint>

#include "formats/area_scene.h"

namespace velmora::game {

// Whether (x, z) lies inside the quadrilateral on the ground, by the even-odd crossing rule
// over the edges (3, 0), (0, 1), (1, 2), (2, 3). A point exactly on a left or right
// boundary falls to one side only, so two zones sharing an edge never both hold it. The
// products run in double precision; a NaN x is outside.
bool pointInQuad(const std::array<std::array<std::int32_t, 3>, 4>& corners, float x, float z);

// Whether a character with that heading (degrees) faces into the zone's window: `facing`
// plus or minus half of `facingRange`, both read as unsigned 16-bit; a range of 0 accepts
// every heading, a NaN heading none.
bool facingAccepts(const formats::SceneZone& zone, float heading);

}  // namespace velmora::game
