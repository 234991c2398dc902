/*
 * Carries out the multiplan screen through handlers bound into the interface engine. The mode
 * buttons choose which object list is shown and what activating a row does. The rows hand object
 * numbers to the sneak host, which moves, examines or destroys them. The constructor resolves the
 * page, widget and element indices and binds the handlers once; initialize then puts an instance
 * on the main page in deposit mode with the inventory shown. The handlers share listShown and the
 * mode buttons' selected position, and the delete page's confirm and cancel both return to the
 * main page.
 */
#include "game/screens/multiplan_screen.h"

#include <cstddef>

namespace velmora::game {

namespace {

// List commands of the sneak host: store an inventory object, take a stored one back,
// destroy a stored one.
constexpr int kStoreObject = 7;
constexpr int kTakeObject = 8;
constexpr int kDestroyObject = 6;

// Marking bits of the list's first list word, with the word's naming bit.
constexpr std::uint32_t kMarkUnstorable = ui::kFirstWordBit | ui::kListTestObjectType;
constexpr std::uint32_t kMarkIndestructible = ui::kFirstWordBit | ui::kListTestObjectFlag;
// While a description is read the buttons take no page selection.
constexpr std::uint32_t kButtonsSkipped = ui::kFirstWordBit | ui::kListSkippedByPageSelection;
// Second-word style bits for the rows' more-above and more-below arrows; initialize and colourFrom
// apply them to the list with false.
constexpr std::uint32_t kArrowStyle = ui::kSecondWordBit | ui::kStyleMoreAbove | ui::kStyleMoreBelow;

}  // namespace

// The bound lambdas capture this, so this object must outlive every call the engine makes to them.
MultiplanScreen::MultiplanScreen(ui::System& system, Sneak::Host& host) : system_(system), host_(host) {
    bindHandlers();
}

void MultiplanScreen::bindHandlers() {
    // Each index is looked up once from its asset address. element, setCurrentWidget, mode and
    // total check it against -1 or the vector's size before use, so an unresolved lookup reads as
    // null, 0 or -1 there.
    mainClass = system_.classAt(kMainPage);
    descriptionClass = system_.classAt(kDescriptionPage);
    deleteClass = system_.classAt(kDeletePage);
    buttons = system_.widgetAt(kModeButtons);
    list = system_.widgetAt(kObjectList);
    title = system_.widgetAt(kTitleLine);
    depositButton = system_.elementAt(kDepositButton);
    destroyButton = system_.elementAt(kDestroyButton);
    description = system_.elementAt(kDescription);
    firstRow = system_.elementAt(kFirstRow);

    // Deposit and withdraw also switch the list shown. Examine and destroy only move the focus to
    // the list, and the action waits for a row activation that reads the mode.
    system_.bind(kDepositHandler, [this](ui::Instance& instance, int) { return selectInventory(instance); });
    system_.bind(kWithdrawHandler, [this](ui::Instance& instance, int) { return selectChest(instance); });
    system_.bind(kExamineHandler, [this](ui::Instance& instance, int) { return focusList(instance); });
    system_.bind(kDestroyHandler, [this](ui::Instance& instance, int) { return focusList(instance); });
    system_.bind(kRowActivation, [this](ui::Instance& instance, int e) { return rowActivation(instance, e); });
    system_.bind(kConfirmDelete, [this](ui::Instance& instance, int) {
        confirmDelete(instance);
        return 0;
    });
    // Leaves the delete page without touching the store; confirmDelete also ends on the main page.
    system_.bind(kCancelDelete, [this](ui::Instance& instance, int) {
        system_.switchClass(instance, mainClass);
        return 1;
    });
    system_.bind(kButtonsInput, [this](ui::Instance& instance, int widget) { return buttonsInput(instance, widget); });
    system_.bind(kPageUpdate, [this](ui::Instance& instance, int c) { return screenInput(instance, c); });
    // Restarts the description's scrolling at the first word and stops page selection from landing
    // on the mode buttons. A picture is loaded only for a selected row that holds an object of the
    // picture type code. The instance is marked silent while the description is read.
    system_.bind(kEnterDescription, [this](ui::Instance& instance, int) {
        system_.scrollWord = 0;
        system_.setObjectSecondaryFlags(buttons, kButtonsSkipped, true);
        const ui::Element* row = element(system_.selectedElement(list));
        if (row != nullptr && row->value != -1 && host_.objectTypeCode(row->value) == kPictureTypeCode) {
            host_.loadScenarObjectImage(row->value);
        }
        instance.silent = 1;
        return 0;
    });
    // Undoes each step of entering the description. The picture is freed even when none was
    // loaded, and the input mask goes back to the press-edge mask.
    system_.bind(kLeaveDescription, [this](ui::Instance& instance, int) {
        system_.setObjectSecondaryFlags(buttons, kButtonsSkipped, false);
        host_.freeScenarObjectImage();
        host_.setInputButtonMask(ui::kInputEdgeMask);
        instance.silent = 0;
        return 0;
    });
}

// Null for a negative or out-of-range index, so the -1 of an unresolved element or an empty
// selection reaches callers as null.
ui::Element* MultiplanScreen::element(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system_.elements.size()) return nullptr;
    return &system_.elements[static_cast<std::size_t>(index)];
}

// On the main page, position 0 is the mode buttons and 1 is the list, as screenInput switches
// between them.
void MultiplanScreen::setCurrentWidget(std::int32_t widgetPosition) {
    if (mainClass < 0) return;
    system_.classes[static_cast<std::size_t>(mainClass)].currentWidget = widgetPosition;
}

std::int32_t MultiplanScreen::mode() const {
    if (buttons < 0 || static_cast<std::size_t>(buttons) >= system_.widgets.size()) return -1;
    return system_.widgets[static_cast<std::size_t>(buttons)].selectedPosition;
}

// 0 when the list is unresolved, so focusListIfFilled and screenInput never move the focus onto
// it.
std::int32_t MultiplanScreen::total() const {
    if (list < 0 || static_cast<std::size_t>(list) >= system_.widgets.size()) return 0;
    return system_.widgets[static_cast<std::size_t>(list)].itemCount;
}

// The unstorable marking holds only while the inventory is shown. The indestructible marking holds
// only while the store is shown in destroy mode. For example, withdraw mode with the store shown
// sets neither bit.
void MultiplanScreen::showList(std::int32_t shown) {
    listShown = shown;
    system_.setObjectSecondaryFlags(list, kMarkUnstorable, shown == kInventory);
    system_.setObjectSecondaryFlags(list, kMarkIndestructible, shown == kStore && mode() == kDestroy);
}

// If the move emptied the list, the focus returns to the buttons so it does not rest on a list
// with no rows.
void MultiplanScreen::afterTransfer() {
    system_.applyObjectListSelectionRender(list, -1, -1);
    if (total() == 0) setCurrentWidget(0);
}

void MultiplanScreen::colourFrom(int button) {
    system_.copyListColor(list, button);
    system_.copyListColor(title, button);
    system_.applyObjectFlagsToList(list, kArrowStyle, false);
}

// The colours come from the deposit button to match position 0, which is written into the buttons
// just before. activate runs last, after every selection, colour and marking is in place.
void MultiplanScreen::initialize(ui::Instance& instance) {
    instance.currentClass = mainClass;
    setCurrentWidget(0);
    if (buttons >= 0) system_.widgets[static_cast<std::size_t>(buttons)].selectedPosition = 0;
    if (list >= 0) system_.widgets[static_cast<std::size_t>(list)].selectedPosition = 0;
    // A first row of value -1 counts as empty: rowActivation and confirmDelete ignore rows holding
    // -1.
    if (ui::Element* row = element(firstRow)) row->value = -1;
    system_.copyListColor(list, depositButton);
    system_.copyListColor(title, depositButton);
    showList(kInventory);
    system_.applyObjectListSelectionRender(list, 0, kInventory);
    system_.applyObjectFlagsToList(list, kArrowStyle, false);
    system_.activate(instance);
}

int MultiplanScreen::focusListIfFilled() {
    if (total() <= 0) return 0;
    setCurrentWidget(1);
    return 1;
}

// Only on the main page. The list is refilled only when the store was shown, so choosing the
// inventory again keeps its current selection.
int MultiplanScreen::selectInventory(ui::Instance& instance) {
    if (instance.currentClass != mainClass) return 0;
    if (listShown == kStore) {
        showList(kInventory);
        system_.applyObjectListSelectionRender(list, 0, kInventory);
    }
    return focusListIfFilled();
}

int MultiplanScreen::selectChest(ui::Instance& instance) {
    if (instance.currentClass != mainClass) return 0;
    if (listShown == kInventory) {
        showList(kStore);
        system_.applyObjectListSelectionRender(list, 0, kStore);
    }
    return focusListIfFilled();
}

int MultiplanScreen::focusList(ui::Instance&) { return focusListIfFilled(); }

// Acts only when the up or down input moved the selection (1). Deposit shows the inventory and
// every other mode shows the store, refilled from position 0. For example, moving from deposit to
// examine (position 2) takes the examine button's colour and shows the store.
int MultiplanScreen::buttonsInput(ui::Instance& instance, int widget) {
    if (system_.moveMenuElementSelection(instance, widget, ui::kInputUp, ui::kInputDown) != 1) return 0;
    const std::int32_t b = mode();
    if (buttons >= 0 && b >= 0 && b < static_cast<std::int32_t>(system_.widgets[static_cast<std::size_t>(buttons)].elements.size())) {
        colourFrom(system_.widgets[static_cast<std::size_t>(buttons)].elements[static_cast<std::size_t>(b)]);
    }
    const std::int32_t shown = b == kDeposit ? kInventory : kStore;
    showList(shown);
    system_.applyObjectListSelectionRender(list, 0, shown);
    return 1;
}

// Left or right toggles the focus between the mode buttons and the list, returning 1 when it
// moved. The buttons give the focus to the list only when the list holds objects.
int MultiplanScreen::screenInput(ui::Instance& instance, int classIndex) {
    if ((instance.input & (ui::kInputLeft | ui::kInputRight)) == 0) return 0;
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system_.classes.size()) return 0;
    ui::Class& page = system_.classes[static_cast<std::size_t>(classIndex)];
    const std::int32_t current = page.currentWidget;
    if (current < 0 || static_cast<std::size_t>(current) >= page.widgets.size()) return 0;
    const std::int32_t widget = page.widgets[static_cast<std::size_t>(current)];
    if (widget == buttons && total() > 0) {
        page.currentWidget = 1;
        return 1;
    }
    if (widget == list) {
        page.currentWidget = 0;
        return 1;
    }
    return 0;
}

// Example: in deposit mode on a row of value 12, command 7 is sent. Reply code 1 refills the list
// and shows the moved text. Any other code shows the cannot-store text, or the inventory-full text
// in withdraw mode. Rows of -1 are ignored, except in destroy mode, which opens the delete page
// for any row.
int MultiplanScreen::rowActivation(ui::Instance& instance, int e) {
    const ui::Element* row = element(e);
    const std::int32_t v = row != nullptr ? row->value : -1;
    const std::int32_t m = mode();
    if ((m == kDeposit || m == kWithdraw) && v != -1) {
        if (host_.moveObjectBetweenLists(v, m == kDeposit ? kStoreObject : kTakeObject).code == 1) {
            afterTransfer();
            host_.message(kMovedMessage);
        } else {
            host_.message(m == kDeposit ? kCannotStoreMessage : kInventoryFullMessage);
        }
        return 0;
    }
    if (m == kExamine && v != -1) {
        if (ui::Element* d = element(description)) d->value = v;
        system_.switchClass(instance, descriptionClass);
        // A record reply of code 3 gives the zone event -1 instead of the record's value.
        const ui::Host::Reply record = host_.loadActiveObjectRecord(v);
        host_.addZoneToScene(kExamineZone, record.code == 3 ? -1 : record.value);
        return 1;
    }
    if (m == kDestroy) {
        system_.switchClass(instance, deleteClass);
        return 1;
    }
    return 0;
}

// Destroys the list's current selection, not the activated row. With the inventory shown it only
// shows the cannot-destroy text, and an empty selection does nothing. Both ways end on the main
// page.
int MultiplanScreen::confirmDelete(ui::Instance& instance) {
    if (listShown == kStore) {
        const ui::Element* row = element(system_.selectedElement(list));
        if (row != nullptr && row->value != -1) {
            if (host_.moveObjectBetweenLists(row->value, kDestroyObject).code == 1) {
                afterTransfer();
            } else {
                host_.message(kCannotDestroyMessage);
            }
        }
    } else {
        host_.message(kCannotDestroyMessage);
    }
    system_.switchClass(instance, mainClass);
    return 0;
}

}  // namespace velmora::game
