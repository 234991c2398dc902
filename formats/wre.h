#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// The radar's wireframe of a district: points and the segments drawn between them.
struct WreFile {
    std::vector<std::array<float, 3>> points;            // x, y, z
    std::vector<std::array<std::uint16_t, 2>> segments;  // indices into points, all valid
};

Result<WreFile> parseWre(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
