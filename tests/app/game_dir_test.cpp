#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/engine_ini_placeholder.h"
#include "app/game_dir.h"
#include "core/install_discovery.h"
#include "tests/app/fake_dialogs.h"
#include "tests/app/log_capture.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using testkit::FakeDialogs;
namespace t = game_dir_text;

void makeInstall(const testkit::TempDir& dir, const std::string& relative) {
    dir.write(relative + "/IAM/START", std::string_view("s"));
    dir.write(relative + "/IAM/GLOBAL", std::string_view("g"));
}

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GameDirPrompt, FirstBoxTextsAndButtonsAreExact) {
    testkit::LogCapture log;
    FakeDialogs none;
    none.buttons = {0};
    EXPECT_TRUE(promptGameDir(none, nullptr, {}).empty());
    ASSERT_EQ(none.asked.size(), 1u);
    EXPECT_EQ(none.asked[0].text,
              "The Velmora: The Sorvane installation folder was not found.\n\nPlease select the folder where the game "
              "is installed (the one that contains the IAM folder).");
    EXPECT_EQ(none.asked[0].acceptButton, "Select folder...");
    EXPECT_EQ(none.asked[0].cancelButton, "Quit");
    EXPECT_TRUE(none.defaultLocations.empty()) << "cancel must not open the dialog";

    FakeDialogs known;  // no answer at all: the box could not be shown
    EXPECT_TRUE(promptGameDir(known, nullptr, "/games/velmora").empty());
    ASSERT_EQ(known.asked.size(), 1u);
    EXPECT_EQ(known.asked[0].text,
              "The current Velmora: The Sorvane installation folder is:\n/games/velmora\n\nPlease select the folder "
              "where the game is installed (the one that contains the IAM folder).");
    EXPECT_EQ(known.asked[0].cancelButton, "Keep current folder");
}

TEST(GameDirPrompt, AcceptsAnInstallationOneLevelDown) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    makeInstall(dir, "outer/Velmora");
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "outer")});
    const auto chosen = promptGameDir(d, nullptr, dir.path());
    EXPECT_EQ(chosen, dir.path() / "outer" / "Velmora");
    ASSERT_EQ(d.defaultLocations.size(), 1u);
    EXPECT_EQ(d.defaultLocations[0], pathToUtf8(dir.path()) + "/");
}

TEST(GameDirPrompt, FolderWithoutInstallationAsksAgainThenEscapeGivesNothing) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("empty");
    FakeDialogs d;
    d.buttons = {1, 0};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "empty")});
    EXPECT_TRUE(promptGameDir(d, nullptr, "/nonexistent/old").empty());
    EXPECT_TRUE(d.defaultLocations[0].empty()) << "a folder that does not exist is no default location";
    ASSERT_EQ(d.asked.size(), 2u);
    EXPECT_EQ(d.asked[1].text,
              "This folder does not contain an Velmora: The Sorvane installation (no IAM\\START file).");
    EXPECT_EQ(d.asked[1].acceptButton, "Select another folder...");
    EXPECT_EQ(d.asked[1].cancelButton, "Keep current folder");
    EXPECT_EQ(log.count("warning", "Game folder: " + pathToUtf8(dir.path() / "empty") + " contains no installation"), 1);

    // The program keeps the old folder, or ends when there was none.
    std::filesystem::path folder = "/nonexistent/old";
    EXPECT_EQ(acceptPromptAnswer(d, {}, folder, {}), PromptAnswer::Kept);
    EXPECT_EQ(folder, "/nonexistent/old");
    EXPECT_EQ(log.count("info", "Game folder: /nonexistent/old (kept)"), 1);
    folder.clear();
    EXPECT_EQ(acceptPromptAnswer(d, {}, folder, {}), PromptAnswer::None);
    EXPECT_EQ(log.count("info", "Game folder: none chosen, exiting"), 1);
    EXPECT_EQ(d.flushes, 2);
}

TEST(GameDirPrompt, SelectAnotherFolderOpensAFreshDialog) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("empty");
    makeInstall(dir, "good");
    FakeDialogs d;
    d.buttons = {1, 1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "empty")});
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "good")});
    EXPECT_EQ(promptGameDir(d, nullptr, {}), dir.path() / "good");
    EXPECT_EQ(d.defaultLocations.size(), 2u);
}

TEST(GameDirPrompt, CancelledDialogGivesNothing) {
    testkit::LogCapture log;
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Cancel, ""});
    EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
    EXPECT_TRUE(d.errors.empty());
}

TEST(GameDirPrompt, NoFolderDialogLogsAndShowsTheErrorBox) {
    testkit::LogCapture log;
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Failure, ""});
    EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0],
              "No folder dialog is available on this system.\n\nStart the game with --game-dir <folder> or set "
              "VELMORA_GAME_DIR.");
    EXPECT_TRUE(log.contains("error|Game folder: no folder dialog ("));
}

TEST(GameDirPrompt, QuitWhileTheDialogIsOpenReturnsAtOnceAndTheLateAnswerIsSafe) {
    testkit::LogCapture log;
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Never, ""});
    d.quitWhileWaiting = true;
    EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
    EXPECT_EQ(d.waits, 1);
    // The record is still owned by the dialog's reference; its late callback releases it.
    d.answerPendingLate();
}

TEST(GameDirPrompt, CallbackRecordsFailureCancelAndPath) {
    struct Case {
        const char* const* list;
        bool failed;
        std::optional<std::string> path;
    };
    const char* cancel[] = {nullptr};
    const char* chosen[] = {"/a/b", "/c", nullptr};
    const Case cases[] = {{nullptr, true, std::nullopt}, {cancel, false, std::nullopt}, {chosen, false, "/a/b"}};
    for (const Case& c : cases) {
        auto choice = std::make_shared<FolderChoice>();
        std::thread other(onFolderChosen, new std::shared_ptr<FolderChoice>(choice), c.list, -1);
        other.join();
        EXPECT_TRUE(choice->done.load());
        EXPECT_EQ(choice->failed, c.failed);
        EXPECT_EQ(choice->path, c.path);
        EXPECT_EQ(choice.use_count(), 1) << "the callback releases its reference";
    }
}

TEST(GameDirSearch, KeepsAGivenFolderWithoutTestingIt) {
    testkit::LogCapture log;
    EXPECT_EQ(searchGameDir("/not/an/install", {}, {}, {}), "/not/an/install");
    EXPECT_TRUE(log.lines().empty());
}

TEST(GameDirSearch, FindsTheFolderNextToTheExecutable) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    makeInstall(dir, "bin");
    const auto found = searchGameDir({}, dir.path() / "bin", {}, dir.path() / "prefs" / "engine.ini");
    EXPECT_FALSE(found.empty());
    EXPECT_TRUE(isGameInstall(found));
    EXPECT_TRUE(log.contains("info|Game folder: "));
    EXPECT_TRUE(log.contains("(next to the executable)"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs" / "engine.ini")) << "not remembered";
}

TEST(GameDirSearch, RememberedFolderIsUsedSilentlyOrWarnedAboutOnce) {
    testkit::TempDir dir;
    makeInstall(dir, "game");
    const auto ini = dir.path() / "engine.ini";
    {
        testkit::LogCapture log;
        ASSERT_TRUE(writeRememberedGameDir(ini, pathToUtf8(dir.path() / "game"), nullptr));
        EXPECT_EQ(searchGameDir({}, {}, {}, ini), dir.path() / "game");
        EXPECT_TRUE(log.lines().empty());
    }
    {
        testkit::LogCapture log;
        ASSERT_TRUE(writeRememberedGameDir(ini, "/gone/velmora", nullptr));
        EXPECT_TRUE(searchGameDir({}, {}, {}, ini).empty());
        EXPECT_EQ(log.count("warning", "Game folder: /gone/velmora (engine.ini) no longer holds an install"), 1);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        testkit::LogCapture log;
        EXPECT_TRUE(searchGameDir({}, {}, {}, {}).empty());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(GameDirRemember, CreatesEngineIniAndKeepsOtherSettings) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    const auto ini = dir.path() / "prefs" / "sub" / "engine.ini";
    rememberGameDir(ini, "/games/one");
    EXPECT_EQ(readText(ini), "game_dir=/games/one\n");
    dir.write("prefs/sub/engine.ini", std::string_view("msaa=4\ngame_dir = /old\nwidescreen=on\n"));
    rememberGameDir(ini, "/games/two");
    EXPECT_EQ(readText(ini), "msaa=4\nwidescreen=on\ngame_dir=/games/two\n");
    auto back = readRememberedGameDir(ini);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), "/games/two");
    rememberGameDir({}, "/games/three");  // no preferences folder: nothing happens
    EXPECT_TRUE(log.lines().empty());
}

TEST(GameDirRemember, WriteFailureIsAWarningAndLineBreaksAreRefused) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.write("file", std::string_view("x"));
    const auto ini = dir.path() / "file" / "engine.ini";  // its folder is a file
    rememberGameDir(ini, "/games/one");
    EXPECT_EQ(log.count("warning", "Game folder: Engine settings: cannot write " + pathToUtf8(ini)), 1);

    const auto good = dir.path() / "engine.ini";
    std::string error;
    EXPECT_FALSE(writeRememberedGameDir(good, "/a\nmsaa=8", &error));
    EXPECT_EQ(error, "Engine settings: cannot write " + pathToUtf8(good));
    EXPECT_FALSE(std::filesystem::exists(good));
}

TEST(GameDirRemember, UnreadableSettingsAreLeftAlone) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("engine.ini");  // a folder where the file should be: it cannot be read
    rememberGameDir(dir.path() / "engine.ini", "/games/one");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "engine.ini"));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace velmora::debug
