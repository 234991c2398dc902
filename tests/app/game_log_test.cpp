/*
 * Tests that the game's log goes to a file in the preferences folder and to the console. Each test
 * points XDG_DATA_HOME at its own temporary folder and puts it back afterwards. They check the
 * folder's path, that a second start overwrites the file, and what happens when the file or the
 * folder cannot be made.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/game_log.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

// Reads the whole file as raw bytes through its stream buffer.
std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The preferences folder follows XDG_DATA_HOME on this platform; each test points it at a
// temporary folder.
class GameLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is kept in an optional, so that TearDown can tell an unset variable from
        // an empty one.
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) saved_ = old;
        setData((dir.path() / "data").c_str());
    }
    // SDL keeps its own copy of the environment.
    static void setData(const char* value) {
        // A null value unsets the variable in both environments rather than setting it empty.
        if (value) {
            setenv("XDG_DATA_HOME", value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME", value, true);
        } else {
            unsetenv("XDG_DATA_HOME");
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME");
        }
    }
    void TearDown() override {
        // Installs an unnamed logger with no sinks in place of the one the test set up, so the
        // next test starts from nothing.
        spdlog::set_default_logger(std::make_shared<spdlog::logger>(""));
        setData(saved_ ? saved_->c_str() : nullptr);
    }
    std::filesystem::path prefs() const { return dir.path() / "data" / "Velmora" / "new-velmora"; }

    testkit::TempDir dir;
    std::optional<std::string> saved_;
};

TEST_F(GameLog, PreferencesFolderIsCreated) {
    // Appending "" matches the trailing separator that preferencesDir's result carries.
    EXPECT_EQ(preferencesDir(), prefs() / "");
    EXPECT_TRUE(std::filesystem::is_directory(prefs()));
}

TEST_F(GameLog, EachStartReplacesTheLogFile) {
    initGameLog("new-velmora.log");
    spdlog::info("first start");
    spdlog::default_logger()->flush();
    EXPECT_NE(readText(prefs() / "new-velmora.log").find("first start"), std::string::npos);
    initGameLog("new-velmora.log");
    spdlog::warn("second start");  // warnings reach the file at once
    const std::string text = readText(prefs() / "new-velmora.log");
    EXPECT_EQ(text.find("first start"), std::string::npos);
    EXPECT_NE(text.find("second start"), std::string::npos);
    // Two sinks: the console and the file.
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 2u);
    EXPECT_EQ(spdlog::default_logger()->name(), "");
}

TEST_F(GameLog, UnopenableLogFileIsAConsoleWarning) {
    // A folder at the log file's path makes opening it fail.
    std::filesystem::create_directories(prefs() / "new-velmora.log");  // a folder in the file's place
    testing::internal::CaptureStdout();
    initGameLog("new-velmora.log");
    spdlog::default_logger()->flush();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Log: could not open file ("), std::string::npos) << out;
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
}

TEST_F(GameLog, NoPreferencesFolderMeansConsoleOnly) {
    // A plain file named "data" stands where the folder must go, so the preferences folder cannot
    // be made.
    dir.write("data", std::string_view("a file, not a folder"));
    EXPECT_TRUE(preferencesDir().empty());
    testing::internal::CaptureStdout();
    initGameLog("new-velmora.log");
    spdlog::info("still logging");
    spdlog::default_logger()->flush();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("still logging"), std::string::npos);
    EXPECT_EQ(out.find("could not open"), std::string::npos);
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), 1u);
}

}  // namespace
}  // namespace velmora::debug
