#include "tests/support/pixel_font.h"

#include <string_view>

// The test kit's pixel font: each printable Windows-1252 character drawn in a cell five
// pixels wide and nine high, rows top to bottom separated by '|', '#' for ink. Rows 0 to 6
// stand on the baseline (capitals fill them, small letters start at row 2), rows 7 and 8
// hang below it. Accented letters are composed from their base letter and an accent.

namespace velmora::testkit {

namespace {

struct DrawnGlyph {
    std::uint8_t code;
    std::string_view rows;
};

enum class Accent { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kCaron };

struct ComposedGlyph {
    std::uint8_t code;
    char base;
    Accent accent;
};

// Printable ASCII, 0x20 to 0x7E.
constexpr DrawnGlyph kAscii[] = {
    {' ', ".....|.....|.....|.....|.....|.....|.....|.....|....."},
    {'!', "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....|....."},
    {'"', ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|.....|....."},
    {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....|....."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....|....."},
    {'%', "##...|##..#|...#.|..#..|.#...|#..##|...##|.....|....."},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....|....."},
    {static_cast<std::uint8_t>('\''), "..#..|..#..|..#..|.....|.....|.....|.....|.....|....."},
    {'(', "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....|....."},
    {')', ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....|....."},
    {'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....|....."},
    {'+', ".....|..#..|..#..|#####|..#..|..#..|.....|.....|....."},
    {',', ".....|.....|.....|.....|.....|.##..|..#..|.#...|....."},
    {'-', ".....|.....|.....|#####|.....|.....|.....|.....|....."},
    {'.', ".....|.....|.....|.....|.....|.##..|.##..|.....|....."},
    {'/', ".....|....#|...#.|..#..|.#...|#....|.....|.....|....."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....|....."},
    {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####|.....|....."},
    {'3', "#####|...#.|..#..|...#.|....#|#...#|.###.|.....|....."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....|....."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###.|.....|....."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###.|.....|....."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#...|.....|....."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....|....."},
    {'9', ".###.|#...#|#...#|.####|....#|...#.|.##..|.....|....."},
    {':', ".....|.##..|.##..|.....|.##..|.##..|.....|.....|....."},
    {';', ".....|.##..|.##..|.....|.##..|..#..|.#...|.....|....."},
    {'<', "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....|....."},
    {'=', ".....|.....|#####|.....|#####|.....|.....|.....|....."},
    {'>', ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....|....."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#..|.....|....."},
    {'@', ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###.|.....|....."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#|.....|....."},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####.|.....|....."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###.|.....|....."},
    {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....|....."},
    {'E', "#####|#....|#....|####.|#....|#....|#####|.....|....."},
    {'F', "#####|#....|#....|####.|#....|#....|#....|.....|....."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####|.....|....."},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....|....."},
    {'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....|....."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....|....."},
    {'L', "#....|#....|#....|#....|#....|#....|#####|.....|....."},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....|....."},
    {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....|....."},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#....|.....|....."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....|....."},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....|....."},
    {'S', ".####|#....|#....|.###.|....#|....#|####.|.....|....."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....|....."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....|....."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....|....."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....|....."},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....|....."},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..|.....|....."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####|.....|....."},
    {'[', ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....|....."},
    {static_cast<std::uint8_t>('\\'), ".....|#....|.#...|..#..|...#.|....#|.....|.....|....."},
    {']', ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....|....."},
    {'^', "..#..|.#.#.|#...#|.....|.....|.....|.....|.....|....."},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####|....."},
    {'`', ".#...|..#..|...#.|.....|.....|.....|.....|.....|....."},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####|.....|....."},
    {'b', "#....|#....|#.##.|##..#|#...#|#...#|####.|.....|....."},
    {'c', ".....|.....|.###.|#....|#....|#...#|.###.|.....|....."},
    {'d', "....#|....#|.##.#|#..##|#...#|#...#|.####|.....|....."},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###.|.....|....."},
    {'f', "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....|....."},
    {'g', ".....|.....|.####|#...#|#...#|.####|....#|#...#|.###."},
    {'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....|....."},
    {'i', "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....|....."},
    {'j', "...#.|.....|..##.|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'k', "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....|....."},
    {'l', ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....|....."},
    {'m', ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#|.....|....."},
    {'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....|....."},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###.|.....|....."},
    {'p', ".....|.....|####.|#...#|#...#|####.|#....|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|.####|....#|....#|....#"},
    {'r', ".....|.....|#.##.|##..#|#....|#....|#....|.....|....."},
    {'s', ".....|.....|.####|#....|.###.|....#|####.|.....|....."},
    {'t', ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....|....."},
    {'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....|....."},
    {'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....|....."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....|....."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....|....."},
    {'y', ".....|.....|#...#|#...#|#...#|.####|....#|#...#|.###."},
    {'z', ".....|.....|#####|...#.|..#..|.#...|#####|.....|....."},
    {'{', "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....|....."},
    {'|', "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....|....."},
    {'}', ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....|....."},
    {'~', ".....|.....|.#...|#.#.#|...#.|.....|.....|.....|....."},
};

// The Windows-1252 characters above 0x7F that are not a plain letter with an accent.
constexpr DrawnGlyph kSymbols[] = {
    {0x80, "..###|.#...|####.|.#...|####.|.#...|..###|.....|....."},  // euro sign
    {0x82, ".....|.....|.....|.....|.....|..#..|..#..|.#...|....."},  // single low-9 quotation mark
    {0x83, "...##|..#..|.###.|..#..|..#..|..#..|..#..|.#...|....."},  // latin small letter f with hook
    {0x84, ".....|.....|.....|.....|.....|.#.#.|.#.#.|#.#..|....."},  // double low-9 quotation mark
    {0x85, ".....|.....|.....|.....|.....|.....|#.#.#|.....|....."},  // horizontal ellipsis
    {0x86, "..#..|#####|..#..|..#..|..#..|..#..|..#..|.....|....."},  // dagger
    {0x87, "..#..|#####|..#..|..#..|#####|..#..|..#..|.....|....."},  // double dagger
    {0x88, "..#..|.#.#.|.....|.....|.....|.....|.....|.....|....."},  // modifier letter circumflex accent
    {0x89, "##..#|##.#.|..#..|.#...|#....|.#.#.|.#.#.|.....|....."},  // per mille sign
    {0x8B, ".....|.....|...#.|..#..|.#...|..#..|...#.|.....|....."},  // single left-pointing angle quotation mark
    {0x8C, ".####|#.#..|#.#..|#.###|#.#..|#.#..|.####|.....|....."},  // latin capital ligature oe
    {0x91, "..#..|.#...|.##..|.....|.....|.....|.....|.....|....."},  // left single quotation mark
    {0x92, "..##.|...#.|..#..|.....|.....|.....|.....|.....|....."},  // right single quotation mark
    {0x93, ".#.#.|#.#..|##.##|.....|.....|.....|.....|.....|....."},  // left double quotation mark
    {0x94, "##.##|.#.#.|#.#..|.....|.....|.....|.....|.....|....."},  // right double quotation mark
    {0x95, ".....|.....|.###.|.###.|.###.|.....|.....|.....|....."},  // bullet
    {0x96, ".....|.....|.....|.###.|.....|.....|.....|.....|....."},  // en dash
    {0x97, ".....|.....|.....|#####|.....|.....|.....|.....|....."},  // em dash
    {0x98, ".#..#|#.##.|.....|.....|.....|.....|.....|.....|....."},  // small tilde
    {0x99, "#####|.#.##|.#.#.|.....|.....|.....|.....|.....|....."},  // trade mark sign
    {0x9B, ".....|.....|.#...|..#..|...#.|..#..|.#...|.....|....."},  // single right-pointing angle quotation mark
    {0x9C, ".....|.....|.#.#.|#.#.#|#.###|#.#..|.#.##|.....|....."},  // latin small ligature oe
    {0xA0, ".....|.....|.....|.....|.....|.....|.....|.....|....."},  // no-break space
    {0xA1, ".....|..#..|.....|..#..|..#..|..#..|..#..|..#..|....."},  // inverted exclamation mark
    {0xA2, ".....|..#..|.####|#.#..|#.#..|.####|..#..|.....|....."},  // cent sign
    {0xA3, "..##.|.#..#|.#...|###..|.#...|.#..#|#.##.|.....|....."},  // pound sign
    {0xA4, ".....|#...#|.###.|.#.#.|.###.|#...#|.....|.....|....."},  // currency sign
    {0xA5, "#...#|.#.#.|#####|..#..|#####|..#..|..#..|.....|....."},  // yen sign
    {0xA6, "..#..|..#..|..#..|.....|..#..|..#..|..#..|.....|....."},  // broken bar
    {0xA7, ".###.|#....|.###.|#...#|.###.|....#|.###.|.....|....."},  // section sign
    {0xA8, ".#.#.|.....|.....|.....|.....|.....|.....|.....|....."},  // diaeresis
    {0xA9, ".###.|#...#|#.#.#|##..#|#.#.#|#...#|.###.|.....|....."},  // copyright sign
    {0xAA, ".###.|#..#.|.###.|.....|####.|.....|.....|.....|....."},  // feminine ordinal indicator
    {0xAB, ".....|..#.#|.#.#.|#.#..|.#.#.|..#.#|.....|.....|....."},  // left-pointing double angle quotation mark
    {0xAC, ".....|.....|#####|....#|....#|.....|.....|.....|....."},  // not sign
    {0xAD, ".....|.....|.....|.###.|.....|.....|.....|.....|....."},  // soft hyphen
    {0xAE, ".###.|#...#|###.#|##.##|##.##|#...#|.###.|.....|....."},  // registered sign
    {0xAF, "#####|.....|.....|.....|.....|.....|.....|.....|....."},  // macron
    {0xB0, ".##..|#..#.|.##..|.....|.....|.....|.....|.....|....."},  // degree sign
    {0xB1, "..#..|..#..|#####|..#..|..#..|.....|#####|.....|....."},  // plus-minus sign
    {0xB2, ".##..|...#.|..#..|.###.|.....|.....|.....|.....|....."},  // superscript two
    {0xB3, ".##..|..##.|...#.|.##..|.....|.....|.....|.....|....."},  // superscript three
    {0xB4, "...#.|..#..|.....|.....|.....|.....|.....|.....|....."},  // acute accent
    {0xB5, ".....|.....|#...#|#...#|#...#|##..#|#.##.|#....|#...."},  // micro sign
    {0xB6, ".####|###.#|###.#|.##.#|..#.#|..#.#|..#.#|.....|....."},  // pilcrow sign
    {0xB7, ".....|.....|.....|..#..|.....|.....|.....|.....|....."},  // middle dot
    {0xB8, ".....|.....|.....|.....|.....|.....|.....|..#..|.##.."},  // cedilla
    {0xB9, "..#..|.##..|..#..|.###.|.....|.....|.....|.....|....."},  // superscript one
    {0xBA, ".###.|#...#|.###.|.....|#####|.....|.....|.....|....."},  // masculine ordinal indicator
    {0xBB, ".....|#.#..|.#.#.|..#.#|.#.#.|#.#..|.....|.....|....."},  // right-pointing double angle quotation mark
    {0xBC, "#...#|#..#.|#.#..|..#.#|.#.##|#.###|....#|.....|....."},  // vulgar fraction one quarter
    {0xBD, "#...#|#..#.|#.#..|..##.|.#..#|#..#.|...##|.....|....."},  // vulgar fraction one half
    {0xBE, "##..#|.##..|##.#.|..#.#|.#.##|#.###|....#|.....|....."},  // vulgar fraction three quarters
    {0xBF, ".....|..#..|.....|..#..|.#...|#...#|.###.|.....|....."},  // inverted question mark
    {0xC6, ".####|#.#..|#.#..|#####|#.#..|#.#..|#.###|.....|....."},  // latin capital letter ae
    {0xD0, "###..|#..#.|#...#|###.#|#...#|#..#.|###..|.....|....."},  // latin capital letter eth
    {0xD7, ".....|#...#|.#.#.|..#..|.#.#.|#...#|.....|.....|....."},  // multiplication sign
    {0xD8, ".###.|#..##|#.#.#|#.#.#|#.#.#|##..#|.###.|.....|....."},  // latin capital letter o with stroke
    {0xDE, "#....|####.|#...#|#...#|####.|#....|#....|.....|....."},  // latin capital letter thorn
    {0xDF, ".##..|#..#.|#..#.|#.#..|#..#.|#...#|#.##.|.....|....."},  // latin small letter sharp s
    {0xE6, ".....|.....|##.#.|..#.#|.####|#.#..|.#.##|.....|....."},  // latin small letter ae
    {0xF0, ".#.#.|..#..|.#.#.|....#|.####|#...#|.###.|.....|....."},  // latin small letter eth
    {0xF7, ".....|..#..|.....|#####|.....|..#..|.....|.....|....."},  // division sign
    {0xF8, ".....|.....|.###.|#..##|#.#.#|##..#|.###.|.....|....."},  // latin small letter o with stroke
    {0xFE, ".....|#....|####.|#...#|#...#|####.|#....|#....|....."},  // latin small letter thorn
};

// The Windows-1252 letters with an accent, drawn as their base letter and the accent.
constexpr ComposedGlyph kComposed[] = {
    {0x8A, 'S', Accent::kCaron},  // latin capital letter s with caron
    {0x8E, 'Z', Accent::kCaron},  // latin capital letter z with caron
    {0x9A, 's', Accent::kCaron},  // latin small letter s with caron
    {0x9E, 'z', Accent::kCaron},  // latin small letter z with caron
    {0x9F, 'Y', Accent::kDiaeresis},  // latin capital letter y with diaeresis
    {0xC0, 'A', Accent::kGrave},  // latin capital letter a with grave
    {0xC1, 'A', Accent::kAcute},  // latin capital letter a with acute
    {0xC2, 'A', Accent::kCircumflex},  // latin capital letter a with circumflex
    {0xC3, 'A', Accent::kTilde},  // latin capital letter a with tilde
    {0xC4, 'A', Accent::kDiaeresis},  // latin capital letter a with diaeresis
    {0xC5, 'A', Accent::kRing},  // latin capital letter a with ring above
    {0xC7, 'C', Accent::kCedilla},  // latin capital letter c with cedilla
    {0xC8, 'E', Accent::kGrave},  // latin capital letter e with grave
    {0xC9, 'E', Accent::kAcute},  // latin capital letter e with acute
    {0xCA, 'E', Accent::kCircumflex},  // latin capital letter e with circumflex
    {0xCB, 'E', Accent::kDiaeresis},  // latin capital letter e with diaeresis
    {0xCC, 'I', Accent::kGrave},  // latin capital letter i with grave
    {0xCD, 'I', Accent::kAcute},  // latin capital letter i with acute
    {0xCE, 'I', Accent::kCircumflex},  // latin capital letter i with circumflex
    {0xCF, 'I', Accent::kDiaeresis},  // latin capital letter i with diaeresis
    {0xD1, 'N', Accent::kTilde},  // latin capital letter n with tilde
    {0xD2, 'O', Accent::kGrave},  // latin capital letter o with grave
    {0xD3, 'O', Accent::kAcute},  // latin capital letter o with acute
    {0xD4, 'O', Accent::kCircumflex},  // latin capital letter o with circumflex
    {0xD5, 'O', Accent::kTilde},  // latin capital letter o with tilde
    {0xD6, 'O', Accent::kDiaeresis},  // latin capital letter o with diaeresis
    {0xD9, 'U', Accent::kGrave},  // latin capital letter u with grave
    {0xDA, 'U', Accent::kAcute},  // latin capital letter u with acute
    {0xDB, 'U', Accent::kCircumflex},  // latin capital letter u with circumflex
    {0xDC, 'U', Accent::kDiaeresis},  // latin capital letter u with diaeresis
    {0xDD, 'Y', Accent::kAcute},  // latin capital letter y with acute
    {0xE0, 'a', Accent::kGrave},  // latin small letter a with grave
    {0xE1, 'a', Accent::kAcute},  // latin small letter a with acute
    {0xE2, 'a', Accent::kCircumflex},  // latin small letter a with circumflex
    {0xE3, 'a', Accent::kTilde},  // latin small letter a with tilde
    {0xE4, 'a', Accent::kDiaeresis},  // latin small letter a with diaeresis
    {0xE5, 'a', Accent::kRing},  // latin small letter a with ring above
    {0xE7, 'c', Accent::kCedilla},  // latin small letter c with cedilla
    {0xE8, 'e', Accent::kGrave},  // latin small letter e with grave
    {0xE9, 'e', Accent::kAcute},  // latin small letter e with acute
    {0xEA, 'e', Accent::kCircumflex},  // latin small letter e with circumflex
    {0xEB, 'e', Accent::kDiaeresis},  // latin small letter e with diaeresis
    {0xEC, 'i', Accent::kGrave},  // latin small letter i with grave
    {0xED, 'i', Accent::kAcute},  // latin small letter i with acute
    {0xEE, 'i', Accent::kCircumflex},  // latin small letter i with circumflex
    {0xEF, 'i', Accent::kDiaeresis},  // latin small letter i with diaeresis
    {0xF1, 'n', Accent::kTilde},  // latin small letter n with tilde
    {0xF2, 'o', Accent::kGrave},  // latin small letter o with grave
    {0xF3, 'o', Accent::kAcute},  // latin small letter o with acute
    {0xF4, 'o', Accent::kCircumflex},  // latin small letter o with circumflex
    {0xF5, 'o', Accent::kTilde},  // latin small letter o with tilde
    {0xF6, 'o', Accent::kDiaeresis},  // latin small letter o with diaeresis
    {0xF9, 'u', Accent::kGrave},  // latin small letter u with grave
    {0xFA, 'u', Accent::kAcute},  // latin small letter u with acute
    {0xFB, 'u', Accent::kCircumflex},  // latin small letter u with circumflex
    {0xFC, 'u', Accent::kDiaeresis},  // latin small letter u with diaeresis
    {0xFD, 'y', Accent::kAcute},  // latin small letter y with acute
    {0xFF, 'y', Accent::kDiaeresis},  // latin small letter y with diaeresis
};

// Two rows each, drawn above the letter (or, for the cedilla, in the two rows below it).
std::string_view accentRows(Accent accent) {
    switch (accent) {
        case Accent::kGrave: return ".#...|..#..";
        case Accent::kAcute: return "...#.|..#..";
        case Accent::kCircumflex: return "..#..|.#.#.";
        case Accent::kTilde: return ".#..#|#.##.";
        case Accent::kDiaeresis: return ".#.#.|.....";
        case Accent::kRing: return ".###.|.#.#.";
        case Accent::kCedilla: return "..#..|.##..";
        case Accent::kCaron: return ".#.#.|..#..";
    }
    return ".....|.....";
}

// Row `row` of a glyph's '|'-separated rows as five bits, the leftmost column highest.
std::uint8_t rowBits(std::string_view rows, std::size_t row) {
    const std::size_t start = row * 6;
    std::uint8_t bits = 0;
    for (std::size_t column = 0; column < 5 && start + column < rows.size(); ++column) {
        bits = static_cast<std::uint8_t>(bits << 1 | (rows[start + column] == '#' ? 1 : 0));
    }
    return bits;
}

std::optional<PixelCell> drawn(std::uint8_t code) {
    const auto fill = [](std::string_view rows) {
        PixelCell cell{};
        for (std::size_t row = 0; row < 9; ++row) cell[kPixelAccentRows + row] = rowBits(rows, row);
        return cell;
    };
    for (const DrawnGlyph& glyph : kAscii) {
        if (glyph.code == code) return fill(glyph.rows);
    }
    for (const DrawnGlyph& glyph : kSymbols) {
        if (glyph.code == code) return fill(glyph.rows);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PixelCell> pixelGlyph(std::uint8_t code) {
    if (std::optional<PixelCell> cell = drawn(code)) return cell;
    for (const ComposedGlyph& glyph : kComposed) {
        if (glyph.code != code) continue;
        std::optional<PixelCell> cell = drawn(static_cast<std::uint8_t>(glyph.base));
        if (!cell) return std::nullopt;
        const std::string_view accent = accentRows(glyph.accent);
        const bool small = glyph.base >= 'a' && glyph.base <= 'z';
        if (glyph.base == 'i') {
            // The dot gives way to the accent.
            (*cell)[kPixelAccentRows] = 0;
            (*cell)[kPixelAccentRows + 1] = 0;
        }
        // Small letters carry the accent in the two rows above their body, capitals in the
        // two rows kept above the cell; the cedilla hangs below the baseline.
        const std::size_t first = glyph.accent == Accent::kCedilla ? kPixelAccentRows + 7
                                  : small                         ? kPixelAccentRows
                                                                  : 0;
        for (std::size_t row = 0; row < 2; ++row) {
            (*cell)[first + row] = static_cast<std::uint8_t>((*cell)[first + row] | rowBits(accent, row));
        }
        return cell;
    }
    return std::nullopt;
}

}  // namespace velmora::testkit
