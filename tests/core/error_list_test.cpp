/*
 * Checks ErrorList, which stores each distinct text once with a count of its later repeats. Once
 * it holds kMaxEntries it stops storing new texts and counts them as dropped. The latest added
 * text is tracked apart from the newest stored one, and clear empties the entries, their repeats
 * and the latest text.
 */
#include "core/error_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(ErrorList, KeepsEachTextOnceWithItsRepeats) {
    ErrorList list;
    // The first text is added 10000 times and the second 5000 times, on even steps.
    for (int step = 0; step < 10000; ++step) {
        list.add("Scene graph: area 3: no scene entry to add to the chain");
        if (step % 2 == 0) list.add("Scene objects: object 7: definition not found");
    }
    list.add("Scene graph: area 4: no scene entry to add to the chain");

    EXPECT_EQ(list, (std::vector<std::string>{"Scene graph: area 3: no scene entry to add to the chain",
                                              "Scene objects: object 7: definition not found",
                                              "Scene graph: area 4: no scene entry to add to the chain"}));
    // Repeats count the adds after the first one: 10000 - 1 and 5000 - 1.
    EXPECT_EQ(list.repeats(0), 9999u);
    EXPECT_EQ(list.repeats(1), 4999u);
    EXPECT_EQ(list.repeats(2), 0u);
    EXPECT_EQ(list.repeats(3), 0u);  // past the end
    EXPECT_EQ(list.back(), "Scene graph: area 4: no scene entry to add to the chain");
    EXPECT_EQ(list.dropped(), 0u);

    list.clear();
    EXPECT_TRUE(list.empty());
    list.add("Scene graph: area 3: no scene entry to add to the chain");
    // After clear, a text seen before starts again with no repeats.
    EXPECT_EQ(list.repeats(0), 0u);
}

TEST(ErrorList, StopsGrowingAtItsBoundAndCountsWhatItDrops) {
    ErrorList list;
    // These are kMaxEntries + 500 distinct texts, so the last 500 find the list full.
    for (std::size_t i = 0; i < ErrorList::kMaxEntries + 500; ++i) list.add("text " + std::to_string(i));
    EXPECT_EQ(list.size(), ErrorList::kMaxEntries);
    EXPECT_EQ(list.dropped(), 500u);
    // A text already kept is still counted as a repeat once the list is full.
    list.add("text 0");
    EXPECT_EQ(list.repeats(0), 1u);
    EXPECT_EQ(list.dropped(), 500u);
}

TEST(ErrorList, LastIsTheLatestTextWhetherNewRepeatedOrDropped) {
    ErrorList list;
    EXPECT_EQ(list.last(), "");
    list.add("a");
    list.add("b");
    list.add("a");
    EXPECT_EQ(list.last(), "a");  // a repeat, though "b" is the newest stored text
    EXPECT_EQ(list.back(), "b");
    for (std::size_t i = 0; i < ErrorList::kMaxEntries; ++i) list.add(std::to_string(i));
    // After "a" and "b" only kMaxEntries - 2 of these numbers fit, so the final one is dropped.
    EXPECT_EQ(list.last(), std::to_string(ErrorList::kMaxEntries - 1));  // dropped, still last
    list.clear();
    EXPECT_EQ(list.last(), "");
}

}  // namespace
}  // namespace velmora
