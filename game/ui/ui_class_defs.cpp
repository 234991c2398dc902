#include "game/ui/ui_tables.h"

// The pages of every screen, in class index order, and the widget lists of the pages.
// Columns: id, parent, enter, leave and update handler, current widget, widget count,
// first widget entry, behaviour flags, render flags, reserved.

namespace velmora::game::ui {

const Table<ClassDef, kClassDefCount> kClassDefs{{
    {0x4DED80, -1, 0x49C100, 0, 0x49C1D0, 0, 3, 0, 0x20000030, 0, 0},  // 0: sneak screen: identity tab (root)
    {0x4DEDE8, -1, 0x49D170, 0x49D320, 0x49D4D0, 0, 4, 3, 0x20000030, 0, 0},  // 1: sneak screen: slider tab
    {0x4DEE50, -1, 0x49B710, 0x49B800, 0x42A710, 0, 5, 7, 0x20000030, 0, 0},  // 2: sneak screen: inventory tab
    {0x4DEF88, -1, 0x49D750, 0x49D860, 0x49D8B0, 0, 4, 12, 0x20000030, 0, 0},  // 3: sneak screen: memory tab
    {0x4DF058, -1, 0x49D8F0, 0x49D940, 0x49D960, 0, 2, 16, 0x20000030, 0, 0},  // 4: sneak screen: options tab
    {0x4DF0C0, -1, 0x49D980, 0, 0, 0, 3, 18, 0x20000030, 0, 0},  // 5: sneak screen: leave tab
    {0x4DEEB8, 2, 0x49B810, 0x49B8A0, 0, 0, 5, 21, 0x20000030, 0, 0},  // 6: sneak screen: use-on page
    {0x4DEFF0, 3, 0x49D870, 0x49D890, 0, 2, 4, 26, 0x20000020, 0, 0},  // 7: sneak screen: memory detail page
    {0x4DEF20, 6, 0x49B950, 0x49B9E0, 0, 1, 4, 30, 0x20000020, 0, 0},  // 8: sneak screen: object preview page
    {0x4DF128, -1, 0, 0, 0, 0, 2, 34, 0x20000008, 0, 0},  // 9: sneak screen: videophone page
    {0x4DF190, 2, 0x49D9E0, 0x49DB80, 0, 0, 1, 36, 0x20000020, 0, 0},  // 10: sneak screen: map page
    {0x4CF218, -1, 0x479F60, 0x479FB0, 0, 0, 3, 37, 0, 0x40002000, 0},  // 11: start menu: main page
    {0x4CF280, 11, 0x47A050, 0x47A1E0, 0x47A230, 0, 4, 40, 0x20000080, 0x40002000, 0},  // 12: start menu: new-game page
    {0x4CF2E8, 11, 0x47A6D0, 0x47AB30, 0x47ABA0, 0, 5, 44, 0, 0x40002000, 0},  // 13: start menu: saves page
    {0x4CF420, 11, 0x47BB40, 0x47BB90, 0, 0, 1, 49, 0x20000100, 0x40002000, 0},  // 14: start menu: options page
    {0x4CF488, 11, 0x47BBB0, 0x47BBF0, 0, 0, 2, 50, 0, 0x40002000, 0},  // 15: start menu: quit confirmation page
    {0x4CF350, 13, 0x47B710, 0x47B790, 0, 0, 3, 52, 0, 0x40002000, 0},  // 16: start menu: delete confirmation page
    {0x4CF3B8, 13, 0x47B850, 0x47B900, 0, 0, 3, 55, 0, 0x40002000, 0},  // 17: start menu: overwrite confirmation page
    {0x4E2ED8, -1, 0, 0, 0, 0, 2, 58, 0x20000010, 0x40001800, 0},  // 18: save screen: root page
    {0x4E3018, 18, 0x4AE120, 0, 0, 0, 4, 60, 0, 0x40001800, 0},  // 19: save screen: advice list page
    {0x4E2FB0, 18, 0, 0, 0, 0, 1, 64, 0, 0x40001800, 0},  // 20: save screen: no-rings page
    {0x4E3080, 19, 0x4AE3A0, 0, 0, 0, 5, 65, 0, 0x40001800, 0},  // 21: save screen: advice chosen page
    {0x4E26C8, -1, 0, 0, 0, 0, 2, 70, 0, 0x40001800, 0},  // 22: pause menu: main page
    {0x4E2730, -1, 0x4ADF60, 0, 0, 0, 2, 72, 0, 0x40001800, 0},  // 23: pause menu: confirmation page
    {0x4DD438, -1, 0x491200, 0x492A60, 0x492AD0, 0, 1, 74, 0, 0, 0},  // 24: options: main page
    {0x4DD3D0, -1, 0x492A70, 0x492AA0, 0, 0, 1, 75, 0, 0, 0},  // 25: options: save-changes page
    {0x4DD4A0, 25, 0x4913F0, 0x492A60, 0, 0, 1, 76, 0, 0, 0},  // 26: options: display page
    {0x4DD508, 25, 0x491640, 0x492A60, 0, 0, 1, 77, 0, 0, 0},  // 27: options: sound page
    {0x4DD570, 25, 0x491810, 0x492A60, 0, 0, 1, 78, 0, 0, 0},  // 28: options: game page
    {0x4DD5D8, 25, 0x4919E0, 0x492A60, 0, 0, 1, 79, 0, 0, 0},  // 29: options: controls page
    {0x4DD640, 29, 0x491BB0, 0x492A60, 0, 0, 1, 80, 0, 0, 0},  // 30: options: configurations page
    {0x4DD6A8, 30, 0x491DA0, 0x491FE0, 0, 0, 1, 81, 0, 0, 0},  // 31: options: binding page, configuration 0
    {0x4DD710, 30, 0x492000, 0x492A60, 0, 0, 1, 82, 0, 0, 0},  // 32: options: binding page, configuration 1
    {0x4DD778, 30, 0x492240, 0x492A60, 0, 0, 1, 83, 0, 0, 0},  // 33: options: binding page, configuration 2
    {0x4DD7E0, 30, 0x492480, 0x492A60, 0, 0, 1, 84, 0, 0, 0},  // 34: options: binding page, configuration 3
    {0x4DD848, 29, 0x4926C0, 0x492A60, 0, 0, 1, 85, 0, 0, 0},  // 35: options: controls sub-page (record 22)
    {0x4DD8B0, 29, 0x492890, 0x492A60, 0, 0, 1, 86, 0, 0, 0},  // 36: options: controls sub-page (record 26)
    {0x4E3970, -1, 0, 0, 0x4AEE00, 0, 3, 87, 0x20000030, 0x40003800, 0},  // 37: shop: shop page
    {0x4E3A40, 37, 0, 0, 0, 1, 3, 90, 0x20000020, 0x40003800, 0},  // 38: shop: confirm-sale page
    {0x4E39D8, 37, 0, 0, 0, 1, 3, 93, 0x20000020, 0x40003800, 0},  // 39: shop: examine page
    {0x4E4108, -1, 0x4AF2B0, 0, 0, 0, 3, 96, 0x20000030, 0, 0},  // 40: terminal: keypad page
    {0x4E4170, 40, 0x4AF2D0, 0x4AF2F0, 0, 1, 3, 99, 0x20000020, 0, 0},  // 41: terminal: text page
    {0x4E4620, -1, 0, 0, 0, 0, 2, 102, 0x20000030, 0, 0},  // 42: dial lock
    {0x4E4990, -1, 0, 0, 0, 0, 1, 104, 0x20000030, 0, 0},  // 43: digit lock
    {0x4E4CB8, -1, 0, 0, 0, 0, 1, 105, 0x20000030, 0, 0},  // 44: board lock
    {0x4E5930, -1, 0, 0, 0x4B0B00, 0, 4, 106, 0x20000030, 0, 0},  // 45: multiplan: main page
    {0x4E5998, 45, 0x4B0510, 0x4B0570, 0, 1, 4, 110, 0x20000020, 0, 0},  // 46: multiplan: description page
    {0x4E5A00, 45, 0, 0, 0, 1, 4, 114, 0x20000020, 0, 0},  // 47: multiplan: delete confirmation page
    {0x4E22F0, -1, 0, 0, 0x4ADA80, 0, 1, 118, 0x20000030, 0x40005800, 0},  // 48: high scores
    {0x4E50E8, -1, 0, 0, 0, 0, 2, 119, 0x20000030, 0, 0},  // 49: lift keypad
    {0x4C4618, -1, 0, 0, 0, 0, 1, 121, 0x20000008, 0x40000800, 0},  // 50: shooting screen on foot
    {0x4C4578, -1, 0, 0, 0, 0, 1, 122, 0x20000008, 0x40000800, 0},  // 51: shooting screen in the mech
}};

// Each page's widgets in drawing and input order; the frame widgets of the sneak screen
// appear under several pages.
const Table<std::int32_t, kClassWidgetCount> kClassWidgets{{
    0, 8, 3,  // 0: class 0, sneak screen: identity tab (root)
    0, 1, 2, 3,  // 3: class 1, sneak screen: slider tab
    0, 4, 5, 2, 3,  // 7: class 2, sneak screen: inventory tab
    0, 2, 6, 3,  // 12: class 3, sneak screen: memory tab
    0, 3,  // 16: class 4, sneak screen: options tab
    0, 7, 3,  // 18: class 5, sneak screen: leave tab
    0, 4, 5, 2, 3,  // 21: class 6, sneak screen: use-on page
    0, 2, 6, 3,  // 26: class 7, sneak screen: memory detail page
    0, 5, 9, 3,  // 30: class 8, sneak screen: object preview page
    10, 0,  // 34: class 9, sneak screen: videophone page
    11,  // 36: class 10, sneak screen: map page
    12, 21, 22,  // 37: class 11, start menu: main page
    13, 14, 15, 16,  // 40: class 12, start menu: new-game page
    17, 18, 19, 15, 16,  // 44: class 13, start menu: saves page
    15,  // 49: class 14, start menu: options page
    20, 15,  // 50: class 15, start menu: quit confirmation page
    23, 24, 25,  // 52: class 16, start menu: delete confirmation page
    26, 24, 27,  // 55: class 17, start menu: overwrite confirmation page
    28, 32,  // 58: class 18, save screen: root page
    29, 30, 31, 32,  // 60: class 19, save screen: advice list page
    33,  // 64: class 20, save screen: no-rings page
    34, 30, 35, 31, 32,  // 65: class 21, save screen: advice chosen page
    36, 37,  // 70: class 22, pause menu: main page
    38, 37,  // 72: class 23, pause menu: confirmation page
    39,  // 74: class 24, options: main page
    40,  // 75: class 25, options: save-changes page
    39,  // 76: class 26, options: display page
    39,  // 77: class 27, options: sound page
    39,  // 78: class 28, options: game page
    39,  // 79: class 29, options: controls page
    39,  // 80: class 30, options: configurations page
    39,  // 81: class 31, options: binding page, configuration 0
    39,  // 82: class 32, options: binding page, configuration 1
    39,  // 83: class 33, options: binding page, configuration 2
    39,  // 84: class 34, options: binding page, configuration 3
    39,  // 85: class 35, options: controls sub-page (record 22)
    39,  // 86: class 36, options: controls sub-page (record 26)
    41, 42, 43,  // 87: class 37, shop: shop page
    41, 44, 43,  // 90: class 38, shop: confirm-sale page
    41, 45, 43,  // 93: class 39, shop: examine page
    46, 47, 48,  // 96: class 40, terminal: keypad page
    46, 47, 48,  // 99: class 41, terminal: text page
    49, 50,  // 102: class 42, dial lock
    51,  // 104: class 43, digit lock
    52,  // 105: class 44, board lock
    53, 54, 55, 56,  // 106: class 45, multiplan: main page
    53, 57, 55, 56,  // 110: class 46, multiplan: description page
    53, 58, 55, 56,  // 114: class 47, multiplan: delete confirmation page
    59,  // 118: class 48, high scores
    60, 61,  // 119: class 49, lift keypad
    62,  // 121: class 50, shooting screen on foot
    63,  // 122: class 51, shooting screen in the mech
}};

}  // namespace velmora::game::ui
