/*
 * Builds a System either from the game's tables or from small TestTables sets, then checks the
 * records it derives, how handler ids are dispatched and counted, and how the menu input handler
 * holds back its first input. Records link to each other by index into System's vectors. The tests
 * also pass indices that resolve to nothing and expect each one to be skipped and tallied in
 * badIndexCounts, under the name of the operation that met it. Host calls go through ui.host,
 * which points at defaultHost unless a test installs its own. Bound handlers survive reset(),
 * while edits to records do not.
 */
#include "game/ui/ui_system.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <tuple>
#include <vector>

#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

TEST(UiSystem, BuildsTheGameTablesWithTheDerivedPages) {
    System ui;
    // The three derived pages sit at indices 52 to 54, the last three of the 55.
    ASSERT_EQ(ui.classes.size(), 55u);
    EXPECT_EQ(ui.widgets.size(), 64u);
    EXPECT_EQ(ui.elements.size(), 210u);
    EXPECT_TRUE(ui.badIndexCounts.empty());

    // Every link of the hand-written rows resolves: page lists, element lists, parents and
    // target pages.
    for (const Class& c : ui.classes) {
        // Only the upper bound is checked, so a negative parent passes.
        EXPECT_LT(c.parent, 55) << std::hex << c.id;
        // currentWidget is a position in the page's own list, not a widget index. Casting -1 to
        // size_t gives a huge value that fails the first test, hence the separate -1 case.
        EXPECT_EQ(static_cast<std::size_t>(c.currentWidget) < c.widgets.size() || c.currentWidget == -1, true)
            << std::hex << c.id;
        for (int w : c.widgets) EXPECT_TRUE(w >= 0 && w < 64) << std::hex << c.id;
    }
    for (const Widget& w : ui.widgets) {
        // A slice that does not resolve is left empty (see the last test), so this also shows that
        // no game list slice was dropped.
        EXPECT_EQ(w.elements.size(), static_cast<std::size_t>(w.elementCount)) << std::hex << w.id;
        for (int e : w.elements) EXPECT_TRUE(e >= 0 && e < 210) << std::hex << w.id;
    }
    // Only the upper bound is checked, so a negative target passes.
    for (const Element& e : ui.elements) EXPECT_LT(e.targetClass, 55) << std::hex << e.id;

    // The derived pages copy their base whole; only the id, the enter handler and a given
    // parent differ.
    struct Derived {
        // id is the derived page, base is the id of the page it copies, enter is its expected
        // enter handler, and index and parent are its expected class index and parent index.
        std::uint32_t id, base, enter;
        int index, parent;
    };
    const Derived derived[] = {
        {0xE0000100, 0x4DD570, 0xE0000101, 52, 25},
        {0xE0000102, 0x4DD848, 0xE0000103, 53, 24},
        {0xE0000104, 0x4DD570, 0xE0000105, 54, 25},
    };
    for (const Derived& d : derived) {
        ASSERT_EQ(ui.classAt(d.id), d.index);
        const Class& copy = ui.classes[static_cast<std::size_t>(d.index)];
        const Class& base = ui.classes[static_cast<std::size_t>(ui.classAt(d.base))];
        EXPECT_EQ(copy.enterHandler, d.enter);
        EXPECT_NE(copy.enterHandler, base.enterHandler);
        EXPECT_EQ(copy.parent, d.parent);
        EXPECT_EQ(copy.widgets, base.widgets);
        // Each copy owns its own list storage, so editing one page's list leaves the other page
        // untouched.
        EXPECT_NE(copy.widgets.data(), base.widgets.data());
        // std::tie compares all remaining fields in one assertion.
        EXPECT_EQ(std::tie(copy.updateHandler, copy.leaveHandler, copy.currentWidget, copy.behaviourFlags,
                           copy.renderFlags, copy.reserved, copy.displayRow),
                  std::tie(base.updateHandler, base.leaveHandler, base.currentWidget, base.behaviourFlags,
                           base.renderFlags, base.reserved, base.displayRow));
        // A derived page reuses its base's definition row for display rather than getting a row of
        // its own.
        EXPECT_LT(copy.displayRow, kClassDefCount);
    }
    // Index 24 is page 0x4DD438, the parent given to the copy of 0x4DD848.
    EXPECT_EQ(ui.classAt(0x4DD438), 24);
    // The base 0x4DD570 already has parent 25, so the parent check on its two copies cannot tell a
    // copied parent from a given one.
    EXPECT_EQ(ui.classes[static_cast<std::size_t>(ui.classAt(0x4DD570))].parent, 25);

    // Element 30 belongs to two lists: a change through one shows in the other.
    const int shared = ui.widgets[0].elements.back();
    EXPECT_EQ(ui.widgets[10].elements.back(), shared);
    // setListX writes the x of every entry of list 0 that resolves, so the change is visible
    // through list 10, which holds the same element index.
    ui.setListX(0, 77);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(ui.widgets[10].elements.back())].x, 77);

    // A rebuild discards run-time changes but keeps bound handlers.
    ui.bind(0x1234, [](Instance&, int) { return 5; });
    // reset rebuilds every record from the tables; bindings are kept apart from the records, so
    // they stay.
    ui.reset();
    Instance instance;
    // The shared element's x returns to its display row's value, which undoes the 77.
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(shared)].x, kElementDisplay[static_cast<std::size_t>(shared)].x);
    EXPECT_EQ(ui.call(0x1234, instance, 0), 5);
}

TEST(UiSystem, HandlersAndMissingHandlerCounts) {
    test::TestTables t;
    const int e = t.element();
    const int w = t.widget({e});
    t.page(-1, {w}, 0);
    System ui(t.set());
    Instance instance;
    instance.state = kInstanceActive;

    // Handler id 0 answers 0 and is not counted as missing.
    EXPECT_EQ(ui.call(0, instance, 0), 0);
    EXPECT_TRUE(ui.missingHandlerCounts.empty());
    // An unbound id also answers 0 but is tallied per id; two calls give a count of 2.
    EXPECT_EQ(ui.call(0x4AE120, instance, 3), 0);
    EXPECT_EQ(ui.call(0x4AE120, instance, 3), 0);
    EXPECT_EQ(ui.missingHandlerCounts, (std::map<std::uint32_t, std::uint32_t>{{0x4AE120, 2}}));

    int seen = -1;
    // Binding after misses takes effect at once, and the call's argument reaches the handler
    // unchanged.
    ui.bind(0x4AE120, [&](Instance&, int argument) { seen = argument; return 7; });
    EXPECT_EQ(ui.call(0x4AE120, instance, 3), 7);
    EXPECT_EQ(seen, 3);

    // The close handler, then a replacement that wins.
    EXPECT_EQ(ui.call(System::kCloseHandler, instance, 0), 0);
    // The built-in close handler returns 0 and moves the instance to the closing state.
    EXPECT_EQ(instance.state, kInstanceClosing);
    instance.state = kInstanceActive;
    // A binding for kCloseHandler replaces the built-in one, so the state no longer changes.
    ui.bind(System::kCloseHandler, [](Instance&, int) { return 9; });
    EXPECT_EQ(ui.call(System::kCloseHandler, instance, 0), 9);
    EXPECT_EQ(instance.state, kInstanceActive);

    // The lookups find the first record with an id, -1 for none.
    EXPECT_EQ(ui.classAt(0x1000), 0);
    EXPECT_EQ(ui.widgetAt(0x2000), 0);
    EXPECT_EQ(ui.elementAt(0x3000), 0);
    // This is a game page id that is absent from the test set.
    EXPECT_EQ(ui.classAt(0x4DED80), -1);
    // With a duplicate id appended, the lookup still returns index 0, because the first match
    // wins.
    ui.classes.push_back(ui.classes[0]);
    EXPECT_EQ(ui.classAt(0x1000), 0);
}

TEST(UiSystem, MenuInputHandlerHoldsTheFirstInputThenScrolls) {
    test::TestTables t;
    const int e = t.element(0, -1, 0x777);
    const int w = t.widget({e}, System::kMenuInputHandler);
    t.page(-1, {w}, 0);
    System ui(t.set());
    // Records the mask the handler sets, starting from kInputEdgeMask.
    struct MaskHost : Host {
        std::uint32_t mask = kInputEdgeMask;
        void setInputButtonMask(std::uint32_t m) override { mask = m; }
        std::uint32_t inputButtonMask() override { return mask; }
    } host;
    ui.host = &host;
    std::vector<std::tuple<int, int>> delays;
    ui.delayHook = [&](int code, int ms, Instance&) { delays.emplace_back(code, ms); };
    int activations = 0;
    ui.bind(0x777, [&](Instance&, int) { return ++activations; });

    Instance instance;
    instance.currentClass = 0;
    instance.state = kInstanceActive;
    instance.input = kInputDown | kInputValidate;
    ui.updateInstance(instance);  // held back: the mask switches to repeating input
    // The mask drops to 0 and one 500 ms delay is requested with code 6, while scrolling and
    // activation wait.
    EXPECT_EQ(host.mask, 0u);
    EXPECT_EQ(delays, (std::vector<std::tuple<int, int>>{{6, 500}}));
    EXPECT_EQ(ui.scrollWord, 0);
    EXPECT_EQ(activations, 0);

    // The same Down plus Validate input now scrolls by 8 and activates the element once.
    ui.updateInstance(instance);
    EXPECT_EQ(ui.scrollWord, 8);
    EXPECT_EQ(activations, 1);
    instance.input = kInputUp;
    ui.updateInstance(instance);
    ui.updateInstance(instance);
    // Each Up subtracts 8, so the value goes from 8 to 0 to -8; Up carries no Validate, so
    // activations stay at 1.
    EXPECT_EQ(ui.scrollWord, -8);
    EXPECT_EQ(activations, 1);
    // Only the first held input requests a delay.
    EXPECT_EQ(delays.size(), 1u);
}

TEST(UiSystem, DefaultHostAnswersNeutrallyAndCountsByName) {
    System ui;
    // With no host installed, ui.host points at the built-in defaultHost.
    Host& host = *ui.host;
    EXPECT_EQ(&host, &ui.defaultHost);
    // The object queries answer code 3 and the list operations answer code 2, without touching any
    // object.
    EXPECT_EQ(host.objectListCount().code, 3);
    EXPECT_EQ(host.loadActiveObjectRecord(0).code, 3);
    EXPECT_EQ(host.objectField(0).code, 3);
    EXPECT_EQ(host.moveObjectBetweenLists(0, 9).code, 2);
    EXPECT_EQ(host.isObjectInList(0).code, 2);
    EXPECT_EQ(host.countVisibleObjects(), 0);
    EXPECT_EQ(host.inputButtonMask(), 0u);
    host.setInputButtonMask(5);
    host.setInputButtonMask(5);
    // callCounts is keyed by method name and counts every call, repeats included.
    EXPECT_EQ(host.callCounts.at("setInputButtonMask"), 2u);
    EXPECT_EQ(host.callCounts.at("objectListCount"), 1u);
}

// The element rows are written by hand: a link that does not resolve is counted under the
// operation that met it, and nothing reads past a table (the sanitizers watch every case).
TEST(UiSystem, IndicesThatDoNotResolveAreCountedNeverRead) {
    test::TestTables t;
    const int good = t.element();
    // Selecting this element switches to page 99, which does not exist.
    const int toNowhere = t.element(kStateSelectSwitches, 99);
    // Entry 500 names no element, so the list has three positions of which two resolve.
    const int list = t.widget({good, 500, toNowhere});
    const int dangling = t.widget({good});
    // The slice starts past the element table, so reset leaves this list empty and counts it once.
    t.widgetDefs[static_cast<std::size_t>(dangling)].firstElement = 1000;  // a slice past the table
    // Neither parent 42 nor widget 77 exists.
    const int page = t.page(42, {list, 77}, 0);
    System ui(t.set());
    std::vector<System::SlideCall> slides;
    // slideLog records each slide that starts; it stays empty because every slide below names a
    // missing page.
    ui.slideLog = &slides;
    EXPECT_EQ(ui.badIndexCounts.at("reset: widget element slice"), 1u);
    EXPECT_TRUE(ui.widgets[static_cast<std::size_t>(dangling)].elements.empty());

    Instance instance;
    instance.state = kInstanceActive;
    instance.currentClass = page;

    // Selection onto the element 500 entry and past it onto a row whose target is page 99.
    instance.input = kInputDown;
    // The selection moves onto entry 500 without reading it, and the call returns 1.
    EXPECT_EQ(ui.moveMenuElementSelection(instance, list, kInputUp, kInputDown), 1);
    EXPECT_EQ(ui.widgets[static_cast<std::size_t>(list)].selectedPosition, 1);
    // Moving on to toNowhere tries to switch to page 99; the attempt is counted and the page
    // stays.
    EXPECT_EQ(ui.moveMenuElementSelection(instance, list, kInputUp, kInputDown), 1);
    EXPECT_EQ(instance.currentClass, page);
    EXPECT_EQ(ui.badIndexCounts.at("switchClass: class"), 1u);
    instance.input = kInputValidate;
    ui.widgets[static_cast<std::size_t>(list)].selectedPosition = 1;
    // Activating position 1 meets entry 500, counts it and returns 0.
    EXPECT_EQ(ui.handleMenuElementActivation(instance, list), 0);
    EXPECT_EQ(ui.badIndexCounts.at("handleMenuElementActivation: element"), 1u);

    // Cancel toward parent 42 does nothing; page selection never lands on widget 77.
    instance.input = kInputCancel;
    // Cancel looks for parent 42, cannot resolve it and stays on the page.
    ui.updateInstance(instance);
    EXPECT_EQ(instance.currentClass, page);
    EXPECT_GE(ui.badIndexCounts.at("updateClassState: parent"), 1u);
    instance.input = kInputRight;
    EXPECT_FALSE(ui.moveMenuPageSelection(instance, page, kInputLeft, kInputRight));
    EXPECT_GE(ui.badIndexCounts.at("moveMenuPageSelection: widget"), 1u);

    // Lists with a dangling entry change the entries that resolve.
    ui.setListX(list, 33);
    // Entries are spaced from y 10 in steps of 20, so toNowhere at position 2 gets 10 + 2 × 20 =
    // 50.
    ui.distributeListY(list, 10, 20);
    ui.applyObjectFlagsToList(list, kSecondWordBit | kStyleHidden, true);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(good)].x, 33);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(toNowhere)].y, 50);
    EXPECT_NE(ui.elements[static_cast<std::size_t>(toNowhere)].styleFlags & kStyleHidden, 0u);
    // Only entry 500 fails to resolve, so the count is 1.
    EXPECT_EQ(ui.badIndexCounts.at("setListX: element"), 1u);
    // These calls carry no expectations; they run so the sanitizers check that they read nothing
    // outside the tables.
    ui.applyObjectListSelectionRender(list, 0, 1);
    ui.applyObjectListElementRender(list, 0);
    instance.input = kInputDown;
    ui.handleObjectListNavigation(instance, list);

    // Indices past the tables, or a runtime record corrupted by hand.
    const int bad[] = {-1, 3, 1000};
    for (int i : bad) {
        ui.setObjectRenderFlags(i, kFirstWordBit | 1, true);
        ui.setObjectSecondaryFlags(i, kFirstWordBit | 1, true);
        EXPECT_EQ(ui.getObjectSecondaryFlags(i, kFirstWordBit | 1), 0u);
        ui.setElementColor(i, 1, 2, 3);
        ui.copyListColor(list, i);
        ui.setListHeight(i, 5);
        EXPECT_EQ(ui.selectedElement(i), -1);
        ui.startDirectionalSlide(i, 3, 15, 0x40010000);
        ui.stepPage(i, 5);
        EXPECT_EQ(ui.switchClass(instance, i), 0);
        EXPECT_FALSE(ui.moveMenuPageSelection(instance, i, kInputLeft, kInputRight));
        EXPECT_EQ(ui.updateClassState(instance, i), 0);
        ui.applyObjectListSelectionRender(i, 0, 1);
    }
    EXPECT_TRUE(slides.empty());
    // One count per bad value, because each startDirectionalSlide call met a missing page.
    EXPECT_EQ(ui.badIndexCounts.at("startDirectionalSlide: class"), 3u);
    ui.widgets[static_cast<std::size_t>(list)].selectedPosition = 1000;
    // Both fields now point far past the list's three entries, so selectedElement answers -1
    // instead of reading.
    ui.widgets[static_cast<std::size_t>(list)].elementCount = 1000;
    EXPECT_EQ(ui.selectedElement(list), -1);
    instance.input = kInputValidate;
    EXPECT_EQ(ui.handleMenuElementActivation(instance, list), 0);
    // The page's list has two entries, so position 5 does not resolve during the next update.
    ui.classes[0].currentWidget = 5;
    instance.input = kInputDown;
    ui.updateInstance(instance);
    EXPECT_EQ(ui.badIndexCounts.at("updateClassState: current widget"), 1u);
    // A page index past the table: activate and update each count it once and leave the state
    // active.
    instance.currentClass = 1000;
    instance.state = kInstanceActive;
    ui.activate(instance);
    ui.updateInstance(instance);
    EXPECT_EQ(instance.state, kInstanceActive);
    EXPECT_EQ(ui.badIndexCounts.at("activate: current class"), 1u);
    EXPECT_EQ(ui.badIndexCounts.at("updateInstance: current class"), 1u);
}

}  // namespace
}  // namespace velmora::game::ui
