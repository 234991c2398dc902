#pragma once

#include <cstdint>

#include "game/screens/sneak.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The multiplan (slot code 2), the game's object store: the player moves objects between
// the inventory (object list 0) and the store (object list 1), reads an object's
// description, or destroys a stored object. The mode buttons' selected position is the
// mode: deposit, withdraw, examine or destroy.
class MultiplanScreen {
public:
    static constexpr std::uint32_t kMainPage = 0x4E5930;
    static constexpr std::uint32_t kDescriptionPage = 0x4E5998;
    static constexpr std::uint32_t kDeletePage = 0x4E5A00;
    static constexpr std::uint32_t kModeButtons = 0x4E53A0;
    static constexpr std::uint32_t kObjectList = 0x4E5670;
    static constexpr std::uint32_t kTitleLine = 0x4E5910;
    static constexpr std::uint32_t kDepositButton = 0x4E5270;
    static constexpr std::uint32_t kDestroyButton = 0x4E5348;
    static constexpr std::uint32_t kDescription = 0x4E57E0;
    static constexpr std::uint32_t kFirstRow = 0x4E53C0;

    static constexpr std::uint32_t kDepositHandler = 0x4B0760;
    static constexpr std::uint32_t kWithdrawHandler = 0x4B07E0;
    static constexpr std::uint32_t kExamineHandler = 0x4B0860;
    static constexpr std::uint32_t kDestroyHandler = 0x4B0890;
    static constexpr std::uint32_t kRowActivation = 0x4B05C0;
    static constexpr std::uint32_t kConfirmDelete = 0x4B08C0;
    static constexpr std::uint32_t kCancelDelete = 0x4B0980;
    static constexpr std::uint32_t kButtonsInput = 0x4B09A0;
    static constexpr std::uint32_t kPageUpdate = 0x4B0B00;
    static constexpr std::uint32_t kEnterDescription = 0x4B0510;
    static constexpr std::uint32_t kLeaveDescription = 0x4B0570;

    // Modes: the mode buttons' positions.
    static constexpr std::int32_t kDeposit = 0;
    static constexpr std::int32_t kWithdraw = 1;
    static constexpr std::int32_t kExamine = 2;
    static constexpr std::int32_t kDestroy = 3;
    // The lists shown.
    static constexpr std::int32_t kInventory = 0;
    static constexpr std::int32_t kStore = 1;

    // Lines of the sneak texts the multiplan shows.
    static constexpr int kCannotDestroyMessage = 4;
    static constexpr int kInventoryFullMessage = 6;
    static constexpr int kCannotStoreMessage = 7;
    static constexpr int kMovedMessage = 8;
    // Objects of this type code have a picture shown with their description.
    static constexpr int kPictureTypeCode = 5;
    // Scenario zone event of an examined object.
    static constexpr int kExamineZone = 4;

    MultiplanScreen(ui::System& system, Sneak::Host& host);

    void bindHandlers();
    void initialize(ui::Instance& instance);

    int selectInventory(ui::Instance& instance);
    int selectChest(ui::Instance& instance);
    int focusList(ui::Instance& instance);
    int rowActivation(ui::Instance& instance, int element);
    int confirmDelete(ui::Instance& instance);
    int buttonsInput(ui::Instance& instance, int widget);
    int screenInput(ui::Instance& instance, int classIndex);

    // The objects the list shows.
    std::int32_t total() const;
    // Shows a list (0 inventory, 1 store) with its marking bits, without refilling it.
    void showList(std::int32_t shown);
    // Refills the list after an object moved; the focus goes back to the buttons when the
    // list is empty.
    void afterTransfer();
    // The mode buttons' selected position; -1 without the buttons.
    std::int32_t mode() const;

    std::int32_t mainClass = -1;
    std::int32_t descriptionClass = -1;
    std::int32_t deleteClass = -1;
    std::int32_t buttons = -1;
    std::int32_t list = -1;
    std::int32_t title = -1;
    std::int32_t depositButton = -1;
    std::int32_t destroyButton = -1;
    std::int32_t description = -1;
    std::int32_t firstRow = -1;
    std::int32_t listShown = kInventory;

private:
    ui::Element* element(int index);
    void setCurrentWidget(std::int32_t widgetPosition);
    // Focuses the list when it holds objects: 1, else 0.
    int focusListIfFilled();
    // The list and the title take a button's colour and the rows lose their arrows.
    void colourFrom(int button);

    ui::System& system_;
    Sneak::Host& host_;
};

}  // namespace velmora::game
