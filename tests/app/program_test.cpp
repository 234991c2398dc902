#include <SDL3/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/program.h"
#include "tests/app/program_fixture.h"
#include "core/install_discovery.h"
#include "formats/save_games.h"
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
    // Grants a turn for each line of `lines` at once: the program plays them as it reads them.
    bool grant(const std::string& lines) {
        return write(grants_, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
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

// The thumbnail a save keeps is read back from the frame drawn after the step whose camera
// asked for it. A driver that grants only steps never has a turn drawn for its own sake, and
// the save must still keep that picture, not an empty one: here saved game 0 is loaded and
// walked by held input masks into the hall's save point, whose camera asks for the picture
// and whose save screen saves into the first free slot. The picture kept is compared with
// the one a run that draws the turns around the save point keeps.
TEST_F(ProgramRun, ALockstepRunGrantingOnlyStepsStillTakesTheSavesThumbnail) {
    // From the saved game's place by the fountain, facing -X; a step walks some 25 inches or
    // turns 3 degrees. The held masks start 60 steps after the load.
    const std::pair<const char*, int> route[] = {
        {"0x4", 12},   // ahead, past the west end of the slanted wall
        {"0x2", 30},   // a quarter turn right, to face -Z
        {"0x4", 38},   // down the hall's west side to the save point's row
        {"0x2", 30},   // a quarter turn right, to face +X
        {"0x4", 14},   // into the save point: its camera, the save screen
        {"0", 40},     // the screen takes no keys for a while after it opens
        {"0x10", 1},   // Return, a quick tap: the save list on its new-save row
        {"0", 30},
        {"0x10", 4},   // Return: the buttons, save selected
        {"0", 30},
        {"0x10", 4},   // Return: save
        {"0", 30},
    };
    std::vector<std::string> args = {"--game-dir", pathToUtf8(install()), "--lockstep", "--slot", "0"};
    int turns = 60;
    for (const auto& [mask, steps] : route) {
        args.insert(args.end(), {"--hold", mask, std::to_string(steps)});
        turns += steps;
    }
    const std::filesystem::path gamesFile = install() / "IAM" / "GAMES";
    const std::vector<std::uint8_t> before = testkit::readFileBytes(gamesFile);
    // Plays the route with the turns `drawn` says drawn; the slot saved into (or -1), the
    // step the save screen opened at and the thumbnail kept.
    struct Played {
        int slot = -1;
        int opened = -1;
        std::vector<std::uint16_t> thumbnail;
    };
    const auto play = [&](const std::function<bool(int)>& drawn) {
        Played played;
        dir.write("Velmora/IAM/GAMES", before);
        DriverStreams streams(dir.path() / "out.txt");
        std::string grants;
        for (int turn = 1; turn <= turns; ++turn) grants += drawn(turn) ? "draw\n" : "step\n";
        EXPECT_TRUE(streams.grant(grants));
        streams.closeGrants();
        EXPECT_EQ(run(args), 0);
        streams.restore();
        EXPECT_EQ(report.turns, std::uint64_t(turns));
        const std::string log = logText();
        if (const auto at = log.find(": saved into slot "); at != std::string::npos)
            played.slot = std::atoi(log.c_str() + at + 18);
        if (const auto at = log.find(": screen 30 opened"); at != std::string::npos)
            played.opened = std::atoi(log.c_str() + log.rfind("frame ", at) + 6);
        const std::vector<std::uint8_t> games = testkit::readFileBytes(gamesFile);
        if (played.slot < 0 || games.size() != formats::kSaveFileSize) return played;
        const std::size_t at = formats::saveSlotOffset(std::size_t(played.slot)) + formats::kSaveSlotRecordSize;
        for (std::size_t i = 0; i < formats::kSaveThumbnailSize; i += 2)
            played.thumbnail.push_back(std::uint16_t(games[at + i] | games[at + i + 1] << 8));
        return played;
    };
    const Played steps = play([](int) { return false; });
    ASSERT_GE(steps.slot, 1) << "no save was made:\n" << logText();
    ASSERT_GT(steps.opened, 0);
    const Played drawn = play([&](int turn) { return std::abs(turn - steps.opened) <= 15; });
    ASSERT_EQ(drawn.slot, steps.slot);
    ASSERT_EQ(drawn.opened, steps.opened);

    // The drawn run's picture is the game's: mostly lit, and of many colours.
    const auto lit = std::count_if(drawn.thumbnail.begin(), drawn.thumbnail.end(), [](std::uint16_t p) { return p != 0; });
    EXPECT_GT(lit, 128 * 96 / 2);
    EXPECT_GE(std::set<std::uint16_t>(drawn.thumbnail.begin(), drawn.thumbnail.end()).size(), 16u);
    // The same step drawn as the first frame of the run, or after others, differs only at a
    // few of the figure's edges, by a level or two of 32.
    const auto channel = [](std::uint16_t p, int shift) { return (p >> shift) & 31; };
    std::size_t apart = 0;
    for (std::size_t i = 0; i < steps.thumbnail.size(); ++i) {
        for (const int shift : {0, 5, 10})
            if (std::abs(channel(steps.thumbnail[i], shift) - channel(drawn.thumbnail[i], shift)) > 2) {
                ++apart;
                break;
            }
    }
    EXPECT_LT(apart, steps.thumbnail.size() / 100) << "of " << steps.thumbnail.size() << " pixels";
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
