// The hall's counter, archive terminal, store room and lift in the game view's window: the
// player walks from the saved game into each zone, the screen opens, keys pressed through
// the X server work it, and each screenshot is read where the screen's element rows put
// their texts: the words themselves, letter for letter in the test kit's font.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/multiplan_screen.h"
#include "game/screens/shop_screen.h"
#include "game/screens/terminal_screen.h"
#include "tests/app/game_window.h"
#include "tests/app/text_ink.h"
#include "tests/app/yard_window.h"
#include "tests/support/steering.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_shops.h"
#include "tests/support/synthetic_terminals.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;
using namespace game_window;

class TerminalsWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "terminals", 640, 480)) GTEST_SKIP() << *why;
        ASSERT_NO_FATAL_FAILURE(startTheSavedGame());
        turnsAfterPress = 4;  // past the screens' input throttle
    }

    game::I2dScreens& screens() { return *view.session->interfaceScreens; }
    game::ui::System& system() { return screens().system; }
    bool open(int slot) { return screens().slotPresent(slot); }

    // From the saved game through `waypoints` into the zone at `at`, as the player walks;
    // true once `slot` is open and drawn.
    bool walkInto(const std::vector<syn::Point>& waypoints, const syn::Point& at, int slot) {
        for (std::uint32_t i = 0; i < GameView::kHoldAfter + 10; ++i) view.step(0);
        for (const syn::Point& p : waypoints) {
            if (!yard_window::walkTo(view, p.x, p.z, 20.0f, 400)) return false;
        }
        for (int i = 0; i < 400 && !open(slot); ++i) {
            const game::Perso* p = view.session->persos.player();
            if (p == nullptr || p->mode != 1) {
                view.step(0);
                continue;
            }
            const float dx = at.x - p->position[0], dz = at.z - p->position[2];
            yard_window::hold(view, testkit::steerInput(testkit::headingToward(dx, dz) - p->heading));
        }
        turns(3);
        return open(slot);
    }
    int money() {
        game::GameSession& s = *view.session;
        return s.tagCharacters.getCharacterStat(s.persos.playerSlot, syn::kMoneyStat, 0).value();
    }

    // The element with the table id `id`, and its box on the picture on the page of the
    // open screen.
    const game::ui::Element& element(std::uint32_t id) {
        const int index = system().elementAt(id);
        EXPECT_GE(index, 0) << std::hex << id;
        return system().elements[static_cast<std::size_t>(index < 0 ? 0 : index)];
    }
    text_ink::Box boxOf(std::uint32_t id) {
        const game::ui::Element& e = element(id);
        const int page = screens().instances.back().currentClass;
        const game::ui::Class* c = page >= 0 ? &system().classes[static_cast<std::size_t>(page)] : nullptr;
        return text_ink::boxOf(e, c != nullptr ? c->pageX : 0, c != nullptr ? c->pageY : 0);
    }

    // Checks that the picture, taken under `name`, shows `text` in the box of the element
    // `id` in the element's font.
    void expectText(std::uint32_t id, const std::string& text, const std::string& name) {
        SCOPED_TRACE(name);
        const char* keep = std::getenv("VELMORA_KEEP_SCREENSHOTS");
        const std::filesystem::path folder = keep != nullptr ? std::filesystem::path(keep) : dir.path();
        const text_ink::Pictures p =
            text_ink::picturesWithAndWithoutTexts(view, folder / (name + ".bmp"), dir.path() / (name + "-behind.bmp"));
        ASSERT_EQ(p.shown.width, 640u);
        EXPECT_TRUE(text_ink::showsText(p.shown, p.behind, boxOf(id), text, static_cast<int>(element(id).fontKey)));
        last = p;
    }

    text_ink::Pictures last;  // the pictures expectText took last

    // The keypads light their chosen key from a sprite at the picture's top-right corner,
    // which their pictures make the end of a header band in the lit key's blue: the page's
    // top shows that band from one side to the other, not a block of its own in a corner.
    void expectTheHeaderBandAcrossTheTop(const formats::Bitmap& page) {
        const auto at = [&](int x, int y) {
            const std::uint32_t p = page.pixels[static_cast<std::size_t>(y) * page.width + static_cast<std::size_t>(x)];
            return std::array<int, 3>{static_cast<int>(p & 0xFFu), static_cast<int>((p >> 8) & 0xFFu),
                                      static_cast<int>((p >> 16) & 0xFFu)};
        };
        for (const int x : {4, 200, 400, 636}) {
            for (const int y : {4, 30}) {
                const std::array<int, 3> shown = at(x, y);
                for (std::size_t k = 0; k < 3; ++k) {
                    EXPECT_NEAR(shown[k], syn::kLitKey[k], 12) << "at " << x << ", " << y;
                }
            }
        }
    }

    // The pictures taken once the blinking focus, which lights the chosen entries' labels,
    // is on (`on`) or off.
    text_ink::Pictures picturesWithFocus(bool on, const std::string& name) {
        for (int i = 0; i < 60 && (screens().timers.timers[0].value != 0) != on; ++i) turn();
        EXPECT_EQ(screens().timers.timers[0].value != 0, on) << "the focus never blinked";
        return text_ink::picturesWithAndWithoutTexts(view, dir.path() / (name + ".bmp"),
                                                     dir.path() / (name + "-behind.bmp"));
    }

    // The shop's picture is there to be read (the installation has it, the session loads it
    // as the screen's image), but the shop's pages carry the render flag that leaves the
    // page background out and dims the world instead: where no element lies, the last
    // picture shows the hall under the dimming, not the picture's tiles.
    void expectHallBehindTheShop() {
        const std::shared_ptr<const formats::Bitmap> picture = view.session->screenImage(syn::kPawnshopSlot + 1);
        ASSERT_NE(picture, nullptr) << "boutiq.bmp";
        ASSERT_EQ(picture->width, 640u);
        const int page = screens().instances.back().currentClass;
        ASSERT_NE(system().classes[static_cast<std::size_t>(page)].renderFlags & 0x2000u, 0u)
            << "the shop page draws no background";
        const auto at = [](const formats::Bitmap& b, int x, int y) {
            return b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)];
        };
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{620, 200}, std::pair{100, 350}, std::pair{620, 460}}) {
            const std::array<std::uint8_t, 3> tile = syn::pictureTile(x, y, syn::kShopPictureHue);
            EXPECT_EQ(at(*picture, x, y) & 0xFFFFFFu, tile[0] | tile[1] << 8 | static_cast<std::uint32_t>(tile[2]) << 16);
            int apart = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                const int shown = static_cast<int>((at(last.shown, x, y) >> (8 * k)) & 0xFFu);
                apart = std::max(apart, std::abs(shown - tile[k]));
            }
            EXPECT_GT(apart, 24) << "the picture's tile shows at " << x << ", " << y;
        }
    }
};

// Element rows the screens lay their texts out in (the interface tables' ids).
constexpr std::uint32_t kShopModeLine = 0x4E37F8;
constexpr std::uint32_t kShopMoneyLine = 0x4E3840;
constexpr std::uint32_t kShopFirstRow = 0x4E3390;
constexpr std::uint32_t kTerminalHeading = 0x4E4048;
constexpr std::uint32_t kMultiplanTitle = 0x4E58C0;
constexpr std::uint32_t kLiftFirstKey = 0x4E4E40;
constexpr std::uint32_t kLiftSecondKey = 0x4E4E88;
constexpr std::uint32_t kLiftFloorDisplay = 0x4E5078;

// The terminal shows its start line while it holds its keys off, then the keypad page's
// line; key 3 opens the first log's page with its text, and the heading names the key.
TEST_F(TerminalsWindow, TheTerminalShowsItsStartLineThenItsKeypadLineThenALog) {
    ASSERT_TRUE(walkInto({}, syn::kTerminalPoint, syn::kTerminalSlot));
    using game::TerminalScreen;
    expectText(TerminalScreen::kTerminalText, "ARCHIVE STARTING", "terminal-starting");
    expectText(kTerminalHeading, "NEWS", "terminal-starting-heading");
    expectTheHeaderBandAcrossTheTop(last.behind);
    turns(TerminalScreen::kHoldOffMs / (1000 / 15) + 2);
    expectText(TerminalScreen::kTerminalText, "CHOOSE A PAGE", "terminal-keypad");
    press(kXkDown);  // key 3, the first log
    press(kXkReturn);
    turns(2);
    ASSERT_EQ(screens().instances.back().currentClass, system().classAt(TerminalScreen::kTextPage));
    expectText(TerminalScreen::kTerminalText, "LOG A: THE PILLAR WAS RAISED", "terminal-log-a");
    // The text page frames the text: the frame's line runs just outside the text's box, and
    // the first letter keeps off it, with the box's first column and row clear.
    const text_ink::Box page = boxOf(TerminalScreen::kTerminalText);
    const text_ink::Ink ink = text_ink::between(last.shown, last.behind, page);
    EXPECT_GT(ink.left, page.left);
    EXPECT_GT(ink.top, page.top);
    expectText(kTerminalHeading, "LOG A", "terminal-log-a-heading");
}

// The counter: the pawnshop's title, its mode and the player's money, which the lamp's sale
// raises on the screen; then the lamp maker's title, and the money the key's purchase
// lowers.
TEST_F(TerminalsWindow, TheCounterShowsTheShopsAndTheMoneyChanging) {
    ASSERT_TRUE(walkInto({}, syn::kCounterPoint, syn::kPawnshopSlot));
    turns(4);
    const int before = money();
    expectText(game::ShopScreen::kTitle, "PAWNSHOP", "pawnshop");
    expectHallBehindTheShop();
    expectText(kShopModeLine, "SELL", "pawnshop-mode");
    expectText(kShopMoneyLine, "MONEY " + std::to_string(before), "pawnshop-money");
    press(kXkReturn);  // sell: the inventory
    expectText(kShopFirstRow, "Oil lamp", "pawnshop-lamp");
    press(kXkReturn);  // the lamp: "sell this object?"
    press(kXkReturn);  // yes
    ASSERT_EQ(money(), before + 20 / 2);
    expectText(kShopMoneyLine, "MONEY " + std::to_string(before + 10), "pawnshop-sold");
    for (int i = 0; i < 3 && screens().shop->mode() != game::ShopScreen::kExit; ++i) press(kXkDown);
    press(kXkReturn);
    for (int i = 0; i < 10 && !open(syn::kLampMakerSlot); ++i) turn();
    ASSERT_TRUE(open(syn::kLampMakerSlot)) << "the script goes on to the lamp maker";
    turns(4);
    expectText(game::ShopScreen::kTitle, "LAMP MAKER", "lamp-maker");
    expectText(kShopModeLine, "BUY", "lamp-maker-mode");
    press(kXkReturn);  // buy: the stock
    expectText(kShopFirstRow, "Bronze key", "lamp-maker-key");
    press(kXkReturn);  // the key
    ASSERT_EQ(money(), before + 10 - 5);
    expectText(kShopMoneyLine, "MONEY " + std::to_string(before + 5), "lamp-maker-bought");
}

// The store room's multiplan opens on depositing, its first row the lamp; withdrawing shows
// the store and the ledger in it, which, once taken, heads the inventory.
TEST_F(TerminalsWindow, TheStoreRoomShowsTheMultiplanAndTheLedgerMoving) {
    ASSERT_TRUE(walkInto({{-600.0f, 0.0f, -600.0f}, {-800.0f, 0.0f, -300.0f}}, syn::kStoreRoomPoint,
                         syn::kMultiplanSlot));
    turns(4);
    using game::MultiplanScreen;
    expectText(kMultiplanTitle, "DEPOSIT", "multiplan");
    expectText(MultiplanScreen::kFirstRow, "Oil lamp", "multiplan-lamp");
    press(kXkDown);
    expectText(kMultiplanTitle, "WITHDRAW", "multiplan-withdraw");
    expectText(MultiplanScreen::kFirstRow, "Store ledger", "multiplan-store");
    press(kXkReturn);  // the focus goes to the store
    press(kXkReturn);  // the ledger
    ASSERT_EQ(screens().multiplan->total(), 0) << "the store is empty";
    press(kXkUp);
    expectText(kMultiplanTitle, "DEPOSIT", "multiplan-deposit");
    expectText(MultiplanScreen::kFirstRow, "Store ledger", "multiplan-ledger-carried");
}

// The lift's keypad names its keys, and its display the key chosen.
TEST_F(TerminalsWindow, TheLiftShowsItsKeysAndTheFloorChosen) {
    ASSERT_TRUE(walkInto({}, syn::kLiftPoint, syn::kLiftSlot));
    turns(4);
    expectText(kLiftFirstKey, "TOP", "lift");
    expectText(kLiftFloorDisplay, "TOP", "lift-display");
    expectTheHeaderBandAcrossTheTop(last.behind);
    // The display names the first key as the chosen one, which is lit from the picture's
    // sprite while its label blinks between its own colour and half of it: lit, the label
    // must read there as a text reads; dimmed, at least as well as the other keys' labels
    // read on their unlit keys.
    const text_ink::Pictures lit = picturesWithFocus(true, "lift-key-lit");
    EXPECT_GE(text_ink::contrastRatio(lit.shown, lit.behind, boxOf(kLiftFirstKey)), 4.5);
    const text_ink::Pictures dim = picturesWithFocus(false, "lift-key-dimmed");
    EXPECT_GE(text_ink::contrastRatio(dim.shown, dim.behind, boxOf(kLiftFirstKey)),
              text_ink::contrastRatio(dim.shown, dim.behind, boxOf(kLiftSecondKey)));
    press(kXkDown);
    press(kXkRight);
    expectText(kLiftFloorDisplay, "3", "lift-floor-3");
}

// The counter's and the store room's screens open with their mode buttons in hand: the
// chosen button's label reads on what its element draws behind it, and nothing it draws for
// the focus reaches the next button or the window's edge beside it, which look the same
// once the list has the focus.
struct ModeButtonCase {
    const char* name;
    std::vector<syn::Point> waypoints;
    syn::Point at;
    int slot;
    std::uint32_t button;
    std::vector<text_ink::Box> neighbours;  // on the 640 x 480 grid
};

void PrintTo(const ModeButtonCase& c, std::ostream* out) { *out << c.name; }

class ModeButtonsWindow : public TerminalsWindow, public ::testing::WithParamInterface<ModeButtonCase> {};

TEST_P(ModeButtonsWindow, TheChosenButtonReadsAndItsLightStaysOnIt) {
    const ModeButtonCase& c = GetParam();
    ASSERT_TRUE(walkInto(c.waypoints, c.at, c.slot));
    turns(20);
    const text_ink::Pictures chosen = text_ink::picturesWithAndWithoutTexts(view, dir.path() / (std::string(c.name) + ".bmp"),
                                                                           dir.path() / (std::string(c.name) + "-behind.bmp"));
    EXPECT_GE(text_ink::contrastRatio(chosen.shown, chosen.behind, boxOf(c.button)), 4.5);
    press(kXkReturn);  // the list takes the focus
    turns(20);
    const formats::Bitmap listed = screenshot((std::string(c.name) + "-list.bmp").c_str());
    // The hall goes on moving behind the dimming: a pixel in fifty may change on its own.
    for (const text_ink::Box& near : c.neighbours) {
        const int area = (near.right - near.left) * (near.bottom - near.top);
        EXPECT_TRUE(text_ink::sameIn(chosen.shown, listed, near, area / 50));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ModeButtonsWindow,
    ::testing::Values(ModeButtonCase{"pawnshop", {}, syn::kCounterPoint, syn::kPawnshopSlot, 0x4E3288, {{30, 218, 180, 250}, {0, 174, 28, 206}}},
                      ModeButtonCase{"multiplan", {{-600.0f, 0.0f, -600.0f}, {-800.0f, 0.0f, -300.0f}}, syn::kStoreRoomPoint,
                                     syn::kMultiplanSlot, 0x4E5270, {{30, 174, 180, 206}, {0, 130, 28, 162}}}),
    [](const ::testing::TestParamInfo<ModeButtonCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::debug
