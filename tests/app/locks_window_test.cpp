// The combination locks and the shops in the game view's window, opened by the hall's
// scripts and played with keys pressed through the X server: the digit lock dialled open
// hands result 1 to its script, and the board filled wrongly hands it 0; shop 0 buys the
// lamp for half its price, and a shop refuses a purchase the money does not cover. The
// screenshots are checked where the locks' element rows put the wheels and the pieces.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/screens/combination_locks.h"
#include "game/screens/combination_locks_data.h"
#include "game/screens/shop_screen.h"
#include "tests/app/game_window.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_shops.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;
using game::CombinationLocks;

using namespace game_window;

// One turn of the window's loop lets this much game time pass (two steps of 1/30 s).
constexpr int kTurnMs = 1000 / 15;

class ScreenWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "locks", 640, 480)) GTEST_SKIP() << *why;
        ASSERT_NO_FATAL_FAILURE(startTheSavedGame());
        turns(12);  // the save loads and the hall comes into view
    }

    static std::array<int, 3> rgbAt(const formats::Bitmap& b, int x, int y) {
        const std::uint32_t p = b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)];
        return {static_cast<int>(p & 0xFFu), static_cast<int>((p >> 8) & 0xFFu), static_cast<int>((p >> 16) & 0xFFu)};
    }
    static bool near(const std::array<int, 3>& a, const std::array<std::uint8_t, 3>& b, int tolerance = 12) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (std::abs(a[k] - static_cast<int>(b[k])) > tolerance) return false;
        }
        return true;
    }

    bool open(int slot) { return view.session->interfaceScreens->slotPresent(slot); }
    void openByScript(std::int16_t event, int slot) {
        game::GameSession& s = *view.session;
        ASSERT_TRUE(s.slots.addZone(event, s.slots.activeSlot, 0));
        for (int i = 0; i < 10 && !open(slot); ++i) turn();
        ASSERT_TRUE(open(slot));
        turns(2);
    }
    std::int32_t variable(int n) { return view.session->world.state.getScenarioVariable(n).value(); }
    const game::ui::Element& element(int index) {
        return view.session->interfaceScreens->system.elements[static_cast<std::size_t>(index)];
    }
    const game::ui::Element& wheel(int i) {
        return element(view.session->interfaceScreens->locks->elements[static_cast<std::size_t>(CombinationLocks::kWheelSlots + i)]);
    }
    // The turns until the slot's screen has gone.
    int turnsUntilClosed(int slot) {
        int n = 0;
        while (open(slot) && n < 200) {
            turn();
            ++n;
        }
        return n;
    }

};

class LocksWindow : public ScreenWindow {};
class ShopWindow : public ScreenWindow {
protected:
    int money() {
        game::GameSession& s = *view.session;
        return s.tagCharacters.getCharacterStat(s.persos.playerSlot, 4, 0).value();
    }
    void setMoney(int value) {
        game::GameSession& s = *view.session;
        ASSERT_TRUE(s.tagCharacters.setCharacterStat(s.persos.playerSlot, 4, value));
    }
    std::vector<std::int16_t> list(int n) {
        const game::ObjectLists& lists = view.session->world.lists;
        std::vector<std::int16_t> out;
        for (int i = 0; i < lists.count[static_cast<std::size_t>(n)]; ++i) {
            out.push_back(lists.slot(n, static_cast<std::size_t>(i)));
        }
        return out;
    }
    const game::ShopScreen& shop() { return *view.session->interfaceScreens->shop; }
    const game::ui::Widget& widget(int index) {
        return view.session->interfaceScreens->system.widgets[static_cast<std::size_t>(index)];
    }
};

TEST_F(LocksWindow, DiallingTheDigitsOpensTheLockAndTheScriptGetsOne) {
    openByScript(syn::kDigitLockEvent, CombinationLocks::kDigitSlot);
    // Each wheel the short way round: down counts up, up counts down.
    const auto dial = [this](int digit) {
        for (int d = 0; d < (digit <= 5 ? digit : 10 - digit); ++d) press(digit <= 5 ? kXkDown : kXkUp);
    };
    for (int i = 0; i < 3; ++i) {
        dial(game::locks::kDigitSolution[static_cast<std::size_t>(i)]);
        press(kXkRight);
    }
    const int last = game::locks::kDigitSolution[3];
    ASSERT_NE(last, 0);
    ASSERT_NE(last, 9) << "the last wheel needs two presses for this test";
    const int lastShort = last <= 5 ? last : 10 - last;
    const unsigned long lastKey = last <= 5 ? kXkDown : kXkUp;
    for (int d = 0; d + 1 < lastShort; ++d) press(lastKey);
    const int shown = last <= 5 ? last - 1 : last + 1;  // the last wheel, a step short
    ASSERT_EQ(wheel(3).value, shown);
    ASSERT_EQ(view.session->updater.screenResult, 0) << "a lock answers 0 until it is solved";

    // Each wheel shows its digit's sprite from the strip over its red quad. The selected
    // wheel blinks to a blank every half second, so two pictures half a second apart show
    // it at least once.
    const formats::Bitmap first = screenshot("dialling.bmp");
    // The lock bars' sprite lies in a bar across the picture's foot, matched by one across
    // its head: the page shows both from one side to the other, never a piece of a bar.
    for (const int x : {4, 320, 636}) {
        for (const int y : {6, 474}) {
            EXPECT_TRUE(near(rgbAt(first, x, y), syn::kLockBarColour)) << "the bar at " << x << ", " << y;
        }
    }
    turns(8);
    const formats::Bitmap second = screenshot("dialling2.bmp");
    ASSERT_EQ(first.width, 640u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "wheel " << i);
        const game::ui::Element& w = wheel(i);
        const int digit = i < 3 ? game::locks::kDigitSolution[static_cast<std::size_t>(i)] : shown;
        // The block's colour beside the figure, and the figure's ink in the middle.
        const int cx = w.x + (syn::kDigitMargin + syn::kDigitFigureLeft) / 2;
        const int cy = w.y + w.height / 2;
        const auto& colour = syn::kDigitColours[static_cast<std::size_t>(digit)];
        const auto shows = [&](const formats::Bitmap& picture) {
            if (!near(rgbAt(picture, cx, cy), colour)) return false;
            int ink = 0;
            for (int y = w.y + 10; y < w.y + w.height - 10; ++y) {
                for (int x = w.x + syn::kDigitFigureLeft; x < w.x + w.width - syn::kDigitFigureLeft; ++x) {
                    ink += near(rgbAt(picture, x, y), colour) ? 0 : 1;
                }
            }
            return ink > 20;
        };
        if (i < 3) {
            EXPECT_TRUE(shows(first)) << "digit " << digit;
            EXPECT_TRUE(shows(second)) << "digit " << digit;
        } else {
            EXPECT_TRUE(shows(first) || shows(second)) << "digit " << digit;
        }
        // Around the digit the wheel's quad tints the page red through the strip's keyed
        // frame.
        const std::array<int, 3> edge = rgbAt(first, w.x + 2, w.y + 2);
        EXPECT_GT(edge[0], edge[1] + 40) << edge[0] << ", " << edge[1] << ", " << edge[2];
    }
    // The page shows one digit per wheel and nothing of the strip the digits come from.
    for (int d = 0; d < 10; ++d) {
        const int y = 46 * d + 23;
        for (const int x : {575, 580, 585}) {
            EXPECT_FALSE(near(rgbAt(first, x, y), syn::kDigitColours[static_cast<std::size_t>(d)]))
                << "digit " << d << " of the strip at " << x << ", " << y;
        }
    }

    press(lastKey);
    ASSERT_EQ(view.session->updater.screenResult, 1);
    const formats::Bitmap solved = screenshot("solved.bmp");
    for (int i = 0; i < 4; ++i) {
        const game::ui::Element& w = wheel(i);
        const std::array<int, 3> edge = rgbAt(solved, w.x + 2, w.y + 2);
        EXPECT_GT(edge[1], edge[0] + 40) << "wheel " << i << " turned green: " << edge[0] << ", " << edge[1];
    }
    // The lock opened in the press's first turn, two more turns went by in it; the screen
    // closes 2000 ms after the solving step.
    const int closedAfter = turnsUntilClosed(CombinationLocks::kDigitSlot) + 2;
    EXPECT_GE(closedAfter * kTurnMs, 2000 - 2 * kTurnMs);
    EXPECT_LE(closedAfter * kTurnMs, 2000 + 2 * kTurnMs);
    EXPECT_EQ(view.session->interfaceScreens->lastClosed.result, 1);
    turns(3);
    EXPECT_EQ(variable(syn::kDigitLockVar), 1);
    EXPECT_EQ(variable(syn::kLockCopyVar), 1) << "the script copied the lock's answer";
}

// The dial lock: each dial shows its symbol's
// sprite, a button press turns its dial to the next symbol of the cycle, and the right four
// symbols light the buttons' markers and hand 1 to the scenario.
TEST_F(LocksWindow, TheDialsShowTheirSymbolsAndOpenOnTheRightOnes) {
    // The door's walk and the answer reaching the scenario are the integration tests'
    // (LockDoors); here the screen opens as the door's script opens it.
    ASSERT_TRUE(view.session->interfaceScreens->open(CombinationLocks::kDialSlot, -1, -1));
    for (int i = 0; i < 10 && !open(CombinationLocks::kDialSlot); ++i) turn();
    ASSERT_TRUE(open(CombinationLocks::kDialSlot));
    turns(4);
    const auto dial = [this](int i) {
        return element(view.session->interfaceScreens->locks->elements[static_cast<std::size_t>(CombinationLocks::kDials + i)]);
    };
    // Symbol s's sprite in the synthetic bitmap: its colour at the sprite's middle.
    const auto symbolColour = [](int symbol) {
        const int s = symbol - 1;
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(40 + 15 * s), static_cast<std::uint8_t>(240 - 12 * s),
                                           static_cast<std::uint8_t>(s % 2 == 0 ? 200 : 60)};
    };
    const auto shows = [&](const formats::Bitmap& b, int i, int symbol) {
        const game::ui::Element& d = dial(i);
        return near(rgbAt(b, d.x + d.width / 2, d.y + d.height / 2), symbolColour(symbol));
    };
    const formats::Bitmap start = screenshot("dials.bmp");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shows(start, i, game::locks::kDialStart[static_cast<std::size_t>(i)])) << "dial " << i;
    }
    // The selected button, the first as the lock opens, blinks with the selected sprite over
    // its whole face; the others never show it.
    const auto button = [this](int i) -> const game::ui::Element& {
        return element(view.session->interfaceScreens->locks->elements[static_cast<std::size_t>(CombinationLocks::kButtons + i)]);
    };
    const auto selected = [&](const formats::Bitmap& b, int i, int dx, int dy) {
        const game::ui::Element& e = button(i);
        return near(rgbAt(b, e.x + e.width / 2 + dx, e.y + e.height / 2 + dy), syn::kDialSelectedColour);
    };
    bool lit = false;
    for (int shot = 0; shot < 12 && !lit; ++shot) {
        const formats::Bitmap b = screenshot("dial_selected.bmp");
        lit = selected(b, 0, 0, 0);
        if (lit) {
            for (const auto& [dx, dy] : {std::pair{-16, -6}, std::pair{16, -6}, std::pair{-16, 6}, std::pair{16, 6}}) {
                EXPECT_TRUE(selected(b, 0, dx, dy)) << "the selected button's face at " << dx << ", " << dy;
            }
        }
        for (int i = 1; i < 4; ++i) EXPECT_FALSE(selected(b, i, 0, 0)) << "button " << i;
        if (!lit) turns(2);
    }
    EXPECT_TRUE(lit) << "the selected button shows its sprite";
    press(kXkReturn);
    const int next = game::locks::nextSymbol(game::locks::kDialStart[0]);
    ASSERT_EQ(dial(0).value, next);
    EXPECT_TRUE(shows(screenshot("dial_turned.bmp"), 0, next)) << "the first dial turned";
    for (int i = 0; i < 4; ++i) {
        const int goal = game::locks::kDialSolution[static_cast<std::size_t>(i)];
        for (int n = 0; n < game::locks::kSymbolCount && dial(i).value != goal; ++n) press(kXkReturn);
        ASSERT_EQ(dial(i).value, goal);
        if (i < 3) press(kXkRight);
    }
    ASSERT_EQ(view.session->updater.screenResult, 1);
    const formats::Bitmap solved = screenshot("dials_solved.bmp");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shows(solved, i, game::locks::kDialSolution[static_cast<std::size_t>(i)])) << "dial " << i;
        const game::ui::Element& b =
            element(view.session->interfaceScreens->locks->elements[static_cast<std::size_t>(CombinationLocks::kButtons + i)]);
        EXPECT_TRUE(near(rgbAt(solved, b.x + b.width / 2, b.y + b.height / 2), {40, 230, 40})) << "button " << i << "'s marker";
    }
    EXPECT_LT(turnsUntilClosed(CombinationLocks::kDialSlot), 200);
    EXPECT_EQ(view.session->interfaceScreens->lastClosed.result, 1);
}

TEST_F(LocksWindow, FourWrongCellsCloseTheBoardWithZero) {
    openByScript(syn::kBoardLockEvent, CombinationLocks::kBoardSlot);
    // Cells 0 to 3 of the top row: no solution cell among them.
    for (int i = 0; i < 3; ++i) {
        for (const game::locks::Cell& cell : game::locks::kBoardSolution) ASSERT_FALSE(cell.row == 0 && cell.column <= 3);
        press(kXkReturn);
        press(kXkRight);
    }
    const formats::Bitmap placed = screenshot("pieces.bmp");
    // The cursor's and the piece's sprites in the margin lie on their tray: black round
    // them and between them, inside the tray's rim.
    for (const auto& [x, y] : {std::pair{66, 330}, std::pair{30, 371}, std::pair{66, 410}, std::pair{30, 448}}) {
        EXPECT_TRUE(near(rgbAt(placed, x, y), {0, 0, 0})) << "the tray at " << x << ", " << y;
    }
    EXPECT_TRUE(near(rgbAt(placed, 72, 370), syn::kTrayRim)) << "the tray's rim";
    for (int column = 0; column < 3; ++column) {
        const int cx = CombinationLocks::kBoardLeft + CombinationLocks::kCellSide * column + 31;
        const int cy = CombinationLocks::kBoardTop + 31;
        EXPECT_TRUE(near(rgbAt(placed, cx, cy), syn::kPieceColour)) << "a piece on cell " << column << ", 0";
    }
    press(kXkReturn);  // the fourth piece, in the press's first turn
    const int closedAfter = turnsUntilClosed(CombinationLocks::kBoardSlot) + 2;
    EXPECT_GE(closedAfter * kTurnMs, 1500 - 2 * kTurnMs);
    EXPECT_LE(closedAfter * kTurnMs, 1500 + 2 * kTurnMs);
    EXPECT_EQ(view.session->interfaceScreens->lastClosed.result, 0);
    turns(3);
    EXPECT_EQ(variable(syn::kBoardLockVar), 0);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// Shop 0 buys from the player: Return on the sell button, the lamp's row, then "yes".
TEST_F(ShopWindow, ShopZeroBuysTheLampForHalfItsPrice) {
    const std::vector<std::int16_t> carried = list(0);
    const auto lamp = std::find(carried.begin(), carried.end(), syn::kLampObject);
    ASSERT_NE(lamp, carried.end()) << "the saved game carries the lamp";
    const int lampRow = static_cast<int>(lamp - carried.begin());
    const int before = money();
    openByScript(syn::kSellShopEvent, 20);
    ASSERT_EQ(shop().mode(), game::ShopScreen::kSell);
    press(kXkReturn);
    ASSERT_EQ(view.session->interfaceScreens->system.classes[static_cast<std::size_t>(shop().shopClass)].currentWidget, 1);
    for (int i = 0; i < lampRow; ++i) press(kXkDown);
    ASSERT_EQ(widget(shop().list).selectedPosition, lampRow);
    press(kXkReturn);
    ASSERT_EQ(view.session->interfaceScreens->instances.back().currentClass, shop().confirmClass);
    press(kXkReturn);
    EXPECT_EQ(money(), before + 20 / 2) << "the lamp costs 20";
    const std::vector<std::int16_t> after = list(0);
    EXPECT_EQ(std::find(after.begin(), after.end(), syn::kLampObject), after.end()) << "the lamp is gone";
    EXPECT_EQ(after.size() + 1, carried.size());
    EXPECT_EQ(view.session->interfaceScreens->instances.back().currentClass, shop().shopClass);
    // Out through the exit button: the focus back on the buttons, down to exit, Return.
    if (view.session->interfaceScreens->system.classes[static_cast<std::size_t>(shop().shopClass)].currentWidget != 0) {
        press(kXkLeft);
    }
    for (int i = 0; i < 3 && shop().mode() != game::ShopScreen::kExit; ++i) press(kXkDown);
    ASSERT_EQ(shop().mode(), game::ShopScreen::kExit);
    press(kXkReturn);
    turns(3);
    EXPECT_FALSE(open(20));
}

// The hall's stock in shop 1: the key costs 5, the player has 3; Return on it shows the
// money message and changes nothing.
TEST_F(ShopWindow, BuyingWithTooLittleMoneyChangesNothing) {
    setMoney(3);
    const std::vector<std::int16_t> carried = list(0);
    ASSERT_EQ(std::find(carried.begin(), carried.end(), syn::kKeyObject), carried.end());
    const std::vector<std::int16_t> stock = list(syn::kStockList);
    ASSERT_FALSE(stock.empty());
    ASSERT_EQ(stock.front(), syn::kKeyObject);
    openByScript(syn::kBuyShopEvent, 21);
    ASSERT_EQ(shop().mode(), game::ShopScreen::kBuy);
    press(kXkReturn);
    press(kXkReturn);  // the key
    EXPECT_EQ(money(), 3);
    EXPECT_EQ(list(0), carried);
    EXPECT_EQ(list(syn::kStockList), stock);
    EXPECT_TRUE(view.session->interfaceScreens->message.shown) << "the player is told why";
    EXPECT_TRUE(open(21));
}

}  // namespace
}  // namespace velmora::debug
