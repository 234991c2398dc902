/*
 * Exercises MenuHost over the synthetic installation through the Host interfaces of the start,
 * options and pause menus. It covers saving and loading the settings kept in the IAM\GAMES header
 * and in engine.ini, and the errors each failure adds to the session log. It also checks how
 * settings are copied into game systems, plus the display, key-capture, typed-character, timer and
 * pause operations. Each test gets a fresh session from MenuHostFixture with both files writable.
 * create() builds a further session over the same folders, which is how a reload by the next
 * session is checked.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/save_games.h"
#include "game/combat/duel.h"
#include "game/combat/shooter.h"
#include "game/crowd/passer_system.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "tests/game/session/menu_host_fixture.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

namespace fs = std::filesystem;

using MenuHostTest = MenuHostFixture;

TEST_F(MenuHostTest, SettingsChangedSavedAndLoadedByTheNextSession) {
    session->loadSettings();
    EXPECT_TRUE(session->errors().empty());
    // settings() and engineSettings() hand out the session's own objects, so edits made through
    // the menu change the session directly.
    GameSettings& s = menu().settings();
    EXPECT_EQ(&s, &session->settings);
    s.viewDistance = 180;
    s.soundLevel2 = 40;
    s.gameOptionRow16 = 2;
    s.controlOptionRow23 = 33;
    s.joystickBindings[5] = 77;
    s.displayWidth = 1024;
    s.displayHeight = 768;
    EngineSettings& e = menu().engineSettings();
    EXPECT_EQ(&e, &session->engineSettings);
    e.widescreen = true;
    e.msaa = 4;
    e.film_grain = 2;
    // settingsChanged applies the values, then saveSettings writes the header and engine.ini. The
    // next session must read back equal header bytes, the engine settings, the mouse sensitivity
    // taken from control row 23, and the display size.
    menu().settingsChanged();
    menu().saveSettings();
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(fs::exists(prefs.path() / "engine.ini"));

    auto next = create();
    next->loadSettings();
    EXPECT_TRUE(next->errors().empty());
    EXPECT_EQ(next->settings.toHeader(), session->settings.toHeader());
    EXPECT_EQ(next->settings.viewDistance, 180u);
    EXPECT_EQ(next->settings.joystickBindings[5], 77);
    EXPECT_EQ(next->engineSettings, session->engineSettings);
    EXPECT_EQ(next->updater.controller.mouseSensitivityX, 33);
    EXPECT_EQ(next->displaySize(), std::make_pair(std::uint16_t{1024}, std::uint16_t{768}));
}

TEST_F(MenuHostTest, SavingTheSettingsRewritesOnlyTheHeader) {
    const std::vector<std::uint8_t> before = gamesBytes();
    session->loadSettings();
    session->settings.viewDistance = 3;
    menu().saveSettings();
    const std::vector<std::uint8_t> after = gamesBytes();
    ASSERT_EQ(after.size(), before.size());
    const std::vector<std::uint8_t> header = session->settings.toHeader();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), after.begin()));
    // The header is the first 3496 bytes. Saving replaces those, leaves every byte after them as
    // it was, and keeps the file's size.
    EXPECT_TRUE(std::equal(before.begin() + 3496, before.end(), after.begin() + 3496));
    EXPECT_NE(before, after);
}

TEST_F(MenuHostTest, WithoutAFileTheDefaultsLoadAndTheNextSaveMakesAWholeFile) {
    // With no file, loadSettings keeps both sets of defaults and logs nothing. The next save then
    // writes the whole file: the default header followed by zeros, 8402344 bytes in all.
    fs::remove(games());
    session->loadSettings();
    EXPECT_EQ(session->settings, GameSettings());
    EXPECT_EQ(session->engineSettings, EngineSettings());
    EXPECT_TRUE(session->errors().empty());
    menu().saveSettings();
    const std::vector<std::uint8_t> file = gamesBytes();
    ASSERT_EQ(file.size(), std::size_t{8402344});
    const std::vector<std::uint8_t> header = GameSettings().toHeader();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    EXPECT_TRUE(std::all_of(file.begin() + 3496, file.end(), [](std::uint8_t b) { return b == 0; }));
}

// A header the settings cannot be taken from leaves the defaults, and the log says why; a
// file that is simply not there is no error.
TEST_F(MenuHostTest, HeadersThatCannotBeUsedLeaveTheDefaultsAndSayWhy) {
    // Each bad copy changes one thing: the first signature byte, or byte 10, which the header's
    // version check reads.
    std::vector<std::uint8_t> file = gamesBytes();
    testkit::TempDir other;
    std::vector<std::uint8_t> foreign = file;
    foreign[0] = 'X';
    std::vector<std::uint8_t> unknownVersion = file;
    unknownVersion[10] = 7;
    struct Case {
        const char* what;
        fs::path path;
        std::string error;  // empty: none
    };
    const fs::path folder = other.makeDir("folder");
    // A file one byte short of the header cannot be read, and neither can a folder; both name the
    // path in the error.
    const std::vector<Case> cases = {
        {"short", other.write("short", std::vector<std::uint8_t>(file.begin(), file.begin() + 3495)),
         "Settings: IAM\\GAMES: cannot read the header of " + (other.path() / "short").string() + "; the defaults are used"},
        {"foreign", other.write("foreign", foreign),
         "Settings: IAM\\GAMES lacks the VLM_SAVE signature; the defaults are used"},
        {"unknown version", other.write("version", unknownVersion),
         "Settings: unknown IAM\\GAMES header version; the defaults are used"},
        {"folder", folder,
         "Settings: IAM\\GAMES: cannot read the header of " + folder.string() + "; the defaults are used"},
        {"missing", other.path() / "missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty log and a changed view distance, so the reset to defaults
        // can be seen.
        session->errorList.clear();
        session->saveFileOverride = c.path;
        session->settings.viewDistance = 1;
        session->loadSettings();
        EXPECT_EQ(session->settings, GameSettings());
        EXPECT_EQ(session->errors(), c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        // settingsSource tells an unusable header (Unread) from a file that is not there
        // (Defaults).
        EXPECT_EQ(session->settingsSource, c.error.empty() ? GameSession::SettingsSource::Defaults
                                                           : GameSession::SettingsSource::Unread);
    }
}

TEST_F(MenuHostTest, NothingIsWrittenWhileTheSettingsAreNotWritable) {
    const std::vector<std::uint8_t> before = gamesBytes();
    // With settingsWritable off, saveSettings writes neither the header nor engine.ini.
    session->settingsWritable = false;
    session->settings.viewDistance = 5;
    menu().saveSettings();
    EXPECT_EQ(gamesBytes(), before);
    EXPECT_FALSE(fs::exists(prefs.path() / "engine.ini"));
}

TEST_F(MenuHostTest, EngineSettingsFailuresAreReportedAsTheyStand) {
    session->loadSettings();
    // No engine.ini path: only the header is written.
    session->engineSettingsPath.clear();
    session->settings.viewDistance = 6;
    menu().saveSettings();
    EXPECT_EQ(GameSettings::fromHeader(gamesBytes()).value().viewDistance, 6u);
    EXPECT_TRUE(session->errors().empty());

    // engine.ini below a file cannot be written; the header still is.
    const fs::path blocked = prefs.write("file", std::string("x")) / "engine.ini";
    session->engineSettingsPath = blocked;
    session->settings.viewDistance = 8;
    menu().saveSettings();
    EXPECT_EQ(GameSettings::fromHeader(gamesBytes()).value().viewDistance, 8u);
    auto errors = session->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Engine settings: cannot write " + blocked.string());

    // An engine.ini that exists but cannot be read keeps the defaults and says so.
    const fs::path unreadable = prefs.makeDir("engine-dir.ini");
    session->engineSettingsPath = unreadable;
    session->engineSettings.widescreen = true;
    session->loadSettings();
    EXPECT_EQ(session->engineSettings, EngineSettings());
    errors = session->errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Engine settings: cannot read " + unreadable.string());
}

// An engine.ini that could not be read may still hold the remembered installation folder
// and every setting: the session runs on the defaults, but the next settings save leaves
// the file as it stands and says why, while the saved-games header is still written.
TEST_F(MenuHostTest, AnEngineIniThatFailedToLoadIsNeverReplaced) {
    const fs::path ini = prefs.path() / "engine.ini";
    const std::string kept = "widescreen = on\ngame_dir = /games/velmora\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    // A file larger than kMaxEngineSettingsBytes is not read, and neither is a FIFO, which is not
    // a regular file. mkfifo must succeed for that case to test anything.
    const std::vector<Case> cases = {
        {"larger than the cap",
         [&] { prefs.write("engine.ini", kept + std::string(kMaxEngineSettingsBytes, '#')); },
         [&] { EXPECT_EQ(fs::file_size(ini), kept.size() + kMaxEngineSettingsBytes); }},
        {"not a regular file", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); },
         [&] { EXPECT_TRUE(fs::is_fifo(ini)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ini);
        c.make();
        // A fresh session per case, so no failure state carries over from the previous case.
        session = create();
        session->loadSettings();
        EXPECT_EQ(session->engineSettings, EngineSettings());
        session->engineSettings.msaa = 8;
        session->settings.viewDistance = 9;
        // The header is written on both saves, but engine.ini is left as it stands, and the two
        // saves add only one not-replaced entry after the load's read error.
        menu().saveSettings();
        menu().saveSettings();
        c.check();
        EXPECT_EQ(GameSettings::fromHeader(gamesBytes()).value().viewDistance, 9u);
        const std::string unread = "Engine settings: cannot read " + ini.string();
        EXPECT_EQ(session->errors(), (std::vector<std::string>{unread, unread + "; not replaced"}));
    }

    // Once the file reads again, the next load takes it and the save writes it.
    fs::remove(ini);
    prefs.write("engine.ini", kept);
    // A successful load clears the failed-read state, so the save that follows rewrites the file
    // and keeps game_dir.
    session->loadSettings();
    EXPECT_EQ(session->engineSettings.game_dir, "/games/velmora");
    session->engineSettings.msaa = 8;
    menu().saveSettings();
    EXPECT_EQ(loadEngineSettings(ini).value().msaa, 8);
    EXPECT_EQ(loadEngineSettings(ini).value().game_dir, "/games/velmora");
}

TEST_F(MenuHostTest, TheDecorSwitchIsTakenOnLoadOnlyAndNotFromAnOlderHeader) {
    std::vector<std::uint8_t> file = gamesBytes();
    // Setting byte 1445 to 1 turns hideHelperNodes on at load; a later settingsChanged leaves it
    // on even with graphicsDeviceNext set to 0.
    file[1445] = 1;
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", file);
    session->loadSettings();
    EXPECT_TRUE(session->graph.hideHelperNodes);
    session->settings.graphicsDeviceNext = 0;
    menu().settingsChanged();
    EXPECT_TRUE(session->graph.hideHelperNodes);

    // From the older header version the value is not taken: graphicsDeviceNext reads 0 and
    // hideHelperNodes stays off.
    file[8] = 0x00;  // version 0x10000
    session->saveFileOverride = other.write("OLD", file);
    session->loadSettings();
    EXPECT_EQ(session->settings.graphicsDeviceNext, 0);
    EXPECT_FALSE(session->graph.hideHelperNodes);
}

TEST_F(MenuHostTest, SettingsChangedCopiesTheSixSettingsWithTheirSigns) {
    // Duel and shooter are locals wired into the world so settingsChanged has systems to copy
    // into; the world pointers are cleared at the end, before the locals go out of scope.
    Duel duel;
    PasserSystem& passers = *session->crowd;
    Shooter shooter(session->persos, session->updater, session->tagCharacters, session->slots, session->navMap, passers,
                    session->sceneObjects);
    session->world.duel = &duel;
    session->world.shooter = &shooter;
    GameSettings& s = session->settings;
    // Signed values pass through unchanged: row 16 to the duel level, row 17 to the shooter
    // difficulty, display row 6 to crowdLevel, and rows 23 and 24 to the mouse sensitivities. Rows
    // 18 and 25 become flags, so 0 gives false, while 7 gives 1 and 5 gives true.
    s.gameOptionRow16 = -2;
    s.gameOptionRow18 = 0;
    s.gameOptionRow17 = 2;
    s.displayOptionRow6 = -1;
    s.controlOptionRow23 = 300;
    s.controlOptionRow24 = -4;
    s.controlOptionRow25 = 7;
    menu().settingsChanged();
    EXPECT_EQ(duel.level, -2);
    EXPECT_FALSE(duel.fightFlag);
    EXPECT_EQ(shooter.difficulty, 2u);
    EXPECT_EQ(session->crowdLevel, -1);
    EXPECT_EQ(session->updater.controller.mouseSensitivityX, 300);
    EXPECT_EQ(session->updater.controller.mouseSensitivityY, -4);
    EXPECT_EQ(session->updater.controller.invertY, 1);
    s.gameOptionRow18 = 5;
    s.controlOptionRow25 = 0;
    // applySettings copies the same values as settingsChanged: row 18 at 5 sets the fight flag,
    // and row 25 at 0 clears invertY.
    session->applySettings();
    EXPECT_TRUE(duel.fightFlag);
    EXPECT_EQ(session->updater.controller.invertY, 0);
    session->world.duel = nullptr;
    session->world.shooter = nullptr;
}

TEST_F(MenuHostTest, DisplayCallablesAndKeyCaptureAnswerNeutrallyWhenMissing) {
    OptionsScreen::Host& options = menu();
    // With no display callables set, the options host answers neutrally: no modes, an empty device
    // name, every MSAA count supported, and no captured key with the code set to 0.
    EXPECT_TRUE(options.displayModes().empty());
    options.applyDisplayMode(800, 600);
    EXPECT_EQ(options.graphicsDeviceName(), "");
    EXPECT_TRUE(options.msaaSupported(8));
    std::uint32_t button = 99;
    EXPECT_FALSE(options.firstPressedButton(1, button));
    EXPECT_EQ(button, 0u);

    std::vector<std::pair<int, int>> applied;
    session->displayControl.displayModes = [] {
        return std::vector<OptionsScreen::Host::DisplayMode>{{800, 600, 32}, {1920, 1080, 32}};
    };
    session->displayControl.applyDisplayMode = [&](int w, int h) { applied.emplace_back(w, h); };
    session->displayControl.graphicsDeviceName = [] { return std::string("Metal"); };
    session->displayControl.msaaSupported = [](int samples) { return samples <= 4; };
    // The hook answers only for device 4; any other device gets false.
    session->keyCaptureHook = [](int device, std::uint32_t& code) {
        if (device != 4) return false;
        code = 51;
        return true;
    };
    EXPECT_EQ(options.displayModes().size(), 2u);
    options.applyDisplayMode(1920, 1080);
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{1920, 1080}}));
    EXPECT_EQ(options.graphicsDeviceName(), "Metal");
    EXPECT_FALSE(options.msaaSupported(8));
    button = 7;
    // Device 1 gets false from the hook, and the code is zeroed again.
    EXPECT_FALSE(options.firstPressedButton(1, button));
    EXPECT_EQ(button, 0u);
    EXPECT_TRUE(options.firstPressedButton(4, button));
    EXPECT_EQ(button, 51u);
}

TEST_F(MenuHostTest, TypedCharactersOnlyWhileCaptureIsOn) {
    StartMenu::Host& start = menu();
    menu().typedChar = 'k';
    // consumeChar gives 0 until captureChars(true), which also drops any pending character. A
    // character is then taken once, and 0 follows.
    EXPECT_EQ(start.consumeChar(), 0);
    start.captureChars(true);
    EXPECT_EQ(menu().typedChar, 0);  // a character pending from before is dropped
    menu().typedChar = 'k';
    EXPECT_EQ(start.consumeChar(), 'k');
    EXPECT_EQ(start.consumeChar(), 0);
    menu().typedChar = static_cast<char>(0xE9);  // a Windows-1252 letter stays positive
    // 0xE9 comes back as 233, not as a negative char value.
    EXPECT_EQ(start.consumeChar(), 0xE9);
    start.quit();
    EXPECT_TRUE(menu().quitRequested);
}

TEST_F(MenuHostTest, PauseMenuOperations) {
    PauseMenu::Host& pause = menu();
    // applyInputBindings raises characterHost's ApplyInputBindings count by one, and
    // inputConfigIndex returns the index passed.
    const std::uint64_t counted = session->characterHost.callCounts["ApplyInputBindings"];
    pause.applyInputBindings(2);
    EXPECT_EQ(pause.inputConfigIndex(), 2);
    EXPECT_EQ(session->characterHost.callCounts["ApplyInputBindings"], counted + 1);
    pause.resetPlayerControl();  // no player: nothing to reset
    pause.setPlayerControlHidden(true);
    pause.sleep(500);
    // The cinematic scene is switched on the frame loop, where the session keeps it.
    pause.enableCinematicScene();
    EXPECT_EQ(session->loop->cinematicScene, 1);
    EXPECT_TRUE(session->unhandledHookCounts.empty());

    // resetInputRepeat zeroes pollCounter, and flushInputBuffers raises resetCounter by one.
    session->updater.pollCounter = 9;
    pause.resetInputRepeat();
    EXPECT_EQ(session->updater.pollCounter, 0);
    const std::int32_t resets = session->updater.resetCounter;
    pause.flushInputBuffers();
    EXPECT_EQ(session->updater.resetCounter, resets + 1);

    // The game time stands still between startTimer and stopTimer.
    World& w = session->world;
    w.clockNow = 1000;
    w.clockBase = 0;
    // startTimer holds elapsedTime at 1000 while clockNow moves to 5000. stopTimer resumes from
    // there, so one more second of clock gives 2000.
    pause.startTimer();
    EXPECT_EQ(w.elapsedTime(), 1000);
    w.clockNow = 5000;
    EXPECT_EQ(w.elapsedTime(), 1000);
    pause.stopTimer();
    EXPECT_EQ(w.elapsedTime(), 1000);
    w.clockNow = 6000;
    EXPECT_EQ(w.elapsedTime(), 2000);

    // The pending scenario id is stored as the loop engine's pendingSaveSlot.
    menu().setPendingScenarioId(17);
    EXPECT_EQ(session->loop->engine.pendingSaveSlot, 17);
    menu().setSound3dMode(false);
    EXPECT_FALSE(session->audio.soundDevice.mode3d());
    menu().setSound3dMode(true);
    EXPECT_TRUE(session->audio.soundDevice.mode3d());
}

TEST_F(MenuHostTest, SavingAGameClearsTheOptionsScreensUnsavedChangesWhateverTheOutcome) {
    // saveToSlot clears options.changed both when the save succeeds and when it fails. A save path
    // inside a folder that does not exist fails and logs one error.
    OptionsScreen& options = *session->interfaceScreens->options;
    options.changed = true;
    menu().saveToSlot(3);
    EXPECT_FALSE(options.changed);
    options.changed = true;
    session->saveFileOverride = dir.path() / "missing" / "GAMES";
    menu().saveToSlot(3);
    EXPECT_FALSE(options.changed);
    EXPECT_EQ(session->errors().size(), 1u);
}

}  // namespace
}  // namespace velmora::game
