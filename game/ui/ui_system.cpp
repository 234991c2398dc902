/*
 * Builds the interface engine's runtime records from a set of constant tables and gives checked
 * access to them. reset copies every element definition together with its display row, every
 * widget with its slice of the widget-element link table, and every class with its slice of the
 * class-widget table. It then appends a copy of a base class for each derived-class row. Handlers
 * live in a map keyed by the tables' handler ids: the constructor binds the close and menu-input
 * handlers after reset, and call dispatches by id. Lookups by id scan for the first match; lookups
 * by index go through accessors that count every index that does not resolve.
 */
#include "game/ui/ui_system.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace velmora::game::ui {
namespace {

// The entries [first, first + count) of a link table, cut to the table: a slice that a
// hand-written row points past the table's end must not be read.
std::vector<std::int32_t> slice(std::span<const std::int32_t> table, std::int32_t first, std::int32_t count,
                                bool& cut) {
    // Both ends are clamped to the table, the end is never below the begin, and a negative count
    // is taken as 0. First 5 with count 4 in a 7-entry table gives entries 5 and 6; first -2 with
    // count 3 gives entry 0 alone.
    const std::int64_t begin = std::clamp<std::int64_t>(first, 0, static_cast<std::int64_t>(table.size()));
    const std::int64_t end =
        std::clamp<std::int64_t>(std::int64_t{first} + std::max(count, 0), begin, static_cast<std::int64_t>(table.size()));
    // cut is set when either end moved, so both examples above are counted. A count of 0 or less
    // at a position inside the table is not counted.
    cut = begin != first || end - begin != std::max(count, 0);
    return {table.begin() + begin, table.begin() + end};
}

template <typename Record>
int firstWithId(const std::vector<Record>& records, std::uint32_t id, std::size_t limit) {
    // Only the first `limit` records are searched, and with duplicate ids the earliest one wins.
    const std::size_t n = std::min(limit, records.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (records[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

TableSet TableSet::game() {
    return {kClassDefs, kClassWidgets, kWidgetDefs, kWidgetElements, kElementDefs, kElementDisplay, kDerivedClasses};
}

System::System() : System(TableSet::game()) {}

System::System(const TableSet& tables) : tables_(tables) {
    // Records are built before the handlers are bound. The menu-input handler captures this;
    // copying is deleted and no move is declared, so the engine cannot be moved and the captured
    // pointer stays its own.
    reset();
    bind(kCloseHandler, [](Instance& instance, int) {
        // Closing only marks the instance; the handler returns 0 and does no other work.
        instance.state = kInstanceClosing;
        return 0;
    });
    bind(kMenuInputHandler, [this](Instance& instance, int widget) { return menuInput(instance, widget); });
}

void System::reset() {
    // Clearing first lets reset run again at any time; each vector is then reserved once from its
    // table's size.
    elements.clear();
    widgets.clear();
    classes.clear();

    elements.reserve(tables_.elementDefs.size());
    for (std::size_t i = 0; i < tables_.elementDefs.size(); ++i) {
        const ElementDef& d = tables_.elementDefs[i];
        Element e;
        e.id = d.id;
        e.textIndex = d.textIndex;
        e.textRoutine = d.textRoutine;
        e.fontKey = d.fontKey;
        e.activationHandler = d.activationHandler;
        e.targetClass = d.targetClass;
        e.stateFlags = d.stateFlags;
        e.styleFlags = d.styleFlags;
        e.thirdFlags = d.thirdFlags;
        e.value = 0;
        // Display rows pair with element definitions by position. An element without a display row
        // keeps its default position, size, colour, layer and source fields.
        if (i < tables_.elementDisplay.size()) {
            const ElementDisplay& s = tables_.elementDisplay[i];
            e.x = s.x;
            e.y = s.y;
            e.width = s.width;
            e.height = s.height;
            e.red = s.red;
            e.green = s.green;
            e.blue = s.blue;
            e.layer = s.layer;
            e.highlightedSourceX = s.highlightedX;
            e.highlightedSourceY = s.highlightedY;
            e.normalSourceX = s.normalX;
            e.normalSourceY = s.normalY;
        } else {
            countBadIndex("reset: element display row");
        }
        elements.push_back(e);
    }

    widgets.reserve(tables_.widgetDefs.size());
    for (const WidgetDef& d : tables_.widgetDefs) {
        Widget w;
        w.id = d.id;
        w.elementCount = d.elementCount;
        w.selectedPosition = d.selected;
        w.inputHandler = d.inputHandler;
        w.reserved = d.reserved;
        bool cut = false;
        // The widget keeps only the entries the slice could read, so its list may be shorter than
        // elementCount; rows() takes the smaller of the two.
        w.elements = slice(tables_.widgetElements, d.firstElement, d.elementCount, cut);
        if (cut) {
            countBadIndex("reset: widget element slice");
        }
        w.firstListWord = d.firstListWord;
        w.secondListWord = d.secondListWord;
        w.itemCount = d.itemCount;
        widgets.push_back(std::move(w));
    }

    classes.reserve(tables_.classDefs.size() + tables_.derivedClasses.size());
    for (std::size_t i = 0; i < tables_.classDefs.size(); ++i) {
        const ClassDef& d = tables_.classDefs[i];
        Class c;
        c.id = d.id;
        c.parent = d.parent;
        c.enterHandler = d.enterHandler;
        c.leaveHandler = d.leaveHandler;
        c.updateHandler = d.updateHandler;
        c.currentWidget = d.currentWidget;
        bool cut = false;
        c.widgets = slice(tables_.classWidgets, d.firstWidget, d.widgetCount, cut);
        if (cut) {
            countBadIndex("reset: class widget slice");
        }
        c.behaviourFlags = d.behaviourFlags;
        c.renderFlags = d.renderFlags;
        c.reserved = d.reserved;
        // displayRow is the class's own table row. Derived classes copy it from their base below,
        // so each shares its base's display row.
        c.displayRow = static_cast<std::int32_t>(i);
        classes.push_back(std::move(c));
    }

    for (const DerivedClass& d : tables_.derivedClasses) {
        const std::size_t before = classes.size();
        // The search covers the table classes and earlier derived rows. A base id that matches
        // nothing drops the row without counting it.
        const int base = firstWithId(classes, d.baseId, before);
        if (base < 0) {
            continue;
        }
        // The copy keeps the base's widgets, flags, display row and every handler but enter; only
        // the id, the enter handler and, when given, the parent change.
        Class copy = classes[static_cast<std::size_t>(base)];
        copy.id = d.id;
        copy.enterHandler = d.enterHandler;
        if (d.parentId != 0) {
            // A parent id is resolved to a record index here, and one that matches no class gives
            // -1. A parent id of 0 keeps the base's parent.
            copy.parent = firstWithId(classes, d.parentId, before);
        }
        classes.push_back(std::move(copy));
    }
}

// Binding again under the same id replaces the earlier handler.
void System::bind(std::uint32_t id, Handler handler) { handlers[id] = std::move(handler); }

int System::call(std::uint32_t id, Instance& instance, int argument) {
    // Id 0 stands for no handler and is neither dispatched nor counted.
    if (id == 0) {
        return 0;
    }
    const auto it = handlers.find(id);
    // A bound but empty function counts as missing, like an id that was never bound; both yield 0.
    if (it != handlers.end() && it->second) {
        return it->second(instance, argument);
    }
    ++missingHandlerCounts[id];
    return 0;
}

// Each id lookup is a linear scan over the runtime records, so classes added by reset from derived
// rows are found too.
int System::classAt(std::uint32_t id) const { return firstWithId(classes, id, classes.size()); }

int System::widgetAt(std::uint32_t id) const { return firstWithId(widgets, id, widgets.size()); }

int System::elementAt(std::uint32_t id) const { return firstWithId(elements, id, elements.size()); }

const ElementDisplay* System::elementDisplay(int elementIndex) const {
    // Indexed by element position, the same pairing that reset uses.
    if (elementIndex < 0 || static_cast<std::size_t>(elementIndex) >= tables_.elementDisplay.size()) {
        return nullptr;
    }
    return &tables_.elementDisplay[static_cast<std::size_t>(elementIndex)];
}

int System::menuInput(Instance& instance, int widget) {
    // The first update after activation turns every input bit to repeating and holds input
    // back for a moment, whatever the input.
    if (host->inputButtonMask() != 0) {
        // Clearing the mask means this branch runs only once. On that update the delay hook gets
        // code 6 and 500 ms, and nothing is scrolled or activated.
        host->setInputButtonMask(0);
        if (delayHook) {
            delayHook(6, 500, instance);
        }
        return 0;
    }
    // Wrap-around, like the rest of the engine's counters: held input must not overflow it.
    auto scroll = static_cast<std::uint32_t>(scrollWord);
    if ((instance.input & kInputUp) != 0) {
        // Up moves the word by -8 and down by +8 on each update, so holding both leaves it
        // unchanged; one up update from 0 gives -8.
        scroll -= 8;
    }
    if ((instance.input & kInputDown) != 0) {
        scroll += 8;
    }
    scrollWord = static_cast<std::int32_t>(scroll);
    return handleMenuElementActivation(instance, widget);
}

void System::countBadIndex(const char* where) {
    // The transparent comparator lets the string_view be looked up directly, so a std::string key
    // is built only the first time a name is met.
    const std::string_view key(where);
    const auto it = badIndexCounts.find(key);
    if (it != badIndexCounts.end()) {
        ++it->second;
    } else {
        badIndexCounts.emplace(key, 1);
    }
}

Class* System::classRecord(int index, const char* where) {
    if (index < 0 || static_cast<std::size_t>(index) >= classes.size()) {
        countBadIndex(where);
        return nullptr;
    }
    return &classes[static_cast<std::size_t>(index)];
}

Widget* System::widgetRecord(int index, const char* where) {
    if (index < 0 || static_cast<std::size_t>(index) >= widgets.size()) {
        countBadIndex(where);
        return nullptr;
    }
    return &widgets[static_cast<std::size_t>(index)];
}

Element* System::elementRecord(int index, const char* where) {
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
        countBadIndex(where);
        return nullptr;
    }
    return &elements[static_cast<std::size_t>(index)];
}

int System::rows(const Widget& widget) {
    // elementCount 5 with a slice cut to 3 entries gives 3 rows; a negative count gives 0.
    return static_cast<int>(std::min<std::int64_t>(std::max(widget.elementCount, 0),
                                                   static_cast<std::int64_t>(widget.elements.size())));
}

Element* System::rowElement(int widget, int position, const char* where) {
    Widget* w = widgetRecord(widget, where);
    if (w == nullptr) {
        return nullptr;
    }
    // A position outside the rows is counted under the same name as a widget or element that does
    // not resolve.
    if (position < 0 || position >= rows(*w)) {
        countBadIndex(where);
        return nullptr;
    }
    // The list entry is an element index, and elementRecord checks it again.
    return elementRecord(w->elements[static_cast<std::size_t>(position)], where);
}

std::int32_t System::rowValue(int widget, int position, const char* where) {
    const Element* e = rowElement(widget, position, where);
    return e != nullptr ? e->value : -1;
}

}  // namespace velmora::game::ui
