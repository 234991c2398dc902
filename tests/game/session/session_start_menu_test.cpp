#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_lock.h"
#include "core/file_replace.h"
#include "formats/save_games.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "game/ui/ui_draw.h"
#include "tests/game/session/started_session.h"
#include "tests/support/failing_writes.h"
#include "tests/support/synthetic_install.h"

namespace velmora::game {
namespace {

namespace fs = std::filesystem;
using testing::SessionOnInstall;
using Names = std::array<std::string, 256>;

// The game opened at its title: no scenario, the start menu open over nothing.
class TitleMenu : public ::testing::Test {
protected:
    SessionOnInstall game;

    void SetUp() override {
        game.s().saveFileWritable = true;
        game.s().settingsWritable = true;
        game.s().startAtMenu();
    }
    StartMenu& menu() { return *game.s().interfaceScreens->startMenu; }
    I2dScreens::Instance* instance(int slot) {
        for (I2dScreens::Instance& i : game.s().interfaceScreens->instances) {
            if (i.slotCode == slot) return &i;
        }
        return nullptr;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) game.s().frame(1.0f);
    }
    std::vector<std::uint8_t> games() const { return testkit::readFileBytes(game.path("IAM/GAMES")); }
    void startNewGame() {
        I2dScreens::Instance& title = *instance(29);
        game.s().interfaceScreens->system.switchClass(title, menu().ids.newGamePage);
        menu().typedName = "Ana";
        menu().cursor = 3;
        menu().createNewSave(title);
        steps(3);
    }
    // The save screen on its list, the cursor on the new-save row.
    I2dScreens::Instance* openSaveList() {
        game.s().interfaceScreens->open(30, -1, -1);
        I2dScreens::Instance* save = instance(30);
        if (save == nullptr) return nullptr;
        game.s().interfaceScreens->system.switchClass(*save, menu().ids.savesPage);
        menu().selectedRow = menu().rowCount;
        return save;
    }
    bool messageShown() {
        const ui::Element& line = game.s().interfaceScreens->system.elements[static_cast<std::size_t>(menu().ids.messageLine)];
        return (line.styleFlags & ui::kStyleHidden) == 0;
    }
    // The text the message line is drawn with.
    std::string drawnMessage(const I2dScreens::Instance& screen) {
        ui::UiDrawEnv env;
        ui::UiHookState state;
        game.s().fillStartMenuHooks(screen, game.s().textObject("Menu"), env, state);
        return ui::uiElementText(ui::elementView(game.s().interfaceScreens->system, menu().ids.messageLine), env.text);
    }
};

TEST_F(TitleMenu, OpensWithNoScenarioAndStartsTheNewGameItConfirms) {
    ASSERT_NE(instance(29), nullptr);
    EXPECT_TRUE(game.s().titleMenuOpen);
    steps(3);
    EXPECT_EQ(game.player(), nullptr) << "nothing plays behind the title";
    const std::vector<std::uint8_t> before = games();

    I2dScreens::Instance& title = *instance(29);
    game.s().interfaceScreens->system.switchClass(title, menu().ids.newGamePage);
    menu().typedName = "Ana";
    menu().cursor = 3;
    menu().createNewSave(title);
    steps(2);
    EXPECT_EQ(instance(29), nullptr);
    EXPECT_EQ(game.s().newGamesStarted, 1u);
    ASSERT_NE(game.player(), nullptr) << "the new game stands in the hall";
    EXPECT_EQ(game.s().gameName, "Ana");
    EXPECT_EQ(games(), before) << "a new game writes no save";
}

// The options companion opens beside the menu and slides off to the right; choosing the
// menu's options page slides it home. The slides run on the steps: a run that draws only
// now and then (a batch run draws its last step only) finds them where the time has brought
// them, and drawing the same moment twice moves nothing.
TEST_F(TitleMenu, TheOptionsPageSlidesWithTheStepsWhetherDrawnOrNot) {
    ui::System& system = game.s().interfaceScreens->system;
    ASSERT_GE(menu().ids.optionsRootPage, 0);
    const ui::Class& options = system.classes[static_cast<std::size_t>(menu().ids.optionsRootPage)];
    ASSERT_NE(instance(35), nullptr);
    const auto running = [&] { return (options.renderFlags & ui::kTweenRunning) != 0; };
    // The page's place after each of `n` steps, each drawn or not.
    const auto slide = [&](int n, bool drawn) {
        std::vector<int> seen;
        for (int i = 0; i < n; ++i) {
            steps(1);
            if (drawn) game.s().buildUiFrame();
            seen.push_back(options.pageX);
        }
        return seen;
    };

    // Nothing drawn: out of sight within the 15 ticks of its slide, and it stays there.
    std::vector<int> seen = slide(20, false);
    EXPECT_EQ(seen[1], 42) << "one tick of fifteen, from home to 640";
    EXPECT_EQ(seen[15], 640);
    EXPECT_EQ(seen.back(), 640);
    EXPECT_FALSE(running());

    // Each step drawn: home with the options page, as fast.
    system.switchClass(*instance(29), menu().ids.optionsPage);
    seen = slide(20, true);
    EXPECT_EQ(seen[1], 598);
    EXPECT_EQ(seen[15], 0);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_FALSE(running());

    // Two frames of one moment show it at one place.
    system.startDirectionalSlide(menu().ids.optionsRootPage, 3, 15, 0x40010000);
    steps(3);
    const int x = options.pageX;
    ASSERT_TRUE(running());
    game.s().buildUiFrame();
    game.s().buildUiFrame();
    EXPECT_EQ(options.pageX, x);
}

TEST_F(TitleMenu, ALoadChosenOnTheMenuLoadsThatSlot) {
    // At the program's start, and at the title the idle time brings back: the scenario start
    // that the idle skips would have kept a script remembered and so held the load back.
    for (const bool afterIdle : {false, true}) {
        SCOPED_TRACE(afterIdle ? "after the idle" : "at the start");
        if (afterIdle) {
            const std::uint32_t closed = game.s().interfaceScreens->lastClosed.count;
            for (int i = 0; i < 100 && game.s().interfaceScreens->lastClosed.count == closed; ++i) {
                game.s().updateStartMenuIdle(30.0f);
            }
            ASSERT_NE(game.s().interfaceScreens->lastClosed.count, closed) << "the idle fired";
            EXPECT_EQ(game.player(), nullptr);
            steps(3);
            EXPECT_EQ(game.player(), nullptr) << "nothing plays behind the title";
        }
        ASSERT_NE(instance(29), nullptr);
        I2dScreens::Instance& title = *instance(29);
        game.s().interfaceScreens->system.switchClass(title, menu().ids.savesPage);
        ASSERT_EQ(menu().selectedName, testkit::synthetic::kSavedName);
        menu().selectedRow = 0;
        menu().loadSelectedSave(title);
        steps(2);
        EXPECT_EQ(game.s().newGamesStarted, 0u);
        ASSERT_NE(game.player(), nullptr);
        EXPECT_EQ(game.s().gameName, testkit::synthetic::kSavedName);
        if (!afterIdle) {
            // Back to the title through the menu opened over the game, on its main page.
            ASSERT_TRUE(game.s().interfaceScreens->open(29, -1, -1));
        }
    }
}


// A new game asks for a saved-games file where there is none. Another program holding the
// file's lock meanwhile (it is making or changing the file) keeps the new game from starting,
// and the page says the file is in use, as a save, a delete and the settings say it; nothing
// is made. Once the lock is free the new game starts.
TEST_F(TitleMenu, ANewGameWhileAnotherProgramHoldsTheFileSaysItIsInUse) {
    game.remove("IAM/GAMES");
    game.s().saveLockPatience = std::chrono::milliseconds(50);
    I2dScreens::Instance& title = *instance(29);
    {
        const FileLock other = FileLock::take(game.path("IAM/GAMES"));
        ASSERT_EQ(other.status(), FileLock::Status::Held);
        game.s().interfaceScreens->system.switchClass(title, menu().ids.newGamePage);
        menu().typedName = "Ana";
        menu().cursor = 3;
        menu().createNewSave(title);
        steps(2);
        ASSERT_EQ(instance(29), &title) << "still at the title";
        EXPECT_EQ(game.s().newGamesStarted, 0u);
        EXPECT_EQ(game.player(), nullptr);
        EXPECT_EQ(game.s().menuHost->lastSaveProblem(), SaveProblem::Busy);
        EXPECT_TRUE(messageShown());
        EXPECT_EQ(drawnMessage(title), "No saved-games file could be made: the saved-games file is in use");
        EXPECT_EQ(game.s().errors(), std::vector<std::string>{"WriteSaveGameData: IAM\\GAMES: " +
                                                              game.path("IAM/GAMES.lock").string() +
                                                              " is held by another program"});
        EXPECT_FALSE(fs::exists(game.path("IAM/GAMES")));
    }
    menu().createNewSave(title);
    steps(2);
    EXPECT_EQ(game.s().newGamesStarted, 1u);
    EXPECT_EQ(games().size(), formats::kSaveFileSize);
}

// A save that cannot be written reports it: the ring stays, the screen stays open with
// its message line saying what failed, and the file is untouched.
TEST_F(TitleMenu, AFailedSaveChargesNoRingKeepsTheFileAndSaysWhy) {
    startNewGame();
    ASSERT_NE(game.player(), nullptr);
    game.s().menuHost->setCharacterStat(5, 2);
    const int rings = game.s().menuHost->characterStat(5);
    const std::vector<std::uint8_t> before = games();

    const testkit::FailingWrites fullDisk;
    I2dScreens::Instance* save = openSaveList();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(drawnMessage(*save), "No more saves available, you must delete a game") << "the line's own text";
    menu().saveToSelected(*save);
    EXPECT_EQ(save->state, ui::kInstanceActive);
    EXPECT_EQ(game.s().menuHost->characterStat(5), rings);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(drawnMessage(*save), "The game was not saved: the disk is full");
    EXPECT_EQ(games(), before);
    EXPECT_FALSE(game.s().errors().empty());
}

// A saved-games file cut short is named damaged on the save list; the save rebuilds it, and
// the damaged bytes stay beside it.
TEST_F(TitleMenu, ADamagedFileIsNamedAndTheSaveRebuildsIt) {
    startNewGame();
    ASSERT_NE(game.player(), nullptr);
    game.s().menuHost->setCharacterStat(5, 2);
    std::vector<std::uint8_t> damaged = games();
    damaged.resize(5000);
    game.replace("IAM/GAMES", damaged);
    I2dScreens::Instance* save = openSaveList();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(messageShown());
    EXPECT_EQ(drawnMessage(*save), "The saved-games file is damaged, saving will repair it");
    menu().saveToSelected(*save);
    EXPECT_EQ(save->state, ui::kInstanceClosing) << "saved";
    EXPECT_EQ(game.s().menuHost->characterStat(5), 1);
    EXPECT_EQ(testkit::readFileBytes(game.path("IAM/GAMES.damaged")), damaged);
    EXPECT_EQ(games().size(), formats::kSaveFileSize);
    Names names;
    ASSERT_TRUE(game.s().menuHost->loadSlotNames(names));
    EXPECT_EQ(names[1], "Ana") << "the first slot the list found free";
    EXPECT_EQ(names[0], "") << "the save the cut ran through stays only in the damaged file";
}

// A save chosen at the title that cannot be read brings the title back on its load list,
// which says so; nothing is lost and nothing plays. A closing that asks for no save at all
// brings back the title as it was.
TEST_F(TitleMenu, AnUnreadSaveBringsBackTheTitleSayingSo) {
    enum class Ask { Menu, SlotOption, NoSlot };
    struct Case {
        const char* what;
        Ask ask;
        int slot;
        bool message;
    };
    for (const Case& c : {Case{"a cut save picked on the list", Ask::Menu, 1, true},
                          Case{"an empty slot asked for by the option", Ask::SlotOption, 9, true},
                          Case{"a slot out of the file", Ask::SlotOption, 256, true},
                          Case{"the menu closed without a slot", Ask::NoSlot, -1, false}}) {
        SCOPED_TRACE(c.what);
        // Slot 1 is listed but cut inside its record.
        std::vector<std::uint8_t> file = games();
        if (file.size() < formats::kSaveFileSize) file.resize(formats::kSaveFileSize);
        const std::string name = "Broken";
        std::copy(name.begin(), name.end() + 1, file.begin() + static_cast<std::ptrdiff_t>(formats::saveSlotOffset(1)));
        file.resize(formats::saveSlotOffset(1) + 100);
        game.replace("IAM/GAMES", file);
        game.s().errorList.clear();
        ASSERT_NE(instance(29), nullptr);
        I2dScreens::Instance& title = *instance(29);
        if (c.ask == Ask::Menu) {
            game.s().interfaceScreens->system.switchClass(title, menu().ids.savesPage);
            ASSERT_EQ(menu().selectedName, testkit::synthetic::kSavedName);
            menu().savesListInput((title.input = ui::kInputRight, title));
            ASSERT_EQ(menu().selectedName, "Broken");
            menu().selectedRow = 0;
            menu().loadSelectedSave(title);
        } else {
            // As the program's option does it: the menu is closed, then the slot asked for.
            ASSERT_TRUE(game.s().interfaceScreens->closeStartMenu());
            if (c.slot >= 0) game.s().menuHost->setPendingScenarioId(c.slot);
        }
        steps(3);
        EXPECT_EQ(game.player(), nullptr);
        EXPECT_FALSE(game.s().sceneLoaded());
        I2dScreens::Instance* back = instance(29);
        ASSERT_NE(back, nullptr) << "the title is back";
        EXPECT_TRUE(game.s().titleMenuOpen);
        EXPECT_EQ(testkit::readFileBytes(game.path("IAM/GAMES")), file) << "nothing is lost";
        if (c.message) {
            EXPECT_EQ(back->currentClass, menu().ids.savesPage);
            EXPECT_TRUE(messageShown());
            EXPECT_EQ(drawnMessage(*back), "This save could not be read");
            EXPECT_FALSE(game.s().errors().empty());
        } else {
            EXPECT_EQ(back->currentClass, menu().ids.mainPage);
        }
    }
    // The title that came back still loads a save that can be read.
    I2dScreens::Instance& back = *instance(29);
    game.s().interfaceScreens->system.switchClass(back, menu().ids.savesPage);
    ASSERT_EQ(menu().selectedName, testkit::synthetic::kSavedName);
    menu().selectedRow = 0;
    menu().loadSelectedSave(back);
    steps(2);
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(instance(29), nullptr);
    EXPECT_EQ(game.s().gameName, testkit::synthetic::kSavedName);
}

TEST_F(TitleMenu, ANewGameWhoseFileCannotBeMadeDoesNotStart) {
    fs::remove(game.path("IAM/GAMES"));
    fs::create_directories(game.path("IAM/GAMES/inside"));  // a folder where the file would go
    I2dScreens::Instance& title = *instance(29);
    game.s().interfaceScreens->system.switchClass(title, menu().ids.newGamePage);
    menu().typedName = "Ana";
    menu().cursor = 3;
    menu().createNewSave(title);
    steps(2);
    EXPECT_NE(instance(29), nullptr) << "still at the title";
    EXPECT_EQ(game.s().newGamesStarted, 0u);
    EXPECT_EQ(game.player(), nullptr);
}

TEST_F(TitleMenu, WritingASlotDropsItsKeptThumbnail) {
    startNewGame();
    const auto old = game.s().screenImage(512 + 0);
    ASSERT_NE(old, nullptr);
    game.s().thumbnail.fill(0xFF);
    ASSERT_TRUE(game.s().menuHost->saveToSlot(0));
    const auto fresh = game.s().screenImage(512 + 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->pixels[0] & 0xFFFFFFu, 0xFFFFFFu) << "the new game's picture";
}

// The save list's row callable and the list text are made for any row the draw asks for.
TEST_F(TitleMenu, HookStateAnswersEveryListRowAndDrawsNamesPlain) {
    I2dScreens::Instance& title = *instance(29);
    game.s().interfaceScreens->system.switchClass(title, menu().ids.savesPage);
    ui::UiDrawEnv env;
    ui::UiHookState state;
    const ui::TextObject* texts = game.s().textObject("Menu");
    game.s().fillStartMenuHooks(title, texts, env, state);
    ASSERT_TRUE(state.slotName);
    for (int row = -1; row <= 257; ++row) (void)state.slotName(row);
    const std::string header = state.slotName(-1);
    const std::string saved = testkit::synthetic::kSavedName;
    ASSERT_GE(header.size(), saved.size());
    EXPECT_EQ(header.substr(header.size() - saved.size()), saved) << "the header names the player";
    EXPECT_NE(state.slotName(1), "") << "the player's second save";
    EXPECT_EQ(state.slotName(3), "") << "past the player's saves";
    EXPECT_EQ(state.thumbnailIndex, 0) << "the header row shows no picture";
    menu().selectedRow = 0;
    game.s().fillStartMenuHooks(title, texts, env, state);
    EXPECT_EQ(state.thumbnailIndex, 512 + testkit::synthetic::kSavedSlot);
    ASSERT_EQ(env.text.formatters.count(ui::kSaveSlotTextRoutine), 1u);

    ui::UiElementView view;
    view.textRoutine = ui::kSaveSlotTextRoutine;
    EXPECT_NE(ui::buildUiElementRenderParams(view, nullptr, env.text).flags & kTextPlain, 0u);
}

// A saved-games file with all 256 slots used: the new-game page takes no name and says so.
TEST_F(TitleMenu, AFullFileOffersNoNewGame) {
    std::vector<std::uint8_t> full = games();
    for (std::size_t slot = 0; slot < 256; ++slot) {
        const std::size_t at = formats::saveSlotOffset(slot);
        const std::string name = "P" + std::to_string(slot % 7);
        std::fill_n(full.begin() + static_cast<std::ptrdiff_t>(at), 32, std::uint8_t{0});
        std::copy(name.begin(), name.end(), full.begin() + static_cast<std::ptrdiff_t>(at));
    }
    game.replace("IAM/GAMES", full);
    I2dScreens::Instance& title = *instance(29);
    ui::System& system = game.s().interfaceScreens->system;
    system.switchClass(title, menu().ids.newGamePage);
    EXPECT_TRUE(menu().fileFull());
    EXPECT_EQ(menu().currentWidget(title.currentClass), menu().ids.newGameButtons);
    EXPECT_EQ(system.elements[static_cast<std::size_t>(menu().ids.messageLine)].styleFlags & ui::kStyleHidden, 0u);
    menu().typedName = "Ana";
    menu().cursor = 3;
    menu().createNewSave(title);
    steps(2);
    EXPECT_NE(instance(29), nullptr) << "no slot is free: nothing starts";
    system.switchClass(title, menu().ids.savesPage);
    EXPECT_EQ(menu().nameCount, 7);
    EXPECT_EQ(menu().rowCount, 37);
    EXPECT_EQ(menu().uniqueName(6), "P6");
}

}  // namespace
}  // namespace velmora::game
