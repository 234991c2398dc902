/*
 * Builds the option screen's constant tables. One table holds the game's option rows, indices 0 to
 * 73. A second holds the added enhancement rows, numbered on from 74. The pages list, for each
 * page class, which row each slot shows and which page class it opens. Small constexpr helpers
 * start every row from base and then fill the fields of its kind. The pages and kModeSlots name
 * rows by their index in this combined numbering.
 */
#include "game/screens/options_records.h"

#include <initializer_list>
#include <utility>

namespace velmora::game {

namespace {

using Pairs = std::initializer_list<std::pair<std::int32_t, std::int32_t>>;

// A game caption, line n of the interface texts' group 0; an added caption, line n of
// engineOptionText.
struct Caption {
    // The number stored for this caption in the row's value slots.
    std::int32_t value;
    // The caption's text line within its group.
    std::int32_t text;
    // 0 for the game's interface texts; added sets kEngineTextGroup instead.
    std::int32_t group = 0;
};
using Captions = std::initializer_list<Caption>;

// A caption taken from the added texts, so one choice can mix game and added captions, as the
// supersampling and crowd_detail rows do.
constexpr Caption added(std::int32_t value, std::int32_t text) { return {value, text, kEngineTextGroup}; }

// Row n of the game's table: every unused caption slot reads -1, the next-row column n + 1
// (0 for the last row).
constexpr OptionRecord base(int n, OptionKind kind, std::int32_t label, std::uint32_t apply = 0,
                            std::uint32_t read = 0) {
    // Labels start in group 0, the game's texts. Every value caption slot up to kOptionMaxValues
    // gets text -1 and group -1, so a row shows no caption where its builder gives none.
    OptionRecord r;
    r[kOptionKind] = kind;
    r[kOptionApplyId] = static_cast<std::int32_t>(apply);
    r[kOptionReadId] = static_cast<std::int32_t>(read);
    r[kOptionLabelText] = label;
    r[kOptionLabelGroup] = 0;
    for (int i = 0; i < kOptionMaxValues; ++i) {
        r[kOptionValueText + i] = -1;
        r[kOptionValueGroup + i] = -1;
    }
    // Example: row 72 links to 73, while row 73, the last game row, links to 0. The added rows
    // pass n = -1 and also get 0.
    r[kOptionNextRow] = n >= 0 && n < kGameOptionRecordCount - 1 ? n + 1 : 0;
    return r;
}

constexpr OptionRecord title(int n, std::int32_t label) { return base(n, kOptionTitle, label); }

// Captions are copied in the order given, each into the next value slot with its value, text and
// group. The count is how many were given: the view distance row gets 5, with values 25 to 200.
constexpr OptionRecord choice(int n, std::int32_t label, Captions values, std::uint32_t apply, std::uint32_t read) {
    OptionRecord r = base(n, kOptionChoice, label, apply, read);
    int i = 0;
    for (const Caption& c : values) {
        r[kOptionValue + i] = c.value;
        r[kOptionValueText + i] = c.text;
        r[kOptionValueGroup + i] = c.group;
        ++i;
    }
    r[kOptionValueCount] = i;
    return r;
}

// Switches with the game's captions "no" (62) and "yes" (63).
constexpr OptionRecord onOff(int n, std::int32_t label, std::uint32_t apply, std::uint32_t read) {
    // Value 0 shows "no" and 1 shows "yes"; the added switches keep these game captions, since
    // enhanced changes only the label's group.
    return choice(n, label, {{0, 62}, {1, 63}}, apply, read);
}

// The count goes into the value-count field and the start into the first value slot. Only the
// added stick sensitivity sliders pass a start, 50, so the others start at 0.
constexpr OptionRecord slider(int n, std::int32_t label, std::int32_t count, std::uint32_t apply, std::uint32_t read,
                              std::int32_t initial = 0) {
    OptionRecord r = base(n, kOptionSlider, label, apply, read);
    r[kOptionValueCount] = count;
    r[kOptionValue] = initial;
    return r;
}

// A list row gets no value captions or count here; only its kind, label and apply and read ids are
// set.
constexpr OptionRecord list(int n, std::int32_t label, std::uint32_t apply, std::uint32_t read) {
    return base(n, kOptionList, label, apply, read);
}

// Every binding row shares the same apply and read ids, so only the configuration (0 to 3) and the
// action tell them apart. Equal labels recur across configurations, as label 36 does for each of
// them.
constexpr OptionRecord binding(int n, std::int32_t config, std::int32_t action, std::int32_t label) {
    OptionRecord r = base(n, kOptionBinding, label, 0x4902C0, 0x490320);
    r[kOptionBindingConfig] = config;
    r[kOptionAction] = action;
    return r;
}

// The enhancement pages' rows: labels from the added texts, no next-row link.
constexpr OptionRecord enhanced(OptionRecord r) {
    r[kOptionLabelGroup] = kEngineTextGroup;
    r[kOptionNextRow] = 0;
    return r;
}

}  // namespace

// clang-format off
const std::array<OptionRecord, kGameOptionRecordCount> kOptionRecordDefs{{
    title(0, 33),                                                                      // 0: on no page
    title(1, 0),                                                                       // 1: display page entry
    list(2, 1, 0x48FA50, 0x48FA90),                                                    // 2: display mode
    choice(3, 2, {{25, 7}, {50, 6}, {100, 5}, {150, 4}, {200, 3}}, 0x48FAC0, 0x48FB10), // 3: view distance
    choice(4, 8, {{0, 60}, {1, 61}}, 0x48FB80, 0x48FBB0),                              // 4: header byte 16
    choice(5, 9, {{0, 60}, {1, 61}}, 0x48FBE0, 0x48FC10),                              // 5: header byte 17
    choice(6, 10, {{0, 15}, {1, 14}, {2, 13}, {3, 12}, {4, 11}}, 0x48FC40, 0x48FC70),  // 6: header byte 1446
    choice(7, 72, {{0, 73}, {1, 65}, {2, 75}}, 0x48FCA0, 0x48FCD0),                    // 7: header byte 1447
    list(8, 67, 0x48FD00, 0x48FDE0),                                                   // 8: graphics device
    title(9, 16),                                                                      // 9: sound page entry
    slider(10, 17, 1, 0x48FE60, 0x48FEC0),                                             // 10: voice level
    slider(11, 18, 1, 0x48FF30, 0x48FF80),                                             // 11: second level
    slider(12, 19, 1, 0x48FFF0, 0x490040),                                             // 12: third level
    onOff(13, 20, 0x4900B0, 0x490110),                                                 // 13: 3D sound
    title(14, 21),                                                                     // 14: game page entry
    onOff(15, 25, 0x4901A0, 0x4901D0),                                                 // 15: on no page
    choice(16, 26, {{0, 64}, {1, 65}, {2, 66}}, 0x490200, 0x490230),                   // 16: header byte 38
    choice(17, 27, {{0, 64}, {1, 65}, {2, 66}}, 0x490260, 0x490290),                   // 17: header byte 40
    choice(18, 22, {{0, 23}, {1, 24}}, 0x490140, 0x490170),                            // 18: header byte 42
    title(19, 28),                                                                     // 19: controls page entry
    title(20, 77),                                                                     // 20: keyboard
    title(21, 78),                                                                     // 21: joypad
    title(22, 69),                                                                     // 22: controls sub-page entry
    slider(23, 29, 2, 0x490380, 0x4903C0),                                             // 23: header byte 44
    slider(24, 30, 2, 0x490380, 0x4903C0),                                             // 24: header byte 46
    onOff(25, 31, 0x490420, 0x490450),                                                 // 25: header byte 48
    title(26, 70),                                                                     // 26: controls sub-page title
    onOff(27, 32, 0x490480, 0x4903C0),                                                 // 27: header byte 49
    title(28, 35),                                                                     // 28: configuration 0 title
    binding(29, 0, 2, 36),                                                             // 29
    binding(30, 0, 3, 37),                                                             // 30
    binding(31, 0, 0, 38),                                                             // 31
    binding(32, 0, 1, 39),                                                             // 32
    binding(33, 0, 10, 79),                                                            // 33
    binding(34, 0, 4, 42),                                                             // 34
    binding(35, 0, 5, 43),                                                             // 35
    binding(36, 0, 7, 44),                                                             // 36
    binding(37, 0, 11, 45),                                                            // 37
    binding(38, 0, 13, 46),                                                            // 38
    title(39, 47),                                                                     // 39: configuration 1 title
    binding(40, 1, 2, 36),                                                             // 40
    binding(41, 1, 3, 37),                                                             // 41
    binding(42, 1, 0, 38),                                                             // 42
    binding(43, 1, 1, 39),                                                             // 43
    binding(44, 1, 4, 42),                                                             // 44
    binding(45, 1, 5, 48),                                                             // 45
    binding(46, 1, 11, 49),                                                            // 46
    title(47, 50),                                                                     // 47: configuration 2 title
    binding(48, 2, 2, 36),                                                             // 48
    binding(49, 2, 3, 37),                                                             // 49
    binding(50, 2, 10, 40),                                                            // 50
    binding(51, 2, 11, 41),                                                            // 51
    binding(52, 2, 4, 51),                                                             // 52
    binding(53, 2, 8, 42),                                                             // 53
    binding(54, 2, 5, 52),                                                             // 54
    binding(55, 2, 6, 53),                                                             // 55
    binding(56, 2, 13, 54),                                                            // 56
    binding(57, 2, 0, 38),                                                             // 57
    binding(58, 2, 1, 39),                                                             // 58
    binding(59, 2, 9, 82),                                                             // 59
    binding(60, 2, 12, 83),                                                            // 60
    title(61, 55),                                                                     // 61: configuration 3 title
    binding(62, 3, 1, 36),                                                             // 62
    binding(63, 3, 0, 37),                                                             // 63
    binding(64, 3, 10, 40),                                                            // 64
    binding(65, 3, 11, 41),                                                            // 65
    binding(66, 3, 2, 52),                                                             // 66
    binding(67, 3, 3, 53),                                                             // 67
    binding(68, 3, 4, 56),                                                             // 68
    binding(69, 3, 5, 57),                                                             // 69
    binding(70, 3, 6, 58),                                                             // 70
    binding(71, 3, 7, 59),                                                             // 71
    base(72, kOptionBack, 80),                                                         // 72: back
    base(73, kOptionRestoreDefaults, 81),                                              // 73: restore defaults
}};

// Indexed from kGameOptionRecordCount upward, as the trailing numbers show. Each row's apply and
// read ids form a pair of consecutive numbers, and the pages below place these rows only on the
// Video, Interface and Joypad pages.
const std::array<OptionRecord, kOptionRecordCount - kGameOptionRecordCount> kAddedOptionRecordDefs{{
    enhanced(choice(-1, 0, {added(0, 1), added(1, 2)}, 0xE0000001, 0xE0000002)),                   // 74: texture_filter
    enhanced(choice(-1, 3, {{1, 62}, added(2, 4), added(4, 5)}, 0xE0000003, 0xE0000004)),          // 75: supersampling
    enhanced(title(-1, 6)),                                                                       // 76: Interface Enhancement entry
    enhanced(onOff(-1, 7, 0xE0000005, 0xE0000006)),                                               // 77: font_scaling
    enhanced(onOff(-1, 8, 0xE0000007, 0xE0000008)),                                               // 78: vector_rune_font
    enhanced(onOff(-1, 9, 0xE0000009, 0xE000000A)),                                               // 79: right_stick_aiming
    enhanced(onOff(-1, 10, 0xE000000B, 0xE000000C)),                                              // 80: widescreen
    enhanced(onOff(-1, 11, 0xE000000D, 0xE000000E)),                                              // 81: enhanced_lighting
    enhanced(onOff(-1, 12, 0xE000000F, 0xE0000010)),                                              // 82: ambient_occlusion
    enhanced(onOff(-1, 13, 0xE0000011, 0xE0000012)),                                              // 83: smooth_light_transitions
    enhanced(choice(-1, 14, {{0, 62}, {1, 73}, {2, 74}, {3, 75}}, 0xE0000013, 0xE0000014)),       // 84: film_grain
    enhanced(choice(-1, 15, {added(0, 16), {1, 6}, {2, 4}, added(3, 17)}, 0xE0000015, 0xE0000016)), // 85: crowd_detail
    enhanced(onOff(-1, 18, 0xE0000017, 0xE0000018)),                                              // 86: loading_logo
    enhanced(title(-1, 19)),                                                                      // 87: Joypad Enhancement entry
    enhanced(slider(-1, 20, 1, 0xE0000019, 0xE000001A, 50)),                                      // 88: left_stick_sensitivity
    enhanced(slider(-1, 21, 1, 0xE000001B, 0xE000001C, 50)),                                      // 89: right_stick_sensitivity
    enhanced(onOff(-1, 22, 0xE000001D, 0xE000001E)),                                              // 90: subtitles
    enhanced(title(-1, 23)),                                                                      // 91: Video Enhancement entry
    enhanced(choice(-1, 24, {{1, 62}}, 0xE000001F, 0xE0000020)),                                  // 92: msaa, rebuilt when read
    enhanced(choice(-1, 26, {added(30, 27), added(60, 28)}, 0xE0000021, 0xE0000022)),             // 93: frame_rate
}};

namespace {

// Slots are filled in the order given from position 0. Positions past the list keep the value the
// {} initialization gives them, not kEmpty.
constexpr OptionPage page(std::uint32_t pageClass, std::initializer_list<OptionPageSlot> slots) {
    OptionPage p{pageClass, {}};
    int i = 0;
    for (const OptionPageSlot& s : slots) p.slots[static_cast<std::size_t>(i++)] = s;
    return p;
}

// Row -1 marks a position with no row. On the four binding pages these empty positions are the
// ones kModeSlots names; the configurations page's empty first slot is not among them.
constexpr OptionPageSlot kEmpty{-1, 0};
// The back row (72), opening a page class that none of the pages below have. The configurations
// and binding pages use row 72 with their parent class instead.
constexpr OptionPageSlot kBackToSave{72, 0x4DD3D0};

}  // namespace

// Each page starts with its title or entry row, except the configurations page. A slot's second
// field is the page class it opens, and 0 where it opens none. The main page leads to the four
// game pages and to the added Video, Interface and Joypad pages through rows 91, 87 and 76. Both
// the keyboard and joypad entries (20, 21) open the configurations page. Rows 0 and 15 appear on
// no page.
const std::array<OptionPage, kOptionPageCount> kPages{{
    page(0x4DD438, {{1, 0x4DD4A0}, {91, 0xE0000104}, {9, 0x4DD508}, {14, 0x4DD570}, {19, 0x4DD5D8}, {87, 0xE0000102},
                    {76, 0xE0000100}}),                                                      // main
    page(0x4DD4A0, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, kBackToSave}),                   // display
    page(0x4DD508, {{9}, {10}, {11}, {12}, {13}, kBackToSave}),                              // sound
    page(0x4DD570, {{14}, {16}, {17}, {18}, kBackToSave}),                                   // game
    page(0x4DD5D8, {{19}, {20, 0x4DD640}, {21, 0x4DD640}, {22, 0x4DD848}, kBackToSave}),     // controls
    page(0x4DD640, {kEmpty, {28, 0x4DD6A8}, {39, 0x4DD710}, {47, 0x4DD778}, {61, 0x4DD7E0},
                    {72, 0x4DD5D8}}),                                                        // configurations
    page(0x4DD6A8, {{28}, kEmpty, kEmpty, kEmpty, kEmpty, {33}, {34}, {35}, {36}, {37}, {38}, {73},
                    {72, 0x4DD640}}),                                                        // bindings, configuration 0
    page(0x4DD710, {{39}, kEmpty, kEmpty, kEmpty, kEmpty, {44}, {45}, {46}, {73}, {72, 0x4DD640}}),  // configuration 1
    page(0x4DD778, {{47}, kEmpty, kEmpty, {50}, {51}, {52}, {53}, {54}, {55}, {56}, kEmpty, kEmpty, {59}, {60}, {73},
                    {72, 0x4DD640}}),                                                        // configuration 2
    page(0x4DD7E0, {{61}, kEmpty, kEmpty, {64}, {65}, kEmpty, kEmpty, {68}, {69}, {70}, {71}, {73},
                    {72, 0x4DD640}}),                                                        // configuration 3
    page(0x4DD848, {{22}, {23}, {24}, {25}, {72, 0x4DD5D8}}),                                // controls sub-page
    page(0x4DD8B0, {{26}, {27}, {72, 0x4DD5D8}}),                                            // controls sub-page
    page(0xE0000104, {{91}, {80}, {93}, {74}, {75}, {92}, {81}, {82}, {83}, {84}, {85}, kBackToSave}),  // Video
    page(0xE0000100, {{76}, {90}, {77}, {78}, {86}, kBackToSave}),                           // Interface
    page(0xE0000102, {{87}, {79}, {88}, {89}, kBackToSave}),                                 // Joypad
}};

// Each entry names a binding page's class, a slot position and a row. The positions match that
// page's kEmpty slots exactly: for example, positions 1, 2, 10 and 11 of configuration 2 take rows
// 48, 49, 57 and 58.
const std::array<OptionModeSlot, 16> kModeSlots{{
    {0x4DD6A8, 1, 29}, {0x4DD6A8, 2, 30}, {0x4DD6A8, 3, 31}, {0x4DD6A8, 4, 32},
    {0x4DD710, 1, 40}, {0x4DD710, 2, 41}, {0x4DD710, 3, 42}, {0x4DD710, 4, 43},
    {0x4DD778, 1, 48}, {0x4DD778, 2, 49}, {0x4DD778, 10, 57}, {0x4DD778, 11, 58},
    {0x4DD7E0, 1, 62}, {0x4DD7E0, 2, 63}, {0x4DD7E0, 5, 66}, {0x4DD7E0, 6, 67},
}};

// clang-format on

}  // namespace velmora::game
