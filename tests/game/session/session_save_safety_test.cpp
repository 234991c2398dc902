#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/file_lock.h"
#include "formats/save_games.h"
#include "game/screens/options_screen.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "tests/game/session/menu_host_fixture.h"
#include "tests/support/failing_writes.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

// What the saved-games file and the settings keep whatever happens to them, and what the
// player is told when a change of them fails.

namespace velmora::game {
namespace {

namespace fs = std::filesystem;
using P = SaveProblem;
using Names = std::array<std::string, 256>;
using Source = GameSession::SettingsSource;

class SaveSafety : public MenuHostFixture {
protected:
    // A session as the game has it once it has started: attached, its settings loaded.
    std::unique_ptr<GameSession> create() override {
        auto s = MenuHostFixture::create();
        s->slots.slots[0].areaId = static_cast<std::int32_t>(testkit::synthetic::kHall);
        s->slots.slots[0].sceneId = testkit::synthetic::kHallScene;
        s->loadSettings();
        return s;
    }

    Names names() {
        Names n;
        menu().loadSlotNames(n);
        return n;
    }
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::vector<std::uint8_t> headerOf(const std::vector<std::uint8_t>& file) {
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(GameSettings::kHeaderSize)};
}

std::array<std::uint8_t, 32> bestName(const char* text) {
    std::array<std::uint8_t, 32> n{};
    std::copy_n(text, std::strlen(text), n.begin());
    return n;
}

std::vector<std::string> bestNames(const BestTimeTable& table) {
    std::vector<std::string> out;
    for (const BestTimeEntry& e : table)
        if (e.inUse()) out.push_back(reinterpret_cast<const char*>(e.name.data()));
    return out;
}

// A settings header the game did not take its settings from is never written over without
// the file kept aside first, whichever save writes it, and the player is told before: the
// header damaged (not a settings header, an unknown version), or a sound one that could not
// be read when the game started. Clearing a slot leaves the header alone and keeps nothing.
TEST_F(SaveSafety, AHeaderThatWasNotReadIsKeptAsideBeforeItIsWrittenOver) {
    std::vector<std::uint8_t> original = gamesBytes();
    GameSettings stored = GameSettings::fromHeader(original).value();
    stored.viewDistance = 77;
    stored.soundLevel1 = -1234;
    stored.bestTimes[1][0].name[0] = 'R';
    stored.bestTimes[1][0].time = 4242;
    const std::vector<std::uint8_t> header = stored.toHeader();
    std::copy(header.begin(), header.end(), original.begin());
    struct Case {
        const char* what;
        std::size_t at;  // the byte changed; 0 none
        std::uint8_t value;
        bool unreadAtStart;
        bool damaged;  // what the list says besides that the settings were not read
    };
    struct Save {
        const char* what;
        std::function<bool(GameSession&)> run;
    };
    const std::vector<Save> saves = {
        {"a game saved", [](GameSession& s) { return s.saveCurrentGameToSlot(1); }},
        {"the settings saved",
         [](GameSession& s) {
             s.menuHost->saveSettings();
             return s.menuHost->lastSettingsProblem() == P::None;
         }},
    };
    for (const Case& c : {Case{"signature", 3, 'x', false, true}, Case{"version", 10, 7, false, true},
                          Case{"unread at the start", 0, 0, true, false}}) {
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string(c.what) + ", " + save.what);
            std::vector<std::uint8_t> file = original;
            if (c.at != 0) file[c.at] = c.value;
            for (const std::string& name : entries(dir.path() / "IAM")) {
                if (name.rfind("GAMES", 0) == 0) fs::remove_all(dir.path() / "IAM" / name);
            }
            if (c.unreadAtStart) {
                fs::create_directory(games());  // not a file while the game starts
                session = create();
                fs::remove(games());
            }
            dir.write("IAM/GAMES", file);
            if (!c.unreadAtStart) session = create();
            EXPECT_EQ(session->settings, GameSettings()) << "the game runs on the defaults";
            EXPECT_EQ(session->settingsSource, Source::Unread);
            session->errorList.clear();

            const Names listed = names();
            EXPECT_EQ(listed[0], testkit::synthetic::kSavedName);
            EXPECT_EQ(menu().saveFileDamaged(), c.damaged);
            EXPECT_TRUE(menu().savedSettingsUnread());

            // Clearing an empty slot does not write the header: nothing to keep.
            EXPECT_TRUE(menu().clearSlot(9));
            EXPECT_FALSE(fs::exists(dir.path() / "IAM" / "GAMES.damaged"));

            session->setNewGameName("Ilse");
            ASSERT_TRUE(save.run(*session)) << testing::PrintToString(session->errors());
            const fs::path kept = dir.path() / "IAM" / "GAMES.damaged";
            EXPECT_EQ(testkit::readFileBytes(kept), file) << "kept as it was, settings and all";
            const std::vector<std::uint8_t> after = gamesBytes();
            EXPECT_EQ(headerOf(after), session->settings.toHeader());
            EXPECT_EQ(names()[0], testkit::synthetic::kSavedName) << "the saved games stay";
            if (c.unreadAtStart) {
                EXPECT_EQ(bestNames(GameSettings::fromHeader(after).value().bestTimes[1]), std::vector<std::string>{"R"})
                    << "a sound header's best times stay";
            }
            const auto errors = session->errors();
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_NE(errors[0].find("; kept as " + kept.string()), std::string::npos) << errors[0];
            EXPECT_EQ(session->settingsSource, Source::SaveFile);
            EXPECT_FALSE(menu().saveFileDamaged());
            EXPECT_FALSE(menu().savedSettingsUnread());

            // The header is the game's own now: the next save keeps nothing more.
            ASSERT_TRUE(save.run(*session));
            std::vector<std::string> saves = entries(dir.path() / "IAM");
            std::erase_if(saves, [](const std::string& name) { return name.rfind("GAMES", 0) != 0; });
            EXPECT_EQ(saves, (std::vector<std::string>{"GAMES", "GAMES.damaged", "GAMES.lock"}));
            EXPECT_EQ(session->errors().size(), 1u);
        }
    }
}

// A file longer than its layout keeps its tail: the whole file is kept aside before the
// save cuts it, and the list names it damaged before.
TEST_F(SaveSafety, ALongerFileIsKeptAsideBeforeItIsCut) {
    const std::vector<std::uint8_t> whole = gamesBytes();
    for (const std::size_t extra : {std::size_t{1}, std::size_t{1} << 20}) {
        SCOPED_TRACE(extra);
        std::vector<std::uint8_t> longer = whole;
        longer.resize(whole.size() + extra, 0x77);
        testkit::TempDir other;
        session->saveFileOverride = other.write("GAMES", longer);
        session->errorList.clear();
        names();
        EXPECT_TRUE(menu().saveFileDamaged());
        session->setNewGameName("Ilse");
        ASSERT_TRUE(session->saveCurrentGameToSlot(1));
        EXPECT_EQ(testkit::readFileBytes(other.path() / "GAMES.damaged"), longer);
        const std::vector<std::uint8_t> after = testkit::readFileBytes(session->saveFileOverride);
        ASSERT_EQ(after.size(), formats::kSaveFileSize);
        const Names n = names();
        EXPECT_EQ(n[0], testkit::synthetic::kSavedName);
        EXPECT_EQ(n[1], "Ilse");
        EXPECT_EQ(session->errors(),
                  std::vector<std::string>{"SaveCurrentGameToSlot: IAM\\GAMES: " + session->saveFileOverride.string() +
                                           " was " + std::to_string(longer.size()) + " bytes, expected 8402344; kept as " +
                                           (other.path() / "GAMES.damaged").string() + " and cut to its slots"});
    }
}

// Saves that keep failing on the same damaged file (a disk with room for the copy but not
// for the file) make one copy of it, not one a try.
TEST_F(SaveSafety, ADamagedFileIsKeptAsideOnceHoweverOftenItsSaveFails) {
    std::vector<std::uint8_t> damaged = gamesBytes();
    damaged.resize(formats::saveSlotOffset(1) + 100);
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", damaged);
    struct Restore {
        decltype(detail::fileReplaceWrite) saved = detail::fileReplaceWrite;
        ~Restore() { detail::fileReplaceWrite = saved; }
    } restore;
    detail::fileReplaceWrite = [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (size < 1000000) return ::write(fd, data, size);
        errno = ENOSPC;
        return -1;
    };
    for (int attempt = 0; attempt < 6; ++attempt) {
        EXPECT_FALSE(menu().saveToSlot(1));
        EXPECT_EQ(menu().lastSaveProblem(), P::DiskFull);
    }
    EXPECT_EQ(entries(other.path()), (std::vector<std::string>{"GAMES", "GAMES.damaged", "GAMES.lock"}));
    EXPECT_EQ(testkit::readFileBytes(other.path() / "GAMES.damaged"), damaged);
    EXPECT_EQ(testkit::readFileBytes(session->saveFileOverride), damaged);
}

// Two programs saving into one installation: each read, edit and rewrite holds the file's
// lock, so every save of both lands. The file's format is as it ever was. Each saves game
// after game, so one may wait through several of the other's saves, each slow on a loaded
// machine: they wait longer than the game does, the lock being what is shown here.
TEST_F(SaveSafety, TwoProgramsSavingIntoOneFileLoseNothing) {
    constexpr int kSaves = 20;
    const auto saveFrom = [this](int first, char letter) -> pid_t {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        int failed = 0;
        {
            std::unique_ptr<GameSession> own = create();
            own->saveLockPatience = std::chrono::seconds(60);
            for (int i = 0; i < kSaves; ++i) {
                own->setNewGameName(std::string(1, letter) + std::to_string(i));
                if (!own->saveCurrentGameToSlot(first + i)) ++failed;
            }
        }
        ::_exit(failed);
    };
    session.reset();
    const pid_t a = saveFrom(10, 'A');
    const pid_t b = saveFrom(10 + kSaves, 'B');
    for (const pid_t pid : {a, b}) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed in " << pid;
    }
    session = create();
    const Names n = names();
    std::string lost;
    for (int i = 0; i < kSaves; ++i) {
        if (n[static_cast<std::size_t>(10 + i)] != "A" + std::to_string(i)) lost += " A" + std::to_string(i);
        if (n[static_cast<std::size_t>(10 + kSaves + i)] != "B" + std::to_string(i)) lost += " B" + std::to_string(i);
    }
    EXPECT_EQ(lost, "") << "saves lost";
    EXPECT_EQ(n[0], testkit::synthetic::kSavedName);
    EXPECT_EQ(gamesBytes().size(), formats::kSaveFileSize);
}

const std::vector<std::pair<const char*, std::function<bool(GameSession&)>>>& bothSaves() {
    static const std::vector<std::pair<const char*, std::function<bool(GameSession&)>>> saves = {
        {"a game saved", [](GameSession& s) { return s.saveCurrentGameToSlot(3); }},
        {"the settings saved",
         [](GameSession& s) {
             s.menuHost->saveSettings();
             return s.menuHost->lastSettingsProblem() == P::None;
         }},
    };
    return saves;
}

// A saved-games file that appears while the game runs (a backup copied into the folder, its
// folder reachable only after the start, another program's new file) holds the player's
// settings and best times. A game that found no file at its start takes them in before its
// first save writes the header: every setting the player did not change since stays as the
// file has it, and every best time, with those the game recorded meanwhile. The game runs on
// them from then on; nothing is kept aside, nobody is told.
TEST_F(SaveSafety, AFileThatAppearsWhileTheGameRunsKeepsItsSettingsAndBestTimes) {
    const std::vector<std::uint8_t> backup = gamesBytes();
    GameSettings theirs;
    theirs.viewDistance = 77;
    theirs.soundLevel1 = 40;
    theirs.controlOptionRow23 = 33;
    theirs.keyboardBindings[14 + 3] = 31;
    ASSERT_TRUE(theirs.insertBestTime(1, bestName("R"), 4242));
    ASSERT_TRUE(theirs.insertBestTime(3, bestName("T"), 7));
    std::vector<std::uint8_t> theirFile = backup;
    const std::vector<std::uint8_t> theirHeader = theirs.toHeader();
    std::copy(theirHeader.begin(), theirHeader.end(), theirFile.begin());
    enum class Appears { AnotherProgramsFile, BackupCopiedIn, DriveMountedLate };
    struct Case {
        const char* what;
        Appears appears;
    };
    for (const Case c : {Case{"another program's", Appears::AnotherProgramsFile},
                         Case{"a backup copied in", Appears::BackupCopiedIn},
                         Case{"behind a link to a drive mounted late", Appears::DriveMountedLate}}) {
        for (const auto& [saveWhat, save] : bothSaves()) {
            SCOPED_TRACE(std::string(c.what) + ", " + saveWhat);
            for (const std::string& name : entries(dir.path() / "IAM")) {
                if (name.rfind("GAMES", 0) == 0) fs::remove_all(dir.path() / "IAM" / name);
            }
            testkit::TempDir elsewhere;
            const fs::path drive = elsewhere.path() / "drive";
            if (c.appears == Appears::DriveMountedLate) fs::create_symlink(drive / "GAMES", games());
            session = create();
            ASSERT_EQ(session->settingsSource, Source::Defaults) << "no file at the start";
            // The player's own changes, and best times the game recorded.
            session->settings.viewDistance = 55;
            session->settings.keyboardBindings[2] = 44;
            ASSERT_TRUE(session->settings.insertBestTime(1, bestName("Mine"), 100));
            ASSERT_TRUE(session->settings.insertBestTime(1, bestName("Slow"), 5000));

            switch (c.appears) {
            case Appears::AnotherProgramsFile: {
                std::unique_ptr<GameSession> other = create();
                other->settings = theirs;
                ASSERT_TRUE(other->menuHost->createSaveFile());
                other->setNewGameName("Other");
                ASSERT_TRUE(other->saveCurrentGameToSlot(5));
                break;
            }
            case Appears::BackupCopiedIn: dir.write("IAM/GAMES", theirFile); break;
            case Appears::DriveMountedLate: elsewhere.write("drive/GAMES", theirFile); break;
            }
            Names expectedNames = names();
            if (std::string(saveWhat) == "a game saved") expectedNames[3] = "Mine";
            session->errorList.clear();
            session->setNewGameName("Mine");
            ASSERT_TRUE(save(*session)) << testing::PrintToString(session->errors());
            EXPECT_EQ(session->errors(), std::vector<std::string>{}) << "nothing to tell";
            for (const fs::path& folder : {dir.path() / "IAM", drive}) {
                if (!fs::exists(folder)) continue;
                for (const std::string& name : entries(folder)) {
                    EXPECT_TRUE(name.rfind("GAMES.", 0) != 0 || name == "GAMES.lock") << "kept aside: " << name;
                }
            }
            const std::vector<std::uint8_t> after = testkit::readFileBytes(
                c.appears == Appears::DriveMountedLate ? drive / "GAMES" : games());
            const GameSettings saved = GameSettings::fromHeader(after).value();
            EXPECT_EQ(saved.viewDistance, 55u) << "changed by the player";
            EXPECT_EQ(saved.keyboardBindings[2], 44);
            EXPECT_EQ(saved.soundLevel1, 40) << "the file's";
            EXPECT_EQ(saved.controlOptionRow23, 33);
            EXPECT_EQ(saved.keyboardBindings[14 + 3], 31);
            EXPECT_EQ(bestNames(saved.bestTimes[1]), (std::vector<std::string>{"Mine", "R", "Slow"}));
            EXPECT_EQ(bestNames(saved.bestTimes[3]), std::vector<std::string>{"T"});
            EXPECT_EQ(headerOf(after), session->settings.toHeader()) << "the game's settings from now on";
            EXPECT_EQ(session->updater.controller.mouseSensitivityX, 33) << "and in force";
            EXPECT_EQ(session->settingsSource, Source::SaveFile);
            EXPECT_EQ(names(), expectedNames) << "the saves stay";
            EXPECT_FALSE(menu().saveFileDamaged());
            EXPECT_FALSE(menu().savedSettingsUnread());
        }
    }
}

// A header that is no settings header is kept aside whole before a save writes over it also
// when the game read sound settings at its start, or found no file: damaged since.
TEST_F(SaveSafety, AHeaderDamagedSinceTheStartIsKeptAsideBeforeItIsWrittenOver) {
    for (const bool fileAtStart : {true, false}) {
        for (const auto& [saveWhat, save] : bothSaves()) {
            SCOPED_TRACE(std::string(fileAtStart ? "read at the start" : "no file at the start") + ", " + saveWhat);
            for (const std::string& name : entries(dir.path() / "IAM")) {
                if (name.rfind("GAMES", 0) == 0 && name != "GAMES") fs::remove_all(dir.path() / "IAM" / name);
            }
            std::vector<std::uint8_t> file = gamesBytes();
            if (!fileAtStart) fs::remove(games());
            session = create();
            ASSERT_EQ(session->settingsSource, fileAtStart ? Source::SaveFile : Source::Defaults);
            file[3] = 'x';  // no signature
            dir.write("IAM/GAMES", file);
            session->errorList.clear();
            ASSERT_TRUE(save(*session)) << testing::PrintToString(session->errors());
            const fs::path kept = dir.path() / "IAM" / "GAMES.damaged";
            EXPECT_EQ(testkit::readFileBytes(kept), file) << "kept as it was";
            EXPECT_EQ(headerOf(gamesBytes()), session->settings.toHeader());
            const auto errors = session->errors();
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_NE(errors[0].find("; kept as " + kept.string()), std::string::npos) << errors[0];
            // Put back sound for the next case.
            std::vector<std::uint8_t> sound = gamesBytes();
            dir.write("IAM/GAMES", sound);
        }
    }
}

// Two programs that both read the file at their start: a best time one of them recorded and
// saved meanwhile stays through the other's saves, which write the settings it has.
TEST_F(SaveSafety, ABestTimeAnotherProgramRecordedMeanwhileStays) {
    int table = 0;  // one of its own for each case
    for (const auto& [saveWhat, save] : bothSaves()) {
        SCOPED_TRACE(saveWhat);
        ++table;
        session = create();
        ASSERT_EQ(session->settingsSource, Source::SaveFile);
        ASSERT_TRUE(bestNames(session->settings.bestTimes[table]).empty());
        ASSERT_TRUE(session->settings.insertBestTime(table, bestName("Mine"), 300));
        session->settings.soundLevel2 = 60;

        std::unique_ptr<GameSession> other = create();
        ASSERT_TRUE(other->settings.insertBestTime(table, bestName("Other"), 200));
        other->settings.soundLevel2 = 10;
        other->menuHost->saveSettings();
        ASSERT_EQ(other->menuHost->lastSettingsProblem(), P::None);

        ASSERT_TRUE(save(*session)) << testing::PrintToString(session->errors());
        const GameSettings saved = GameSettings::fromHeader(gamesBytes()).value();
        EXPECT_EQ(bestNames(saved.bestTimes[table]), (std::vector<std::string>{"Other", "Mine"}));
        EXPECT_EQ(bestNames(session->settings.bestTimes[table]), (std::vector<std::string>{"Other", "Mine"}));
        EXPECT_EQ(saved.soundLevel2, 60) << "the settings are the saving program's";
        EXPECT_FALSE(fs::exists(dir.path() / "IAM" / "GAMES.damaged"));
    }
}

// A lock another program keeps for longer than the save waits fails the save, saying so;
// the file stays as it was.
TEST_F(SaveSafety, ASaveWaitsForTheLockAndSaysWhenItStaysHeld) {
    const std::vector<std::uint8_t> before = gamesBytes();
    session->saveLockPatience = std::chrono::milliseconds(50);
    {
        const FileLock other = FileLock::take(games());
        ASSERT_EQ(other.status(), FileLock::Status::Held);
        EXPECT_FALSE(menu().saveToSlot(3));
        EXPECT_EQ(menu().lastSaveProblem(), P::Busy);
        EXPECT_FALSE(menu().clearSlot(0));
        menu().saveSettings();
        EXPECT_EQ(menu().lastSettingsProblem(), P::Busy);
    }
    EXPECT_EQ(gamesBytes(), before);
    const std::string held = ": IAM\\GAMES: " + (dir.path() / "IAM" / "GAMES.lock").string() + " is held by another program";
    const std::vector<std::string> expected = {"SaveCurrentGameToSlot" + held, "ClearSaveSlot" + held,
                                               "SaveGamesDataBase" + held};
    EXPECT_EQ(session->errors(), expected);
    EXPECT_TRUE(menu().saveToSlot(3)) << "once it is free";
}

// Another program that keeps the lock far longer than a save takes (stopped in a debugger,
// hung on a slow disk) must not freeze the game, its window and its answer to a quit
// request, for long: with the game's own patience each change gives up and says the file is
// in use, the file as it was.
TEST_F(SaveSafety, ALockHeldByAnotherProgramIsToldPromptly) {
    const std::vector<std::uint8_t> before = gamesBytes();
    int held[2];
    int release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Held until the test closes its end of the pipe (or ends).
        ::close(release[1]);
        ::close(held[0]);
        const FileLock lock = FileLock::take(games());
        const char mark = lock.status() == FileLock::Status::Held ? 'h' : 'x';
        if (::write(held[1], &mark, 1) != 1) ::_exit(1);
        char end = 0;
        while (::read(release[0], &end, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    char mark = 0;
    ASSERT_EQ(::read(held[0], &mark, 1), 1);
    ASSERT_EQ(mark, 'h') << "the other program holds the lock";

    struct Change {
        const char* what;
        std::function<P()> run;
    };
    const std::vector<Change> changes = {
        {"a save", [&] { return menu().saveToSlot(3) ? P::None : menu().lastSaveProblem(); }},
        {"a delete", [&] { return menu().clearSlot(0) ? P::None : menu().lastSaveProblem(); }},
        {"the settings",
         [&] {
             menu().saveSettings();
             return menu().lastSettingsProblem();
         }},
    };
    session = create();  // the game's own patience
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(change.run(), P::Busy);
        // Generous: the wait is a fraction of a second, ten seconds was the fault.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    ::close(release[1]);
    ::close(held[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(gamesBytes(), before);
    EXPECT_TRUE(menu().saveToSlot(3)) << "once it is free";
}

// What stands where the saved-games file should be, and cannot be read: the list says why
// instead of showing no saved game, and so does every save. A file over the size bound
// lists its games, but a save of it says it is too large.
TEST_F(SaveSafety, AFileThatCannotBeReadIsNamedWithItsCause) {
    struct Case {
        const char* what;
        std::function<void()> make;
        P listed;  // None: the list reads
        P saved;
    };
    const fs::path iam = dir.path() / "IAM";
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(games()); }, P::NotAFile, P::NotAFile},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(games().c_str(), 0600), 0); }, P::NotAFile, P::NotAFile},
        {"a link loop", [&] { fs::create_symlink(games(), games()); }, P::BrokenLink, P::BrokenLink},
        {"a dangling link", [&] { fs::create_symlink(iam / "nowhere" / "GAMES", games()); }, P::BrokenLink,
         P::BrokenLink},
        {"over the size bound",
         [&] {
             dir.write("IAM/GAMES", std::string());
             fs::resize_file(games(), formats::kMaxSaveFileBytes + 1);
         },
         P::None, P::TooLarge},
        {"the saves folder removed", [&] { fs::remove_all(iam); }, P::FolderMissing, P::FolderMissing},
    };
    const std::vector<std::uint8_t> whole = gamesBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(iam);
        testkit::SyntheticInstall().writeTo(dir.path());
        fs::remove(games());
        c.make();
        Names n;
        EXPECT_EQ(menu().loadSlotNames(n), c.listed == P::None);
        EXPECT_EQ(menu().listProblem(), c.listed);
        EXPECT_FALSE(menu().saveToSlot(2));
        EXPECT_EQ(menu().lastSaveProblem(), c.saved);
    }
}

// A saved-games file whose status cannot be had once it is open (a failing disk) is told
// by the errno of the failure, as the list and every save tell a failed read, never as
// something that is not a file.
TEST_F(SaveSafety, AFailedStatusOfTheFileIsToldByItsErrno) {
    struct Restore {
        decltype(formats::detail::saveFileStat) saved = formats::detail::saveFileStat;
        ~Restore() { formats::detail::saveFileStat = saved; }
    } restore;
    static int failure = 0;
    formats::detail::saveFileStat = [](int, struct stat*) {
        errno = failure;
        return -1;
    };
    struct Case {
        int error;
        P told;
        const char* listed;
    };
    for (const Case& c : {Case{EIO, P::Unreadable, "The saved-games file cannot be read"},
                          Case{EOVERFLOW, P::Unreadable, "The saved-games file cannot be read"},
                          Case{EACCES, P::NoAccess, "The saved-games file cannot be read: access is denied"}}) {
        SCOPED_TRACE(c.error);
        failure = c.error;
        Names n;
        EXPECT_FALSE(menu().loadSlotNames(n));
        EXPECT_EQ(menu().listProblem(), c.told);
        EXPECT_EQ(StartMenu::failureText(StartMenu::kNoListText, menu().listProblem()), c.listed);
        EXPECT_FALSE(menu().saveToSlot(2));
        EXPECT_EQ(menu().lastSaveProblem(), c.told);
    }
}

// A file the player may not read: the list and the save say so. The superuser reads it.
TEST_F(SaveSafety, AFileThatMayNotBeReadIsNamedSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file: CI runs this case again as an unprivileged user";
    ASSERT_EQ(::chmod(games().c_str(), 0), 0);
    Names n;
    EXPECT_FALSE(menu().loadSlotNames(n));
    EXPECT_EQ(menu().listProblem(), P::NoAccess);
    EXPECT_FALSE(menu().saveToSlot(2));
    EXPECT_EQ(menu().lastSaveProblem(), P::NoAccess);
    ::chmod(games().c_str(), 0644);
}

// The settings save says why it did not save everything: the disk, engine.ini that could
// not be read (left as it is), a saved-games file that cannot be read.
TEST_F(SaveSafety, ASettingsSaveSaysWhyItFailed) {
    menu().saveSettings();
    EXPECT_EQ(menu().lastSettingsProblem(), P::None);
    {
        const testkit::FailingWrites fullDisk;
        menu().saveSettings();
        EXPECT_EQ(menu().lastSettingsProblem(), P::DiskFull);
    }
    const fs::path ini = prefs.path() / "engine.ini";
    fs::remove(ini);
    fs::create_directory(ini);
    session->loadSettings();
    menu().saveSettings();
    EXPECT_EQ(menu().lastSettingsProblem(), P::SettingsUnreadable);
    EXPECT_TRUE(fs::is_directory(ini));
    fs::remove(ini);
    session->loadSettings();
    fs::remove(games());
    fs::create_directory(games());
    menu().saveSettings();
    EXPECT_EQ(menu().lastSettingsProblem(), P::NotAFile);
}

// engine.ini read at the start, then something that cannot be read in its place when the
// settings are saved: it stays as it is, and the player is told it cannot be read, never the
// disk or the folder that the errno some earlier call left behind would name.
TEST_F(SaveSafety, AnEngineIniThatCannotBeReadAtTheSaveIsNamedSoWhateverErrnoWasLeft) {
    constexpr int kOptionsScreen = 35;
    constexpr std::uint32_t kOptionsSave = 0x492AB0;  // the save-changes list's save entry
    const fs::path ini = prefs.path() / "engine.ini";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool (*stands)(const fs::path&);
    };
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directory(ini); }, [](const fs::path& p) { return fs::is_directory(p); }},
        // Opened without waiting: a pipe with no writer must not hold the save up.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, [](const fs::path& p) { return fs::is_fifo(p); }},
    };
    for (const Case& c : cases) {
        for (const int left : {0, ENOENT, ENOSPC, EROFS, EACCES}) {
            SCOPED_TRACE(std::string(c.what) + ", errno " + std::to_string(left) + " left before the save");
            fs::remove_all(ini);
            session->engineSettings.msaa = 4;
            menu().saveSettings();
            ASSERT_EQ(menu().lastSettingsProblem(), P::None);
            session->loadSettings();
            ASSERT_EQ(session->engineSettingsUnread, "") << "read at the start";
            fs::remove(ini);
            c.make();
            // Saved as the options screen's save entry saves, which says on its page why not.
            ui::Instance page;
            page.slotCode = kOptionsScreen;
            errno = left;
            session->interfaceScreens->system.call(kOptionsSave, page, 0);
            EXPECT_EQ(menu().lastSettingsProblem(), P::SettingsUnreadable);
            EXPECT_EQ(session->interfaceScreens->options->message, "Not saved: engine.ini cannot be read");
            EXPECT_TRUE(c.stands(ini)) << "left as it is";
            const auto errors = session->errors();
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back(), "Engine settings: cannot read " + ini.string() + "; not replaced");
        }
    }
}

// A settings save that fails on both files tells the first cause, engine.ini's, whatever
// the saved-games file's; the saved-games file's own is told when engine.ini saves.
TEST_F(SaveSafety, ASettingsSaveFailingOnBothFilesTellsTheFirstCause) {
    const fs::path ini = prefs.path() / "engine.ini";
    session->saveLockPatience = std::chrono::milliseconds(50);
    enum class Ini { Saves, Folder, UnreadAtTheStart, DiskFull };
    enum class Games { Folder, Held, DiskFull };
    struct Case {
        const char* what;
        Ini ini;
        Games games;
        P told;
    };
    const std::vector<Case> cases = {
        {"engine.ini a folder, the saved-games file a folder", Ini::Folder, Games::Folder, P::SettingsUnreadable},
        {"engine.ini a folder, the saved-games file held", Ini::Folder, Games::Held, P::SettingsUnreadable},
        {"engine.ini a folder, the disk full", Ini::Folder, Games::DiskFull, P::SettingsUnreadable},
        {"engine.ini unread at the start, the saved-games file a folder", Ini::UnreadAtTheStart, Games::Folder,
         P::SettingsUnreadable},
        {"engine.ini unread at the start, the saved-games file held", Ini::UnreadAtTheStart, Games::Held,
         P::SettingsUnreadable},
        {"the disk full for both", Ini::DiskFull, Games::DiskFull, P::DiskFull},
        {"the disk full for engine.ini, the saved-games file a folder", Ini::DiskFull, Games::Folder, P::DiskFull},
        {"the disk full for engine.ini, the saved-games file held", Ini::DiskFull, Games::Held, P::DiskFull},
        {"engine.ini saves, the saved-games file a folder", Ini::Saves, Games::Folder, P::NotAFile},
        {"engine.ini saves, the saved-games file held", Ini::Saves, Games::Held, P::Busy},
    };
    const std::vector<std::uint8_t> whole = gamesBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(ini);
        fs::remove_all(games());
        dir.write("IAM/GAMES", whole);
        if (c.ini == Ini::UnreadAtTheStart) fs::create_directory(ini);
        session->loadSettings();
        if (c.ini == Ini::Folder) fs::create_directory(ini);
        if (c.games == Games::Folder) {
            fs::remove(games());
            fs::create_directory(games());
        }
        std::optional<FileLock> other;
        if (c.games == Games::Held) {
            other.emplace(FileLock::take(games()));
            ASSERT_EQ(other->status(), FileLock::Status::Held);
        }
        std::optional<testkit::FailingWrites> fullDisk;
        if (c.ini == Ini::DiskFull || c.games == Games::DiskFull) fullDisk.emplace();
        menu().saveSettings();
        EXPECT_EQ(menu().lastSettingsProblem(), c.told);
    }
}

TEST_F(SaveSafety, ASettingsSaveIntoAFolderThatMayNotBeWrittenSaysSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders: CI runs this case again as an unprivileged user";
    const std::vector<std::uint8_t> before = gamesBytes();
    fs::permissions(dir.path() / "IAM", fs::perms::owner_write, fs::perm_options::remove);
    menu().saveSettings();
    fs::permissions(dir.path() / "IAM", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(menu().lastSettingsProblem(), P::ReadOnly);
    EXPECT_EQ(gamesBytes(), before);
}

// A delete that could not be written says why, and the save stays listed.
TEST_F(SaveSafety, AFailedDeleteSaysWhy) {
    {
        const testkit::FailingWrites fullDisk;
        EXPECT_FALSE(menu().clearSlot(0));
        EXPECT_EQ(menu().lastSaveProblem(), P::DiskFull);
    }
    EXPECT_EQ(names()[0], testkit::synthetic::kSavedName);
    EXPECT_TRUE(menu().clearSlot(0));
    EXPECT_EQ(names()[0], "");
}

// engine.ini from which nothing can be read (noise, the file in another encoding) loads as
// the defaults, which the log says, and is kept aside before the next settings save
// replaces it; a second save keeps nothing more.
TEST_F(SaveSafety, AnEngineIniThatIsNoSettingsFileIsKeptAsideBeforeItIsReplaced) {
    const fs::path ini = prefs.path() / "engine.ini";
    std::string utf16;
    for (const char c : std::string("widescreen = on\ngame_dir = /games/velmora\n")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        std::string text;
    };
    for (const Case& c : {Case{"noise", std::string("\x13\x9c\xff\x02 zz\x80\n\x01\x02", 11)}, Case{"UTF-16", utf16}}) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : entries(prefs.path())) fs::remove(prefs.path() / name);
        prefs.write("engine.ini", c.text);
        session->errorList.clear();
        session->loadSettings();
        EXPECT_EQ(session->engineSettings, EngineSettings());
        EXPECT_EQ(session->errors(), std::vector<std::string>{"Engine settings: nothing could be read from " + ini.string() +
                                                              "; the defaults are used"});
        session->engineSettings.msaa = 4;
        menu().saveSettings();
        menu().saveSettings();
        EXPECT_EQ(menu().lastSettingsProblem(), P::None);
        EXPECT_EQ(testkit::readFileBytes(prefs.path() / "engine.ini.damaged"),
                  std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        EXPECT_EQ(loadEngineSettings(ini).value().msaa, 4);
        EXPECT_EQ(entries(prefs.path()), (std::vector<std::string>{"engine.ini", "engine.ini.damaged"}));
        const auto errors = session->errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[1], "Engine settings: nothing could be read from " + ini.string() + "; kept as " +
                                 (prefs.path() / "engine.ini.damaged").string());
    }
}

}  // namespace
}  // namespace velmora::game
