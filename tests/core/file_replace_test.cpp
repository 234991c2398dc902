/*
 * Checks the file-writing helpers against real temporary folders. replaceFileContents follows a
 * chain of symbolic links and writes the new contents into the file at its end, keeping the links
 * and the file's permission bits and leaving no temporary file. writeNewFile creates a file only
 * under a name that is free and not a link, and followLinks resolves a chain as far as the
 * system's open does. keepFileAside writes given bytes to a .damaged copy beside the file.
 * Outcomes carry a status and the errno of the failing step, and FailingWrites injects write
 * errors.
 */
#include "core/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/failing_writes.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return info.st_mode & 07777;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorting keeps the comparisons independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// A file reached through links gets the new contents where it lies; every link stays a
// link, and the file keeps its permissions.
TEST(FileReplace, ALinkedFileIsReplacedWhereItLiesAndKeepsItsMode) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link (relative to the folder), its text
        std::string file;                                        // where the chain ends
    };
    const std::vector<Case> cases = {
        {"absolute link", {{"IAM/GAMES", "@/cloud/GAMES"}}, "cloud/GAMES"},
        {"relative link", {{"IAM/GAMES", "../cloud/GAMES"}}, "cloud/GAMES"},
        {"chain of links", {{"IAM/GAMES", "GAMES.link"}, {"IAM/GAMES.link", "@/cloud/GAMES"}}, "cloud/GAMES"},
        // The second link is read from its own folder, not from the first one's.
        {"relative chain through another folder",
         {{"IAM/GAMES", "../cloud/GAMES"}, {"cloud/GAMES", "saves/GAMES"}},
         "cloud/saves/GAMES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir.write(c.file, std::string("old save"));
        // The mode is exactly 0600, so a replacement left with a new file's default mode would
        // show.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        dir.makeDir("IAM");
        for (const auto& [link, text] : c.links) {
            // Link text starting with "@" names a path under the temporary folder, and substr(2)
            // drops the "@/" to make the link absolute. Other text is stored as it is, relative to
            // the link's own folder.
            const std::string target = text[0] == '@' ? (dir.path() / text.substr(2)).string() : text;
            fs::create_symlink(target, dir.path() / link);
        }
        const fs::path games = dir.path() / "IAM" / "GAMES";

        const FileReplaceOutcome outcome = replaceFileContents(games, bytesOf("new save"));
        ASSERT_EQ(outcome.status, FileReplaceStatus::Replaced);
        EXPECT_EQ(outcome.error, 0);
        for (const auto& [link, text] : c.links) EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
        EXPECT_EQ(testkit::readFileBytes(file), bytesOf("new save"));
        EXPECT_EQ(testkit::readFileBytes(games), bytesOf("new save")) << "read through the link";
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"GAMES"}) << "no temporary file left";
    }
}

TEST(FileReplace, AReplacedFileKeepsItsPermissions) {
    for (const unsigned mode : {0600u, 0640u, 0604u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const fs::path file = dir.write("GAMES", std::string("old"));
        // chmod is not masked by the umask, so each mode is set exactly.
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        ASSERT_EQ(replaceFileContents(file, bytesOf("new")).status, FileReplaceStatus::Replaced);
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(testkit::readFileBytes(file), bytesOf("new"));
    }
}

TEST(FileReplace, ALinkToNothingYetCreatesTheFileItNames) {
    TempDir dir;
    dir.makeDir("IAM");
    dir.makeDir("cloud");
    const fs::path games = dir.path() / "IAM" / "GAMES";
    // The link names a file that does not exist yet; only its folder does.
    fs::create_symlink(dir.path() / "cloud" / "GAMES", games);
    ASSERT_EQ(replaceFileContents(games, bytesOf("first")).status, FileReplaceStatus::Replaced);
    EXPECT_TRUE(fs::is_symlink(games));
    EXPECT_EQ(testkit::readFileBytes(dir.path() / "cloud" / "GAMES"), bytesOf("first"));
}

TEST(FileReplace, ALinkLoopIsRefusedAndLeftAsItIs) {
    TempDir dir;
    dir.makeDir("IAM");
    const fs::path a = dir.path() / "IAM" / "GAMES";
    const fs::path b = dir.path() / "IAM" / "OTHER";
    fs::create_symlink(b, a);
    fs::create_symlink(a, b);
    const FileReplaceOutcome outcome = replaceFileContents(a, bytesOf("new"));
    EXPECT_EQ(outcome.status, FileReplaceStatus::CannotCreate);
    // The status carries ELOOP, the errno the system gives for a loop, and no temporary file or
    // new entry is left behind.
    EXPECT_EQ(outcome.error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(a));
    EXPECT_TRUE(fs::is_symlink(b));
    EXPECT_EQ(entries(dir.path() / "IAM"), (std::vector<std::string>{"GAMES", "OTHER"}));
}

// The failing step's errno travels with the outcome, so that a caller can say what failed.
TEST(FileReplace, AFailedWriteReportsItsErrno) {
    // FailingWrites is made once; failWith changes the errno that later writes fail with.
    testkit::FailingWrites failing;
    for (const int code : {ENOSPC, EDQUOT, EIO}) {
        SCOPED_TRACE(code);
        TempDir dir;
        const fs::path file = dir.write("GAMES", std::string("old"));
        failing.failWith(code);
        const FileReplaceOutcome outcome = replaceFileContents(file, bytesOf("new"));
        EXPECT_EQ(outcome.status, FileReplaceStatus::IncompleteWrite);
        EXPECT_EQ(outcome.error, code);
        EXPECT_EQ(testkit::readFileBytes(file), bytesOf("old"));
        // The old contents survive and no temporary file remains.
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"GAMES"});
    }
}

TEST(FileReplace, ANewFileNeverTakesAnExistingName) {
    TempDir dir;
    const fs::path kept = dir.write("GAMES.damaged", std::string("first copy"));
    int error = 0;
    // The call is refused with EEXIST, and the existing copy keeps its contents.
    EXPECT_FALSE(writeNewFile(kept, bytesOf("second copy"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(testkit::readFileBytes(kept), bytesOf("first copy"));

    // Nor does it follow a link standing under the name.
    const fs::path victim = dir.write("victim", std::string("precious"));
    fs::create_symlink(victim, dir.path() / "GAMES.damaged.2");
    // Only the link's target is checked here, and it is untouched.
    EXPECT_FALSE(writeNewFile(dir.path() / "GAMES.damaged.2", bytesOf("copy"), &error));
    EXPECT_EQ(testkit::readFileBytes(victim), bytesOf("precious"));

    const fs::path fresh = dir.path() / "GAMES.damaged.3";
    // The mode argument is applied as given, so the file comes out 0600.
    ASSERT_TRUE(writeNewFile(fresh, bytesOf("copy"), &error, 0600));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(testkit::readFileBytes(fresh), bytesOf("copy"));
    EXPECT_EQ(modeOf(fresh), 0600u);
}

// A chain the system reads through is written through too, up to the very length the
// system follows; one link more is refused as the system refuses it.
TEST(FileReplace, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsIt) {
    struct Case {
        int links;
        bool followed;  // on Linux, which follows 40
    };
    for (const Case& c : {Case{39, true}, Case{40, true}, Case{41, false}}) {
        SCOPED_TRACE(c.links);
        TempDir dir;
        const fs::path file = dir.write("cloud/GAMES", std::string("old save"));
        dir.makeDir("IAM");
        // IAM/GAMES -> IAM/L1 -> ... -> IAM/L<links - 1> -> cloud/GAMES
        for (int i = 0; i < c.links; ++i) {
            const fs::path link = dir.path() / "IAM" / (i == 0 ? std::string("GAMES") : "L" + std::to_string(i));
            // The last link points at the file and each earlier one at the next L link, making
            // c.links links in all.
            const fs::path target = i + 1 == c.links ? file : dir.path() / "IAM" / ("L" + std::to_string(i + 1));
            fs::create_symlink(target, link);
        }
        const fs::path games = dir.path() / "IAM" / "GAMES";
        // The system itself is asked whether it follows this chain, so the expectations hold
        // whatever its limit.
        const int fd = ::open(games.c_str(), O_RDONLY);
        const bool systemReads = fd >= 0;
        if (fd >= 0) ::close(fd);
#ifdef __linux__
        EXPECT_EQ(systemReads, c.followed);
#endif
        fs::path end;
        // followLinks must agree with the system, and on success it sets end to the file at the
        // chain's end.
        EXPECT_EQ(followLinks(games, end), systemReads);
        const FileReplaceOutcome outcome = replaceFileContents(games, bytesOf("new save"));
        if (systemReads) {
            EXPECT_EQ(end, file);
            EXPECT_EQ(outcome.status, FileReplaceStatus::Replaced);
            EXPECT_EQ(testkit::readFileBytes(file), bytesOf("new save"));
        } else {
            // One link past the system's limit is refused as a loop, and the file keeps its old
            // contents.
            EXPECT_EQ(outcome.status, FileReplaceStatus::CannotCreate);
            EXPECT_EQ(outcome.error, ELOOP);
            EXPECT_EQ(testkit::readFileBytes(file), bytesOf("old save"));
        }
    }
}

// The copy of a damaged file has exactly the file's permissions, whatever the umask would
// take from a new file's.
TEST(FileKeptAside, TheCopyHasTheFilesOwnPermissions) {
    struct Umask {
        // The struct sets umask 022 for the test and restores the previous mask when it is
        // destroyed.
        mode_t saved = ::umask(022);
        ~Umask() { ::umask(saved); }
    } umask;
    // 0664 and 0666 carry group and other write bits that umask 022 would clear from a newly
    // created file.
    for (const unsigned mode : {0600u, 0640u, 0664u, 0666u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const fs::path file = dir.write("GAMES", std::string("cut"));
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        int error = -1;
        const std::optional<fs::path> kept = keepFileAside(file, bytesOf("cut"), &error);
        ASSERT_TRUE(kept) << error;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(*kept, dir.path() / "GAMES.damaged");
        EXPECT_EQ(modeOf(*kept), mode);
        EXPECT_EQ(testkit::readFileBytes(*kept), bytesOf("cut"));
    }
}

// A file that keeps failing to be repaired is copied once: the same damaged bytes find
// their copy, other bytes get the next free name, and nothing is ever replaced.
TEST(FileKeptAside, TheSameDamagedBytesAreKeptOnce) {
    TempDir dir;
    const fs::path file = dir.write("IAM/GAMES", std::string("cut"));
    struct Case {
        const char* bytes;
        const char* name;
    };
    // The same bytes find their existing copy. "first cu" is a prefix of "first cut" yet gets its
    // own copy, so whole contents are compared.
    for (const Case& c : {Case{"first cut", "GAMES.damaged"}, Case{"first cut", "GAMES.damaged"},
                          Case{"second cut", "GAMES.damaged.2"}, Case{"first cut", "GAMES.damaged"},
                          Case{"second cut", "GAMES.damaged.2"}, Case{"first cu", "GAMES.damaged.3"}}) {
        SCOPED_TRACE(std::string(c.bytes) + " as " + c.name);
        const std::optional<fs::path> kept = keepFileAside(file, bytesOf(c.bytes));
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, dir.path() / "IAM" / c.name);
        // The copy holds the bytes passed in, which differ from the file's own "cut".
        EXPECT_EQ(testkit::readFileBytes(*kept), bytesOf(c.bytes));
    }
    EXPECT_EQ(entries(dir.path() / "IAM"),
              (std::vector<std::string>{"GAMES", "GAMES.damaged", "GAMES.damaged.2", "GAMES.damaged.3"}));
    // A link under a copy's name is never read as the copy, nor followed.
    const fs::path other = dir.write("elsewhere", std::string("third cut"));
    // Its target holds the very bytes asked for, but being a link it is skipped along with its
    // name.
    fs::create_symlink(other, dir.path() / "IAM" / "GAMES.damaged.4");
    const std::optional<fs::path> past = keepFileAside(file, bytesOf("third cut"));
    ASSERT_TRUE(past);
    EXPECT_EQ(*past, dir.path() / "IAM" / "GAMES.damaged.5");
}

TEST(FileKeptAside, AFailedCopyLeavesNothingAndSaysWhy) {
    TempDir dir;
    const fs::path file = dir.write("GAMES", std::string("cut"));
    // No failWith is called, and the expected error shows that writes then fail with ENOSPC.
    testkit::FailingWrites fullDisk;
    int error = 0;
    EXPECT_FALSE(keepFileAside(file, bytesOf("cut"), &error));
    EXPECT_EQ(error, ENOSPC);
    // No partial copy is left beside the file.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"GAMES"});
}

}  // namespace
}  // namespace velmora
