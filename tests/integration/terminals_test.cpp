// The hall's shops, archive terminal, store room and lift played from a new game with keys
// only: the player walks into each zone, its screen opens as the game opens it, and the
// keys do there what a player does: the lamp sold and the key bought (the money going up and
// down), two logs read on the terminal, the store room's multiplan opened, a floor chosen
// on the lift's keypad. Each screen's answer reaches the zone's script.
#include <gtest/gtest.h>

#include <vector>

#include "game/screens/multiplan_screen.h"
#include "game/screens/shop_screen.h"
#include "game/screens/terminal_screen.h"
#include "tests/integration/game_route.h"
#include "tests/support/synthetic_terminals.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using route::idle;
using route::press;
using route::screenOpen;
using route::variable;
using route::waitForScreen;
namespace keys = route::keys;

// Steps between two presses: past a screen's input throttle (200 ms) and the hold-off (500 ms)
// that a page change arms.
constexpr int kThrottle = 20;

class ScreensInPlay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(route::startNewGameFromMenu(g)); }

    game::I2dScreens& screens() { return *g.s().interfaceScreens; }
    const game::ui::Class& shownClass(int classIndex) {
        return screens().system.classes[static_cast<std::size_t>(classIndex)];
    }
    int currentClass() { return screens().instances.back().currentClass; }
    int money() {
        game::GameSession& s = g.s();
        return s.tagCharacters.getCharacterStat(s.persos.playerSlot, syn::kMoneyStat, 0).value();
    }
    // Through `waypoints` into the zone at `at`, then steps until `slot` is open.
    bool walkInto(std::initializer_list<syn::Point> waypoints, const syn::Point& at, int slot) {
        for (const syn::Point& p : waypoints) {
            if (!g.walkTo(p.x, p.z, 20.0f, 400)) return false;
        }
        g.walkTo(at.x, at.z, 10.0f, 400);
        return waitForScreen(g, slot, true, 10);
    }
    void tap(std::uint32_t key) { press(g, key, kThrottle); }

    PlayedSession g;
};

// The pawnshop buys the lamp for half its price; once it has closed, the lamp maker sells
// the key from the hall's stock for its price.
TEST_F(ScreensInPlay, TheCounterBuysTheLampAndSellsTheKey) {
    ASSERT_TRUE(route::carries(g, syn::kLampObject));
    ASSERT_FALSE(route::carries(g, syn::kKeyObject));
    const int before = money();
    ASSERT_TRUE(walkInto({}, syn::kCounterPoint, syn::kPawnshopSlot)) << "the counter opens the pawnshop";
    const game::ShopScreen& shop = *screens().shop;
    idle(g, kThrottle);
    ASSERT_EQ(shop.mode(), game::ShopScreen::kSell);
    tap(keys::kReturn);  // sell: the focus goes to the inventory, the lamp on its first row
    ASSERT_EQ(shownClass(shop.shopClass).currentWidget, 1);
    tap(keys::kReturn);  // the lamp: "sell this object?"
    ASSERT_EQ(currentClass(), shop.confirmClass);
    tap(keys::kReturn);  // yes
    EXPECT_EQ(money(), before + 20 / 2) << "the lamp costs 20; a shop pays half";
    EXPECT_FALSE(route::carries(g, syn::kLampObject));
    // The inventory is empty now: the focus is back on the buttons; down to exit.
    for (int i = 0; i < 3 && shop.mode() != game::ShopScreen::kExit; ++i) tap(keys::kDown);
    ASSERT_EQ(shop.mode(), game::ShopScreen::kExit);
    tap(keys::kReturn);
    ASSERT_TRUE(waitForScreen(g, syn::kLampMakerSlot, true, 10)) << "the script goes on to the lamp maker";
    EXPECT_FALSE(screenOpen(g, syn::kPawnshopSlot));
    idle(g, kThrottle);
    ASSERT_EQ(shop.mode(), game::ShopScreen::kBuy);
    tap(keys::kReturn);  // buy: the focus goes to the stock, the key on its first row
    tap(keys::kReturn);  // the key
    EXPECT_EQ(money(), before + 20 / 2 - 5) << "the key costs 5";
    EXPECT_TRUE(route::carries(g, syn::kKeyObject));
    EXPECT_TRUE(route::carries(g, syn::kKeyObject, syn::kStockList)) << "the stock keeps selling it";
    tap(keys::kLeft);  // back on the buttons
    for (int i = 0; i < 3 && shop.mode() != game::ShopScreen::kExit; ++i) tap(keys::kDown);
    tap(keys::kReturn);
    EXPECT_TRUE(waitForScreen(g, syn::kLampMakerSlot, false, 10));
    idle(g, 3);
    ASSERT_NE(g.player(), nullptr);
    EXPECT_EQ(g.player()->mode, 1) << "the player walks again";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

// The terminal holds its keys off while it starts; then the two logs (keys 3 and 4) are
// read, each on its text page, and the exit key closes it with answer 3 (both logs read).
TEST_F(ScreensInPlay, TheTerminalShowsItsPagesAndAnswersWhichLogsWereRead) {
    ASSERT_TRUE(walkInto({}, syn::kTerminalPoint, syn::kTerminalSlot)) << "the terminal opens";
    const game::TerminalScreen& terminal = *screens().terminal;
    tap(keys::kDown);
    EXPECT_EQ(terminal.selection(), 0) << "the keys are held off while the terminal starts";
    idle(g, game::TerminalScreen::kHoldOffMs / static_cast<int>(route::kStepMs));
    tap(keys::kDown);  // key 3, LOG A
    ASSERT_EQ(terminal.selection(), 3);
    tap(keys::kReturn);
    EXPECT_EQ(currentClass(), terminal.textClass) << "the log's page";
    tap(keys::kSpace);  // back to the keypad
    ASSERT_EQ(currentClass(), terminal.keypadClass);
    tap(keys::kRight);  // key 4, LOG B
    ASSERT_EQ(terminal.selection(), 4);
    tap(keys::kReturn);
    EXPECT_EQ(currentClass(), terminal.textClass);
    tap(keys::kSpace);
    for (int i = 0; i < 3; ++i) tap(keys::kDown);  // 7, 9, then the exit key
    ASSERT_EQ(terminal.selection(), game::TerminalScreen::kKeyCount);
    tap(keys::kReturn);
    ASSERT_TRUE(waitForScreen(g, syn::kTerminalSlot, false, 10));
    idle(g, 3);
    EXPECT_EQ(variable(g, syn::kTerminalVar), 3) << "both logs were read";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

// The store room's multiplan opens on the inventory. The lamp is of a kind the store does
// not take, so it stays in the inventory and the player is told why; the script goes on once
// the screen has closed.
TEST_F(ScreensInPlay, TheStoreRoomOpensTheMultiplanAndItsScriptGoesOn) {
    ASSERT_TRUE(walkInto({{-600.0f, 0.0f, -600.0f}, {-800.0f, 0.0f, -300.0f}}, syn::kStoreRoomPoint, syn::kMultiplanSlot))
        << "the store room opens the multiplan";
    const game::MultiplanScreen& multiplan = *screens().multiplan;
    idle(g, kThrottle);
    ASSERT_EQ(multiplan.mode(), game::MultiplanScreen::kDeposit);
    EXPECT_EQ(multiplan.total(), 1) << "the inventory: the lamp";
    tap(keys::kReturn);  // deposit: the focus goes to the inventory
    tap(keys::kReturn);  // the lamp
    EXPECT_TRUE(route::carries(g, syn::kLampObject));
    EXPECT_TRUE(screens().message.shown) << "the player is told the lamp cannot be stored";
    EXPECT_EQ(variable(g, syn::kStoreRoomVar), 0) << "the script waits for the screen";
    tap(keys::kSpace);
    ASSERT_TRUE(waitForScreen(g, syn::kMultiplanSlot, false, 10));
    idle(g, 3);
    EXPECT_EQ(variable(g, syn::kStoreRoomVar), 1);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

// The store holds the ledger, a kind of object it takes: withdrawn, it joins the
// inventory; deposited again, it goes back into the store, and the lamp stays.
TEST_F(ScreensInPlay, TheLedgerLeavesTheStoreAndGoesBackIn) {
    ASSERT_TRUE(route::carries(g, syn::kLedgerObject, 1)) << "the store holds the ledger";
    ASSERT_FALSE(route::carries(g, syn::kLedgerObject));
    ASSERT_TRUE(
        walkInto({{-600.0f, 0.0f, -600.0f}, {-800.0f, 0.0f, -300.0f}}, syn::kStoreRoomPoint, syn::kMultiplanSlot));
    const game::MultiplanScreen& multiplan = *screens().multiplan;
    idle(g, kThrottle);
    tap(keys::kDown);  // withdraw: the store
    ASSERT_EQ(multiplan.mode(), game::MultiplanScreen::kWithdraw);
    ASSERT_EQ(multiplan.total(), 1) << "the store: the ledger";
    tap(keys::kReturn);  // the focus goes to the store
    tap(keys::kReturn);  // the ledger
    EXPECT_TRUE(route::carries(g, syn::kLedgerObject));
    EXPECT_FALSE(route::carries(g, syn::kLedgerObject, 1));
    EXPECT_EQ(multiplan.total(), 0) << "the store is empty";
    EXPECT_EQ(shownClass(currentClass()).currentWidget, 0) << "the focus is back on the buttons";
    tap(keys::kUp);  // deposit: the inventory, the ledger on its first row
    ASSERT_EQ(multiplan.mode(), game::MultiplanScreen::kDeposit);
    ASSERT_EQ(multiplan.total(), 2) << "the ledger and the lamp";
    tap(keys::kReturn);
    tap(keys::kReturn);  // the ledger
    EXPECT_TRUE(route::carries(g, syn::kLedgerObject, 1)) << "the ledger is back in the store";
    EXPECT_FALSE(route::carries(g, syn::kLedgerObject));
    EXPECT_TRUE(route::carries(g, syn::kLampObject));
    EXPECT_EQ(multiplan.total(), 1) << "the inventory: the lamp";
    tap(keys::kSpace);
    ASSERT_TRUE(waitForScreen(g, syn::kMultiplanSlot, false, 10));
    idle(g, 3);
    EXPECT_EQ(variable(g, syn::kStoreRoomVar), 1);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

// The lift's keypad: down to the lower row, right to its middle key, which goes to floor 3.
TEST_F(ScreensInPlay, TheLiftAnswersTheFloorChosen) {
    ASSERT_TRUE(walkInto({}, syn::kLiftPoint, syn::kLiftSlot)) << "the lift opens its keypad";
    idle(g, kThrottle);
    tap(keys::kDown);
    tap(keys::kRight);
    tap(keys::kReturn);
    ASSERT_TRUE(waitForScreen(g, syn::kLiftSlot, false, 10));
    idle(g, 3);
    EXPECT_EQ(variable(g, syn::kLiftVar), 3) << "key 4 goes to floor 3";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
