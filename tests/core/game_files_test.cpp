/*
 * Tests GameFiles, which turns a game-relative name into a real path under its root and reads
 * whole files. Names may use either slash or backslash and any ASCII letter case, and they resolve
 * to the spelling that is actually on disk. Names with "." or "..", and names with a drive prefix,
 * are refused. Reads refuse oversized and non-regular files. Each error message quotes the name
 * exactly as it was given. Case-folded lookups use a per-folder index that is built the first time
 * the folder is used and is then reused. The Result type and its withPrefix helper are tested at
 * the end.
 */
#include "core/game_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {
namespace fs = std::filesystem;
using testkit::TempDir;

// Each test gets a fresh temporary tree holding a non-empty file, an empty file and a nested model
// file.
class GameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("IAM/START", std::string("start bytes"));
        dir.write("IAM/EMPTY", std::string());
        // The 0xC9 byte in this name checks that case folding only touches ASCII letters.
        dir.write("MESHES/DECORS/Caf\xC9.3DO", std::string("model"));
        files.root = dir.path();
    }
    TempDir dir;
    GameFiles files;
};

TEST_F(GameFilesTest, ResolvesSeparatorsAndLetterCaseToTheOnDiskSpelling) {
    const struct {
        const char* name;
        // An empty expectation stands for the root itself, because appending "" to a path would
        // add a trailing separator and the paths would no longer compare equal.
        const char* expect;  // relative to the root, "" for the root itself
    } cases[] = {
        {"IAM/START", "IAM/START"},   {"IAM//START", "IAM/START"}, {"/IAM/START/", "IAM/START"},
        {"IAM\\START", "IAM/START"},  {"iam\\start", "IAM/START"}, {"Iam/sTaRt", "IAM/START"},
        {"", ""},                     {"//\\", ""},
        {"meshes/decors/caf\xC9.3do", "MESHES/DECORS/Caf\xC9.3DO"},
    };
    for (const auto& c : cases) {
        auto r = files.resolve(c.name);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
        const fs::path expect = c.expect[0] ? dir.path() / c.expect : dir.path();
        EXPECT_EQ(r.value(), expect) << c.name;
    }
}

TEST_F(GameFilesTest, RefusesOrMissesWithTheWholeNameInTheMessage) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"IAM/../IAM/START", "Game files: path not allowed: IAM/../IAM/START"},
        {"./IAM/START", "Game files: path not allowed: ./IAM/START"},
        {"IAM\\..", "Game files: path not allowed: IAM\\.."},
        // An earlier part that is missing reports "not found" before the ".." is reached.
        {"NOPE/../IAM", "Game files: not found: NOPE/../IAM"},
        {"C:\\IAM\\START", "Game files: path not allowed: C:\\IAM\\START"},
        {"IAM/START/X", "Game files: not found: IAM/START/X"},
        {"IAM/STARTX", "Game files: not found: IAM/STARTX"},
        // Bytes from 0x80 up are compared exactly: a small e-acute never matches a capital.
        {"meshes/decors/caf\xE9.3do", "Game files: not found: meshes/decors/caf\xE9.3do"},
    };
    // The rules for refusing "..", "." and drive prefixes are applied part by part as the name is
    // walked, so an earlier part that is missing can report "not found" first.
    for (const auto& c : cases) {
        auto r = files.resolve(c.name);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST_F(GameFilesTest, PrefersTheExactSpellingAmongCaseTwins) {
    dir.write("TWINS/Start", std::string("a"));
    dir.write("TWINS/START", std::string("b"));
    // The last part "START" exactly matches one twin, so that twin wins even though the folder
    // part "twins" only matches after folding.
    auto exact = files.resolve("twins/START");
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.value().filename(), "START");

    // No exact spelling: the first of the two in the folder's own order wins.
    fs::path firstMatch;
    // The expected match is taken from the directory's own listing order, so the test holds
    // whatever order the filesystem returns.
    for (const auto& e : fs::directory_iterator(dir.path() / "TWINS")) {
        firstMatch = e.path();
        break;
    }
    auto folded = files.resolve("twins/start");
    ASSERT_TRUE(folded.ok());
    EXPECT_EQ(folded.value(), firstMatch);
}

TEST_F(GameFilesTest, ReadsWholeFilesAndEmptyOnes) {
    auto r = files.read("iam/start");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(r.value().begin(), r.value().end()), "start bytes");

    auto empty = files.read("IAM/EMPTY");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().empty());
}

TEST_F(GameFilesTest, ReadFailuresNameTheFileAsGiven) {
    auto missing = files.read("IAM/GLOBAL");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Game files: not found: IAM/GLOBAL");

    // "iam" resolves to a folder, so the failure comes from reading it and not from resolving it.
    auto folder = files.read("iam");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message, "Game files: cannot read: iam");
}

TEST_F(GameFilesTest, RefusesFilesLargerThanTheReadLimit) {
    const fs::path big = dir.path() / "BIG";
    { std::FILE* f = std::fopen(big.c_str(), "wb"); std::fclose(f); }
    // One byte over kMaxReadBytes is the smallest size that must be refused.
    fs::resize_file(big, GameFiles::kMaxReadBytes + 1);  // sparse: costs no disk
    auto r = files.read("big");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Game files: file too large: big");
}

TEST_F(GameFilesTest, RefusesToReadWhatIsNoRegularFile) {
    // Opening a FIFO for reading would wait for a writer for ever.
    const fs::path fifo = dir.path() / "IAM" / "PIPE";
    // The folded spelling and the exact spelling are both tried, so the regular-file check is
    // shown to apply whichever way the name was resolved.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto r = files.read("iam/pipe");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Game files: cannot read: iam/pipe");
    auto exact = files.read("IAM/PIPE");
    ASSERT_FALSE(exact.ok());
    EXPECT_EQ(exact.error().message, "Game files: cannot read: IAM/PIPE");
}

TEST_F(GameFilesTest, FoldedNamesComeFromAFolderIndexMadeOnFirstUse) {
    ASSERT_TRUE(files.resolve("meshes/decors/caf\xC9.3do").ok());
    // The installation is read-only: a name that appears later is found as spelled, but the
    // folder is not listed again for other spellings.
    dir.write("MESHES/DECORS/LATE.3DO", std::string("late"));
    // An exact spelling is checked directly on disk, so it is found even though the cached index
    // does not list the new file.
    EXPECT_TRUE(files.resolve("MESHES/DECORS/LATE.3DO").ok());
    EXPECT_FALSE(files.resolve("meshes/decors/late.3do").ok());

    // Copies share what was learnt; a new GameFiles lists the folder afresh.
    const GameFiles copy = files;
    EXPECT_FALSE(copy.resolve("meshes/decors/late.3do").ok());
    // Building a GameFiles from a root starts with an empty index, so the folder is listed again
    // and now includes LATE.3DO.
    const GameFiles fresh{dir.path()};
    auto late = fresh.resolve("meshes/decors/late.3do");
    ASSERT_TRUE(late.ok());
    EXPECT_EQ(late.value(), dir.path() / "MESHES/DECORS/LATE.3DO");
}

TEST(ResultTest, HoldsValueOrErrorAndPrefixesErrors) {
    Result<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 7);
    EXPECT_EQ(good.valueOr(3), 7);

    // An Error converts straight into a failed Result, and valueOr then gives back the fallback
    // value.
    Result<int> bad = Error{"3DO: truncated header"};
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.valueOr(3), 3);
    // withPrefix puts the name and ": " in front of the existing message.
    EXPECT_EQ(withPrefix("IAM/START", bad.error()).message, "IAM/START: 3DO: truncated header");
}

}  // namespace
}  // namespace velmora
