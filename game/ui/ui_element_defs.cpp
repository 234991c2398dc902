#include "game/ui/ui_tables.h"

// The definition words of every interface element, in element index order: id, text index,
// text routine, font key, activation handler, target class, state, style and third flags.
//
// Given rows: 0 (the sneak screen's first tab), 5 (the first row of its object list) and 46
// (the start menu's message line), as far as their words are given; a word they leave open
// is none: the naming bit alone for a flag word, -1 for a text index or target, 0 else. The ids of all rows are given. For the other rows the words
// the screen controllers address are as their screens use them: activation handlers,
// target classes, the text lines the screens name (sneak tabs 0 to 4 and 32, actions 5 to 7,
// slider actions 12 to 14, sub-tabs 10 and 11, leave question 33 and 34, map entry 41, the
// advice notice line 9, the pause menu's lines 0 to 4), the text routines the screens name
// (the clock line, the terminal text, the mech coordinates) and the not-selectable bits they
// rely on (the pause title, the dials). Everything else is inferred, not specified:
// the text lines of entries whose screens do not name them, the formatter that each
// title or value line carries where several lines of a screen could, and the look of each
// row, which follows the given rows: font 'J' for text, 'S' for the sneak tabs' icons,
// 0xFF without text; labels not selectable and always lit; frames and bitmap pieces not
// selectable. Buttons carry a quad of their colour and a centred label, but no particles:
// the particles' light is as large as the button and circles it by up to its height, so on
// a button it covers the next button and the page's frame, and the label under it, lit in
// the light's own colour, does not read. A button shows that it is chosen by its lit label
// alone, as the start menu's, the save screen's and the pause screen's buttons do once their
// screens put the particles out. The sneak screen's, the shop's and the multiplan's buttons
// have a white label (grey when not lit), which no colour of theirs can hide. The sneak
// screen's lie over the screen's picture, and their screen gives the inventory's actions the
// bright colour of the inventory tab, which its title line also takes: their quad darkens
// what lies behind it by its colour (the quad blend that keeps the destination times one
// minus the colour), so the label reads on whatever the picture holds there. The shop's and
// the multiplan's lie over the dimmed world and a dark picture: a light quad (alpha 200) of
// the colour their screens also give the list and the title lines.

namespace velmora::game::ui {

namespace {

constexpr std::int32_t kNoText = -1;  // no line, whole line

// A text line shown whole.
constexpr std::int32_t whole(std::int32_t line) {
    return static_cast<std::int32_t>(0xFFFF0000u | (static_cast<std::uint32_t>(line) & 0xFFFFu));
}

// One bracketed section of a text line.
constexpr std::int32_t section(std::int32_t line, std::int32_t part) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(part) << 16) |
                                     (static_cast<std::uint32_t>(line) & 0xFFFFu));
}

}  // namespace

const Table<ElementDef, kElementDefCount> kElementDefs{{
    {0x4DDFB0, 0, 0, 'S', 0, 0, 0x20000040, 0x40000302, 0},  // 0: sneak screen, tab bar: identity tab (given)
    {0x4DDFF8, section(1, 0), 0, 'S', 0, 1, 0x20000040, 0x40000302, 0},  // 1: sneak screen, tab bar: slider tab
    {0x4DE920, whole(12), 0x476860, 'J', 0x49D400, -1, 0x20000000, 0x40000050, 0x80000011},  // 2: sneak screen, slider actions: call the slider here
    {0x4DE968, whole(13), 0x476860, 'J', 0x49D480, -1, 0x20000000, 0x40000050, 0x80000011},  // 3: sneak screen, slider actions: choose a destination
    {0x4DE9B0, whole(14), 0x476860, 'J', 0x49D4A0, -1, 0x20000000, 0x40000050, 0x80000011},  // 4: sneak screen, slider actions: take the controls
    {0x4DE440, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 5: sneak screen, object list: row 0 (given)
    {0x4DE488, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 6: sneak screen, object list: row 1
    {0x4DE4D0, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 7: sneak screen, object list: row 2
    {0x4DE518, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 8: sneak screen, object list: row 3
    {0x4DE560, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 9: sneak screen, object list: row 4
    {0x4DE5A8, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 10: sneak screen, object list: row 5
    {0x4DE5F0, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 11: sneak screen, object list: row 6
    {0x4DE638, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 12: sneak screen, object list: row 7
    {0x4DE680, kNoText, 0x42AA00, 'J', 0x49BC60, -1, 0x20000000, 0x40000210, 0x80000001},  // 13: sneak screen, object list: row 8
    {0x4DEBC0, kNoText, 0x49DC20, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 14: sneak screen, page frame: title line
    {0x4DEC08, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 15: sneak screen, page frame: panel painted per tab
    {0x4DE040, section(2, 0), 0, 'S', 0, 2, 0x20000040, 0x40000302, 0},  // 16: sneak screen, tab bar: inventory tab
    {0x4DE338, whole(8), 0x476860, 'J', 0, -1, 0x20000000, 0x40000050, 0x80000011},  // 17: sneak screen, inventory extras: entry of line 8
    {0x4DE380, whole(9), 0x476860, 'J', 0x49BC30, -1, 0x20000000, 0x40000050, 0x80000011},  // 18: sneak screen, inventory extras: entry of line 9
    {0x4DE3C8, whole(41), 0x476860, 'J', 0x49BC40, -1, 0x20000000, 0x40000050, 0x80000011},  // 19: sneak screen, inventory extras: open the map page
    {0x4DE230, section(5, 0), 0x476860, 'J', 0x49BEA0, -1, 0x20000000, 0x40000050, 0x80000011},  // 20: sneak screen, inventory actions: use
    {0x4DE278, section(6, 0), 0x476860, 'J', 0x49BF30, -1, 0x20000000, 0x40000050, 0x80000011},  // 21: sneak screen, inventory actions: combine
    {0x4DE2C0, section(7, 0), 0x476860, 'J', 0x49BFF0, -1, 0x20000000, 0x40000050, 0x80000011},  // 22: sneak screen, inventory actions: examine
    {0x4DE088, section(3, 0), 0, 'S', 0, 3, 0x20000040, 0x40000302, 0},  // 23: sneak screen, tab bar: memory tab
    {0x4DEA98, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0x80000006},  // 24: sneak screen, memory text: the memory's scenario text
    {0x4DE0D0, section(4, 0), 0, 'S', 0, 4, 0x20000040, 0x40000302, 0},  // 25: sneak screen, tab bar: options tab
    {0x4DE118, section(32, 0), 0, 'S', 0x49DBF0, 5, 0x20000040, 0x40000302, 0},  // 26: sneak screen, tab bar: leave tab
    {0x4DEB08, whole(33), 0x476860, 'J', 0x49DBA0, -1, 0x20000000, 0x40000050, 0x80000011},  // 27: sneak screen, leave question: yes
    {0x4DEB50, whole(34), 0x476860, 'J', 0x49DBC0, -1, 0x20000000, 0x40000050, 0x80000011},  // 28: sneak screen, leave question: no
    {0x4DE160, kNoText, 0x49E090, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 29: sneak screen, tab bar: clock line
    {0x4DE1A8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000101, 0},  // 30: sneak screen, tab bar and videophone: backdrop, hidden until the videophone shows it
    {0x4DE780, whole(10), 0x476860, 'J', 0, -1, 0x20000000, 0x40000050, 0x80000011},  // 31: sneak screen, identity sub-tabs: first sub-tab
    {0x4DE7C8, whole(11), 0x476860, 'J', 0, -1, 0x20000000, 0x40000050, 0x80000011},  // 32: sneak screen, identity sub-tabs: second sub-tab
    {0x4DE810, kNoText, 0, 'J', 0, -1, 0x20000004, 0x40000000, 0},  // 33: sneak screen, identity sub-tabs: statistics panel
    {0x4DE858, kNoText, 0, 'J', 0, -1, 0x20000004, 0x40000000, 0},  // 34: sneak screen, identity sub-tabs: vitals panel
    {0x4DE8A0, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 35: sneak screen, identity sub-tabs: character preview
    {0x4DE710, section(7, 0), 0, 'J', 0, 6, 0x20000000, 0x40000000, 0x80000006},  // 36: sneak screen, object preview: the examined object
    {0x4DEA28, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 37: sneak screen, videophone: caller picture
    {0x4DEC78, kNoText, 0, kNoFont, 0, 2, 0x20000000, 0x40000000, 0},  // 38: sneak screen, map: background picture
    {0x4DECC0, kNoText, 0, 'J', 0, -1, 0x20000004, 0x40000000, 0},  // 39: sneak screen, map: district overlay
    {0x4DED08, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 40: sneak screen, map: backdrop
    {0x4CE6F0, whole(0), 0x476860, 'J', 0, 12, 0x20000000, 0x40000210, 0x80000010},  // 41: start menu, main menu: new game
    {0x4CE840, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 42: start menu, name field: the typed name
    {0x4CE8B0, whole(6), 0x476860, 'J', 0x47A2B0, -1, 0x20000000, 0x40000210, 0x80000010},  // 43: start menu, new-game buttons: confirm
    {0x4CE8F8, whole(7), 0x476860, 'J', 0x47A370, -1, 0x20000000, 0x40000210, 0x80000010},  // 44: start menu, new-game buttons: cancel
    {0x4CEFE8, whole(0), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 45: start menu, page title: title line of the current page
    {0x4CEC28, kNoText, 0x476860, 'J', 0, -1, 0x20000000, 0x40000004, 0x80000010},  // 46: start menu, message line: all slots used (given)
    {0x4CE738, whole(1), 0x476860, 'J', 0, 13, 0x20000000, 0x40000210, 0x80000010},  // 47: start menu, main menu: load
    {0x4CEB70, kNoText, 0x47BE50, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 48: start menu, save list: rows and scroll arrows
    {0x4CEBB8, kNoText, 0x47BC30, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 49: start menu, save list: header row text
    {0x4CE968, whole(1), 0x476860, 'J', 0x47AC90, -1, 0x20000000, 0x40000010, 0x80000010},  // 50: start menu, saves buttons: load
    {0x4CE9B0, whole(0), 0x476860, 'J', 0x47ADB0, -1, 0x20000000, 0x40000010, 0x80000010},  // 51: start menu, saves buttons: save
    {0x4CE9F8, whole(2), 0x476860, 'J', 0x47AE90, -1, 0x20000000, 0x40000010, 0x80000010},  // 52: start menu, saves buttons: delete
    {0x4CEA40, whole(9), 0x476860, 'J', 0, 11, 0x20000000, 0x40000010, 0x80000010},  // 53: start menu, saves buttons: back
    {0x4CEAB8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 54: start menu, slot details: frame
    {0x4CEB00, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 55: start menu, slot details: save thumbnail
    {0x4CE780, whole(4), 0x476860, 'J', 0, 14, 0x20000000, 0x40000210, 0x80000010},  // 56: start menu, main menu: options
    {0x4CE7C8, whole(5), 0x476860, 'J', 0, 15, 0x20000000, 0x40000210, 0x80000010},  // 57: start menu, main menu: quit
    {0x4CEE78, whole(6), 0x476860, 'J', 0x47BC10, -1, 0x20000000, 0x40000210, 0x80000010},  // 58: start menu, quit buttons: yes
    {0x4CEEC0, whole(7), 0x476860, 'J', 0, 11, 0x20000000, 0x40000210, 0x80000010},  // 59: start menu, quit buttons: no
    {0x4CF138, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000100, 0},  // 60: start menu, main page decoration: upper piece
    {0x4CF1A8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000100, 0},  // 61: start menu, main page decoration: lower piece
    {0x4CEC98, whole(6), 0x476860, 'J', 0x47B800, 13, 0x20000000, 0x40000010, 0x80000010},  // 62: start menu, delete buttons: yes
    {0x4CECE0, whole(7), 0x476860, 'J', 0, 13, 0x20000000, 0x40000010, 0x80000010},  // 63: start menu, delete buttons: no
    {0x4CEE08, kNoText, 0x47BC30, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 64: start menu, confirmation save line: the save concerned
    {0x4CF058, whole(8), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 65: start menu, delete question: question line
    {0x4CED50, whole(6), 0x476860, 'J', 0x47BA30, 13, 0x20000000, 0x40000010, 0x80000010},  // 66: start menu, overwrite buttons: yes
    {0x4CED98, whole(7), 0x476860, 'J', 0, 13, 0x20000000, 0x40000010, 0x80000010},  // 67: start menu, overwrite buttons: no
    {0x4CF0C8, whole(10), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 68: start menu, overwrite question: question line
    {0x4E2868, whole(0), 0x476860, 'J', 0x4AE060, -1, 0x20000000, 0x40000210, 0x80000010},  // 69: save screen, root menu: save
    {0x4E28B0, whole(7), 0x476860, 'J', 0, 19, 0x20000000, 0x40000210, 0x80000010},  // 70: save screen, root menu: advice
    {0x4E2970, kNoText, 0x42AA00, 'J', 0x4AE220, -1, 0x20000000, 0x40000210, 0x80000001},  // 71: save screen, advice rows: row 0
    {0x4E29B8, kNoText, 0x42AA00, 'J', 0x4AE220, -1, 0x20000000, 0x40000210, 0x80000001},  // 72: save screen, advice rows: row 1
    {0x4E2A00, kNoText, 0x42AA00, 'J', 0x4AE220, -1, 0x20000000, 0x40000210, 0x80000001},  // 73: save screen, advice rows: row 2
    {0x4E2A48, kNoText, 0x42AA00, 'J', 0x4AE220, -1, 0x20000000, 0x40000210, 0x80000001},  // 74: save screen, advice rows: row 3
    {0x4E2A90, kNoText, 0x42AA00, 'J', 0x4AE220, -1, 0x20000000, 0x40000210, 0x80000001},  // 75: save screen, advice rows: row 4
    {0x4E2B10, section(-1, 0), 0, 'J', 0x4AE260, -1, 0x20000000, 0x40000000, 0x80000006},  // 76: save screen, advice panel: the advice, section 0 before and 1 after paying
    {0x4E2CF0, whole(6), 0x4AE290, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 77: save screen, advice message lines: rings line
    {0x4E2CA8, whole(9), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 78: save screen, advice message lines: notice line
    {0x4E2E68, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 79: save screen, shared frame
    {0x4E28F8, whole(10), 0x476860, 'J', 0x42A990, -1, 0x20000000, 0x40000210, 0x80000010},  // 80: save screen, root menu: leave
    {0x4E2F40, whole(4), 0x476860, 'J', 0, 18, 0x20000000, 0x40000210, 0x80000010},  // 81: save screen, no-rings entry: back to the root page
    {0x4E2B80, whole(1), 0x476860, 'J', 0x4AE480, -1, 0x20000000, 0x40000210, 0x80000010},  // 82: save screen, pay and back buttons: pay
    {0x4E2BC8, whole(3), 0x476860, 'J', 0, 19, 0x20000000, 0x40000210, 0x80000010},  // 83: save screen, pay and back buttons: back
    {0x4E2C38, whole(2), 0x4AE340, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 84: save screen, advice cost line
    {0x4E2448, whole(0), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 85: pause menu, main list: title
    {0x4E2490, whole(1), 0x476860, 'J', 0x4ADF20, -1, 0x20000000, 0x40000210, 0x80000010},  // 86: pause menu, main list: resume
    {0x4E24D8, whole(2), 0x476860, 'J', 0x4ADF40, -1, 0x20000000, 0x40000210, 0x80000010},  // 87: pause menu, main list: quit
    {0x4E2658, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 88: pause menu, frame
    {0x4E2550, whole(2), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 89: pause menu, confirmation list: title
    {0x4E2598, whole(3), 0x476860, 'J', 0x4ADF70, -1, 0x20000000, 0x40000210, 0x80000010},  // 90: pause menu, confirmation list: yes
    {0x4E25E0, whole(4), 0x476860, 'J', 0x4ADF90, -1, 0x20000000, 0x40000210, 0x80000010},  // 91: pause menu, confirmation list: no
    {0x4DCDE8, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 92: options, entry list: position 0
    {0x4DCE30, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 93: options, entry list: position 1
    {0x4DCE78, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 94: options, entry list: position 2
    {0x4DCEC0, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 95: options, entry list: position 3
    {0x4DCF08, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 96: options, entry list: position 4
    {0x4DCF50, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 97: options, entry list: position 5
    {0x4DCF98, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 98: options, entry list: position 6
    {0x4DCFE0, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 99: options, entry list: position 7
    {0x4DD028, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 100: options, entry list: position 8
    {0x4DD070, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 101: options, entry list: position 9
    {0x4DD0B8, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 102: options, entry list: position 10
    {0x4DD100, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 103: options, entry list: position 11
    {0x4DD148, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 104: options, entry list: position 12
    {0x4DD190, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 105: options, entry list: position 13
    {0x4DD1D8, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 106: options, entry list: position 14
    {0x4DD220, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0},  // 107: options, entry list: position 15
    {0x4DD310, whole(84), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 108: options, save-changes list: question
    {0x4DD358, whole(85), 0x476860, 'J', 0x492AB0, -1, 0x20000000, 0x40000210, 0x80000010},  // 109: options, save-changes list: save
    {0x4DD2C8, whole(86), 0x476860, 'J', 0, 24, 0x20000000, 0x40000210, 0x80000010},  // 110: options, save-changes list: discard
    {0x4E3240, whole(0), 0x476860, 'J', 0x4AED00, -1, 0x20000000, 0x40000010, 0x80000011},  // 111: shop, mode buttons: buy
    {0x4E3288, whole(1), 0x476860, 'J', 0x4AED30, -1, 0x20000000, 0x40000010, 0x80000011},  // 112: shop, mode buttons: sell
    {0x4E32D0, whole(2), 0x476860, 'J', 0x4AED60, -1, 0x20000000, 0x40000010, 0x80000011},  // 113: shop, mode buttons: examine
    {0x4E3318, whole(3), 0x476860, 'J', 0x42A990, -1, 0x20000000, 0x40000010, 0x80000011},  // 114: shop, mode buttons: exit
    {0x4E3390, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 115: shop, object list: row 0
    {0x4E33D8, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 116: shop, object list: row 1
    {0x4E3420, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 117: shop, object list: row 2
    {0x4E3468, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 118: shop, object list: row 3
    {0x4E34B0, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 119: shop, object list: row 4
    {0x4E34F8, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 120: shop, object list: row 5
    {0x4E3540, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 121: shop, object list: row 6
    {0x4E3588, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 122: shop, object list: row 7
    {0x4E35D0, kNoText, 0x42AA00, 'J', 0x4AEAA0, -1, 0x20000000, 0x40000210, 0x80000001},  // 123: shop, object list: row 8
    {0x4E37B0, whole(10), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 124: shop, title lines: shop title
    {0x4E37F8, kNoText, 0x4AEE30, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 125: shop, title lines: mode line
    {0x4E3840, whole(20), 0x4AEF10, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 126: shop, title lines: money line
    {0x4E3888, whole(21), 0x4AEF60, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 127: shop, title lines: price line
    {0x4E3660, whole(4), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 128: shop, confirm-sale question: question line
    {0x4E36A8, kNoText, 0x4AEFD0, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 129: shop, confirm-sale question: object name
    {0x4E36F0, whole(5), 0x476860, 'J', 0x4AEC00, -1, 0x20000000, 0x40000010, 0x80000011},  // 130: shop, confirm-sale question: confirm
    {0x4E3738, whole(6), 0x476860, 'J', 0x4AECE0, -1, 0x20000000, 0x40000010, 0x80000011},  // 131: shop, confirm-sale question: cancel
    {0x4E3900, kNoText, 0, 'J', 0, -1, 0x20000004, 0x40000000, 0},  // 132: shop, object preview: the examined object, its text in the menu font
    {0x4E3C98, whole(0), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 133: terminal, keypad: key 0
    {0x4E3CE0, whole(1), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 134: terminal, keypad: key 1
    {0x4E3D28, whole(2), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 135: terminal, keypad: key 2
    {0x4E3D70, whole(3), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 136: terminal, keypad: key 3
    {0x4E3DB8, whole(4), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 137: terminal, keypad: key 4
    {0x4E3E00, whole(5), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 138: terminal, keypad: key 5
    {0x4E3E48, whole(6), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 139: terminal, keypad: key 6
    {0x4E3E90, whole(7), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 140: terminal, keypad: key 7
    {0x4E3ED8, whole(8), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 141: terminal, keypad: key 8
    {0x4E3F20, whole(9), 0x476860, 'J', 0x4AF410, -1, 0x20000000, 0x40000102, 0x80000010},  // 142: terminal, keypad: key 9
    {0x4E3F68, whole(10), 0x476860, 'J', 0x42A990, -1, 0x20000000, 0x40000102, 0x80000010},  // 143: terminal, keypad: exit key
    {0x4E4000, 0, 0x4AF5D0, 'J', 0, -1, 0x20000000, 0x40000000, 0x80000006},  // 144: terminal, text area: terminal text
    {0x4E4048, kNoText, 0x4AF5A0, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 145: terminal, text area: heading
    {0x4E4090, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 146: terminal, text area: screen noise
    {0x4E3BE0, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 147: terminal, frame: keypad frame
    {0x4E3C28, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000080, 0},  // 148: terminal, frame: text frame
    {0x4E4380, kNoText, 0, kNoFont, 0x4AF9D0, -1, 0x20000000, 0x40000102, 0},  // 149: dial lock, dial buttons: button 0
    {0x4E43C8, kNoText, 0, kNoFont, 0x4AF9D0, -1, 0x20000000, 0x40000102, 0},  // 150: dial lock, dial buttons: button 1
    {0x4E4410, kNoText, 0, kNoFont, 0x4AF9D0, -1, 0x20000000, 0x40000102, 0},  // 151: dial lock, dial buttons: button 2
    {0x4E4458, kNoText, 0, kNoFont, 0x4AF9D0, -1, 0x20000000, 0x40000102, 0},  // 152: dial lock, dial buttons: button 3
    {0x4E44D0, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 153: dial lock, dials: dial 0
    {0x4E4518, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 154: dial lock, dials: dial 1
    {0x4E4560, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 155: dial lock, dials: dial 2
    {0x4E45A8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 156: dial lock, dials: dial 3
    {0x4E47A8, kNoText, 0, kNoFont, 0, -1, 0x20000000, 0x40000110, 0},  // 157: digit lock, wheels: wheel 0, its digit over a quad of its colour
    {0x4E47F0, kNoText, 0, kNoFont, 0, -1, 0x20000000, 0x40000110, 0},  // 158: digit lock, wheels: wheel 1, its digit over a quad of its colour
    {0x4E4838, kNoText, 0, kNoFont, 0, -1, 0x20000000, 0x40000110, 0},  // 159: digit lock, wheels: wheel 2, its digit over a quad of its colour
    {0x4E4880, kNoText, 0, kNoFont, 0, -1, 0x20000000, 0x40000110, 0},  // 160: digit lock, wheels: wheel 3, its digit over a quad of its colour
    {0x4E48C8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000100, 0},  // 161: digit lock, wheels: lock piece cleared when the lock opens
    {0x4E4910, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000100, 0},  // 162: digit lock, wheels: lock piece cleared when the lock opens
    {0x4E4B18, kNoText, 0, kNoFont, 0x4AFF90, -1, 0x20000000, 0x40000100, 0},  // 163: board lock, cursor and pieces: cursor
    {0x4E4B60, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 164: board lock, cursor and pieces: piece 0, always its piece sprite
    {0x4E4BA8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 165: board lock, cursor and pieces: piece 1, always its piece sprite
    {0x4E4BF0, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 166: board lock, cursor and pieces: piece 2, always its piece sprite
    {0x4E4C38, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000108, 0},  // 167: board lock, cursor and pieces: piece 3, always its piece sprite
    {0x4E5270, whole(0), 0x476860, 'J', 0x4B0760, -1, 0x20000000, 0x40000010, 0x80000011},  // 168: multiplan, mode buttons: deposit
    {0x4E52B8, whole(1), 0x476860, 'J', 0x4B07E0, -1, 0x20000000, 0x40000010, 0x80000011},  // 169: multiplan, mode buttons: withdraw
    {0x4E5300, whole(2), 0x476860, 'J', 0x4B0860, -1, 0x20000000, 0x40000010, 0x80000011},  // 170: multiplan, mode buttons: examine
    {0x4E5348, whole(3), 0x476860, 'J', 0x4B0890, -1, 0x20000000, 0x40000010, 0x80000011},  // 171: multiplan, mode buttons: destroy
    {0x4E53C0, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 172: multiplan, object list: row 0
    {0x4E5408, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 173: multiplan, object list: row 1
    {0x4E5450, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 174: multiplan, object list: row 2
    {0x4E5498, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 175: multiplan, object list: row 3
    {0x4E54E0, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 176: multiplan, object list: row 4
    {0x4E5528, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 177: multiplan, object list: row 5
    {0x4E5570, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 178: multiplan, object list: row 6
    {0x4E55B8, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 179: multiplan, object list: row 7
    {0x4E5600, kNoText, 0x42AA00, 'J', 0x4B05C0, -1, 0x20000000, 0x40000210, 0x80000001},  // 180: multiplan, object list: row 8
    {0x4E58C0, kNoText, 0x4B0B60, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 181: multiplan, title line
    {0x4E5850, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 182: multiplan, screen noise
    {0x4E57E0, kNoText, 0, 'J', 0, -1, 0x20000000, 0x40000000, 0x80000006},  // 183: multiplan, description: the described object
    {0x4E5690, whole(4), 0x476860, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 184: multiplan, delete question: question line
    {0x4E56D8, kNoText, 0x4B0C30, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 185: multiplan, delete question: object name
    {0x4E5720, whole(5), 0x476860, 'J', 0x4B08C0, -1, 0x20000000, 0x40000010, 0x80000011},  // 186: multiplan, delete question: confirm
    {0x4E5768, whole(6), 0x476860, 'J', 0x4B0980, -1, 0x20000000, 0x40000010, 0x80000011},  // 187: multiplan, delete question: cancel
    {0x4E2280, kNoText, 0, 'C', 0x42A990, -1, 0x20000000, 0x40000000, 0x80000010},  // 188: high scores, page: the best-times table, its headings centred; validate closes
    {0x4E4E40, whole(0), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 189: lift, keypad: key 0
    {0x4E4E88, whole(1), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 190: lift, keypad: key 1
    {0x4E4ED0, whole(2), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 191: lift, keypad: key 2
    {0x4E4F18, whole(3), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 192: lift, keypad: key 3
    {0x4E4F60, whole(4), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 193: lift, keypad: key 4
    {0x4E4FA8, whole(5), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 194: lift, keypad: key 5
    {0x4E4FF0, whole(6), 0x476860, 'J', 0, -1, 0x20000000, 0x40000102, 0x80000010},  // 195: lift, keypad: key 6
    {0x4E5078, kNoText, 0x4B01C0, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 196: lift, floor display: the selected key's text
    {0x4C4460, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 197: shooting screen on foot, overlay: piece drawn by its draw hook
    {0x4C44A8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 198: shooting screen on foot, overlay: second piece drawn by its draw hook
    {0x4C43D0, kNoText, 0x42EB60, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 199: shooting screen on foot, overlay: record counter
    {0x4C4418, kNoText, 0, 'J', 0, -1, 0x20000004, 0x40000000, 0},  // 200: shooting screen on foot, overlay: rings counter text (static text buffer)
    {0x4C44F0, kNoText, 0x42EB20, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 201: shooting screen on foot, overlay: held object name
    {0x4C4388, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 202: shooting screens, overlay: radar and minimap (both widgets)
    {0x4C4190, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 203: shooting screen in the mech, overlay: piece drawn by its draw hook
    {0x4C4220, kNoText, 0x42E6C0, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 204: shooting screen in the mech, overlay: coordinates
    {0x4C4268, kNoText, 0x42E730, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 205: shooting screen in the mech, overlay: action log
    {0x4C42B0, kNoText, 0x42EB60, 'J', 0, -1, 0x20000004, 0x40000008, 0x80000010},  // 206: shooting screen in the mech, overlay: second piece drawn by its draw hook; the ammunition count beside it
    {0x4C41D8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000000, 0},  // 207: shooting screen in the mech, overlay: third piece drawn by its draw hook
    {0x4C42F8, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000010, 0},  // 208: shooting screen in the mech, overlay: first bar (its top and height follow the bar bounds)
    {0x4C4340, kNoText, 0, kNoFont, 0, -1, 0x20000004, 0x40000010, 0},  // 209: shooting screen in the mech, overlay: second bar (its top and height follow the bar bounds)
}};

}  // namespace velmora::game::ui
