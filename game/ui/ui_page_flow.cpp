// Screen instances and page flow: page switches, one update of the current page per step,
// and the selection moves and activations that direction, validate and cancel input make.
//
// Handlers may change any record (and a screen may even rebuild them), so no reference
// to a record is held across a handler call: records are found again by index.

#include <algorithm>
#include <cstddef>

#include "game/ui/ui_system.h"

namespace velmora::game::ui {
namespace {

// Selection gives up after this many steps when every candidate is skipped.
constexpr int kMaxSelectionSteps = 256;

}  // namespace

// Runs the current page's leave handler, records the new current and previous pages and returns
// the new page's enter-handler result. requestedClass is already set while the leave handler runs.
// An unresolved target returns 0 and changes nothing.
int System::switchClass(Instance& instance, int classIndex) {
    if (classRecord(classIndex, "switchClass: class") == nullptr) {
        return 0;
    }
    instance.requestedClass = classIndex;
    int old = instance.currentClass;
    if (old >= 0) {
        if (const Class* leaving = classRecord(old, "switchClass: current class")) {
            call(leaving->leaveHandler, instance, old);
        }
        // Read again after the leave handler, which may itself have switched the page; the page it
        // left becomes previousClass.
        old = instance.currentClass;
    }
    instance.currentClass = classIndex;
    instance.previousClass = old;
    // The leave handler may have rebuilt the records.
    const Class* entering = classRecord(classIndex, "switchClass: class");
    return entering != nullptr ? call(entering->enterHandler, instance, classIndex) : 0;
}

// Starts an instance on its current page: clears the previous and requested pages, runs the enter
// handler, marks the instance active and sets the edge-only input mask. Does nothing unless the
// current page resolves.
void System::activate(Instance& instance) {
    const int c = instance.currentClass;
    if (c < 0) {
        return;
    }
    const Class* page = classRecord(c, "activate: current class");
    if (page == nullptr) {
        return;
    }
    instance.previousClass = -1;
    instance.requestedClass = -1;
    call(page->enterHandler, instance, c);
    instance.state = kInstanceActive;
    host->setInputButtonMask(kInputEdgeMask);
    if (activateHook) {
        activateHook(instance);
    }
}

// One step: unless the page is frozen, runs its state update, and if that left the instance
// closing, runs the leave handler of whichever page is current now. The update hook runs whenever
// the current page resolves, frozen or not.
void System::updateInstance(Instance& instance) {
    const int c = instance.currentClass;
    if (c < 0) {
        return;
    }
    const Class* page = classRecord(c, "updateInstance: current class");
    if (page == nullptr) {
        return;
    }
    if ((page->behaviourFlags & kClassFrozen) == 0) {
        updateClassState(instance, c);
        const int now = instance.currentClass;
        if (instance.state == kInstanceClosing && now >= 0) {
            if (const Class* closing = classRecord(now, "updateInstance: current class")) {
                call(closing->leaveHandler, instance, now);
            }
        }
    }
    if (updateHook) {
        updateHook(instance);
    }
}

// Handles, in order: auto-return on focus, the special key, cancel, the page's update handler,
// then the current widget's input handler or, without one, the default up/down selection. A
// nonzero update-handler result ends the step.
int System::updateClassState(Instance& instance, int c) {
    const Class* page = classRecord(c, "updateClassState: class");
    if (page == nullptr) {
        return 0;
    }
    const std::uint32_t flags = page->behaviourFlags;
    const int parent = page->parent;
    const std::uint32_t input = instance.input;
    // A parent that does not resolve is counted; cancel and auto-return then neither switch
    // nor close.
    auto parentOk = [&] { return classRecord(parent, "updateClassState: parent") != nullptr; };
    int result = 0;

    bool returned = false;
    // While focus is nonzero, a root page with cancel-closes closes. A child page without
    // cancel-stays switches to its parent if the parent resolves.
    if ((flags & kClassAutoReturn) != 0 && instance.focus != 0) {
        if (parent < 0 && (flags & kClassCancelCloses) != 0) {
            instance.state = kInstanceClosing;
            returned = true;
        } else if (parent >= 0 && (flags & kClassCancelStays) == 0 && parentOk()) {
            result = switchClass(instance, parent);
            returned = true;
        }
    }

    // Looked up again because switchClass ran handlers. A current widget of -1 ends the step
    // before the special key, cancel or any handler.
    page = classRecord(c, "updateClassState: class");
    if (page == nullptr || page->currentWidget == -1) {
        return result;
    }

    // The special key closes a page that allows it; the step goes on only when cancel is also
    // pressed.
    if ((input & kInputSpecial) != 0 && (flags & kClassSpecialKeyCloses) != 0) {
        instance.state = kInstanceClosing;
        if ((input & kInputCancel) == 0) {
            return result;
        }
    }

    // On a root page, cancel closes it only with cancel-closes and otherwise falls through. On a
    // child page without cancel-stays, cancel switches to the parent, or ends the step when the
    // parent does not resolve.
    if ((input & kInputCancel) != 0) {
        if (parent < 0) {
            if ((flags & kClassCancelCloses) != 0) {
                instance.state = kInstanceClosing;
                return result;
            }
        } else if ((flags & kClassCancelStays) == 0) {
            return parentOk() ? switchClass(instance, parent) : result;
        }
    }

    // After an auto-return, only cancel lets the step reach the handlers.
    if (returned && (input & kInputCancel) == 0) {
        return result;
    }

    page = classRecord(c, "updateClassState: class");
    if (page != nullptr && page->updateHandler != 0) {
        result = call(page->updateHandler, instance, c);
        if (result != 0) {
            return result;
        }
    }

    page = classRecord(c, "updateClassState: class");
    if (page == nullptr) {
        return result;
    }
    const int position = page->currentWidget;
    // A current widget position outside the page's widget list is counted and ends the step.
    if (position < 0 || static_cast<std::size_t>(position) >= page->widgets.size()) {
        countBadIndex("updateClassState: current widget");
        return result;
    }
    const int w = page->widgets[static_cast<std::size_t>(position)];
    const Widget* widget = widgetRecord(w, "updateClassState: widget");
    if (widget == nullptr) {
        return result;
    }
    if (widget->inputHandler != 0) {
        return call(widget->inputHandler, instance, w);
    }
    // Default navigation: up and down move the row selection.
    return moveMenuElementSelection(instance, w, kInputUp, kInputDown);
}

// Moves the selection one row in the pressed direction (previous wins if both are pressed),
// wrapping unless the list forbids it and skipping unselectable rows. For example, 4 rows at
// position 3 with next pressed go to 0, or stay at 3 without wrap. Without a direction, or when
// the selection ends where it began, the input goes to the activation handler.
int System::moveMenuElementSelection(Instance& instance, int w, std::uint32_t previousBits, std::uint32_t nextBits) {
    Widget* widget = widgetRecord(w, "moveMenuElementSelection: widget");
    if (widget == nullptr) {
        return 0;
    }
    const bool previous = (instance.input & previousBits) != 0;
    if (!previous && (instance.input & nextBits) == 0) {
        return handleMenuElementActivation(instance, w);
    }
    const int start = widget->selectedPosition;
    const int n = rows(*widget);
    const bool noWrap = (widget->firstListWord & kListNoWrap) != 0;
    auto step = [&](int p) {
        if (previous) {
            return p - 1 < 0 ? (noWrap ? 0 : n - 1) : p - 1;
        }
        return p + 1 > n - 1 ? (noWrap ? n - 1 : 0) : p + 1;
    };
    auto skipped = [&](int p) {
        const Element* e = rowElement(w, p, "moveMenuElementSelection: element");
        return e != nullptr && (e->stateFlags & kStateNotSelectable) != 0;
    };
    // A stale position outside the list (a controller's, or a shortened list) steps from
    // the nearest end instead of overflowing or landing outside.
    int p = step(std::clamp(start, -1, n));
    if (n > 0) {
        // At most 255 extra steps; if every row is unselectable, the search stops on whichever row
        // it reached.
        for (int steps = 1; steps < kMaxSelectionSteps && skipped(p); ++steps) {
            p = step(p);
        }
    }
    widget->selectedPosition = p;
    if (p == start) {
        return handleMenuElementActivation(instance, w);
    }
    // An empty list still stores the stepped position and reports 1 when it differs from the
    // start.
    if (n == 0) {
        return 1;
    }
    const Element* e = rowElement(w, p, "moveMenuElementSelection: element");
    // Rows with select-switches change page as soon as they are selected, unless they already name
    // the current page; the result is 1 either way.
    if (e != nullptr && e->targetClass >= 0 && (e->stateFlags & kStateSelectSwitches) != 0 &&
        e->targetClass != instance.currentClass) {
        switchClass(instance, e->targetClass);
    }
    return 1;
}

// Validate on the selected row runs its activation handler and returns that result. Without a
// handler it switches to the row's target page and returns 1. It returns 0 without validate, rows,
// a valid selection or a resolvable target.
int System::handleMenuElementActivation(Instance& instance, int w) {
    const Widget* widget = widgetRecord(w, "handleMenuElementActivation: widget");
    if (widget == nullptr || (instance.input & kInputValidate) == 0 || rows(*widget) == 0) {
        return 0;
    }
    const int position = widget->selectedPosition;
    if (position < 0) {
        return 0;  // nothing selected
    }
    if (position >= rows(*widget)) {
        countBadIndex("handleMenuElementActivation: selected position");
        return 0;
    }
    const int index = widget->elements[static_cast<std::size_t>(position)];
    const Element* e = elementRecord(index, "handleMenuElementActivation: element");
    if (e == nullptr) {
        return 0;
    }
    if (e->activationHandler != 0) {
        return call(e->activationHandler, instance, index);
    }
    const int target = e->targetClass;
    // Select-switch rows get no page switch here, since selecting them already switched, and
    // neither does a target that is the current page.
    if (target < 0 || (e->stateFlags & kStateSelectSwitches) != 0 || target == instance.currentClass) {
        return 0;
    }
    if (classRecord(target, "handleMenuElementActivation: target class") == nullptr) {
        return 0;
    }
    switchClass(instance, target);
    return 1;
}

// Moves the page's current widget one step like the row selection, skipping widgets that cannot
// take input, and returns whether it changed. It never activates, and returns false without
// direction input or widgets.
bool System::moveMenuPageSelection(Instance& instance, int c, std::uint32_t previousBits, std::uint32_t nextBits) {
    Class* page = classRecord(c, "moveMenuPageSelection: class");
    if (page == nullptr) {
        return false;
    }
    const bool previous = (instance.input & previousBits) != 0;
    const bool next = !previous && (instance.input & nextBits) != 0;
    const int n = static_cast<int>(page->widgets.size());
    if ((!previous && !next) || n == 0) {
        return false;
    }
    const bool noWrap = (page->behaviourFlags & kClassNoWrap) != 0;
    auto step = [&](int p) {
        if (previous) {
            return p - 1 < 0 ? (noWrap ? 0 : n - 1) : p - 1;
        }
        return p + 1 > n - 1 ? (noWrap ? n - 1 : 0) : p + 1;
    };
    // Frames and panels, empty lists and lists with nothing selectable take no input; a
    // widget index that does not resolve cannot take it either.
    auto skipped = [&](int p) {
        if (p < 0 || p >= n) {
            return true;
        }
        const int w = page->widgets[static_cast<std::size_t>(p)];
        const Widget* widget = widgetRecord(w, "moveMenuPageSelection: widget");
        if (widget == nullptr || (widget->firstListWord & kListSkippedByPageSelection) != 0 || rows(*widget) == 0) {
            return true;
        }
        for (int i = 0; i < rows(*widget); ++i) {
            const Element* e = elementRecord(widget->elements[static_cast<std::size_t>(i)],
                                             "moveMenuPageSelection: element");
            if (e != nullptr && (e->stateFlags & kStateNotSelectable) == 0) {
                return false;
            }
        }
        return true;
    };
    const int start = page->currentWidget;
    // For example, 3 widgets, current 2 and next pressed, with widget 0 skipped, wrap to 0 and
    // then stop on 1.
    int p = step(std::clamp(start, -1, n));
    // If every widget is skipped, the loop stops after 255 more steps and still stores the
    // position it reached.
    for (int steps = 1; steps < kMaxSelectionSteps && skipped(p); ++steps) {
        p = step(p);
    }
    page->currentWidget = p;
    return p != start;
}

}  // namespace velmora::game::ui
