/*
 * Drives the shop screen through the screen manager as the game would, pressing keys step by step
 * against an ObjectListsHost. The tests set and read the host's lists, money, prices, capacity,
 * messages and sounds. List 0 is what the player carries and list 3 the stock chosen before
 * opening. Slot 20 opens the shop that takes objects from the player, and the other slots open
 * shops that sell. The focus moves between widget 0, the buttons, and widget 1, the object list.
 * Validating a row switches the same instance to a confirmation or examine class.
 */
#include "game/screens/shop_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "game/screens/i2d_screens.h"
#include "tests/game/screens/object_lists_host.h"
#include "tests/game/screens/screens_stepper.h"

namespace velmora::game {
namespace {

class ShopTest : public testkit::ScreensStepper<testkit::ObjectListsHost> {
protected:
    ShopScreen& shop = *screens.shop;

    void SetUp() override {
        // Bound before the base SetUp runs the screens' first update.
        bindQuestionRows();
        ScreensStepper::SetUp();
    }
    void openShop(int slot) {
        ASSERT_TRUE(screens.open(slot, -1, -1));
        step(0);
        step(0, 600);
    }
    ui::Element& element(int index) { return screens.system.elements[static_cast<std::size_t>(index)]; }
    ui::Widget& widget(int index) { return screens.system.widgets[static_cast<std::size_t>(index)]; }
    // The shop class's focused widget: 0 for the button column and 1 for the object list, as the
    // tests below assert.
    std::int32_t currentWidget() { return screens.system.classes[static_cast<std::size_t>(shop.shopClass)].currentWidget; }
};

TEST_F(ShopTest, EachShopNumberShowsItsTitleLine) {
    host.lists[0] = {testkit::kKey};
    host.lists[3] = {testkit::kRope};
    // Each pair is a slot and its title line. Slot 32 is the only slot whose mode is not slot -
    // 20; it gets mode 9 instead.
    const std::pair<int, std::int32_t> cases[] = {{20, 10}, {21, 18}, {22, 13}, {23, 15}, {24, 11},
                                                  {25, 17}, {26, 12}, {27, 16}, {28, 14}, {32, 19}};
    for (const auto& [slot, line] : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        // Set again before each open: only slot 20 turns the context to 0, the inventory, while
        // the others keep the stock at 3.
        host.context = 3;
        ASSERT_TRUE(screens.open(slot, -1, -1));
        EXPECT_EQ(screens.instances.back().mode, slot == 32 ? 9 : slot - 20);
        EXPECT_EQ(ui::textLine(element(shop.title).textIndex), line);
        const bool buyer = slot == 20;
        EXPECT_EQ(shop.mode(), buyer ? ShopScreen::kSell : ShopScreen::kBuy);
        const ui::Element& buy = element(shop.buyButton);
        const ui::Element& sell = element(shop.sellButton);
        EXPECT_EQ((buy.styleFlags & ui::kStyleHidden) != 0, buyer);
        EXPECT_EQ((buy.stateFlags & ui::kStateNotSelectable) != 0, buyer);
        EXPECT_EQ((sell.styleFlags & ui::kStyleHidden) != 0, !buyer);
        EXPECT_EQ((sell.stateFlags & ui::kStateNotSelectable) != 0, !buyer);
        // Shop 0 lists the inventory; the others the stock selected before opening.
        EXPECT_EQ(host.context, buyer ? 0 : 3);
        EXPECT_EQ(element(widget(shop.list).elements[0]).value, 0);
        const std::uint32_t marks = widget(shop.list).firstListWord;
        // The list's first word has both 0xC000 bits only in the shop that takes objects, and the
        // 0x20000 bit only in the others.
        EXPECT_EQ((marks & 0xC000u) == 0xC000u, buyer);
        EXPECT_EQ((marks & 0x20000u) != 0, !buyer);
        screens.processSlotNow(slot);
    }
}

// Shop 0 buys the lamp: half its price goes to the money and the lamp leaves the inventory.
TEST_F(ShopTest, SellingTheLampInShopZeroPaysHalfItsPrice) {
    host.lists[0] = {testkit::kKey, testkit::kLamp};
    host.money = 100;
    // The lamp brings 40, half of 80. Later the key brings 15 more, taking the money from 140 to
    // 155.
    openShop(20);
    press(ui::kInputValidate);  // the sell button: the focus goes to the list
    ASSERT_EQ(currentWidget(), 1);
    press(ui::kInputDown);
    ASSERT_EQ(widget(shop.list).selectedPosition, 1);
    press(ui::kInputValidate);  // the lamp's row: the confirmation
    ASSERT_EQ(screens.instances.back().currentClass, shop.confirmClass);
    press(ui::kInputValidate);  // confirm
    EXPECT_EQ(host.money, 140);
    EXPECT_EQ(host.lists[0], (std::vector<int>{testkit::kKey}));
    EXPECT_EQ(host.uiSounds, (std::vector<int>{ShopScreen::kSoldSound}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(screens.instances.back().currentClass, shop.shopClass);
    EXPECT_EQ(widget(shop.list).itemCount, 1);
    EXPECT_EQ(currentWidget(), 1) << "an object is left: the focus stays on the list";

    // Selling the last object puts the focus back on the buttons.
    press(ui::kInputUp);
    // Up returns to the key, the only row left. The first validate asks for confirmation and the
    // second sells.
    press(ui::kInputValidate);
    press(ui::kInputValidate);
    EXPECT_EQ(host.money, 155);
    EXPECT_TRUE(host.lists[0].empty());
    EXPECT_EQ(currentWidget(), 0);
}

TEST_F(ShopTest, AnObjectThatCannotBeSoldStaysAndTheSaleIsRefused) {
    host.lists[0] = {testkit::kKey};
    // An object in the host's fixed list is shown as unavailable, and its sale is refused with a
    // message.
    host.fixed = {testkit::kKey};
    host.money = 10;
    openShop(20);
    EXPECT_NE(element(widget(shop.list).elements[0]).styleFlags & ui::kStyleUnavailable, 0u) << "marked";
    press(ui::kInputValidate);
    press(ui::kInputValidate);
    press(ui::kInputValidate);
    EXPECT_EQ(host.money, 10);
    EXPECT_EQ(host.lists[0], (std::vector<int>{testkit::kKey}));
    EXPECT_EQ(host.messages, (std::vector<int>{ShopScreen::kSaleRefusedMessage}));
}

// Buying: too little money changes nothing (message 9), a full inventory neither (message
// 8), an object already carried only sounds; a purchase pays and shows message 21.
TEST_F(ShopTest, BuyingWithTooLittleMoneyChangesNothing) {
    host.lists[0] = {testkit::kKey};
    host.lists[3] = {testkit::kKey, testkit::kLamp, testkit::kRope};
    host.money = 50;
    host.context = 3;
    openShop(21);
    ASSERT_EQ(shop.mode(), ShopScreen::kBuy);
    EXPECT_NE(element(widget(shop.list).elements[0]).styleFlags & ui::kStyleUnavailable, 0u) << "the key is carried";
    press(ui::kInputValidate);  // the buy button
    ASSERT_EQ(currentWidget(), 1);

    // A carried object is refused with the refused sound alone, without any message.
    press(ui::kInputValidate);  // the key, already carried
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.uiSounds, (std::vector<int>{ShopScreen::kRefusedSound}));

    host.uiSounds.clear();
    press(ui::kInputDown);
    press(ui::kInputValidate);  // the lamp, 80 with 50 in hand
    EXPECT_EQ(host.messages, (std::vector<int>{ShopScreen::kNoMoneyMessage}));
    EXPECT_EQ(host.uiSounds, (std::vector<int>{ShopScreen::kRefusedSound}));
    EXPECT_EQ(host.money, 50);
    EXPECT_EQ(host.lists[0], (std::vector<int>{testkit::kKey}));
    EXPECT_EQ(host.lists[3], (std::vector<int>{testkit::kKey, testkit::kLamp, testkit::kRope}));

    host.messages.clear();
    host.uiSounds.clear();
    // With the key already carried, a capacity of 1 leaves no room for a second object.
    host.capacity = 1;
    press(ui::kInputDown);
    press(ui::kInputValidate);  // the rope, affordable, but no room
    EXPECT_EQ(host.messages, (std::vector<int>{ShopScreen::kInventoryFullMessage}));
    EXPECT_EQ(host.money, 50);

    host.messages.clear();
    host.uiSounds.clear();
    host.capacity = 8;
    press(ui::kInputValidate);
    EXPECT_EQ(host.messages, (std::vector<int>{ShopScreen::kBoughtMessage}));
    EXPECT_EQ(host.uiSounds, (std::vector<int>{ShopScreen::kBoughtSound}));
    EXPECT_EQ(host.money, 30);
    // The bought rope goes to the front of the inventory, and its price of 20 comes off the 50.
    EXPECT_EQ(host.lists[0], (std::vector<int>{testkit::kRope, testkit::kKey}));
    EXPECT_NE(element(widget(shop.list).elements[2]).styleFlags & ui::kStyleUnavailable, 0u) << "now carried";
}

// A refused purchase names its reason: money below the price, else a full inventory.
// Money equal to the price is enough.
TEST_F(ShopTest, ARefusedPurchaseSaysWhetherMoneyOrRoomWasShort) {
    struct Case {
        const char* name;
        int money;
        std::size_t capacity;
        std::vector<int> messages;
        int moneyAfter;
    };
    // Money is checked first: one coin short shows the money message even with a full inventory.
    // Only money equal to the price goes on to the room check.
    const Case cases[] = {
        {"one short, room", 79, 8, {ShopScreen::kNoMoneyMessage}, 79},
        {"one short, full", 79, 1, {ShopScreen::kNoMoneyMessage}, 79},
        {"exact, full", 80, 1, {ShopScreen::kInventoryFullMessage}, 80},
        {"exact, room", 80, 8, {ShopScreen::kBoughtMessage}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.lists[0] = {testkit::kKey};
        host.lists[3] = {testkit::kLamp};  // 80
        host.money = c.money;
        host.capacity = c.capacity;
        host.messages.clear();
        host.context = 3;
        openShop(21);
        press(ui::kInputValidate);  // the buy button
        press(ui::kInputValidate);  // the lamp
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.money, c.moneyAfter);
        screens.processSlotNow(21);
    }
}

// An object worth nothing cannot be sold; one worth the least coin can.
TEST_F(ShopTest, AnObjectWithoutValueIsNotSold) {
    struct Case {
        int price;
        bool sold;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.price);
        host.lists[0] = {testkit::kKey};
        host.prices[testkit::kKey] = c.price;
        host.money = 10;
        host.messages.clear();
        openShop(20);
        press(ui::kInputValidate);  // the sell button
        press(ui::kInputValidate);  // the key: the confirmation
        press(ui::kInputValidate);  // confirm
        EXPECT_EQ(host.lists[0].empty(), c.sold);
        // A sale that goes through shows no message, as with the lamp. Only the refusal names one.
        EXPECT_EQ(host.messages, c.sold ? std::vector<int>{} : std::vector<int>{ShopScreen::kSaleRefusedMessage});
        EXPECT_EQ(host.money, 10);  // half of 1 is nothing
        screens.processSlotNow(20);
    }
}

TEST_F(ShopTest, TheButtonsKeepTheFocusOnExitAndWithAnEmptyList) {
    host.context = 3;
    openShop(22);  // an empty stock
    press(ui::kInputValidate);
    EXPECT_EQ(currentWidget(), 0) << "nothing to buy: the focus stays";
    press(ui::kInputRight);
    EXPECT_EQ(currentWidget(), 0);
    press(ui::kInputDown);  // the hidden sell button is passed over
    press(ui::kInputDown);
    // The buttons run buy, hidden sell, examine, exit. The next test reaches examine with one
    // Down, so two Downs reach exit here.
    ASSERT_EQ(shop.mode(), ShopScreen::kExit);
    press(ui::kInputRight);
    press(ui::kInputLeft);
    EXPECT_EQ(currentWidget(), 0);
    // Validating exit closes the shop, so its slot is no longer present.
    press(ui::kInputValidate);
    EXPECT_FALSE(screens.slotPresent(22));
}

TEST_F(ShopTest, ExaminingAnObjectShowsItOnThePreview) {
    host.lists[3] = {testkit::kKey, testkit::kLamp};
    host.context = 3;
    openShop(23);
    press(ui::kInputDown);  // the hidden sell button is passed over
    ASSERT_EQ(shop.mode(), ShopScreen::kExamine);
    // The examine button, then Down to the lamp, the second row of the stock, then validate to
    // open the examine class.
    press(ui::kInputValidate);
    press(ui::kInputDown);
    press(ui::kInputValidate);
    EXPECT_EQ(screens.instances.back().currentClass, shop.examineClass);
    EXPECT_EQ(element(shop.preview).value, 1);
    press(ui::kInputCancel);
    EXPECT_EQ(screens.instances.back().currentClass, shop.shopClass);
}

}  // namespace
}  // namespace velmora::game
