/*
 * Exercises parseCommandLine and decideRun: the defaults with no arguments, and a table of run
 * kinds with their clock, movie, warning and dialog choices. It also covers exact warning texts,
 * number conversions, how values are consumed and repeated, viewer-only options, the shift prompt
 * rule and the version string. The parse helper takes its vector by value and hands
 * parseCommandLine a span over it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace velmora::debug {
namespace {

CommandLine parse(std::vector<std::string> args) { return parseCommandLine(std::span<const std::string>(args)); }

TEST(CommandLine, NoArgumentsIsAnInteractiveRunWithDefaults) {
    const CommandLine o = parse({});
    // A value of -1 for frames and slot means none was given; later tests expect the same value
    // when --frames has no value after it.
    EXPECT_EQ(o.frames, -1);
    EXPECT_EQ(o.slot, -1);
    EXPECT_EQ(o.openScreenAfter, 50);
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_FALSE(o.gameDir.has_value());
    const RunDecision d = decideRun(o);
    EXPECT_EQ(d.kind, RunKind::Interactive);
    EXPECT_FALSE(d.unattended);
    EXPECT_FALSE(d.deterministicClock);
    EXPECT_FALSE(d.skipMovies);
    EXPECT_TRUE(d.dialogs);
    EXPECT_FALSE(o.lockstep);
    EXPECT_EQ(o.pace, 0);
    EXPECT_TRUE(d.warnings.empty());
}

// The run kind, clock, seed and movie decisions for the combinations that matter.
TEST(CommandLine, RunDecisionsTable) {
    // dialogs defaults to false, so rows that leave it out expect dialogs off, and only rows
    // ending in true expect them on.
    struct Case {
        std::vector<std::string> args;
        RunKind kind;
        bool deterministic;
        bool skipMovies;
        std::size_t warnings;
        bool dialogs = false;
    };
    // Per the rows, --slot, --replay, --screenshot and a positive --bench give an unattended or
    // batch run on the deterministic clock that skips movies. --realtime turns that clock off only
    // for a slot run, and warns when it cannot. A bench count of 0 or less leaves the run
    // interactive, and NOFMV or --nofmv skip movies alone.
    const Case cases[] = {
        {{"--slot", "3"}, RunKind::Unattended, true, true, 0},
        {{"--slot", "3", "--realtime"}, RunKind::Unattended, false, true, 0},
        {{"--slot", "0"}, RunKind::Unattended, true, true, 0},
        {{"--realtime", "--bench", "10"}, RunKind::Batch, true, true, 1},
        {{"--realtime", "--deterministic"}, RunKind::Interactive, true, false, 1, true},
        {{"--realtime"}, RunKind::Interactive, false, false, 0, true},
        {{"--deterministic"}, RunKind::Interactive, true, false, 0, true},
        {{"--replay", "trace.bin"}, RunKind::Unattended, true, true, 0},
        {{"--screenshot", "a.bmp"}, RunKind::Batch, true, true, 0},
        {{"--bench", "0"}, RunKind::Interactive, false, false, 0, true},
        {{"--bench", "-2"}, RunKind::Interactive, false, false, 0, true},
        {{"NOFMV"}, RunKind::Interactive, false, true, 0, true},
        {{"--nofmv"}, RunKind::Interactive, false, true, 0, true},
        {{"--play", "SOUNDS/a.wav", "--slot", "2"}, RunKind::SoundTest, true, true, 0},
        {{"--seed", "5", "--replay", "x"}, RunKind::Unattended, true, true, 1},
        // A driver's run: the player's game with its movies, on the clock of one tick a
        // step, and never a dialog that nobody would answer.
        {{"--lockstep"}, RunKind::Interactive, true, false, 0},
        {{"--lockstep", "--pace", "5"}, RunKind::Interactive, true, false, 0},
        {{"--lockstep", "--slot", "1", "--realtime"}, RunKind::Unattended, true, true, 0},
        {{"--lockstep", "--replay", "recording"}, RunKind::Unattended, true, true, 0},
        {{"--pace", "5"}, RunKind::Interactive, false, false, 0, true},
    };
    for (const Case& c : cases) {
        std::string label;
        // The label joins the arguments with spaces, so a failing row names its own command line.
        for (const auto& a : c.args) label += a + " ";
        // The --lockstep rows keep movies and the interactive kind but use the deterministic clock
        // with dialogs off. --realtime does not undo that, and a slot or replay still makes the
        // run unattended.
        const RunDecision d = decideRun(parse(c.args));
        EXPECT_EQ(d.kind, c.kind) << label;
        EXPECT_EQ(d.deterministicClock, c.deterministic) << label;
        EXPECT_EQ(d.skipMovies, c.skipMovies) << label;
        EXPECT_EQ(d.warnings.size(), c.warnings) << label;
        EXPECT_EQ(d.dialogs, c.dialogs) << label;
    }
}

TEST(CommandLine, WarningTextsAreExact) {
    RunDecision d = decideRun(parse({"--realtime", "--bench", "10"}));
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "--realtime: no effect with --deterministic, --replay, --screenshot or --bench");
    d = decideRun(parse({"--seed", "7", "--replay", "r"}));
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0], "--seed: no effect on replay, the trace's seed is used");
    // decideRun drops a seed given together with a replay, which matches the warning text.
    EXPECT_FALSE(d.seed.has_value());
}

TEST(CommandLine, NumbersFollowTheirConversions) {
    struct Case {
        std::string text;
        std::uint32_t seed;
    };
    // The seed's base follows its prefix: 0x10 and 16 both give 16, the leading zero of 010 makes
    // it octal 8, and text gives 0. -1 gives 0xFFFFFFFF, and a value above 32 bits is held at
    // 0xFFFFFFFF.
    const Case seeds[] = {{"0x10", 16}, {"16", 16}, {"010", 8}, {"abc", 0}, {"-1", 0xFFFFFFFFu}, {"0x1FFFFFFFF", 0xFFFFFFFFu}};
    for (const Case& c : seeds) {
        const CommandLine o = parse({"--seed", c.text});
        ASSERT_TRUE(o.seed.has_value()) << c.text;
        EXPECT_EQ(*o.seed, c.seed) << c.text;
        // Without a replay, decideRun passes the parsed seed through unchanged.
        EXPECT_EQ(decideRun(o).seed, std::optional<std::uint32_t>(c.seed));
    }
    EXPECT_EQ(parse({"--frames", "0x10"}).frames, 0);  // atoi reads decimal only
    // Leading spaces are skipped and reading stops at the first non-digit, giving 12.
    EXPECT_EQ(parse({"--frames", " 12xyz"}).frames, 12);
    EXPECT_EQ(parse({"--frames", "99999999999"}).frames, INT32_MAX);  // saturates instead of overflowing
    // --tag-message takes two values, and the first is read with its hex prefix, so 0x20 gives 32.
    EXPECT_EQ(parse({"--tag-message", "0x20", "5"}).tagMessage, 32);
    EXPECT_EQ(parse({"--tag-message", "0x20", "5"}).tagMessageSteps, 5);
    EXPECT_EQ(parse({"--pace", "5"}).pace, 5);
    // A missing or non-numeric pace value leaves pace at 0.
    EXPECT_EQ(parse({"--pace"}).pace, 0);
    EXPECT_EQ(parse({"--pace", "many"}).pace, 0);
}

TEST(CommandLine, ValuesAreStillExaminedAsOptions) {
    const CommandLine o = parse({"--record", "--debug"});
    // --record takes the next element as its value, yet the scan still treats that element as an
    // option. So --debug is both the record value and a set flag.
    EXPECT_EQ(o.record, "--debug");
    EXPECT_TRUE(o.debug);
}

TEST(CommandLine, ValueOptionsNeedEnoughElementsAfterThem) {
    // --hold needs two values after it; with only one left, it adds nothing.
    CommandLine o = parse({"--hold", "5"});
    EXPECT_TRUE(o.holds.empty());
    // The unknown --x does not stop the parse, and the hold mask 0x8 is read as hex, giving 8.
    o = parse({"--x", "--hold", "0x8", "12"});
    ASSERT_EQ(o.holds.size(), 1u);
    EXPECT_EQ(o.holds[0].mask, 8u);
    EXPECT_EQ(o.holds[0].steps, 12);
    // --speak needs three values (character, text and steps); with two it sets nothing, and a
    // character of -1 is accepted.
    o = parse({"--speak", "2", "hello"});
    EXPECT_TRUE(o.speakText.empty());
    o = parse({"--speak", "-1", "hello", "40"});
    EXPECT_EQ(o.speakCharacter, -1);
    EXPECT_EQ(o.speakText, "hello");
    EXPECT_EQ(o.speakSteps, 40);
    o = parse({"--frames"});
    EXPECT_EQ(o.frames, -1);
    // --game-dir as the last element leaves gameDir without a value.
    o = parse({"--game-dir"});
    EXPECT_FALSE(o.gameDir.has_value());
}

TEST(CommandLine, LaterValuesWinAndHoldsAccumulateInOrder) {
    const CommandLine o =
        parse({"--slot", "1", "--slot", "4", "--hold", "1", "2", "--hold", "3", "4", "--game-dir", "a", "--game-dir", "b"});
    EXPECT_EQ(o.slot, 4);
    ASSERT_EQ(o.holds.size(), 2u);
    EXPECT_EQ(o.holds[0].mask, 1u);
    EXPECT_EQ(o.holds[1].mask, 3u);
    EXPECT_EQ(o.gameDir, std::optional<std::string>("b"));
}

TEST(CommandLine, ViewerOptionsWarnOnceAndTheirValuesAreIgnored) {
    const CommandLine o = parse({"--model", "guard.3do", "--eye", "--frames", "3"});
    // Each viewer option adds one warning, and --frames 3 after them is still read.
    ASSERT_EQ(o.viewerWarnings.size(), 2u);
    EXPECT_EQ(o.viewerWarnings[0], "--model: viewer option, pass it to velmora-viewer");
    EXPECT_EQ(o.viewerWarnings[1], "--eye: viewer option, pass it to velmora-viewer");
    EXPECT_EQ(o.frames, 3);
}

TEST(CommandLine, ShiftForcesThePromptOnlyWithoutATurnLimit) {
    int laterCalls = 0;
    auto later = [](void* c) {
        ++*static_cast<int*>(c);
        return true;
    };
    // Any turn limit, 0 or 30, rules out the prompt without calling the callback. With -1, a true
    // second argument forces the prompt at once, and only a false one asks the callback, whose
    // true answer becomes the result.
    EXPECT_FALSE(shiftForcesPrompt(0, true, later, &laterCalls));
    EXPECT_FALSE(shiftForcesPrompt(30, false, later, &laterCalls));
    EXPECT_EQ(laterCalls, 0);
    EXPECT_TRUE(shiftForcesPrompt(-1, true, later, &laterCalls));
    EXPECT_EQ(laterCalls, 0);
    EXPECT_TRUE(shiftForcesPrompt(-1, false, later, &laterCalls));
    EXPECT_EQ(laterCalls, 1);
}

TEST(CommandLine, EngineVersion) { EXPECT_EQ(engineVersion(), "0.1.1"); }

}  // namespace
}  // namespace velmora::debug
