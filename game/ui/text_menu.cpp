/*
 * Draws the dialogue text menu into the 2D list. It queues one panel quad on layer 10, lays each
 * item out through configureTextRenderer, and queues pulsing scroll arrows on layer 11. The panel
 * colour decides how far above `y` the panel starts. Each item starts below the previous one by
 * the height its layout returned.
 */
#include "game/ui/text_menu.h"

#include <algorithm>
#include <limits>

namespace velmora::game {
namespace {

constexpr std::int32_t kPanelMargin = 18;
constexpr int kPanelLayer = 10;
constexpr int kArrowLayer = 11;
constexpr std::uint32_t kArrowMode = 4;

// Saturates 64-bit sums into int32 range, so offsets such as `y - 32` or `left + width` near the
// limits clamp instead of wrapping.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void drawTextMenuPanel(const TextMenu& menu, int x, int y, int scroll, int arrowBottom, std::uint8_t arrows,
                       std::uint32_t now, const TextLayoutHost& host, render::Ui2dList& list,
                       const TextMenuBlend& blend) {
    const std::int32_t w = host.screen.width;
    const std::int32_t h = host.screen.height;

    std::int32_t panelTop = y;
    std::uint32_t mode = 0;
    std::uint32_t colour = menu.panelColour;
    // The red answer panel starts 32 pixels above `y` and the grey one 4 above. Any other colour
    // keeps `y` with mode 0. With its blend switch off, the grey panel gets colour 0.
    if (menu.panelColour == kTextMenuRedPanel) {
        panelTop = clampToInt(std::int64_t{y} - 32);
        mode = blend.redPanel != 0 ? 4 : 0;
    } else if (menu.panelColour == kTextMenuGreyPanel) {
        panelTop = clampToInt(std::int64_t{y} - 4);
        mode = blend.greyPanel != 0 ? 2 : 0;
        if (blend.greyPanel == 0) colour = 0;
    }

    // The quad reaches 8 pixels above panelTop and spans the screen inset by 18 pixels, down to `h
    // - 18`.
    const std::int32_t quadTop = clampToInt(std::int64_t{panelTop} - 8);
    render::Ui2dQuad quad;
    quad.x0 = kPanelMargin;
    quad.y0 = quadTop;
    quad.x1 = kPanelMargin;
    quad.y1 = h - kPanelMargin;
    quad.x2 = w - kPanelMargin;
    quad.y2 = h - kPanelMargin;
    quad.x3 = w - kPanelMargin;
    quad.y3 = quadTop;
    quad.color0 = quad.color1 = quad.color2 = quad.color3 = colour;
    quad.flags = mode;
    list.queueQuad(quad, kPanelLayer);

    // Running top: with panelTop 100 and a first item that took 24, the second item starts at 124
    // plus its own `y`.
    std::int64_t itemTop = panelTop;
    for (const TextMenuItem& item : menu.items) {
        TextRenderParams params;
        params.flags = kTextColour | kTextFont | kTextOffsets;
        // Splits `0xRRGGBB` into its channel bytes.
        params.red = static_cast<std::uint8_t>(item.colour >> 16);
        params.green = static_cast<std::uint8_t>(item.colour >> 8);
        params.blue = static_cast<std::uint8_t>(item.colour);
        params.fontKey = 'D';
        params.yOffset = scroll;
        const std::int32_t left = clampToInt(std::int64_t{x} + item.x);
        const std::int32_t top = clampToInt(itemTop + item.y);
        TextRenderState state;
        const int taken = configureTextRenderer(state, host, left, top, clampToInt(std::int64_t{left} + item.width),
                                                clampToInt(std::int64_t{top} + item.height), item.text, &params);
        itemTop += taken;
    }

    // Alpha ramps from 0 to 254 over each second of the clock. For example, `now` = 1500 gives 500
    // * 255 / 1000 = 127.
    const std::uint32_t alpha = (now % 1000u) * 255u / 1000u;
    const std::uint32_t arrowColour = (alpha << 24) | 0x00FF0000u;
    if ((arrows & 0x1) != 0) {
        render::Ui2dTriangle up;
        // The base lies 7 pixels below panelTop, from `w - 32` to `w - 25`, with the apex at `w -
        // 29` on panelTop.
        up.x0 = w - 32;
        up.y0 = clampToInt(std::int64_t{panelTop} + 7);
        up.x1 = w - 25;
        up.y1 = up.y0;
        up.x2 = w - 29;
        up.y2 = panelTop;
        up.color0 = up.color1 = up.color2 = arrowColour;
        up.flags = kArrowMode;
        list.queueTriangle(up, kArrowLayer);
    }
    // The same shape, flipped, with its apex on `arrowBottom`.
    if ((arrows & 0x2) != 0) {
        render::Ui2dTriangle down;
        down.x0 = w - 32;
        down.y0 = clampToInt(std::int64_t{arrowBottom} - 7);
        down.x1 = w - 25;
        down.y1 = down.y0;
        down.x2 = w - 29;
        down.y2 = arrowBottom;
        down.color0 = down.color1 = down.color2 = arrowColour;
        down.flags = kArrowMode;
        list.queueTriangle(down, kArrowLayer);
    }
}

}  // namespace velmora::game
