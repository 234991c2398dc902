#include "game/ui/ui_tables.h"

// How every interface element looks, by element index: x, y, width, height, red, green,
// blue, layer, draw hook, static text, font key, display byte, highlighted and normal
// source point. The font key byte always equals the low byte of the definition's font key.
//
// The sneak screen's rows 0 to 40 are in ui_element_display_sneak.inc, the start menu's
// and save screen's rows 41 to 84 in ui_element_display_start.inc. Given rows here: the
// static text of row 200 ("{C}" and 19 spaces, which the shooting screen's rings counter
// writes over). Every other row is still zero apart from its font key: geometry, colour,
// layer, draw hook and source points come with the screen that uses them. The rows of the shop,
// the terminal, the three locks, the multiplan and the lift keypad are authored in
// ui_element_display_shops.inc: inferred, not specified.
// The shooting screens' rows are inferred, not specified, from what their screens draw: on
// foot the ring, weapon and counters at the top and bottom left, the held object's name
// with the crosshair at the bottom centre, the radar at the top right; in the mech the
// posed mech, the action log, the coordinates, the crosshair with the ammunition count
// beside it and the two bars that follow the head-up display's bar.

namespace velmora::game::ui {

const Table<ElementDisplay, kElementDefCount> kElementDisplay{{
#include "game/ui/ui_element_display_sneak.inc"
#include "game/ui/ui_element_display_start.inc"
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 85: pause menu, main list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 86: pause menu, main list: resume; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 87: pause menu, main list: quit; inferred
    {196, 168, 248, 132, 255, 220, 120, 14, 0, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 88: pause menu, frame; inferred
    {200, 176, 240, 32, 255, 220, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 89: pause menu, confirmation list: title; inferred
    {220, 222, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 90: pause menu, confirmation list: yes; inferred
    {220, 260, 200, 30, 230, 200, 120, 14, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 91: pause menu, confirmation list: no; inferred
    // The options entries: x is where the screen puts them in game (the list at x 100); the
    // screen sets y again on every page (from y 80 or 120, in steps of 20 + (T - 20 k) / (k - 1)
    // for k entries, down to 18 on the sixteen-entry binding page), and the hook draws each
    // record. Inferred, not specified: 500 wide, so that the list the screen moves to x 70
    // beside the start menu stands centred on the screen (its labels end and its values begin
    // at the entries' middle), and in game, at x 100, centred in the room between the sneak
    // screen's tabs and its page frame's right edge; the label half and the value half each
    // keep 230 units beside the 40-unit gap at the middle; 24 high, the line of 'S' (the
    // font of the titles and back entries) with its descent, so that no label loses its
    // lower part (at the step of 18 two boxes share only rows that the lines leave empty:
    // a line's ink begins two rows below its box's top and ends with the box); y in steps
    // of 24 until the screen lays the page out; the colour, which the screen replaces by
    // the list colour on opening.
    {100, 80, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 92: options, entry list: position 0
    {100, 104, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 93: options, entry list: position 1
    {100, 128, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 94: options, entry list: position 2
    {100, 152, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 95: options, entry list: position 3
    {100, 176, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 96: options, entry list: position 4
    {100, 200, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 97: options, entry list: position 5
    {100, 224, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 98: options, entry list: position 6
    {100, 248, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 99: options, entry list: position 7
    {100, 272, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 100: options, entry list: position 8
    {100, 296, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 101: options, entry list: position 9
    {100, 320, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 102: options, entry list: position 10
    {100, 344, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 103: options, entry list: position 11
    {100, 368, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 104: options, entry list: position 12
    {100, 392, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 105: options, entry list: position 13
    {100, 416, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 106: options, entry list: position 14
    {100, 440, 500, 24, 255, 220, 120, 6, 0x493380, nullptr, 'J', 0, 0, 0, 0, 0},  // 107: options, entry list: position 15
    // The save-changes list sits at x 160 in game and at x 120 beside the start menu; its y,
    // sizes and colour are inferred, not specified: 400 wide, centred on the screen beside the
    // start menu like the entries, its texts centred in it.
    {160, 200, 400, 32, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 108: options, save-changes list: question
    {160, 240, 400, 24, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 109: options, save-changes list: save
    {160, 270, 400, 24, 255, 220, 120, 6, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 110: options, save-changes list: discard
    // 111 to 196: the shop, terminal, lock, multiplan and lift rows (and the high scores' 188).
#include "game/ui/ui_element_display_shops.inc"
    {16, 16, 64, 64, 0, 0, 0, 8, 0x42E980, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 197: shooting screen on foot, overlay: the ring, inferred
    {16, 344, 160, 120, 0, 0, 0, 8, 0x42EA10, nullptr, 0xFF, 0, 0, 0, 0, 0},  // 198: shooting screen on foot, overlay: the weapon, inferred
    {184, 408, 112, 32, 255, 224, 32, 10, 0, nullptr, 'J', 0, 0, 0, 0, 0},  // 199: shooting screen on foot, overlay: ammunition count above the held object's line, inferred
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
