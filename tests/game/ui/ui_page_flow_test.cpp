/*
 * Drives the UI system's page flow against small hand-built tables: a fixture lays out four lists
 * and ten pages whose enter, leave and update handlers, two row activation handlers and an update
 * hook all append to one shared log. Each test builds a System from the tables, sets an Instance's
 * page, focus and input, then calls one entry point (updateInstance, activate, switchClass,
 * handleMenuElementActivation or moveMenuPageSelection). It then compares the page indices, list
 * selections, state and the order of the log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/ui_system.h"
#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

// Pages, lists and items that exercise every rule of the page flow. Each page's enter,
// leave and update handlers and the activation handlers log what ran.
struct PageFlow : ::testing::Test {
    // Element, widget and page indices come back from t in creation order, so the first element is
    // 0, the sixth is 5 and the pages are 0 to 9; the expected logs below rely on those numbers.
    test::TestTables t;
    // Most pages share wrapList; the other lists exist for the cases that need their own row
    // rules.
    int wrapList = 0, noWrapList = 0, flaggedList = 0, switchList = 0;
    // Each page index equals its position in t.classDefs, which is also the number the log lines
    // print for it.
    int root = 0, child = 0, stays = 0, autoReturn = 0, autoClose = 0, frozen = 0, openRoot = 0, flagged = 0,
        switching = 0, autoReturnStays = 0;
    // Shared by every case in a test, so it is cleared before each call whose log is checked.
    std::vector<std::string> log;

    // Three consecutive handler ids per page from 0x100, so page 3 gets enter 0x109, leave 0x10A
    // and update 0x10B; the ten pages stay well below the row handlers at 0x900.
    static std::uint32_t enterOf(int c) { return 0x100 + 3 * static_cast<std::uint32_t>(c); }
    static std::uint32_t leaveOf(int c) { return enterOf(c) + 1; }
    static std::uint32_t updateOf(int c) { return enterOf(c) + 2; }

    PageFlow() {
        // These three rows are elements 0 to 2.
        const int a = t.element(), b = t.element(), c = t.element();
        wrapList = t.widget({a, b, c});
        // Element 5, the no-wrap list's last row, carries handler 0x900, which the case that logs
        // "activate 5" reaches.
        const int d = t.element(), e = t.element(), f = t.element(0, -1, 0x900);
        // The no-wrap flag makes openRoot's list stop at its last row instead of wrapping to row
        // 0.
        noWrapList = t.widget({d, e, f}, 0, kFirstWordBit | kListNoWrap);
        std::vector<int> nine;
        // Elements 6 to 14, none selectable, so a move on flaggedList finds no row to stop on.
        for (int i = 0; i < 9; ++i) nine.push_back(t.element(kStateNotSelectable));
        flaggedList = t.widget({nine[0], nine[1], nine[2], nine[3], nine[4], nine[5], nine[6], nine[7], nine[8]});
        // Row 1 switches on selection, row 2 on validate, row 3 has its own handler.
        const int plain = t.element();
        // onSelect, onValidate and handled are elements 16 to 18; their second argument 1 names
        // page 1, child, which the switching cases enter.
        const int onSelect = t.element(kStateSelectSwitches, 1);
        const int onValidate = t.element(0, 1);
        const int handled = t.element(0, 1, 0x901);
        switchList = t.widget({plain, onSelect, onValidate, handled});

        // The index is taken before t.page adds the page, so each page's handler ids match the
        // number its log lines print; only pages given update register an update handler.
        auto page = [&](int parent, int list, std::uint32_t behaviour, bool update = false) {
            const int index = static_cast<int>(t.classDefs.size());
            return t.page(parent, {list}, behaviour, enterOf(index), leaveOf(index), update ? updateOf(index) : 0);
        };
        // Root carries both the 0x10 bit of the cancel case and the 0x20 bit of the special-key
        // case.
        root = page(-1, wrapList, 0x30);
        child = page(root, wrapList, 0);
        // Only stays and frozen register an update handler, so only their cases could log an
        // update line.
        stays = page(root, wrapList, kClassCancelStays, true);
        autoReturn = page(root, wrapList, kClassAutoReturn);
        autoClose = page(-1, wrapList, kClassAutoReturn | kClassCancelCloses);
        frozen = page(-1, wrapList, kClassFrozen | kClassCancelCloses, true);
        openRoot = page(-1, noWrapList, 0);
        flagged = page(-1, flaggedList, 0);
        switching = page(-1, switchList, 0);
        autoReturnStays = page(root, wrapList, kClassAutoReturn | kClassCancelStays);
    }

    // Page handlers return 0 and row handlers return 1; the hook logs once per update, which is
    // why every expected update log ends with "hook".
    void bindLogging(System& ui) {
        for (int c = 0; c < static_cast<int>(t.classDefs.size()); ++c) {
            const std::string n = std::to_string(c);
            ui.bind(enterOf(c), [this, n](Instance&, int) { log.push_back("enter " + n); return 0; });
            ui.bind(leaveOf(c), [this, n](Instance&, int) { log.push_back("leave " + n); return 0; });
            ui.bind(updateOf(c), [this, n](Instance&, int) { log.push_back("update " + n); return 0; });
        }
        // The logged e is the row's element index, for example 5 or 18.
        ui.bind(0x900, [this](Instance&, int e) { log.push_back("activate " + std::to_string(e)); return 1; });
        ui.bind(0x901, [this](Instance&, int e) { log.push_back("activate " + std::to_string(e)); return 1; });
        ui.updateHook = [this](Instance&) { log.push_back("hook"); };
    }
};

// Each case sets one page's list selection and the instance's focus and input, runs a single
// updateInstance and checks state, current and previous page, selection and log.
TEST_F(PageFlow, OneUpdateOfTheCurrentPage) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        int page;
        int selected;  // of the page's list before the update
        std::uint32_t input;
        std::uint8_t focus;
        // Expected 2 where the page stays open and 3 in the cases that close it.
        int state;  // after the update
        int current;
        // -1 where the update records no previous page.
        int previous;
        int selectedAfter;
        Log log;
    };
    const std::uint32_t up = kInputUp, down = kInputDown, ok = kInputValidate, cancel = kInputCancel,
                        special = kInputSpecial;
    // Worked numbers: the flagged list walks 256 steps over 9 rows from row 0 and ends on 256 mod
    // 9 = 4; in the auto-return cancel case the return to root is followed by a second switch, so
    // root is left and entered again and becomes the previous page.
    const Case cases[] = {
        {"down moves the selection", root, 0, down, 1, 2, root, -1, 1, {"hook"}},
        {"down past the last row wraps to row 0", root, 2, down, 1, 2, root, -1, 0, {"hook"}},
        {"up past row 0 wraps to the last row", root, 0, up, 1, 2, root, -1, 2, {"hook"}},
        {"no-wrap list stays on its last row and offers the input to the row", openRoot, 2, down | ok, 1, 2,
         openRoot, -1, 2, {"activate 5", "hook"}},
        {"every row flagged: selection gives up after 256 steps", flagged, 0, down, 1, 2, flagged, -1, 256 % 9,
         {"hook"}},
        {"cancel on a root page with 0x10 closes, then the page is left", root, 0, cancel, 1, 3, root, -1, 0,
         {"leave 0", "hook"}},
        {"cancel on a root page without 0x10 goes on to the list", openRoot, 0, cancel, 1, 2, openRoot, -1, 0,
         {"hook"}},
        {"special key with 0x20 closes", root, 1, special, 1, 3, root, -1, 1, {"leave 0", "hook"}},
        {"cancel returns to the parent page", child, 0, cancel | down, 1, 2, root, child, 0,
         {"leave 1", "enter 0", "hook"}},
        {"cancel with 0x80 stays and runs the page update and the list", stays, 0, cancel | down, 1, 2, stays,
         -1, 1, {"update 2", "hook"}},
        {"auto-return with focus leaves at once; the list is not run", autoReturn, 1, down, 1, 2, root,
         autoReturn, 1, {"leave 3", "enter 0", "hook"}},
        {"auto-return waits for focus", autoReturn, 1, down, 0, 2, autoReturn, -1, 2, {"hook"}},
        {"auto-return with cancel: the cancel switches again", autoReturn, 0, cancel, 1, 2, root, root, 0,
         {"leave 3", "enter 0", "leave 0", "enter 0", "hook"}},
        {"auto-return without a parent closes with 0x10", autoClose, 0, down, 1, 3, autoClose, -1, 0,
         {"leave 4", "hook"}},
        {"auto-return with 0x80 stays and runs the list", autoReturnStays, 1, down, 1, 2, autoReturnStays, -1, 2,
         {"hook"}},
        {"a frozen page runs nothing but the hook", frozen, 0, cancel | down, 1, 2, frozen, -1, 0, {"hook"}},
        {"selecting a row with 0x40 switches to its target", switching, 0, down, 1, 2, child, switching, 1,
         {"leave 8", "enter 1", "hook"}},
        {"validate switches to the row's target", switching, 2, ok, 1, 2, child, switching, 2,
         {"leave 8", "enter 1", "hook"}},
        {"validate runs the row's own handler instead", switching, 3, ok, 1, 2, switching, -1, 3,
         {"activate 18", "hook"}},
    };
    for (const Case& c : cases) {
        // A new System per case keeps a selection set in one case from carrying into the next.
        System ui(t.set());
        bindLogging(ui);
        Instance instance;
        instance.currentClass = c.page;
        instance.state = kInstanceActive;
        instance.focus = c.focus;
        instance.input = c.input;
        // Every fixture page has exactly one list, so widgets[0] is the one whose selection is set
        // and checked.
        const int list = ui.classes[static_cast<std::size_t>(c.page)].widgets[0];
        ui.widgets[static_cast<std::size_t>(list)].selectedPosition = c.selected;
        log.clear();

        ui.updateInstance(instance);

        EXPECT_EQ(instance.state, c.state) << c.name;
        EXPECT_EQ(instance.currentClass, c.current) << c.name;
        EXPECT_EQ(instance.previousClass, c.previous) << c.name;
        EXPECT_EQ(ui.widgets[static_cast<std::size_t>(list)].selectedPosition, c.selectedAfter) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        // An empty map means the update hit no out-of-range index.
        EXPECT_TRUE(ui.badIndexCounts.empty()) << c.name;
    }
}

// Checks activate and switchClass, with a Host that records the input mask activate sets.
TEST_F(PageFlow, ActivateAndSwitch) {
    System ui(t.set());
    bindLogging(ui);
    std::uint32_t mask = 0;
    // Overrides only setInputButtonMask, storing the value so it can be compared with
    // kInputEdgeMask.
    struct MaskHost : Host {
        std::uint32_t* mask;
        explicit MaskHost(std::uint32_t* m) : mask(m) {}
        void setInputButtonMask(std::uint32_t m) override { *mask = m; }
    } host(&mask);
    ui.host = &host;
    int activated = 0;
    ui.activateHook = [&](Instance&) { ++activated; };

    Instance instance;
    ui.activate(instance);  // no current page: nothing
    EXPECT_EQ(instance.state, kInstanceCreated);
    instance.currentClass = child;
    // The stale value 5 shows that activate resets both fields to -1.
    instance.previousClass = instance.requestedClass = 5;
    ui.activate(instance);
    EXPECT_EQ(instance.state, kInstanceActive);
    EXPECT_EQ(instance.previousClass, -1);
    EXPECT_EQ(instance.requestedClass, -1);
    EXPECT_EQ(mask, kInputEdgeMask);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1"}));

    // Switching to the current page leaves and enters it and makes it its own previous page.
    log.clear();
    ui.switchClass(instance, child);
    EXPECT_EQ(log, (std::vector<std::string>{"leave 1", "enter 1"}));
    EXPECT_EQ(instance.previousClass, child);
    EXPECT_EQ(instance.requestedClass, child);

    // Validate on a row whose target is already current does nothing.
    log.clear();
    instance.input = kInputValidate;
    // Row 2 is onValidate, whose target child is the current page.
    ui.widgets[static_cast<std::size_t>(switchList)].selectedPosition = 2;
    EXPECT_EQ(ui.handleMenuElementActivation(instance, switchList), 0);
    EXPECT_TRUE(log.empty());

    // A leave handler that moves the instance elsewhere: that page becomes the previous one.
    ui.bind(leaveOf(child), [&](Instance& i, int) { i.currentClass = stays; return 0; });
    // The rebound leave handler runs first and moves currentClass to stays, and previousClass is
    // taken after it, so it names stays rather than child.
    ui.switchClass(instance, root);
    EXPECT_EQ(instance.currentClass, root);
    EXPECT_EQ(instance.previousClass, stays);
}

// Uses its own tables: frame carries the skip flag, dead holds only an unselectable row and empty
// has none, so a move from open at position 0 passes positions 1 to 3 and lands on other at 4.
TEST_F(PageFlow, PageSelectionSkipsFramesAndUnselectableLists) {
    test::TestTables p;
    const int a = p.element(), b = p.element(kStateNotSelectable), c = p.element();
    const int open = p.widget({a});
    const int frame = p.widget({c}, 0, kFirstWordBit | kListSkippedByPageSelection);
    const int dead = p.widget({b});
    const int empty = p.widget({});
    const int other = p.widget({c});
    const int wraps = p.page(-1, {open, frame, dead, empty, other}, 0);
    const int stops = p.page(-1, {open, frame, dead, empty, other}, kClassNoWrap);
    const int allDead = p.page(-1, {frame, dead, empty}, 0);
    System ui(p.set());
    Instance instance;
    // Sets the page's current list and the input, moves with left and right as the two directions,
    // and returns whether the position changed and where it ended.
    auto move = [&](int page, int from, std::uint32_t input) {
        ui.classes[static_cast<std::size_t>(page)].currentWidget = from;
        instance.input = input;
        const bool changed = ui.moveMenuPageSelection(instance, page, kInputLeft, kInputRight);
        return std::pair{changed, ui.classes[static_cast<std::size_t>(page)].currentWidget};
    };
    EXPECT_EQ(move(wraps, 0, kInputRight), std::pair(true, 4));
    EXPECT_EQ(move(wraps, 4, kInputRight), std::pair(true, 0));
    EXPECT_EQ(move(wraps, 0, kInputLeft), std::pair(true, 4));
    // With kClassNoWrap a move past either end reports no change and keeps the position.
    EXPECT_EQ(move(stops, 4, kInputRight), std::pair(false, 4));
    EXPECT_EQ(move(stops, 0, kInputLeft), std::pair(false, 0));
    // An input with no direction bit changes nothing.
    EXPECT_EQ(move(wraps, 0, 0), std::pair(false, 0));
    // Nothing selectable: the walk gives up after 256 steps (256 mod 3 = 1 from position 0).
    EXPECT_EQ(move(allDead, 0, kInputRight), std::pair(true, 256 % 3));
}

}  // namespace
}  // namespace velmora::game::ui
