#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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

}  // namespace
}  // namespace velmora::debug
