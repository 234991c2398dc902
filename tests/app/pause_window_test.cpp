#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/screens/pause_menu.h"
#include "game/session/game_session.h"
#include "tests/app/game_window.h"
#include "tests/support/synthetic_install.h"

namespace velmora::debug {
namespace {

using namespace game_window;

constexpr std::int32_t kPause = 31;
constexpr std::int32_t kStartMenu = 29;

// The saved game in the hall, in the program's window, with keys pressed through the X
// server as a player presses them: Escape pauses it, Return on the first entry goes on.
class PauseWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "pause", 320, 240)) GTEST_SKIP() << *why;
        ASSERT_NO_FATAL_FAILURE(startTheSavedGame());
    }

    static double meanLevel(const formats::Bitmap& b) {
        double sum = 0.0;
        for (const std::uint32_t p : b.pixels) sum += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
        return b.pixels.empty() ? 0.0 : sum / (3.0 * static_cast<double>(b.pixels.size()));
    }
    bool paused() { return view.session->interfaceScreens->slotPresent(kPause); }
};

TEST_F(PauseWindow, EscapeDarkensTheWorldUnderTheEntriesAndReturnGoesOn) {
    turns(12);  // the save loads and the hall comes into view
    const game::Perso* player = view.port->player();
    ASSERT_NE(player, nullptr);
    const formats::Bitmap before = screenshot("before.bmp");

    press(kXkEscape);
    ASSERT_TRUE(paused());
    turns(10);  // past the pause screen's input hold-off
    const formats::Bitmap during = screenshot("paused.bmp");
    ASSERT_EQ(during.pixels.size(), before.pixels.size());
    EXPECT_LT(meanLevel(during), meanLevel(before) * 0.8) << "the pause darkens the picture";

    // The first entry, selected, in its authored colour over its quad: text pixels stand
    // out in it, and the quad lights the box against the dimmed world beside it.
    int textPixels = 0;
    const auto redOf = [&during](std::uint32_t x, std::uint32_t y) {
        return static_cast<int>(during.pixels[std::size_t{y} * during.width + x] & 0xFFu);
    };
    const auto greenOf = [&during](std::uint32_t x, std::uint32_t y) {
        return static_cast<int>((during.pixels[std::size_t{y} * during.width + x] >> 8) & 0xFFu);
    };
    double entryRed = 0.0;
    double besideRed = 0.0;
    for (std::uint32_t y = 224; y < 250; ++y) {
        for (std::uint32_t x = 220; x < 420; ++x) {
            if (redOf(x, y) > 215 && greenOf(x, y) > 185) ++textPixels;
            entryRed += redOf(x, y) / 200.0;
        }
        for (std::uint32_t x = 200; x < 218; ++x) besideRed += redOf(x, y) / 18.0;
    }
    EXPECT_GT(textPixels, 40) << "the entry's text";
    EXPECT_GT(entryRed, besideRed + 26.0 * 20.0) << "the entry's quad";

    const std::array<float, 3> held = player->position;
    press(kXkUp, 10, 1);
    EXPECT_EQ(player->position, held) << "a paused player stands";
    ASSERT_TRUE(paused());

    // The held key moved the menu's selection: back to the first entry, then Return.
    const game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::ui::Widget& entries = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    for (int i = 0; i < 4 && entries.selectedPosition != 1; ++i) press(kXkDown);
    ASSERT_EQ(entries.selectedPosition, 1);
    press(kXkReturn);
    EXPECT_FALSE(paused());

    press(kXkUp, 15, 0);
    const float dx = player->position[0] - held[0];
    const float dz = player->position[2] - held[2];
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 60.0f) << "the forward key walks the player again";
}

// QUIT, then YES on the confirmation, ends the game: the start menu comes back over its
// clouds with its entries, nothing plays behind it, and its NEW GAME entry starts a game.
TEST_F(PauseWindow, QuitAndYesEndTheGameAtTheStartMenu) {
    turns(12);
    ASSERT_NE(view.port->player(), nullptr);
    press(kXkEscape);
    ASSERT_TRUE(paused());
    turns(10);  // past the pause screen's input hold-off
    const game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::ui::Widget& entries = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    const game::ui::Widget& answers = screens.system.widgets[static_cast<std::size_t>(screens.pause->confirmWidget)];
    for (int i = 0; i < 4 && entries.selectedPosition != 2; ++i) press(kXkDown);
    ASSERT_EQ(entries.selectedPosition, 2) << "QUIT";
    press(kXkReturn, 2, 4);
    ASSERT_EQ(screens.slotClassAddress(kPause), game::PauseMenu::kConfirmPage);
    for (int i = 0; i < 4 && answers.selectedPosition != 1; ++i) press(kXkUp);
    ASSERT_EQ(answers.selectedPosition, 1) << "YES";
    press(kXkReturn, 2, 12);  // the menu's page slides in

    EXPECT_FALSE(paused());
    ASSERT_TRUE(screens.slotPresent(kStartMenu)) << "the start menu";
    EXPECT_EQ(screens.slotClassAddress(kStartMenu), game::GameSession::kStartMenuMainPage);
    EXPECT_EQ(view.port->player(), nullptr) << "nothing plays behind the menu";
    const formats::Bitmap shot = screenshot("start-menu.bmp");
    ASSERT_EQ(shot.width, 640u);
    // The clouds fill the picture behind the entries.
    int cloud = 0;
    int samples = 0;
    for (std::uint32_t y = 0; y < 480; y += 4) {
        for (std::uint32_t x = 0; x < 640; x += 4) {
            const std::uint32_t p = shot.pixels[std::size_t{y} * shot.width + x];
            ++samples;
            if ((p & 0xFFu) > 16 || ((p >> 8) & 0xFFu) > 16 || ((p >> 16) & 0xFFu) > 16) ++cloud;
        }
    }
    EXPECT_GT(cloud, samples * 3 / 4) << "the cloud band";
    // The selected entry, NEW GAME, is the picture's only bright text, in the middle of the
    // first band (y 120 to 160); the other entries are dimmed.
    const auto bright = [&shot](std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
        int found = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::uint32_t p = shot.pixels[std::size_t{y} * shot.width + x];
                if ((p & 0xFFu) > 170 && ((p >> 8) & 0xFFu) > 150) ++found;
            }
        }
        return found;
    };
    const int entry = bright(260, 380, 120, 160);
    EXPECT_GT(entry, 60) << "NEW GAME, selected";
    EXPECT_LT(bright(0, 640, 0, 480) - entry, 10) << "nothing else as bright";

    // NEW GAME, a name, and its confirmation: a new game in the hall.
    turnsAfterPress = 4;
    press(kXkReturn);
    for (const unsigned long letter : {'t', 'e', 's', 's'}) press(letter);
    press(kXkReturn);
    press(kXkReturn);
    for (int i = 0; i < 30 && view.port->player() == nullptr; ++i) turn();
    EXPECT_NE(view.port->player(), nullptr) << "a new game plays";
    EXPECT_FALSE(screens.slotPresent(kStartMenu));
}

}  // namespace
}  // namespace velmora::debug
