/*
 * Runs the start menu and the save screen by binding handler lambdas into the ui::System under
 * fixed ids and answering when the engine calls them with an instance and an argument.
 * bindHandlers, called by the constructor, resolves every page, widget and element id to an engine
 * index once. The handlers then change those records through small helpers that skip unresolved
 * indices. Page-entry routines reload the slot names from the Host and group them by player name.
 * They also set the selection state (selectedName, selectedRow, rowCount, firstRow, lastRow) that
 * the list input, load, delete, overwrite and save routines read. Closing marks the instance as
 * closing and writes the exit code through result_.
 */
#include "game/screens/start_menu.h"

#include <algorithm>

namespace velmora::game {

namespace {

// Flag words, each with its naming bit.
constexpr std::uint32_t kListSkipped = 0x20000004;    // widget: skipped by page selection
constexpr std::uint32_t kListHidden = 0x40000001;     // widget: not drawn
constexpr std::uint32_t kListReachable = 0x20080000;  // widget flag of the new-game buttons
constexpr std::uint32_t kNotSelectable = 0x20000004;  // element state
constexpr std::uint32_t kHidden = 0x40000001;         // element style
constexpr std::uint32_t kParticles = 0x40000200;      // element style: particles behind the focus
// These two scroll-arrow flags are switched by savesListInput from the selected row and lastRow.
constexpr std::uint32_t kMoreAbove = 0x40100000;
constexpr std::uint32_t kMoreBelow = 0x40200000;
constexpr std::uint32_t kMainEntryThird = 0x80000010;

// Every slide passes this flag word to startDirectionalSlide.
constexpr std::uint32_t kSlideFlags = 0x40010000;
// kHome is the direction each page gets on entry; initialize places every page except the main
// page at kRight with zero duration.
constexpr int kHome = 0;
constexpr int kRight = 3;
constexpr int kLeft = 4;
// Duration of the animated slides; homeTime gives 0.0f in its place on the save screen.
constexpr float kSlideTime = 15.0f;

// Trims a name to kNameLimit (32) characters so a lookup compares equal to the names loadSlots has
// truncated; a shorter name comes back whole.
std::string cut(const std::string& name) { return name.substr(0, StartMenu::kNameLimit); }

}  // namespace

// screenResult is held by reference: close writes the exit code into the caller's variable, so
// that variable must outlive the menu.
StartMenu::StartMenu(ui::System& system, Host& host, std::int32_t& screenResult)
    : system_(system), host_(host), result_(screenResult) {
    bindHandlers();
}

// ---- Records ---------------------------------------------------------------------------------

ui::Element* StartMenu::element(int index) {
    // Bounds-checked access into the engine's vectors: an unresolved id (-1) or an out-of-range
    // index gives nullptr, so the helpers below do nothing for it.
    if (index < 0 || static_cast<std::size_t>(index) >= system_.elements.size()) return nullptr;
    return &system_.elements[static_cast<std::size_t>(index)];
}

ui::Widget* StartMenu::widget(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system_.widgets.size()) return nullptr;
    return &system_.widgets[static_cast<std::size_t>(index)];
}

ui::Class* StartMenu::page(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system_.classes.size()) return nullptr;
    return &system_.classes[static_cast<std::size_t>(index)];
}

// Negative indices are skipped here because setObjectRenderFlags receives the raw index.
void StartMenu::hide(int e, bool hidden) {
    if (e >= 0) system_.setObjectRenderFlags(e, kHidden, hidden);
}

// The flag marks an element as not selectable, so on=true clears it and on=false sets it.
void StartMenu::selectable(int e, bool on) {
    if (e >= 0) system_.setObjectRenderFlags(e, kNotSelectable, !on);
}

void StartMenu::setY(int e, std::int16_t y) {
    if (ui::Element* record = element(e)) record->y = y;
}

void StartMenu::setTextLine(int e, std::int16_t line) {
    if (ui::Element* record = element(e)) {
        const auto high = static_cast<std::uint32_t>(record->textIndex) & 0xFFFF0000u;
        record->textIndex = static_cast<std::int32_t>(high | static_cast<std::uint16_t>(line));
    }
}

// Copies the whole render-flag word; nothing changes unless both pages resolve.
void StartMenu::copyRenderFlags(int to, int from) {
    ui::Class* target = page(to);
    const ui::Class* source = page(from);
    if (target != nullptr && source != nullptr) target->renderFlags = source->renderFlags;
}

void StartMenu::setParent(int p, int parent) {
    if (ui::Class* record = page(p)) record->parent = parent;
}

void StartMenu::setSelected(int w, int position) {
    if (ui::Widget* record = widget(w)) record->selectedPosition = position;
}

void StartMenu::setCurrentWidget(int p, int position) {
    if (ui::Class* record = page(p)) record->currentWidget = position;
}

void StartMenu::slide(int p, int direction, float duration) {
    if (p >= 0) system_.startDirectionalSlide(p, direction, duration, kSlideFlags);
}

void StartMenu::hideDetails(bool hidden) {
    // Applies the hidden flag to every object in the details list, not just to one element.
    if (ids.details >= 0) system_.applyObjectFlagsToList(ids.details, kHidden, hidden);
}

void StartMenu::showMessage(std::string text) {
    // message holds the text the line shows in place of its own, and the line is unhidden to show
    // it.
    message = std::move(text);
    hide(ids.messageLine, false);
}

void StartMenu::clearMessage() {
    message.clear();
    hide(ids.messageLine, true);
}

void StartMenu::switchTo(ui::Instance& instance, int p) {
    if (p >= 0) system_.switchClass(instance, p);
}

// Follows the element's targetClass, which enterSavesPage and enterOverwritePage rewrite, so one
// button leads to different pages depending on the screen and the page that asked.
void StartMenu::switchToTarget(ui::Instance& instance, int e) {
    const ui::Element* record = element(e);
    if (record != nullptr && record->targetClass >= 0) system_.switchClass(instance, record->targetClass);
}

// The exit code reaches the caller through result_: createNewSave and the start-menu overwrite
// pass 1, and loadSelectedSave passes 0.
void StartMenu::close(ui::Instance& instance, int result) {
    result_ = result;
    instance.state = ui::kInstanceClosing;
}

// A page's currentWidget is a position in its widgets list, not an engine index, and this maps it.
// For example, position 1 on a page whose widgets are {7, 9} gives 9; a position out of range
// gives -1.
int StartMenu::currentWidget(int p) const {
    if (p < 0 || static_cast<std::size_t>(p) >= system_.classes.size()) return -1;
    const ui::Class& record = system_.classes[static_cast<std::size_t>(p)];
    if (record.currentWidget < 0 || static_cast<std::size_t>(record.currentWidget) >= record.widgets.size()) return -1;
    return record.widgets[static_cast<std::size_t>(record.currentWidget)];
}

// ---- Handlers --------------------------------------------------------------------------------

void StartMenu::bindHandlers() {
    // Handlers and helpers index only through ids, so these lookups have to finish before the
    // first bind below.
    ids.mainPage = system_.classAt(kMainPage);
    ids.newGamePage = system_.classAt(kNewGamePage);
    ids.savesPage = system_.classAt(kSavesPage);
    ids.deletePage = system_.classAt(kDeletePage);
    ids.overwritePage = system_.classAt(kOverwritePage);
    ids.optionsPage = system_.classAt(kOptionsPage);
    ids.quitPage = system_.classAt(kQuitPage);
    ids.saveRootPage = system_.classAt(kSaveRootPage);
    ids.noRingsPage = system_.classAt(kNoRingsPage);
    ids.adviceListPage = system_.classAt(kAdviceListPage);
    ids.adviceChosenPage = system_.classAt(kAdviceChosenPage);
    ids.optionsRootPage = system_.classAt(kOptionsRootPage);
    ids.saveRootMenu = system_.widgetAt(kSaveRootMenu);
    ids.adviceRows = system_.widgetAt(kAdviceRows);
    ids.adviceButtons = system_.widgetAt(kAdviceButtons);
    ids.advicePanelWidget = system_.widgetAt(kAdvicePanelWidget);
    ids.mainMenu = system_.widgetAt(kMainMenu);
    ids.nameField = system_.widgetAt(kNameField);
    ids.newGameButtons = system_.widgetAt(kNewGameButtons);
    ids.saveList = system_.widgetAt(kSaveList);
    ids.savesButtons = system_.widgetAt(kSavesButtons);
    ids.details = system_.widgetAt(kDetails);
    ids.deleteButtons = system_.widgetAt(kDeleteButtons);
    ids.overwriteButtons = system_.widgetAt(kOverwriteButtons);
    ids.quitButtons = system_.widgetAt(kQuitButtons);
    ids.confirm = system_.elementAt(kConfirm);
    ids.load = system_.elementAt(kLoad);
    ids.save = system_.elementAt(kSave);
    ids.erase = system_.elementAt(kDelete);
    ids.back = system_.elementAt(kBack);
    ids.overwriteYes = system_.elementAt(kOverwriteYes);
    ids.overwriteNo = system_.elementAt(kOverwriteNo);
    ids.scrollArrows = system_.elementAt(kScrollArrows);
    ids.messageLine = system_.elementAt(kMessageLine);
    ids.title = system_.elementAt(kTitle);
    ids.advicePanel = system_.elementAt(kAdvicePanel);
    ids.adviceCostLine = system_.elementAt(kAdviceCostLine);
    ids.adviceMessageLine = system_.elementAt(kAdviceMessageLine);
    ids.adviceNoticeLine = system_.elementAt(kAdviceNoticeLine);
    ids.saveShared = system_.elementAt(kSaveShared);

    // Adapts each body to the engine's handler shape. Each body captures this, so the menu must
    // outlive its bindings.
    const auto bind = [this](std::uint32_t id, auto body) {
        system_.bind(id, [body](ui::Instance& instance, int argument) { return body(instance, argument); });
    };
    // On the save screen, entered pages appear with no slide time; the start menu animates them
    // over kSlideTime.
    const auto homeTime = [this] { return slotCode == kSaveScreenSlot ? 0.0f : kSlideTime; };

    // Entering the main page makes the main menu list reachable and drawn again, undoing what
    // enterSavesPage set.
    bind(0x479F60, [this](ui::Instance&, int p) {
        system_.setObjectSecondaryFlags(ids.mainMenu, kListSkipped, false);
        system_.setObjectSecondaryFlags(ids.mainMenu, kListHidden, false);
        slide(p, kHome, kSlideTime);
        return 0;
    });
    bind(0x479FB0, [this](ui::Instance&, int p) {
        slide(p, kLeft, kSlideTime);
        return 0;
    });
    bind(0x47A050, [this](ui::Instance& instance, int p) {
        enterNewGamePage(instance);
        slide(p, kHome, kSlideTime);
        return 0;
    });
    // Leaving the new-game page stops the character capture that enterNewGamePage started. The
    // slide depends on where the instance is heading: back to main slides right, on to the
    // overwrite page slides left.
    bind(0x47A1E0, [this](ui::Instance& instance, int p) {
        host_.captureChars(false);
        if (instance.requestedClass == ids.mainPage) {
            slide(p, kRight, kSlideTime);
        } else if (instance.requestedClass == ids.overwritePage) {
            slide(p, kLeft, kSlideTime);
        }
        return 0;
    });
    bind(0x47A230, [this](ui::Instance& instance, int) { return newGameHandler(instance); });
    // Returns 1 whatever createNewSave decided.
    bind(0x47A2B0, [this](ui::Instance& instance, int) {
        createNewSave(instance);
        return 1;
    });
    bind(0x47A370, [this](ui::Instance& instance, int) { return returnToParent(instance); });
    bind(0x47A390, [this](ui::Instance& instance, int) { return nameInput(instance); });
    bind(0x47A6D0, [this, homeTime](ui::Instance& instance, int p) {
        enterSavesPage(instance, p);
        slide(p, kHome, homeTime());
        return 0;
    });
    // The leave slide runs only on the start menu; the save screen's pages get no leave slide
    // here.
    bind(0x47AB30, [this](ui::Instance& instance, int p) {
        leaveSavesPage(instance);
        if (slotCode == kStartMenuSlot) {
            if (instance.requestedClass == ids.mainPage) {
                slide(p, kRight, kSlideTime);
            } else if (instance.requestedClass == ids.deletePage) {
                slide(p, kLeft, kSlideTime);
            }
        }
        return 0;
    });
    // The engine passes a page to this handler and an element to the delete and overwrite
    // confirmations below, whose targetClass decides where they go.
    bind(0x47ABA0, [this](ui::Instance& instance, int p) { return savesNavigation(instance, p); });
    bind(0x47AEC0, [this](ui::Instance& instance, int) { return savesListInput(instance); });
    bind(0x47AC90, [this](ui::Instance& instance, int) { return loadSelectedSave(instance); });
    bind(0x47AE90, [this](ui::Instance& instance, int) { return askDelete(instance); });
    bind(0x47B710, [this, homeTime](ui::Instance& instance, int p) {
        enterDeletePage(instance, p);
        slide(p, kHome, homeTime());
        return 0;
    });
    bind(0x47B790, [this](ui::Instance&, int p) {
        if (slotCode == kStartMenuSlot) slide(p, kRight, kSlideTime);
        return 0;
    });
    bind(0x47B800, [this](ui::Instance& instance, int e) { return eraseSelectedSave(instance, e); });
    bind(0x47B850, [this, homeTime](ui::Instance& instance, int p) {
        enterOverwritePage(instance, p);
        slide(p, kHome, homeTime());
        return 0;
    });
    bind(0x47B900, [this](ui::Instance&, int p) {
        if (slotCode == kStartMenuSlot) slide(p, kRight, kSlideTime);
        return 0;
    });
    bind(0x47BA30, [this](ui::Instance& instance, int e) { return overwriteConfirmed(instance, e); });
    bind(0x47BB40, [this](ui::Instance&, int) {
        enterOptionsPage();
        return 0;
    });
    bind(0x47BB90, [this](ui::Instance&, int p) {
        slide(p, kRight, kSlideTime);
        return 0;
    });
    bind(0x47BBB0, [this](ui::Instance&, int p) {
        enterQuitPage();
        slide(p, kHome, kSlideTime);
        return 0;
    });
    bind(0x47BBF0, [this](ui::Instance&, int p) {
        slide(p, kRight, kSlideTime);
        return 0;
    });
    bind(0x47BC10, [this](ui::Instance& instance, int) { return confirmQuit(instance); });
    bind(0x4AE060, [this](ui::Instance& instance, int) { return saveButton(instance); });
    bind(0x47ADB0, [this](ui::Instance& instance, int) { return saveToSelected(instance); });
    bind(0x4AE120, [this](ui::Instance&, int p) {
        enterAdviceListPage(p);
        return 0;
    });
    bind(0x4AE3A0, [this](ui::Instance&, int p) {
        enterAdviceChosenPage(p);
        return 0;
    });
    bind(0x4AE220, [this](ui::Instance& instance, int) { return adviceRowActivated(instance); });
    bind(0x4AE260, [this](ui::Instance& instance, int) { return returnToAdviceList(instance); });
    bind(0x4AE480, [this](ui::Instance& instance, int) { return payAdvice(instance); });
}

// ---- Opening ---------------------------------------------------------------------------------

void StartMenu::initialize(ui::Instance& instance) {
    // The slot code is stored here because every later handler branches on it to tell the save
    // screen from the start menu.
    slotCode = instance.slotCode;
    if (slotCode == kSaveScreenSlot) {
        // The save screen opens on its own root page with the first menu entry selected.
        instance.currentClass = ids.saveRootPage;
        setSelected(ids.saveRootMenu, 0);
        for (const std::int32_t w : {ids.adviceRows, ids.adviceButtons, ids.saveRootMenu}) {
            if (w >= 0) system_.applyObjectFlagsToList(w, kParticles, false);
        }
        if (ui::Element* shared = element(ids.saveShared)) shared->layer = 6;
    } else {
        // The start menu opens on the main page with its lists laid out, and every sub-page is
        // placed off to the right.
        instance.currentClass = ids.mainPage;
        if (ids.mainMenu >= 0) {
            system_.applyObjectFlagsToList(ids.mainMenu, kParticles, false);
            system_.applyObjectFlagsToList(ids.mainMenu, kMainEntryThird, true);
            system_.setListHeight(ids.mainMenu, 40);
            system_.setListX(ids.mainMenu, 0);
            system_.distributeListY(ids.mainMenu, 120, 80);
        }
        for (const std::int32_t w : {ids.newGameButtons, ids.savesButtons, ids.quitButtons}) {
            if (w >= 0) system_.applyObjectFlagsToList(w, kParticles, false);
        }
        if (ids.newGameButtons >= 0) system_.distributeListY(ids.newGameButtons, 260, 60);
        if (ids.deleteButtons >= 0) system_.distributeListY(ids.deleteButtons, 200, 80);
        if (ids.overwriteButtons >= 0) system_.distributeListY(ids.overwriteButtons, 200, 80);
        if (ids.quitButtons >= 0) system_.distributeListY(ids.quitButtons, 260, 60);
        if (ids.details >= 0) system_.setListColor(ids.details, 170, 170, 170);
        // selectedRow -1 means no save row is chosen, which savesNavigation, loadSelectedSave and
        // the list input treat as the name-choice state.
        selectedRow = -1;
        slide(ids.mainPage, kHome, 0.0f);
        for (const std::int32_t p : {ids.newGamePage, ids.savesPage, ids.optionsPage, ids.quitPage, ids.deletePage,
                                     ids.overwritePage}) {
            slide(p, kRight, 0.0f);
        }
        instance.keepPreviousPage = 1;
    }
    system_.activate(instance);
}

// ---- Slots and names -------------------------------------------------------------------------

bool StartMenu::loadSlots() {
    // The file flag is also stored in fileRead for fileFull. The details array is refreshed in the
    // same call so that slot indices in both arrays agree.
    fileRead = host_.loadSlotNames(slotNames);
    for (std::string& name : slotNames) {
        // Truncation keeps stored names consistent with cut(), so countName and nthSlotByName can
        // match them.
        if (name.size() > kNameLimit) name.resize(kNameLimit);
    }
    host_.loadSlotDetails(slotDetails);
    return fileRead;
}

// Counts each non-empty name at its first occurrence only, by searching the slots before it. For
// example, names {A, "", A, B} give 2.
int StartMenu::countUniqueNames() const {
    int count = 0;
    for (std::size_t i = 0; i < slotNames.size(); ++i) {
        if (slotNames[i].empty()) continue;
        if (std::find(slotNames.begin(), slotNames.begin() + static_cast<std::ptrdiff_t>(i), slotNames[i]) ==
            slotNames.begin() + static_cast<std::ptrdiff_t>(i)) {
            ++count;
        }
    }
    return count;
}

// Walks the slots in the same first-occurrence order as countUniqueNames, so index i means the
// same name in both. A negative index or one past the last name gives an empty string.
std::string StartMenu::uniqueName(int index) const {
    if (index < 0) return {};
    int seen = 0;
    for (std::size_t i = 0; i < slotNames.size(); ++i) {
        if (slotNames[i].empty()) continue;
        const auto begin = slotNames.begin();
        if (std::find(begin, begin + static_cast<std::ptrdiff_t>(i), slotNames[i]) != begin + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        if (seen == index) return slotNames[i];
        ++seen;
    }
    return {};
}

int StartMenu::countName(const std::string& name) const {
    const std::string wanted = cut(name);
    return static_cast<int>(std::count(slotNames.begin(), slotNames.end(), wanted));
}

// Returns the slot index of the n-th slot (0-based, in slot order) holding the name, or -1 when
// there are fewer. For example, names {A, B, A} with n=1 for A give slot 2.
int StartMenu::nthSlotByName(const std::string& name, int n) const {
    if (n < 0) return -1;
    const std::string wanted = cut(name);
    int seen = 0;
    for (std::size_t i = 0; i < slotNames.size(); ++i) {
        if (slotNames[i] != wanted) continue;
        if (seen == n) return static_cast<int>(i);
        ++seen;
    }
    return -1;
}

// Adds up the slot count of each distinct name, so every non-empty slot is counted once.
int StartMenu::usedSlots() const {
    int sum = 0;
    const int names = countUniqueNames();
    for (int i = 0; i < names; ++i) sum += countName(uniqueName(i));
    return sum;
}

int StartMenu::findFreeSlot() const {
    for (std::size_t i = 0; i < slotNames.size(); ++i) {
        if (slotNames[i].empty()) return static_cast<int>(i);
    }
    return -1;
}

// Makes index the shown name. rowCount is its number of saves, lastRow the index of its last save,
// and listEnd one past an extra row. For example, 3 saves give rowCount 3, lastRow 2 and listEnd
// 4.
int StartMenu::selectName(int index) {
    selectedName = uniqueName(index);
    rowCount = countName(selectedName);
    lastRow = rowCount - 1;
    listEnd = rowCount + 1;
    return rowCount;
}

// The file counts as full only when it was read and all 256 slots hold a name; with no file read
// it is never full.
bool StartMenu::fileFull() const { return fileRead && countUniqueNames() > 0 && usedSlots() == kSlotCount; }

// The view captures this, so it must not outlive the menu. Its slotDetails maps (name, row)
// through nthSlotByName to that slot's details, and gives nullptr for a row with no slot, such as
// the new-save row.
SlotListView StartMenu::slotListView(int code, bool editing, int dayLength,
                                     std::function<std::string(int)> lineText) const {
    SlotListView view;
    view.slotCode = code;
    view.editing = editing;
    view.row = selectedRow;
    view.count = rowCount;
    view.selectedName = selectedName;
    view.typedName = typedName;
    view.dayLength = dayLength;
    view.lineText = std::move(lineText);
    view.slotDetails = [this](const std::string& name, int row) -> const SaveSlotDetails* {
        const int slot = nthSlotByName(name, row);
        return slot >= 0 ? &slotDetails[static_cast<std::size_t>(slot)] : nullptr;
    };
    return view;
}

void StartMenu::setTitle(std::int16_t line) { setTextLine(ids.title, line); }

// ---- New game --------------------------------------------------------------------------------

void StartMenu::enterNewGamePage(ui::Instance& instance) {
    // Character capture runs while this page is entered and is turned off by the page's leave
    // handler.
    host_.captureChars(true);
    typedName.clear();
    cursor = 0;
    loadSlots();
    // When the file is full, focus starts on the buttons at position 1, the name field is skipped
    // and the confirm button is made unselectable. The message line is shown with its own text.
    const bool full = fileFull();
    const int p = instance.currentClass;
    setSelected(ids.newGameButtons, full ? 1 : 0);
    setCurrentWidget(p, full ? 1 : 0);
    system_.setObjectSecondaryFlags(ids.nameField, kListSkipped, full);
    system_.setObjectSecondaryFlags(ids.newGameButtons, kListReachable, !full);
    if (ids.confirm >= 0) system_.setObjectRenderFlags(ids.confirm, kNotSelectable, full);
    message.clear();
    hide(ids.messageLine, !full);
    showFileNotice();
    setTitle(0);
}

int StartMenu::newGameHandler(ui::Instance& instance) {
    const int p = instance.currentClass;
    const int current = currentWidget(p);
    if (current < 0) return 0;
    // Moves focus by hand between the name field (widget position 0) and the buttons (position 1).
    // Up returns to the field only from the first button and only when the field is not skipped.
    // Returns 1 when it used the input.
    if (current == ids.nameField && (instance.input & ui::kInputDown) != 0) {
        setCurrentWidget(p, 1);
        return 1;
    }
    if (current == ids.newGameButtons && (instance.input & ui::kInputUp) != 0) {
        const ui::Widget* buttons = widget(ids.newGameButtons);
        const bool fieldReachable = system_.getObjectSecondaryFlags(ids.nameField, kListSkipped) == 0;
        if (fieldReachable && buttons != nullptr && buttons->selectedPosition == 0) {
            setCurrentWidget(p, 0);
            return 1;
        }
    }
    return 0;
}

int StartMenu::nameInput(ui::Instance& instance) {
    // consumeChar gives 0 when no character is waiting; the arrow keys then move the cursor
    // instead.
    const int c = host_.consumeChar();
    const auto length = static_cast<std::int32_t>(typedName.size());
    // typedName is changed outside this handler (cleared on entry, cut in createNewSave), so the
    // cursor is brought back into range first.
    cursor = std::clamp(cursor, 0, length);
    switch (c) {
    case 0:
        if ((instance.input & ui::kInputLeft) != 0 && cursor > 0) {
            --cursor;
            return 1;
        }
        if ((instance.input & ui::kInputRight) != 0 && cursor < length) {
            ++cursor;
            return 1;
        }
        return 0;
    case 9:
    // Tab and escape are left to the engine.
    case 27: return 0;
    // Backspace deletes the character before the cursor, and does nothing at position 0.
    case 8:
        if (cursor == 0) return 0;
        typedName.erase(static_cast<std::size_t>(cursor - 1), 1);
        --cursor;
        return 1;
    // Enter with a non-empty name moves focus to the first button instead of confirming.
    case 13:
        if (typedName.empty()) return 0;
        setSelected(ids.newGameButtons, 0);
        setCurrentWidget(instance.currentClass, 1);
        return 1;
    default:
        // Any other code is inserted at the cursor, up to kTypedNameLimit (20) characters, which
        // is below kNameLimit, so a typed name is not cut on lookup.
        if (typedName.size() >= kTypedNameLimit) return 0;
        typedName.insert(static_cast<std::size_t>(cursor), 1, static_cast<char>(c));
        ++cursor;
        return 1;
    }
}

int StartMenu::createNewSave(ui::Instance& instance) {
    // Only the text before the cursor is kept; for example, "Alex" with the cursor at 2 becomes
    // "Al". A cursor at 0 leaves the page as it is.
    if (cursor <= 0) return 1;
    typedName.resize(std::min(typedName.size(), static_cast<std::size_t>(cursor)));
    host_.setNewGameName(typedName);
    // When a file was read, a name already in use goes to the overwrite page, no free slot leaves
    // the page as it is, and otherwise the game starts with result 1.
    if (loadSlots()) {
        if (countName(typedName) > 0) {
            switchTo(instance, ids.overwritePage);
            return 1;
        }
        if (findFreeSlot() < 0) return 1;
        close(instance, 1);
        return 1;
    }
    // A file that cannot be created would lose every save of the new game: it does not
    // start, and the page stays for another try.
    if (!host_.createSaveFile()) {
        showMessage(failureText(kNoFileMadeText, host_.lastSaveProblem()));
        return 1;
    }
    close(instance, 1);
    return 1;
}

// Returns 1 whether or not the page has a parent to go back to.
int StartMenu::returnToParent(ui::Instance& instance) {
    const ui::Class* current = page(instance.currentClass);
    if (current != nullptr && current->parent >= 0) system_.switchClass(instance, current->parent);
    return 1;
}

// ---- Saves page ------------------------------------------------------------------------------

void StartMenu::enterSavesPage(ui::Instance&, int p) {
    // The counts are reset first, so a file that could not be read leaves an empty list.
    nameCount = 0;
    rowCount = 0;
    clearMessage();
    if (loadSlots()) nameCount = countUniqueNames();
    if (slotCode == kSaveScreenSlot) {
        // The save screen lists only the running game's own name.
        selectedName = cut(host_.saveName());
        if (nameCount > 0) rowCount = countName(selectedName);
        firstRow = 0;
        // When the file is full there is no new-save row, and lastRow stops at the last save.
        // Otherwise lastRow equals rowCount, which is the new-save row that saveSelectedRow fills
        // from findFreeSlot. For example, 2 saves in a file that is not full give rows 0..2 with
        // row 2 selected.
        if (fileFull()) {
            lastRow = rowCount - 1;
            hide(ids.messageLine, false);
        } else {
            lastRow = rowCount;
        }
        selectedRow = lastRow;
        listEnd = lastRow + 2;
        setCurrentWidget(p, 0);
        selectable(ids.save, true);
        hide(ids.save, false);
        selectable(ids.load, false);
        hide(ids.load, true);
        selectable(ids.erase, true);
        system_.setObjectSecondaryFlags(ids.saveList, kListSkipped, false);
        // The main menu list behind this page is made unreachable and undrawn; the main page's
        // entry handler undoes this.
        system_.setObjectSecondaryFlags(ids.mainMenu, kListSkipped, true);
        system_.setObjectSecondaryFlags(ids.mainMenu, kListHidden, true);
        setParent(p, ids.saveRootPage);
        copyRenderFlags(p, ids.saveRootPage);
        // Back and the parent both lead to the save root page, so returnToParent and the Back
        // button agree.
        if (ui::Element* back = element(ids.back)) back->targetClass = ids.saveRootPage;
        setY(ids.save, 266);
        setY(ids.erase, 326);
        setY(ids.back, 386);
        if (ui::Element* erase = element(ids.erase)) erase->textIndex = 11;
        if (ui::Element* back = element(ids.back)) back->textIndex = 3;
        setTitle(0);
    } else {
        if (nameCount > 0) {
            // The save list's itemCount is used as the position of the shown name, which
            // savesListInput cycles through with Left and Right.
            if (ui::Widget* list = widget(ids.saveList)) list->itemCount = 0;
            selectName(0);
            // firstRow -1 lets Up from row 0 step to -1, the state where Left and Right choose the
            // name.
            firstRow = -1;
            setCurrentWidget(p, 0);
            setSelected(ids.savesButtons, 0);
            system_.setObjectSecondaryFlags(ids.saveList, kListSkipped, false);
            selectable(ids.load, true);
            selectable(ids.erase, true);
            selectedRow = -1;
        } else {
            // With no saves, focus starts on the buttons, the list is skipped, and load and delete
            // are not selectable.
            setCurrentWidget(p, 1);
            setSelected(ids.savesButtons, 3);
            system_.setObjectSecondaryFlags(ids.saveList, kListSkipped, true);
            selectable(ids.load, false);
            selectable(ids.erase, false);
        }
        selectable(ids.save, false);
        hide(ids.save, true);
        hide(ids.load, false);
        system_.setObjectSecondaryFlags(ids.mainMenu, kListSkipped, true);
        setParent(p, ids.mainPage);
        copyRenderFlags(p, ids.mainPage);
        if (ui::Element* back = element(ids.back)) back->targetClass = ids.mainPage;
        setY(ids.load, 266);
        setY(ids.erase, 326);
        setY(ids.back, 386);
        if (ui::Element* erase = element(ids.erase)) erase->textIndex = 2;
        if (ui::Element* back = element(ids.back)) back->textIndex = 9;
        setTitle(1);
    }
    showFileNotice();
    hideDetails(true);
}

void StartMenu::leaveSavesPage(ui::Instance& instance) {
    // Undoes the throttling and the input mask that savesNavigation sets while the list has focus.
    instance.throttled = 0;
    system_.host->setInputButtonMask(8255);
}

int StartMenu::savesNavigation(ui::Instance& instance, int p) {
    // While the save list has focus, input is throttled and the button mask is cleared; otherwise
    // the mask is restored.
    const bool listFocused = ids.saveList >= 0 && currentWidget(p) == ids.saveList;
    instance.throttled = listFocused ? 1 : 0;
    system_.host->setInputButtonMask(listFocused ? 0 : 8255);
    // With no row chosen, Left and Right are left to the name cycling in savesListInput, so the
    // page selection does not move.
    if (selectedRow == -1) return 0;
    if (!system_.moveMenuPageSelection(instance, p, ui::kInputLeft, ui::kInputRight)) return 0;
    if (ids.saveList >= 0 && currentWidget(p) == ids.saveList) {
        setSelected(ids.savesButtons, slotCode == kSaveScreenSlot ? 1 : 0);
    }
    return 1;
}

int StartMenu::savesListInput(ui::Instance& instance) {
    const std::uint32_t input = instance.input;
    if (ids.scrollArrows >= 0) {
        // The arrows appear only when lastRow exceeds 7. For example, with lastRow 10 and row 5, 5
        // > 3 shows the upper arrow and 5 < 6 shows the lower one.
        system_.setObjectRenderFlags(ids.scrollArrows, kMoreAbove, lastRow > 7 && selectedRow > 3);
        system_.setObjectRenderFlags(ids.scrollArrows, kMoreBelow, lastRow > 7 && selectedRow < lastRow - 4);
    }
    // Only on the start menu with no row chosen, Left and Right cycle the shown name with
    // wrap-around. For example, 3 names at position 0 with Left give position 2.
    if (slotCode == kStartMenuSlot && selectedRow == -1 && nameCount > 0) {
        ui::Widget* list = widget(ids.saveList);
        if (list != nullptr && (input & (ui::kInputLeft | ui::kInputRight)) != 0) {
            int position = std::clamp(list->itemCount, 0, nameCount - 1);
            if ((input & ui::kInputLeft) != 0) {
                position = (position < 1 ? nameCount : position) - 1;
            } else {
                position = position + 1 >= nameCount ? 0 : position + 1;
            }
            list->itemCount = position;
            selectName(position);
        }
    }
    // Rows wrap between firstRow and lastRow: on the start menu, Up from row 0 gives -1, and Down
    // from lastRow also gives -1. Details are hidden on the new-save row and on -1.
    if ((input & (ui::kInputUp | ui::kInputDown)) != 0) {
        if ((input & ui::kInputUp) != 0) {
            selectedRow = selectedRow > firstRow ? selectedRow - 1 : lastRow;
        } else {
            selectedRow = selectedRow < lastRow ? selectedRow + 1 : firstRow;
        }
        hideDetails(selectedRow < 0 || selectedRow >= rowCount);
        return 1;
    }
    // Validate on a chosen row moves focus to the buttons, on the save button for the save screen
    // and on load for the start menu.
    if ((input & ui::kInputValidate) != 0 && selectedRow != -1) {
        setCurrentWidget(instance.currentClass, 1);
        setSelected(ids.savesButtons, slotCode == kSaveScreenSlot ? 1 : 0);
        return 1;
    }
    return 0;
}

int StartMenu::loadSelectedSave(ui::Instance& instance) {
    // With selectedRow -1, nthSlotByName gives -1 and nothing happens. A found slot becomes the
    // pending scenario, and the menu closes with result 0.
    const int slot = nthSlotByName(selectedName, selectedRow);
    if (slot >= 0 && !slotNames[static_cast<std::size_t>(slot)].empty()) {
        host_.setPendingScenarioId(slot);
        close(instance, 0);
    }
    return 1;
}

int StartMenu::askDelete(ui::Instance& instance) {
    // Only rows that hold a save can be deleted; the new-save row and -1 are ignored.
    if (selectedRow >= 0 && selectedRow < rowCount) switchTo(instance, ids.deletePage);
    return 0;
}

void StartMenu::enterDeletePage(ui::Instance&, int p) {
    setSelected(ids.deleteButtons, 1);
    // The delete page takes the look of whichever page is its parent.
    if (const ui::Class* record = page(p)) copyRenderFlags(p, record->parent);
}

int StartMenu::eraseSelectedSave(ui::Instance& instance, int e) {
    bool failed = false;
    if (selectedRow >= 0) {
        const int slot = nthSlotByName(selectedName, selectedRow);
        if (slot >= 0) failed = !host_.clearSlot(slot);
    }
    // The problem is read right after clearSlot, before the switch runs any page-entry code.
    const SaveProblem problem = failed ? host_.lastSaveProblem() : SaveProblem::None;
    switchToTarget(instance, e);
    // The saves page that the target reloads shows its own notice: the failure goes over it.
    if (failed) showMessage(failureText(kNotDeletedText, problem));
    return 1;
}

void StartMenu::enterOverwritePage(ui::Instance&, int p) {
    // The parent and both buttons point back to the page that asked for the overwrite: the saves
    // page on the save screen, and the new-game page otherwise.
    const int parent = slotCode == kSaveScreenSlot ? ids.savesPage : ids.newGamePage;
    setParent(p, parent);
    if (ui::Element* yes = element(ids.overwriteYes)) yes->targetClass = parent;
    if (ui::Element* no = element(ids.overwriteNo)) no->targetClass = parent;
    setSelected(ids.overwriteButtons, 1);
    copyRenderFlags(p, parent);
}

// ---- Saving ----------------------------------------------------------------------------------

void StartMenu::spendSave(ui::Instance& instance) {
    // A ring is charged only when the instance argument is -1, and the count never goes below
    // zero.
    if (instance.argument != -1) return;
    const int rings = host_.characterStat(kRingsStat);
    if (rings != 0) host_.setCharacterStat(kRingsStat, rings - 1);
}

bool StartMenu::saveInto(ui::Instance& instance, int slot) {
    // The ring is charged only after saveToSlot reports success.
    if (!host_.saveToSlot(slot)) return false;
    spendSave(instance);
    return true;
}

bool StartMenu::saveSelectedRow(ui::Instance& instance) {
    // Row rowCount is the new-save row and goes to the first free slot; any other row goes to that
    // row's slot of selectedName. The screen closes only on success.
    const int slot = selectedRow == rowCount ? findFreeSlot() : nthSlotByName(selectedName, selectedRow);
    if (!saveInto(instance, slot)) return false;
    instance.state = ui::kInstanceClosing;
    return true;
}

int StartMenu::overwriteConfirmed(ui::Instance& instance, int e) {
    bool failed = false;
    SaveProblem problem = SaveProblem::None;
    // The save screen saves into the chosen row. The start menu came here because the typed name
    // was taken, so it clears every slot of that name and starts the game with result 1.
    if (slotCode == kSaveScreenSlot) {
        if (selectedRow >= 0) failed = !saveSelectedRow(instance);
        if (failed) problem = host_.lastSaveProblem();
    } else {
        host_.clearSlotsByName(typedName);
        close(instance, 1);
    }
    switchToTarget(instance, e);
    // The saves page that the target reloads hides the message line: a failure shows it
    // after the switch.
    if (failed) showMessage(failureText(kNotSavedText, problem));
    return 1;
}

int StartMenu::saveToSelected(ui::Instance& instance) {
    // A row below rowCount holds a save and goes through the overwrite page for confirmation; the
    // new-save row saves at once.
    if (selectedRow < rowCount) {
        switchTo(instance, ids.overwritePage);
        return 0;
    }
    if (selectedRow != -1 && !saveSelectedRow(instance)) {
        showMessage(failureText(kNotSavedText, host_.lastSaveProblem()));
    }
    return 0;
}

int StartMenu::saveButton(ui::Instance& instance) {
    // With a nonzero argument and no rings left, the no-rings page opens instead of the saves
    // page.
    if (instance.argument != 0 && host_.characterStat(kRingsStat) == 0) {
        switchTo(instance, ids.noRingsPage);
    } else {
        switchTo(instance, ids.savesPage);
    }
    return 1;
}

// ---- Options and quit ------------------------------------------------------------------------

void StartMenu::enterOptionsPage() {
    // focusOptions is optional and runs only when the screen manager has set it.
    if (focusOptions) focusOptions();
    setTitle(4);
    slide(ids.optionsPage, kHome, kSlideTime);
    slide(ids.optionsRootPage, kHome, kSlideTime);
}

void StartMenu::enterQuitPage() {
    setSelected(ids.quitButtons, 1);
    setTitle(5);
}

void StartMenu::reportUnreadSave(ui::Instance& instance) {
    // The text is set after the switch, because entering the saves page clears the message line.
    switchTo(instance, ids.savesPage);
    showMessage(kUnreadSaveText);
}

int StartMenu::confirmQuit(ui::Instance& instance) {
    // Quitting closes the instance without writing result_.
    instance.state = ui::kInstanceClosing;
    host_.quit();
    return 1;
}

}  // namespace velmora::game
