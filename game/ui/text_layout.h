#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/text_call.h"
#include "game/ui/text_draw.h"
#include "game/ui/text_surface.h"

namespace velmora::game {

// What the text layer needs from its caller. Boxes given to the layout are already in the
// output pixels of `screen`.
struct TextLayoutHost {
    FontSet* fonts = nullptr;  // null (or a set without fonts): nothing is laid out
    TextScreen screen;
    std::uint8_t emphasis = 0;  // 1: emphasised runs are drawn in pure red
    TextSurface* surface = nullptr;  // null: runs are drawn into an empty surface
    std::vector<TextCall>* calls = nullptr;  // null: runs are not recorded
};

// Bits of TextRenderParams::flags: which settings the parameters carry.
enum TextRenderFlag : std::uint32_t {
    kTextColour = 0x1,
    kTextAlignLeft = 0x2,
    kTextAlignRight = 0x4,
    kTextAlignCentre = 0x8,
    kTextAlignF = 0x10,  // the alignment of the F code, placed like left
    kTextFont = 0x20,
    kTextMeasureOnly = 0x40,
    kTextOffsets = 0x80,
    kTextHighlight = 0x200,
    kTextTop = 0x400,
    kTextBottom = 0x800,
    kTextMiddle = 0x1000,
    kTextEffect = 0x2000,
    kTextEmphasis = 0x4000,
    kTextLayer = 0x8000,
    kTextPlain = 0x10000,  // braces and brackets are ordinary characters
};

// The flags word of a TextRenderState uses the same values: one alignment (kTextAlign*),
// one vertical placement (kTextTop, kTextBottom, kTextMiddle) and kTextEmphasis.
inline constexpr std::int32_t kTextAlignmentBits = 0x1e;
inline constexpr std::int32_t kTextVerticalBits = 0x1c00;

struct TextRenderParams {
    std::uint32_t flags = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::int32_t fontKey = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::uint32_t effectCode = 0;
    std::int32_t layer = 0;
    std::int32_t highlightSection = 0;
    std::uint8_t highlightRed = 0;
    std::uint8_t highlightGreen = 0;
    std::uint8_t highlightBlue = 0;
    std::int32_t highlightFontKey = 0;
    std::uint32_t highlightFlags = 0;
    std::uint32_t highlightEffectCode = 0;
};

// The settings of one formatted text; the defaults are those configureTextRenderer starts
// from.
struct TextRenderState {
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    std::uint8_t highlightRed = 255;
    std::uint8_t highlightGreen = 255;
    std::uint8_t highlightBlue = 255;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t fontKey = 'J';
    std::int32_t highlightFontKey = 'J';
    std::int32_t flags = kTextAlignLeft;
    std::int32_t highlightFlags = kTextAlignLeft;
    std::int32_t layer = 11;  // layer of the 2D list the text is shown on
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t highlightSection = -1;
    std::int32_t effectCode = 0;  // kept with the highlight; no other use in the layout
    std::int32_t highlightEffectCode = 0;
};

// Sets `state` to the defaults with the given box, applies `params` (may be null) and lays
// out `text`. Returns the height the text took.
int configureTextRenderer(TextRenderState& state, const TextLayoutHost& host, int left, int top, int right,
                          int bottom, std::string_view text, const TextRenderParams* params);

// Reads the markup of `text` (unless `plain`), breaks it into lines that fit the state's
// box, draws and records each line's runs (unless `measureOnly`) and returns the height the
// lines took.
int formatTextString(TextRenderState& state, const TextLayoutHost& host, std::string_view text, bool measureOnly,
                     bool plain);

// The content of the index-th top-level bracketed section of `text`, or the text marked
// with "{TEXT ERROR!}" when the section is missing, unclosed or holds nested brackets;
// "{TEXT ERROR !}" for a null text.
std::string parseTextSection(int index, const char* text);

}  // namespace velmora::game
