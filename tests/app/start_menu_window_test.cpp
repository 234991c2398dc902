#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/save_games.h"
#include "game/session/menu_host.h"
#include "tests/app/log_capture.h"
#include "tests/app/game_window.h"
#include "tests/support/synthetic_install.h"

namespace velmora::debug {
namespace {

using namespace game_window;

constexpr std::int32_t kStartMenu = 29;
constexpr std::int32_t kSaveScreen = 30;

// The program's game at its start menu, in a window, driven by keys pressed through the X
// server as a player presses them.
class StartMenuWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "start menu", 320, 240)) GTEST_SKIP() << *why;
        testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        view.startAtMenu = true;
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", -1, "", true, false)) << view.statusText;
        ASSERT_TRUE(attach()) << "the window did not get the keyboard focus";
        // Past the list's throttle after each key; the save screen's thumbnails are taken.
        turnsAfterPress = 4;
        thumbnails = true;
    }

    void typeLetter(unsigned long letter, bool capital) {
        if (capital) key(kXkShift, true);
        press(letter);
        if (capital) key(kXkShift, false);
    }

    bool open(int slot) { return view.session->interfaceScreens->slotPresent(slot); }
    std::vector<std::uint8_t> games() const { return testkit::readFileBytes(dir.path() / "game" / "IAM" / "GAMES"); }
};

TEST_F(StartMenuWindow, OpensAtTheMenuOverTheCloudsWithItsEntries) {
    EXPECT_TRUE(open(kStartMenu));
    turns(12);
    EXPECT_EQ(view.port->player(), nullptr) << "nothing plays behind the title";
    const formats::Bitmap shot = screenshot("menu.bmp");
    ASSERT_EQ(shot.width, 640u);
    // The clouds fill the band behind the entries, never black; the entries are the warm
    // text of the main menu, one 80 pixels under the other from y 120.
    int cloud = 0;
    int samples = 0;
    int text = 0;
    for (std::uint32_t y = 0; y < 480; y += 4) {
        for (std::uint32_t x = 0; x < 640; x += 4) {
            const std::uint32_t p = shot.pixels[std::size_t{y} * shot.width + x];
            ++samples;
            if ((p & 0xFFu) > 16 || ((p >> 8) & 0xFFu) > 16 || ((p >> 16) & 0xFFu) > 16) ++cloud;
        }
    }
    for (std::uint32_t y = 120; y < 400; ++y) {
        for (std::uint32_t x = 160; x < 480; ++x) {
            const std::uint32_t p = shot.pixels[std::size_t{y} * shot.width + x];
            const int r = static_cast<int>(p & 0xFFu), b = static_cast<int>((p >> 16) & 0xFFu);
            if (r > 90 && r > b + 40) ++text;
        }
    }
    EXPECT_GT(cloud, samples * 3 / 4) << "the cloud band";
    EXPECT_GT(text, 100) << "the entries";
}

TEST_F(StartMenuWindow, LoadingTheFirstSaveFromTheMenuPutsThePlayerInTheHall) {
    turns(12);
    press(kXkDown);    // load
    press(kXkReturn);  // the load list, on its header
    press(kXkDown);    // the first save
    press(kXkReturn);  // the buttons, load selected
    press(kXkReturn);  // load
    turns(12);
    EXPECT_FALSE(open(kStartMenu));
    ASSERT_NE(view.port->player(), nullptr);
    EXPECT_EQ(view.session->gameName, testkit::synthetic::kSavedName);
}

TEST_F(StartMenuWindow, ANewGameUnderATypedNameThenSavedFromTheSaveScreen) {
    const std::vector<std::uint8_t> before = games();
    turns(12);
    press(kXkReturn);  // new game: the name field
    typeLetter('a', true);
    typeLetter('n', false);
    typeLetter('a', false);
    EXPECT_EQ(view.session->interfaceScreens->startMenu->typedName, "Ana");
    press(kXkReturn);  // the name is done: confirm is selected
    press(kXkReturn);  // confirm
    turns(30);
    EXPECT_FALSE(open(kStartMenu));
    ASSERT_NE(view.port->player(), nullptr);
    EXPECT_EQ(view.session->gameName, "Ana");
    EXPECT_EQ(games(), before) << "a new game writes nothing";

    // The save screen, free of charge, saves into the first free slot. The hall has no
    // thumbnail camera: the picture is asked for as such a camera asks for it.
    view.session->thumbnailRefresh = true;
    turns(2);
    view.session->interfaceScreens->open(kSaveScreen, 0, -1);
    turns(12);
    press(kXkReturn);  // save: the list, on its new-save row
    press(kXkReturn);  // the buttons, save selected
    press(kXkReturn);  // save
    turns(6);
    EXPECT_FALSE(open(kSaveScreen));
    const std::vector<std::uint8_t> after = games();
    ASSERT_EQ(after.size(), formats::kSaveFileSize);
    int slot = -1;
    for (int s = 0; s < 256 && slot < 0; ++s) {
        const std::size_t at = formats::saveSlotOffset(static_cast<std::size_t>(s));
        if (std::string(reinterpret_cast<const char*>(after.data() + at), 3) == "Ana" && after[at + 3] == 0) slot = s;
    }
    ASSERT_GE(slot, 0) << "a slot under the typed name";
    const std::size_t picture = formats::saveSlotOffset(static_cast<std::size_t>(slot)) + formats::kSaveSlotRecordSize;
    int lit = 0;
    for (std::size_t i = 0; i < formats::kSaveThumbnailSize; i += 2) lit += (after[picture + i] | after[picture + i + 1]) != 0;
    EXPECT_GT(lit, 128 * 96 / 4) << "the thumbnail is the game's picture, not black";

    // The save list offers the new save with its picture.
    view.session->interfaceScreens->open(kSaveScreen, 0, -1);
    turns(12);
    press(kXkReturn);  // the list, on the new-save row
    game::StartMenu& menu = *view.session->interfaceScreens->startMenu;
    ASSERT_EQ(menu.rowCount, 1);
    menu.selectedRow = 0;
    const game::I2dScreens::Instance* list = nullptr;
    for (const game::I2dScreens::Instance& i : view.session->interfaceScreens->instances) {
        if (i.slotCode == kSaveScreen) list = &i;
    }
    ASSERT_NE(list, nullptr);
    game::ui::UiDrawEnv env;
    game::ui::UiHookState state;
    view.session->fillStartMenuHooks(*list, nullptr, env, state);
    EXPECT_EQ(state.thumbnailIndex, 512 + slot);
    const auto shown = view.session->screenImage(512 + slot);
    ASSERT_NE(shown, nullptr);
    int shownLit = 0;
    for (const std::uint32_t p : shown->pixels) shownLit += (p & 0xFFFFFFu) != 0;
    EXPECT_GT(shownLit, 128 * 96 / 4);
}

}  // namespace
}  // namespace velmora::debug
