#include "game/ui/ui_tables.h"

// How every interface element looks, by element index: x, y, width, height, red, green,
// blue, layer, draw hook, static text, font key, display byte, highlighted and normal
// source point. The font key byte always equals the low byte of the definition's font key.
//
// Given rows: 0 (the sneak screen's first tab), 5 (the first object row) and 46 (the start
// menu's message line), and the static text of row 200 ("{C}" and 19 spaces, which the
// shooting screen's rings counter writes over). Every other row is still zero apart from
// its font key: geometry, colour, layer, draw hook and source points come with the screen
// that uses them (the start menu's and save screen's, rows 41 to 84, in their own file).
// Screens whose rows are still zero: the sneak screen (all rows but 0 and 5, including the
// draw hooks its panels, previews and map need), the shop, the terminal, the three
// locks, the multiplan, the lift keypad and both shooting screens.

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
#include "game/ui/ui_element_display_start.inc"
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 85: pause menu, main list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 86: pause menu, main list: resume; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 87: pause menu, main list: quit; inferred
    {196, 168, 248, 132, 255, 220, 120, 14, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 88: pause menu, frame; inferred
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 89: pause menu, confirmation list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 90: pause menu, confirmation list: yes; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 91: pause menu, confirmation list: no; inferred
    // The options entries: x and y are where the screen puts them in game (the list at x 100,
    // the sixteen-entry layout from y 80 in steps of 20 + (280 - 20 * 16) / 15 = 18), and it
    // moves them again on every page; the hook draws each record. Inferred, not specified:
    // 440 wide, so that the label half and the value half each keep 200 units beside the
    // 40-unit gap at the middle; 18 high, the step of the fullest page, so that no two
    // entries overlap; the colour, which the screen replaces by the list colour on opening.
    {100, 80, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 92: options, entry list: position 0
    {100, 98, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 93: options, entry list: position 1
    {100, 116, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 94: options, entry list: position 2
    {100, 134, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 95: options, entry list: position 3
    {100, 152, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 96: options, entry list: position 4
    {100, 170, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 97: options, entry list: position 5
    {100, 188, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 98: options, entry list: position 6
    {100, 206, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 99: options, entry list: position 7
    {100, 224, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 100: options, entry list: position 8
    {100, 242, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 101: options, entry list: position 9
    {100, 260, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 102: options, entry list: position 10
    {100, 278, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 103: options, entry list: position 11
    {100, 296, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 104: options, entry list: position 12
    {100, 314, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 105: options, entry list: position 13
    {100, 332, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 106: options, entry list: position 14
    {100, 350, 440, 18, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 107: options, entry list: position 15
    // The save-changes list sits at x 160 in game; its y, sizes and colour are inferred, not
    // specified.
    {160, 200, 320, 32, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 108: options, save-changes list: question
    {160, 240, 320, 24, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 109: options, save-changes list: save
    {160, 270, 320, 24, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 110: options, save-changes list: discard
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
