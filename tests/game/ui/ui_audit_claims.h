/*
 * Builds three lists of claims (elements, widgets, pages) that the audit checks against the
 * records reached through UiLookup, plus fixed sets of handler and routine values. Each function
 * builds a new vector on every call, in push order. Claims refer to one another by id: a widget
 * claim's elementIds name element ids, and an element's targetClassId or a page's parentId and
 * widgetIds name ids claimed elsewhere. Changing one id therefore means changing every list that
 * repeats it. One id may carry several claims, each stating only its own fields, so any check by
 * id must not assume the id is unique.
 */
#pragma once

// What the screens state about their elements, widgets and pages: the handlers they bind,
// the pages their entries open, the text lines and text routines they name and the flag
// bits they rely on. Only what a screen states is listed; values that the tables leave to
// their author are not audited here.

#include <cstdint>
#include <vector>

#include "tests/game/ui/ui_audit.h"

namespace velmora::game::ui::audit {

// Shared by the shop exit, the terminal exit key and the high scores page, so changing this value
// changes all three claims at once.
inline constexpr std::uint32_t kCloseHandler = 0x42A990;  // the engine's default close
// Used as the input handler of the four scrolling-text widgets: the inventory preview, the memory
// text, the terminal text area and the multiplan description.
inline constexpr std::uint32_t kScrollHandler = 0x42A9A0;   // the engine's default menu input
// Used by three widgets: the save screen's advice rows and the object lists of the shop and the
// multiplan.
inline constexpr std::uint32_t kListInput = 0x42AFF0;       // object list navigation
// Given to the row-like widgets of two or three elements: inventory actions, slider actions, the
// leave question, and pay and back.
inline constexpr std::uint32_t kSideInput = 0x42A930;       // left and right move the selection

// Any field left unset is not checked; stateBits of 0 asks for no bits. An id may be pushed twice,
// as the last tab is below, and its checks are then the union of both claims.
inline std::vector<ElementClaim> elementClaims() {
    // Filled in the order the screens are listed below; nothing in this function sorts it or
    // removes duplicates.
    std::vector<ElementClaim> c;
    // Makes a range holding one line; line(12) gives {12, 12}. The pause menu instead uses {0, 4},
    // which accepts any of five lines.
    const auto line = [](std::int32_t n) { return LineRange{n, n}; };

    // Sneak screen: the tab bar's six tabs, in order, open classes 0 to 5 on selection.
    const std::uint32_t tabs[6] = {0x4DDFB0, 0x4DDFF8, 0x4DE040, 0x4DE088, 0x4DE0D0, 0x4DE118};
    // Paired with tabs by index and it must match the tab ids in classClaims; for example, tabs[5]
    // (0x4DE118) opens 0x4DF0C0, the leave tab.
    const std::uint32_t tabPages[6] = {0x4DED80, 0x4DEDE8, 0x4DEE50, 0x4DEF88, 0x4DF058, 0x4DF0C0};
    const std::int32_t tabLines[6] = {0, 1, 2, 3, 4, 32};
    // Each tab must have bit 0x40 set in its state word. Its other bits are not stated.
    for (int i = 0; i < 6; ++i) {
        // Designated initializers must follow the member order of ElementClaim, so a new field
        // goes in that order or the code does not compile.
        c.push_back({.id = tabs[i], .targetClassId = tabPages[i], .textLine = line(tabLines[i]),
                     .stateBits = 0x40, .what = "sneak screen: tab"});
    }
    // A second claim on the sixth tab's id, adding its handler to the target page and line stated
    // in the loop.
    c.push_back({.id = 0x4DE118, .activationHandler = 0x49DBF0, .what = "sneak screen: leave tab opens its question"});
    // Its text comes from a routine, not a numbered line; 0x49E090 is also listed in
    // kFormatterRoutines.
    c.push_back({.id = 0x4DE160, .textRoutine = 0x49E090, .what = "sneak screen: clock line"});
    // The three slider actions, in this order, are the element ids of the slider-actions widget
    // claim 0x4DEA08.
    c.push_back({.id = 0x4DE920, .activationHandler = 0x49D400, .textLine = line(12), .what = "sneak screen: call the slider here"});
    c.push_back({.id = 0x4DE968, .activationHandler = 0x49D480, .textLine = line(13), .what = "sneak screen: choose a destination"});
    c.push_back({.id = 0x4DE9B0, .activationHandler = 0x49D4A0, .textLine = line(14), .what = "sneak screen: take the controls"});
    // Only the line is stated for the two identity sub-tabs; the widget 0x4DE900 lists three more
    // elements that have no claim here.
    c.push_back({.id = 0x4DE780, .textLine = line(10), .what = "sneak screen: first identity sub-tab"});
    c.push_back({.id = 0x4DE7C8, .textLine = line(11), .what = "sneak screen: second identity sub-tab"});
    // The yes and no entries of the leave question widget 0x4DEBA0.
    c.push_back({.id = 0x4DEB08, .activationHandler = 0x49DBA0, .textLine = line(33), .what = "sneak screen: leave, yes"});
    c.push_back({.id = 0x4DEB50, .activationHandler = 0x49DBC0, .textLine = line(34), .what = "sneak screen: leave, no"});
    // Nine rows at a stride of 0x48; i = 8 gives 0x4DE440 + 0x240 = 0x4DE680, the last id of the
    // object list widget 0x4DE6F0.
    for (std::uint32_t i = 0; i < 9; ++i) {
        // All nine rows share one handler, so the handler alone cannot tell which row was chosen.
        c.push_back({.id = 0x4DE440 + 0x48 * i, .activationHandler = 0x49BC60, .what = "sneak screen: object row"});
    }
    // Use, combine and examine form the inventory actions widget 0x4DE318, in the same order.
    c.push_back({.id = 0x4DE230, .activationHandler = 0x49BEA0, .textLine = line(5), .what = "sneak inventory: use"});
    c.push_back({.id = 0x4DE278, .activationHandler = 0x49BF30, .textLine = line(6), .what = "sneak inventory: combine"});
    c.push_back({.id = 0x4DE2C0, .activationHandler = 0x49BFF0, .textLine = line(7), .what = "sneak inventory: examine"});
    // Only a line is stated for this extra, with no handler.
    c.push_back({.id = 0x4DE338, .textLine = line(8), .what = "sneak inventory: entry of line 8"});
    c.push_back({.id = 0x4DE380, .activationHandler = 0x49BC30, .textLine = line(9), .what = "sneak inventory: entry of line 9"});
    c.push_back({.id = 0x4DE3C8, .activationHandler = 0x49BC40, .textLine = line(41), .what = "sneak inventory: map entry"});
    // Points back to the use-on page 0x4DEEB8. This element belongs to the preview widget 0x4DE760
    // on the preview page, whose parent is that use-on page.
    c.push_back({.id = 0x4DE710, .targetClassId = 0x4DEEB8, .what = "sneak inventory: preview returns to the use-on page"});
    // Belongs to the map widget 0x4DED60 and targets the inventory tab 0x4DEE50, which is also the
    // map page's parent.
    c.push_back({.id = 0x4DEC78, .targetClassId = 0x4DEE50, .what = "sneak map: background returns to the inventory tab"});

    // Start menu and save screen.
    c.push_back({.id = 0x4CE8B0, .activationHandler = 0x47A2B0, .what = "start menu: new-game confirm"});
    // The confirm and cancel entries of the new-game buttons widget 0x4CE948.
    c.push_back({.id = 0x4CE8F8, .activationHandler = 0x47A370, .what = "start menu: new-game cancel"});
    c.push_back({.id = 0x4CE968, .activationHandler = 0x47AC90, .what = "start menu: load"});
    c.push_back({.id = 0x4CE9B0, .activationHandler = 0x47ADB0, .what = "start menu: save"});
    // Load, save and delete are three of the four saves buttons in widget 0x4CEA98; the fourth has
    // no claim.
    c.push_back({.id = 0x4CE9F8, .activationHandler = 0x47AE90, .what = "start menu: delete"});
    c.push_back({.id = 0x4CEC98, .activationHandler = 0x47B800, .what = "start menu: delete, yes"});
    c.push_back({.id = 0x4CED50, .activationHandler = 0x47BA30, .what = "start menu: overwrite, yes"});
    c.push_back({.id = 0x4CEE78, .activationHandler = 0x47BC10, .what = "start menu: quit, yes"});
    // The save screen's handlers are stated per element; its row and pay widgets claim no element
    // ids.
    c.push_back({.id = 0x4E2868, .activationHandler = 0x4AE060, .what = "save screen: save entry"});
    c.push_back({.id = 0x4E2B10, .activationHandler = 0x4AE260, .what = "save screen: advice panel"});
    c.push_back({.id = 0x4E2B80, .activationHandler = 0x4AE480, .what = "save screen: pay"});
    c.push_back({.id = 0x4E2CA8, .textLine = line(9), .what = "save screen: advice notice line"});
    // Five advice rows from 0x4E2970 to 0x4E2A90 (0x48 × 4 = 0x120). The widget 0x4E2AF0 states no
    // ids, so these rows are checked only one by one.
    for (std::uint32_t i = 0; i < 5; ++i) {
        c.push_back({.id = 0x4E2970 + 0x48 * i, .activationHandler = 0x4AE220, .what = "save screen: advice row"});
    }

    // Pause menu: the title is not selectable; the texts are lines 0 to 4.
    c.push_back({.id = 0x4E2448, .textLine = LineRange{0, 4}, .stateBits = 0x4, .what = "pause menu: title"});
    // Any line from 0 to 4 satisfies the claim, so the audit does not fix which pause text goes on
    // which entry.
    c.push_back({.id = 0x4E2490, .activationHandler = 0x4ADF20, .textLine = LineRange{0, 4}, .what = "pause menu: resume"});
    c.push_back({.id = 0x4E24D8, .activationHandler = 0x4ADF40, .textLine = LineRange{0, 4}, .what = "pause menu: quit"});
    // The confirmation title states no bits, unlike the main title's 0x4.
    c.push_back({.id = 0x4E2550, .textLine = LineRange{0, 4}, .what = "pause menu: confirmation title"});
    c.push_back({.id = 0x4E2598, .activationHandler = 0x4ADF70, .textLine = LineRange{0, 4}, .what = "pause menu: confirm"});
    c.push_back({.id = 0x4E25E0, .activationHandler = 0x4ADF90, .textLine = LineRange{0, 4}, .what = "pause menu: go back"});

    // Shop.
    c.push_back({.id = 0x4E3240, .activationHandler = 0x4AED00, .what = "shop: buy"});
    // Buy, sell, examine and exit form the shop's mode buttons widget 0x4E3370, in this order.
    c.push_back({.id = 0x4E3288, .activationHandler = 0x4AED30, .what = "shop: sell"});
    c.push_back({.id = 0x4E32D0, .activationHandler = 0x4AED60, .what = "shop: examine"});
    c.push_back({.id = 0x4E3318, .activationHandler = kCloseHandler, .what = "shop: exit"});
    // Confirm and cancel are claimed only as elements; no widget claim lists them.
    c.push_back({.id = 0x4E36F0, .activationHandler = 0x4AEC00, .what = "shop: confirm the sale"});
    c.push_back({.id = 0x4E3738, .activationHandler = 0x4AECE0, .what = "shop: cancel the sale"});

    // Terminal: ten keys 72 apart, then the exit key.
    for (std::uint32_t i = 0; i < 10; ++i) {
        // Stride 72 equals 0x48. Key i = 9 is 0x4E3C98 + 648 = 0x4E3F20, and the exit key 0x4E3F68
        // is one more stride on.
        c.push_back({.id = 0x4E3C98 + 72 * i, .activationHandler = 0x4AF410, .what = "terminal: key"});
    }
    // The eleventh keypad element, closing through the shared close handler.
    c.push_back({.id = 0x4E3F68, .activationHandler = kCloseHandler, .what = "terminal: exit key"});
    // The first element of the terminal text area widget 0x4E40E8; its routine 0x4AF5D0 is also in
    // kFormatterRoutines.
    c.push_back({.id = 0x4E4000, .textRoutine = 0x4AF5D0, .what = "terminal: terminal text"});

    // Locks.
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Buttons start at 0x4E4380 and dials at 0x4E44D0, each four strides long, so the two
        // ranges do not overlap.
        c.push_back({.id = 0x4E4380 + 72 * i, .activationHandler = 0x4AF9D0, .what = "dial lock: dial button"});
        // Bit 0x4 is required here, the same bit the pause title states as not selectable.
        c.push_back({.id = 0x4E44D0 + 72 * i, .stateBits = 0x4, .what = "dial lock: dial, not selectable"});
    }

    // Multiplan.
    c.push_back({.id = 0x4E5270, .activationHandler = 0x4B0760, .what = "multiplan: deposit"});
    // The four mode buttons are also listed, in this order, in widget 0x4E53A0 with elementCount
    // 4.
    c.push_back({.id = 0x4E52B8, .activationHandler = 0x4B07E0, .what = "multiplan: withdraw"});
    c.push_back({.id = 0x4E5300, .activationHandler = 0x4B0860, .what = "multiplan: examine"});
    c.push_back({.id = 0x4E5348, .activationHandler = 0x4B0890, .what = "multiplan: destroy"});
    // Rows run from 0x4E53C0 to 0x4E5600; the object list widget 0x4E5670 states only a count of
    // 9, matching the nine rows.
    for (std::uint32_t i = 0; i < 9; ++i) {
        c.push_back({.id = 0x4E53C0 + 0x48 * i, .activationHandler = 0x4B05C0, .what = "multiplan: object row"});
    }
    // The deletion confirm and cancel are claimed only as elements.
    c.push_back({.id = 0x4E5720, .activationHandler = 0x4B08C0, .what = "multiplan: confirm the deletion"});
    c.push_back({.id = 0x4E5768, .activationHandler = 0x4B0980, .what = "multiplan: cancel the deletion"});

    // High scores: the page's single element closes the screen.
    c.push_back({.id = 0x4E2280, .activationHandler = kCloseHandler, .what = "high scores: page"});

    // Shooting screen in the mech: the coordinates line.
    c.push_back({.id = 0x4C4220, .textRoutine = 0x42E6C0, .what = "mech screen: coordinates"});
    // Holds every element claim above, repeated ids included.
    return c;
}

// elementIds are compared in order, and an empty list states nothing. Where both a count and ids
// are given, the two agree: the object list has 9 ids and count 9, and the keypad has 11 of each.
inline std::vector<WidgetClaim> widgetClaims() {
    std::vector<WidgetClaim> w;
    // Eight elements: the six tabs, then the clock line and one more that has no element claim.
    w.push_back({.id = 0x4DE210, .elementIds = {0x4DDFB0, 0x4DDFF8, 0x4DE040, 0x4DE088, 0x4DE0D0, 0x4DE118, 0x4DE160, 0x4DE1A8},
                 .what = "sneak screen: tab bar, clock line and backdrop"});
    // The nine ids are the rows pushed by the object-row loop in elementClaims.
    w.push_back({.id = 0x4DE6F0, .elementCount = 9, .inputHandler = 0x49C050, .elementIds = {0x4DE440, 0x4DE488, 0x4DE4D0, 0x4DE518, 0x4DE560, 0x4DE5A8, 0x4DE5F0, 0x4DE638, 0x4DE680},
                 .what = "sneak screen: object list"});
    w.push_back({.id = 0x4DE318, .inputHandler = kSideInput, .elementIds = {0x4DE230, 0x4DE278, 0x4DE2C0}, .what = "sneak inventory: actions"});
    w.push_back({.id = 0x4DEA08, .inputHandler = kSideInput, .elementIds = {0x4DE920, 0x4DE968, 0x4DE9B0}, .what = "sneak screen: slider actions"});
    w.push_back({.id = 0x4DE900, .inputHandler = 0x49C160, .elementIds = {0x4DE780, 0x4DE7C8, 0x4DE810, 0x4DE858, 0x4DE8A0},
                 .what = "sneak screen: identity sub-tabs"});
    w.push_back({.id = 0x4DEBA0, .inputHandler = kSideInput, .elementIds = {0x4DEB08, 0x4DEB50}, .what = "sneak screen: leave question"});
    // The page frame appears in the widget lists of the inventory tab, the use-on page and the
    // preview page.
    w.push_back({.id = 0x4DEC58, .elementIds = {0x4DEBC0, 0x4DEC08}, .what = "sneak screen: page frame"});
    w.push_back({.id = 0x4DE420, .elementIds = {0x4DE338, 0x4DE380, 0x4DE3C8}, .what = "sneak inventory: extras"});
    w.push_back({.id = 0x4DE760, .inputHandler = kScrollHandler, .elementIds = {0x4DE710}, .what = "sneak inventory: preview"});
    w.push_back({.id = 0x4DED60, .elementIds = {0x4DEC78, 0x4DECC0, 0x4DED08}, .what = "sneak inventory: map"});
    w.push_back({.id = 0x4DEAE8, .inputHandler = kScrollHandler, .elementIds = {0x4DEA98}, .what = "sneak screen: memory text"});

    // Only the input handler is stated, with no elements.
    w.push_back({.id = 0x4CE890, .inputHandler = 0x47A390, .what = "start menu: name field"});
    w.push_back({.id = 0x4CE948, .elementIds = {0x4CE8B0, 0x4CE8F8}, .what = "start menu: new-game buttons"});
    w.push_back({.id = 0x4CEC08, .inputHandler = 0x47AEC0, .elementIds = {0x4CEB70, 0x4CEBB8}, .what = "start menu: save list"});
    w.push_back({.id = 0x4CEA98, .elementIds = {0x4CE968, 0x4CE9B0, 0x4CE9F8, 0x4CEA40}, .what = "start menu: saves buttons"});
    w.push_back({.id = 0x4CED30, .elementIds = {0x4CEC98, 0x4CECE0}, .what = "start menu: delete buttons"});
    w.push_back({.id = 0x4CEDE8, .elementIds = {0x4CED50, 0x4CED98}, .what = "start menu: overwrite buttons"});
    w.push_back({.id = 0x4CEF10, .elementIds = {0x4CEE78, 0x4CEEC0}, .what = "start menu: quit buttons"});
    // States only the handler; its five rows are claimed one by one in elementClaims.
    w.push_back({.id = 0x4E2AF0, .inputHandler = kListInput, .what = "save screen: advice rows"});
    w.push_back({.id = 0x4E2C18, .inputHandler = kSideInput, .what = "save screen: pay and back"});
    w.push_back({.id = 0x4E2B60, .elementIds = {0x4E2B10}, .what = "save screen: advice panel"});

    // The title comes first, so the one entry that cannot be selected is the first in the list.
    w.push_back({.id = 0x4E2530, .elementIds = {0x4E2448, 0x4E2490, 0x4E24D8}, .what = "pause menu: main list"});
    w.push_back({.id = 0x4E2638, .elementIds = {0x4E2550, 0x4E2598, 0x4E25E0}, .what = "pause menu: confirmation list"});

    // Sixteen entries 0x48 apart, from 0x4DCDE8 to 0x4DCDE8 + 0x438 = 0x4DD220.
    std::vector<std::uint32_t> entries;
    for (std::uint32_t i = 0; i < 16; ++i) {
        entries.push_back(0x4DCDE8 + 0x48 * i);
    }
    // The whole vector is copied into the claim, so order and count must match the widget's list
    // exactly.
    w.push_back({.id = 0x4DD2A8, .inputHandler = 0x492DA0, .elementIds = entries, .what = "options: entry list"});

    w.push_back({.id = 0x4E3370, .elementIds = {0x4E3240, 0x4E3288, 0x4E32D0, 0x4E3318}, .what = "shop: mode buttons"});
    // Count and handler only; the shop rows have no element claims.
    w.push_back({.id = 0x4E3640, .elementCount = 9, .inputHandler = kListInput, .what = "shop: object list"});
    w.push_back({.id = 0x4E3950, .elementIds = {0x4E3900}, .what = "shop: examine preview"});

    // Built with the same formula as the terminal-key loop in elementClaims, so both lists name
    // the same ten ids.
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < 10; ++i) {
        keys.push_back(0x4E3C98 + 72 * i);
    }
    // The exit key follows the ten number keys, giving the count of 11 stated below.
    keys.push_back(0x4E3F68);
    w.push_back({.id = 0x4E3FE0, .elementCount = 11, .inputHandler = 0x4AF300, .elementIds = keys, .what = "terminal: keypad"});
    // Three elements; only the first, the terminal text, has an element claim.
    w.push_back({.id = 0x4E40E8, .inputHandler = kScrollHandler, .elementIds = {0x4E4000, 0x4E4048, 0x4E4090}, .what = "terminal: text area"});

    w.push_back({.id = 0x4E44B0, .elementIds = {0x4E4380, 0x4E43C8, 0x4E4410, 0x4E4458}, .what = "dial lock: buttons"});
    w.push_back({.id = 0x4E4600, .elementIds = {0x4E44D0, 0x4E4518, 0x4E4560, 0x4E45A8}, .what = "dial lock: dials"});
    w.push_back({.id = 0x4E4970, .inputHandler = 0x4AFBE0, .elementIds = {0x4E47A8, 0x4E47F0, 0x4E4838, 0x4E4880, 0x4E48C8, 0x4E4910},
                 .what = "digit lock: wheels and lock pieces"});
    // Five elements, a cursor and four pieces, are stated by count alone.
    w.push_back({.id = 0x4E4C98, .elementCount = 5, .inputHandler = 0x4AFE90, .what = "board lock: cursor and four pieces"});

    w.push_back({.id = 0x4E53A0, .elementCount = 4, .inputHandler = 0x4B09A0, .elementIds = {0x4E5270, 0x4E52B8, 0x4E5300, 0x4E5348},
                 .what = "multiplan: mode buttons"});
    w.push_back({.id = 0x4E5670, .elementCount = 9, .inputHandler = kListInput, .what = "multiplan: object list"});
    w.push_back({.id = 0x4E5830, .inputHandler = kScrollHandler, .elementIds = {0x4E57E0}, .what = "multiplan: description"});

    w.push_back({.id = 0x4E22D0, .elementIds = {0x4E2280}, .what = "high scores: page"});
    // Seven elements are stated by count only; no lift element has a claim.
    w.push_back({.id = 0x4E5058, .elementCount = 7, .inputHandler = 0x4B00D0, .what = "lift: keypad"});
    return w;
}

// The six tab pages appear twice, once with handlers and once with parent and behaviour bits, so
// checks for one id are the union of both.
inline std::vector<ClassClaim> classClaims() {
    std::vector<ClassClaim> k;
    // Sneak screen.
    k.push_back({.id = 0x4DED80, .enterHandler = 0x49C100, .updateHandler = 0x49C1D0, .what = "sneak screen: identity tab"});
    k.push_back({.id = 0x4DEDE8, .enterHandler = 0x49D170, .leaveHandler = 0x49D320, .updateHandler = 0x49D4D0, .what = "sneak screen: slider tab"});
    // The widget list also fixes the order: tab bar, extras, actions, object list, frame.
    k.push_back({.id = 0x4DEE50, .enterHandler = 0x49B710, .leaveHandler = 0x49B800, .updateHandler = 0x42A710,
                 .widgetIds = {0x4DE210, 0x4DE420, 0x4DE318, 0x4DE6F0, 0x4DEC58}, .what = "sneak inventory: tab"});
    k.push_back({.id = 0x4DEF88, .enterHandler = 0x49D750, .leaveHandler = 0x49D860, .updateHandler = 0x49D8B0, .what = "sneak screen: memory tab"});
    k.push_back({.id = 0x4DF058, .enterHandler = 0x49D8F0, .leaveHandler = 0x49D940, .updateHandler = 0x49D960, .what = "sneak screen: options tab"});
    k.push_back({.id = 0x4DF0C0, .enterHandler = 0x49D980, .what = "sneak screen: leave tab"});
    // Same five widgets in the same order as its parent, the inventory tab.
    k.push_back({.id = 0x4DEEB8, .parentId = 0x4DEE50, .enterHandler = 0x49B810, .leaveHandler = 0x49B8A0,
                 .widgetIds = {0x4DE210, 0x4DE420, 0x4DE318, 0x4DE6F0, 0x4DEC58}, .what = "sneak inventory: use-on page"});
    k.push_back({.id = 0x4DEFF0, .parentId = 0x4DEF88, .enterHandler = 0x49D870, .leaveHandler = 0x49D890, .what = "sneak screen: memory detail"});
    // Goes down one more level: the preview page's parent is the use-on page, whose parent is the
    // inventory tab. It swaps the extras and the object list for the preview widget.
    k.push_back({.id = 0x4DEF20, .parentId = 0x4DEEB8, .enterHandler = 0x49B950, .leaveHandler = 0x49B9E0,
                 .widgetIds = {0x4DE210, 0x4DE318, 0x4DE760, 0x4DEC58}, .what = "sneak inventory: preview page"});
    k.push_back({.id = 0x4DF190, .parentId = 0x4DEE50, .enterHandler = 0x49D9E0, .leaveHandler = 0x49DB80,
                 .widgetIds = {0x4DED60}, .what = "sneak inventory: map page"});
    // The second claim for each tab page: no parent, with bits 0x30 required in the behaviour
    // word.
    for (const std::uint32_t id : {0x4DED80u, 0x4DEDE8u, 0x4DEE50u, 0x4DEF88u, 0x4DF058u, 0x4DF0C0u}) {
        k.push_back({.id = id, .parentId = kNoParent, .behaviourBits = 0x30, .what = "sneak screen: tab pages close on cancel and the special key"});
    }

    // Start menu and save screen.
    k.push_back({.id = 0x4CF218, .enterHandler = 0x479F60, .leaveHandler = 0x479FB0, .what = "start menu: main page"});
    k.push_back({.id = 0x4CF280, .enterHandler = 0x47A050, .leaveHandler = 0x47A1E0, .updateHandler = 0x47A230, .what = "start menu: new-game page"});
    k.push_back({.id = 0x4CF2E8, .enterHandler = 0x47A6D0, .leaveHandler = 0x47AB30, .updateHandler = 0x47ABA0, .what = "start menu: saves page"});
    k.push_back({.id = 0x4CF350, .enterHandler = 0x47B710, .leaveHandler = 0x47B790, .what = "start menu: delete page"});
    k.push_back({.id = 0x4CF3B8, .enterHandler = 0x47B850, .leaveHandler = 0x47B900, .what = "start menu: overwrite page"});
    // The only start-menu page with a stated parent and a required behaviour bit, 0x100.
    k.push_back({.id = 0x4CF420, .parentId = 0x4CF218, .enterHandler = 0x47BB40, .leaveHandler = 0x47BB90, .behaviourBits = 0x100,
                 .what = "start menu: options page returns at once"});
    k.push_back({.id = 0x4CF488, .enterHandler = 0x47BBB0, .leaveHandler = 0x47BBF0, .what = "start menu: quit page"});
    k.push_back({.id = 0x4E3018, .enterHandler = 0x4AE120, .what = "save screen: advice list page"});
    k.push_back({.id = 0x4E3080, .enterHandler = 0x4AE3A0, .what = "save screen: advice chosen page"});

    // Pause menu: no parent, no behaviour flags, render flags 0x40001800.
    k.push_back({.id = 0x4E26C8, .parentId = kNoParent, .widgetIds = {0x4E2530, 0x4E26A8}, .renderFlags = 0x40001800, .what = "pause menu: main page"});
    k.push_back({.id = 0x4E2730, .parentId = kNoParent, .enterHandler = 0x4ADF60, .widgetIds = {0x4E2638, 0x4E26A8}, .renderFlags = 0x40001800,
                 .what = "pause menu: confirmation page"});

    // Options.
    k.push_back({.id = 0x4DD438, .enterHandler = 0x491200, .leaveHandler = 0x492A60, .updateHandler = 0x492AD0, .what = "options: main page"});
    k.push_back({.id = 0x4DD3D0, .enterHandler = 0x492A70, .leaveHandler = 0x492AA0, .widgetIds = {0x4DD3B0}, .what = "options: save-changes page"});
    // States only a leave handler.
    k.push_back({.id = 0x4DD6A8, .leaveHandler = 0x491FE0, .what = "options: first binding page restores the bindings"});

    // Shop.
    k.push_back({.id = 0x4E3970, .updateHandler = 0x4AEE00, .widgetIds = {0x4E3370, 0x4E3640, 0x4E38E0}, .what = "shop: shop page"});
    // The confirm-sale and examine pages keep the shop page's first and third widgets and replace
    // the middle one.
    k.push_back({.id = 0x4E3A40, .parentId = 0x4E3970, .widgetIds = {0x4E3370, 0x4E3790, 0x4E38E0}, .what = "shop: confirm-sale page"});
    k.push_back({.id = 0x4E39D8, .parentId = 0x4E3970, .widgetIds = {0x4E3370, 0x4E3950, 0x4E38E0}, .what = "shop: examine page"});

    // Terminal.
    k.push_back({.id = 0x4E4108, .enterHandler = 0x4AF2B0, .widgetIds = {0x4E3FE0, 0x4E40E8, 0x4E3C78}, .what = "terminal: keypad page"});
    // States currentWidget 1 and no widget list; the multiplan description and delete pages state
    // 1 as well.
    k.push_back({.id = 0x4E4170, .parentId = 0x4E4108, .enterHandler = 0x4AF2D0, .leaveHandler = 0x4AF2F0, .currentWidget = 1,
                 .what = "terminal: text page"});

    // Locks.
    k.push_back({.id = 0x4E4620, .widgetIds = {0x4E44B0, 0x4E4600}, .what = "dial lock"});
    k.push_back({.id = 0x4E4990, .widgetIds = {0x4E4970}, .what = "digit lock"});
    k.push_back({.id = 0x4E4CB8, .widgetIds = {0x4E4C98}, .what = "board lock"});

    // Multiplan.
    k.push_back({.id = 0x4E5930, .updateHandler = 0x4B0B00, .widgetIds = {0x4E53A0, 0x4E5670, 0x4E5910, 0x4E58A0}, .what = "multiplan: main page"});
    // Keeps the main page's widgets 1, 3 and 4 and puts the description widget 0x4E5830 second.
    k.push_back({.id = 0x4E5998, .parentId = 0x4E5930, .enterHandler = 0x4B0510, .leaveHandler = 0x4B0570, .currentWidget = 1,
                 .widgetIds = {0x4E53A0, 0x4E5830, 0x4E5910, 0x4E58A0}, .what = "multiplan: description page"});
    k.push_back({.id = 0x4E5A00, .parentId = 0x4E5930, .currentWidget = 1, .widgetIds = {0x4E53A0, 0x4E57C0, 0x4E5910, 0x4E58A0},
                 .what = "multiplan: delete page"});

    // High scores, lift and the shooting screens (frozen).
    k.push_back({.id = 0x4E22F0, .updateHandler = 0x4ADA80, .widgetIds = {0x4E22D0}, .what = "high scores"});
    k.push_back({.id = 0x4E50E8, .widgetIds = {0x4E5058, 0x4E50C8}, .what = "lift"});
    // Both shooting screens require only behaviour bit 0x8.
    k.push_back({.id = 0x4C4578, .behaviourBits = 0x8, .what = "mech shooting screen"});
    k.push_back({.id = 0x4C4618, .behaviourBits = 0x8, .what = "on-foot shooting screen"});
    return k;
}

// Options pages entered through the options screen's page handler.
inline constexpr std::uint32_t kOptionPageEnterHandlers[] = {
    0x491200, 0x4913F0, 0x491640, 0x491810, 0x4919E0, 0x4926C0, 0x492890,
    0x491BB0, 0x491DA0, 0x492000, 0x492240, 0x492480};

// Text routines other than the numbered text: the formatters the session registers and the
// four that the shooting screens' own drawing serves.
inline constexpr std::uint32_t kFormatterRoutines[] = {
    0x42AA00, 0x47BC30, 0x47BE50, 0x49DC20, 0x49E090, 0x4AE290, 0x4AE340, 0x4AEE30,
    0x4AEF10, 0x4AEF60, 0x4AEFD0, 0x4AF5A0, 0x4AF5D0, 0x4B01C0, 0x4B0B60, 0x4B0C30};
// 0x42E6C0 is also the coordinates routine claimed for the mech screen in elementClaims.
inline constexpr std::uint32_t kShootingRoutines[] = {0x42E6C0, 0x42E730, 0x42EB20, 0x42EB60};

}  // namespace velmora::game::ui::audit
