#pragma once

#include <array>

namespace velmora::render {

// The clock of scrolling textures, environment maps and colour waves, advanced once per
// engine step by the step time in ticks of 1/30 s.
struct EnvironmentAnimation {
    float scroll = 0.0f;                  // 0 <= scroll < 256
    std::array<float, 2> phases{};        // 0 < phase <= 1 after the first wrap

    void advance(float ticks);
};

}  // namespace velmora::render
