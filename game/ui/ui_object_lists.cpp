// Widgets filled from the game's object lists: which object each row shows, which rows are
// empty or marked unavailable, and scrolling one object at a time while the selection stays
// in the middle rows.

#include <algorithm>
#include <cstddef>

#include "game/ui/ui_system.h"

namespace velmora::game::ui {
namespace {

constexpr int kVisibleObjects = 4;  // the list argument that shows the enabled objects
// Command codes sent to moveObjectBetweenLists as tests rather than moves: 9 asks about the type
// word and 10 about the flag bit.
constexpr int kTestObjectType = 9;
constexpr int kTestObjectFlag = 10;

}  // namespace

// Ties a widget to one object list. It addresses the host list, marks every row with that list's
// state bit, takes the item count and refills the rows. It then settles the selection on a filled
// row and makes that row's object the game's active object.
void System::applyObjectListSelectionRender(int w, int selected, int list) {
    if (widgetRecord(w, "applyObjectListSelectionRender: widget") == nullptr) {
        return;
    }
    // List -1 keeps whichever list the host addressed last; the enabled-objects view is counted by
    // countVisibleObjects instead.
    if (list != -1 && list != kVisibleObjects) {
        host->setObjectListContext(list);
    }
    Widget* widget = &widgets[static_cast<std::size_t>(w)];
    for (int i = 0; i < rows(*widget); ++i) {
        Element* e = elementRecord(widget->elements[static_cast<std::size_t>(i)],
                                   "applyObjectListSelectionRender: element");
        if (e == nullptr) {
            continue;
        }
        if (list == kVisibleObjects) {
            e->stateFlags = (e->stateFlags & ~kStateObjectList) | kStateVisibleObjectList;
        } else {
            e->stateFlags = (e->stateFlags | kStateObjectList) & ~kStateVisibleObjectList;
        }
    }
    // A requested position is kept only below elementCount - 1, computed in 64 bits so the
    // subtraction cannot overflow. For example, with 5 elements, positions 0 to 3 are accepted.
    if (selected != -1 && selected < std::int64_t{widget->elementCount} - 1) {
        widget->selectedPosition = selected;
    }
    std::int32_t items = 0;
    if (list == kVisibleObjects) {
        items = host->countVisibleObjects();
    } else {
        const Host::Reply count = host->objectListCount();
        // An unavailable list (code 3) or a negative count reads as empty.
        items = count.code == 3 || count.value < 0 ? 0 : count.value;
    }
    widgets[static_cast<std::size_t>(w)].itemCount = items;

    const bool hasRows = rows(widgets[static_cast<std::size_t>(w)]) > 0;
    // The first object shown is the requested position when one is given. Otherwise it is the
    // object row 0 already shows, so a refresh keeps the scroll; an empty row 0 (-1) starts at
    // object 0.
    const int first = selected != -1 ? selected : (hasRows ? rowValue(w, 0, "applyObjectListSelectionRender: row") : -1);
    applyObjectListElementRender(w, first);

    widget = &widgets[static_cast<std::size_t>(w)];
    int p = widget->selectedPosition;
    // With no selection, or no rows, object 0 becomes the active object.
    if (p < 0) {
        host->loadActiveObjectRecord(0);
        return;
    }
    const int n = rows(*widget);
    if (n == 0) {
        host->loadActiveObjectRecord(0);
        return;
    }
    // A stale position past the list is walked back from its last row, not row by row
    // from wherever it points.
    if (p >= n) {
        countBadIndex("applyObjectListSelectionRender: selected position");
        p = n - 1;
    }
    // Steps back over empty rows (value -1) but stops at row 0 even if it is empty. For example, 4
    // rows showing objects 7, 8 and two empty rows, with position 3, end at position 1 and load
    // object 8.
    while (p > 0 && rowValue(w, p, "applyObjectListSelectionRender: row") == -1) {
        --p;
    }
    widgets[static_cast<std::size_t>(w)].selectedPosition = p;
    const std::int32_t value = rowValue(w, p, "applyObjectListSelectionRender: row");
    // An empty row 0 loads nothing and leaves the previous active object.
    if (value != -1) {
        host->loadActiveObjectRecord(value);
    }
}

// Row i shows object first + i; rows past itemCount become empty (-1), unselectable and hidden.
// For example, first 3, itemCount 5 and four rows give objects 3 and 4, then two empty rows.
// Filled rows are made selectable and visible, then marked unavailable by whichever tests the
// widget's first list word enables.
void System::applyObjectListElementRender(int w, int first) {
    if (widgetRecord(w, "applyObjectListElementRender: widget") == nullptr) {
        return;
    }
    if (first == -1) {
        first = 0;
    }
    for (int i = 0; i < rows(widgets[static_cast<std::size_t>(w)]); ++i) {
        const Widget& widget = widgets[static_cast<std::size_t>(w)];
        const int index = widget.elements[static_cast<std::size_t>(i)];
        Element* e = elementRecord(index, "applyObjectListElementRender: element");
        if (e == nullptr) {
            continue;
        }
        // The sum is taken in 64 bits so a large first cannot overflow before the comparison.
        const std::int64_t b = std::int64_t{first} + i;
        if (b >= widget.itemCount) {
            e->value = -1;
            e->stateFlags |= kStateNotSelectable;
            e->styleFlags |= kStyleHidden;
            continue;
        }
        const auto object = static_cast<std::int32_t>(b);
        const std::uint32_t tests = widget.firstListWord;
        e->value = object;
        e->stateFlags &= ~kStateNotSelectable;
        // The unavailable mark is cleared before the tests, so a row that now passes every test
        // loses it.
        e->styleFlags &= ~(kStyleHidden | kStyleUnavailable);
        // Every selected test asks the host, even once one has marked the row.
        bool unavailable = false;
        if ((tests & kListTestObjectFlag) != 0 && host->moveObjectBetweenLists(object, kTestObjectFlag).code == 2) {
            unavailable = true;
        }
        // A field value of 0 or less marks the row; the value is read whatever the reply code.
        if ((tests & kListTestAvailableField) != 0 && host->objectField(object).value <= 0) {
            unavailable = true;
        }
        if ((tests & kListTestObjectType) != 0 && host->moveObjectBetweenLists(object, kTestObjectType).code == 2) {
            unavailable = true;
        }
        if ((tests & kListTestHeldElsewhere) != 0 && host->isObjectInList(object).code == 2) {
            unavailable = true;
        }
        if (unavailable) {
            // The element is found again by index after the host calls before the mark is set.
            if (Element* marked = elementRecord(index, "applyObjectListElementRender: element")) {
                marked->styleFlags |= kStyleUnavailable;
            }
        }
    }
}

// Scrolls a list one object at a time and keeps the selection near the middle row. Input that
// moves nothing is offered to the selected element, and false is returned when that offer does not
// activate. Otherwise the result is true, after the selected row's object is loaded as the active
// object.
bool System::handleObjectListNavigation(Instance& instance, int w) {
    const char* where = "handleObjectListNavigation: row";
    if (widgetRecord(w, "handleObjectListNavigation: widget") == nullptr) {
        return false;
    }
    auto widget = [&]() -> Widget& { return widgets[static_cast<std::size_t>(w)]; };
    const int n = rows(widget());
    const int half = n / 2;
    const std::int64_t items = widget().itemCount;
    int sel = widget().selectedPosition;
    // top is the object that row 0 shows.
    const std::int64_t top = n > 0 ? rowValue(w, 0, where) : 0;

    // The more-above and more-below arrows.
    if (n > 0) {
        Element* first = rowElement(w, 0, where);
        Element* last = rowElement(w, n - 1, where);
        bool above = false;
        bool below = false;
        // The arrows show only when the list has more objects than rows, judged from the selected
        // row's object c. There is more above when c > half and more below when c < items - half -
        // 1. For example, 4 rows (half 2) over 10 objects: c 5 shows both arrows, c 8 only above.
        if (n < items) {
            const std::int64_t c = rowValue(w, std::clamp(sel, 0, n - 1), where);
            above = c > half;
            below = c < items - half - 1;
        }
        if (first != nullptr) {
            first->styleFlags = above ? first->styleFlags | kStyleMoreAbove : first->styleFlags & ~kStyleMoreAbove;
        }
        if (last != nullptr) {
            last->styleFlags = below ? last->styleFlags | kStyleMoreBelow : last->styleFlags & ~kStyleMoreBelow;
        }
    }

    // lastShown is the last row that shows an object, or 0 when every row is empty.
    int lastShown = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (rowValue(w, i, where) != -1) {
            lastShown = i;
            break;
        }
    }

    // Only the ends of the list move the selection; in between the list scrolls. Input that
    // moves nothing is offered to the selected element.
    bool moved = false;
    auto offer = [&]() { return handleMenuElementActivation(instance, w) == 1; };
    // Positions outside the list read as empty rows.
    auto valueAt = [&](int position) -> std::int64_t {
        return position >= 0 && position < n ? rowValue(w, position, where) : -1;
    };
    if ((instance.input & kInputUp) != 0) {
        // Up scrolls while earlier objects exist and the selection is at or above the middle row.
        // For example, 5 rows, top 4, selection 1 refill from object 3 and the selection stays on
        // row 1. At the first shown object the input is offered instead.
        if (top >= 1 && sel <= half) {
            applyObjectListElementRender(w, static_cast<int>(top - 1));
            moved = true;
        } else if (valueAt(sel) <= top) {
            if (!offer()) {
                return false;
            }
        } else {
            widget().selectedPosition = --sel;
            moved = true;
        }
    } else if ((instance.input & kInputDown) != 0) {
        // Down scrolls while the last shown object is not the list's last and the selection is at
        // or below the middle. For example, top 3, lastShown 3, items 10: 7 differs from 10, so
        // the rows refill from object 4.
        if (top + lastShown + 1 != items && sel >= half) {
            applyObjectListElementRender(w, static_cast<int>(top + 1));
            moved = true;
        } else if (valueAt(sel) >= top + lastShown) {
            if (!offer()) {
                return false;
            }
        } else {
            widget().selectedPosition = ++sel;
            moved = true;
        }
    } else if (!offer()) {
        return false;
    }
    // After a move or scroll the same input is still offered to the selected element, and its
    // result does not change the return value.
    if (moved) {
        handleMenuElementActivation(instance, w);
    }

    sel = widget().selectedPosition;
    if (sel >= 0 && rows(widget()) > 0) {
        const std::int64_t value = valueAt(sel);
        // An empty selected row returns true without changing the active object.
        if (value == -1) {
            return true;
        }
        host->loadActiveObjectRecord(static_cast<int>(value));
    } else {
        host->loadActiveObjectRecord(0);
    }
    return true;
}

// Returns the element index of the selected row. It returns -1 without a widget, a selection or
// elements, and for a position past the rows, which is also counted as a bad index.
int System::selectedElement(int w) {
    const Widget* widget = widgetRecord(w, "selectedElement: widget");
    if (widget == nullptr || widget->selectedPosition < 0 || widget->elementCount <= 0) {
        return -1;
    }
    if (widget->selectedPosition >= rows(*widget)) {
        countBadIndex("selectedElement: selected position");
        return -1;
    }
    return widget->elements[static_cast<std::size_t>(widget->selectedPosition)];
}

}  // namespace velmora::game::ui
