/*
 * Exercises the search for a game installation on disk. isGameInstall decides whether one folder
 * qualifies, and findGameInstallIn checks a folder and then its direct subfolders.
 * executableGameDirCandidates lists folders worth checking from the program's own folder and a
 * packaged file's path, and gameInstallNextToExecutable returns the first candidate that
 * qualifies. The filesystem tests build real trees in a TempDir, directory links included, so
 * results depend on what exists on disk; the candidate-list cases mostly use paths that need not
 * exist.
 */
#include "core/install_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {
namespace fs = std::filesystem;
using testkit::TempDir;
using Paths = std::vector<fs::path>;

// An installation as far as recognition goes: the two files it looks for.
fs::path makeInstall(const TempDir& dir, const std::string& folder) {
    // The contents are arbitrary single bytes; only the presence of both files under IAM matters
    // to the checks below.
    dir.write(folder + "/IAM/START", std::string("s"));
    dir.write(folder + "/IAM/GLOBAL", std::string("g"));
    return dir.path() / folder;
}

TEST(InstallDiscoveryTest, RecognisesAFolderWithStartAndGlobalInAnyCase) {
    TempDir dir;
    // Each path component is matched without regard to case, so Iam/Start and Iam/global qualify
    // just as IAM/START and IAM/GLOBAL do.
    dir.write("mixed/Iam/Start", std::string("s"));
    dir.write("mixed/Iam/global", std::string("g"));
    dir.write("startOnly/iam/start", std::string("s"));
    dir.write("globalOnly/IAM/GLOBAL", std::string("g"));
    dir.write("file", std::string("not a folder"));
    // Here IAM exists but is a regular file, so the folder must be rejected even though the name
    // matches.
    dir.write("inFile/IAM", std::string("a file where the folder should be"));
    const fs::path install = makeInstall(dir, "install");
    fs::create_directory_symlink(install, dir.path() / "linked");
    // The target "gone" is never created, so "dangling" points nowhere and must not qualify.
    fs::create_directory_symlink(dir.path() / "gone", dir.path() / "dangling");

    const struct {
        fs::path folder;
        bool expect;
    } cases[] = {
        {install, true},
        {dir.path() / "mixed", true},
        {dir.path() / "linked", true},
        {dir.path() / "install/", true},
        {fs::path(), false},
        {dir.path() / "startOnly", false},
        {dir.path() / "globalOnly", false},
        {dir.path() / "file", false},
        {dir.path() / "inFile", false},
        {dir.path() / "missing", false},
        {dir.path() / "dangling", false},
    };
    // The folder is streamed on failure so the failing one of the eleven cases can be told apart.
    for (const auto& c : cases) EXPECT_EQ(isGameInstall(c.folder), c.expect) << c.folder;
}

TEST(InstallDiscoveryTest, FindsTheFolderItselfOrItsFirstInstalledSubfolder) {
    TempDir dir;
    const fs::path root = dir.path();
    // A folder that qualifies itself is returned as given, without its subfolders being looked at.
    EXPECT_EQ(findGameInstallIn(makeInstall(dir, "self")), root / "self");

    // Byte order of names: "B-install" sorts before "a-install"; "z" before "\xC3\xA9".
    makeInstall(dir, "pick/a-install");
    makeInstall(dir, "pick/B-install");
    dir.makeDir("pick/A-empty");
    dir.write("pick/0-file", std::string("x"));
    // Subfolders are taken in byte order. "0-file" is a file and "A-empty" lacks the two files,
    // and "B-install" (0x42) comes before "a-install" (0x61), so it wins.
    EXPECT_EQ(findGameInstallIn(root / "pick"), root / "pick/B-install");

    makeInstall(dir, "bytes/\xC3\xA9");
    makeInstall(dir, "bytes/z");
    // The other name's first byte 0xC3 is above 'z' (0x7A), so z is reached first.
    EXPECT_EQ(findGameInstallIn(root / "bytes"), root / "bytes/z");

    // Links to folders count as folders.
    dir.makeDir("links/a-plain");
    fs::create_directory_symlink(root / "self", root / "links/b-link");
    // The link is returned under its own name, not resolved to the self folder it points at.
    EXPECT_EQ(findGameInstallIn(root / "links"), root / "links/b-link");

    // One level only.
    makeInstall(dir, "deep/outer/inner");
    // An install two levels down is not found, since only direct subfolders are checked.
    EXPECT_EQ(findGameInstallIn(root / "deep"), std::nullopt);
    EXPECT_EQ(findGameInstallIn(root / "missing"), std::nullopt);
    // A regular file, a missing path and an empty path all give nullopt rather than an error.
    EXPECT_EQ(findGameInstallIn(root / "pick/0-file"), std::nullopt);
    EXPECT_EQ(findGameInstallIn(fs::path()), std::nullopt);
}

TEST(InstallDiscoveryTest, CandidatesNextToTheProgramComeInOrder) {
    const struct {
        const char* executableFolder;
        const char* packaged;
        Paths expect;
    } cases[] = {
        {"/Games/Play.app/Contents/MacOS/", "", {"/Games/Play.app/Contents/MacOS", "/Games"}},
        {"/Games/Play.APP/Contents/MacOS/", "", {"/Games/Play.APP/Contents/MacOS", "/Games"}},
        {"/Games/Play.app/Contents/MacOS", "", {"/Games/Play.app/Contents/MacOS", "/Games"}},
        {"/Games/Play.app/", "", {"/Games/Play.app", "/Games"}},
        {"/opt/bin/", "/opt/x/game.AppImage", {"/opt/x", "/opt/bin"}},
        {"/opt/bin/", "", {"/opt/bin"}},
        {"", "/opt/x/game.AppImage", {"/opt/x"}},
        {"", "game.AppImage", {}},  // no folder to take
        {"", "", {}},
        // The nearest bundle counts; a name of exactly ".app" is one, "app" is not.
        {"/Outer.app/Inner.app/Contents/MacOS/", "", {"/Outer.app/Inner.app/Contents/MacOS", "/Outer.app"}},
        {"/Games/.app/MacOS/", "", {"/Games/.app/MacOS", "/Games"}},
        {"/Games/app/MacOS/", "", {"/Games/app/MacOS"}},
        {"/Games/Play.app.old/MacOS/", "", {"/Games/Play.app.old/MacOS"}},
        // The same folder twice is listed once, in its first place.
        {"/opt/x/", "/opt/x/game.AppImage", {"/opt/x"}},
        {"/Games/Play.app/Contents/MacOS/", "/Games/game.AppImage", {"/Games", "/Games/Play.app/Contents/MacOS"}},
        {"/opt/x/sub/../", "/opt/x/game.AppImage", {"/opt/x"}},
    };
    // The expected lists put the packaged file's folder first, then the executable's folder with
    // its trailing slash dropped, then the parent of the nearest enclosing .app bundle.
    for (const auto& c : cases) {
        EXPECT_EQ(executableGameDirCandidates(c.executableFolder, c.packaged), c.expect)
            << c.executableFolder << " | " << c.packaged;
    }
    // No install is expected to be reported in the test environment.
    EXPECT_TRUE(knownGameInstalls().empty());
}

TEST(InstallDiscoveryTest, CandidatesReachedThroughLinksOrDotDotAreListedOnce) {
    TempDir dir;
    const fs::path real = dir.makeDir("real");
    dir.makeDir("real/sub");
    // "link" and "real" name the same folder, so candidates reached through either must compare as
    // duplicates.
    fs::create_directory_symlink(real, dir.path() / "link");

    // The packaged file's folder "real" comes first, and the executable folder is the same folder
    // spelled through the link, so it is dropped.
    EXPECT_EQ(executableGameDirCandidates(dir.path() / "link/", real / "game.AppImage"), Paths{real});
    // This time the packaged folder is listed first in its link spelling, and real/sub/.. resolves
    // to the same folder and is dropped.
    EXPECT_EQ(executableGameDirCandidates(real / "sub/../", dir.path() / "link/game.AppImage"),
              Paths{dir.path() / "link"});
    // A bundle entered through a link resolves to the folder already listed.
    dir.makeDir("real/Play.app/Contents/MacOS");
    EXPECT_EQ(executableGameDirCandidates(dir.path() / "link/Play.app/Contents/MacOS/", real / "game.AppImage"),
              (Paths{real, dir.path() / "link/Play.app/Contents/MacOS"}));
}

TEST(InstallDiscoveryTest, InstallNextToTheProgramIsTheFirstCandidateThatQualifies) {
    TempDir dir;
    const fs::path games = makeInstall(dir, "Games");
    // MacOS sits inside Games/Play.app, so Games is the bundle's parent candidate, and it
    // qualifies as an install.
    const fs::path macos = dir.makeDir("Games/Play.app/Contents/MacOS");
    dir.makeDir("opt");

    // macos / "" is the MacOS folder with a trailing slash.
    EXPECT_EQ(gameInstallNextToExecutable(macos / "", ""), games);
    // The packaged file's folder opt is checked first but does not qualify, so the bundle's parent
    // still wins.
    EXPECT_EQ(gameInstallNextToExecutable(macos / "", dir.path() / "opt/game.AppImage"), games);
    const fs::path packaged = makeInstall(dir, "packaged");
    // Once the packaged folder qualifies, it wins as the first candidate.
    EXPECT_EQ(gameInstallNextToExecutable(macos / "", packaged / "game.AppImage"), packaged);
    // opt holds no install and has no enclosing bundle, so nothing qualifies.
    EXPECT_EQ(gameInstallNextToExecutable(dir.path() / "opt/", ""), std::nullopt);
    EXPECT_EQ(gameInstallNextToExecutable("", ""), std::nullopt);
}

TEST(InstallDiscoveryTest, PathsAndUtf8TextAreTheSameBytes) {
    const std::string text = "/Games/Caf\xC3\xA9 \xE2\x82\xAC/Velmora";
    // The path is built from the same UTF-8 bytes and read back as them, spaces and multi-byte
    // sequences included.
    EXPECT_EQ(pathToUtf8(pathFromUtf8(text)), text);
    EXPECT_EQ(pathFromUtf8(text), fs::path(text));
    // A trailing slash survives the conversion unchanged.
    EXPECT_EQ(pathToUtf8(fs::path("relative/x/")), "relative/x/");
    EXPECT_EQ(pathToUtf8(fs::path()), "");
}

}  // namespace
}  // namespace velmora
