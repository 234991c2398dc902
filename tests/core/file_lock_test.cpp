#include "core/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::TempDir;

// Two holders exclude each other even within one program (each lock is its own open file);
// the lock lies beside the file a link leads to, so every path to the file takes the same.
TEST(FileLock, TwoHoldersOfOneFileExcludeEachOther) {
    TempDir dir;
    const fs::path file = dir.write("cloud/GAMES", std::string("saves"));
    dir.makeDir("IAM");
    fs::create_symlink(file, dir.path() / "IAM" / "GAMES");

    std::optional<FileLock> first(FileLock::take(dir.path() / "IAM" / "GAMES"));
    ASSERT_EQ(first->status(), FileLock::Status::Held) << first->error();
    EXPECT_EQ(first->lockPath(), dir.path() / "cloud" / "GAMES.lock");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "IAM" / "GAMES"));

    const FileLock second = FileLock::take(file, 50ms);
    EXPECT_EQ(second.status(), FileLock::Status::Busy);
    first.reset();
    const FileLock third = FileLock::take(file, 50ms);
    EXPECT_EQ(third.status(), FileLock::Status::Held);
    EXPECT_EQ(testkit::readFileBytes(file), std::vector<std::uint8_t>({'s', 'a', 'v', 'e', 's'}));
}

// Where no lock file can be had the caller goes on as before locks: never a lock through a
// link planted under the lock's name, nor in a folder that is not there.
TEST(FileLock, NoLockFileMeansNoLockAndNothingFollowed) {
    TempDir dir;
    const fs::path file = dir.write("GAMES", std::string("saves"));
    const fs::path victim = dir.write("victim", std::string("precious"));
    fs::create_symlink(victim, dir.path() / "GAMES.lock");
    const FileLock planted = FileLock::take(file, 10ms);
    EXPECT_EQ(planted.status(), FileLock::Status::Unavailable);
    EXPECT_EQ(testkit::readFileBytes(victim), std::vector<std::uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));

    const FileLock missing = FileLock::take(dir.path() / "gone" / "GAMES", 10ms);
    EXPECT_EQ(missing.status(), FileLock::Status::Unavailable);
    EXPECT_EQ(missing.error(), ENOENT);
}

}  // namespace
}  // namespace velmora
