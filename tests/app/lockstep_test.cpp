#include "app/lockstep.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/play_script.h"

namespace velmora::debug {
namespace {

// A pipe standing in for the driver's end of the program's standard input.
struct GrantPipe {
    GrantPipe() { EXPECT_EQ(pipe(fds), 0); }
    ~GrantPipe() {
        closeDriverEnd();
        close(fds[0]);
    }
    void grant(const std::string& text) { ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size())); }
    void closeDriverEnd() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

const auto kNoQuit = [] { return false; };

// One turn for each line, however the lines arrive, drawn unless the line says "step"; the
// end of the input ends the turns only once every line granted before it has been played.
TEST(LockstepTurns, EveryLineGrantsOneTurnAndTheInputsEndEndsThem) {
    GrantPipe input;
    LockstepTurns turns(input.fds[0], stdout);
    input.grant("\n");
    EXPECT_EQ(turns.await(kNoQuit), LockstepTurns::Grant::Turn);
    EXPECT_TRUE(turns.drawn());
    const std::string longLine(1000, 'x');
    input.grant("step\ndraw\nst");
    input.grant("ep\r\nsteps\n" + longLine + "step\n" + longLine);
    input.grant("\n");
    input.closeDriverEnd();
    // A line too long for a grant still grants one turn, drawn.
    const bool drawn[] = {false, true, false, true, true, true};
    for (const bool d : drawn) {
        EXPECT_EQ(turns.await(kNoQuit), LockstepTurns::Grant::Turn);
        EXPECT_EQ(turns.drawn(), d);
    }
    EXPECT_EQ(turns.await(kNoQuit), LockstepTurns::Grant::Ended);
    EXPECT_EQ(turns.await(kNoQuit), LockstepTurns::Grant::Ended);
}

// A quit asked while no grant comes (SIGTERM to a program whose driver waits for it to end)
// ends the wait; a turn already read before the quit is played first.
TEST(LockstepTurns, AQuitAskedWhileWaitingEndsTheWaitWithoutAGrant) {
    GrantPipe input;
    LockstepTurns turns(input.fds[0], stdout);
    int asked = 0;
    // Asked once before blocking, and again while it blocks with nothing to read.
    EXPECT_EQ(turns.await([&] { return ++asked == 3; }), LockstepTurns::Grant::Quit);
    EXPECT_EQ(asked, 3);
    input.grant("\n");
    EXPECT_EQ(turns.await([] { return true; }), LockstepTurns::Grant::Quit) << "the grant is not read before the quit";
    asked = 0;
    input.grant("\n");
    LockstepTurns fresh(input.fds[0], stdout);
    EXPECT_EQ(fresh.await([&] { return ++asked > 1; }), LockstepTurns::Grant::Turn);
    EXPECT_EQ(fresh.await([] { return true; }), LockstepTurns::Grant::Turn) << "both lines were read at once";
    EXPECT_EQ(fresh.await([] { return true; }), LockstepTurns::Grant::Quit);
}

// The marker of each turn, as the play driver reads it.
TEST(LockstepTurns, EachTurnsMarkerCountsTheTurnAndTheGamesSteps) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    LockstepTurns turns(-1, out);
    turns.finish(1);
    turns.finish(1);  // a turn of the paused view takes no step
    turns.finish(4000000000u);
    EXPECT_EQ(turns.turns(), 3u);
    std::rewind(out);
    std::vector<std::string> lines;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, out)) lines.emplace_back(buffer);
    std::fclose(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Lockstep: turn 1, frame 1\n");
    const struct {
        std::uint64_t turn;
        std::uint32_t frame;
    } expected[] = {{1, 1}, {2, 1}, {3, 4000000000u}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto marker = play::turnMarkerIn(lines[i].substr(0, lines[i].size() - 1));
        ASSERT_TRUE(marker) << lines[i];
        EXPECT_EQ(marker->turn, expected[i].turn);
        EXPECT_EQ(marker->frame, expected[i].frame);
    }
}

TEST(LockstepTurns, APacedTurnWaitsOutTheRestOfItsShare) {
    struct Case {
        std::uint64_t elapsedNs;
        std::int32_t pace;
        std::uint64_t delayNs;
    } const cases[] = {
        {0, 5, 200000000u},           {50000000u, 5, 150000000u}, {200000000u, 5, 0},
        {900000000u, 5, 0},           {0, 1, 1000000000u},        {10000000u, 30, 23333333u},
        {0, 0, 0},                    {0, -5, 0},                 {0, 2000000000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(paceDelayNs(c.elapsedNs, c.pace), c.delayNs) << c.elapsedNs << " at " << c.pace;
}

}  // namespace
}  // namespace velmora::debug
