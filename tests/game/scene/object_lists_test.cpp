/*
 * Tests ObjectLists, which keeps lists of 16-bit object ids inside a ScenarioState, inserting at
 * the front and closing gaps on removal. The fixture owns the state and gives its address to the
 * lists. It answers headerOf from a catalogue map and logs the first header value of each absorbed
 * object. SetUp gives lists 0, 1 and 2 capacities of 18, 256 and 9, and list 3 is the stock list
 * filled by setStock.
 */
#include "game/scene/object_lists.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/scene_world_builder.h"

namespace velmora::game {
namespace {

class ObjectListsTest : public ::testing::Test {
protected:
    formats::ScenarioState state = testkit::liveState();
    ObjectLists lists{&state};
    std::map<std::int32_t, ObjectLists::Header> catalogue;
    std::vector<std::int32_t> absorbed;

    void SetUp() override {
        // Ids missing from the catalogue yield a null header, which removeTagged leaves in place.
        lists.headerOf = [this](std::int32_t id) -> const ObjectLists::Header* {
            auto found = catalogue.find(id);
            return found == catalogue.end() ? nullptr : &found->second;
        };
        // object() puts the id in values[0], so absorbed collects ids.
        lists.absorb = [this](const ObjectLists::Header& h) { absorbed.push_back(h.values[0]); };
        // recount sets each list's count from the slots already in the state, within the capacity
        // given.
        lists.recount(0, 18);
        lists.recount(1, 256);
        lists.recount(2, 9);
    }

    void object(std::int16_t id, std::int16_t type, std::int16_t flags = 0) {
        // The first three header values are the id, type and flags; the rest stay zero.
        catalogue[id] = ObjectLists::Header{{id, type, flags, 0, 0, 0, 0}};
    }

    std::vector<std::int16_t> entries(int list) const {
        std::vector<std::int16_t> out;
        for (int i = 0; i < lists.count[list]; ++i) out.push_back(lists.slot(list, static_cast<std::size_t>(i)));
        return out;
    }
};

TEST_F(ObjectListsTest, InsertsAtTheFrontAndRemovesClosingTheGap) {
    EXPECT_TRUE(lists.insert(0, 5));
    EXPECT_TRUE(lists.insert(0, 7));
    EXPECT_TRUE(lists.insert(0, 9));
    EXPECT_EQ(entries(0), (std::vector<std::int16_t>{9, 7, 5}));
    EXPECT_EQ(state.objectSlot(0, 0), 9);  // stored in the scenario state

    lists.removeAt(0, 0);
    EXPECT_EQ(entries(0), (std::vector<std::int16_t>{7, 5}));
    // Slots past the entries read -1, up to the last of the 18.
    EXPECT_EQ(lists.slot(0, 17), -1);
    EXPECT_EQ(lists.count[0], 2);

    EXPECT_TRUE(lists.remove(0, 5));
    EXPECT_FALSE(lists.remove(0, 5));
    EXPECT_EQ(entries(0), (std::vector<std::int16_t>{7}));
    EXPECT_EQ(lists.find(0, 7), 0);
    EXPECT_EQ(lists.find(0, 5), -1);
}

TEST_F(ObjectListsTest, FullListRefusesAndChangesNothing) {
    for (int id = 1; id <= 9; ++id) ASSERT_TRUE(lists.insert(2, id));
    const auto before = entries(2);
    // A full list refuses the id without pushing any entry out.
    EXPECT_FALSE(lists.insert(2, 42));
    EXPECT_EQ(entries(2), before);
    EXPECT_EQ(lists.count[2], 9);

    // A list without capacity takes nothing.
    lists.recount(1, 0);
    EXPECT_FALSE(lists.insert(1, 3));
    EXPECT_EQ(lists.count[1], 0);
}

TEST_F(ObjectListsTest, RecountCountsLeadingEntriesUpToTheCapacity) {
    state.setObjectSlot(1, 0, 4);
    state.setObjectSlot(1, 1, 6);
    state.setObjectSlot(1, 3, 8);  // after a gap: not counted
    // Counting stops at the first empty slot, so the entry after the gap is left out; a capacity
    // of 1 cuts the count to 1 and a negative one to 0.
    lists.recount(1, 256);
    EXPECT_EQ(lists.count[1], 2);
    lists.recount(1, 1);
    EXPECT_EQ(lists.count[1], 1);
    lists.recount(1, -3);
    EXPECT_EQ(lists.count[1], 0);
}

TEST_F(ObjectListsTest, StockIsListThree) {
    std::array<std::int16_t, 16> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int16_t>(i + 1);
    lists.setStock(all);
    EXPECT_EQ(lists.count[3], 16);
    EXPECT_EQ(lists.capacity[3], 16);
    EXPECT_EQ(lists.slot(3, 15), 16);
    EXPECT_EQ(lists.slot(3, 16), -1);

    std::array<std::int16_t, 16> none{};
    none.fill(3);
    none[0] = -1;
    // A leading -1 makes the stock count zero even though later entries hold ids.
    lists.setStock(none);
    EXPECT_EQ(lists.count[3], 0);
    EXPECT_TRUE(lists.insert(3, 12));
    EXPECT_EQ(lists.slot(3, 0), 12);
}

TEST_F(ObjectListsTest, RemoveTagged) {
    object(1, 0, 2);
    object(2, 0, 3);
    object(3, 0, 0);
    for (int id : {1, 2, 3, 1, 2}) lists.insert(0, id);
    lists.insert(0, 77);  // no header: stays
    // Front insertion gives 77, 2, 1, 3, 2, 1. With -1, entries whose header has flags 2 or 3 go,
    // while flags 0 and the header-less 77 stay.
    lists.removeTagged(0, -1);
    EXPECT_EQ(entries(0), (std::vector<std::int16_t>{77, 3}));

    for (int id : {5, 6, 5, 5}) lists.insert(1, id);
    // With a non-negative tag the id decides: every 5 goes, wherever it sits.
    lists.removeTagged(1, 5);
    EXPECT_EQ(entries(1), (std::vector<std::int16_t>{6}));

    lists.insert(2, 1);
    lists.insert(2, 2);
    lists.removeTagged(2, -1);
    EXPECT_EQ(lists.count[2], 0);
}

TEST_F(ObjectListsTest, InsertionRulesByType) {
    object(10, 12);
    object(20, 3);
    object(21, 8);
    object(22, 8);
    object(23, 8);
    object(30, 9);
    object(31, 4);
    object(40, 1);

    // Types 12 and 13 are always turned away, and absorbed.
    EXPECT_FALSE(lists.acceptsInsertion(0, catalogue[10]));
    EXPECT_EQ(absorbed, (std::vector<std::int32_t>{10}));

    // A type-3 object pushes out every type-8 object.
    absorbed.clear();
    // The list reads 23, 22, 40, 21, so accepting type-3 object 20 drops the three type-8 entries
    // and absorbs them front to back.
    for (int id : {21, 40, 22, 23}) lists.insert(0, id);
    EXPECT_TRUE(lists.acceptsInsertion(0, catalogue[20]));
    EXPECT_EQ(entries(0), (std::vector<std::int16_t>{40}));
    EXPECT_EQ(absorbed, (std::vector<std::int32_t>{23, 22, 21}));

    // Once one type-3 object is there, another is refused.
    lists.insert(0, 20);
    absorbed.clear();
    // The refused object itself is absorbed, here id 20.
    EXPECT_FALSE(lists.acceptsInsertion(0, catalogue[20]));
    EXPECT_EQ(absorbed, (std::vector<std::int32_t>{20}));

    // A type-8 object is refused next to its type-3 counterpart; a type-9 one is not.
    EXPECT_FALSE(lists.acceptsInsertion(0, catalogue[21]));
    EXPECT_TRUE(lists.acceptsInsertion(0, catalogue[30]));
    EXPECT_TRUE(lists.acceptsInsertion(0, catalogue[40]));
}

TEST_F(ObjectListsTest, ListNumbersAndPlacesOutsideAreRefused) {
    lists.insert(0, 5);
    lists.insert(0, 6);
    // Each list number outside 0 to 3, however far below zero, makes every call a refusal or a
    // no-op.
    for (int list : {-1, 4, 1000, -32768}) {
        EXPECT_FALSE(lists.insert(list, 1)) << list;
        EXPECT_FALSE(lists.remove(list, 1)) << list;
        EXPECT_EQ(lists.find(list, 1), -1) << list;
        EXPECT_EQ(lists.slot(list, 0), -1) << list;
        lists.removeAt(list, 0);
        lists.removeTagged(list, -1);
        lists.recount(list, 5);
        EXPECT_FALSE(lists.acceptsInsertion(list, ObjectLists::Header{})) << list;
    }
    // Places at or past the count of 2 are ignored, like negative ones, so the list stays 6, 5.
    for (int place : {-1, 2, 17, 18, 1000}) {
        lists.removeAt(0, place);
        EXPECT_EQ(entries(0), (std::vector<std::int16_t>{6, 5})) << place;
    }
    EXPECT_EQ(lists.slot(0, 18), -1);
    EXPECT_EQ(lists.slot(2, 9), -1);
}

}  // namespace
}  // namespace velmora::game
