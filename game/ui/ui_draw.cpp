/*
 * Turns UI pages, widgets and elements into queued render primitives: quads, triangles, bitmap
 * blits and text blits. drawInstance handles one page instance. It draws the current page's
 * background, dimming and optional cloud overlay, then passes each listed widget to
 * drawWidgetElements. That sets each element's selected and focus bits and hands an element view
 * to drawUiElement, which queues its bitmap face, text, quads, frame, particles and arrows in a
 * fixed order. Positions use a 640 x 480 grid and are scaled to the output size in env.text.
 * Unresolved hooks and bad indices are tallied by name through countMissing instead of failing.
 */
#include "game/ui/ui_draw.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace velmora::game::ui {
namespace {

// Top three bits of a stored flag word; has() masks them out, so they never count as a set flag.
constexpr std::uint32_t kNamingBits = 0xE0000000;
constexpr std::uint32_t kDimColour = 0x28000000;
constexpr std::uint32_t kDimmedColour = 0x64000000;
constexpr std::int32_t kParticleLayer = 8;
constexpr std::int32_t kBackgroundLayer = 3;
constexpr std::int32_t kTileSize = 64;

// Saturates a 64-bit intermediate into int32 range, so scaled or offset coordinates cannot wrap.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A flag of a stored word, its naming bit left out of the test.
bool has(std::uint32_t word, std::uint32_t flag) { return (word & flag & ~kNamingBits) != 0; }

// Grid to output pixels: with an output 1280 wide, x 100 becomes 100 * 1280 / 640 = 200. The
// product is taken in 64 bits before dividing, then clamped.
std::int32_t scaleX(const UiDrawEnv& env, std::int64_t x) { return clampToInt(x * env.text.width / 640); }
std::int32_t scaleY(const UiDrawEnv& env, std::int64_t y) { return clampToInt(y * env.text.height / 480); }

// Packs the element's colour as 0xRRGGBB with a zero alpha byte; callers add alpha through
// withAlpha.
std::uint32_t rgb(const UiElementView& view) {
    return (std::uint32_t{view.red} << 16) | (std::uint32_t{view.green} << 8) | view.blue;
}
// Keeps the low 24 colour bits and replaces the top byte with alpha.
std::uint32_t withAlpha(std::uint32_t colour, std::uint8_t alpha) {
    return (colour & 0x00FFFFFFu) | (std::uint32_t{alpha} << 24);
}

// The element's rectangle in output pixels, page position added before scaling.
struct OutputRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};
// Adds the page offset in grid units first, then scales each edge separately, so right and bottom
// are scaled from x + width and y + height rather than from a scaled width.
OutputRect scaledRect(const UiElementView& view, PagePosition position, const UiDrawEnv& env) {
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    return {scaleX(env, x), scaleY(env, y), scaleX(env, x + view.width), scaleY(env, y + view.height)};
}

// One colour on all four corners, listed clockwise from top-left.
render::Ui2dQuad flatQuad(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::uint32_t colour, std::uint32_t flags) {
    render::Ui2dQuad q;
    q.x0 = left, q.y0 = top, q.color0 = colour;
    q.x1 = right, q.y1 = top, q.color1 = colour;
    q.x2 = right, q.y2 = bottom, q.color2 = colour;
    q.x3 = left, q.y3 = bottom, q.color3 = colour;
    q.flags = flags;
    return q;
}

// A triangle given on the grid, page position already added.
void queueTriangle(UiDrawEnv& env, std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                   std::int64_t cy, std::uint32_t colour, int layer) {
    // With no render target, nothing is queued; the coordinates are not even scaled.
    if (env.target == nullptr) return;
    render::Ui2dTriangle t;
    t.x0 = scaleX(env, ax), t.y0 = scaleY(env, ay), t.color0 = colour;
    t.x1 = scaleX(env, bx), t.y1 = scaleY(env, by), t.color1 = colour;
    t.x2 = scaleX(env, cx), t.y2 = scaleY(env, cy), t.color2 = colour;
    t.flags = 4;
    env.target->queueTriangle(t, layer);
}

// The row is bounds-checked against the display table size; out of range gives nullptr, which
// callers treat as a page with no display information.
const ClassDisplay* classDisplay(const Class& page) {
    if (page.displayRow < 0 || page.displayRow >= kClassDefCount) return nullptr;
    return &kClassDisplay[static_cast<std::size_t>(page.displayRow)];
}

// Bounds-checked lookup; callers use the nullptr result to skip or report a bad class index.
const Class* classOf(const System& system, int classIndex) {
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system.classes.size()) return nullptr;
    return &system.classes[static_cast<std::size_t>(classIndex)];
}

PagePosition pageOf(const Class& page) { return PagePosition::of(page.pageX, page.pageY); }

// The dim colour and mark of a page, and the dimming quad when the page asks for one.
void drawDimming(const Class& page, int slotCode, UiDrawEnv& env) {
    // Dim colour differs only in alpha from the dimmed one; a dimmed page also sets env.dimmed for
    // later passes.
    std::uint32_t colour = kDimColour;
    if (has(page.renderFlags, kRenderDimmed)) {
        env.dimmed = 1;
        colour = kDimmedColour;
    }
    // The dimming quad covers the whole output with flags 4. It goes to layer 12 for the pause
    // slot and to layer 2 otherwise.
    if (has(page.renderFlags, kRenderDimQuad) && env.target != nullptr) {
        env.target->queueQuad(flatQuad(0, 0, env.text.width, env.text.height, colour, 4),
                              slotCode == kPauseSlot ? 12 : 2);
    }
}

// Draws the widgets of page `listPage` with the focus test of page `classIndex`. The list
// is re-read by index each time: a pre-draw hook may reach the engine's records.
void drawWidgets(System& system, int classIndex, int listPage, PagePosition position, UiDrawEnv& env) {
    // The page is looked up again on every pass instead of holding a reference, so the loop stays
    // valid if a hook touches the engine's class records.
    for (std::size_t n = 0;; ++n) {
        const Class* page = classOf(system, listPage);
        if (page == nullptr || n >= page->widgets.size()) break;
        const std::int32_t widget = page->widgets[n];
        // Negative entries are skipped silently; only indices past the widget table are counted as
        // missing.
        if (widget < 0) continue;
        if (static_cast<std::size_t>(widget) >= system.widgets.size()) {
            env.countMissing("drawInstance: bad widget index");
            continue;
        }
        // A widget whose second list word carries kListHidden is not drawn on this page.
        if (has(system.widgets[static_cast<std::size_t>(widget)].secondListWord, kListHidden)) continue;
        drawWidgetElements(system, classIndex, widget, position, env);
    }
}

}  // namespace

// Counts each distinct name once per occurrence, starting at 1. The lookup takes a string_view,
// and a new key is stored as an owned std::string.
void UiDrawEnv::countMissing(std::string_view name) {
    const auto it = missingHookCounts.find(name);
    if (it != missingHookCounts.end()) {
        ++it->second;
    } else {
        missingHookCounts.emplace(std::string(name), 1);
    }
}

// Binding an id again replaces its routine. Binding an empty routine makes run treat the id as
// unbound.
void PreDrawHooks::bind(std::uint32_t hookId, Routine routine) { routines_[hookId] = std::move(routine); }

// Returns false when no callable routine is bound; the caller decides how to report that.
bool PreDrawHooks::run(std::uint32_t hookId, UiElementView& view, PagePosition position, UiDrawEnv& env) const {
    const auto it = routines_.find(hookId);
    if (it == routines_.end() || !it->second) return false;
    it->second(view, position, env);
    return true;
}

// The installed lambda keeps pointers to this hook set and to env. Both must outlive
// env.preDrawHook, or calling it reaches freed objects.
void PreDrawHooks::install(UiDrawEnv& env) const {
    env.preDrawHook = [this, &env](std::uint32_t hookId, UiElementView& view, PagePosition position) {
        if (!run(hookId, view, position, env)) env.countMissing(preDrawMissingName(hookId));
    };
}

// Builds names such as "preDraw 0x0000002a". The prefix, eight hex digits and the terminator take
// 19 of the 24 bytes.
std::string preDrawMissingName(std::uint32_t hookId) {
    char name[24];
    std::snprintf(name, sizeof name, "preDraw 0x%08x", static_cast<unsigned>(hookId));
    return name;
}

// Flattens an engine element into a self-contained view. An out-of-range index yields a
// default-constructed view.
UiElementView elementView(const System& system, int elementIndex) {
    UiElementView view;
    if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= system.elements.size()) return view;
    const Element& e = system.elements[static_cast<std::size_t>(elementIndex)];
    view.x = e.x;
    view.y = e.y;
    view.width = e.width;
    view.height = e.height;
    view.red = e.red;
    view.green = e.green;
    view.blue = e.blue;
    view.layer = e.layer;
    // The draw hook, static text and display byte are filled only when the element has a display
    // row; otherwise they keep their defaults.
    if (const ElementDisplay* row = system.elementDisplay(elementIndex)) {
        view.drawHookId = row->drawHook;
        view.staticText = row->staticText;
        view.displayByte = row->displayByte;
    }
    // The text index is split into section and line, each narrowed to 16 bits.
    view.sectionIndex = static_cast<std::int16_t>(textSection(e.textIndex));
    view.fontKey = static_cast<std::uint8_t>(e.fontKey & 0xFFu);
    view.highlightedSourceX = e.highlightedSourceX;
    view.highlightedSourceY = e.highlightedSourceY;
    view.normalSourceX = e.normalSourceX;
    view.normalSourceY = e.normalSourceY;
    view.stateFlags = e.stateFlags;
    view.styleFlags = e.styleFlags;
    view.thirdFlags = e.thirdFlags;
    view.textLine = static_cast<std::int16_t>(textLine(e.textIndex));
    view.elementId = e.id;
    view.elementValue = e.value;
    view.textRoutine = e.textRoutine;
    return view;
}

// keepPrevious shows the outgoing page's widgets alongside the current page during a transition.
// When the two pages are the same class, the background, dimming and overlay are left out.
void drawInstance(System& system, const Instance& instance, UiDrawEnv& env) {
    const bool keepPrevious = instance.keepPreviousPage != 0;
    const int current = instance.currentClass;
    const int previous = instance.previousClass;
    if (current >= 0) {
        if (classOf(system, current) == nullptr) {
            env.countMissing("drawInstance: bad class index");
        } else {
            // The page is stepped before it is read, so the position used below reflects this
            // frame's step.
            if (env.stepPages) system.stepPage(current, env.stepTime);
            const Class& page = system.classes[static_cast<std::size_t>(current)];
            if (!(keepPrevious && current == previous)) {
                drawPageBackground(system, current, env);
                drawDimming(page, instance.slotCode, env);
                const ClassDisplay* display = classDisplay(page);
                // The cloud overlay is tied to the background routine value, not to a render flag;
                // if no overlay hook is installed, the miss is recorded.
                if (display != nullptr && display->backgroundRoutine == kCloudBackgroundRoutine) {
                    if (env.cloudOverlayHook) {
                        env.cloudOverlayHook();
                    } else {
                        env.countMissing("DrawCloudOverlayHook");
                    }
                }
            }
            // Current page's own list and own position; its focus test is the one applied.
            drawWidgets(system, current, current, pageOf(system.classes[static_cast<std::size_t>(current)]), env);
        }
    }
    // Also runs when current is negative. The focus test then finds no page, so no element of the
    // previous page gets the focus bit.
    if (keepPrevious && previous >= 0 && previous != current) {
        if (classOf(system, previous) == nullptr) {
            env.countMissing("drawInstance: bad class index");
            return;
        }
        // The outgoing page is queued last so that it lies over the incoming one; the focus
        // test still belongs to the current page.
        if (env.stepPages) system.stepPage(previous, env.stepTime);
        // Draws the previous page's widget list at the previous page's position, but with current
        // as the class for the focus test.
        drawWidgets(system, current, previous, pageOf(system.classes[static_cast<std::size_t>(previous)]), env);
    }
}

// Needs a target, a nonzero screen image and no kRenderNoBackground flag. A page with no tile map
// and no whole-bitmap flag gets only the clearing quad.
void drawPageBackground(const System& system, int classIndex, UiDrawEnv& env) {
    const Class* page = classOf(system, classIndex);
    if (page == nullptr || env.target == nullptr || has(page->renderFlags, kRenderNoBackground) ||
        env.screenImage == 0) {
        return;
    }
    const std::int32_t width = env.text.width;
    const std::int32_t height = env.text.height;
    // Undimmed pages first get a full-output quad of colour 0 in layer 0. Dimmed pages skip it, so
    // whatever lies beneath stays visible under the dimming quad.
    if (!has(page->renderFlags, kRenderDimmed)) {
        env.target->queueQuad(flatQuad(0, 0, width, height, 0, 0), 0);
    }
    // Whole-bitmap pages stretch the full 640 x 480 bitmap over the output and use no tile map.
    if (has(page->renderFlags, kRenderWholeBitmap)) {
        render::Ui2dBlit blit;
        blit.source = {0, 0, 640, 480};
        blit.target = {0, 0, width, height};
        blit.image = env.screenImage;
        env.target->queueBlit(blit, kBackgroundLayer);
        return;
    }
    const ClassDisplay* display = classDisplay(*page);
    if (display == nullptr || display->tileMap < 0) return;
    if (display->tileMap >= kClassTileMapCount) {
        env.countMissing("drawPageBackground: bad tile map");
        return;
    }
    const auto& tiles = kClassTiles[static_cast<std::size_t>(display->tileMap)];
    // At 1280 x 960 each tile is 128 x 128, and the last row is 960 / 15 = 64 high, from 896 to
    // 960. At 640 x 480 the tiles are 64 square and the last row is 32 high, from 448 to 480.
    const std::int32_t columnWidth = width / 10;
    const std::int32_t rowHeight = clampToInt(std::int64_t{height} * kTileSize / 480);
    for (std::int32_t i = 0; i < kClassTileCount; ++i) {
        const std::int32_t t = tiles[static_cast<std::size_t>(i)];
        // A tile outside the bitmap's 80 would copy from outside it.
        if (t < 0 || t >= kClassTileCount) {
            env.countMissing("drawPageBackground: bad tile");
            continue;
        }
        // c and r are the output cell; t names the source cell read from the bitmap.
        const std::int32_t c = i % 10;
        const std::int32_t r = i / 10;
        render::Ui2dBlit blit;
        blit.image = env.screenImage;
        blit.target.left = clampToInt(std::int64_t{c} * columnWidth);
        blit.target.right = clampToInt(std::int64_t{blit.target.left} + columnWidth);
        blit.target.top = clampToInt(std::int64_t{r} * rowHeight);
        blit.target.bottom = r == 7 ? clampToInt(std::int64_t{blit.target.top} + height / 15)
                                    : clampToInt(std::int64_t{r + 1} * rowHeight);
        blit.source.left = (t % 10) * kTileSize;
        blit.source.right = blit.source.left + kTileSize;
        const std::int32_t sourceRow = t / 10;
        // In rows 0 to 6 a source tile is 64 high, except source row 7, the bitmap's 32-high
        // bottom strip.
        if (r < 7) {
            blit.source.top = sourceRow * kTileSize;
            blit.source.bottom = blit.source.top + (sourceRow == 7 ? kTileSize / 2 : kTileSize);
        } else if (sourceRow == 7) {
            blit.source.top = 448;
            blit.source.bottom = 480;
        } else {
            // Any other source tile in the last output row takes a 64-high span centred on that
            // tile's top edge. Tile 25 reads x 320 to 384 and y 96 to 160.
            blit.source.top = sourceRow * kTileSize - kTileSize / 2;
            blit.source.bottom = sourceRow * kTileSize + kTileSize / 2;
        }
        env.target->queueBlit(blit, kBackgroundLayer);
    }
}

// Queues only the dimming pass for the page; the background and widgets are not drawn.
void drawPageViewport(const System& system, int classIndex, int slotCode, UiDrawEnv& env) {
    if (const Class* page = classOf(system, classIndex)) drawDimming(*page, slotCode, env);
}

void drawWidgetElements(System& system, int classIndex, int widgetIndex, PagePosition position, UiDrawEnv& env) {
    if (widgetIndex < 0 || static_cast<std::size_t>(widgetIndex) >= system.widgets.size()) {
        env.countMissing("drawWidgetElements: bad widget index");
        return;
    }
    // A widget has focus when the page's currentWidget indexes its own list and that entry is this
    // widget.
    bool focused = false;
    if (const Class* page = classOf(system, classIndex)) {
        const std::int32_t cw = page->currentWidget;
        focused = cw >= 0 && static_cast<std::size_t>(cw) < page->widgets.size() &&
                  page->widgets[static_cast<std::size_t>(cw)] == widgetIndex;
    }
    const Widget& widget = system.widgets[static_cast<std::size_t>(widgetIndex)];
    // The element count is clamped at zero and capped by the actual list size, so a stale count
    // cannot read past the list.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(widget.elementCount, 0)), widget.elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Re-read each time: a hook may reach the engine between elements.
        const Widget& w = system.widgets[static_cast<std::size_t>(widgetIndex)];
        if (i >= w.elements.size()) break;
        const std::int32_t e = w.elements[i];
        if (e < 0 || static_cast<std::size_t>(e) >= system.elements.size()) {
            env.countMissing("drawWidgetElements: bad element index");
            continue;
        }
        Element& element = system.elements[static_cast<std::size_t>(e)];
        // The missing-hook tally is recorded even for elements that the next line skips as hidden.
        if (has(element.styleFlags, kStylePointTowardTarget)) env.countMissing("MovePointTowardTarget");
        // Hidden elements keep whatever state flags they last had, because the update below is
        // skipped for them.
        if (has(element.styleFlags, kStyleHidden)) continue;
        // Flags are written without their naming bits, so has() sees exactly what was set.
        constexpr std::uint32_t focusBit = kStateFocused & ~kNamingBits;
        constexpr std::uint32_t selectedBit = kStateSelectedEntry & ~kNamingBits;
        // Only the element at the widget's selectedPosition gets the selected bit. It also gets
        // focus, and becomes env.focusedElement, only when the widget has focus. Every other
        // element loses both bits.
        if (static_cast<std::int64_t>(i) == w.selectedPosition) {
            element.stateFlags |= selectedBit;
            if (focused) {
                element.stateFlags |= focusBit;
                env.focusedElement = e;
            } else {
                element.stateFlags &= ~focusBit;
            }
        } else {
            element.stateFlags &= ~(focusBit | selectedBit);
        }
        // The view is built after the state flags are written, so the drawing below sees this
        // frame's selection.
        drawUiElement(elementView(system, e), position, env);
    }
}

void drawUiElement(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    // Observer and pre-draw hook work on a copy, so their changes affect only this draw, not the
    // engine's element.
    UiElementView copy = view;
    if (env.elementObserver) env.elementObserver(copy);
    if (copy.drawHookId != 0 && env.preDrawHook) env.preDrawHook(copy.drawHookId, copy, position);
    // The bitmap piece is the element's face: queued before its text, which would otherwise
    // lie under it in the same layer (the keypads' keys carry both).
    if (has(copy.styleFlags, kStyleBitmapPiece)) drawClippedQuad(copy, position, env);

    // Text calls are gathered in a local list while the element's text is traced. The caller's
    // list is then restored and the calls are forwarded through queueTextBlits.
    std::vector<TextCall> local;
    std::vector<TextCall>* saved = std::exchange(env.text.calls, &local);
    drawUiElementText(copy, position, env.text, nullptr);
    env.text.calls = saved;
    queueTextBlits(local, env);

    const std::uint32_t style = copy.styleFlags;
    // Either flag draws the flat quad; drawColoredQuad picks the alpha from whichever is set.
    if (has(style, kStyleColouredQuad | kStyleDimQuad)) drawColoredQuad(copy, position, env);
    if (has(style, kStyleFrame)) {
        const OutputRect r = scaledRect(copy, position, env);
        // The frame is opaque-zero alpha unless kStyleFrameFades is set, in which case it takes
        // the current fade.
        const std::uint8_t alpha = has(style, kStyleFrameFades) ? env.fade : 0;
        drawBilinearQuad(r.left, r.top, clampToInt(std::int64_t{r.right} - r.left),
                         clampToInt(std::int64_t{r.bottom} - r.top), withAlpha(rgb(copy), alpha), copy.layer, env);
    }
    // Particles need the particle style, a focused element and particlesEnabled. Without an
    // emitter or random source, the miss is counted instead.
    if (has(style, kStyleParticles) && has(copy.stateFlags, kStateFocused) && env.particlesEnabled != 0) {
        if (env.emitter != nullptr && env.random) {
            drawUiParticles(copy, position, env);
        } else {
            env.countMissing("UpdateParticleElement");
        }
    }
    if (has(style, kStyleArrows)) drawUiDirectionArrows(copy, position, env);
    if (has(style, kStyleArrowIndicator)) drawUiArrowIndicator(copy, position, env);
}

void drawColoredQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    if (env.target == nullptr) return;
    const std::uint32_t style = view.styleFlags;
    const bool alarm = has(style, kStyleAlarm);
    // The alarm style overrides the element colour with a fixed red-dominant colour.
    const std::uint32_t colour = alarm ? 0xFF3232u : rgb(view);
    std::uint32_t flags = 0;
    std::uint8_t alpha = 0;
    // The mode switches scale the quad flags. A switch of zero gives flags 0, and in modes 1 and 2
    // the alpha stays 0.
    if (has(style, kStyleQuadMode1)) {
        flags = 1u * env.mode1Switch;
    } else if (has(style, kStyleQuadMode2)) {
        flags = 2u * env.mode2Switch;
    } else {
        flags = 4u * env.mode4Switch;
        // Coloured quads take alpha 200 and dim quads 100. The last fallback takes its alpha from
        // the colour's green byte.
        alpha = has(style, kStyleColouredQuad) ? 200 : has(style, kStyleDimQuad) ? 100 : static_cast<std::uint8_t>(colour >> 8);
    }
    const OutputRect r = scaledRect(view, position, env);
    // Queued two layer numbers below the element's own layer.
    env.target->queueQuad(flatQuad(r.left, r.top, r.right, r.bottom, withAlpha(colour, alpha), flags),
                          int{view.layer} - 2);
}

// Draws a frame as four strips just outside the rectangle. Their thickness t is width / 640 in
// whole pixels, so t is 2 at 1280 wide and 0 below 640.
void drawBilinearQuad(int x, int y, int width, int height, std::uint32_t colour, int layer, UiDrawEnv& env) {
    if (env.target == nullptr) return;
    const std::int64_t t = env.text.width / 640;
    const auto at = [](std::int64_t v) { return clampToInt(v); };
    const std::int64_t x1 = std::int64_t{x} - t;
    const std::int64_t y1 = std::int64_t{y} - t;
    const std::int64_t right = std::int64_t{x} + width;
    const std::int64_t bottom = std::int64_t{y} + height;
    // Top and bottom strips extend t past both sides so the corners are filled; the left and right
    // strips span only the rectangle's height.
    env.target->queueQuad(flatQuad(at(x1), at(y1), at(right + t), y, colour, 4), layer);
    env.target->queueQuad(flatQuad(at(x1), at(bottom), at(right + t), at(bottom + t), colour, 4), layer);
    env.target->queueQuad(flatQuad(at(x1), y, x, at(bottom), colour, 4), layer);
    env.target->queueQuad(flatQuad(at(right), y, at(right + t), at(bottom), colour, 4), layer);
}

void drawClippedQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    if (env.screenImage == 0 || env.target == nullptr) return;
    const std::int32_t width = env.text.width;
    const std::int32_t height = env.text.height;
    if (width <= 0 || height <= 0) return;
    const std::uint32_t style = view.styleFlags;
    // The highlight rule is chosen by style. "Always" wins, then "with focus flag", which ignores
    // selection. Then "when selected", where focus also needs the focus flag. With none set,
    // selection alone decides.
    const bool selected = has(view.stateFlags, kStateSelectedEntry);
    const bool focusBit = has(view.stateFlags, kStateFocused);
    const bool focusFlag = (env.text.focusFlag & 0xFF) != 0;
    bool highlighted = selected;
    if (has(style, kStyleAlwaysHighlighted)) {
        highlighted = true;
    } else if (has(style, kStyleHighlightWithFocusFlag)) {
        highlighted = focusFlag;
    } else if (has(style, kStyleHighlightWhenSelected)) {
        highlighted = selected && (!focusBit || focusFlag);
    }
    // Source coordinates are in the 640 x 480 bitmap, and the source size equals the element's
    // unscaled width and height.
    const std::int64_t sx = highlighted ? view.highlightedSourceX : view.normalSourceX;
    const std::int64_t sy = highlighted ? view.highlightedSourceY : view.normalSourceY;

    const OutputRect r = scaledRect(view, position, env);
    // Elements entirely outside the output are dropped before any clipping.
    if (r.left > width || r.right < 0 || r.top > height || r.bottom < 0) return;
    std::int64_t srcLeft = sx;
    std::int64_t srcTop = sy;
    std::int64_t srcRight = sx + view.width;
    std::int64_t srcBottom = sy + view.height;
    std::int64_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    // Clipping trims the source in proportion. At 1280 wide, a left edge of -40 moves the source
    // left by 40 * 640 / 1280 = 20 bitmap pixels.
    if (left < 0) {
        srcLeft += -left * 640 / width;
        left = 0;
    }
    if (right > width) {
        srcRight -= (right - width) * 640 / width;
        right = width;
    }
    if (top < 0) {
        srcTop += -top * 480 / height;
        top = 0;
    }
    if (bottom > height) {
        srcBottom -= (bottom - height) * 480 / height;
        bottom = height;
    }
    render::Ui2dBlit blit;
    blit.source = {clampToInt(srcLeft), clampToInt(srcTop), clampToInt(srcRight), clampToInt(srcBottom)};
    blit.target = {clampToInt(left), clampToInt(top), clampToInt(right), clampToInt(bottom)};
    blit.image = env.screenImage;
    env.target->queueBlit(blit, view.layer);
}

// Arrows are triangles 15 grid units long and 14 wide. Their bases sit 5 units off the element's
// edge, centred on that edge, and they point away from it.
void drawUiDirectionArrows(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    const std::uint32_t colour = withAlpha(rgb(view), env.fade);
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    const std::int64_t w = view.width;
    const std::int64_t h = view.height;
    const std::int64_t cx = x + w / 2;
    const std::int64_t cy = y + h / 2;
    const int layer = view.layer;
    const std::uint32_t style = view.styleFlags;
    if (has(style, kStyleArrowLeft)) queueTriangle(env, x - 20, cy, x - 5, cy - 7, x - 5, cy + 7, colour, layer);
    if (has(style, kStyleArrowRight))
        queueTriangle(env, x + w + 20, cy, x + w + 5, cy - 7, x + w + 5, cy + 7, colour, layer);
    if (has(style, kStyleArrowUp)) queueTriangle(env, cx - 7, y - 5, cx, y - 20, cx + 7, y - 5, colour, layer);
    if (has(style, kStyleArrowDown))
        queueTriangle(env, cx - 7, y + h + 5, cx, y + h + 20, cx + 7, y + h + 5, colour, layer);
}

// Drawn only on a focused element. With height 20, the tip is at (x - 10, y + 5) and the base runs
// from (x - 20, y) to (x - 20, y + 10).
void drawUiArrowIndicator(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    if (!has(view.stateFlags, kStateFocused)) return;
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    const std::int64_t h = view.height;
    const std::int64_t a = x - 10;
    const std::int64_t s = h / 2;
    queueTriangle(env, a - s, y, a, y + h / 4, a - s, y + s, withAlpha(rgb(view), env.fade), view.layer);
}

void drawUiParticles(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    if (env.emitter == nullptr) return;
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    // The frame is in output pixels: a scaled centre and a scaled size.
    ParticleEmitter::Frame frame;
    frame.centreX = scaleX(env, x + view.width / 2);
    frame.centreY = scaleY(env, y + view.height / 2);
    frame.width = scaleX(env, view.width);
    frame.height = scaleY(env, view.height);
    frame.alpha = env.sparkle;
    frame.alarm = has(view.styleFlags, kStyleAlarm) ? 1 : 0;
    frame.red = view.red;
    frame.green = view.green;
    frame.blue = view.blue;
    frame.pairSwitch = env.mode4Switch;
    frame.emitterWord = env.emitterWord;
    frame.stepTime = env.stepTime;
    frame.random = env.random;
    // The emitter is updated even without a render target, so its state keeps advancing when
    // nothing is queued.
    const std::vector<render::Ui2dQuad> quads = env.emitter->update(frame);
    if (env.target == nullptr) return;
    for (const render::Ui2dQuad& q : quads) env.target->queueQuad(q, kParticleLayer);
}

// Each valid call's rectangle serves as both source and target, copying that area of the text
// surface onto the same output area.
void queueTextBlits(const std::vector<TextCall>& calls, UiDrawEnv& env) {
    if (env.target != nullptr) {
        for (const TextCall& call : calls) {
            if (!call.boxValid) continue;
            env.target->queueTextBlit({call.rect, call.rect}, call.layer);
        }
    }
    // The calls are also appended to any outer collector, so a caller that swapped in its own list
    // still sees them.
    if (env.text.calls != nullptr) env.text.calls->insert(env.text.calls->end(), calls.begin(), calls.end());
}

// Same capture pattern as drawUiElement's text: traceText writes into a local list, which is then
// forwarded.
void drawTextBox(UiDrawEnv& env, int x0, int y0, int x1, int y1, const std::string& text,
                 const TextRenderParams& params) {
    std::vector<TextCall> local;
    std::vector<TextCall>* saved = std::exchange(env.text.calls, &local);
    traceText(env.text, x0, y0, x1, y1, text, params);
    env.text.calls = saved;
    queueTextBlits(local, env);
}

}  // namespace velmora::game::ui
