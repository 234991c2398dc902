#pragma once

#include <cstdint>
#include <string>

#include "render/ui2d_list.h"

namespace velmora::game {

// One run of formatted text that the layout drew into the text surface: where it starts,
// what it says and in which colour and font, and the box of the surface it touched. The
// session turns every call of kind 1 into a text blit of `rect` on `layer`.
//
// A call can also be made from its layer, box, kind and anchor alone, as the session's
// frame and its tests make them.
struct TextCall {
    TextCall() = default;
    TextCall(std::int32_t onLayer, render::Ui2dRect box, std::int32_t callKind = 0, std::uint8_t callAnchor = 0)
        : layer(onLayer), rect(box), kind(callKind), anchor(callAnchor) {}

    std::int32_t layer = 0;
    render::Ui2dRect rect;     // the box the run cleared and drew in (x0, y0, x1, y1)
    std::int32_t kind = 0;     // 1: drawn into the text image (the box is valid)
    std::uint8_t anchor = 0;   // set by the session on the head-up display's panel texts
    std::int32_t x = 0;        // pen x where the run starts
    std::int32_t y = 0;        // top of the run's line
    std::string text;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::int32_t fontKey = 0;
    bool boxValid = false;
    bool trailing = false;  // never set by the layout
};

}  // namespace velmora::game
