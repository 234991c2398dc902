#include "game/ui/ui_tables.h"

// How every interface element looks, by element index: x, y, width, height, red, green,
// blue, layer, draw hook, static text, font key, display byte, highlighted and normal
// source point. The font key byte always equals the low byte of the definition's font key.
//
// The sneak screen's rows 0 to 40 are in ui_element_display_sneak.inc. Given rows here: 46
// (the start menu's message line), and the static text of row 200 ("{C}" and 19 spaces,
// which the shooting screen's rings counter writes over). Every other row is still zero
// apart from its font key: geometry, colour, layer, draw hook and source points come with
// the screen that uses them. Screens whose rows are still zero: the start menu and save
// screen (all but 46), the options lists and both shooting screens. The rows of the shop,
// the terminal, the three locks, the multiplan and the lift keypad are authored in
// ui_element_display_shops.inc: inferred, not specified.

namespace velmora::game::ui {

const Table<ElementDisplay, kElementDefCount> kElementDisplay{{
#include "game/ui/ui_element_display_sneak.inc"
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 41: start menu, main menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 42: start menu, name field, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 43: start menu, new-game buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 44: start menu, new-game buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 45: start menu, page title, awaits its screen
    {0, 420, 640, 60, 255, 255, 255, 6, 0, "No more saves available, you must delete a game", 'J', 0, 0, 0, 0, 0},  // 46: start menu, message line, given; layer 6 as most rows
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 47: start menu, main menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 48: start menu, save list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 49: start menu, save list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 50: start menu, saves buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 51: start menu, saves buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 52: start menu, saves buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 53: start menu, saves buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 54: start menu, slot details, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 55: start menu, slot details, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 56: start menu, main menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 57: start menu, main menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 58: start menu, quit buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 59: start menu, quit buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 60: start menu, main page decoration, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 61: start menu, main page decoration, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 62: start menu, delete buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 63: start menu, delete buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 64: start menu, confirmation save line, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 65: start menu, delete question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 66: start menu, overwrite buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 67: start menu, overwrite buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 68: start menu, overwrite question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 69: save screen, root menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 70: save screen, root menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 71: save screen, advice rows, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 72: save screen, advice rows, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 73: save screen, advice rows, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 74: save screen, advice rows, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 75: save screen, advice rows, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 76: save screen, advice panel, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 77: save screen, advice message lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 78: save screen, advice message lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 79: save screen, shared frame, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 80: save screen, root menu, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 81: save screen, no-rings entry, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 82: save screen, pay and back buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 83: save screen, pay and back buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 84: save screen, advice cost line, awaits its screen
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 85: pause menu, main list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 86: pause menu, main list: resume; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 87: pause menu, main list: quit; inferred
    {196, 168, 248, 132, 255, 220, 120, 14, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 88: pause menu, frame; inferred
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 89: pause menu, confirmation list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 90: pause menu, confirmation list: yes; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 91: pause menu, confirmation list: no; inferred
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 92: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 93: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 94: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 95: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 96: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 97: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 98: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 99: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 100: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 101: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 102: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 103: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 104: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 105: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 106: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 107: options, entry list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 108: options, save-changes list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 109: options, save-changes list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 110: options, save-changes list, awaits its screen
    // 111 to 196: the shop, terminal, lock, multiplan and lift rows (and the high scores' 188).
#include "game/ui/ui_element_display_shops.inc"
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 197: shooting screen on foot, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 198: shooting screen on foot, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 199: shooting screen on foot, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, "{C}                   ", 'J', 0, 0, 0, 0, 0},  // 200: shooting screen on foot, overlay, static text given; the rest awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 201: shooting screen on foot, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 202: shooting screens, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 203: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 204: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 205: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 206: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 207: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 208: shooting screen in the mech, overlay, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 209: shooting screen in the mech, overlay, awaits its screen
}};

}  // namespace velmora::game::ui
