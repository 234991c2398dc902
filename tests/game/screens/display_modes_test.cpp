/*
 * Checks selectDisplayModes against a table of reported sizes and desktop maxima. Each case's
 * result is reduced by sizesOf to ordered width and height pairs and compared with the expected
 * list. The cases cover several rules: sizes under 640 x 480 are dropped, and when none remain the
 * built-in list is used, clipped to the maxima. A maximum of 0 bounds nothing, the order is by
 * area and then width, repeated sizes appear once, and huge sides sort without overflow.
 */
#include "game/screens/display_modes.h"

#include <gtest/gtest.h>

namespace velmora::game {
namespace {

// Checks that every returned mode has depth 32 while flattening it, so a wrong depth fails the
// case even when the sizes match.
std::vector<std::pair<int, int>> sizesOf(const std::vector<OptionsScreen::Host::DisplayMode>& modes) {
    std::vector<std::pair<int, int>> out;
    for (const auto& m : modes) {
        EXPECT_EQ(m.depth, 32);
        out.emplace_back(m.width, m.height);
    }
    return out;
}

TEST(SelectDisplayModes, Cases) {
    using Sizes = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        Sizes sizes;
        int maxWidth;
        int maxHeight;
        Sizes expected;
    };
    // Worked order for the area case: 1024x768 is 786432, 1228x750 is 921000, 960x960 and 1280x720
    // both are 921600 so the smaller width 960 comes first, then 1280x960 at 1228800. In the first
    // case the maxima 1280 x 800 clip the built-in list after 1280x720, because 1280x960 is 960
    // high.
    const Case cases[] = {
        {"only small sizes fall back to the built-in list within the desktop", {{320, 200}, {640, 400}}, 1280, 800,
         {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}}},
        {"no maxima keep every size from 640 x 480", {{3840, 2160}, {640, 480}, {639, 480}}, 0, 0,
         {{640, 480}, {3840, 2160}}},
        {"one maximum of 0 bounds nothing", {{3840, 2160}}, 0, 1080, {{3840, 2160}}},
        {"sorted by area, then width", {{1280, 960}, {1280, 720}, {1024, 768}, {960, 960}, {1228, 750}}, 0, 0,
         {{1024, 768}, {1228, 750}, {960, 960}, {1280, 720}, {1280, 960}}},
        {"duplicates (refresh rates) once", {{800, 600}, {800, 600}, {1024, 768}}, 1920, 1080,
         {{800, 600}, {1024, 768}}},
        {"an empty list gives the built-in sizes", {}, 0, 0,
         {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1600, 900}, {1920, 1080}}},
        {"huge sides do not overflow the area", {{2147483647, 2147483647}, {800, 600}}, 0, 0,
         {{800, 600}, {2147483647, 2147483647}}},
    };
    // The case name is streamed into each failure so a broken row can be told apart.
    for (const Case& c : cases) EXPECT_EQ(sizesOf(selectDisplayModes(c.sizes, c.maxWidth, c.maxHeight)), c.expected) << c.name;
}

}  // namespace
}  // namespace velmora::game
