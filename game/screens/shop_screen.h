#pragma once

#include <array>
#include <cstdint>

#include "game/screens/sneak.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The shops: one screen opened under ten shop numbers (slot codes 20 to 28 are shops 0 to
// 8, slot 32 shop 9; the instance's mode is the shop number). Shop 0 buys from the player,
// who can only sell there; shops 1 to 9 sell what the game selected as their stock before
// opening the screen. The mode buttons' selected position is the shop's mode: buy, sell,
// examine or exit. Buying, selling and examining go through the game's sneak host.
class ShopScreen {
public:
    static constexpr std::uint32_t kShopPage = 0x4E3970;
    static constexpr std::uint32_t kConfirmPage = 0x4E3A40;
    static constexpr std::uint32_t kExaminePage = 0x4E39D8;
    static constexpr std::uint32_t kModeButtons = 0x4E3370;
    static constexpr std::uint32_t kObjectList = 0x4E3640;
    static constexpr std::uint32_t kTitleLines = 0x4E38E0;
    static constexpr std::uint32_t kBuyButton = 0x4E3240;
    static constexpr std::uint32_t kSellButton = 0x4E3288;
    static constexpr std::uint32_t kPreview = 0x4E3900;
    static constexpr std::uint32_t kTitle = 0x4E37B0;

    static constexpr std::uint32_t kListInput = 0x42AFF0;
    static constexpr std::uint32_t kRowActivation = 0x4AEAA0;
    static constexpr std::uint32_t kBuyHandler = 0x4AED00;
    static constexpr std::uint32_t kSellHandler = 0x4AED30;
    static constexpr std::uint32_t kExamineHandler = 0x4AED60;
    static constexpr std::uint32_t kConfirmSale = 0x4AEC00;
    static constexpr std::uint32_t kCancelSale = 0x4AECE0;
    static constexpr std::uint32_t kPageUpdate = 0x4AEE00;

    // Modes: the mode buttons' positions.
    static constexpr std::int32_t kBuy = 0;
    static constexpr std::int32_t kSell = 1;
    static constexpr std::int32_t kExamine = 2;
    static constexpr std::int32_t kExit = 3;

    // Lines of the sneak texts the shop shows, and the interface sounds it plays.
    static constexpr int kSaleRefusedMessage = 7;
    static constexpr int kInventoryFullMessage = 8;
    static constexpr int kNoMoneyMessage = 9;
    static constexpr int kBoughtMessage = 21;
    static constexpr int kBoughtSound = 16;
    static constexpr int kSoldSound = 17;
    static constexpr int kRefusedSound = 18;
    static constexpr int kMoneyStat = 4;

    // The title line of the screen's text, by shop number 0 to 9.
    static constexpr std::array<std::int32_t, 10> kShopTitleText{10, 18, 13, 15, 11, 17, 12, 16, 14, 19};

    ShopScreen(ui::System& system, Sneak::Host& host);

    void bindHandlers();
    // Prepares an instance whose mode is the shop number.
    void initialize(ui::Instance& instance);

    int rowActivation(ui::Instance& instance, int element);
    int tabButton(ui::Instance& instance);
    int sellSelected(ui::Instance& instance);
    int screenInput(ui::Instance& instance, int classIndex);
    // Whether the object at a position of the shop's list is one the player may buy (not
    // already carried), and one the player may sell.
    bool objectAvailable(int position);
    bool objectTradable(int position);

    // The shop's mode: the mode buttons' selected position; -1 without the buttons.
    std::int32_t mode() const;

    std::int32_t shopClass = -1;
    std::int32_t confirmClass = -1;
    std::int32_t examineClass = -1;
    std::int32_t buttons = -1;
    std::int32_t list = -1;
    std::int32_t titles = -1;
    std::int32_t buyButton = -1;
    std::int32_t sellButton = -1;
    std::int32_t preview = -1;
    std::int32_t title = -1;

private:
    ui::Element* element(int index);
    void setCurrentWidget(int classIndex, std::int32_t widgetPosition);

    ui::System& system_;
    Sneak::Host& host_;
};

}  // namespace velmora::game
