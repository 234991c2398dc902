/*
 * Builds small interface tables in memory for tests. element, widget and page each append one row
 * and return its index, and later calls pass that index as a list entry, a target or a parent. set
 * then hands all seven vectors to a TableSet. widget and page start each slice at the current end
 * of the flat list, so the slices tile that list in call order, as the compiled tables keep them.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/ui/ui_system.h"

namespace velmora::game::ui::test {

// A small set of interface tables built row by row; ids are 0x1000 + index so a test can
// find records by id as the game does.
struct TestTables {
    std::vector<ClassDef> classDefs;
    std::vector<std::int32_t> classWidgets;
    std::vector<WidgetDef> widgetDefs;
    std::vector<std::int32_t> widgetElements;
    std::vector<ElementDef> elementDefs;
    std::vector<ElementDisplay> elementDisplay;
    std::vector<DerivedClass> derivedClasses;

    // Element ids run 0x3000 plus the row index. An empty display row is pushed as well, so
    // elementDisplay stays parallel to elementDefs. The state and style words carry their marker
    // bits, as every compiled element row does.
    int element(std::uint32_t state = 0, std::int32_t target = -1, std::uint32_t handler = 0) {
        ElementDef d;
        d.id = 0x3000 + static_cast<std::uint32_t>(elementDefs.size());
        d.textIndex = -1;
        d.activationHandler = handler;
        d.targetClass = target;
        d.stateFlags = kFirstWordBit | state;
        d.styleFlags = kSecondWordBit;
        elementDefs.push_back(d);
        elementDisplay.push_back({});
        return static_cast<int>(elementDefs.size()) - 1;
    }

    // Widget ids run 0x2000 plus the row index. firstElement is the list's size before the insert:
    // widget({0, 1}) followed by widget({2}) gives slices that start at 0 and at 2.
    int widget(std::initializer_list<std::int32_t> elements, std::uint32_t handler = 0, std::uint32_t listWord = 0,
               std::int32_t selected = 0) {
        WidgetDef d;
        d.id = 0x2000 + static_cast<std::uint32_t>(widgetDefs.size());
        d.elementCount = static_cast<std::int32_t>(elements.size());
        d.selected = selected;
        d.inputHandler = handler;
        d.firstElement = static_cast<std::int32_t>(widgetElements.size());
        d.firstListWord = listWord;
        widgetElements.insert(widgetElements.end(), elements);
        widgetDefs.push_back(d);
        return static_cast<int>(widgetDefs.size()) - 1;
    }

    // Class ids run 0x1000 plus the row index. parent is a class index or -1, and behaviour is
    // ORed with the first-word marker. Fields not set here, such as currentWidget and renderFlags,
    // keep the values ClassDef gives them.
    int page(std::int32_t parent, std::initializer_list<std::int32_t> widgets, std::uint32_t behaviour,
             std::uint32_t enter = 0, std::uint32_t leave = 0, std::uint32_t update = 0) {
        ClassDef d;
        d.id = 0x1000 + static_cast<std::uint32_t>(classDefs.size());
        d.parent = parent;
        d.enterHandler = enter;
        d.leaveHandler = leave;
        d.updateHandler = update;
        d.widgetCount = static_cast<std::int32_t>(widgets.size());
        d.firstWidget = static_cast<std::int32_t>(classWidgets.size());
        d.behaviourFlags = kFirstWordBit | behaviour;
        classWidgets.insert(classWidgets.end(), widgets);
        classDefs.push_back(d);
        return static_cast<int>(classDefs.size()) - 1;
    }

    // Passes the vectors in the order of TableSet's fields. derivedClasses has no builder method,
    // so it holds whatever the caller pushed into it.
    TableSet set() const {
        return {classDefs, classWidgets, widgetDefs, widgetElements, elementDefs, elementDisplay, derivedClasses};
    }
};

}  // namespace velmora::game::ui::test
