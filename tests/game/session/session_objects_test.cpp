/*
 * Drives the screen host's object commands over the session's object lists, editing catalogue
 * headers per test to give objects a type, tag or price. Each command works on the list chosen by
 * setObjectListContext: 0 is the inventory, 1 and 2 are further lists, 3 reaches the stock set by
 * setStock, and -1 selects none, which most commands answer with code 3. Replies carry a value and
 * a code. The tests check both, along with the lists' contents afterwards, because a command may
 * succeed while changing a list other than the selected one.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/session/screen_host.h"
#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"
#include "tests/game/session/frame_fixture.h"
#include "tests/game/session/session_test_fixture.h"

namespace velmora::game {
namespace {

using testkit::synthetic::kKeyObject;
using testkit::synthetic::kLampObject;
using testkit::synthetic::kLanternObject;
using Reply = ui::Host::Reply;

constexpr std::int16_t kSpare = 5;  // an unused object of the catalogue: type 0, price 0

// The session's object lists as a new game sets them up, filled by each test.
class SessionObjects : public testfix::SessionFixture {
protected:
    GameSession::ScreenHost& host() { return *session->screenHost; }
    ObjectLists& lists() { return session->world.lists; }

    void SetUp() override {
        testfix::SessionFixture::SetUp();
        // The capacities are 18, 256 and 9 for lists 0 to 2; the buying test fills list 0 to its
        // 18.
        const int capacities[3] = {18, 256, 9};
        for (int list = 0; list < 3; ++list) lists().recount(list, capacities[list]);
        fill(0, {});
        // Later tests edit catalogue headers in place, so the catalogue must hold the lantern.
        ASSERT_NE(session->objectHeader(kLanternObject), nullptr);
    }

    // Empties the list from its front, then inserts the ids back to front. The assertions below
    // read each list back in the order given, which insertion at the front produces.
    void fill(int list, std::initializer_list<std::int16_t> ids) {
        while (lists().count[static_cast<std::size_t>(list)] > 0) lists().removeAt(list, 0);
        for (auto it = std::rbegin(ids); it != std::rend(ids); ++it) lists().insert(list, *it);
    }
    // Copies only the first count slots of list n, the part the session treats as filled.
    std::vector<std::int16_t> list(int n) {
        std::vector<std::int16_t> ids;
        for (int p = 0; p < lists().count[static_cast<std::size_t>(n)]; ++p) ids.push_back(lists().slot(n, static_cast<std::size_t>(p)));
        return ids;
    }
    // Returns a mutable catalogue header. The tests change values[1], values[2] and values[5],
    // which the cases' comments tie to movability or type, the tag and the price.
    ObjectLists::Header& header(std::int16_t id) { return session->objectCatalogue.headers[static_cast<std::size_t>(id)]; }
    // Money is the character's statistic 4, read through the host and written through the tag
    // characters for character 0.
    int money() { return host().characterStat(4); }
    void setMoney(int value) { ASSERT_TRUE(session->tagCharacters.setCharacterStat(0, 4, value)); }
};

TEST_F(SessionObjects, CountsAndFieldsAnswerByTheSelectedList) {
    fill(0, {kKeyObject, kLampObject});
    // Code 3 answers a query made while no list is selected.
    EXPECT_EQ(host().objectListCount().code, 3) << "no list selected";
    host().setObjectListContext(0);
    const Reply count = host().objectListCount();
    EXPECT_EQ(count.value, 2);
    EXPECT_EQ(count.code, 0);
    // objectField(1) reads the lamp at position 1, giving its price 20 with code 1. Positions 2
    // and -1 lie outside the two-object list.
    const Reply price = host().objectField(1);
    EXPECT_EQ(price.value, 20);
    EXPECT_EQ(price.code, 1);
    EXPECT_EQ(host().objectField(2).code, 3);
    EXPECT_EQ(host().objectField(-1).code, 3);
    EXPECT_EQ(host().countVisibleObjects(), 2) << "Hall and Yard";
}

// Commands 6 and 8 take their object out of list 1, command 7 out of list 0, whatever list
// is selected: the position is checked against that list and the object moved is the one
// at that position there.
TEST_F(SessionObjects, ListCommandsMoveTheObjectOfTheListTheyChange) {
    header(kLanternObject).values[1] = 0;  // movable to list 1
    header(kSpare).values[2] = 2;          // tagged
    struct Case {
        const char* name;
        int selected;
        int position;
        int command;
        Reply reply;
        std::vector<std::int16_t> list0;
        std::vector<std::int16_t> list1;
    };
    // Each case starts from list 0 = key, lamp, lantern and list 1 = spare. Command 7 moves the
    // lantern at list 0's position 2 to the front of list 1, even with list 1 selected. Command 8
    // moves the spare to the front of list 0. Command 6 takes the tagged spare out of list 1
    // without adding it to list 0. A position past the list or an unknown command answers with the
    // command number as its code, a refusal by type or tag answers 2, and no selection answers 3.
    const Case cases[] = {
        {"7 from list 0 while list 1 is selected", 1, 2, 7, {0, 1}, {kKeyObject, kLampObject}, {kLanternObject, kSpare}},
        {"8 from list 1 while list 0 is selected", 0, 0, 8, {0, 1}, {kSpare, kKeyObject, kLampObject, kLanternObject}, {}},
        {"8 past list 1", 0, 1, 8, {0, 8}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"6 reads list 1's flags", 0, 0, 6, {0, 1}, {kKeyObject, kLampObject, kLanternObject}, {}},
        {"7 refuses type 1", 0, 0, 7, {0, 2}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"99 past the list", 0, 99, 7, {0, 7}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"9 tests the type", 0, 0, 9, {0, 2}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"10 tests the tag", 0, 0, 10, {0, 2}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"an unknown command", 0, 0, 11, {0, 11}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
        {"no list selected", -1, 0, 7, {0, 3}, {kKeyObject, kLampObject, kLanternObject}, {kSpare}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(0, {kKeyObject, kLampObject, kLanternObject});
        fill(1, {kSpare});
        host().setObjectListContext(c.selected);
        // The lists are rebuilt before each case, so a move made in one case never carries into
        // the next.
        const Reply reply = host().moveObjectBetweenLists(c.position, c.command);
        EXPECT_EQ(reply.value, c.reply.value);
        EXPECT_EQ(reply.code, c.reply.code);
        EXPECT_EQ(list(0), c.list0);
        EXPECT_EQ(list(1), c.list1);
    }
}

TEST_F(SessionObjects, BuyingPaysThePriceIntoTheInventory) {
    makePlayer(0);
    // The stock has sixteen entries, with -1 marking empty ones. Position 1 is the lantern and
    // position 2 the first empty entry.
    lists().setStock({kKeyObject, kLanternObject, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    struct Case {
        int money;
        bool full;
        int code;
        int left;
        std::size_t held;
    };
    // Exactly 40 pays the lantern's price, leaving 0 money and the lantern in the inventory. Both
    // 39, one short, and a full 18-object inventory answer 2 and change nothing.
    for (const Case& c : {Case{40, false, 1, 0, 1}, Case{39, false, 2, 39, 0}, Case{100, true, 2, 100, 18}}) {
        SCOPED_TRACE(c.money);
        fill(0, {});
        if (c.full) {
            for (int i = 0; i < 18; ++i) lists().insert(0, kSpare);
        }
        setMoney(c.money);
        host().setObjectListContext(3);
        EXPECT_EQ(host().buyObject(1).code, c.code);
        EXPECT_EQ(money(), c.left);
        EXPECT_EQ(list(0).size(), c.held);
        if (c.code == 1) {
            ASSERT_FALSE(list(0).empty());
            EXPECT_EQ(list(0).front(), kLanternObject);
        }
    }
    host().setObjectListContext(3);
    // Position 2 holds -1, which answers code 0 and buys nothing.
    EXPECT_EQ(host().buyObject(2).code, 0) << "past the stock";
}

// The object sold leaves the inventory and its own price is credited, even with the shop's
// stock selected.
TEST_F(SessionObjects, SellingCreditsHalfThePriceOfTheInventorysObject) {
    makePlayer(0);
    header(kKeyObject).values[5] = 7;
    lists().setStock({kLanternObject, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1});
    struct Case {
        int selected;
        int position;
        int money;
        int code;
        int after;
        std::vector<std::int16_t> left;
    };
    // The credit is half the price, rounded down. The key's 7 gives 3, so 10 becomes 13, and the
    // lamp's 20 gives 10, so 10 becomes 20. A price of 2000 gives 1000, and 65000 plus 1000 stops
    // at 65535.
    const Case cases[] = {
        {0, 0, 10, 1, 13, {kLampObject}},              // 7 credits 3
        {3, 1, 10, 1, 20, {kKeyObject}},              // the lamp's 20, not the stock's lantern
        {0, 1, 65000, 1, 65535, {kKeyObject}},       // capped
        {3, 2, 10, 0, 10, {kKeyObject, kLampObject}},  // past the inventory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.position));
        fill(0, {kKeyObject, kLampObject});
        setMoney(c.money);
        host().setObjectListContext(c.selected);
        // Only the capped case raises the lamp's price to 2000; the end of the loop restores 20
        // for the next case.
        if (c.money == 65000) header(kLampObject).values[5] = 2000;
        // The position is taken in the inventory whatever list is selected. With context 3,
        // position 1 is the lamp, and position 2 lies past the inventory and answers code 0.
        EXPECT_EQ(host().sellObject(c.position).code, c.code);
        EXPECT_EQ(money(), c.after);
        EXPECT_EQ(list(0), c.left);
        header(kLampObject).values[5] = 20;
    }
}

TEST_F(SessionObjects, CombiningFollowsTheTableAndTheSingleTest) {
    host().setObjectListContext(0);
    // Without the single test the key and lamp (condition 1) do not combine.
    fill(0, {kLampObject, kKeyObject});
    // The table's entry for the key and lamp has condition 1, which combineState 0 does not meet,
    // so nothing changes.
    EXPECT_FALSE(host().combineObjects(0, 1));
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{kLampObject, kKeyObject}));
    EXPECT_FALSE(host().combineObjects(0, -1)) << "the lamp is not the tested object";
    EXPECT_EQ(session->combineState, 0);
    // A single test passes -1 as the second argument. On the key it sets combineState to 1; on the
    // lamp it leaves it at 0.
    EXPECT_TRUE(host().combineObjects(1, -1)) << "the key is";
    EXPECT_EQ(session->combineState, 1);
    // Either order finds the same entry.
    EXPECT_TRUE(host().combineObjects(1, 0));
    // Both sources are replaced by the lantern, and combineState becomes -1.
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{kLanternObject}));
    EXPECT_EQ(session->combineState, -1);
    fill(0, {kKeyObject, kLampObject});
    EXPECT_FALSE(host().combineObjects(0, 1)) << "after a success only condition -1 matches";
    // A first argument of -1 is not a single test and fails. Position 5 lies past the two-object
    // list.
    EXPECT_FALSE(host().combineObjects(-1, 0));
    EXPECT_FALSE(host().combineObjects(0, 5)) << "past the list";
}

TEST_F(SessionObjects, TheActiveObjectTakesAnObjectSlotAndItsText) {
    fill(0, {kKeyObject, kLampObject});
    fill(2, {kLanternObject});
    host().setObjectListContext(0);
    const Reply first = host().loadActiveObjectRecord(1);
    EXPECT_EQ(first.code, 0);
    // The value is the object slot taken and the code is 0 on success. Loading also records the
    // object's id and its text.
    EXPECT_EQ(first.value, 0) << "the first free object slot";
    EXPECT_EQ(session->activeObjectId, kLampObject);
    EXPECT_EQ(session->activeObjectText, "Empty, but the wick is dry.");
    EXPECT_EQ(session->slots.objectIds[0], kLampObject);
    EXPECT_EQ(host().loadActiveObjectRecord(1).value, 0) << "the same object keeps its slot";
    // Position 2 is past the two-object inventory.
    EXPECT_EQ(host().loadActiveObjectRecord(2).code, 3);
    // The advice list shows no model: no slot, value 0xFFFFFFFF.
    host().setObjectListContext(2);
    const Reply advice = host().loadActiveObjectRecord(0);
    // 0xFFFFFFFF is -1 read as unsigned. Selecting the advice list also releases the slot the lamp
    // held.
    EXPECT_EQ(static_cast<std::uint32_t>(advice.value), 0xFFFFFFFFu);
    EXPECT_EQ(session->slots.objectIds[0], -1) << "the lamp's slot is released";
    // With every object slot taken there is no slot either.
    host().setObjectListContext(0);
    session->slots.objectIds.fill(1);
    // With every object slot holding an id, none is free, so the value is -1.
    EXPECT_EQ(host().loadActiveObjectRecord(0).value, -1);
    session->slots.objectIds.fill(-1);
    host().clearActiveObjectSlot();
    EXPECT_EQ(session->objectListContext, -1);
}

TEST_F(SessionObjects, TheExaminedObjectsPicture) {
    fill(0, {kKeyObject});
    host().setObjectListContext(0);
    host().loadScenarObjectImage(3);
    // Past the list, the picture id becomes -1. Position -1 keeps the current picture, and freeing
    // sets -1.
    EXPECT_EQ(session->scenarObjectImage, -1) << "past the list";
    host().loadScenarObjectImage(0);
    EXPECT_EQ(session->scenarObjectImage, kKeyObject);
    host().loadScenarObjectImage(-1);
    EXPECT_EQ(session->scenarObjectImage, kKeyObject);
    host().freeScenarObjectImage();
    EXPECT_EQ(session->scenarObjectImage, -1);
    host().setObjectListContext(-1);
    // Without a list, position -1 answers 0 and position 0 answers 3. With list 0, the key answers
    // 2, or 5 once values[1] is 16, and position 4, past the list, answers 0.
    EXPECT_EQ(host().objectTypeCode(-1), 0);
    EXPECT_EQ(host().objectTypeCode(0), 3);
    host().setObjectListContext(0);
    EXPECT_EQ(host().objectTypeCode(0), 2);
    header(kKeyObject).values[1] = 16;
    EXPECT_EQ(host().objectTypeCode(0), 5);
    EXPECT_EQ(host().objectTypeCode(4), 0);
}

// An object whose use applies its modifiers leaves the inventory through the accepted
// hook; an object that cannot be placed stays, with the reason in the error list.
// The draw hooks see the examined object's picture, the active object's text and the
// combination being picked.
TEST_F(SessionObjects, TheDrawHooksSeeTheActiveObject) {
    fill(0, {kKeyObject, kLampObject});
    host().setObjectListContext(0);
    host().loadActiveObjectRecord(1);
    ui::UiHookState state;
    // Each call copies the session's current active-object state, so the second call sees the
    // picture and the combination set in between.
    session->fillActiveObjectHooks(state);
    EXPECT_EQ(state.scenarioText, "Empty, but the wick is dry.");
    EXPECT_EQ(state.pictureId, 0) << "no picture examined";
    host().loadScenarObjectImage(0);
    session->interfaceScreens->sneak->combining = true;
    session->interfaceScreens->sneak->firstObject = 1;
    session->fillActiveObjectHooks(state);
    // The picture id is 1024 plus the examined object's id, here the key's, with a size of 32 by
    // 32.
    EXPECT_EQ(state.pictureId, 1024 + kKeyObject);
    EXPECT_EQ(state.pictureWidth, 32);
    EXPECT_EQ(state.pictureHeight, 32);
    EXPECT_EQ(state.combineSwitch, 1);
    EXPECT_EQ(state.combineObjects[0], 1);
}

TEST_F(SessionObjects, UsingAnObject) {
    header(kKeyObject).values[2] = 1;
    fill(0, {kLampObject, kKeyObject});
    host().setObjectListContext(0);
    // Every use here answers code 2, whether the object leaves, stays or lies past the list; only
    // having no list selected answers 3.
    EXPECT_EQ(host().useObjectFromList(1).code, 2);
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{kLampObject}));
    EXPECT_EQ(host().useObjectFromList(0).code, 2);
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{kLampObject}));
    // The lamp could not be placed, so it stays, and the error names its id and area -1.
    EXPECT_EQ(session->errors().back(), "UseObjectFromList: object 11 could not be loaded into area -1");
    EXPECT_EQ(host().useObjectFromList(3).code, 2);
    host().setObjectListContext(-1);
    EXPECT_EQ(host().useObjectFromList(0).code, 3);
    // Used from another list, the object itself leaves the inventory.
    fill(0, {kLampObject, kKeyObject});
    fill(1, {kKeyObject});
    host().setObjectListContext(1);
    // Position 0 of list 1 is the key, and the key is taken out of list 0 even though the lamp is
    // at list 0's position 0.
    EXPECT_EQ(host().useObjectFromList(0).code, 2);
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{kLampObject}));
}

// The texts' view of the list: names and prices from the catalogue, counts from the
// character record's table (an index outside the record reads 0), destinations by name.
TEST_F(SessionObjects, TheObjectTextSourceReadsTheListAndTheRecordSafely) {
    fill(0, {kKeyObject, kLampObject});
    host().setObjectListContext(0);
    const ui::ObjectTextSource source = session->objectTextSource();
    EXPECT_EQ(source.list, 0);
    EXPECT_EQ(source.count, 2);
    // Positions count from 0, so entry(1) is the lamp. Positions 2 and -1 give an empty name and a
    // price of 0.
    EXPECT_EQ(source.entry(1).name, "Oil lamp");
    EXPECT_EQ(source.entry(1).price, 20);
    EXPECT_EQ(source.entry(2).name, "");
    EXPECT_EQ(source.entry(-1).price, 0);
    const std::span<std::uint8_t> record = session->world.state.activePersoRecordMutable();
    ASSERT_GT(record.size(), 262u);
    record[262] = 0xF9;
    record[263] = 0xFF;
    // Index i reads the signed little-endian word at bytes 256 + 2i, so index 3 reads 0xF9 and
    // 0xFF at bytes 262 and 263 as -7. last is the highest index whose word still lies inside the
    // record.
    const int last = static_cast<int>((record.size() - 258) / 2);
    struct Case {
        int index;
        int value;
    };
    // Negative indices, one past last and the largest int all read 0 instead of reaching outside
    // the record.
    for (const Case& c : {Case{3, -7}, Case{-1, 0}, Case{-100000, 0}, Case{last + 1, 0}, Case{0x7FFFFFFF, 0}}) {
        EXPECT_EQ(source.typeCount(c.index), c.value) << c.index;
    }
    (void)source.typeCount(last);  // the last word inside the record is read
    // nameOverride gives names for lists 0 and 1 and nullopt for 2 and -1.
    EXPECT_EQ(source.nameOverride(0, 0), std::optional<std::string>("Hall of Velmora"));
    EXPECT_EQ(source.nameOverride(1, 0), std::optional<std::string>("Yard"));
    EXPECT_EQ(source.nameOverride(2, 0), std::nullopt);
    EXPECT_EQ(source.nameOverride(-1, 0), std::nullopt);
    host().setObjectListContext(-1);
    // With no list selected, the source holds no entries.
    EXPECT_EQ(session->objectTextSource().count, 0);
}

TEST_F(SessionObjects, TheMapPictureOfTheScenesDistrict) {
    dir.write("Images/qalisar.bmp", testing::solidBmp(4, 4, 0x204060));
    // The district name matches the picture file in any letter case, and each spelling gets handle
    // 769.
    for (const char* name : {"qalisar", "QaLiSaR", "QALISAR"}) EXPECT_EQ(host().loadSceneBackgroundImage(name), 769) << name;
    // A name without a picture file answers 0.
    EXPECT_EQ(host().loadSceneBackgroundImage("anekbah"), 0) << "no picture";
    EXPECT_EQ(host().loadSceneBackgroundImage("hall"), 0);
    host().freeSceneBackgroundImage(0);
    // Freeing 769 drops the picture from screenImages; freeing 0 before it changes nothing checked
    // here.
    host().freeSceneBackgroundImage(769);
    EXPECT_EQ(session->screenImages.count(769), 0u);
    EXPECT_EQ(host().activeSceneBaseName(), "") << "no player";
}

}  // namespace
}  // namespace velmora::game
