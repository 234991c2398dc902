/*
 * Produces and lays out the text of interface elements. It picks an element's string, derives
 * renderer parameters from its style, state and flag bits, and scales its 640 x 480 grid box to
 * output coordinates before passing everything to configureTextRenderer. Drawing uses a layout
 * host that carries the surface and call table; measuring uses one without them and adds the
 * measure-only flag to a copy of the parameters. env.scrollLimit is shared state: the scroll path
 * of buildUiElementRenderParams and measureTextRenderMaxWidth both read it and lower it to the
 * overflow they find.
 */
#include "game/ui/element_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velmora::game::ui {
namespace {

// strnlen reads at most this many bytes of an element's own text.
constexpr std::size_t kOwnTextLimit = 256;

std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Grid to output: size x value / grid, truncating; computed wide so that a large output
// cannot overflow.
std::int32_t scaled(std::int32_t size, std::int64_t value, std::int64_t grid) {
    // Example: output width 1280 and grid x 320 give 1280 x 320 / 640 = 640; negative results
    // truncate toward zero.
    return clampToInt(std::int64_t{size} * value / grid);
}

// Without output, the surface and call table stay at their defaults; this is the form the
// measuring path uses. Only the low bytes of the clip and focus flags are kept.
TextLayoutHost layoutHost(const UiTextEnv& env, bool withOutput) {
    TextLayoutHost host;
    host.fonts = env.fonts;
    host.screen.width = env.width;
    host.screen.height = env.height;
    host.screen.clip = static_cast<std::uint8_t>(env.clipFlag & 0xFF);
    host.emphasis = static_cast<std::uint8_t>(env.focusFlag & 0xFF);
    if (withOutput) {
        host.surface = env.surface;
        host.calls = env.calls;
    }
    return host;
}

bool focusOn(const UiTextEnv& env) { return (env.focusFlag & 0xFF) != 0; }

// Line n of the resource starts after its n-th NUL; a resource with fewer lines gives an
// empty text.
std::string lineAt(const TextObject& texts, int line) {
    const std::string& bytes = texts.bytes;
    std::size_t start = 0;
    for (int n = 0; n < line; ++n) {
        const std::size_t nul = bytes.find('\0', start);
        if (nul == std::string::npos) return {};
        start = nul + 1;
    }
    if (start >= bytes.size()) return {};
    const std::size_t end = bytes.find('\0', start);
    // A last line without a closing NUL runs to the end of the bytes.
    return bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int overflowOf(const UiTextEnv& env, const std::string& text, int x, int y, int width, int height) {
    TextRenderParams params;
    const int measured = measureTextBoxHeight(env, text, x, y, clampToInt(std::int64_t{x} + width),
                                              clampToInt(std::int64_t{y} + height), params);
    // Returns how far the measured height exceeds the box, never below 0; right and bottom are
    // clamped, so a huge box cannot wrap.
    return std::max(0, clampToInt(std::int64_t{measured} - height));
}

}  // namespace

std::string textLineByIndex(const TextObject* texts, int line, int section) {
    const int index = static_cast<std::int16_t>(static_cast<std::uint32_t>(line) & 0xFFFFu);
    if (texts == nullptr || index < 0 || texts->bytes.empty()) return {};
    std::string text = lineAt(*texts, index);
    // Section -1 keeps the whole line.
    if (section != -1) text = parseTextSection(section, text.c_str());
    return text;
}

std::string copyUiElementDisplayText(const TextObject* texts, const UiElementView& view) {
    if (texts == nullptr || view.textLine < 0 || texts->bytes.empty()) return {};
    std::string text = lineAt(*texts, view.textLine);
    // With the whole-line flag the full line is returned; buildUiElementRenderParams then shows
    // the section as a highlight instead of cutting it out.
    if ((view.thirdFlags & kTextFlagWholeLine) == 0 && view.sectionIndex != -1) {
        text = parseTextSection(view.sectionIndex, text.c_str());
    }
    return text;
}

std::string uiElementText(const UiElementView& view, UiTextEnv& env) {
    // Sources are tried in order: an env override by element id, the element's own text, the
    // display-text routine, a registered formatter, and finally the one-character placeholder. A
    // routine with no usable formatter falls through to the placeholder.
    if (const auto given = env.elementTexts.find(view.elementId); given != env.elementTexts.end()) return given->second;
    if (view.staticText != nullptr) {
        return std::string(view.staticText, strnlen(view.staticText, kOwnTextLimit));
    }
    if (view.textRoutine == kDisplayTextRoutine) return copyUiElementDisplayText(env.texts, view);
    if (view.textRoutine != 0) {
        const auto found = env.formatters.find(view.textRoutine);
        if (found != env.formatters.end() && found->second) return found->second(view);
    }
    if (env.placeholder != 0) return std::string(1, env.placeholder);
    return {};
}

TextRenderParams buildUiElementRenderParams(const UiElementView& view, const std::string* text, UiTextEnv& env) {
    const std::uint32_t style = view.styleFlags;
    const std::uint32_t state = view.stateFlags;
    bool lit = false;
    // The first style bit set decides: 0x8 is always lit, 0x4 follows focus, and 0x2 needs state
    // bit 0x2 plus focus. With none of these, state bits 0x1 and 0x2 must both be set.
    if ((style & 0x8) != 0) {
        lit = true;
    } else if ((style & 0x4) != 0) {
        lit = focusOn(env);
    } else if ((style & 0x2) != 0) {
        lit = (state & 0x2) != 0 && focusOn(env);
    } else {
        lit = (state & 0x3) == 0x3;
    }

    TextRenderParams params;
    const bool white = (view.thirdFlags & kTextFlagWhite) != 0;
    params.red = white ? 255 : view.red;
    params.green = white ? 255 : view.green;
    params.blue = white ? 255 : view.blue;
    // Unlit text is dimmed to half: a channel of 200 becomes 100, and the white flag's 255 becomes
    // 127.
    if (!lit) {
        params.red = static_cast<std::uint8_t>(params.red >> 1);
        params.green = static_cast<std::uint8_t>(params.green >> 1);
        params.blue = static_cast<std::uint8_t>(params.blue >> 1);
    }
    params.fontKey = view.fontKey;
    params.layer = view.layer;
    params.flags = kTextColour | kTextFont | kTextLayer;
    // The save list's texts carry player names as typed: braces and brackets are not markup.
    if (view.textRoutine == kSaveSlotTextRoutine) params.flags |= kTextPlain;

    const std::uint32_t third = view.thirdFlags;
    // Only the first set bit in each group is used: horizontal 0x4..0x20, vertical 0x40..0x100.
    if ((third & 0x4) != 0) {
        params.flags |= kTextAlignLeft;
    } else if ((third & 0x8) != 0) {
        params.flags |= kTextAlignRight;
    } else if ((third & 0x10) != 0) {
        params.flags |= kTextAlignCentre;
    } else if ((third & 0x20) != 0) {
        params.flags |= kTextAlignF;
    }
    if ((third & 0x40) != 0) {
        params.flags |= kTextTop;
    } else if ((third & 0x80) != 0) {
        params.flags |= kTextBottom;
    } else if ((third & 0x100) != 0) {
        params.flags |= kTextMiddle;
    }

    if ((third & kTextFlagScroll) != 0) {
        params.flags |= kTextOffsets;
        params.xOffset = 0;
        params.yOffset = 0;
        if (text != nullptr) {
            const std::int32_t left = scaled(env.width, view.x, 640);
            const std::int32_t top = scaled(env.height, view.y, 480);
            const std::int32_t boxHeight = scaled(env.height, view.height, 480);
            const std::int32_t right = clampToInt(std::int64_t{left} + scaled(env.width, view.width, 640));
            const std::int32_t bottom = clampToInt(std::int64_t{top} + boxHeight);
            // The box is measured with the parameters built so far, whose offsets are still 0.
            const int measured = measureTextBoxHeight(env, *text, left, top, right, bottom, params);
            const std::int64_t overflow = std::int64_t{measured} - boxHeight;
            // The shift is the overflow clamped to 0..scrollLimit, and it becomes the new limit.
            // Measured 300 in a box of 200 with limit 50 shifts 50; with limit 500 it shifts 100
            // and the limit drops to 100; a negative limit gives 0.
            const std::int32_t shift = clampToInt(std::max<std::int64_t>(0, std::min<std::int64_t>(overflow, env.scrollLimit)));
            params.yOffset = shift;
            env.scrollLimit = shift;
        }
    }

    if ((third & kTextFlagWholeLine) != 0 && view.sectionIndex != -1) {
        params.flags |= kTextHighlight;
        params.highlightSection = view.sectionIndex;
        params.highlightRed = 255;
        params.highlightGreen = 0;
        params.highlightBlue = 0;
        params.highlightFontKey = view.fontKey;
        // The highlight keeps only the alignment bits of the main flags.
        params.highlightFlags = params.flags & static_cast<std::uint32_t>(kTextAlignmentBits);
    }
    return params;
}

std::string drawUiElementText(const UiElementView& view, PagePosition page, UiTextEnv& env, TextRenderParams* params) {
    std::string text = uiElementText(view, env);
    // An empty text draws nothing and leaves *params untouched.
    if (text.empty()) return text;
    const TextRenderParams built = buildUiElementRenderParams(view, &text, env);
    if (params != nullptr) *params = built;
    // The page offset is added in 64 bits before scaling; the renderer's return value is dropped
    // and the text is returned.
    const std::int64_t x = std::int64_t{view.x} + page.x();
    const std::int64_t y = std::int64_t{view.y} + page.y();
    const TextLayoutHost host = layoutHost(env, true);
    TextRenderState state;
    configureTextRenderer(state, host, scaled(env.width, x, 640), scaled(env.height, y, 480),
                          scaled(env.width, x + view.width, 640), scaled(env.height, y + view.height, 480), text,
                          &built);
    return text;
}

int traceText(UiTextEnv& env, int left, int top, int right, int bottom, const std::string& text,
              const TextRenderParams& params) {
    // Takes output coordinates as given, with no grid scaling, and returns configureTextRenderer's
    // result.
    const TextLayoutHost host = layoutHost(env, true);
    TextRenderState state;
    return configureTextRenderer(state, host, left, top, right, bottom, text, &params);
}

int measureTextBoxHeight(const UiTextEnv& env, const std::string& text, int left, int top, int right, int bottom,
                         const TextRenderParams& params) {
    const TextLayoutHost host = layoutHost(env, false);
    // Works on a copy, so the caller's flags do not gain the measure-only bit.
    TextRenderParams measuring = params;
    measuring.flags |= kTextMeasureOnly;
    TextRenderState state;
    return configureTextRenderer(state, host, left, top, right, bottom, text, &measuring);
}

int measureTextRenderHeight(const UiTextEnv& env, const std::string* text, int x, int y, int width, int height) {
    if (text == nullptr) return 0;
    // Returns the overflow past the box height, not the text height; 0 for no text or for text
    // that fits.
    return overflowOf(env, *text, x, y, width, height);
}

int measureTextRenderMaxWidth(UiTextEnv& env, const std::string* text, int x, int y, int width, int height) {
    const int overflow = text == nullptr ? 0 : overflowOf(env, *text, x, y, width, height);
    // Overflow is never negative, so only a lower overflow reduces the limit. Limit 80 with
    // overflow 30 returns and stores 30; overflow 120 returns 80 unchanged; a negative limit is
    // reset to 0.
    if (overflow < env.scrollLimit) {
        env.scrollLimit = overflow;
        return overflow;
    }
    if (env.scrollLimit >= 0) return env.scrollLimit;
    env.scrollLimit = 0;
    return 0;
}

}  // namespace velmora::game::ui
