#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/ui/text_layout.h"
#include "game/ui/ui_element_view.h"

namespace velmora::game::ui {

// A screen's text resource: lines each ended by a NUL byte; line n is the text after the
// n-th NUL.
struct TextObject {
    std::string bytes;
};

// The environment of the element texts of one screen, filled by the draw pass.
struct UiTextEnv {
    FontSet* fonts = nullptr;
    std::int32_t width = 0;   // output size; grid coordinates scale by width / 640 and height / 480
    std::int32_t height = 0;
    std::int32_t clipFlag = 0;   // low byte: the screen clip flag of the text layout
    std::int32_t focusFlag = 0;  // low byte: the layout's emphasis flag; lights focus-dependent elements
    TextSurface* surface = nullptr;
    std::vector<TextCall>* calls = nullptr;
    // The largest shift a scrolling element may receive; each scrolling element lowers it
    // to the shift it used.
    std::int32_t scrollLimit = 0;
    const TextObject* texts = nullptr;
    std::map<std::uint32_t, std::function<std::string(const UiElementView&)>> formatters;
    // Texts a screen's controller gives at run time in place of an element's own, by element
    // id (a message line that says what went wrong).
    std::map<std::uint32_t, std::string> elementTexts;
    char placeholder = 0;  // text of an element with no text source; 0 none
};

// Element text flags (the third flag word).
// The text routine of the save list's texts, which hold player names.
inline constexpr std::uint32_t kSaveSlotTextRoutine = 0x47BC30;
inline constexpr std::uint32_t kTextFlagWhite = 0x1;
inline constexpr std::uint32_t kTextFlagScroll = 0x2;
inline constexpr std::uint32_t kTextFlagWholeLine = 0x200;

// The text routine that shows the element's own line of the screen's text resource.
inline constexpr std::uint32_t kDisplayTextRoutine = 0x476860;

std::string textLineByIndex(const TextObject* texts, int line, int section);
std::string copyUiElementDisplayText(const TextObject* texts, const UiElementView& view);
std::string uiElementText(const UiElementView& view, UiTextEnv& env);
TextRenderParams buildUiElementRenderParams(const UiElementView& view, const std::string* text, UiTextEnv& env);
// Returns the element's text, empty when nothing was drawn; the parameters used are copied
// to `params` when given.
std::string drawUiElementText(const UiElementView& view, PagePosition page, UiTextEnv& env, TextRenderParams* params);
int traceText(UiTextEnv& env, int left, int top, int right, int bottom, const std::string& text,
              const TextRenderParams& params);
int measureTextBoxHeight(const UiTextEnv& env, const std::string& text, int left, int top, int right, int bottom,
                         const TextRenderParams& params);
int measureTextRenderHeight(const UiTextEnv& env, const std::string* text, int x, int y, int width, int height);
int measureTextRenderMaxWidth(UiTextEnv& env, const std::string* text, int x, int y, int width, int height);

}  // namespace velmora::game::ui
