#pragma once

#include <cstdint>
#include <vector>

namespace velmora::game {

// The frame-sized image that interface text is drawn into; the UI renderer copies parts of
// it to the screen. drawTextString clears and fills the box of each run it draws.
struct TextSurface {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // row by row; bytes red (low), green, blue, alpha
};

// The output that interface coordinates address, as the text layer sees it.
struct TextScreen {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Set, a clip's bottom edge reaches two rows further (room for descenders).
    std::uint8_t clip = 0;
};

// A clip rectangle in output pixels; runs are drawn in columns x0 .. x1 and rows y0 .. y1,
// the far edges excluded.
struct TextClip {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

}  // namespace velmora::game
