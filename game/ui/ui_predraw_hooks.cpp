/*
 * Implements the best-times page, a static-noise rectangle and a stretched picture, and dispatches
 * hook ids to these and to the other pages' routines. The routines here add the page position to
 * the element's 640 by 480 layout coordinates and scale the result to output pixels. Every 64-bit
 * intermediate is clamped into int32, and the routines queue text boxes or render primitives on
 * env. They read the game only through UiHookState and leave out a part whose callable is empty.
 * formatBestTime and optionSliderColours are standalone helpers for time text and slider colours.
 */
#include "game/ui/ui_predraw_hooks.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "game/ui/element_text.h"
#include "game/ui/ui_predraw_routines.h"

namespace velmora::game::ui {

namespace {

// Saturates instead of wrapping, so an oversized layout value stops at the int32 limit.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// For example, x 320 on a 1280-wide output gives 640; the multiply happens in 64 bits before the
// divide.
std::int32_t scaleX(const UiDrawEnv& env, std::int64_t x) { return clampToInt(x * env.text.width / 640); }
std::int32_t scaleY(const UiDrawEnv& env, std::int64_t y) { return clampToInt(y * env.text.height / 480); }

TextRenderParams aligned(TextRenderParams params, std::uint32_t alignment) {
    // Clears only the alignment bits and sets the new ones, keeping every other flag.
    params.flags = (params.flags & ~static_cast<std::uint32_t>(kTextAlignmentBits)) | alignment;
    return params;
}

// An empty callable yields an empty line, so the layout still advances.
std::string text(const UiHookState& state, int line) { return state.screenText ? state.screenText(line) : std::string(); }

}  // namespace

std::string formatBestTime(std::int32_t milliseconds) {
    // A time read from a saved-games file may be negative; it shows as 0.
    const std::int64_t ms = std::max<std::int64_t>(milliseconds, 0);
    char buffer[32];
    // For example, 83456 ms gives 1'23"45. Minutes wrap at 60, so 3600000 ms shows 0'00"00.
    std::snprintf(buffer, sizeof buffer, "%d'%02d\"%02d", static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100));
    return buffer;
}

OptionSliderColours optionSliderColours(std::int32_t level) {
    // The level is clamped to 0..100, and 2*g*0.005*245 equals g*2.45, truncated, so level 50
    // gives 122.
    const double g = std::clamp(level, 0, 100);
    // n runs from -11 down to -256. Only its low bits are the green byte: the sign bits
    // of a negative n must not spill into the alpha and red bytes.
    const auto n = static_cast<std::uint32_t>(-static_cast<std::int32_t>(2.0 * g * 0.005 * 245.0) - 11);
    // An arithmetic shift of the negative n halves it, rounding down; at level 0, n is -11 and
    // half is -6.
    const std::uint32_t half = static_cast<std::uint32_t>(static_cast<std::int32_t>(n) >> 1);
    // Top green is n's low byte: 245 at level 0, 123 at 50 and 0 at 100. Bottom green is half's
    // low seven bits: 122, 61 and 0. Both are ORed under fixed upper bytes.
    return {0x64FF0000u | (n & 0xFFu) << 8, 0x647F0000u | (half & 0x7Fu) << 8};
}

void drawSceneTimerPage(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    TextRenderParams params = buildUiElementRenderParams(view, nullptr, env.text);
    params.fontKey = 'C';
    const std::int32_t width = env.text.width;
    const std::int32_t height = env.text.height;
    const std::int32_t left = scaleX(env, std::int64_t{view.x} + position.x());
    const std::int32_t right = clampToInt(std::int64_t{left} + scaleX(env, view.width));
    const std::int32_t middle = clampToInt((std::int64_t{left} + right) / 2);
    const std::int32_t boxHeight = clampToInt(std::int64_t{view.height} * width / 640);
    const std::int32_t gap = clampToInt(std::int64_t{height} * 50 / 480);
    // Text starts two gaps below the element's scaled top, each gap being 50/480 of the output
    // height.
    std::int64_t y = std::int64_t{scaleY(env, std::int64_t{view.y} + position.y())} + 2 * std::int64_t{gap};
    const auto box = [&](std::int32_t x0, std::int32_t x1, const std::string& line, const TextRenderParams& p) {
        drawTextBox(env, x0, clampToInt(y), x1, clampToInt(y + boxHeight), line, p);
    };

    box(left, right, text(state, 3), params);
    y += height / 16;
    box(left, right, state.raceIndex != 0 ? text(state, 5) + " " + std::to_string(state.raceIndex) : text(state, 6),
        params);
    y += gap;
    // Tables exist only for races 0 to 3; a higher index shows the heading alone, as does an empty
    // bestTime callable.
    if (state.raceIndex <= 3 && state.bestTime) {
        const TextRenderParams rank = aligned(params, kTextAlignLeft);
        const TextRenderParams time = aligned(params, kTextAlignRight);
        for (int i = 0; i < 5; ++i) {
            const BestTimeRow row = state.bestTime(static_cast<int>(state.raceIndex), i);
            // Names are NUL-padded, so the text stops at the first zero byte, or takes all 32
            // bytes when there is none.
            const auto end = std::find(row.name.begin(), row.name.end(), std::uint8_t{0});
            const std::string name(row.name.begin(), end);
            box(left, middle, std::to_string(i + 1) + ".- " + name, rank);
            box(middle, right, formatBestTime(row.time), time);
            y += height / 16;
        }
    }
    // Only a value of exactly 1 shows the message, after an extra 24th of the height.
    if (state.newRecord == 1) {
        y += height / 24;
        box(left, right, state.newRecordMessage, aligned(params, kTextAlignCentre));
    }
}

void blitUiElementSurface(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    // Nothing is drawn for element value 0 or without a target; with no surfaceSize callable, the
    // source rectangle is 0 by 0.
    if (view.elementValue == 0 || env.target == nullptr) return;
    const auto [width, height] = state.surfaceSize ? state.surfaceSize(view.elementValue) : std::pair{0, 0};
    const std::int32_t x = scaleX(env, std::int64_t{view.x} + position.x());
    const std::int32_t y = scaleY(env, std::int64_t{view.y} + position.y());
    // The far edges are scaled from the unscaled far coordinate, not as left plus scaled width, so
    // each edge rounds on its own.
    const std::int32_t right = scaleX(env, std::int64_t{view.x} + position.x() + view.width);
    const std::int32_t bottom = scaleY(env, std::int64_t{view.y} + position.y() + view.height);
    // The blit is queued one layer below the element's own layer.
    env.target->queueBlit(render::Ui2dBlit{{0, 0, width, height}, {x, y, right, bottom}, view.elementValue},
                          static_cast<int>(view.layer) - 1);
}

// Edges are computed as in blitUiElementSurface, but the noise goes on the element's own layer.
void drawUiNoiseOverlay(const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    if (env.target == nullptr) return;
    const std::int32_t x = scaleX(env, std::int64_t{view.x} + position.x());
    const std::int32_t y = scaleY(env, std::int64_t{view.y} + position.y());
    const std::int32_t right = scaleX(env, std::int64_t{view.x} + position.x() + view.width);
    const std::int32_t bottom = scaleY(env, std::int64_t{view.y} + position.y() + view.height);
    // Noise rectangles hold x, y, width and height.
    env.target->queueNoise(render::Ui2dRect{x, y, right - x, bottom - y}, view.layer);
}

// Matches the exact id. It returns true once a routine ran, even if that routine drew nothing for
// lack of a target or callable, and false for any id not listed.
bool runPreDrawHook(std::uint32_t hookId, UiElementView& view, PagePosition position, UiDrawEnv& env,
                    const UiHookState& state) {
    switch (hookId) {
    case kHookBestTimes: drawSceneTimerPage(view, position, env, state); return true;
    case kHookNoise: drawUiNoiseOverlay(view, position, env); return true;
    case kHookSurface: blitUiElementSurface(view, position, env, state); return true;
    case kHookAnimationScene: drawAnimationScenePreview(view, position, env, state); return true;
    case kHookObjectScene: drawObjectScenePreview(view, position, env, state); return true;
    case kHookActiveScene: drawActiveSceneSprite(view, position, env, state); return true;
    case kHookCinematicScene0: drawCinematicSceneSprite(0, view, position, env, state); return true;
    case kHookCinematicScene1: drawCinematicSceneSprite(1, view, position, env, state); return true;
    case kHookCinematicScene2: drawCinematicSceneSprite(2, view, position, env, state); return true;
    case kHookScenarText: drawScenarTextElement(view, position, env, state); return true;
    case kHookByType: renderUiElementByType(view, position, env, state); return true;
    case kHookSelectedEntryQuad: drawSelectedListEntryQuad(view, position, env, state); return true;
    case kHookStatPanel: drawCharacterStatPanel(view, position, env, state); return true;
    case kHookVitalsPanel: drawCharacterVitalsPanel(view, position, env, state); return true;
    case kHookAreaLocation: drawAreaLocationOverlay(view, position, env, state); return true;
    default: return false;
    }
}

}  // namespace velmora::game::ui
