#include "game/ui/ui_tables.h"

// How each page's background is drawn, by class index: a reserved word, the background
// routine (the animated cloud overlay on the seven start-menu pages) and the tile map of
// kClassTiles, -1 for a page without tiled background.

namespace velmora::game::ui {

const Table<ClassDisplay, kClassDefCount> kClassDisplay{{
    {0, 0, 0},  // 0: sneak screen: identity tab (root)
    {0, 0, 0},  // 1: sneak screen: slider tab
    {0, 0, 0},  // 2: sneak screen: inventory tab
    {0, 0, 0},  // 3: sneak screen: memory tab
    {0, 0, 0},  // 4: sneak screen: options tab
    {0, 0, 0},  // 5: sneak screen: leave tab
    {0, 0, 0},  // 6: sneak screen: use-on page
    {0, 0, 0},  // 7: sneak screen: memory detail page
    {0, 0, 0},  // 8: sneak screen: object preview page
    {0, 0, 0},  // 9: sneak screen: videophone page
    {0, 0, -1},  // 10: sneak screen: map page
    {0, kCloudBackgroundRoutine, -1},  // 11: start menu: main page
    {0, kCloudBackgroundRoutine, -1},  // 12: start menu: new-game page
    {0, kCloudBackgroundRoutine, -1},  // 13: start menu: saves page
    {0, kCloudBackgroundRoutine, -1},  // 14: start menu: options page
    {0, kCloudBackgroundRoutine, -1},  // 15: start menu: quit confirmation page
    {0, kCloudBackgroundRoutine, -1},  // 16: start menu: delete confirmation page
    {0, kCloudBackgroundRoutine, -1},  // 17: start menu: overwrite confirmation page
    {0, 0, -1},  // 18: save screen: root page
    {0, 0, -1},  // 19: save screen: advice list page
    {0, 0, -1},  // 20: save screen: no-rings page
    {0, 0, -1},  // 21: save screen: advice chosen page
    {0, 0, -1},  // 22: pause menu: main page
    {0, 0, -1},  // 23: pause menu: confirmation page
    {0, 0, -1},  // 24: options: main page
    {0, 0, -1},  // 25: options: save-changes page
    {0, 0, -1},  // 26: options: display page
    {0, 0, -1},  // 27: options: sound page
    {0, 0, -1},  // 28: options: game page
    {0, 0, -1},  // 29: options: controls page
    {0, 0, -1},  // 30: options: configurations page
    {0, 0, -1},  // 31: options: binding page, configuration 0
    {0, 0, -1},  // 32: options: binding page, configuration 1
    {0, 0, -1},  // 33: options: binding page, configuration 2
    {0, 0, -1},  // 34: options: binding page, configuration 3
    {0, 0, -1},  // 35: options: controls sub-page (record 22)
    {0, 0, -1},  // 36: options: controls sub-page (record 26)
    {0, 0, 1},  // 37: shop: shop page
    {0, 0, 1},  // 38: shop: confirm-sale page
    {0, 0, 1},  // 39: shop: examine page
    {0, 0, 2},  // 40: terminal: keypad page
    {0, 0, 2},  // 41: terminal: text page
    {0, 0, 3},  // 42: dial lock
    {0, 0, 4},  // 43: digit lock
    {0, 0, 5},  // 44: board lock
    {0, 0, 6},  // 45: multiplan: main page
    {0, 0, 6},  // 46: multiplan: description page
    {0, 0, 6},  // 47: multiplan: delete confirmation page
    {0, 0, -1},  // 48: high scores
    {0, 0, 7},  // 49: lift keypad
    {0, 0, -1},  // 50: shooting screen on foot
    {0, 0, 8},  // 51: shooting screen in the mech
}};

}  // namespace velmora::game::ui
