/*
 * Checks System's flag words and list operations on pages built from TestTables: flag bits set and
 * read in whichever word a naming bit picks, geometry and colour applied to a whole list, and
 * object lists that fill their rows through a Host. ObjectHost answers the engine's object queries
 * from plain vectors and records every loaded index, so tests can see which object was made
 * active. The ObjectList fixture builds one page holding a nine-row list, and MarkedObjectList
 * passes a list word that turns on each availability test so rows can be marked unavailable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "game/ui/ui_system.h"
#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

TEST(UiFlagWords, TheNamingBitPicksTheWordAndIsNeverChanged) {
    test::TestTables t;
    const int e = t.element();
    // The widget's first list word starts with its naming bit and 0x4 set.
    const int w = t.widget({e}, 0, kFirstWordBit | 0x4);
    t.page(-1, {w}, 0);
    System ui(t.set());
    Element& el = ui.elements[static_cast<std::size_t>(e)];
    // The third word starts with only its naming bit, which every expected third value keeps.
    el.thirdFlags = kThirdWordBit;

    struct Case {
        const char* name;
        std::uint32_t flags;
        bool on;
        std::uint32_t state, style, third;
    };
    // Cases run in order on one element, each starting from the previous case's words: 0x40000000
    // names the style word, 0x20000000 the state word and 0x80000000 the third word, and flags
    // without a naming bit change nothing.
    const Case cases[] = {
        {"style bit set", 0x40000001, true, 0x20000000, 0x40000001, 0x80000000},
        {"no naming bit does nothing", 0x1, true, 0x20000000, 0x40000001, 0x80000000},
        {"state bit set", 0x20000044, true, 0x20000044, 0x40000001, 0x80000000},
        {"clearing leaves the naming bit", 0x20000004, false, 0x20000040, 0x40000001, 0x80000000},
        {"clearing the naming bit itself does nothing", 0x20000000, false, 0x20000040, 0x40000001, 0x80000000},
        {"third word by its bit", 0x80000010, true, 0x20000040, 0x40000001, 0x80000010},
        {"third word cleared, naming bit stays", 0x80000010, false, 0x20000040, 0x40000001, 0x80000000},
    };
    for (const Case& c : cases) {
        ui.setObjectRenderFlags(e, c.flags, c.on);
        EXPECT_EQ(el.stateFlags, c.state) << c.name;
        EXPECT_EQ(el.styleFlags, c.style) << c.name;
        EXPECT_EQ(el.thirdFlags, c.third) << c.name;
    }

    // Widget words: the test yields the argument's bits that are set, without naming bits.
    EXPECT_EQ(ui.getObjectSecondaryFlags(w, kFirstWordBit), 0u);
    // Of 0xC only 0x4 is set, and the answer carries no naming bit.
    EXPECT_EQ(ui.getObjectSecondaryFlags(w, kFirstWordBit | 0xC), 0x4u);
    // The second list word stores 0x8 without its naming bit.
    ui.setObjectSecondaryFlags(w, kSecondWordBit | 0x8, true);
    EXPECT_EQ(ui.widgets[0].secondListWord, 0x8u);
    ui.setObjectSecondaryFlags(w, 0x8, false);  // no naming bit
    EXPECT_EQ(ui.getObjectSecondaryFlags(w, kSecondWordBit | 0x8), 0x8u);
    // The third list word never had 0x8, so asking for it there gives 0.
    EXPECT_EQ(ui.getObjectSecondaryFlags(w, kThirdWordBit | 0x8), 0u);

    Class& page = ui.classes[0];
    // On a page, 0x40000000 selects renderFlags, which stores bits without the naming bit, while
    // 0x20000000 selects behaviourFlags, which keeps it as stored.
    System::setRenderFlagBits(page, 0x40010000, true);
    System::setRenderFlagBits(page, 0x20000100, true);
    EXPECT_EQ(page.renderFlags, 0x10000u);
    EXPECT_EQ(page.behaviourFlags, 0x20000100u);
    EXPECT_EQ(System::getRenderFlagBits(page, 0x40010000), 0x10000u);
    EXPECT_EQ(System::getRenderFlagBits(page, 0x20000000), 0u);
}

TEST(UiLists, GeometryAndColourOfAWholeList) {
    test::TestTables t;
    std::vector<int> rows;
    for (int i = 0; i < 7; ++i) rows.push_back(t.element());
    const int six = t.widget({rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]});
    const int other = t.widget({rows[6]});
    t.page(-1, {six, other}, 0);
    System ui(t.set());
    ui.elements[static_cast<std::size_t>(rows[0])].layer = 12;

    // Rows start at y 95 and step by 30, so the six rows sit at 95, 125, up to 245.
    ui.distributeListY(six, 95, 30);
    ui.setListX(six, 40);
    ui.setListHeight(six, 20);
    ui.setListColor(six, 255, 0, 0);
    ui.setElementColor(rows[6], 1, 2, 3);
    // The colour of rows[6] (1, 2, 3) is copied onto every row of the six-row list, replacing the
    // red set just before.
    ui.copyListColor(six, rows[6]);
    const std::int16_t ys[] = {95, 125, 155, 185, 215, 245};
    for (int i = 0; i < 6; ++i) {
        const Element& e = ui.elements[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])];
        EXPECT_EQ(e.y, ys[i]);
        EXPECT_EQ(e.x, 40);
        EXPECT_EQ(e.height, 20);
        EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue}), (std::vector<int>{1, 2, 3}));
    }
    // The list operations leave the layer alone, and rows of the other list keep their x of 0.
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[0])].layer, 12);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[6])].x, 0);

    // A shortened element count limits every list operation.
    ui.widgets[static_cast<std::size_t>(six)].elementCount = 2;
    // With two counted elements only rows 0 and 1 move to 90; row 2 keeps 40.
    ui.setListX(six, 90);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[1])].x, 90);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[2])].x, 40);
}

// The game's object lists as the engine sees them through its host.
struct ObjectHost : Host {
    // Stays -1 until setObjectListContext is called, and objectListCount answers {0, 3} while it
    // is negative.
    int context = -1;
    int objects = 0;
    int visible = 0;
    // Every index passed to loadActiveObjectRecord, in call order.
    std::vector<int> loaded;
    // Indices listed here change that index's answer in the matching query below.
    std::vector<int> noField, flagged, typeOne, heldElsewhere;

    static bool in(const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); }
    void setObjectListContext(int list) override { context = list; }
    Reply objectListCount() override { return context < 0 ? Reply{0, 3} : Reply{objects, 0}; }
    Reply loadActiveObjectRecord(int index) override {
        loaded.push_back(index);
        return {0, 1};
    }
    Reply objectField(int index) override { return {in(noField, index) ? 0 : 100, 1}; }
    // Op 10 consults flagged and op 9 consults typeOne; any other op answers 2.
    Reply moveObjectBetweenLists(int index, int op) override {
        if (op == 10) return {0, in(flagged, index) ? 2 : 1};
        if (op == 9) return {0, in(typeOne, index) ? 2 : 1};
        return {0, 2};
    }
    Reply isObjectInList(int index) override { return {0, in(heldElsewhere, index) ? 2 : 1}; }
    int countVisibleObjects() override { return visible; }
};

struct ObjectList : ::testing::Test {
    test::TestTables t;
    std::vector<int> rows;
    int list = 0;
    ObjectHost host;

    // The list word becomes the widget's first list word; the default 0 passes none of the test
    // bits that MarkedObjectList uses.
    explicit ObjectList(std::uint32_t listWord = 0) {
        for (int i = 0; i < 9; ++i) rows.push_back(t.element());
        list = t.widget({rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], rows[8]}, 0,
                        listWord);
        t.page(-1, {list}, 0);
    }

    // Each row's value: the object index it shows, or -1 for an empty row.
    std::vector<int> values(const System& ui) const {
        std::vector<int> out;
        for (int e : rows) out.push_back(ui.elements[static_cast<std::size_t>(e)].value);
        return out;
    }
    static std::vector<int> range(int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(first + i);
        return out;
    }
};

TEST_F(ObjectList, ScrollsWhileTheSelectionStaysInTheMiddle) {
    System ui(t.set());
    ui.host = &host;
    host.objects = 20;
    // The last argument becomes the host's list context; 20 objects fill the nine rows with 0 to
    // 8, and only the selected object 0 is loaded.
    ui.applyObjectListSelectionRender(list, -1, 2);
    EXPECT_EQ(host.context, 2);
    EXPECT_EQ(ui.widgets[0].itemCount, 20);
    EXPECT_EQ(values(ui), range(0, 9));
    EXPECT_EQ(host.loaded, std::vector<int>{0});
    EXPECT_NE(ui.elements[static_cast<std::size_t>(rows[0])].stateFlags & kStateObjectList, 0u);

    Instance instance;
    instance.input = kInputDown;
    // With the selection on middle row 4, Down scrolls by one instead of moving: rows show 1 to 9
    // and object 1 + 4 = 5 is loaded.
    ui.widgets[0].selectedPosition = 4;
    EXPECT_TRUE(ui.handleObjectListNavigation(instance, list));
    EXPECT_EQ(values(ui), range(1, 9));
    EXPECT_EQ(ui.widgets[0].selectedPosition, 4);
    EXPECT_EQ(host.loaded.back(), 5);
    // The arrows show the state before the move: nothing above, more below.
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[0])].styleFlags & kStyleMoreAbove, 0u);
    EXPECT_NE(ui.elements[static_cast<std::size_t>(rows[8])].styleFlags & kStyleMoreBelow, 0u);

    // Ten more scrolls show 11 to 19, the last of 20 objects, so further Downs move the selection
    // to 5 through 8 and load 11 + sel.
    for (int i = 0; i < 10; ++i) ui.handleObjectListNavigation(instance, list);
    EXPECT_EQ(values(ui), range(11, 9));
    EXPECT_EQ(ui.widgets[0].selectedPosition, 4);
    for (int sel = 5; sel <= 8; ++sel) {
        EXPECT_TRUE(ui.handleObjectListNavigation(instance, list));
        EXPECT_EQ(ui.widgets[0].selectedPosition, sel);
        EXPECT_EQ(host.loaded.back(), 11 + sel);
    }
    // At the end only the activation sees the input.
    const std::size_t loads = host.loaded.size();
    // At the last row Down returns false and loads nothing.
    EXPECT_FALSE(ui.handleObjectListNavigation(instance, list));
    EXPECT_EQ(ui.widgets[0].selectedPosition, 8);
    EXPECT_EQ(host.loaded.size(), loads);
    // Now there is more above and nothing below.
    EXPECT_NE(ui.elements[static_cast<std::size_t>(rows[0])].styleFlags & kStyleMoreAbove, 0u);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[8])].styleFlags & kStyleMoreBelow, 0u);

    // Up moves the selection back to the middle first, then scrolls.
    instance.input = kInputUp;
    // Four Ups bring the selection from 8 back to 4 without scrolling; the fifth scrolls the rows
    // to 10 through 18.
    for (int i = 0; i < 4; ++i) ui.handleObjectListNavigation(instance, list);
    EXPECT_EQ(ui.widgets[0].selectedPosition, 4);
    EXPECT_EQ(values(ui), range(11, 9));
    ui.handleObjectListNavigation(instance, list);
    EXPECT_EQ(values(ui), range(10, 9));
    // The selected element is the row element at the selected position.
    EXPECT_EQ(ui.selectedElement(list), rows[4]);
}

TEST_F(ObjectList, ShortListsHideTheirEmptyRows) {
    System ui(t.set());
    ui.host = &host;
    host.objects = 5;
    ui.widgets[0].selectedPosition = 7;  // a stale selection past the objects
    ui.applyObjectListSelectionRender(list, -1, 1);
    // Five objects fill rows 0 to 4; rows 5 to 8 get -1 and are marked hidden and not selectable.
    EXPECT_EQ(values(ui), (std::vector<int>{0, 1, 2, 3, 4, -1, -1, -1, -1}));
    for (int i = 0; i < 9; ++i) {
        const Element& e = ui.elements[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])];
        EXPECT_EQ((e.stateFlags & kStateNotSelectable) != 0, i >= 5) << i;
        EXPECT_EQ((e.styleFlags & kStyleHidden) != 0, i >= 5) << i;
    }
    // The selection falls back to the last row that shows an object.
    EXPECT_EQ(ui.widgets[0].selectedPosition, 4);
    // Only the fallback selection, object 4, is loaded.
    EXPECT_EQ(host.loaded, std::vector<int>{4});

    Instance instance;
    instance.input = kInputDown;
    // A list shorter than its rows shows neither arrow after Down.
    ui.handleObjectListNavigation(instance, list);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[0])].styleFlags & kStyleMoreAbove, 0u);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[8])].styleFlags & kStyleMoreBelow, 0u);

    // No list selected: no objects, every row empty.
    ObjectHost none;
    ui.host = &none;
    // The fresh host's context is -1, so its count answer leaves every row empty.
    ui.applyObjectListSelectionRender(list, -1, -1);
    EXPECT_EQ(values(ui), std::vector<int>(9, -1));

    // The enabled objects (list 4) switch the rows' list mode.
    host.visible = 3;
    ui.host = &host;
    ui.applyObjectListSelectionRender(list, 0, 4);
    // In list 4 the item count comes from countVisibleObjects, here 3.
    EXPECT_EQ(ui.widgets[0].itemCount, 3);
    const std::uint32_t state = ui.elements[static_cast<std::size_t>(rows[0])].stateFlags;
    // Only kStateVisibleObjectList is set; kStateObjectList is cleared.
    EXPECT_EQ(state & (kStateObjectList | kStateVisibleObjectList), kStateVisibleObjectList);
}

struct MarkedObjectList : ObjectList {
    // The list word turns on all four availability tests together with the first word's naming
    // bit.
    MarkedObjectList()
        : ObjectList(kFirstWordBit | kListTestAvailableField | kListTestObjectFlag | kListTestObjectType |
                     kListTestHeldElsewhere) {}
};

TEST_F(MarkedObjectList, EveryTestOfTheListWordCanMarkARow) {
    System ui(t.set());
    ui.host = &host;
    host.objects = 9;
    // Objects 1 to 4 each trip exactly one host test: no field, flagged under op 10, type one
    // under op 9, and held elsewhere.
    host.noField = {1};
    host.flagged = {2};
    host.typeOne = {3};
    host.heldElsewhere = {4};
    ui.applyObjectListSelectionRender(list, -1, 0);
    for (int i = 0; i < 9; ++i) {
        const Element& e = ui.elements[static_cast<std::size_t>(rows[static_cast<std::size_t>(i)])];
        EXPECT_EQ((e.styleFlags & kStyleUnavailable) != 0, i >= 1 && i <= 4) << i;
    }
    // Marks are worked out afresh on every render.
    host.noField.clear();
    // Re-rendering the rows queries the host again, so object 1, which now has a field, loses its
    // mark.
    ui.applyObjectListElementRender(list, 0);
    EXPECT_EQ(ui.elements[static_cast<std::size_t>(rows[1])].styleFlags & kStyleUnavailable, 0u);
}

}  // namespace
}  // namespace velmora::game::ui
