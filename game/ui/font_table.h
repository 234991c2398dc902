#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::game {

// One bitmap font of the interface: its one-character key, the file "FONTS/" + name +
// ".FNT", the pixels added after every glyph (may be negative), the advance of a character
// without a glyph, and the distance from the top of a line to its baseline (also the unit
// of the line advance). The reserved field is carried along and never used.
struct FontRow {
    std::int32_t key = 0;
    std::string_view name;
    std::int16_t spacing = 0;
    std::int16_t defaultWidth = 0;
    std::int16_t height = 0;
    std::int16_t reserved = 0;
};

// The order is also the order of a font set's entries.
inline constexpr std::array<FontRow, 13> kFontTable{{
    {'I', "MENUINTR", 2, 15, 36, 0},
    {'M', "MENUSAVE", 1, 8, 17, 0},
    {'D', "DIALOGUE", 1, 6, 17, 0},
    {'R', "DIALSELE", -1, 6, 17, 0},
    {'P', "PARCHEMI", 1, 6, 17, 0},
    {'C', "COMPUTER", 0, 6, 14, 0},
    {'S', "SNEAK", 1, 6, 20, 0},
    {'J', "JOURNAL", 1, 6, 17, 0},
    {'V', "VOIXOFF", 1, 6, 23, 0},
    {'1', "GENERIC1", 2, 6, 12, 0},
    {'2', "GENERIC2", 3, 6, 18, 0},
    {'3', "GENERIC3", 3, 6, 24, 0},
    {'L', "SMALL", 0, 6, 12, 0},
}};

}  // namespace velmora::game
