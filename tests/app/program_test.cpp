#include <SDL3/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "tests/app/program_fixture.h"
#include "core/install_discovery.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

// Whole runs of the program on a display (Xvfb on CI), with the preferences folder in a
// temporary folder, silent audio and scripted dialogs.
class ProgramRun : public ProgramFixture {
protected:
};

TEST_F(ProgramRun, RunsTheGivenNumberOfTurnsAndExitsZero) {
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--frames", "5"}), 0);
    EXPECT_TRUE(report.windowOpened);
    EXPECT_EQ(report.turns, 5u);
    EXPECT_FALSE(report.promptShown);
    EXPECT_TRUE(dialogs.asked.empty());
    const std::string log = logText();
    EXPECT_NE(log.find("new-velmora 0.1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("GPU: backend vulkan"), std::string::npos);

    // A turn limit of 0 still runs one turn; the second start replaces the log.
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--frames", "0", "--debug"}), 0);
    EXPECT_EQ(report.turns, 1u);
    const std::string second = logText();
    EXPECT_EQ(second.find("new-velmora 0.1.1"), second.rfind("new-velmora 0.1.1")) << "the log was not truncated";
}

TEST_F(ProgramRun, NoFolderAndQuitAtThePromptEndsWithZero) {
    dialogs.buttons = {0};
    EXPECT_EQ(run({"--frames", "-1"}), 0);
    EXPECT_TRUE(report.promptShown);
    EXPECT_EQ(report.turns, 0u);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].cancelButton, "Quit");
    EXPECT_NE(logText().find("Game folder: none chosen, exiting"), std::string::npos);
}

TEST_F(ProgramRun, FolderChosenAtThePromptIsRememberedAndUsed) {
    dialogs.buttons = {1};
    dialogs.dialogs.push_back({testkit::FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path())});
    EXPECT_EQ(run({"--frames", "2"}), 0);
    EXPECT_EQ(report.turns, 2u);
    auto remembered = readRememberedGameDir(prefs() / "engine.ini");
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered.value(), pathToUtf8(install()));

    // The next start finds it in engine.ini without asking.
    testkit::FakeDialogs quiet;
    std::vector<const char*> argv = {"velmora", "--frames", "1"};
    EXPECT_EQ(runProgram(3, argv.data(), quiet, &report), 0);
    EXPECT_TRUE(quiet.asked.empty());
}

TEST_F(ProgramRun, UnattendedRunWithoutAFolderNeverPromptsAndFails) {
    EXPECT_EQ(run({"--slot", "1", "--frames", "3"}), 1);
    EXPECT_FALSE(report.promptShown);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(dialogs.errors.empty()) << "unattended runs show no boxes";
    EXPECT_NE(logText().find("Game: Game view: no game installation given"), std::string::npos);
}

TEST_F(ProgramRun, WrongFolderShowsTheStartFailureBoxInAnInteractiveRun) {
    dialogs.buttons = {};
    const auto wrong = dir.makeDir("wrong");
    EXPECT_EQ(run({"--game-dir", pathToUtf8(wrong), "--frames", "3"}), 1);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], "The game could not start.\n\nIAM/START: Game files: not found: IAM/START");
}

TEST_F(ProgramRun, ReplayThatCannotBeLoadedEndsWithOne) {
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--replay", "nothing.bin", "--seed", "3", "--frames", "3"}), 1);
    const std::string log = logText();
    EXPECT_NE(log.find("--seed: no effect on replay, the trace's seed is used"), std::string::npos);
    EXPECT_NE(log.find("Replay: "), std::string::npos);
    EXPECT_EQ(report.turns, 0u);
}

TEST_F(ProgramRun, SoundTestOpensNoWindowAndFailsWithoutTheFile) {
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--play", "SOUNDS/none.wav"}), 1);
    EXPECT_FALSE(report.windowOpened);
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--play", "SOUNDS/sliderm01.wav"}), 0);
    EXPECT_FALSE(report.windowOpened);
    EXPECT_NE(logText().find("Play: SOUNDS/sliderm01.wav: PCM 22050 Hz, 1 channel(s), 16 bits"), std::string::npos);
}

TEST_F(ProgramRun, SoundTestWithoutAnInstallationFailsInsteadOfReadingTheCurrentFolder) {
    EXPECT_EQ(run({"--play", "SOUNDS/sliderm01.wav"}), 1);
    EXPECT_NE(logText().find("Play: SOUNDS/sliderm01.wav: Game files: not found: SOUNDS/sliderm01.wav"),
              std::string::npos);
}

// The program's standard input and output replaced for a run, as a driver's pipes replace
// them: the test grants turns through a pipe, and a file catches what the program writes.
class DriverStreams {
public:
    explicit DriverStreams(const std::filesystem::path& out) : out_(out) {
        int fds[2];
        if (pipe(fds) != 0) return;
        grants_ = fds[1];
        savedIn_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        std::fflush(stdout);
        savedOut_ = dup(STDOUT_FILENO);
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDOUT_FILENO);
        close(file);
    }
    ~DriverStreams() { restore(); }

    // Grants a turn and waits until the program has marked it played; false after a minute.
    bool grantAndWait(int turn) {
        if (write(grants_, "\n", 1) != 1) return false;
        const std::string marker = "Lockstep: turn " + std::to_string(turn) + ",";
        for (int i = 0; i < 600; ++i) {
            if (written().find(marker) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until the program has written `text`; false after a minute.
    bool awaitWritten(const std::string& text) const {
        for (int i = 0; i < 6000; ++i) {
            if (written().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void closeGrants() {
        if (grants_ >= 0) close(grants_);
        grants_ = -1;
    }
    void restore() {
        if (savedOut_ < 0) return;
        std::fflush(stdout);
        dup2(savedOut_, STDOUT_FILENO);
        close(savedOut_);
        dup2(savedIn_, STDIN_FILENO);
        close(savedIn_);
        savedOut_ = savedIn_ = -1;
        closeGrants();
    }
    std::string written() const {
        std::ifstream in(out_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The marker lines written, in order.
    std::vector<std::string> markers() const {
        std::vector<std::string> lines;
        std::istringstream in(written());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Lockstep: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

private:
    std::filesystem::path out_;
    int grants_ = -1;
    int savedIn_ = -1;
    int savedOut_ = -1;
};

// Under a driver's lockstep the game takes one step for each turn granted, however long the
// driver takes between them (here a few steps' worth of real time), on the clock of one tick
// a step; every turn is marked on standard output, never in the player's log file; and the
// end of the driver's input ends the run cleanly.
TEST_F(ProgramRun, ALockstepRunPlaysOneStepForEachGrantedTurn) {
    DriverStreams streams(dir.path() / "out.txt");
    std::atomic<bool> allPlayed = true;
    std::thread driver([&] {
        for (int turn = 1; turn <= 6 && allPlayed; ++turn) {
            allPlayed = streams.grantAndWait(turn);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        streams.closeGrants();
    });
    const int status = run({"--game-dir", pathToUtf8(install()), "--lockstep", "--record",
                            pathToUtf8(dir.path() / "recording"), "--frames", "400"});
    driver.join();
    streams.restore();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(allPlayed);
    EXPECT_EQ(report.turns, 6u);
    const std::vector<std::string> expected = {"Lockstep: turn 1, frame 1", "Lockstep: turn 2, frame 2",
                                               "Lockstep: turn 3, frame 3", "Lockstep: turn 4, frame 4",
                                               "Lockstep: turn 5, frame 5", "Lockstep: turn 6, frame 6"};
    EXPECT_EQ(streams.markers(), expected);
    const std::string log = logText();
    EXPECT_NE(log.find("Clock: deterministic (dt = 1, seed 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("Record: 6 frames"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lockstep:"), std::string::npos) << "the markers are the driver's, not the player's";
    EXPECT_TRUE(dialogs.asked.empty());
}

// The driver's "stop" step: SIGTERM reaches a program that waits for its next turn, which
// ends with status 0 without another grant or the end of its input.
TEST_F(ProgramRun, ALockstepRunAskedToQuitWhileItWaitsForATurnEndsWithZero) {
    DriverStreams streams(dir.path() / "out.txt");
    std::atomic<bool> ended = false;
    std::atomic<bool> inputClosed = false;
    std::thread driver([&] {
        if (streams.grantAndWait(1) && streams.grantAndWait(2)) kill(getpid(), SIGTERM);
        // Only a program that never ends is given the end of its input.
        for (int i = 0; i < 300 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!ended) inputClosed = true;
        streams.closeGrants();
    });
    const int status = run({"--game-dir", pathToUtf8(install()), "--lockstep"});
    ended = true;
    driver.join();
    streams.restore();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(inputClosed) << "the program waited for its input to end";
    EXPECT_EQ(report.turns, 2u);
    EXPECT_EQ(streams.markers().size(), 2u);
}

// A quit asked while a start-up movie or the splash plays (SIGTERM, the window closed) is
// taken from the event queue by the movie player. Under a driver's lockstep the wait for the
// first turn must still see it: the driver, which asked the program to end, grants nothing
// more. The driver here holds the program's input open and never writes to it; it asks for
// the quit once the log says the movie (far longer than the test waits) or the splash (five
// seconds) has started, and gives the program a minute to end by itself.
TEST_F(ProgramRun, ALockstepRunAskedToQuitWhileAStartUpMovieOrTheSplashPlaysEndsWithZero) {
    const std::string movie = pathToUtf8(dir.makeDir("Velmora/FLIS") / "KIVRA.mpg");
    const std::string make = std::string(VELMORA_FFMPEG_TOOL) +
                             " -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 120 -c:v "
                             "mpeg1video -f mpeg \"" + movie + "\"";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* playing;  // the log line's start when it starts playing
        bool movieStopped;    // whether the quit stopped the movie (else none played)
    } const cases[] = {
        {"the start-up movie", {}, "Movie: FLIS/KIVRA.mpg: 64 x 48", true},
        {"the splash, movies off", {"--nofmv"}, "Splash: IMAGES/velmora.BMP: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = {};
        DriverStreams streams(dir.path() / "out.txt");
        std::atomic<bool> ended = false;
        std::atomic<bool> asked = false;
        std::atomic<bool> inputClosed = false;
        std::thread driver([&] {
            if (streams.awaitWritten(c.playing)) {
                asked = true;
                kill(getpid(), SIGTERM);
            }
            // Only a program that never ends is given the end of its input.
            for (int i = 0; i < 600 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!ended) inputClosed = true;
            streams.closeGrants();
        });
        std::vector<std::string> args = {"--game-dir", pathToUtf8(install()), "--lockstep"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const int status = run(args);
        ended = true;
        driver.join();
        streams.restore();
        ASSERT_TRUE(asked) << "it never started playing:\n" << streams.written();
        EXPECT_FALSE(inputClosed) << "the program waited for a grant after the quit";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(report.turns, 0u);
        EXPECT_TRUE(streams.markers().empty());
        const std::string log = logText();
        EXPECT_EQ(log.find("Movie: ") != std::string::npos, c.movieStopped) << log;
        EXPECT_EQ(log.find(" frame(s), stopped") != std::string::npos, c.movieStopped) << log;
    }
}

// Under a driver no dialog waits for an answer: a run without an installation fails.
TEST_F(ProgramRun, ALockstepRunWithoutAFolderNeverPromptsAndFails) {
    DriverStreams streams(dir.path() / "out.txt");
    streams.closeGrants();
    EXPECT_EQ(run({"--lockstep"}), 1);
    streams.restore();
    EXPECT_FALSE(report.promptShown);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_NE(logText().find("Game: Game view: no game installation given"), std::string::npos);
}

}  // namespace
}  // namespace velmora::debug
