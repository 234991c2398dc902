/*
 * Checks the compiled-in interface tables with the audit in ui_audit. TableLookup exposes the
 * class, widget and element tables to audit::runAudit, both by id and by row index, and the first
 * test expects no faults from it. TamperedLookup inherits that view but rewrites a few of the
 * returned words, chosen by id. The second test expects one report line for each rewrite, which
 * shows that every check can fire. Fault lines are joined into the failure message, so a failing
 * run lists every report.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <string>
#include <vector>

#include "game/ui/ui_tables.h"
#include "tests/game/ui/ui_audit.h"
#include "tests/game/ui/ui_audit_run.h"

namespace velmora::game::ui {
namespace {

// The audit's view of the compiled-in tables themselves.
class TableLookup : public audit::UiLookup {
public:
    int elementCount() const override { return kElementDefCount; }
    int classCount() const override { return kClassDefCount; }
    // Each id lookup scans its table and gives back the row index, or -1 when no row has that id.
    // The element, widget and classRecord accessors then take that index.
    int elementAt(std::uint32_t id) const override { return find(kElementDefs, id); }
    int widgetAt(std::uint32_t id) const override { return find(kWidgetDefs, id); }
    int classAt(std::uint32_t id) const override { return find(kClassDefs, id); }

    audit::ElementWords element(int index) const override {
        // Because .at checks the range, an index outside the table throws std::out_of_range. A
        // negative index is cast to a huge size_t first, so it throws as well.
        const ElementDef& e = kElementDefs.at(static_cast<std::size_t>(index));
        return {e.id, e.textIndex, e.textRoutine, e.fontKey, e.activationHandler, e.targetClass, e.stateFlags, e.styleFlags, e.thirdFlags};
    }
    audit::WidgetWords widget(int index) const override {
        const WidgetDef& w = kWidgetDefs.at(static_cast<std::size_t>(index));
        std::vector<std::int32_t> elements;
        // The widget's elements are the slice of kWidgetElements that starts at firstElement and
        // is elementCount entries long. A count of zero or less gives an empty list.
        for (std::int32_t i = 0; i < w.elementCount; ++i) {
            elements.push_back(kWidgetElements.at(static_cast<std::size_t>(w.firstElement + i)));
        }
        return {w.id, w.elementCount, w.selected, w.inputHandler, elements, w.firstListWord};
    }
    audit::ClassWords classRecord(int index) const override {
        const ClassDef& c = kClassDefs.at(static_cast<std::size_t>(index));
        std::vector<std::int32_t> widgets;
        // The class's widgets come the same way, from the slice of kClassWidgets given by
        // firstWidget and widgetCount.
        for (std::int32_t i = 0; i < c.widgetCount; ++i) {
            widgets.push_back(kClassWidgets.at(static_cast<std::size_t>(c.firstWidget + i)));
        }
        return {c.id, c.parent, c.enterHandler, c.leaveHandler, c.updateHandler, c.currentWidget, widgets, c.behaviourFlags, c.renderFlags};
    }

private:
    template <typename Rows>
    static int find(const Rows& rows, std::uint32_t id) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// Every fault is ended with a newline, so an empty fault list gives an empty message.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(UiTablesAudit, TablesHoldWhatTheScreensRelyOn) {
    const TableLookup tables;
    const std::vector<std::string> faults = audit::runAudit(tables);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A lookup that misreports a few words, to show that the audit notices each kind of fault.
class TamperedLookup : public TableLookup {
public:
    // Only the index accessors change. The id lookups are inherited, so the audit still finds the
    // real rows and then reads the altered words.
    audit::ElementWords element(int index) const override {
        audit::ElementWords e = TableLookup::element(index);
        if (e.id == 0x4E2490) {  // pause: resume bound to quit
            e.activationHandler = 0x4ADF40;
        }
        if (e.id == 0x4DE0D0) {  // sneak: options tab opens the leave tab
            e.targetClass = 5;
        }
        if (e.id == 0x4DE920) {  // sneak: wrong text line
            e.textIndex = 13;
        }
        if (e.id == 0x4E44D0) {  // dial lock: dial selectable
            e.stateFlags = 0x20000000;
        }
        if (e.id == 0x4DE160) {  // clock line: unknown routine
            e.textRoutine = 0x12345;
        }
        return e;
    }
    audit::WidgetWords widget(int index) const override {
        audit::WidgetWords w = TableLookup::widget(index);
        if (w.id == 0x4E2530) {  // pause entries swapped
            // Swapping the second and third entries needs the pause widget to hold at least three
            // elements.
            std::swap(w.elements[1], w.elements[2]);
        }
        return w;
    }
    audit::ClassWords classRecord(int index) const override {
        audit::ClassWords c = TableLookup::classRecord(index);
        if (c.id == 0x4E4170) {  // terminal text page without parent
            c.parent = -1;
        }
        return c;
    }
};

TEST(UiTablesAudit, ReportsEachMisreportedWord) {
    const TamperedLookup tampered;
    const std::vector<std::string> faults = audit::runAudit(tampered);
    // Returns true when any fault line contains the given text, so each expectation matches a
    // fragment rather than a whole line.
    const auto reported = [&](const std::string& part) {
        for (const std::string& line : faults) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(reported("(0x4E2490): activation handler 0x4ADF40")) << joined(faults);
    EXPECT_TRUE(reported("(0x4DE0D0): target class 5")) << joined(faults);
    EXPECT_TRUE(reported("(0x4DE920): text line 13")) << joined(faults);
    EXPECT_TRUE(reported("(0x4E44D0): state flags")) << joined(faults);
    EXPECT_TRUE(reported("unknown routine 0x12345")) << joined(faults);
    // No override touches 0x49E090, and the real tables report nothing in the first test, so this
    // line can only come from one of the rewritten words.
    EXPECT_TRUE(reported("(0x49E090): carried by no element")) << joined(faults);
    EXPECT_TRUE(reported("(0x4E2530): element list differs")) << joined(faults);
    EXPECT_TRUE(reported("(0x4E4170): parent -1")) << joined(faults);
}

}  // namespace
}  // namespace velmora::game::ui
