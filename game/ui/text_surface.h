#pragma once

#include <cstdint>
#include <vector>

namespace velmora::game {

// The frame-sized image that interface text is drawn into; the UI renderer copies parts of
// it to the screen. Declared here ahead of the interface text code, which awaits its
// subsystem and will own how it is filled.
struct TextSurface {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // row by row; bytes red (low), green, blue, alpha
};

}  // namespace velmora::game
