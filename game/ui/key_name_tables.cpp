/*
 * Holds the name table of input codes and the per-language keyboard layouts that map characters to
 * scan codes. Each name row pairs a code with a device, and codes repeat across devices (12 is "-"
 * on the keyboard and Mouse Bt0 on the mouse), so a lookup must match both; names repeat too ("-"
 * for 12 and 74), so a name does not identify one code. The row of zeros with an empty name closes
 * the table. The pair lists are defined above the layouts in this one translation unit, so they
 * are built before the layouts that use them.
 */
#include "game/ui/key_names.h"

namespace velmora::game {

// {code, device, name}: keyboard (1), mouse (3), joystick (2), then the closing row.
const std::array<KeyName, 142> kKeyNames{{
    {0, 1, "Empty Key"},
    {1, 1, "Esc"},
    {2, 1, "1"},
    {3, 1, "2"},
    {4, 1, "3"},
    {5, 1, "4"},
    {6, 1, "5"},
    {7, 1, "6"},
    {8, 1, "7"},
    {9, 1, "8"},
    {10, 1, "9"},
    {11, 1, "0"},
    {12, 1, "-"},
    {13, 1, "="},
    {14, 1, "BackSpace"},
    {15, 1, "Tab"},
    {16, 1, "Q"},
    {17, 1, "W"},
    {18, 1, "E"},
    {19, 1, "R"},
    {20, 1, "T"},
    {21, 1, "Y"},
    {22, 1, "U"},
    {23, 1, "I"},
    {24, 1, "O"},
    {25, 1, "P"},
    {26, 1, "["},
    {27, 1, "]"},
    {28, 1, "Return"},
    {29, 1, "Left Control"},
    {30, 1, "A"},
    {31, 1, "S"},
    {32, 1, "D"},
    {33, 1, "F"},
    {34, 1, "G"},
    {35, 1, "H"},
    {36, 1, "J"},
    {37, 1, "K"},
    {38, 1, "L"},
    {39, 1, "SemiColon"},
    {40, 1, "Apostrophe"},
    {41, 1, "Grave"},
    {42, 1, "left Shift"},
    {43, 1, "BackSlash"},
    {44, 1, "Z"},
    {45, 1, "X"},
    {46, 1, "C"},
    {47, 1, "V"},
    {48, 1, "B"},
    {49, 1, "N"},
    {50, 1, "M"},
    {51, 1, ","},
    {52, 1, "Period"},
    {53, 1, "/"},
    {54, 1, "Right Shift"},
    {55, 1, "*"},
    {56, 1, "Left Alt"},
    {57, 1, "Space"},
    {58, 1, "Capital"},
    {59, 1, "F1"},
    {60, 1, "F2"},
    {61, 1, "F3"},
    {62, 1, "F4"},
    {63, 1, "F5"},
    {64, 1, "F6"},
    {65, 1, "F7"},
    {66, 1, "F8"},
    {67, 1, "F9"},
    {68, 1, "F10"},
    {69, 1, "NumLock"},
    {70, 1, "Scroll"},
    {71, 1, "NumPad 7"},
    {72, 1, "NumPad 8"},
    {73, 1, "NumPad 9"},
    {74, 1, "-"},
    {75, 1, "NumPad 4"},
    {76, 1, "NumPad 5"},
    {77, 1, "NumPad 6"},
    {78, 1, "+"},
    {79, 1, "NumPad 1"},
    {80, 1, "NumPad 2"},
    {81, 1, "NumPad 3"},
    {82, 1, "NumPad 0"},
    {83, 1, "."},
    {86, 1, "<"},
    {87, 1, "F11"},
    {88, 1, "F12"},
    {100, 1, "F13"},
    {101, 1, "F14"},
    {102, 1, "F15"},
    {112, 1, "Kana"},
    {121, 1, "Convert"},
    {123, 1, "NoConvert"},
    {125, 1, "Yen"},
    {141, 1, "="},
    {144, 1, "^"},
    {145, 1, "At"},
    {146, 1, "Colon"},
    {147, 1, "_"},
    {148, 1, "Kanji"},
    {149, 1, "Stop"},
    {150, 1, "Ax"},
    {151, 1, "UnLabeled"},
    {156, 1, "Enter"},
    {157, 1, "Right Control"},
    {179, 1, ","},
    {181, 1, "/"},
    {183, 1, "SysRQ"},
    {184, 1, "Right Alt"},
    {199, 1, "Home"},
    {200, 1, "Up"},
    {201, 1, "Page Up"},
    {203, 1, "Left"},
    {205, 1, "Right"},
    {207, 1, "End"},
    {208, 1, "Down"},
    {209, 1, "Page Down"},
    {210, 1, "Insert"},
    {211, 1, "Delete"},
    {219, 1, "Left Window"},
    {220, 1, "Right Window"},
    {221, 1, "AppMenu"},
    {12, 3, "Mouse Bt0"},
    {13, 3, "Mouse Bt1"},
    {14, 3, "Mouse Bt2"},
    {15, 3, "Mouse Bt3"},
    {0, 2, "X"},
    {4, 2, "Y"},
    {8, 2, "Z"},
    {12, 2, "JoyPad RX"},
    {16, 2, "JoyPad RY"},
    {48, 2, "JoyPad Bt0"},
    {49, 2, "JoyPad Bt1"},
    {50, 2, "JoyPad Bt2"},
    {51, 2, "JoyPad Bt3"},
    {52, 2, "JoyPad Bt4"},
    {53, 2, "JoyPad Bt5"},
    {54, 2, "JoyPad Bt6"},
    {55, 2, "JoyPad Bt7"},
    {56, 2, "JoyPad Bt8"},
    {57, 2, "JoyPad Bt9"},
    {0, 0, ""},
}};

namespace {

using Pairs = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// (character, scan code); characters are Windows-1252 bytes, the ones above 0x7F written
// as numbers with the character in the comment.
const Pairs kEnglishPairs = {
    {'-', 12},
    {'=', 13},
    {'[', 26},
    {']', 27},
    {';', 39},
    {'\'', 40},
    {'#', 43},
    {'\\', 86},
    {',', 51},
    {'.', 52},
    {'/', 53},
    {'`', 41},
};
// Twelve pairs, like every list here, each scan code naming a keyboard row above; 12, the "-" key
// on the English list, gives the apostrophe here.
const Pairs kItalianPairs = {
    {'\'', 12},
    {0xEC, 13},  // ì
    {0xE8, 26},  // è
    {'+', 27},
    {0xF2, 39},  // ò
    {0xE0, 40},  // à
    {0xF9, 43},  // ù
    {'<', 86},
    {',', 51},
    {'.', 52},
    {'-', 53},
    {'\\', 41},
};
// Serves two layouts, so changing it changes both the Spanish and Catalan entries.
const Pairs kSpanishPairs = {
    {'\'', 12},
    {0xA1, 13},  // ¡
    {'`', 26},
    {'+', 27},
    {0xD1, 39},  // Ñ
    {0xB4, 40},  // ´
    {0xC7, 43},  // Ç
    {'<', 86},
    {',', 51},
    {'.', 52},
    {'-', 53},
    {0xBA, 41},  // º
};
// Unlike the other lists it has no pair for scan code 39 and one for 50, the key the name table
// calls "M".
const Pairs kFrenchPairs = {
    {')', 12},
    {'=', 13},
    {'^', 26},
    {'$', 27},
    {0xF9, 40},  // ù
    {'*', 43},
    {'<', 86},
    {',', 50},
    {';', 51},
    {':', 52},
    {'!', 53},
    {0xB2, 41},  // ²
};
// Same scan codes as the Italian and Spanish lists, with German characters on them.
const Pairs kGermanPairs = {
    {0xDF, 12},  // ß
    {0xB4, 13},  // ´
    {0xFC, 26},  // ü
    {'+', 27},
    {0xF6, 39},  // ö
    {0xE4, 40},  // ä
    {'#', 43},
    {'<', 86},
    {',', 51},
    {'.', 52},
    {'-', 53},
    {'^', 41},
};

}  // namespace

// Built before the program's main code runs, in this order; the first layout of a language wins.
const std::array<KeyboardLayout, kKeyboardLayoutCount> kKeyboardLayouts{{
    {9, kEnglishPairs},  // English
    {16, kItalianPairs},  // Italian
    {10, kSpanishPairs},  // Spanish
    {3, kSpanishPairs},  // Catalan
    {12, kFrenchPairs},  // French
    {7, kGermanPairs},  // German
}};

}  // namespace velmora::game
