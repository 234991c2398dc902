// The character pages' hooks: the statistics panel and the vitals panel with its gauges.
#include <cstdio>

#include "game/ui/element_text.h"
#include "game/ui/ui_predraw_routines.h"
#include "game/ui/ui_tables.h"

namespace velmora::game::ui {

namespace {

// Colour of the four outline lines drawn around every gauge.
constexpr std::uint32_t kGaugeOutline = 0x64323232;
// Top byte of each gauge fill colour: drawCharacterVitalsPanel ORs the element's red, green and
// blue into the three bytes below it.
constexpr std::uint32_t kGaugeAlpha = 0x64000000;
// Every gauge line and quad is queued on this draw layer.
constexpr int kGaugeLayer = 6;
// Statistic 19 picks one of five words; outside this range the fallback text shows.
constexpr int kMoodLow = -40;
constexpr int kMoodHigh = 204;

// Builds a render quad from four corners in the order given, each corner with its own colour, plus
// the quad flags.
render::Ui2dQuad quad(std::int32_t x0, std::int32_t y0, std::uint32_t c0, std::int32_t x1, std::int32_t y1,
                      std::uint32_t c1, std::int32_t x2, std::int32_t y2, std::uint32_t c2, std::int32_t x3,
                      std::int32_t y3, std::uint32_t c3, std::uint32_t flags) {
    render::Ui2dQuad q;
    q.x0 = x0, q.y0 = y0, q.color0 = c0;
    q.x1 = x1, q.y1 = y1, q.color1 = c1;
    q.x2 = x2, q.y2 = y2, q.color2 = c2;
    q.x3 = x3, q.y3 = y3, q.color3 = c3;
    q.flags = flags;
    return q;
}

// Queues a one-colour line with flags 4 on the gauge layer; callers must already have checked that
// env.target is not null.
void line(UiDrawEnv& env, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour) {
    render::Ui2dLine l;
    l.x0 = x0, l.y0 = y0, l.color0 = colour;
    l.x1 = x1, l.y1 = y1, l.color1 = colour;
    l.flags = 4;
    env.target->queueLine(l, kGaugeLayer);
}

std::string number(int value) { return std::to_string(value); }

// The value colour of the statistics panel: the first element's, from the engine when
// there is one, else from the first display row.
std::array<std::uint8_t, 3> valueColour(const UiHookState& state) {
    if (state.system != nullptr && !state.system->elements.empty()) {
        const Element& first = state.system->elements.front();
        return {first.red, first.green, first.blue};
    }
    const ElementDisplay& row = kElementDisplay.front();
    return {row.red, row.green, row.blue};
}

// Works on a copy and replaces only red, green and blue, so font, flags and the rest stay as
// built.
TextRenderParams coloured(TextRenderParams params, const std::array<std::uint8_t, 3>& colour) {
    params.red = colour[0];
    params.green = colour[1];
    params.blue = colour[2];
    return params;
}

}  // namespace

// Draws the value as text in font 'J' in a box a 100/640 share of the output width wide. Then,
// when a target exists, it draws an outlined gauge 200/640 of the width wide, centred on the row.
// params is left set to font 'C'.
void drawStatValueGauge(int x, int y, std::uint32_t colour, int value, int height, TextRenderParams& params,
                        UiDrawEnv& env) {
    const std::int64_t width = env.text.width;
    params.fontKey = 'J';
    drawTextBox(env, hook::clampToInt(std::int64_t{x} + 5), y, hook::clampToInt(x + width * 100 / 640),
                hook::clampToInt(std::int64_t{y} + height), number(value), params);
    params.fontKey = 'C';
    if (env.target == nullptr) return;
    // c is the row's vertical centre and d is the bar's half-thickness. At an output height of
    // 480, d is 2, so the bar spans c-2 to c+2 and the outline sits one pixel outside it.
    const std::int64_t c = std::int64_t{y} + height / 2;
    const std::int64_t d = env.text.height / 240;
    // Positions are computed in 64 bits and saturated into int32 here.
    const auto at = [](std::int64_t v) { return hook::clampToInt(v); };
    const std::int32_t left = x;
    const std::int32_t top = at(c - d - 1);
    const std::int32_t bottom = at(c + d + 1);
    const std::int32_t right = at(x + width * 200 / 640);
    line(env, left, top, right, top, kGaugeOutline);
    line(env, right, top, right, bottom, kGaugeOutline);
    line(env, right, bottom, left, bottom, kGaugeOutline);
    line(env, left, bottom, left, top, kGaugeOutline);
    // The value maps through the output width, one pixel per unit at 640 wide: at 1280 wide, value
    // 50 gives e = x + 100, and value 200 reaches the outline's right edge.
    const std::int64_t e = x + width * value / 640;
    // A narrow end piece from e-1 to e+4, drawn with flags 12; its left corners carry the fill
    // colour and its right corners 0.
    env.target->queueQuad(quad(at(e - 1), at(c - d), colour, at(e - 1), at(c + d), colour, at(e + 4), at(c + d), 0,
                               at(e + 4), at(c - d), 0, 12),
                          kGaugeLayer);
    // The bar itself, from x+1 to e-1, drawn with flags 4; its top corners carry the colour and
    // its bottom corners 0.
    env.target->queueQuad(quad(at(x + 1), at(c - d), colour, at(e - 1), at(c - d), colour, at(e - 1), at(c + d), 0,
                               at(x + 1), at(c + d), 0, 4),
                          kGaugeLayer);
}

// Draws seven rows down the element. Each row has a screen-text label across the box and, from the
// box's middle, either a statistic's value and gauge or the mood word. Rows step down by a
// sixteenth of the output height.
void drawCharacterVitalsPanel(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                              const UiHookState& state) {
    struct Row {
        int label;
        int stat;  // -1: the mood word
    };
    // Each entry pairs a screen-text line for the label with the statistic shown beside it; stat
    // -1 shows the mood word instead of a gauge.
    static constexpr Row kRows[] = {{25, 1}, {26, 16}, {27, -1}, {28, 17}, {29, 3}, {30, 18}, {31, 2}};
    const hook::Box box = hook::scaledBox(view, position, env);
    const std::int32_t mid = hook::clampToInt((std::int64_t{box.left} + box.right) / 2);
    // The row height scales with the output width, not the height; for example, view height 20 at
    // 1280 wide gives 40.
    const std::int64_t boxHeight = std::int64_t{view.height} * env.text.width / 640;
    const std::uint32_t colour = kGaugeAlpha | std::uint32_t{view.red} << 16 | std::uint32_t{view.green} << 8 | view.blue;
    std::int64_t y = box.top;
    for (const Row& row : kRows) {
        const std::string label = hook::call(state.screenText, row.label);
        TextRenderParams params = buildUiElementRenderParams(view, &label, env.text);
        const std::int32_t top = hook::clampToInt(y);
        drawTextBox(env, box.left, top, box.right, hook::clampToInt(y + boxHeight), label, params);
        if (row.stat >= 0) {
            drawStatValueGauge(mid, top, colour, hook::call(state.characterStat, row.stat), env.text.height / 24, params,
                               env);
        } else {
            const int mood = hook::call(state.characterStat, 19);
            const std::string word = mood < kMoodLow || mood > kMoodHigh ? hook::call(state.screenText, 27)
                                                                         : hook::call(state.screenText, 36 + mood / 41);
            drawTextBox(env, mid, top, box.right, hook::clampToInt(y + boxHeight), word, params);
        }
        y += env.text.height / 16;
    }
}

// Lays out a fixed grid in which labels are white and values take the panel's value colour. Column
// positions are in 640-wide units, and rows are a 24th of the output height apart. The grid ends
// with a two-line entry whose inline tags switch colours mid-text.
void drawCharacterStatPanel(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    const std::int32_t width = env.text.width;
    const hook::Box box = hook::scaledBox(view, position, env);
    const std::int64_t boxWidth = hook::scaleX(env, view.width);
    const std::int64_t boxHeight = std::int64_t{view.height} * width / 640;
    const std::array<std::uint8_t, 3> colour = valueColour(state);
    std::int64_t y = box.top;
    const auto put = [&](int column, const std::string& text, bool value) {
        // At 1280 wide, column 100 starts 200 pixels right of the box; every cell is a full
        // boxWidth wide, so cells reach past later columns.
        const std::int64_t left = box.left + std::int64_t{column} * width / 640;
        TextRenderParams params = buildUiElementRenderParams(view, &text, env.text);
        params = coloured(params, value ? colour : std::array<std::uint8_t, 3>{255, 255, 255});
        drawTextBox(env, hook::clampToInt(left), hook::clampToInt(y), hook::clampToInt(left + boxWidth),
                    hook::clampToInt(y + boxHeight), text, params);
    };
    const auto label = [&](int n) { return hook::call(state.screenText, n); };
    const auto value = [&](int n) { return hook::call(state.valueText, n); };

    put(0, label(15), false);
    put(100, value(6), true);
    y += env.text.height / 24;
    put(0, label(16), false);
    // The only cell here that shows a number rather than value text: statistic 8.
    put(60, number(hook::call(state.characterStat, 8)), true);
    put(100, label(17), false);
    put(170, value(0), true);
    put(200, label(18), false);
    put(330, value(13), true);
    y += env.text.height / 24;
    put(0, label(19), false);
    put(60, value(9), true);
    put(100, label(20), false);
    put(170, value(10), true);
    put(200, label(21), false);
    put(280, value(12), true);
    y += env.text.height / 24;
    put(0, label(22), false);
    put(100, value(11), true);
    y += env.text.height / 24;
    char digits[16];
    // Nine digits, three zero-padded per channel, for the {I...} colour tag; for example, 255,
    // 128, 0 become 255128000.
    std::snprintf(digits, sizeof digits, "%03d%03d%03d", colour[0], colour[1], colour[2]);
    // Labels 23 and 24 use the params' white. Each tag turns the value after it to the value
    // colour, and {I255255255} after the newline sets the second label back to white.
    put(0,
        label(23) + " : {I" + digits + "} " + value(15) + "\n{I255255255}" + label(24) + " : {I" + digits + "} " +
            value(14),
        false);
}

}  // namespace velmora::game::ui
