#include "game/ui/ui_tables.h"

// How every interface element looks, by element index: x, y, width, height, red, green,
// blue, layer, draw hook, static text, font key, display byte, highlighted and normal
// source point. The font key byte always equals the low byte of the definition's font key.
//
// Given rows: 0 (the sneak screen's first tab), 5 (the first object row) and 46 (the start
// menu's message line), and the static text of row 200 ("{C}" and 19 spaces, which the
// shooting screen's rings counter writes over). Every other row is still zero apart from
// its font key: geometry, colour, layer, draw hook and source points come with the screen
// that uses them. Screens whose rows are still zero: the sneak screen (all rows but 0 and
// 5, including the draw hooks its panels, previews and map need), the start menu and save
// screen (all but 46), the options lists, the shop, the terminal, the three
// locks, the multiplan and the lift keypad. The shooting screens' rows are inferred, not
// specified, from what their screens draw: on foot the ring, weapon and counters at the
// top and bottom left, the held object's name with the crosshair at the bottom centre, the
// radar at the top right; in the mech the posed mech, the action log, the coordinates, the
// crosshair with the ammunition count beside it and the two bars that follow the head-up
// display's bar.

namespace velmora::game::ui {

const Table<ElementDisplay, kElementDefCount> kElementDisplay{{
    {15, 60, 63, 63, 20, 165, 250, 6, 0, nullptr, 'S', 0, 128, 193, 15, 60},  // 0: sneak screen, tab bar, given
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'S', 0, 0, 0, 0, 0},  // 1: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 2: sneak screen, slider actions, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 3: sneak screen, slider actions, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 4: sneak screen, slider actions, awaits its screen
    {190, 100, 400, 20, 255, 0, 0, 6, 0x49C090, nullptr, 'J', 0, 0, 0, 0, 0},  // 5: sneak screen, object list, given; source points not given
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 6: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 7: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 8: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 9: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 10: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 11: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 12: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 13: sneak screen, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 14: sneak screen, page frame, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 15: sneak screen, page frame, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'S', 0, 0, 0, 0, 0},  // 16: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 17: sneak screen, inventory extras, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 18: sneak screen, inventory extras, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 19: sneak screen, inventory extras, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 20: sneak screen, inventory actions, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 21: sneak screen, inventory actions, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 22: sneak screen, inventory actions, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'S', 0, 0, 0, 0, 0},  // 23: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 24: sneak screen, memory text, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'S', 0, 0, 0, 0, 0},  // 25: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'S', 0, 0, 0, 0, 0},  // 26: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 27: sneak screen, leave question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 28: sneak screen, leave question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 29: sneak screen, tab bar, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 30: sneak screen, tab bar and videophone, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 31: sneak screen, identity sub-tabs, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 32: sneak screen, identity sub-tabs, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 33: sneak screen, identity sub-tabs, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 34: sneak screen, identity sub-tabs, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 35: sneak screen, identity sub-tabs, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 36: sneak screen, object preview, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 37: sneak screen, videophone, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 38: sneak screen, map, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 39: sneak screen, map, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 40: sneak screen, map, awaits its screen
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
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 111: shop, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 112: shop, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 113: shop, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 114: shop, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 115: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 116: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 117: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 118: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 119: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 120: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 121: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 122: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 123: shop, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 124: shop, title lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 125: shop, title lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 126: shop, title lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 127: shop, title lines, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 128: shop, confirm-sale question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 129: shop, confirm-sale question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 130: shop, confirm-sale question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 131: shop, confirm-sale question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 132: shop, object preview, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 133: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 134: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 135: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 136: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 137: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 138: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 139: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 140: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 141: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 142: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 143: terminal, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 144: terminal, text area, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 145: terminal, text area, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 146: terminal, text area, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 147: terminal, frame, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 148: terminal, frame, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 149: dial lock, dial buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 150: dial lock, dial buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 151: dial lock, dial buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 152: dial lock, dial buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 153: dial lock, dials, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 154: dial lock, dials, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 155: dial lock, dials, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 156: dial lock, dials, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 157: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 158: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 159: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 160: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 161: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 162: digit lock, wheels, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 163: board lock, cursor and pieces, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 164: board lock, cursor and pieces, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 165: board lock, cursor and pieces, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 166: board lock, cursor and pieces, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 167: board lock, cursor and pieces, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 168: multiplan, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 169: multiplan, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 170: multiplan, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 171: multiplan, mode buttons, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 172: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 173: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 174: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 175: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 176: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 177: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 178: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 179: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 180: multiplan, object list, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 181: multiplan, title line, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 182: multiplan, screen noise, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 183: multiplan, description, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 184: multiplan, delete question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 185: multiplan, delete question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 186: multiplan, delete question, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 187: multiplan, delete question, awaits its screen
    {0, 0, 640, 480, 240, 240, 240, 6, 0x4ADAD0, nullptr, 'C', 0, 0, 0, 0, 0},  // 188: high scores, page: the best-times table; geometry given (fills the page), colour and layer inferred
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 189: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 190: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 191: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 192: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 193: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 194: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 195: lift, keypad, awaits its screen
    {0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 196: lift, floor display, awaits its screen
    {16, 16, 64, 64, 0, 0, 0, 8, 0x42E980, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 197: shooting screen on foot, overlay: the ring, inferred
    {16, 344, 160, 120, 0, 0, 0, 8, 0x42EA10, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 198: shooting screen on foot, overlay: the weapon, inferred
    {184, 428, 112, 32, 255, 224, 32, 10, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 199: shooting screen on foot, overlay: ammunition count, inferred
    {88, 32, 120, 32, 255, 224, 32, 10, 0x42E9E0, "{C}                   ", 'J', 0, 0, 0, 0, 0},  // 200: shooting screen on foot, overlay: static text given; the rest inferred
    {200, 444, 240, 24, 224, 224, 224, 10, 0x42E870, nullptr, 'J', 0, 0, 0, 0, 0},  // 201: shooting screen on foot, overlay: held object and crosshair, inferred
    {450, 8, 180, 180, 0, 0, 0, 4, 0x42F000, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 202: shooting screens, overlay: radar, inferred
    {8, 352, 120, 120, 0, 0, 0, 8, 0x42E600, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 203: shooting screen in the mech, overlay: posed mech, inferred
    {488, 444, 144, 24, 64, 255, 96, 10, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 204: shooting screen in the mech, overlay: coordinates, inferred
    {16, 16, 240, 220, 64, 255, 96, 10, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 205: shooting screen in the mech, overlay: action log, inferred
    {336, 248, 96, 24, 255, 224, 32, 10, 0x42E870, nullptr, 'J', 0, 0, 0, 0, 0},  // 206: shooting screen in the mech, overlay: crosshair and ammunition count, inferred
    {0, 0, 0, 0, 0, 0, 0, 6, 0x42E670, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 207: shooting screen in the mech, overlay: bar bounds, inferred
    {20, 0, 8, 0, 255, 64, 32, 8, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 208: shooting screen in the mech, overlay: left bar, inferred
    {612, 0, 8, 0, 255, 64, 32, 8, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 209: shooting screen in the mech, overlay: right bar, inferred
}};

}  // namespace velmora::game::ui
