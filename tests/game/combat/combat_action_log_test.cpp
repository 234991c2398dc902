/*
 * Tests a combat action log that takes one pending action code at a time and clears it to 0,
 * stores each nonzero code in an eleven-entry ring at the index next() reports, and renders the
 * ring oldest first as one line per entry through a naming callback. build is expected to consume
 * and then render in one call, and code 3 must fire the given callback exactly once per code
 * consumed.
 */
#include "game/combat/combat_action_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::game {
namespace {

// Names every code, so that each line shows which entry it came from.
std::string name(int code) { return "<" + std::to_string(code) + ">"; }

// Expected text is the fixed prefix followed by every entry and a newline, so each test compares
// the whole rendered string at once.
std::string lines(const std::vector<std::string>& entries) {
    std::string text = "{I255255255}";
    for (const std::string& entry : entries) text += entry + "\n";
    return text;
}

TEST(CombatActionLog, ShowsElevenLinesOldestFirst) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> codes;
        std::vector<std::string> expected;
    };
    const std::string none = "<0>";
    // In "twelve", twelve codes go into eleven slots, so the leading 4 is overwritten and the
    // oldest line shown is the second code, 1. Codes 7 and 255 are expected as empty lines even
    // though name would label them, yet they still take a ring slot.
    const Case cases[] = {
            {"fresh", {}, std::vector<std::string>(11, none)},
            {"one", {2}, {none, none, none, none, none, none, none, none, none, none, "<2>"}},
            {"pending 0 is no entry", {1, 0, 0, 4}, {none, none, none, none, none, none, none, none, none, "<1>", "<4>"}},
            {"unnamed codes keep their line", {7, 1, 255}, {none, none, none, none, none, none, none, none, "", "<1>", ""}},
            {"eleven", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3},
             {"<1>", "<2>", "<3>", "<4>", "<1>", "<2>", "<3>", "<4>", "<1>", "<2>", "<3>"}},
            {"twelve: the first is overwritten", {4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3},
             {"<1>", "<2>", "<3>", "<4>", "<1>", "<2>", "<3>", "<4>", "<1>", "<2>", "<3>"}},
    };
    for (const Case& c : cases) {
        CombatActionLog log;
        for (std::uint8_t code : c.codes) {
            std::uint8_t pending = code;
            log.consume(pending, nullptr);
            // Every consume clears the caller's pending code, including a 0 that logs nothing.
            EXPECT_EQ(pending, 0) << c.what;
        }
        EXPECT_EQ(log.text(name), lines(c.expected)) << c.what;
        // The write index must wrap before it reaches kEntryCount, even after twelve entries.
        EXPECT_LT(log.next(), CombatActionLog::kEntryCount) << c.what;
    }
    CombatActionLog log;
    // With no naming callback, every line is empty, including the unwritten 0 entries.
    EXPECT_EQ(log.text(nullptr), lines(std::vector<std::string>(11, "")));  // no names: empty lines
}

TEST(CombatActionLog, CodeThreeCallsBackOnceWhenConsumed) {
    CombatActionLog log;
    int calls = 0;
    const auto onCode3 = [&calls] { ++calls; };
    std::uint8_t pending = 3;
    const std::string text = log.build(pending, onCode3, name);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pending, 0);
    // One code 3 fills the newest slot, index 0, and the callback has run once.
    EXPECT_EQ(text, lines({"<0>", "<0>", "<0>", "<0>", "<0>", "<0>", "<0>", "<0>", "<0>", "<0>", "<3>"}));
    // Building again with nothing pending neither logs nor calls back.
    EXPECT_EQ(log.build(pending, onCode3, name), text);
    EXPECT_EQ(calls, 1);
    pending = 1;
    log.build(pending, onCode3, name);
    // A code other than 3 is logged but never calls back.
    EXPECT_EQ(calls, 1);
    pending = 3;
    log.consume(pending, nullptr);  // no callback set: still logged
    // After the codes 3 and 1, this third code lands at index 2 and moves the write index to 3.
    EXPECT_EQ(log.entries()[2], 3);
    EXPECT_EQ(log.next(), 3u);
}

}  // namespace
}  // namespace velmora::game
