/*
 * Checks the UI text formatters against fixed inputs: object names and counts drawn from an
 * ObjectTextSource of callbacks, the choice of menu help line, clock, stat and advice lines, and
 * screen titles and shop prices worked out from a System built from test tables. The helpers build
 * the inputs: textOf turns a NUL-separated literal into a TextObject, wholeLine marks an element's
 * text index as a whole line, and sourceOf wraps a vector of entries as a bounded lookup. The
 * ScreenTitles fixture lays out one page of four widgets, gives chosen records fixed ids, and lets
 * each test pick the current widget and its selection before formatting.
 */
#include "game/ui/ui_formatters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

// N counts the literal's closing NUL, so N - 1 keeps every embedded NUL separator and drops only
// the terminator; "a\0b\0" has N 5 and yields the four bytes a, NUL, b, NUL.
template <std::size_t N>
TextObject textOf(const char (&lines)[N]) {
    return {std::string(lines, N - 1)};
}

// The whole line n as an element's text index.
std::int32_t wholeLine(std::uint32_t n) { return static_cast<std::int32_t>(0xFFFF0000u | n); }

// A list of objects by position; positions outside it answer an empty entry.
ObjectTextSource sourceOf(std::int32_t list, std::vector<ObjectEntry> entries) {
    ObjectTextSource source;
    source.list = list;
    // The count mirrors the vector size, so formatters that bound positions by count agree with
    // the lookup below.
    source.count = static_cast<std::int32_t>(entries.size());
    // The vector is captured by value, so the lookup keeps its own copy after the caller's
    // argument is gone; negative positions and positions at or past the size give a default
    // ObjectEntry.
    source.entry = [entries](int position) {
        return position >= 0 && static_cast<std::size_t>(position) < entries.size() ? entries[static_cast<std::size_t>(position)]
                                                                                    : ObjectEntry{};
    };
    return source;
}

// Expected names are cut at 32 bytes or at the first NUL, and get " - n" only when
// kEntryShowsCount is set and the type is at most 11; list 0 takes n from typeCount, list 1 from
// the entry's own count, and list 2 shows no count. In the 16-bit case, 0x18000 keeps 0x8000 in
// its low half, which reads as -32768, so nothing is appended.
TEST(ObjectTexts, NamesAreCutAndCountedByType) {
    struct Case {
        const char* name;
        std::int32_t list;
        ObjectEntry entry;
        int held;  // the type counter's answer
        const char* shown;
    };
    // Forty bytes, so the cut case expects exactly 32 of them.
    const std::string forty(40, 'x');
    const Case cases[] = {
        {"plain", 0, {"Lamp", 2, 0, 0, 5}, 3, "Lamp"},
        {"cut at 32 bytes", 0, {forty, 2, 0, 0, 0}, 0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"cut at a NUL", 0, {std::string("Brass key\0junk", 14), 2, 0, 0, 0}, 0, "Brass key"},
        {"counted by type", 0, {"Ring", 4, kEntryShowsCount, 0, 0}, 7, "Ring - 7"},
        {"a negative count shows none", 0, {"Ring", 4, kEntryShowsCount, 0, 0}, -1, "Ring"},
        {"a count beyond 16 bits reads as negative", 0, {"Ring", 4, kEntryShowsCount, 0, 0}, 0x18000, "Ring"},
        {"held counts only in list 0", 2, {"Ring", 4, kEntryShowsCount, 0, 0}, 7, "Ring"},
        {"own count", 1, {"Bolts", 8, kEntryShowsCount, 3, 0}, 9, "Bolts - 3"},
        {"no count above type 11", 0, {"Map", 12, kEntryShowsCount, 3, 0}, 9, "Map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTextSource source = sourceOf(c.list, {c.entry});
        // The counter is replaced per case; capturing c by reference holds because the lambda is
        // only called within this iteration.
        source.typeCount = [&c](int) { return c.held; };
        // The name starts non-empty, so each case also shows that getObjectName replaces the text
        // rather than appending to it.
        std::string name = "before";
        getObjectName(source, 0, name);
        EXPECT_EQ(name, c.shown);
    }
}

TEST(ObjectTexts, PositionsOutsideTheListAndNoList) {
    ObjectTextSource source = sourceOf(0, {{"Lamp", 15, 0, 0, 7}, {"Key", 16, 0, 0, 3}, {"Coin", 3, 0, 0, 1}});
    std::string name = "kept";
    // Position 3 is past the three entries, so the empty default entry is read and the name is
    // emptied, not kept.
    getObjectName(source, 3, name);
    EXPECT_EQ(name, "");
    // The field value is the entry's last member: 3 for Key, and 0 for any position outside the
    // list.
    EXPECT_EQ(getObjectFieldValue(source, 1), 3);
    EXPECT_EQ(getObjectFieldValue(source, 3), 0);
    EXPECT_EQ(getObjectFieldValue(source, -1), 0);

    struct Case {
        std::int32_t list;
        int position;
        int code;
    };
    // With list 0, positions 0, 1 and 2 give 4, 5 and 2 and out-of-range positions give 0; with
    // list -1 every non-negative position, even 99, gives 3, and -1 gives 0.
    const Case cases[] = {{0, 0, 4}, {0, 1, 5}, {0, 2, 2}, {0, 3, 0}, {0, -1, 0}, {-1, 2, 3}, {-1, 99, 3}, {-1, -1, 0}};
    for (const Case& c : cases) {
        source.list = c.list;
        EXPECT_EQ(getObjectTypeCode(source, c.position), c.code) << c.list << " " << c.position;
    }

    // With no list, getObjectName leaves the name untouched, unlike an out-of-range position in
    // list 0, which empties it.
    source.list = -1;
    name = "kept";
    getObjectName(source, 0, name);
    EXPECT_EQ(name, "kept");
}

TEST(ObjectTexts, RowsOfTheEnabledViewShowTheOverride) {
    ObjectTextSource source = sourceOf(0, {{"Lamp", 2, 0, 0, 0}});
    // Only position 0 has an override; other positions answer nullopt.
    source.nameOverride = [](int position, std::uint32_t) -> std::optional<std::string> {
        if (position == 0) return "Hall";
        return std::nullopt;
    };
    std::string name;
    // Without kRowEnabledView in the row flags the override is ignored and the entry's own name is
    // copied.
    copyObjectDisplayName(source, 0, 0, name);
    EXPECT_EQ(name, "Lamp");
    copyObjectDisplayName(source, 0, kRowEnabledView, name);
    EXPECT_EQ(name, "Hall");
    copyObjectDisplayName(source, 1, kRowEnabledView, name);
    EXPECT_EQ(name, "Hall");  // no override: unchanged
    name = "x";
    // A negative position copies nothing, so the earlier text stays.
    copyObjectDisplayName(source, -1, 0, name);
    EXPECT_EQ(name, "x");
}

TEST(TerminalText, HelpLineChoice) {
    struct Case {
        int mode;
        bool keypad, holdOff, closing;
        int key;
        int line;
    };
    // Each row maps mode, keypad, holdOff, closing and key to a help line, with -1 meaning none:
    // modes 7 and -1 give none, mode 0 gives 11 with holdOff, mode 1 gives 4 with holdOff and 6
    // when closing, even over key 9, mode 2 gives 6 either way, mode 6 gives 2, and without keypad
    // mode 3 returns its key 9 while key 0x1FFFF gives none.
    const Case cases[] = {
        {7, true, false, false, 0, -1},  {3, false, false, false, 9, 9},  {0, true, true, false, 0, 11},
        {1, true, true, false, 0, 4},    {1, true, false, true, 0, 6},    {2, true, false, false, 0, 6},
        {2, true, true, false, 0, 6},    {-1, true, false, false, 0, -1}, {0, false, false, false, 0x1FFFF, -1},
        {1, false, false, true, 9, 6},   {6, true, false, false, 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuEntryHelpLine(c.mode, c.keypad, c.holdOff, c.closing, c.key), c.line)
            << c.mode << c.keypad << c.holdOff << c.closing << " " << c.key;
    }
}

TEST(ScreenTexts, ClockStatAndAdviceLines) {
    // The time of day is the remainder of the clock by the day length, 5000 % 3000 = 2000; day
    // lengths of 0 or -1 give 0.
    EXPECT_EQ(sneakClockTimeOfDay(5000, 0), 0);
    EXPECT_EQ(sneakClockTimeOfDay(5000, -1), 0);
    EXPECT_EQ(sneakClockTimeOfDay(5000, 3000), 2000);
    // The clock line: the date of the day, then the time within the day; a day length of
    // 0 shows time 0 instead of dividing by it.
    EXPECT_EQ(formatSneakClockText(0, 5000, 0), "1 Aqed 7216 - 0:00:00");
    EXPECT_EQ(formatSneakClockText(42, 3600000 + 2 * 171428, 3600000), "2 Nadim 7216 - 2:00:00");
    EXPECT_EQ(sneakClockTimeOfDay(-2147483647 - 1, -1), 0);  // no overflowing remainder
    // The stat line is the label, one space, then the number.
    EXPECT_EQ(formatCharacterStatText("Rings", 12), "Rings 12");

    const TextObject texts = textOf("l0\0l1\0l2\0l3\0l4\0No rings\0Rings\0Other\0");
    UiElementView view;
    view.textLine = 6;
    EXPECT_EQ(formatAdviceRingsText(&texts, view, 0, 40), "No rings");
    EXPECT_EQ(formatAdviceRingsText(&texts, view, 2, 40), "{C}Rings 40");
    view.textLine = 7;
    EXPECT_EQ(formatAdviceRingsText(&texts, view, 2, 40), "Other");
    // The cost line is empty for 0 and, for 1, prefixes {C} and appends the cost.
    EXPECT_EQ(formatAdviceCostText(&texts, view, 0, 15), "");
    EXPECT_EQ(formatAdviceCostText(&texts, view, 1, 15), "{C}Other 15");
}

// A sneak-like screen: a page with a tab bar and an object list, and a shop list.
class ScreenTitles : public ::testing::Test {
protected:
    test::TestTables tables;
    std::unique_ptr<System> system;
    TextObject texts = textOf("zero\0[Use][Use it]\0Rings\0Inventory\0Price\0");
    ObjectTextSource source = sourceOf(0, {{"Lamp", 2, 0, 0, 7}, {"Key", 2, 0, 0, 4}});
    ObjectTextScreen screen;
    // Element indices handed out by the test tables in creation order.
    int useElement = 0, statElement = 0, tabElement = 0, otherTab = 0, row = 0;
    // Widget indices; their positions on the page are fixed by the order given to page() below.
    int tabs = 0, actions = 0, list = 0, shop = 0;

    void SetUp() override {
        useElement = tables.element();
        statElement = tables.element();
        tabElement = tables.element();
        otherTab = tables.element();
        row = tables.element();
        // The shop row has no text index; its value 0 is the object position the shop tests read
        // back as Lamp.
        const int shopRow = tables.element();
        tables.elementDefs[static_cast<std::size_t>(useElement)].textIndex = wholeLine(1);
        tables.elementDefs[static_cast<std::size_t>(statElement)].textIndex = wholeLine(2);
        tables.elementDefs[static_cast<std::size_t>(tabElement)].textIndex = wholeLine(3);
        tables.elementDefs[static_cast<std::size_t>(otherTab)].textIndex = wholeLine(4);
        tabs = tables.widget({tabElement, otherTab});
        actions = tables.widget({useElement, statElement});
        list = tables.widget({row});
        shop = tables.widget({shopRow});
        // Widget positions 0 to 3 on the page are tabs, actions, list and shop, which is what
        // current() indexes by.
        tables.page(-1, {tabs, actions, list, shop}, 0);
        // The System is built only after all elements, widgets and the page exist, and ids and
        // values are then written on the System's own records.
        system = std::make_unique<System>(tables.set());
        const auto setId = [](auto& records, int index, std::uint32_t id) { records[static_cast<std::size_t>(index)].id = id; };
        setId(system->elements, useElement, 0x4DE230);
        setId(system->elements, statElement, 0x4DE380);
        setId(system->elements, tabElement, 0x4DE040);
        setId(system->widgets, tabs, 0x4DE210);
        setId(system->widgets, list, 0x4DE6F0);
        setId(system->widgets, shop, 0x4E3640);
        // The list's item count of 5 is what the Inventory tab title shows as "(5 / 18)".
        system->widgets[static_cast<std::size_t>(list)].itemCount = 5;
        system->elements[static_cast<std::size_t>(shopRow)].value = 0;
        screen.engine = system.get();
        screen.classIndex = 0;
        screen.texts = &texts;
        screen.source = &source;
        // The stat callback scales by 100, which gives the "Rings 500" title.
        screen.stat = [](int stat) { return stat * 100; };
    }
    // Sets page 0's current widget position and that widget's selected position, the two inputs
    // the title formatter reads.
    void current(int widgetPosition, int selected) {
        system->classes[0].currentWidget = widgetPosition;
        const int widget = system->classes[0].widgets[static_cast<std::size_t>(widgetPosition)];
        system->widgets[static_cast<std::size_t>(widget)].selectedPosition = selected;
    }
};

TEST_F(ScreenTitles, SneakTitleBySelectedElement) {
    current(1, 0);
    // Of the element's text "[Use][Use it]" only the second bracketed part is shown.
    EXPECT_EQ(formatUiElementDisplayText(screen), "Use it");
    current(1, 1);
    EXPECT_EQ(formatUiElementDisplayText(screen), "Rings 500");
    screen.stat = nullptr;
    // Without a stat callback the stat reads as 0.
    EXPECT_EQ(formatUiElementDisplayText(screen), "Rings 0");

    current(2, 0);  // an object row: the tab's title
    system->widgets[static_cast<std::size_t>(tabs)].selectedPosition = 0;
    // Tab 0's title gets the list's item count and 18 appended; tab 1's title is shown plain, and
    // no selected tab gives an empty title.
    EXPECT_EQ(formatUiElementDisplayText(screen), "Inventory  (5 / 18)");
    system->widgets[static_cast<std::size_t>(tabs)].selectedPosition = 1;
    EXPECT_EQ(formatUiElementDisplayText(screen), "Price");
    system->widgets[static_cast<std::size_t>(tabs)].selectedPosition = -1;
    EXPECT_EQ(formatUiElementDisplayText(screen), "");

    // With overrideSwitch set, both the element title and the shop title use overrideText, cut at
    // its first NUL.
    screen.overrideSwitch = 1;
    screen.overrideText = std::string("Lantern\0old", 11);
    EXPECT_EQ(formatUiElementDisplayText(screen), "Lantern");
    EXPECT_EQ(formatShopTitleText(screen), "Lantern");

    screen.overrideSwitch = 0;
    screen.classIndex = 9;  // no such page
    EXPECT_EQ(formatUiElementDisplayText(screen), "");
    // A null engine gives an empty title.
    screen.engine = nullptr;
    EXPECT_EQ(formatUiElementDisplayText(screen), "");
}

TEST_F(ScreenTitles, ShopPriceHalvedOrWholeAndTheSelectedName) {
    UiElementView view;
    view.textLine = 4;
    // Lamp's value 7 is halved with integer division to 3 unless fullPrice is set.
    EXPECT_EQ(formatSelectedObjectValue(screen, view), "Price 3");
    screen.fullPrice = 1;
    EXPECT_EQ(formatSelectedObjectValue(screen, view), "Price 7");
    EXPECT_EQ(displaySelectedObjectName(screen), "Lamp");
    EXPECT_EQ(copySelectedObjectName(screen), "");  // no multiplan list

    // With no shop selection, both the price and the selected name come back empty, as does the
    // price when there is no source.
    system->widgets[static_cast<std::size_t>(shop)].selectedPosition = -1;
    EXPECT_EQ(formatSelectedObjectValue(screen, view), "");
    EXPECT_EQ(displaySelectedObjectName(screen), "");
    screen.source = nullptr;
    EXPECT_EQ(formatSelectedObjectValue(screen, view), "");
}

}  // namespace
}  // namespace velmora::game::ui
