#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::formats {

struct ScxPathKey {
    std::uint32_t time = 0;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{};  // w, x, y, z
};

// A keyed path of a scene script; `value` is the time at which it ends, in its keys' unit.
struct ScxPath {
    std::string name;
    std::uint32_t value = 0;
    std::vector<ScxPathKey> keys;
};

}  // namespace velmora::formats
