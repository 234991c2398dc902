/*
 * Tests AsyncFiles, which takes one file at a time by name, spreads its loading over repeated
 * loadDuringFrame calls and then runs a done or cancel callback. The fixture answers sizeOf from a
 * map, so the size decides both whether a file is accepted and how many steps it takes. Every
 * callback is logged as text, so tests can compare the exact sequence of events.
 */
#include "game/scene/async_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::game {
namespace {

class AsyncFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Names missing from the map report size 0, which queueFile refuses, as the unknown-file
        // test shows.
        files.sizeOf = [this](const std::string& name) {
            auto it = sizes.find(name);
            return it == sizes.end() ? 0u : it->second;
        };
    }
    bool queue(const std::string& name) {
        return files.queueFile(
            name, [this, name] { events.push_back("done " + name); },
            [this, name] { events.push_back("cancel " + name); });
    }
    // Steps until the file's callback runs; returns the step number (1-based), 0 if never.
    int stepsUntilDone(int limit = 100) {
        // Counting from the current length means any new event, done or cancel, ends the loop, and
        // events logged earlier do not.
        const std::size_t before = events.size();
        for (int step = 1; step <= limit; ++step) {
            files.loadDuringFrame();
            if (events.size() != before) return step;
        }
        return 0;
    }

    std::map<std::string, std::uint32_t> sizes;
    std::vector<std::string> events;
    AsyncFiles files;
};

TEST_F(AsyncFilesTest, PacesAFileOverCeilSizeOverStepSteps) {
    const struct {
        std::uint32_t chunkMode;
        std::uint32_t size;
        int steps;
    } cases[] = {
        {1, 0x20000, 1}, {1, 0x20001, 2}, {1, 1, 1}, {1, 0x60000, 3}, {2, 0x20000, 2}, {2, 0x10001, 2},
        {1, 0xFFFFFFFFu, 16384},  // beyond 31 bits: paced at the largest signed size, never negative
    };
    // Mode 1 steps 0x20000 bytes and mode 2 steps 0x10000, and the step count is size over step
    // rounded up: 0x60000 in mode 1 takes 3 and 0x10001 in mode 2 takes 2. 0xFFFFFFFF is paced as
    // 0x7FFFFFFF, which over 0x20000 rounds up to 16384.
    for (const auto& c : cases) {
        sizes["MESHES/BIG.3DO"] = c.size;
        files.setChunkSize(c.chunkMode);
        events.clear();
        ASSERT_TRUE(queue("MESHES/BIG.3DO"));
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(files.complete());
        EXPECT_EQ(stepsUntilDone(20000), c.steps) << c.size;
        EXPECT_EQ(events, std::vector<std::string>{"done MESHES/BIG.3DO"});
        EXPECT_TRUE(files.complete());
        EXPECT_FALSE(files.open);
    }
}

TEST_F(AsyncFilesTest, ModeZeroCompletesBeforeQueueReturnsButKeepsTheStepSize) {
    sizes["TRACKS\\1.ADP"] = 0x30000;
    files.setChunkSize(2);
    // Mode 0 loads inside queueFile but leaves bytesPerStep at the mode-2 value.
    files.setChunkSize(0);
    EXPECT_EQ(files.bytesPerStep, 0x10000);
    ASSERT_TRUE(queue("TRACKS\\1.ADP"));
    EXPECT_EQ(events, std::vector<std::string>{"done TRACKS\\1.ADP"});
    EXPECT_EQ(files.fileType, 2);
    // The file stays open after its callback until complete() is asked, after which open is false.
    EXPECT_TRUE(files.open);
    EXPECT_TRUE(files.complete());
    EXPECT_FALSE(files.open);
}

TEST_F(AsyncFilesTest, QueueingAnotherFileCancelsTheOneInProgress) {
    sizes["A.3DT"] = 0x50000;
    sizes["B.3DO"] = 0x100;
    files.setChunkSize(1);
    ASSERT_TRUE(queue("A.3DT"));
    // After one step A is still loading, since 0x50000 over 0x20000 needs three steps.
    files.loadDuringFrame();
    ASSERT_TRUE(queue("B.3DO"));
    EXPECT_EQ(events, std::vector<std::string>{"cancel A.3DT"});
    EXPECT_EQ(stepsUntilDone(), 1);
    EXPECT_EQ(events.back(), "done B.3DO");
}

TEST_F(AsyncFilesTest, UnknownFilesAreNotQueuedAndRunNoCallback) {
    files.setChunkSize(1);
    EXPECT_FALSE(queue("MISSING.3DO"));
    EXPECT_EQ(stepsUntilDone(5), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(files.complete());

    // With no sizeOf hook at all, nothing can be queued.
    AsyncFiles noSize;
    EXPECT_FALSE(noSize.queueFile("X", [] {}, [] {}));
}

TEST_F(AsyncFilesTest, ResetDropsTheFileWithItsCancelCallback) {
    sizes["M.ADP"] = 0x90000;
    files.setChunkSize(1);
    ASSERT_TRUE(queue("M.ADP"));
    files.reset();
    EXPECT_EQ(events, std::vector<std::string>{"cancel M.ADP"});
    EXPECT_EQ(files.fileType, -1);
    EXPECT_EQ(stepsUntilDone(10), 0);
    EXPECT_TRUE(files.complete());
}

TEST(AsyncFilesType, TakesTheExtensionAfterTheLastSeparator) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"MESHES/A.3DT", 1}, {"a.3dt", 1}, {"TRACKS\\2.adp", 2}, {"X.ADPX", 0}, {"X.AD", 0},
        {"DIR.3DT/FILE", 0}, {"DIR.X\\NOEXT", 0}, {"FILE.", 0}, {"", 0},
    };
    // Only the text after the last slash or backslash counts, in either case: 3DT gives 1, ADP
    // gives 2, and a dot in a directory, a trailing dot or an empty name give 0.
    for (const auto& c : cases) EXPECT_EQ(AsyncFiles::fileTypeOf(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace velmora::game
