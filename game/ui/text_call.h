#pragma once

#include <cstdint>

#include "render/ui2d_list.h"

namespace velmora::game {

// One piece of text the text layout placed during a step. Awaits the text layout of the
// interface engine, which fills these; the session's frame only reads them back.
struct TextCall {
    std::int32_t layer = 0;
    render::Ui2dRect rect;
    std::int32_t kind = 0;  // 1: drawn into the text image
    std::uint8_t anchor = 0;
};

}  // namespace velmora::game
