// The options screen's entry hook: each of the sixteen list entries stands for an option
// record (its element value) and draws the record's label and current value itself, from
// the columns the hook state reads out of the screen's record table.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game/ui/element_text.h"
#include "game/ui/font_set.h"
#include "game/ui/option_fields.h"
#include "game/ui/ui_predraw_hooks.h"

namespace velmora::game::ui {

namespace {

// The slider bar's left-hand corners: yellow over dark yellow, at alpha 100.
constexpr std::uint32_t kSliderTopLeft = 0x64FFF500;
constexpr std::uint32_t kSliderBottomLeft = 0x647F7A00;
constexpr std::uint32_t kSliderBlend = 12;

// The graphics device row and the game's own name for the first device.
constexpr int kDeviceRecord = 8;
constexpr int kDefaultDeviceText = 68;

// Devices of the key-name callable.
constexpr int kKeyboard = 1;
constexpr int kJoystick = 2;
constexpr int kMouse = 3;

// Saturates instead of wrapping. An output coordinate beyond the int32 range becomes INT32_MIN or
// INT32_MAX.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

// Maps the 640×480 grid to output pixels, multiplying in 64 bits before dividing. For example, x =
// 320 at an output width of 1280 gives 320 × 1280 / 640 = 640.
std::int32_t scaleX(const UiDrawEnv& env, std::int64_t x) { return clampToInt(x * env.text.width / 640); }
std::int32_t scaleY(const UiDrawEnv& env, std::int64_t y) { return clampToInt(y * env.text.height / 480); }

TextRenderParams leftAligned(TextRenderParams params) {
    // Clears every alignment bit, then sets left alignment, so the other flags (colour, plain
    // text) survive. The parameters are taken by value, so the caller's copy is unchanged.
    params.flags = (params.flags & ~static_cast<std::uint32_t>(kTextAlignmentBits)) | kTextAlignLeft;
    return params;
}

}  // namespace

void drawOptionElementText(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                           const UiHookState& state) {
    const std::int32_t record = view.elementValue;
    // Record -1 is an empty entry. Without the optionField callable no column can be read, so
    // nothing is drawn.
    if (record == -1 || !state.optionField) return;
    const auto field = [&](int column) { return state.optionField(record, column); };

    // The added texts follow the language of the installed game's own texts.
    const GameLanguage language = optionsTextLanguage(textLineByIndex(env.text.texts, 0, -1));
    // Label and value texts are pairs of an index and a group. The engine's group is looked up in
    // its own strings in that language, and any other group in the game's text table.
    const auto pairText = [&](std::int32_t index, std::int32_t group) {
        if (group == kEngineTextGroup) return engineOptionText(index, language);
        return textLineByIndex(env.text.texts, index, group);
    };

    const std::int32_t labelIndex = field(kOptionLabelText);
    // A record without a label (index -1) gets an empty label, which is still drawn as an empty
    // box.
    const std::string label = labelIndex == -1 ? std::string() : pairText(labelIndex, field(kOptionLabelGroup));

    const std::int64_t ex = std::int64_t{view.x} + position.x();
    const std::int64_t ey = std::int64_t{view.y} + position.y();
    const std::int32_t x = scaleX(env, ex);
    const std::int32_t y = scaleY(env, ey);
    const std::int32_t w = scaleX(env, view.width);
    const std::int32_t h = scaleY(env, view.height);
    const std::int32_t bottom = clampToInt(std::int64_t{y} + h);
    const std::int32_t right = clampToInt(std::int64_t{x} + w);
    // The label stops 20 grid units left of the element's centre and the value starts 20 units
    // right of it. For example, width 400 at an output width of 640 puts mid at x + 180 and
    // valueLeft at ex + 220. Note that mid scales only the width part and adds it to the scaled x,
    // while valueLeft scales the whole absolute coordinate.
    const std::int32_t mid = clampToInt(std::int64_t{x} + scaleX(env, view.width / 2 - 20));
    const std::int32_t valueLeft = scaleX(env, ex + view.width / 2 + 20);

    const std::int32_t kind = field(kOptionKind);
    // Title, restore-defaults and back entries have only a label, spanning the whole element. The
    // four value kinds put the label in the left half. Any other kind draws nothing at all, not
    // even its label.
    const bool wholeWidth = kind == kOptionTitle || kind == kOptionRestoreDefaults || kind == kOptionBack;
    const bool besideValue =
        kind == kOptionChoice || kind == kOptionSlider || kind == kOptionBinding || kind == kOptionList;
    if (!wholeWidth && !besideValue) return;

    // A label that a larger font wraps into more lines than it would from the screen's
    // left edge starts at that edge.
    const std::int32_t labelRight = wholeWidth ? right : mid;
    const TextRenderParams labelParams = buildUiElementRenderParams(view, &label, env.text);
    std::int32_t labelLeft = x;
    // The measuring is only worth doing when the font is enlarged, the box starts on screen and
    // there is text to wrap.
    if (env.text.fonts != nullptr && env.text.fonts->scale() > 1.0 && x >= 0 && !label.empty()) {
        const int inBox = measureTextBoxHeight(env.text, label, x, y, labelRight, bottom, labelParams);
        const int fromEdge = measureTextBoxHeight(env.text, label, 0, y, labelRight, bottom, labelParams);
        if (inBox > fromEdge) labelLeft = 0;
    }
    drawTextBox(env, labelLeft, y, labelRight, bottom, label, labelParams);
    if (wholeWidth) return;

    // The columns of the current value. The field callable is the guard: it answers 0
    // for a column outside the table, whatever the current index holds.
    const std::int32_t current = field(kOptionCurrent);
    // The current choice's column is the first column of a group plus the current index. For
    // example, current 2 reads kOptionValueText + 2. The sum is done in 64 bits and clamped, so an
    // extreme index cannot overflow int.
    const auto offset = [current](int first) {
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{first} + current,
                                                         std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
    };
    switch (kind) {
    case kOptionChoice: {
        // Both the text index and its group are read at the same offset, so they come from the
        // same choice.
        const std::string value = pairText(field(offset(kOptionValueText)), field(offset(kOptionValueGroup)));
        drawTextBox(env, valueLeft, y, right, bottom, value,
                    leftAligned(buildUiElementRenderParams(view, &value, env.text)));
        break;
    }
    case kOptionSlider: {
        // The slider is a quad queued on the target, so without a target nothing is drawn for it.
        if (env.target == nullptr) break;
        const std::int32_t level = field(offset(kOptionValue));
        // The bar grows 2 grid units per level from the value's left edge. For example, level 50
        // ends 100 units past centre + 20. It spans the middle half of the row, from a quarter to
        // three quarters of its height. The right-hand corner colours come from
        // optionSliderColours(level), while the left-hand ones stay fixed.
        const std::int32_t barRight = scaleX(env, ex + view.width / 2 + 20 + 2 * std::int64_t{level});
        const std::int32_t top = clampToInt(std::int64_t{y} + h / 4);
        const std::int32_t low = clampToInt(std::int64_t{y} + std::int64_t{h} * 3 / 4);
        const OptionSliderColours colours = optionSliderColours(level);
        render::Ui2dQuad bar;
        bar.x0 = valueLeft, bar.y0 = top, bar.color0 = kSliderTopLeft;
        bar.x1 = barRight, bar.y1 = top, bar.color1 = colours.top;
        bar.x2 = barRight, bar.y2 = low, bar.color2 = colours.bottom;
        bar.x3 = valueLeft, bar.y3 = low, bar.color3 = kSliderBottomLeft;
        bar.flags = kSliderBlend;
        env.target->queueQuad(bar, view.layer);
        break;
    }
    case kOptionBinding: {
        const auto name = [&](int device, int column) {
            // Without a keyName callable every binding shows as an empty name. The stored column
            // value is passed on as an unsigned key code.
            return state.keyName ? state.keyName(device, static_cast<std::uint32_t>(field(column))) : std::string();
        };
        std::string value;
        // Display mode 1 shows the keyboard and mouse keys joined by "; ". Mode 2 shows the
        // joystick key. Any other mode draws an empty value.
        if (state.bindingDisplayMode == 1) {
            value = name(kKeyboard, kOptionKeyboardCode) + "; " + name(kMouse, kOptionMouseCode);
        } else if (state.bindingDisplayMode == 2) {
            value = name(kJoystick, kOptionJoystickCode);
        }
        TextRenderParams params = leftAligned(buildUiElementRenderParams(view, &value, env.text));
        params.flags |= kTextPlain;
        // The value box runs to x + 2w, which is twice the element's width and past its right
        // edge.
        drawTextBox(env, valueLeft, y, clampToInt(std::int64_t{x} + 2 * std::int64_t{w}), bottom, value, params);
        break;
    }
    case kOptionList: {
        const std::vector<std::string>* names = state.deviceNames ? state.deviceNames(record) : nullptr;
        std::string value;
        // The device name is shown only when current indexes into the list the deviceNames
        // callable returns. Otherwise the value stays empty.
        if (names != nullptr && current >= 0 && static_cast<std::size_t>(current) < names->size()) {
            value = (*names)[static_cast<std::size_t>(current)];
        }
        // On the device record, while deviceSpecialSwitch is set, the last choice (value count
        // equal to current + 1) shows the game's own text line instead of a device name. The
        // comparison is done in 64 bits so current + 1 cannot overflow.
        if (record == kDeviceRecord && state.deviceSpecialSwitch != 0 &&
            std::int64_t{state.optionField(kDeviceRecord, kOptionValueCount)} == std::int64_t{current} + 1) {
            value = textLineByIndex(env.text.texts, kDefaultDeviceText, 0);
        }
        drawTextBox(env, valueLeft, y, right, bottom, value,
                    leftAligned(buildUiElementRenderParams(view, &value, env.text)));
        break;
    }
    default: break;
    }
}

}  // namespace velmora::game::ui
