/*
 * Draws the save screen's elements: the typed save name with its cursor, nine visible rows of the
 * save list with a frame on the selected row, the three-bar connector from the selected row, and
 * the slot's thumbnail. Every hook adds the page position to the element's 640×480 grid
 * coordinates, then scales to output pixels in 64 bits and clamps to 32. drawUiListEntries and
 * drawUiListHighlight both take their first row from firstVisibleSaveRow, so the connector lines
 * up with the row the list framed. The list hook also sets or clears the header element's hidden
 * style through the engine system on every call.
 */
#include "game/ui/ui_predraw_saves.h"

#include <algorithm>
#include <limits>
#include <string>

#include "game/ui/element_text.h"
#include "game/ui/font_set.h"

namespace velmora::game::ui {

namespace {

// kHiddenStyle is the style passed for the list header. A view or element with kFrameFades takes
// its alpha from env.fade, and otherwise stays at alpha 0.
constexpr std::uint32_t kHiddenStyle = 0x40000001;
constexpr std::uint32_t kFrameFades = 0x400000;
constexpr int kVisibleRows = 9;

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::int32_t scaleX(const UiDrawEnv& env, std::int64_t x) { return clampToInt(x * env.text.width / 640); }
std::int32_t scaleY(const UiDrawEnv& env, std::int64_t y) { return clampToInt(y * env.text.height / 480); }

// Yields an empty string when no screenText callable is set.
std::string text(const UiHookState& state, int line) { return state.screenText ? state.screenText(line) : std::string(); }

std::uint32_t colourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
    // Packs the colour as alpha, red, green, blue from the high byte down. For example, (255, 128,
    // 0, alpha 0) gives 0x00FF8000.
    return std::uint32_t{alpha} << 24 | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

render::Ui2dQuad bar(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t colour) {
    render::Ui2dQuad q;
    q.x0 = left, q.y0 = top, q.color0 = colour;
    q.x1 = right, q.y1 = top, q.color1 = colour;
    q.x2 = right, q.y2 = bottom, q.color2 = colour;
    q.x3 = left, q.y3 = bottom, q.color3 = colour;
    q.flags = 4;
    return q;
}

}  // namespace

std::int32_t firstVisibleSaveRow(std::int32_t selected, std::int32_t listEnd) {
    // Traced with listEnd 20: selected 3 gives -1; selected 10 gives 6, which puts the selection
    // at offset 4; selected 17 is not below 15, so it gives 10. Any listEnd below 10 always gives
    // -1.
    if (listEnd < 10 || selected < 4) return -1;
    if (selected < listEnd - 5) return selected - 4;
    return listEnd - 10;
}

void drawUiSaveThumbnail(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    if (env.target == nullptr) return;
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    const render::Ui2dRect rect{scaleX(env, x), scaleY(env, y), scaleX(env, x + view.width), scaleY(env, y + view.height)};
    const auto inside = [](std::int32_t v, std::int32_t limit) { return v >= 0 && v <= limit; };
    // The thumbnail is drawn only when all four scaled edges lie within 0 and the output size. A
    // box reaching past any edge is skipped, not clipped.
    if (!inside(rect.left, env.text.width) || !inside(rect.right, env.text.width) || !inside(rect.top, env.text.height) ||
        !inside(rect.bottom, env.text.height)) {
        return;
    }
    env.target->queueThumbnail(rect, state.thumbnailIndex, view.layer);
}

void drawSaveSlotEntryText(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    // The label is cut to 63 characters and the whole line to 127, so a long typed name is cut at
    // the end.
    const std::string label = text(state, 13).substr(0, 63);
    const std::string line = (label + " : " + state.typedName).substr(0, 127);
    TextRenderParams params = buildUiElementRenderParams(view, &line, env.text);
    // The name is the player's own typing: braces and brackets in it are not markup.
    params.flags |= kTextPlain;
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    const std::int32_t left = scaleX(env, x);
    const std::int32_t top = scaleY(env, y);
    drawTextBox(env, left, top, scaleX(env, x + view.width), scaleY(env, y + view.height), line, params);
    // The cursor is drawn only while the low byte of focusFlag is 1.
    if ((env.text.focusFlag & 0xFF) != 1) return;
    // The cursor never passes the end of the line as drawn, however far the typed cursor is.
    const std::int64_t wanted = std::int64_t{static_cast<std::int64_t>(label.size())} + 3 + std::max(state.cursor, 0);
    const std::size_t before = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(line.size()), wanted));
    const int width = env.text.fonts != nullptr ? env.text.fonts->stringWidth(std::string_view(line).substr(0, before), view.fontKey) : 0;
    const std::int32_t cursorLeft = clampToInt(std::int64_t{left} + width);
    drawTextBox(env, cursorLeft, top, clampToInt(std::int64_t{cursorLeft} + scaleX(env, 20)),
                clampToInt(std::int64_t{top} + scaleY(env, 20)), "_", params);
}

void drawUiListEntries(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    const std::int32_t selected = state.selectedRow;
    const std::int32_t first = firstVisibleSaveRow(selected, state.listEnd);
    if (state.system != nullptr) {
        // The header is hidden while a row is selected or fewer than two names exist. Without a
        // system its style is left as it is.
        state.system->setObjectRenderFlags(state.system->elementAt(kSaveListText), kHiddenStyle,
                                           selected != -1 || state.nameCount < 2);
    }
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    const std::int32_t left = scaleX(env, x);
    const std::int32_t top = scaleY(env, y);
    const std::int32_t width = scaleX(env, view.width);
    const std::int32_t height = scaleY(env, view.height);
    if (state.nameCount == 0 && state.slotCode != 30) {
        TextRenderParams params = buildUiElementRenderParams(view, nullptr, env.text);
        params.red = 192, params.green = 0, params.blue = 0;
        params.flags |= kTextColour;
        drawTextBox(env, left, top, clampToInt(std::int64_t{left} + width), clampToInt(std::int64_t{top} + height),
                    text(state, 11), params);
        return;
    }
    // A last row before the first visible row leaves nothing to show.
    if (state.lastRow < first) return;
    // The frame of the selected row takes the details frame's colour (the first row of the
    // table without an engine).
    std::uint32_t frameColour = 0;
    bool frameFades = false;
    // A details frame element that cannot be found leaves the frame black with alpha 0. Without a
    // system, the colour comes from row 0 of the constant display table and never fades.
    if (state.system != nullptr) {
        const int index = state.system->elementAt(kSaveDetailsFrame);
        if (index >= 0) {
            const Element& e = state.system->elements[static_cast<std::size_t>(index)];
            frameColour = colourOf(e.red, e.green, e.blue, 0);
            frameFades = (e.styleFlags & kFrameFades) != 0;
        }
    } else {
        const ElementDisplay& row = kElementDisplay[0];
        frameColour = colourOf(row.red, row.green, row.blue, 0);
    }
    if (frameFades) frameColour |= std::uint32_t{env.fade} << 24;
    // The element's height in grid units is divided by 9 before scaling. For example, height 270
    // gives 30 units, which is 60 pixels at an output height of 960.
    const std::int32_t rowStep = scaleY(env, view.height / kVisibleRows);
    // The frame takes the whole row: half a row (the height / 18 of the original) ran its
    // lower band through the text's lower third, a line's ink reaching well past half the
    // row. The row's step stays.
    const std::int32_t frameHeight = rowStep;
    // Row first + i is drawn for nine rows, stopping after lastRow. When first is -1 the header
    // row -1 is asked for too. Each text box is a full element height tall from its row's top.
    // Rows are grey 128, and the selected row is 255 unless buttonsFocus is set while focusFlag's
    // low byte is 0. The frame is drawn only for a real selected row, never for row -1.
    for (int i = 0; i < kVisibleRows; ++i) {
        const std::int32_t n = first + i;
        const std::string line = state.slotName ? state.slotName(n) : std::string();
        TextRenderParams params = buildUiElementRenderParams(view, &line, env.text);
        // Player names come from the keyboard: never markup.
        params.flags |= kTextColour | kTextPlain;
        std::uint8_t grey = 128;
        if (n == selected) {
            grey = state.buttonsFocus != 0 && (env.text.focusFlag & 0xFF) == 0 ? 128 : 255;
        }
        params.red = params.green = params.blue = grey;
        const std::int32_t rowTop = clampToInt(std::int64_t{top} + std::int64_t{rowStep} * i);
        drawTextBox(env, left, rowTop, clampToInt(std::int64_t{left} + width), clampToInt(std::int64_t{rowTop} + height),
                    line, params);
        if (n == selected && n != -1) drawBilinearQuad(left, rowTop, width, frameHeight, frameColour, view.layer, env);
        if (n >= state.lastRow) break;
    }
}

void drawUiListHighlight(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    // A selection, a target, a system and the list's display row are all needed; without any of
    // them the connector is not drawn.
    if (state.selectedRow == -1 || env.target == nullptr || state.system == nullptr) return;
    const int listIndex = state.system->elementAt(kSaveListElement);
    const ElementDisplay* list = listIndex >= 0 ? state.system->elementDisplay(listIndex) : nullptr;
    if (list == nullptr) return;
    const double y0 = list->y;
    const double h = list->height;
    const std::int32_t first = firstVisibleSaveRow(state.selectedRow, state.listEnd);
    const std::int64_t offset = std::int64_t{state.selectedRow} - first;
    // The bar sits a quarter row below the top of the selected row's slot. For example, selected
    // 10 with listEnd 20 gives first 6, offset 4 and r 4.25. Offsets outside 0 to 8 are pinned to
    // 9.25.
    const double r = offset >= 0 && offset <= 8 ? static_cast<double>(offset) + 0.25 : 9.25;
    std::uint32_t colour = colourOf(view.red, view.green, view.blue, 0);
    if ((view.styleFlags & kFrameFades) != 0) colour |= std::uint32_t{env.fade} << 24;
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int32_t left = scaleX(env, x);
    const std::int32_t right = scaleX(env, x + view.width);
    const std::int32_t mid = clampToInt((std::int64_t{left} + right) / 2);
    // One grid unit in output pixels, at least 1, so the bars never vanish at small output sizes.
    const std::int32_t p = std::max(env.text.height / 480, 1);
    const std::int32_t pw = std::max(env.text.width / 640, 1);
    const double scaleH = static_cast<double>(env.text.height) / 480.0;
    const auto toInt = [](double v) {
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    const std::int32_t base = scaleY(env, static_cast<std::int64_t>(y0) + position.y());
    // barY is at the selected row, and firstY is 1.25 rows below the list's top. The three quads
    // run from left to mid at barY, vertically at mid between the two heights in either order, and
    // from mid to right at firstY.
    const std::int32_t barY = toInt(base + r * h / 9.0 * scaleH);
    const std::int32_t firstY = toInt((y0 + position.y() + 1.25 * h / 9.0) * scaleH);
    env.target->queueQuad(bar(left, barY, mid, clampToInt(std::int64_t{barY} + p), colour), view.layer);
    env.target->queueQuad(bar(mid, std::min(firstY, barY), clampToInt(std::int64_t{mid} + pw), std::max(firstY, barY) + p, colour),
                          view.layer);
    env.target->queueQuad(bar(mid, firstY, right, clampToInt(std::int64_t{firstY} + p), colour), view.layer);
}

}  // namespace velmora::game::ui
