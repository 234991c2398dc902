#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::game {

// One line of the text menu panel: a spoken line, a prompt or an answer.
struct TextMenuItem {
    std::uint8_t selected = 0;
    std::uint32_t colour = 0;  // 0xRRGGBB
    std::string text;          // Windows-1252 bytes as stored in the game files
    // The item's box relative to the panel, on the 640 x 480 virtual screen.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The dialogue's text menu: filled by the dialogue player, drawn by the session at the end
// of each step as a translucent panel with its items and scroll arrows.
struct TextMenu {
    std::uint8_t visible = 0;  // 1: drawn
    std::int32_t top = 0;      // top of the panel on the virtual screen
    std::int32_t scroll = 0;
    std::int32_t maxScroll = 0;
    std::int32_t arrows = 0;   // bit 0 an arrow at the top, bit 1 an arrow at the bottom
    // Selects the panel's look: 0x808080 grey for a line or a prompt, 0x80002040 red for
    // the answers.
    std::uint32_t panelColour = 0;
    std::vector<TextMenuItem> items;
};

}  // namespace velmora::game
