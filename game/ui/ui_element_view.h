#pragma once

#include <cstdint>

namespace velmora::game::ui {

// The offset of a sliding page: one word, the low half the signed x offset and the high
// half the signed y offset, in units of the 640 x 480 grid. The draw pass takes it from the
// class record's page offset, which the page tween advances.
struct PagePosition {
    std::uint32_t word = 0;

    std::int16_t x() const { return static_cast<std::int16_t>(word & 0xFFFFu); }
    std::int16_t y() const { return static_cast<std::int16_t>(word >> 16); }

    static PagePosition of(std::int16_t x, std::int16_t y) {
        return {static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16)};
    }
};

// The read-only snapshot of one element that the draw pass, its hooks and the element
// texts work on, made from the runtime element with the constant parts (draw hook, static
// text, display byte) of the element's display row.
struct UiElementView {
    std::int16_t x = 0;  // current geometry on the 640 x 480 grid
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t layer = 0;  // layer of the 2D list
    std::uint32_t drawHookId = 0;  // 0: none
    const char* staticText = nullptr;  // NUL-terminated, or null
    std::int16_t sectionIndex = -1;  // high half of the text index; -1 the whole line
    std::uint8_t fontKey = 0;
    std::uint8_t displayByte = 0;
    std::int16_t highlightedSourceX = 0;
    std::int16_t highlightedSourceY = 0;
    std::int16_t normalSourceX = 0;
    std::int16_t normalSourceY = 0;
    std::uint32_t stateFlags = 0;  // bit 0 focused, bit 1 selected entry of its list
    std::uint32_t styleFlags = 0;
    std::uint32_t thirdFlags = 0;  // the text flags
    std::int16_t textLine = -1;  // low half of the text index
    std::uint32_t elementId = 0;
    std::int32_t elementValue = 0;
    std::uint32_t textRoutine = 0;
};

}  // namespace velmora::game::ui
