#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/screens/save_problem.h"
#include "game/screens/save_slot_texts.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The start menu (slot code 29: new game, load, options, quit) and the save screen (slot
// code 30: save, advice, leave), two screens on one set of pages over the 256 slots of the
// saved-games file, grouped by player name. The controller draws nothing: it sets element
// and widget state in the interface engine, answers the handlers the engine calls and
// reaches the game through its Host.
//
// Inferred, not specified: the host's saveToSlot and createSaveFile answer whether they
// succeeded. A save that fails leaves the save screen open on its saves page with the
// message line saying what failed, and charges no ring; a new game whose file cannot be
// created does not start and says why. A saved-games file too short for its slots, or
// longer, or whose settings header is not one, is named damaged on the new-game and saves
// pages; one that cannot be read at all is named so there, with the cause, instead of an
// empty list. A failed delete says so and why. A saved game that could not be read brings
// the title back on its load list, which says so.
class StartMenu {
public:
    // Why the host's last save, delete or new file failed, for the player.
    using SaveProblem = game::SaveProblem;
    // The message line's own text says the file is full; these say what else happened.
    static constexpr const char* kUnreadSaveText = "This save could not be read";
    static constexpr const char* kDamagedFileText = "The saved-games file is damaged, saving will repair it";
    static constexpr const char* kSettingsUnreadText = "The saved settings were not read, saving keeps a copy";
    static constexpr const char* kNotSavedText = "The game was not saved";
    static constexpr const char* kNotDeletedText = "The save was not deleted";
    static constexpr const char* kNoFileMadeText = "No saved-games file could be made";
    static constexpr const char* kNoListText = "The saved games cannot be read";
    // "<what failed>: <why>", or the failure alone when the cause is not known. A file that
    // cannot be read is named as such, whatever failed.
    static std::string failureText(const std::string& failed, SaveProblem problem);

    static constexpr int kSlotCount = 256;
    static constexpr std::size_t kNameLimit = 32;
    static constexpr std::size_t kTypedNameLimit = 20;

    // Pages.
    static constexpr std::uint32_t kMainPage = 0x4CF218;
    static constexpr std::uint32_t kNewGamePage = 0x4CF280;
    static constexpr std::uint32_t kSavesPage = 0x4CF2E8;
    static constexpr std::uint32_t kDeletePage = 0x4CF350;
    static constexpr std::uint32_t kOverwritePage = 0x4CF3B8;
    static constexpr std::uint32_t kOptionsPage = 0x4CF420;
    static constexpr std::uint32_t kQuitPage = 0x4CF488;
    static constexpr std::uint32_t kSaveRootPage = 0x4E2ED8;
    static constexpr std::uint32_t kNoRingsPage = 0x4E2FB0;
    static constexpr std::uint32_t kAdviceListPage = 0x4E3018;
    static constexpr std::uint32_t kAdviceChosenPage = 0x4E3080;
    static constexpr std::uint32_t kOptionsRootPage = 0x4DD438;
    // Widgets.
    static constexpr std::uint32_t kSaveRootMenu = 0x4E2950;
    static constexpr std::uint32_t kAdviceRows = 0x4E2AF0;
    static constexpr std::uint32_t kAdviceButtons = 0x4E2C18;
    static constexpr std::uint32_t kAdvicePanelWidget = 0x4E2B60;
    static constexpr std::uint32_t kMainMenu = 0x4CE820;
    static constexpr std::uint32_t kNameField = 0x4CE890;
    static constexpr std::uint32_t kNewGameButtons = 0x4CE948;
    static constexpr std::uint32_t kSaveList = 0x4CEC08;
    static constexpr std::uint32_t kSavesButtons = 0x4CEA98;
    static constexpr std::uint32_t kDetails = 0x4CEB50;
    static constexpr std::uint32_t kDeleteButtons = 0x4CED30;
    static constexpr std::uint32_t kOverwriteButtons = 0x4CEDE8;
    static constexpr std::uint32_t kQuitButtons = 0x4CEF10;
    // Elements.
    static constexpr std::uint32_t kConfirm = 0x4CE8B0;
    static constexpr std::uint32_t kCancel = 0x4CE8F8;
    static constexpr std::uint32_t kLoad = 0x4CE968;
    static constexpr std::uint32_t kSave = 0x4CE9B0;
    static constexpr std::uint32_t kDelete = 0x4CE9F8;
    static constexpr std::uint32_t kBack = 0x4CEA40;
    static constexpr std::uint32_t kOverwriteYes = 0x4CED50;
    static constexpr std::uint32_t kOverwriteNo = 0x4CED98;
    static constexpr std::uint32_t kDeleteYes = 0x4CEC98;
    static constexpr std::uint32_t kQuitYes = 0x4CEE78;
    static constexpr std::uint32_t kScrollArrows = 0x4CEB70;
    static constexpr std::uint32_t kListText = 0x4CEBB8;
    static constexpr std::uint32_t kDetailsFrame = 0x4CEAB8;
    static constexpr std::uint32_t kMessageLine = 0x4CEC28;
    static constexpr std::uint32_t kTitle = 0x4CEFE8;
    static constexpr std::uint32_t kAdvicePanel = 0x4E2B10;
    static constexpr std::uint32_t kAdvicePay = 0x4E2B80;
    static constexpr std::uint32_t kAdviceCostLine = 0x4E2C38;
    static constexpr std::uint32_t kAdviceMessageLine = 0x4E2CF0;
    static constexpr std::uint32_t kAdviceNoticeLine = 0x4E2CA8;
    static constexpr std::uint32_t kSaveShared = 0x4E2E68;
    static constexpr std::uint32_t kSaveEntry = 0x4E2868;

    static constexpr std::int32_t kStartMenuSlot = 29;
    static constexpr std::int32_t kSaveScreenSlot = 30;
    static constexpr int kRingsStat = 5;

    // How the start menu reaches the game. Every operation has a default, so a host that
    // provides nothing still lets the menu run: no saved games, nothing saved or cleared.
    class Host {
    public:
        virtual ~Host() = default;

        // Fills the name of every slot (empty for a free one); false when no saved-games
        // file could be read.
        virtual bool loadSlotNames(std::array<std::string, kSlotCount>& names) {
            names.fill(std::string());
            return false;
        }
        virtual void loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) {
            details.fill(SaveSlotDetails{});
        }
        // True when the slot is cleared (or there was nothing to clear it in).
        virtual bool clearSlot(int slot) {
            (void)slot;
            return true;
        }
        virtual void clearSlotsByName(const std::string& name) { (void)name; }
        virtual void setNewGameName(const std::string& name) { (void)name; }
        // Called only after loadSlotNames answered false; true when the game may start on
        // the file. Without a file to create there is nothing that failed.
        virtual bool createSaveFile() { return true; }
        virtual void setPendingScenarioId(int slot) { (void)slot; }
        virtual void captureChars(bool on) { (void)on; }
        virtual int consumeChar() { return 0; }
        virtual void quit() {}
        virtual int characterStat(int stat) {
            (void)stat;
            return 0;
        }
        virtual void setCharacterStat(int stat, int value) { (void)stat, (void)value; }
        virtual std::string saveName() { return std::string(); }
        // True when the running game was saved into the slot; a host that saves nothing
        // answers false.
        virtual bool saveToSlot(int slot) {
            (void)slot;
            return false;
        }
        virtual int addZoneAndGetVariable() { return 0; }
        virtual bool buyAdvice(int cost) {
            (void)cost;
            return false;
        }
        // Why the last saveToSlot, clearSlot or createSaveFile that answered false failed.
        virtual SaveProblem lastSaveProblem() { return SaveProblem::Other; }
        // Whether the file as last listed by loadSlotNames is too short for its slots, too
        // long, or begins with no settings header (the next save keeps it aside and rebuilds
        // it).
        virtual bool saveFileDamaged() { return false; }
        // Whether the settings the game runs on could not be read from the file as last
        // listed (it could not be read when the game started): the next save keeps it aside
        // before its settings are written over.
        virtual bool savedSettingsUnread() { return false; }
        // Why the last loadSlotNames answered false; None when there is simply no file.
        virtual SaveProblem listProblem() { return SaveProblem::None; }
    };

    StartMenu(ui::System& system, Host& host, std::int32_t& screenResult);

    void bindHandlers();
    void initialize(ui::Instance& instance);

    // Engine index of a page's current widget; -1 when it has none.
    int currentWidget(int page) const;

    // Name queries over the slots as last loaded.
    bool loadSlots();
    int countUniqueNames() const;
    std::string uniqueName(int index) const;
    int countName(const std::string& name) const;
    int nthSlotByName(const std::string& name, int n) const;
    int usedSlots() const;
    int findFreeSlot() const;
    int selectName(int index);
    bool fileFull() const;

    SlotListView slotListView(int slotCode, bool editing, int dayLength, std::function<std::string(int)> lineText) const;
    void setTitle(std::int16_t line);

    // The page routines the handlers call.
    void enterNewGamePage(ui::Instance& instance);
    int newGameHandler(ui::Instance& instance);
    int nameInput(ui::Instance& instance);
    int createNewSave(ui::Instance& instance);
    int returnToParent(ui::Instance& instance);
    void enterSavesPage(ui::Instance& instance, int page);
    void leaveSavesPage(ui::Instance& instance);
    int savesNavigation(ui::Instance& instance, int page);
    int savesListInput(ui::Instance& instance);
    int loadSelectedSave(ui::Instance& instance);
    int askDelete(ui::Instance& instance);
    void enterDeletePage(ui::Instance& instance, int page);
    int eraseSelectedSave(ui::Instance& instance, int element);
    void enterOverwritePage(ui::Instance& instance, int page);
    int overwriteConfirmed(ui::Instance& instance, int element);
    int saveToSelected(ui::Instance& instance);
    int saveButton(ui::Instance& instance);
    void enterAdviceListPage(int page);
    int adviceRowActivated(ui::Instance& instance);
    void enterAdviceChosenPage(int page);
    int payAdvice(ui::Instance& instance);
    int returnToAdviceList(ui::Instance& instance);
    void enterOptionsPage();
    void enterQuitPage();
    int confirmQuit(ui::Instance& instance);
    // The title comes back after a saved game could not be read: the load list, saying so.
    void reportUnreadSave(ui::Instance& instance);
    // The save and its ring charge: the ring is charged only once the save succeeded.
    bool saveInto(ui::Instance& instance, int slot);
    void spendSave(ui::Instance& instance);

    // Filled by the screen manager: focus the options companion.
    std::function<void()> focusOptions;

    // Engine indices, resolved by bindHandlers; -1 when the tables lack the id.
    struct Indices {
        std::int32_t mainPage = -1, newGamePage = -1, savesPage = -1, deletePage = -1, overwritePage = -1,
                     optionsPage = -1, quitPage = -1, saveRootPage = -1, noRingsPage = -1, adviceListPage = -1,
                     adviceChosenPage = -1, optionsRootPage = -1;
        std::int32_t saveRootMenu = -1, adviceRows = -1, adviceButtons = -1, advicePanelWidget = -1, mainMenu = -1,
                     nameField = -1, newGameButtons = -1, saveList = -1, savesButtons = -1, details = -1,
                     deleteButtons = -1, overwriteButtons = -1, quitButtons = -1;
        std::int32_t confirm = -1, load = -1, save = -1, erase = -1, back = -1, overwriteYes = -1,
                     overwriteNo = -1, scrollArrows = -1, messageLine = -1, title = -1, advicePanel = -1,
                     adviceCostLine = -1, adviceMessageLine = -1, adviceNoticeLine = -1, saveShared = -1;
    };
    Indices ids;

    std::int32_t adviceCost = 0;
    std::array<std::string, kSlotCount> slotNames;
    std::array<SaveSlotDetails, kSlotCount> slotDetails;
    std::string typedName;
    std::int32_t cursor = 0;
    std::int32_t selectedRow = -1;
    std::int32_t rowCount = 0;
    std::int32_t lastRow = 0;
    std::int32_t listEnd = 0;
    std::int32_t firstRow = -1;
    std::int32_t nameCount = 0;
    std::string selectedName;
    std::int32_t slotCode = kStartMenuSlot;
    // The host's answer at the last reload: whether a saved-games file was read.
    bool fileRead = false;
    // What the message line says in place of its own text; empty for its own.
    std::string message;

private:
    ui::Element* element(int index);
    ui::Widget* widget(int index);
    ui::Class* page(int index);
    void hide(int element, bool hidden);
    void selectable(int element, bool on);
    void setY(int element, std::int16_t y);
    void setTextLine(int element, std::int16_t line);
    void copyRenderFlags(int page, int from);
    void setParent(int page, int parent);
    void setSelected(int widget, int position);
    void setCurrentWidget(int page, int position);
    void slide(int page, int direction, float duration);
    void hideDetails(bool hidden);
    // What the new-game and saves pages say of the file as just listed: that it could not
    // be read, that it is damaged, or that its settings were not read; nothing when sound.
    void showFileNotice();
    // Shows the message line with this text.
    void showMessage(std::string text);
    // Hides the message line, which shows its own text when it is shown again.
    void clearMessage();
    void switchTo(ui::Instance& instance, int page);
    void switchToTarget(ui::Instance& instance, int element);
    void close(ui::Instance& instance, int result);
    // The save of slot 30 as the overwrite page and the new-save row make it; false when
    // it failed (the message line then shows).
    bool saveSelectedRow(ui::Instance& instance);
    void refillAdviceRows();
    void selectAdvicePanel(int page);

    ui::System& system_;
    Host& host_;
    std::int32_t& result_;
};

}  // namespace velmora::game
