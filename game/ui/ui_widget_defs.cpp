#include "game/ui/ui_tables.h"

// The element lists of every screen, in widget index order, and their elements.
// Columns: id, element count, selected position, input handler, reserved, first element
// entry, first list word, second list word, item count.

namespace velmora::game::ui {

const Table<WidgetDef, kWidgetDefCount> kWidgetDefs{{
    {0x4DE210, 8, 0, 0, 0, 0, 0, 0, 0},  // 0: sneak screen: tab bar
    {0x4DEA08, 3, 0, 0x42A930, 0, 8, 0, 0, 0},  // 1: sneak screen: slider actions
    {0x4DE6F0, 9, 0, 0x49C050, 0, 11, 0, 0, 0},  // 2: sneak screen: object list
    {0x4DEC58, 2, 0, 0, 0, 20, 0x20000004, 0, 0},  // 3: sneak screen: page frame
    {0x4DE420, 3, 0, 0, 0, 22, 0, 0, 0},  // 4: sneak screen: inventory extras
    {0x4DE318, 3, 0, 0x42A930, 0, 25, 0, 0, 0},  // 5: sneak screen: inventory actions
    {0x4DEAE8, 1, 0, 0x42A9A0, 0, 28, 0x20000004, 0, 0},  // 6: sneak screen: memory text
    {0x4DEBA0, 2, 0, 0x42A930, 0, 29, 0, 0, 0},  // 7: sneak screen: leave question
    {0x4DE900, 5, 0, 0x49C160, 0, 31, 0, 0, 0},  // 8: sneak screen: identity sub-tabs and panels
    {0x4DE760, 1, 0, 0x42A9A0, 0, 36, 0, 0, 0},  // 9: sneak screen: object preview
    {0x4DEA78, 2, 0, 0, 0, 37, 0, 0, 0},  // 10: sneak screen: videophone
    {0x4DED60, 3, 0, 0, 0, 39, 0, 0, 0},  // 11: sneak screen: map
    {0x4CE820, 4, 0, 0, 0, 42, 0, 0, 0},  // 12: start menu: main menu
    {0x4CE890, 1, 0, 0x47A390, 0, 46, 0, 0, 0},  // 13: start menu: name field
    {0x4CE948, 2, 0, 0, 0, 47, 0x20080000, 0, 0},  // 14: start menu: new-game buttons
    {0x4CF038, 1, 0, 0, 0, 49, 0x20000004, 0, 0},  // 15: start menu: page title
    {0x4CEC78, 1, 0, 0, 0, 50, 0x20000004, 0, 0},  // 16: start menu: message line
    {0x4CEC08, 2, 0, 0x47AEC0, 0, 51, 0, 0, 0},  // 17: start menu: save list
    {0x4CEA98, 4, 0, 0, 0, 53, 0, 0, 0},  // 18: start menu: saves buttons
    {0x4CEB50, 2, 0, 0, 0, 57, 0x20000004, 0, 0},  // 19: start menu: slot details
    {0x4CEF10, 2, 0, 0, 0, 59, 0, 0, 0},  // 20: start menu: quit buttons
    {0x4CF188, 1, 0, 0, 0, 61, 0x20000004, 0, 0},  // 21: start menu: main page decoration
    {0x4CF1F8, 1, 0, 0, 0, 62, 0x20000004, 0, 0},  // 22: start menu: main page decoration
    {0x4CED30, 2, 0, 0, 0, 63, 0, 0, 0},  // 23: start menu: delete buttons
    {0x4CEE58, 1, 0, 0, 0, 65, 0x20000004, 0, 0},  // 24: start menu: confirmation save line
    {0x4CF0A8, 1, 0, 0, 0, 66, 0x20000004, 0, 0},  // 25: start menu: delete question
    {0x4CEDE8, 2, 0, 0, 0, 67, 0, 0, 0},  // 26: start menu: overwrite buttons
    {0x4CF118, 1, 0, 0, 0, 69, 0x20000004, 0, 0},  // 27: start menu: overwrite question
    {0x4E2950, 3, 0, 0, 0, 70, 0, 0, 0},  // 28: save screen: root menu
    {0x4E2AF0, 5, 0, 0x42AFF0, 0, 73, 0, 0, 0},  // 29: save screen: advice rows
    {0x4E2B60, 1, 0, 0, 0, 78, 0x20000004, 0, 0},  // 30: save screen: advice panel
    {0x4E2D40, 2, 0, 0, 0, 79, 0, 0, 0},  // 31: save screen: advice message lines
    {0x4E2EB8, 1, 0, 0, 0, 81, 0x20000004, 0, 0},  // 32: save screen: shared frame
    {0x4E2F90, 1, 0, 0, 0, 82, 0x20000004, 0, 0},  // 33: save screen: no-rings entry
    {0x4E2C18, 2, 0, 0x42A930, 0, 83, 0, 0, 0},  // 34: save screen: pay and back buttons
    {0x4E2C88, 1, 0, 0, 0, 85, 0, 0, 0},  // 35: save screen: advice cost line
    {0x4E2530, 3, 0, 0, 0, 86, 0, 0, 0},  // 36: pause menu: main list
    {0x4E26A8, 1, 0, 0, 0, 89, 0x20000004, 0, 0},  // 37: pause menu: frame
    {0x4E2638, 3, 0, 0, 0, 90, 0, 0, 0},  // 38: pause menu: confirmation list
    {0x4DD2A8, 16, 0, 0x492DA0, 0, 93, 0, 0, 0},  // 39: options: entry list
    {0x4DD3B0, 3, 1, 0, 0, 109, 0, 0, 0},  // 40: options: save-changes list
    {0x4E3370, 4, 0, 0, 0, 112, 0, 0, 0},  // 41: shop: mode buttons
    {0x4E3640, 9, 0, 0x42AFF0, 0, 116, 0, 0, 0},  // 42: shop: object list
    {0x4E38E0, 4, 0, 0, 0, 125, 0x20000004, 0, 0},  // 43: shop: title lines
    {0x4E3790, 4, 2, 0x42A930, 0, 129, 0, 0, 0},  // 44: shop: confirm-sale question
    {0x4E3950, 1, 0, 0, 0, 133, 0x20000004, 0, 0},  // 45: shop: object preview
    {0x4E3FE0, 11, 0, 0x4AF300, 0, 134, 0, 0, 0},  // 46: terminal: keypad
    {0x4E40E8, 3, 0, 0x42A9A0, 0, 145, 0, 0, 0},  // 47: terminal: text area
    {0x4E3C78, 2, -1, 0, 0, 148, 0, 0, 0},  // 48: terminal: frame
    {0x4E44B0, 4, 0, 0x42A930, 0, 150, 0, 0, 0},  // 49: dial lock: dial buttons
    {0x4E4600, 4, 0, 0, 0, 154, 0x20000004, 0, 0},  // 50: dial lock: dials
    {0x4E4970, 6, 0, 0x4AFBE0, 0, 158, 0, 0, 0},  // 51: digit lock: wheels
    {0x4E4C98, 5, 0, 0x4AFE90, 0, 164, 0, 0, 0},  // 52: board lock: cursor and pieces
    {0x4E53A0, 4, 0, 0x4B09A0, 0, 169, 0, 0, 0},  // 53: multiplan: mode buttons
    {0x4E5670, 9, 0, 0x42AFF0, 0, 173, 0, 0, 0},  // 54: multiplan: object list
    {0x4E5910, 1, 0, 0, 0, 182, 0x20000004, 0, 0},  // 55: multiplan: title line
    {0x4E58A0, 1, 0, 0, 0, 183, 0, 0, 0},  // 56: multiplan: screen noise
    {0x4E5830, 1, 0, 0x42A9A0, 0, 184, 0, 0, 0},  // 57: multiplan: description
    {0x4E57C0, 4, 2, 0x42A930, 0, 185, 0, 0, 0},  // 58: multiplan: delete question
    {0x4E22D0, 1, 0, 0, 0, 189, 0, 0, 0},  // 59: high scores: page
    {0x4E5058, 7, 0, 0x4B00D0, 0, 190, 0, 0, 0},  // 60: lift: keypad
    {0x4E50C8, 1, 0, 0, 0, 197, 0x20000004, 0, 0},  // 61: lift: floor display
    {0x4C45F8, 6, 0, 0, 0, 198, 0, 0, 0},  // 62: shooting screen on foot: overlay
    {0x4C4558, 8, 0, 0, 0, 204, 0, 0, 0},  // 63: shooting screen in the mech: overlay
}};

// Each widget's elements in order. Elements 30 (the sneak screen's backdrop) and 202 (the
// shooting screens' radar) belong to two widgets each: a change made through one widget
// shows in the other.
const Table<std::int32_t, kWidgetElementCount> kWidgetElements{{
    0, 1, 16, 23, 25, 26, 29, 30,  // 0: widget 0, sneak screen: tab bar
    2, 3, 4,  // 8: widget 1, sneak screen: slider actions
    5, 6, 7, 8, 9, 10, 11, 12, 13,  // 11: widget 2, sneak screen: object list
    14, 15,  // 20: widget 3, sneak screen: page frame
    17, 18, 19,  // 22: widget 4, sneak screen: inventory extras
    20, 21, 22,  // 25: widget 5, sneak screen: inventory actions
    24,  // 28: widget 6, sneak screen: memory text
    27, 28,  // 29: widget 7, sneak screen: leave question
    31, 32, 33, 34, 35,  // 31: widget 8, sneak screen: identity sub-tabs and panels
    36,  // 36: widget 9, sneak screen: object preview
    37, 30,  // 37: widget 10, sneak screen: videophone
    38, 39, 40,  // 39: widget 11, sneak screen: map
    41, 47, 56, 57,  // 42: widget 12, start menu: main menu
    42,  // 46: widget 13, start menu: name field
    43, 44,  // 47: widget 14, start menu: new-game buttons
    45,  // 49: widget 15, start menu: page title
    46,  // 50: widget 16, start menu: message line
    48, 49,  // 51: widget 17, start menu: save list
    50, 51, 52, 53,  // 53: widget 18, start menu: saves buttons
    54, 55,  // 57: widget 19, start menu: slot details
    58, 59,  // 59: widget 20, start menu: quit buttons
    60,  // 61: widget 21, start menu: main page decoration
    61,  // 62: widget 22, start menu: main page decoration
    62, 63,  // 63: widget 23, start menu: delete buttons
    64,  // 65: widget 24, start menu: confirmation save line
    65,  // 66: widget 25, start menu: delete question
    66, 67,  // 67: widget 26, start menu: overwrite buttons
    68,  // 69: widget 27, start menu: overwrite question
    69, 70, 80,  // 70: widget 28, save screen: root menu
    71, 72, 73, 74, 75,  // 73: widget 29, save screen: advice rows
    76,  // 78: widget 30, save screen: advice panel
    77, 78,  // 79: widget 31, save screen: advice message lines
    79,  // 81: widget 32, save screen: shared frame
    81,  // 82: widget 33, save screen: no-rings entry
    82, 83,  // 83: widget 34, save screen: pay and back buttons
    84,  // 85: widget 35, save screen: advice cost line
    85, 86, 87,  // 86: widget 36, pause menu: main list
    88,  // 89: widget 37, pause menu: frame
    89, 90, 91,  // 90: widget 38, pause menu: confirmation list
    92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107,  // 93: widget 39, options: entry list
    108, 109, 110,  // 109: widget 40, options: save-changes list
    111, 112, 113, 114,  // 112: widget 41, shop: mode buttons
    115, 116, 117, 118, 119, 120, 121, 122, 123,  // 116: widget 42, shop: object list
    124, 125, 126, 127,  // 125: widget 43, shop: title lines
    128, 129, 130, 131,  // 129: widget 44, shop: confirm-sale question
    132,  // 133: widget 45, shop: object preview
    133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,  // 134: widget 46, terminal: keypad
    144, 145, 146,  // 145: widget 47, terminal: text area
    147, 148,  // 148: widget 48, terminal: frame
    149, 150, 151, 152,  // 150: widget 49, dial lock: dial buttons
    153, 154, 155, 156,  // 154: widget 50, dial lock: dials
    157, 158, 159, 160, 161, 162,  // 158: widget 51, digit lock: wheels
    163, 164, 165, 166, 167,  // 164: widget 52, board lock: cursor and pieces
    168, 169, 170, 171,  // 169: widget 53, multiplan: mode buttons
    172, 173, 174, 175, 176, 177, 178, 179, 180,  // 173: widget 54, multiplan: object list
    181,  // 182: widget 55, multiplan: title line
    182,  // 183: widget 56, multiplan: screen noise
    183,  // 184: widget 57, multiplan: description
    184, 185, 186, 187,  // 185: widget 58, multiplan: delete question
    188,  // 189: widget 59, high scores: page
    189, 190, 191, 192, 193, 194, 195,  // 190: widget 60, lift: keypad
    196,  // 197: widget 61, lift: floor display
    197, 198, 199, 200, 201, 202,  // 198: widget 62, shooting screen on foot: overlay
    203, 204, 205, 206, 207, 208, 209, 202,  // 204: widget 63, shooting screen in the mech: overlay
}};

}  // namespace velmora::game::ui
