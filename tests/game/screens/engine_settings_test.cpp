/*
 * Tests the engine settings text format and the file that holds it. EngineSettings::serialize
 * writes a fixed commented list of key lines, and parse reads key = value lines back; a refused
 * value leaves its field as it was. loadEngineSettings and saveEngineSettings carry this text
 * through a file, report failures as message strings, warn about content they cannot recognise and
 * keep such content aside. Failure paths are forced by swapping detail::fileReplaceWrite, which a
 * local Restore struct puts back in its destructor, and by runUnprivileged, which drops super-user
 * rights so that permissions apply. The fixture saves an old file first, and its check proves that
 * a failed save left those bytes and no extra entries.
 */
#include "game/screens/engine_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file_replace.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

namespace fs = std::filesystem;

// Exact text of a default serialize: a header comment and one line per key with its allowed
// values, and no game_dir line.
const std::string kDefaultText =
    "# Reimplementation-only settings (Video Enhancement, Joypad Enhancement "
    "and Interface Enhancement pages of the "
    "options screen)\n"
    "texture_filter = bilinear  # bilinear | nearest (page Video Enhancement)\n"
    "supersampling = 1  # 1 | 2 | 4 (page Video Enhancement)\n"
    "msaa = 1  # 1 | 2 | 4 | 8 (page Video Enhancement)\n"
    "font_scaling = off  # off | on (page Interface Enhancement)\n"
    "vector_rune_font = off  # off | on (page Interface Enhancement)\n"
    "right_stick_aiming = off  # off | on (page Joypad Enhancement)\n"
    "widescreen = off  # off | on (page Video Enhancement)\n"
    "enhanced_lighting = off  # off | on (page Video Enhancement)\n"
    "ambient_occlusion = off  # off | on (page Video Enhancement)\n"
    "smooth_light_transitions = off  # off | on (page Video Enhancement)\n"
    "film_grain = off  # off | low | medium | high (page Video Enhancement)\n"
    "frame_rate = 30  # 30 | 60 (page Video Enhancement)\n"
    "crowd_detail = original  # original | near | far | max (page Video "
    "Enhancement)\n"
    "loading_logo = on  # on | off (page Interface Enhancement)\n"
    "subtitles = on  # on | off (page Interface Enhancement)\n"
    "left_stick_sensitivity = 50  # 0 .. 100 (page Joypad Enhancement)\n"
    "right_stick_sensitivity = 50  # 0 .. 100 (page Joypad Enhancement)\n";

// Keeps every byte of the file, including NULs, so comparisons with serialize output are exact.
std::string fileText(const fs::path& p) {
    const auto bytes = testkit::readFileBytes(p);
    return std::string(bytes.begin(), bytes.end());
}

// Sorted so listings compare regardless of directory order; tests use them to prove no temporary
// or extra file is left behind.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(EngineSettingsText, DefaultsWriteEighteenLinesExactly) {
    const std::string text = EngineSettings{}.serialize();
    EXPECT_EQ(text, kDefaultText);
    // 18 line feeds are the header line plus the 17 key lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // An empty text, text of comments only, and blank lines with a CRLF all parse to the defaults.
    for (const char* t : {"", "# only\n# comments\n", "\n\n  \r\n"})
        EXPECT_EQ(EngineSettings::parse(t), EngineSettings{}) << t;
}

TEST(EngineSettingsText, LinesTakenAndRefused) {
    // Every case starts from the defaults with msaa 2 and the sensitivities 7, so a refused value shows as
    // the field left alone.
    EngineSettings base;
    base.msaa = 2;
    base.left_stick_sensitivity = 7;
    base.right_stick_sensitivity = 7;
    // Each case's line is appended after these lines, so a later line for the same key overrides
    // them and a refused one leaves them standing.
    const std::string prefix = "msaa = 2\nleft_stick_sensitivity = 7\nright_stick_sensitivity = 7\n";
    // The rules these cases show: values must be an exact lowercase name or a listed number, with
    // no leading zero or plus sign, though -0 reads as 0. Blanks and a trailing CR around the key,
    // the = sign and the value are trimmed. A # ends the value except for game_dir, which keeps it
    // and only trims trailing blanks. For a repeated key the last accepted value wins, so msaa 4
    // then 5 stays 4. A line holding a NUL is refused.
    const struct {
        std::string line;
        std::function<void(EngineSettings&)> change;  // null: refused
    } cases[] = {
        {"msaa = 3", nullptr},
        {"msaa = 8", [](EngineSettings& s) { s.msaa = 8; }},
        {"supersampling = 8", nullptr},
        {"supersampling = 4", [](EngineSettings& s) { s.supersampling = 4; }},
        {"supersampling = 04", nullptr},
        {"frame_rate = 60", [](EngineSettings& s) { s.frame_rate = 60; }},
        {"frame_rate = 45", nullptr},
        {"left_stick_sensitivity = 100", [](EngineSettings& s) { s.left_stick_sensitivity = 100; }},
        {"left_stick_sensitivity = 0", [](EngineSettings& s) { s.left_stick_sensitivity = 0; }},
        {"right_stick_sensitivity = -0", [](EngineSettings& s) { s.right_stick_sensitivity = 0; }},
        {"left_stick_sensitivity = 101", nullptr},
        {"left_stick_sensitivity = -1", nullptr},
        {"left_stick_sensitivity = +5", nullptr},
        {"left_stick_sensitivity = 5x", nullptr},
        {"left_stick_sensitivity = 5 5", nullptr},
        {"left_stick_sensitivity =", nullptr},
        {"left_stick_sensitivity = 99999999999999999999", nullptr},
        {"subtitles = Off", nullptr},
        {"Subtitles = off", nullptr},
        {"subtitles = off", [](EngineSettings& s) { s.subtitles = false; }},
        {"widescreen=on", [](EngineSettings& s) { s.widescreen = true; }},
        {"\t widescreen \t=\ton \r", [](EngineSettings& s) { s.widescreen = true; }},
        {"widescreen = on # comment = off", [](EngineSettings& s) { s.widescreen = true; }},
        {"widescreen = on#x", [](EngineSettings& s) { s.widescreen = true; }},
        {"widescreen = #on", nullptr},
        {"# widescreen = on", nullptr},
        {"  #widescreen = on", nullptr},
        {"widescreen on", nullptr},
        {"unknown_key = on", nullptr},
        {"= on", nullptr},
        {"texture_filter = nearest", [](EngineSettings& s) { s.texture_filter = 1; }},
        {"texture_filter = linear", nullptr},
        {"film_grain = medium", [](EngineSettings& s) { s.film_grain = 2; }},
        {"film_grain = 2", nullptr},
        {"crowd_detail = max", [](EngineSettings& s) { s.crowd_detail = 3; }},
        {"crowd_detail = Max", nullptr},
        {"msaa = 4\nmsaa = 8", [](EngineSettings& s) { s.msaa = 8; }},
        {"msaa = 4\nmsaa = 5", [](EngineSettings& s) { s.msaa = 4; }},
        {"game_dir = /games/v#1 # not a comment ",
         [](EngineSettings& s) { s.game_dir = "/games/v#1 # not a comment"; }},
        {"  game_dir=C:\\Velmora", [](EngineSettings& s) { s.game_dir = "C:\\Velmora"; }},
        {"game_dir = /a\ngame_dir =", [](EngineSettings& s) { s.game_dir = ""; }},
        {"# game_dir = /a", nullptr},
        {"game_dir /a", nullptr},
        {std::string("msaa = 4\0junk", 13), nullptr},
    };
    // Each case is checked both without and with a final line feed, since the last line may or may
    // not end in one.
    for (const auto& c : cases) {
        EngineSettings expected = base;
        if (c.change) c.change(expected);
        EXPECT_EQ(EngineSettings::parse(prefix + c.line), expected) << c.line;
        // The same with a line feed behind the last line.
        EXPECT_EQ(EngineSettings::parse(prefix + c.line + "\n"), expected) << c.line;
    }
}

// Each field is driven through its valid values by a round index, with different offsets so fields
// do not all take the same choice together. Sensitivities step by 37 and 13 modulo 101 to cover 0
// to 100, and game_dir is empty every third round and otherwise contains a # that must survive.
TEST(EngineSettingsText, EveryValidValueRoundTrips) {
    const std::vector<std::function<void(EngineSettings&, int)>> fields = {
        [](EngineSettings& s, int i) { s.texture_filter = static_cast<std::uint8_t>(i % 2); },
        [](EngineSettings& s, int i) {
            s.supersampling = std::array{1, 2, 4}[i % 3];
        },
        [](EngineSettings& s, int i) {
            s.msaa = std::array{1, 2, 4, 8}[i % 4];
        },
        [](EngineSettings& s, int i) { s.font_scaling = i % 2; },
        [](EngineSettings& s, int i) { s.vector_rune_font = (i + 1) % 2; },
        [](EngineSettings& s, int i) { s.right_stick_aiming = i % 2; },
        [](EngineSettings& s, int i) { s.widescreen = (i + 1) % 2; },
        [](EngineSettings& s, int i) { s.enhanced_lighting = i % 2; },
        [](EngineSettings& s, int i) { s.ambient_occlusion = (i + 1) % 2; },
        [](EngineSettings& s, int i) { s.smooth_light_transitions = i % 2; },
        [](EngineSettings& s, int i) { s.film_grain = i % 4; },
        [](EngineSettings& s, int i) { s.frame_rate = i % 2 ? 60 : 30; },
        [](EngineSettings& s, int i) { s.crowd_detail = (i + 2) % 4; },
        [](EngineSettings& s, int i) { s.loading_logo = i % 2; },
        [](EngineSettings& s, int i) { s.subtitles = (i + 1) % 2; },
        [](EngineSettings& s, int i) { s.left_stick_sensitivity = (i * 37) % 101; },
        [](EngineSettings& s, int i) { s.right_stick_sensitivity = 100 - (i * 13) % 101; },
        [](EngineSettings& s, int i) { s.game_dir = i % 3 == 0 ? "" : "/home/p/Velmora #" + std::to_string(i); },
    };
    // 12 rounds are divisible by 2, 3 and 4, so every listed value of each cycled field appears at
    // least once.
    for (int i = 0; i < 12; ++i) {
        EngineSettings s;
        for (const auto& f : fields) f(s, i);
        EXPECT_EQ(EngineSettings::parse(s.serialize()), s) << i;
    }
}

// Stored numbers outside a field's named values are written as the default name and so read back
// as 0.
TEST(EngineSettingsText, StoredValuesOutsideTheNamesWriteTheirDefaults) {
    EngineSettings s;
    s.film_grain = 7;
    s.crowd_detail = -1;
    s.texture_filter = 9;
    const std::string text = s.serialize();
    // The leading line feed and trailing "  #" match the whole line, not a part of another.
    EXPECT_NE(text.find("\nfilm_grain = off  #"), std::string::npos);
    EXPECT_NE(text.find("\ncrowd_detail = original  #"), std::string::npos);
    EXPECT_NE(text.find("\ntexture_filter = bilinear  #"), std::string::npos);
    const EngineSettings back = EngineSettings::parse(text);
    EXPECT_EQ(back.film_grain, 0);
    EXPECT_EQ(back.crowd_detail, 0);
    EXPECT_EQ(back.texture_filter, 0);
}

TEST(EngineSettingsText, GameDirWrittenOnlyWhenItReadsBackTheSame) {
    EngineSettings s;
    s.game_dir = "/games/Velmora #2";
    // A storable game_dir is written after the default text under its own comment line, with its #
    // kept literally.
    EXPECT_EQ(s.serialize(), kDefaultText +
                                 "# Game installation folder (found or chosen on first launch)\n"
                                 "game_dir = /games/Velmora #2\n");
    // A line break would let the folder's text be read as settings, and blanks at the ends would be trimmed
    // into another folder: such a folder is not remembered.
    for (const std::string dir : {"/x\nmsaa = 8", "/x\n", " /x", "/x\t", "/x\r"}) {
        s.game_dir = dir;
        // Line feeds anywhere, and blanks, tabs or CRs at either end, make a folder unstorable;
        // serialize then leaves the game_dir line out.
        EXPECT_FALSE(engineGameDirStorable(dir));
        EXPECT_EQ(s.serialize(), kDefaultText);
        // msaa stays at its default 1, which shows that the text after the line feed was not
        // written as a setting.
        EXPECT_EQ(EngineSettings::parse(s.serialize()).msaa, 1);
    }
    // A CR between other characters is storable and reads back unchanged.
    EXPECT_TRUE(engineGameDirStorable("/x\r/y"));
    s.game_dir = "/x\r/y";
    EXPECT_EQ(EngineSettings::parse(s.serialize()).game_dir, "/x\r/y");
}

TEST(EngineSettingsFile, MissingFileGivesDefaultsAndSavedSettingsReadBack) {
    testkit::TempDir dir;
    // An empty path and a path under a missing folder both succeed with the defaults.
    for (const fs::path& p : {fs::path(), dir.path() / "none" / "engine.ini"}) {
        auto r = loadEngineSettings(p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r.value(), EngineSettings{});
    }
    // A component that is a file: the settings file cannot be there either.
    const fs::path blocker = dir.write("blocker", std::string("x"));
    // A path that runs through a regular file counts as missing as well, not as an error.
    ASSERT_TRUE(loadEngineSettings(blocker / "engine.ini"));

    EngineSettings s;
    s.msaa = 8;
    s.crowd_detail = 2;
    s.game_dir = "/data/Velmora";
    // The save creates the missing prefs and deep folders.
    const fs::path target = dir.path() / "prefs" / "deep" / "engine.ini";
    // Preset so the check below proves a successful save leaves the error string alone.
    std::string error = "untouched";
    ASSERT_TRUE(saveEngineSettings(target, s, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(fileText(target), s.serialize());
    auto r = loadEngineSettings(target);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value(), s);
    // Only engine.ini remains, so no temporary file is left beside it.
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"engine.ini"});

    // Saved again over the file; no error text needed.
    s.msaa = 4;
    // The error pointer is optional.
    ASSERT_TRUE(saveEngineSettings(target, s));
    EXPECT_EQ(loadEngineSettings(target).value(), s);
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"engine.ini"});
}

// A folder, a symlink pointing at itself, and a file larger than the allowed size each give a read
// error rather than the defaults.
TEST(EngineSettingsFile, FilesThatCannotBeReadAreErrorsNotDefaults) {
    testkit::TempDir dir;
    const fs::path folder = dir.makeDir("engine.ini");
    auto r = loadEngineSettings(folder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Engine settings: cannot read " + folder.string());

    const fs::path loop = dir.path() / "loop.ini";
    fs::create_symlink(loop, loop);
    r = loadEngineSettings(loop);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Engine settings: cannot read " + loop.string());

    const fs::path huge = dir.write("huge.ini", std::string("msaa = 8\n"));
    // Resized to 2^40 bytes without writing data, so the test uses almost no disk.
    fs::resize_file(huge, std::uintmax_t{1} << 40);  // sparse
    r = loadEngineSettings(huge);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Engine settings: cannot read " + huge.string());
}

// Runs `body` without the rights of the super-user (in a child process when this one has them), so that file
// permissions apply; returns its result.
bool runUnprivileged(const std::function<bool()>& body) {
    // Without super-user rights, permissions already apply, so the body runs in this process.
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped before the user because, once the user is dropped, the group can no
        // longer be changed. Exit status 2 reports a failed drop, which the parent counts as
        // failure.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child's status is not lost.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with status 0 counts as success; a signal or a nonzero status is failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(EngineSettingsFile, UnreadableFileIsAnError) {
    testkit::TempDir dir;
    // The folder is made readable and searchable by others so the unprivileged child can reach the
    // file.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = dir.write("engine.ini", std::string("msaa = 8\n"));
    // With no permission bits, only a user that bypasses permissions could open the file.
    fs::permissions(file, fs::perms::none);
    EXPECT_TRUE(runUnprivileged([&] {
        // The folder can be searched (the file is seen), only the file cannot be opened.
        std::error_code ec;
        // This makes the test fail if the file itself cannot be seen, so the error below can only
        // come from opening it.
        if (!fs::exists(file, ec)) return false;
        auto r = loadEngineSettings(file);
        return !r && r.error().message == "Engine settings: cannot read " + file.string();
    }));
}

// A text is a settings file when a line of it names a key, whatever the value, or when it
// holds nothing at all; noise and the file in another encoding name none.
TEST(EngineSettingsText, ASettingsFileNamesAKey) {
    std::string utf16;
    // Each byte is followed by a NUL, which gives "msaa = 4" in little-endian UTF-16; no key is
    // named in it.
    for (const char c : std::string("msaa = 4\n")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        std::string text;
        bool recognised;
    };
    // A refused value still counts as recognised because the key is named, while capitalised keys
    // and commented-out keys do not.
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"blank lines", "\n \t\r\n", true},
        {"as written", EngineSettings().serialize(), true},
        {"a value refused", "msaa = 3", true},
        {"a folder with a hash", "game_dir = /games/#1", true},
        {"a key after noise", "\x01\x02garbage\nsubtitles=off", true},
        {"noise", std::string("\x13\x9c\xff\x02 zz\x80\n\x01", 10), false},
        {"UTF-16", utf16, false},
        {"comments only", "# msaa = 4\n# nothing else", false},
        {"keys in capitals", "MSAA = 4", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engineSettingsRecognised(c.text), c.recognised) << c.what;
}

// What stands in the file's place is replaced only when nothing of it is lost: a file that
// is no settings file is kept aside first, once, and one that cannot be read stays.
TEST(EngineSettingsFile, WhatCannotBeReadBackIsNeverReplacedUnkept) {
    testkit::TempDir dir;
    const fs::path ini = dir.path() / "engine.ini";
    EngineSettings next;
    next.msaa = 8;
    // Eight bytes that name no key.
    const std::string noise("\x13\x9c\xff\x02 zz\x80", 8);
    dir.write("engine.ini", noise);
    std::string warning;
    std::string loadWarning;
    // Loading a file that is not a settings file gives the defaults with a warning, not an error.
    EXPECT_EQ(loadEngineSettings(ini, &loadWarning).value(), EngineSettings());
    EXPECT_EQ(loadWarning, "Engine settings: nothing could be read from " + ini.string() + "; the defaults are used");
    // The save first keeps the unrecognised content as engine.ini.damaged, then writes the new
    // settings in its place.
    ASSERT_TRUE(saveEngineSettings(ini, next, nullptr, nullptr, &warning));
    EXPECT_EQ(warning, "Engine settings: nothing could be read from " + ini.string() + "; kept as " + ini.string() + ".damaged");
    EXPECT_EQ(fileText(fs::path(ini.string() + ".damaged")), noise);
    EXPECT_EQ(loadEngineSettings(ini, &loadWarning).value(), next);
    EXPECT_EQ(loadWarning, "");
    // Now that engine.ini is a settings file, a second save neither warns nor makes another kept
    // copy.
    ASSERT_TRUE(saveEngineSettings(ini, next, nullptr, nullptr, &warning));
    EXPECT_EQ(warning, "") << "a settings file now";
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"engine.ini", "engine.ini.damaged"}));

    fs::remove(ini);
    // A named pipe cannot be read as a file: the save fails, sets a nonzero failure code and
    // leaves the pipe in place.
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    std::string error;
    int failure = 0;
    EXPECT_FALSE(saveEngineSettings(ini, next, &error, &failure));
    EXPECT_EQ(error, "Engine settings: cannot read " + ini.string() + "; not replaced");
    EXPECT_NE(failure, 0);
    EXPECT_TRUE(fs::is_fifo(ini));
}

// A save refused because what stands there cannot be read says so apart from a failed write,
// with the errno of the read, whatever errno was left before the call: the caller tells the
// player the file cannot be read, not that the disk or the folder failed.
TEST(EngineSettingsFile, AFailedReadIsToldApartFromAFailedWrite) {
    // make sets up what stands at engine.ini; unreadable and failure are the expected outputs of
    // the save.
    struct Case {
        const char* what;
        std::function<void(const testkit::TempDir&, const fs::path&)> make;
        bool unreadable;
        int failure;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const testkit::TempDir&, const fs::path& ini) { fs::create_directory(ini); }, true, EISDIR},
        {"a pipe", [](const testkit::TempDir&, const fs::path& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); },
         true, ENODEV},
        {"over the bound",
         [](const testkit::TempDir& dir, const fs::path& ini) {
             dir.write("engine.ini", std::string_view());
             fs::resize_file(ini, kMaxEngineSettingsBytes + 1);
         },
         true, EFBIG},
        {"a full disk", [](const testkit::TempDir&, const fs::path&) {}, false, ENOSPC},
    };
    for (const Case& c : cases) {
        // Each case runs with several stale errno values so the reported failure cannot come from
        // errno left before the call.
        for (const int left : {0, ENOENT, ENOSPC, EROFS}) {
            SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(left) + " left");
            testkit::TempDir dir;
            const fs::path ini = dir.path() / "engine.ini";
            c.make(dir, ini);
            struct Restore {
                // Puts the real write hook back when the scope ends, even when an assertion
                // returns early.
                decltype(detail::fileReplaceWrite) saved = detail::fileReplaceWrite;
                ~Restore() { detail::fileReplaceWrite = saved; }
            } restore;
            // Every write fails with ENOSPC. A case that reports EISDIR, ENODEV or EFBIG therefore
            // shows that the read was refused before any write error was reported.
            detail::fileReplaceWrite = [](int, const void*, std::size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
            std::string error;
            int failure = 0;
            // Preset to the opposite of the expected value, so the check proves the save set it.
            bool unreadable = !c.unreadable;
            errno = left;
            EXPECT_FALSE(saveEngineSettings(ini, EngineSettings(), &error, &failure, nullptr, &unreadable));
            EXPECT_EQ(unreadable, c.unreadable);
            EXPECT_EQ(failure, c.failure);
            EXPECT_EQ(error, c.unreadable ? "Engine settings: cannot read " + ini.string() + "; not replaced"
                                          : "Engine settings: cannot write " + ini.string());
        }
    }
}

class EngineSettingsFailedWrite : public ::testing::Test {
protected:
    // The old settings are saved and their bytes recorded before each test, so each failed save
    // below must leave them exactly as they were.
    void SetUp() override {
        old_.msaa = 2;
        old_.game_dir = "/old";
        ASSERT_TRUE(saveEngineSettings(target_, old_));
        oldBytes_ = testkit::readFileBytes(target_);
        next_.msaa = 8;
    }
    // The bytes must be identical and the folder must hold only engine.ini, so a failed save left
    // no partial temporary file.
    void expectOldFile() {
        EXPECT_EQ(testkit::readFileBytes(target_), oldBytes_);
        EXPECT_EQ(folderEntries(target_.parent_path()), std::vector<std::string>{"engine.ini"});
    }
    testkit::TempDir dir_;
    // Initialised from dir_, which works only because dir_ is declared above it and so is
    // constructed first.
    fs::path target_ = dir_.path() / "prefs" / "engine.ini";
    EngineSettings old_;
    EngineSettings next_;
    std::vector<std::uint8_t> oldBytes_;
};

TEST_F(EngineSettingsFailedWrite, WriteErrorPartWay) {
    struct Restore {
        decltype(detail::fileReplaceWrite) saved = detail::fileReplaceWrite;
        ~Restore() { detail::fileReplaceWrite = saved; }
    } restore;
    // The disk takes a few bytes, then reports itself full.
    detail::fileReplaceWrite = [](int fd, const void* data, std::size_t size) -> ssize_t {
        // static keeps the count across both saves: the first save's text is longer than 40 bytes
        // and uses up the allowance, so the second save fails at its first write.
        static std::size_t taken = 0;
        if (taken >= 40) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(size, 40 - taken);
        taken += n;
        return ::write(fd, data, n);
    };
    std::string error;
    EXPECT_FALSE(saveEngineSettings(target_, next_, &error));
    EXPECT_EQ(error, "Engine settings: cannot write " + target_.string());
    expectOldFile();
    // The same failure without an error string must still leave the old file.
    EXPECT_FALSE(saveEngineSettings(target_, next_));  // without a place for the text
    expectOldFile();
}

TEST_F(EngineSettingsFailedWrite, ReadOnlyFolder) {
    // The folder gets only read and search rights, so no new file can be created in it.
    const fs::path folder = target_.parent_path();
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec;
    fs::permissions(dir_.path(), open);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The file itself stays writable: only a write in place could change it.
    fs::permissions(target_, fs::perms::all);
    const fs::path target = target_;
    const EngineSettings next = next_;
    // The old file must still load, and the save must fail with a write error instead of changing
    // it.
    EXPECT_TRUE(runUnprivileged([&] {
        // The old file can be read (the folder is reached), but nothing can be made beside it.
        if (!loadEngineSettings(target)) return false;
        std::string error;
        return !saveEngineSettings(target, next, &error) && error == "Engine settings: cannot write " + target.string();
    }));
    // The folder's rights are restored before the old file is checked.
    fs::permissions(folder, open);
    expectOldFile();
}

// A regular file standing where the parent folder should be makes the save fail, and that file
// keeps its content.
TEST_F(EngineSettingsFailedWrite, FolderInTheFilesPlaceOrAFileInTheFoldersPlace) {
    std::string error;
    const fs::path blocker = dir_.write("blocker", std::string("keep"));
    EXPECT_FALSE(saveEngineSettings(blocker / "engine.ini", next_, &error));
    EXPECT_EQ(error, "Engine settings: cannot write " + (blocker / "engine.ini").string());
    EXPECT_EQ(fileText(blocker), "keep");

    // A folder standing at the file's name, with a file inside it, makes the save fail; the
    // folder, its content and the old file stay unchanged.
    const fs::path taken = dir_.write("taken/engine.ini/inner", std::string("i"));
    EXPECT_FALSE(saveEngineSettings(taken.parent_path(), next_, &error));
    EXPECT_EQ(folderEntries(taken.parent_path()), std::vector<std::string>{"inner"});
    EXPECT_EQ(folderEntries(dir_.path() / "taken"), std::vector<std::string>{"engine.ini"});
    expectOldFile();
}

// A symlink at engine.ini.tmp points to another file. The save still succeeds without writing
// through the link, the victim keeps its text, and the link remains in the listing.
TEST_F(EngineSettingsFailedWrite, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
    const fs::path victim = dir_.write("victim", std::string("precious"));
    fs::create_symlink(victim, target_.string() + ".tmp");
    ASSERT_TRUE(saveEngineSettings(target_, next_));
    EXPECT_EQ(fileText(victim), "precious");
    EXPECT_EQ(loadEngineSettings(target_).value(), next_);
    EXPECT_EQ(folderEntries(target_.parent_path()), (std::vector<std::string>{"engine.ini", "engine.ini.tmp"}));
}

}  // namespace
}  // namespace velmora::game
