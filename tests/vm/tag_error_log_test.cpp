#include "vm/tag_error_log.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::vm {
namespace {

TEST(TagErrorLog, RepeatsOfOneSourceAreCountedNotStored) {
    TagErrorLog log;
    // A context stuck on a bad instruction, failing every frame, interleaved with others.
    for (int frame = 0; frame < 1000; ++frame) {
        log.add(Error{"Tag bytecode: unknown opcode 0xA0 at 4"}, 3);
        log.add("Tags: stack empty", 5);
        if (frame % 2 == 0) log.add("Tags: cursor outside the script", 3);
    }
    log.add("Tags: stack empty", 6);  // another context failing alike is its own entry

    ASSERT_EQ(log.entries().size(), 4u);
    EXPECT_EQ(log.entries()[0].text, "Tag bytecode: unknown opcode 0xA0 at 4");
    EXPECT_EQ(log.entries()[0].source, 3);
    EXPECT_EQ(log.entries()[0].repeats, 999u);
    EXPECT_EQ(log.entries()[1].text, "Tags: stack empty");
    EXPECT_EQ(log.entries()[1].repeats, 999u);
    EXPECT_EQ(log.entries()[2].repeats, 499u);
    EXPECT_EQ(log.entries()[3].source, 6);
    EXPECT_EQ(log.entries()[3].repeats, 0u);
}

TEST(TagErrorLog, StopsGrowingAtItsCapacity) {
    TagErrorLog log;
    for (std::size_t i = 0; i < TagErrorLog::kMaxEntries + 10; ++i) {
        log.add("Tags: scenario variable " + std::to_string(i) + " out of the state", 1);
    }
    EXPECT_EQ(log.entries().size(), TagErrorLog::kMaxEntries);
    EXPECT_EQ(log.dropped(), 10u);
    // Repeats of a stored failure are still counted.
    log.add("Tags: scenario variable 0 out of the state", 1);
    EXPECT_EQ(log.entries()[0].repeats, 1u);
    EXPECT_EQ(log.dropped(), 10u);

    log.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.dropped(), 0u);
}

}  // namespace
}  // namespace velmora::vm
