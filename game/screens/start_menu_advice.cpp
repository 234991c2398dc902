/*
 * The save screen's advice pages are driven in a fixed order. Entering the list page stores the
 * cost, lays out the panel and lines, then fills the rows. Activating a row checks rings against
 * that stored cost and either shows a message or switches to the chosen page. Paying charges the
 * same cost, marks the panel's text section and swaps the message and cost lines for the notice
 * line.
 */
#include "game/screens/start_menu.h"

#include <algorithm>

// The save screen's advice pages: a list of advice from the game's object list 2, bought
// with rings.

namespace velmora::game {

namespace {

constexpr std::uint32_t kHidden = 0x40000001;     // element style
constexpr std::uint32_t kPanelStyle = 0x40000080;  // element style of the advice panel
constexpr int kAdviceList = 2;
constexpr std::int32_t kAdviceRowCount = 5;

// Keeps only the low 16 bits of the text index, dropping any section in the high half, such as the
// 1 that payAdvice sets; a null element is skipped.
void clearHighText(ui::Element* e) {
    if (e != nullptr) e->textIndex = static_cast<std::int32_t>(static_cast<std::uint32_t>(e->textIndex) & 0xFFFFu);
}

}  // namespace

void StartMenu::refillAdviceRows() {
    ui::Widget* rows = widget(ids.adviceRows);
    if (rows == nullptr) return;
    // At most five rows, and never more than the elements the widget holds: with 3 elements the
    // count is 3.
    rows->elementCount = std::min<std::int32_t>(kAdviceRowCount, static_cast<std::int32_t>(rows->elements.size()));
    system_.applyObjectListSelectionRender(ids.adviceRows, -1, kAdviceList);
}

void StartMenu::selectAdvicePanel(int p) {
    ui::Element* panel = element(ids.advicePanel);
    const ui::Widget* rows = widget(ids.adviceRows);
    // With items listed, the panel takes the selected element's value (-1 if none) and the current
    // widget stays as it is; an empty list sets -1 and moves class p to widget 1.
    if (rows != nullptr && rows->itemCount != 0) {
        const ui::Element* selected = element(system_.selectedElement(ids.adviceRows));
        if (panel != nullptr) panel->value = selected != nullptr ? selected->value : -1;
        return;
    }
    if (panel != nullptr) panel->value = -1;
    setCurrentWidget(p, 1);
}

void StartMenu::enterAdviceListPage(int p) {
    // The cost is read once per entry; adviceRowActivated and payAdvice both use this stored
    // value.
    adviceCost = host_.addZoneAndGetVariable();
    setTextLine(ids.adviceMessageLine, 6);
    system_.setObjectRenderFlags(ids.advicePanel, kPanelStyle, false);
    hide(ids.advicePanel, false);
    clearHighText(element(ids.advicePanel));
    setY(ids.advicePanel, 250);
    hide(ids.adviceCostLine, false);
    hide(ids.adviceMessageLine, false);
    setY(ids.adviceMessageLine, 400);
    hide(ids.adviceNoticeLine, true);
    // Rows are refilled before selectAdvicePanel so that it sees the new item count.
    refillAdviceRows();
    selectAdvicePanel(p);
}

int StartMenu::adviceRowActivated(ui::Instance& instance) {
    // Too few rings keeps the list page and shows message text 8; either way the handler returns
    // 1.
    if (host_.characterStat(kRingsStat) < adviceCost) {
        setTextLine(ids.adviceMessageLine, 8);
    } else {
        switchTo(instance, ids.adviceChosenPage);
    }
    return 1;
}

void StartMenu::enterAdviceChosenPage(int p) {
    setTextLine(ids.adviceMessageLine, 6);
    clearHighText(element(ids.advicePanel));
    // The chosen page puts the panel at 180 and the message at 290, where the list page uses 250
    // and 400.
    setY(ids.advicePanel, 180);
    if (ids.adviceButtons >= 0) system_.applyObjectFlagsToList(ids.adviceButtons, kHidden, false);
    system_.setObjectRenderFlags(ids.advicePanel, kPanelStyle, true);
    hide(ids.advicePanel, true);
    hide(ids.adviceMessageLine, false);
    setY(ids.adviceMessageLine, 290);
    setCurrentWidget(p, 0);
    refillAdviceRows();
    selectAdvicePanel(p);
}

int StartMenu::payAdvice(ui::Instance& instance) {
    // A failed purchase changes nothing on screen.
    if (!host_.buyAdvice(adviceCost)) return 1;
    if (ui::Element* panel = element(ids.advicePanel)) {
        // Keeps the text line and sets the section to 1, e.g. 0x00120003 becomes 0x00010003.
        panel->textIndex = static_cast<std::int32_t>((static_cast<std::uint32_t>(panel->textIndex) & 0xFFFFu) | 0x10000u);
    }
    if (ids.adviceButtons >= 0) system_.applyObjectFlagsToList(ids.adviceButtons, kHidden, true);
    system_.setObjectRenderFlags(ids.advicePanel, kPanelStyle, true);
    hide(ids.advicePanel, false);
    hide(ids.adviceMessageLine, true);
    hide(ids.adviceCostLine, true);
    hide(ids.adviceNoticeLine, false);
    setCurrentWidget(instance.currentClass, 1);
    return 1;
}

int StartMenu::returnToAdviceList(ui::Instance& instance) {
    switchTo(instance, ids.adviceListPage);
    refillAdviceRows();
    return 1;
}

}  // namespace velmora::game
