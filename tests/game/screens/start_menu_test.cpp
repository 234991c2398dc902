/*
 * Tests the start menu's new-game, load, save, delete, quit and advice pages against a real
 * ui::System and a FakeHost. The host keeps the saved-games slot names in memory and logs the
 * calls that change the file or the game. The menu reads slots through the host and writes its
 * outcome into the result integer it is given, which starts at -1 so an untouched result stays
 * visible. Tests open the menu with a slot code (29 for new game and loading, 30 for saving) and
 * an argument. They move between pages with switchClass, call the menu's handlers directly or step
 * the engine with press and type, and check pages, flags, message text and logged calls.
 */
#include "game/screens/start_menu.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace velmora::game {
namespace {

// A saved-games file in memory, and a record of what the menu asked of the game.
class FakeHost : public StartMenu::Host {
public:
    // One name per slot; an empty string is a free slot, as findFreeSlot and the fills with ""
    // show.
    std::array<std::string, StartMenu::kSlotCount> names{};
    bool fileExists = true;
    bool createSucceeds = true;
    bool saveSucceeds = true;
    // Characters waiting to be read, handed out one per consumeChar.
    std::deque<int> typed;
    // Stat 5 holds the ring count that a paid save spends.
    int rings = 3;
    std::string gameName = "Kael";
    std::vector<std::string> calls;
    // The slot handed to setPendingScenarioId; -1 until a save is loaded.
    int pending = -1;
    // Reported by lastSaveProblem after a failed save, file creation or delete, and chooses the
    // wording of the message line.
    StartMenu::SaveProblem problem = StartMenu::SaveProblem::Other;
    bool damaged = false;
    bool settingsUnread = false;
    bool clearSucceeds = true;
    // Reported by listProblem only while fileExists is false.
    StartMenu::SaveProblem unlisted = StartMenu::SaveProblem::None;  // why the names could not be read

    bool loadSlotNames(std::array<std::string, StartMenu::kSlotCount>& out) override {
        // With no file the names come back all empty and the call reports failure.
        out = fileExists ? names : std::array<std::string, StartMenu::kSlotCount>{};
        return fileExists;
    }
    void loadSlotDetails(std::array<SaveSlotDetails, StartMenu::kSlotCount>& details) override {
        // Each slot's details carry its own index as the first field, 0 as the second and the
        // scene name "Hall"; the list-view test reads slot 4's line from them.
        for (std::size_t i = 0; i < details.size(); ++i) details[i] = SaveSlotDetails{static_cast<std::uint32_t>(i), 0, "Hall"};
    }
    bool clearSlot(int slot) override {
        calls.push_back("clearSlot " + std::to_string(slot));
        // A failed clear keeps the name, so the reloaded list still shows the save.
        if (!clearSucceeds) return false;
        if (slot >= 0 && slot < StartMenu::kSlotCount) names[static_cast<std::size_t>(slot)].clear();
        return true;
    }
    void clearSlotsByName(const std::string& name) override { calls.push_back("clearSlotsByName " + name); }
    void setNewGameName(const std::string& name) override { calls.push_back("setNewGameName " + name); }
    bool createSaveFile() override {
        calls.push_back("createSaveFile");
        return createSucceeds;
    }
    void setPendingScenarioId(int slot) override { pending = slot; }
    void captureChars(bool on) override { calls.push_back(on ? "capture on" : "capture off"); }
    int consumeChar() override {
        // 0 stands for nothing typed.
        if (typed.empty()) return 0;
        const int c = typed.front();
        typed.pop_front();
        return c;
    }
    void quit() override { calls.push_back("quit"); }
    // Only stat 5 is stored; every other stat reads 0 and writes to them are dropped.
    int characterStat(int stat) override { return stat == 5 ? rings : 0; }
    void setCharacterStat(int stat, int value) override {
        if (stat == 5) rings = value;
    }
    std::string saveName() override { return gameName; }
    bool saveToSlot(int slot) override {
        calls.push_back("saveToSlot " + std::to_string(slot));
        return saveSucceeds;
    }
    StartMenu::SaveProblem lastSaveProblem() override { return problem; }
    bool saveFileDamaged() override { return damaged; }
    bool savedSettingsUnread() override { return settingsUnread; }
    StartMenu::SaveProblem listProblem() override { return fileExists ? StartMenu::SaveProblem::None : unlisted; }
};

class StartMenuTest : public ::testing::Test {
protected:
    ui::System system;
    FakeHost host;
    // The menu writes 1 here when a new game starts and 0 when a save is loaded; -1 means neither
    // happened.
    std::int32_t result = -1;
    // Declared after system, host and result, so all three exist when the menu is built from them.
    StartMenu menu{system, host, result};
    ui::Instance instance;

    void open(int slot, int argument = -1) {
        instance = ui::Instance{};
        instance.slotCode = slot;
        instance.argument = argument;
        instance.focus = 1;
        menu.initialize(instance);
    }
    // One step of the engine with this input.
    void press(std::uint32_t input) {
        instance.input = input;
        system.updateInstance(instance);
        instance.input = 0;
    }
    void type(const std::string& text) {
        for (char c : text) {
            // Cast through unsigned char so bytes above 127 are not queued as negative values.
            host.typed.push_back(static_cast<unsigned char>(c));
            // One update per character lets the menu consume each typed character in turn.
            press(0);
        }
    }
    void name(int slot, const std::string& player) { host.names[static_cast<std::size_t>(slot)] = player; }
    // The current widget of the instance's current page, as the menu reports it.
    int widgetOfPage() const { return menu.currentWidget(instance.currentClass); }
    bool hidden(int element) const {
        return (system.elements[static_cast<std::size_t>(element)].styleFlags & ui::kStyleHidden) != 0;
    }
};

TEST_F(StartMenuTest, NameQueriesFollowSlotOrderAndCompareBytes) {
    name(3, "Ana");
    name(5, "ana");
    name(7, "Ana");
    // Slot 9's 40 x's and slot 10's 32 x's both become the same 32-character name.
    name(9, std::string(40, 'x'));
    name(10, std::string(32, 'x'));
    ASSERT_TRUE(menu.loadSlots());
    EXPECT_EQ(menu.countUniqueNames(), 3) << "case matters; a long name is cut to 32";
    EXPECT_EQ(menu.uniqueName(0), "Ana");
    // "ana" differs from "Ana" and comes second, following slot order.
    EXPECT_EQ(menu.uniqueName(1), "ana");
    EXPECT_EQ(menu.uniqueName(2), std::string(32, 'x'));
    EXPECT_EQ(menu.uniqueName(3), "");
    EXPECT_EQ(menu.uniqueName(-1), "");
    // "Ana" sits in slots 3 and 7.
    EXPECT_EQ(menu.countName("Ana"), 2);
    EXPECT_EQ(menu.countName(std::string(50, 'x')), 2) << "the name asked for is cut too";
    // Counting from 0, the first "Ana" is slot 3 and the second slot 7; index 2 or -1 finds no
    // slot.
    EXPECT_EQ(menu.nthSlotByName("Ana", 1), 7);
    EXPECT_EQ(menu.nthSlotByName("Ana", 2), -1);
    EXPECT_EQ(menu.nthSlotByName("Ana", -1), -1);
    // Five slots are named, and slot 0 is the first free one.
    EXPECT_EQ(menu.usedSlots(), 5);
    EXPECT_EQ(menu.findFreeSlot(), 0);
    EXPECT_FALSE(menu.fileFull());
    // Every slot named makes the file full and leaves no free slot.
    host.names.fill("P");
    menu.loadSlots();
    EXPECT_TRUE(menu.fileFull());
    EXPECT_EQ(menu.findFreeSlot(), -1);
}

TEST_F(StartMenuTest, OpeningPlacesTheMainMenuAndPagesOffScreen) {
    open(29);
    EXPECT_EQ(instance.currentClass, menu.ids.mainPage);
    EXPECT_EQ(instance.state, ui::kInstanceActive);
    EXPECT_EQ(instance.keepPreviousPage, 1);
    const ui::Widget& main = system.widgets[static_cast<std::size_t>(menu.ids.mainMenu)];
    for (int i = 0; i < 4; ++i) {
        // The four main-menu rows stack 80 apart from y 120 (120, 200, 280, 360), each 40 high at
        // x 0.
        const ui::Element& e = system.elements[static_cast<std::size_t>(main.elements[static_cast<std::size_t>(i)])];
        EXPECT_EQ(e.y, 120 + 80 * i);
        EXPECT_EQ(e.height, 40);
        EXPECT_EQ(e.x, 0);
    }
    EXPECT_EQ(system.classes[static_cast<std::size_t>(menu.ids.newGamePage)].pageX, 640) << "off to the right at once";
}

TEST_F(StartMenuTest, TypingANameHonoursItsLimitsAndTheCursor) {
    open(29);
    // Entering the new-game page turns character capture on and focuses the name field.
    system.switchClass(instance, menu.ids.newGamePage);
    EXPECT_EQ(host.calls.front(), "capture on");
    EXPECT_EQ(widgetOfPage(), menu.ids.nameField);
    type(std::string(21, 'a'));
    EXPECT_EQ(menu.typedName, std::string(20, 'a')) << "a 21st character is refused";
    // Backspace at the start, tab and escape are not used.
    menu.cursor = 0;
    for (int c : {8, 9, 27}) {
        host.typed.push_back(c);
        // nameInput is called directly here, so it reads the character just queued.
        EXPECT_EQ(menu.nameInput(instance), 0) << c;
    }
    menu.typedName = "Anabel";
    menu.cursor = 6;
    // Three lefts from 6 put the cursor at 3, between "Ana" and "bel".
    press(ui::kInputLeft);
    press(ui::kInputLeft);
    press(ui::kInputLeft);
    EXPECT_EQ(menu.cursor, 3);
    menu.createNewSave(instance);
    EXPECT_EQ(menu.typedName, "Ana") << "the characters after the cursor are dropped";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "setNewGameName Ana"), host.calls.end());
}

TEST_F(StartMenuTest, ConfirmingANewGameDependsOnTheFile) {
    struct Case {
        const char* what;
        bool fileExists;
        bool createSucceeds;
        bool taken;
        bool starts;
        bool overwrite;
    };
    // A taken name opens the overwrite question instead of starting. With no file, one is created
    // first, and if creation fails nothing starts.
    for (const Case& c : {Case{"free name", true, true, false, true, false},
                          Case{"taken name asks first", true, true, true, false, true},
                          Case{"no file: created", false, true, false, true, false},
                          Case{"no file and none can be made", false, false, false, false, false}}) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the name placed in slot 4 by the taken-name case does not reach the
        // later cases.
        host.names.fill("");
        host.fileExists = c.fileExists;
        host.createSucceeds = c.createSucceeds;
        if (c.taken) name(4, "Ana");
        result = -1;
        open(29);
        system.switchClass(instance, menu.ids.newGamePage);
        type("Ana");
        menu.createNewSave(instance);
        EXPECT_EQ(instance.state == ui::kInstanceClosing, c.starts);
        EXPECT_EQ(result, c.starts ? 1 : -1);
        EXPECT_EQ(instance.currentClass == menu.ids.overwritePage, c.overwrite);
    }
    // Confirm with nothing typed does nothing: an empty name would match every free slot
    // and ask to overwrite them.
    host.fileExists = true;
    host.calls.clear();
    open(29);
    system.switchClass(instance, menu.ids.newGamePage);
    menu.createNewSave(instance);
    EXPECT_EQ(instance.state, ui::kInstanceActive);
    EXPECT_EQ(instance.currentClass, menu.ids.newGamePage);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "setNewGameName "), 0);
}

TEST_F(StartMenuTest, AFullFileDisablesTheNameAndShowsTheMessage) {
    // Every slot is named, so there is no free slot for a new game.
    host.names.fill("P");
    open(29);
    system.switchClass(instance, menu.ids.newGamePage);
    EXPECT_EQ(widgetOfPage(), menu.ids.newGameButtons);
    // The name field cannot be used, so focus goes to the button row at position 1.
    EXPECT_EQ(system.widgets[static_cast<std::size_t>(menu.ids.newGameButtons)].selectedPosition, 1);
    EXPECT_FALSE(hidden(menu.ids.messageLine));
    EXPECT_NE(system.elements[static_cast<std::size_t>(menu.ids.confirm)].stateFlags & ui::kStateNotSelectable, 0u);
    menu.typedName = "Q";
    menu.cursor = 1;
    menu.createNewSave(instance);
    EXPECT_EQ(instance.state, ui::kInstanceActive) << "no free slot: nothing happens";
}

TEST_F(StartMenuTest, LoadListWalksRowsAndPlayersAndLoads) {
    name(2, "Ana");
    name(6, "Ana");
    name(8, "Bo");
    name(9, "Cy");
    open(29);
    system.switchClass(instance, menu.ids.savesPage);
    // Three distinct players; Ana's saves in slots 2 and 6 become rows 0 and 1, and row -1 is the
    // header naming the player.
    EXPECT_EQ(menu.nameCount, 3);
    EXPECT_EQ(menu.selectedName, "Ana");
    EXPECT_EQ(menu.selectedRow, -1);
    EXPECT_EQ(menu.listEnd, 3);
    // Left from the first player wraps to the last; right comes back.
    menu.savesListInput((instance.input = ui::kInputLeft, instance));
    EXPECT_EQ(menu.selectedName, "Cy");
    menu.savesListInput((instance.input = ui::kInputRight, instance));
    EXPECT_EQ(menu.selectedName, "Ana");
    // Up from the header wraps to the last save, down from the last to the header, up
    // from the first save to the header.
    menu.savesListInput((instance.input = ui::kInputUp, instance));
    EXPECT_EQ(menu.selectedRow, 1);
    menu.savesListInput((instance.input = ui::kInputDown, instance));
    EXPECT_EQ(menu.selectedRow, -1);
    menu.savesListInput((instance.input = ui::kInputDown, instance));
    EXPECT_EQ(menu.selectedRow, 0);
    menu.savesListInput((instance.input = ui::kInputUp, instance));
    EXPECT_EQ(menu.selectedRow, -1);
    menu.savesListInput((instance.input = ui::kInputUp, instance));
    EXPECT_EQ(menu.selectedRow, 1);
    // Row 1 of Ana's saves is slot 6, so slot 6 becomes the pending one and result 0 marks a load.
    menu.loadSelectedSave(instance);
    EXPECT_EQ(host.pending, 6);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
}

TEST_F(StartMenuTest, AnEmptyLoadListOffersOnlyBack) {
    host.fileExists = false;
    open(29);
    system.switchClass(instance, menu.ids.savesPage);
    // With no saves listed, focus sits on the button row at position 3.
    EXPECT_EQ(widgetOfPage(), menu.ids.savesButtons);
    EXPECT_EQ(system.widgets[static_cast<std::size_t>(menu.ids.savesButtons)].selectedPosition, 3);
    menu.loadSelectedSave(instance);
    // Loading with nothing selected leaves the menu open.
    EXPECT_EQ(instance.state, ui::kInstanceActive);
}

TEST_F(StartMenuTest, DeletingASaveClearsItsSlot) {
    name(2, "Ana");
    name(6, "Ana");
    open(29);
    system.switchClass(instance, menu.ids.savesPage);
    // Row 1 of Ana's saves is slot 6.
    menu.selectedRow = 1;
    menu.askDelete(instance);
    ASSERT_EQ(instance.currentClass, menu.ids.deletePage);
    // The element of the yes choice is passed as the answer.
    menu.eraseSelectedSave(instance, system.elementAt(StartMenu::kDeleteYes));
    EXPECT_EQ(host.calls.back(), "clearSlot 6");
    EXPECT_EQ(instance.currentClass, menu.ids.savesPage) << "back to the reloaded list";
    // Only Ana's save in slot 2 remains after the reload.
    EXPECT_EQ(menu.rowCount, 1);
}

TEST_F(StartMenuTest, SaveScreenChargesRingsOnlyForASaveThatHappened) {
    struct Case {
        const char* what;
        int argument;
        bool saves;
        int ringsAfter;
        bool closes;
    };
    // Argument -1 charges a ring and 0 does not; a failed save charges nothing and leaves the menu
    // open.
    for (const Case& c : {Case{"paid save", -1, true, 2, true},
                          Case{"failed save costs nothing", -1, false, 3, false},
                          Case{"free save", 0, true, 3, true}}) {
        SCOPED_TRACE(c.what);
        host.names.fill("");
        // Kael, the host's save name, has one save in slot 1, so row 0 is that save and row 1 is
        // the new-save row.
        name(1, "Kael");
        host.rings = 3;
        host.saveSucceeds = c.saves;
        host.calls.clear();
        open(30, c.argument);
        system.switchClass(instance, menu.ids.savesPage);
        EXPECT_EQ(menu.selectedRow, 1) << "the new-save row";
        menu.saveToSelected(instance);
        // Slot 0 is the first free slot, because slot 1 holds the only save.
        EXPECT_EQ(host.calls.back(), "saveToSlot 0") << "the first free slot";
        EXPECT_EQ(host.rings, c.ringsAfter);
        EXPECT_EQ(instance.state == ui::kInstanceClosing, c.closes);
        EXPECT_EQ(hidden(menu.ids.messageLine), c.saves) << "a failed save shows the message line";
    }
}

// The save list of a file with every slot used has no new-save row: the cursor starts on
// the player's last save and saving asks to overwrite it. One free slot brings the row back.
TEST_F(StartMenuTest, AFullFileHasNoNewSaveRowOnTheSaveScreen) {
    struct Case {
        const char* what;
        int free;
        int lastRowPastCount;  // last row - row count: -1 no new-save row, 0 the new-save row
        bool messageShown;
    };
    for (const Case& c : {Case{"full", 0, -1, true}, Case{"one slot free", 1, 0, false}}) {
        SCOPED_TRACE(c.what);
        // Slots 0 to 199 hold Kael's saves and the rest "Ana"; the free case empties slots from
        // 255 down, so its one free slot is 255.
        host.names.fill("Ana");
        for (int i = 0; i < 200; ++i) name(i, "Kael");
        for (int i = 0; i < c.free; ++i) name(255 - i, "");
        host.calls.clear();
        open(30, 0);
        system.switchClass(instance, menu.ids.savesPage);
        EXPECT_EQ(menu.rowCount, 200);
        // Full: the last row is 199, one less than the 200 rows. With a free slot, row 200 is the
        // new-save row.
        EXPECT_EQ(menu.lastRow - menu.rowCount, c.lastRowPastCount);
        EXPECT_EQ(menu.selectedRow, menu.lastRow);
        // The list ends two past the last row in both cases.
        EXPECT_EQ(menu.listEnd, menu.lastRow + 2);
        EXPECT_EQ(!hidden(menu.ids.messageLine), c.messageShown);
        EXPECT_EQ(menu.message, "") << "the line's own text: no more saves";
        menu.saveToSelected(instance);
        if (c.free == 0) {
            EXPECT_EQ(instance.currentClass, menu.ids.overwritePage) << "the last save is overwritten, after asking";
            // Nothing is written before the overwrite question is answered.
            EXPECT_TRUE(host.calls.empty());
        } else {
            EXPECT_EQ(host.calls, std::vector<std::string>{"saveToSlot 255"}) << "into the free slot at once";
        }
    }
}

// A failed save says what failed, on the new-save row and after the overwrite question.
TEST_F(StartMenuTest, AFailedSaveSaysWhatFailed) {
    using P = StartMenu::SaveProblem;
    struct Case {
        P problem;
        std::string text;
    };
    // Each problem gives its own line, and the same line follows a save on the new-save row and a
    // confirmed overwrite.
    const std::vector<Case> cases = {
        {P::DiskFull, "The game was not saved: the disk is full"},
        {P::ReadOnly, "The game was not saved: the saves folder cannot be written"},
        {P::Unreadable, "The saved-games file cannot be read"},
        {P::NotAFile, "The saved-games file cannot be read: it is not a file"},
        {P::NoAccess, "The saved-games file cannot be read: access is denied"},
        {P::BrokenLink, "The saved-games file cannot be read: a link is broken"},
        {P::TooLarge, "The game was not saved: the saved-games file is too large"},
        {P::FolderMissing, "The game was not saved: the saves folder is missing"},
        {P::Busy, "The game was not saved: the saved-games file is in use"},
        {P::Other, "The game was not saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const bool overwrite : {false, true}) {
            host.names.fill("");
            name(1, "Kael");
            host.saveSucceeds = false;
            host.problem = c.problem;
            open(30, 0);
            system.switchClass(instance, menu.ids.savesPage);
            if (overwrite) {
                // Row 0 is Kael's save in slot 1, so saving there asks before overwriting.
                menu.selectedRow = 0;
                menu.saveToSelected(instance);
                ASSERT_EQ(instance.currentClass, menu.ids.overwritePage);
                menu.overwriteConfirmed(instance, system.elementAt(StartMenu::kOverwriteYes));
            } else {
                menu.saveToSelected(instance);
            }
            EXPECT_EQ(instance.currentClass, menu.ids.savesPage);
            EXPECT_FALSE(hidden(menu.ids.messageLine));
            EXPECT_EQ(menu.message, c.text);
        }
    }
    // Leaving and entering the page again brings back the line's own state.
    system.switchClass(instance, menu.ids.saveRootPage);
    system.switchClass(instance, menu.ids.savesPage);
    EXPECT_TRUE(hidden(menu.ids.messageLine));
    EXPECT_EQ(menu.message, "");
}

TEST_F(StartMenuTest, ANewGameWithoutAFileSaysWhyItDidNotStart) {
    host.fileExists = false;
    host.createSucceeds = false;
    // A failed file creation has its own wording, beginning "No saved-games file could be made".
    host.problem = StartMenu::SaveProblem::DiskFull;
    open(29);
    system.switchClass(instance, menu.ids.newGamePage);
    EXPECT_TRUE(hidden(menu.ids.messageLine));
    type("Ana");
    menu.createNewSave(instance);
    EXPECT_EQ(instance.state, ui::kInstanceActive);
    EXPECT_FALSE(hidden(menu.ids.messageLine));
    EXPECT_EQ(menu.message, "No saved-games file could be made: the disk is full");
}

// A damaged file (too short or too long for its slots, or without a settings header) is
// named so wherever the message line belongs, and so is one whose settings the game could
// not read when it started, unless the line has to say that the file is full.
TEST_F(StartMenuTest, ADamagedFileIsNamedOnTheNewGameAndSavesPages) {
    struct Case {
        const char* what;
        int slotCode;
        std::uint32_t page;
        bool fullShowsLine;
    };
    struct State {
        bool damaged;
        bool settingsUnread;
        const char* text;
    };
    for (const Case& c : {Case{"new game", 29, StartMenu::kNewGamePage, true},
                          Case{"load list", 29, StartMenu::kSavesPage, false},
                          Case{"save list", 30, StartMenu::kSavesPage, true}}) {
        SCOPED_TRACE(c.what);
        // A damaged file is named even when the settings were also unread; the damaged text comes
        // first.
        for (const State& state : {State{false, false, ""}, State{true, false, StartMenu::kDamagedFileText},
                                   State{false, true, StartMenu::kSettingsUnreadText},
                                   State{true, true, StartMenu::kDamagedFileText}}) {
            SCOPED_TRACE(state.text);
            host.names.fill("");
            name(0, "Kael");
            host.damaged = state.damaged;
            host.settingsUnread = state.settingsUnread;
            open(c.slotCode, 0);
            system.switchClass(instance, system.classAt(c.page));
            EXPECT_EQ(hidden(menu.ids.messageLine), std::string(state.text).empty());
            EXPECT_EQ(menu.message, state.text);
        }
        // Every slot named makes the file full, which takes the line over with its own text.
        host.names.fill("Kael");
        host.damaged = true;
        open(c.slotCode, 0);
        system.switchClass(instance, system.classAt(c.page));
        // Of the three pages only the load list keeps the line hidden when the file is full.
        EXPECT_EQ(hidden(menu.ids.messageLine), !c.fullShowsLine);
        EXPECT_EQ(menu.message, "") << "full: the line's own text, where the page shows it";
    }
    host.damaged = false;
    host.settingsUnread = false;
}

// A file that is there but cannot be read is not an empty list: every page that lists the
// saves says it cannot read them, and why. With no file at all there is nothing to say.
TEST_F(StartMenuTest, AFileThatCannotBeReadIsNamedWithItsCause) {
    using P = StartMenu::SaveProblem;
    struct Case {
        P problem;
        const char* text;  // empty: the line stays hidden
    };
    const std::vector<Case> cases = {
        {P::None, ""},
        {P::NotAFile, "The saved-games file cannot be read: it is not a file"},
        {P::NoAccess, "The saved-games file cannot be read: access is denied"},
        {P::BrokenLink, "The saved-games file cannot be read: a link is broken"},
        {P::FolderMissing, "The saved games cannot be read: the saves folder is missing"},
        {P::Unreadable, "The saved-games file cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The three page and slot-code pairs that list the saves.
        for (const auto& [slotCode, page] : {std::pair{29, StartMenu::kSavesPage}, std::pair{29, StartMenu::kNewGamePage},
                                             std::pair{30, StartMenu::kSavesPage}}) {
            SCOPED_TRACE(std::to_string(slotCode) + " " + std::to_string(page));
            host.fileExists = false;
            host.unlisted = c.problem;
            open(slotCode, 0);
            system.switchClass(instance, system.classAt(page));
            EXPECT_EQ(hidden(menu.ids.messageLine), std::string(c.text).empty());
            EXPECT_EQ(menu.message, c.text);
        }
    }
    host.fileExists = true;
}

// A delete that did not happen says so and why, over the reloaded list, which still shows
// the save.
TEST_F(StartMenuTest, AFailedDeleteSaysWhy) {
    using P = StartMenu::SaveProblem;
    struct Case {
        bool clears;
        P problem;
        const char* text;  // empty: the line stays hidden
    };
    for (const Case& c : {Case{true, P::None, ""},
                          Case{false, P::ReadOnly, "The save was not deleted: the saves folder cannot be written"},
                          Case{false, P::DiskFull, "The save was not deleted: the disk is full"},
                          Case{false, P::Other, "The save was not deleted"}}) {
        SCOPED_TRACE(c.text);
        host.names.fill("");
        name(2, "Ana");
        name(6, "Ana");
        host.clearSucceeds = c.clears;
        host.problem = c.problem;
        open(29);
        system.switchClass(instance, menu.ids.savesPage);
        // Row 1 of Ana's saves is slot 6.
        menu.selectedRow = 1;
        menu.askDelete(instance);
        ASSERT_EQ(instance.currentClass, menu.ids.deletePage);
        menu.eraseSelectedSave(instance, system.elementAt(StartMenu::kDeleteYes));
        EXPECT_EQ(host.calls.back(), "clearSlot 6");
        EXPECT_EQ(instance.currentClass, menu.ids.savesPage);
        // A failed clear keeps both of Ana's saves in the reloaded list.
        EXPECT_EQ(menu.rowCount, c.clears ? 1 : 2);
        EXPECT_EQ(hidden(menu.ids.messageLine), std::string(c.text).empty());
        EXPECT_EQ(menu.message, c.text);
    }
    host.clearSucceeds = true;
}

TEST_F(StartMenuTest, AnUnreadSaveBringsBackTheLoadListSayingSo) {
    name(2, "Ana");
    open(29);
    // reportUnreadSave moves to the saves page itself and loads the list before showing the line.
    menu.reportUnreadSave(instance);
    EXPECT_EQ(instance.currentClass, menu.ids.savesPage);
    EXPECT_EQ(menu.selectedName, "Ana") << "the list is loaded";
    EXPECT_FALSE(hidden(menu.ids.messageLine));
    EXPECT_EQ(menu.message, "This save could not be read");
}

TEST_F(StartMenuTest, OverwritingAskedThenSaved) {
    name(1, "Kael");
    host.saveSucceeds = false;
    // Argument -1 makes the save paid, so only a save that happened costs a ring.
    open(30, -1);
    system.switchClass(instance, menu.ids.savesPage);
    menu.selectedRow = 0;
    menu.saveToSelected(instance);
    ASSERT_EQ(instance.currentClass, menu.ids.overwritePage);
    menu.overwriteConfirmed(instance, system.elementAt(StartMenu::kOverwriteYes));
    // Row 0 is Kael's save in slot 1.
    EXPECT_EQ(host.calls.back(), "saveToSlot 1");
    // The failed overwrite leaves the rings at 3.
    EXPECT_EQ(host.rings, 3);
    EXPECT_EQ(instance.currentClass, menu.ids.savesPage);
    EXPECT_FALSE(hidden(menu.ids.messageLine)) << "shown after the saves page reloaded";
    host.saveSucceeds = true;
    menu.selectedRow = 0;
    menu.saveToSelected(instance);
    menu.overwriteConfirmed(instance, system.elementAt(StartMenu::kOverwriteYes));
    // The successful overwrite spends one ring, from 3 to 2.
    EXPECT_EQ(host.rings, 2);
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
}

TEST_F(StartMenuTest, SaveEntryNeedsARingWhenTheArgumentAsksForOne) {
    host.rings = 0;
    // Argument 2 asks for a ring, and with none the no-rings page opens; argument 0 goes straight
    // to the saves page.
    open(30, 2);
    menu.saveButton(instance);
    EXPECT_EQ(instance.currentClass, menu.ids.noRingsPage);
    open(30, 0);
    menu.saveButton(instance);
    EXPECT_EQ(instance.currentClass, menu.ids.savesPage);
}

TEST_F(StartMenuTest, ScrollArrowsShowOnlyOnALongList) {
    // Twelve saves are more than the list shows at once.
    for (int i = 0; i < 12; ++i) name(i, "Kael");
    open(30, 0);
    system.switchClass(instance, menu.ids.savesPage);
    const auto arrows = [this] { return system.elements[static_cast<std::size_t>(menu.ids.scrollArrows)].styleFlags; };
    menu.selectedRow = 6;
    // An update with input 0 refreshes the arrows for row 6 without moving the selection.
    menu.savesListInput((instance.input = 0, instance));
    EXPECT_NE(arrows() & ui::kStyleMoreAbove, 0u);
    EXPECT_NE(arrows() & ui::kStyleMoreBelow, 0u);
    // The new-save row wraps down to row 0.
    menu.selectedRow = menu.lastRow;
    menu.savesListInput((instance.input = ui::kInputDown, instance));
    EXPECT_EQ(menu.selectedRow, 0);

    host.names.fill("");
    for (int i = 0; i < 3; ++i) name(i, "Kael");
    // Entering the page again reloads the list, now with three saves.
    system.switchClass(instance, menu.ids.savesPage);
    menu.savesListInput((instance.input = 0, instance));
    EXPECT_EQ(arrows() & (ui::kStyleMoreAbove | ui::kStyleMoreBelow), 0u);
}

TEST_F(StartMenuTest, AnEmptyAdviceListFocusesThePanel) {
    open(30, 0);
    system.switchClass(instance, menu.ids.adviceListPage);
    // With no advice entries the panel holds -1, and focus goes to widget 1.
    EXPECT_EQ(system.elements[static_cast<std::size_t>(menu.ids.advicePanel)].value, -1);
    EXPECT_EQ(system.classes[static_cast<std::size_t>(menu.ids.adviceListPage)].currentWidget, 1);
}

TEST_F(StartMenuTest, QuitAsksThenEndsTheProgram) {
    open(29);
    system.switchClass(instance, menu.ids.quitPage);
    // The quit question starts on position 1.
    EXPECT_EQ(system.widgets[static_cast<std::size_t>(menu.ids.quitButtons)].selectedPosition, 1);
    menu.confirmQuit(instance);
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
    EXPECT_EQ(host.calls.back(), "quit");
}

TEST_F(StartMenuTest, ListViewAnswersEveryRowSafely) {
    name(0, "Ana");
    name(4, "Ana");
    menu.loadSlots();
    // Picks the first unique name, "Ana", whose saves are in slots 0 and 4.
    menu.selectName(0);
    // Maps a line number to "L" plus the number, so each expected text shows which line the view
    // asked for.
    const std::function<std::string(int)> lines = [](int n) { return "L" + std::to_string(n); };
    for (int row = -1; row <= 257; ++row) {
        // A fresh view per row, so no row's result depends on an earlier one.
        SlotListView view = menu.slotListView(29, false, 3600000, lines);
        view.row = row;
        const std::string text = formatUiListEntryText(view);
        if (row == -1) EXPECT_EQ(text, "L12 : Ana");
        if (row == 1) EXPECT_EQ(text, "HALL - 5 Aqed 7216 - 0:00:00") << "slot 4's details";
        if (row == 2) EXPECT_EQ(text, "L15");
        if (row > 2) EXPECT_EQ(text, "") << row;
    }
}

}  // namespace
}  // namespace velmora::game
