#pragma once

#include <utility>
#include <vector>

#include "game/screens/options_screen.h"

namespace velmora::game {

// The window sizes worth offering: the acceptable sizes of `sizes` (at least 640 x 480,
// within the maxima when both are above 0), each once, or, when none is, the acceptable
// ones of a built-in list; sorted by area, then by width.
std::vector<OptionsScreen::Host::DisplayMode> selectDisplayModes(const std::vector<std::pair<int, int>>& sizes, int maxWidth,
                                            int maxHeight);

}  // namespace velmora::game
