#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::game {

// One window size the options screen offers. The options screen's host names this type
// OptionsScreen::Host::DisplayMode; the options screen is not built yet, so it stands here
// on its own until then.
struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 32;  // bits per pixel
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// The window sizes worth offering: the acceptable sizes of `sizes` (at least 640 x 480,
// within the maxima when both are above 0), each once, or, when none is, the acceptable
// ones of a built-in list; sorted by area, then by width.
std::vector<DisplayMode> selectDisplayModes(const std::vector<std::pair<int, int>>& sizes, int maxWidth,
                                            int maxHeight);

}  // namespace velmora::game
