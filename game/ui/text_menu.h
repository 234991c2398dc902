#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"

namespace velmora::game {

// One line of the text menu panel: a spoken line, a prompt or an answer.
struct TextMenuItem {
    std::uint8_t selected = 0;
    std::uint32_t colour = 0;  // 0xRRGGBB
    std::string text;          // Windows-1252 bytes as stored in the game files
    // The item's box relative to the panel.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The dialogue's text menu: filled by the dialogue player, drawn by the session at the end
// of each step as a translucent panel with its items and scroll arrows.
struct TextMenu {
    std::uint8_t visible = 0;  // 1: drawn
    std::int32_t top = 0;      // top of the panel
    std::int32_t scroll = 0;
    std::int32_t maxScroll = 0;
    std::int32_t arrows = 0;   // bit 0 an arrow at the top, bit 1 an arrow at the bottom
    // Selects the panel's look: kTextMenuGreyPanel for a line or a prompt, kTextMenuRedPanel
    // for the answers.
    std::uint32_t panelColour = 0;
    std::vector<TextMenuItem> items;
};

inline constexpr std::uint32_t kTextMenuRedPanel = 0x80002040;
inline constexpr std::uint32_t kTextMenuGreyPanel = 0x00808080;

// Switches of the panel's quad modes. The names are inferred, not specified: the first
// byte is not read by the panel, the second enables the grey panel's quad mode and the
// third the red panel's.
struct TextMenuBlend {
    std::uint8_t first = 0;
    std::uint8_t greyPanel = 0;
    std::uint8_t redPanel = 0;
};

// Draws the panel quad and the pulsing scroll arrows into `list` and lays the items out
// one below the other (each moved up by `scroll`) through `host`.
void drawTextMenuPanel(const TextMenu& menu, int x, int y, int scroll, int arrowBottom, std::uint8_t arrows,
                       std::uint32_t now, const TextLayoutHost& host, render::Ui2dList& list,
                       const TextMenuBlend& blend);

}  // namespace velmora::game
