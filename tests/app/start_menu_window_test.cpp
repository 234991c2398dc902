#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/save_games.h"
#include "game/screens/options_screen.h"
#include "game/session/menu_host.h"
#include "tests/app/log_capture.h"
#include "tests/app/game_window.h"
#include "tests/app/text_ink.h"
#include "tests/support/synthetic_install.h"

namespace velmora::debug {
namespace {

using namespace game_window;

constexpr std::int32_t kStartMenu = 29;
constexpr std::int32_t kSaveScreen = 30;
constexpr std::int32_t kOptions = 35;
constexpr std::uint32_t kMainMenu = 0x4CE820;
constexpr std::uint32_t kOptionsEntry = 0x4CE780;
constexpr std::int32_t kDisplayRecord = 1;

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
    game::I2dScreens::Instance* instance(int slot) {
        for (game::I2dScreens::Instance& i : view.session->interfaceScreens->instances) {
            if (i.slotCode == slot) return &i;
        }
        return nullptr;
    }
    // The picture of the present moment with the options screen beside the menu drawn or
    // left out; the interface's particles, their random draws, the clouds and the text plane
    // are put back afterwards, and each picture draws its texts afresh.
    formats::Bitmap pictureWithOptions(bool drawn, const char* name) {
        game::GameSession& s = *view.session;
        game::I2dScreens::Instance* options = instance(kOptions);
        if (options == nullptr) return {};
        const game::ui::ParticleEmitter particles = s.uiParticles;
        const std::uint32_t random = s.uiRandomState;
        const std::optional<game::CloudOverlay> clouds =
            s.cloudOverlay ? std::optional<game::CloudOverlay>(*s.cloudOverlay) : std::nullopt;
        const std::vector<std::uint32_t> plane = s.textPlane.pixels;
        const std::uint8_t hidden = options->hidden;
        options->hidden = drawn ? 0 : 1;
        std::fill(s.textPlane.pixels.begin(), s.textPlane.pixels.end(), 0u);
        formats::Bitmap shot = screenshot(name);
        options->hidden = hidden;
        s.uiParticles = particles;
        s.uiRandomState = random;
        if (clouds && s.cloudOverlay) *s.cloudOverlay = *clouds;
        s.textPlane.pixels = plane;
        return shot;
    }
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

// The options screen opens beside the menu and slides out of sight to the right: the main
// page shows none of its entries where they lie at home. Choosing OPTIONS slides them in.
TEST_F(StartMenuWindow, TheOptionsEntriesShowOnlyOnTheOptionsPage) {
    // A slide takes 15 ticks: 8 turns of two steps each are past it.
    turns(8);
    game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::ui::System& system = screens.system;
    const game::I2dScreens::Instance* options = instance(kOptions);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->state, 2);
    ASSERT_EQ(options->currentClass, screens.options->mainClass);
    const game::ui::Class& page = system.classes[static_cast<std::size_t>(options->currentClass)];

    // Every entry of the options main page: no ink of its own at its home place.
    const formats::Bitmap with = pictureWithOptions(true, "menu-with-options.bmp");
    const formats::Bitmap without = pictureWithOptions(false, "menu-without-options.bmp");
    int entries = 0;
    int display = -1;
    for (const std::int32_t e : screens.options->entries) {
        if (e < 0) continue;
        const game::ui::Element& entry = system.elements[static_cast<std::size_t>(e)];
        if (entry.value < 0 || entry.value >= game::kOptionRecordCount) continue;
        if (entry.value == kDisplayRecord) display = e;
        ++entries;
        const text_ink::Ink ink = text_ink::between(with, without, text_ink::boxOf(entry));
        EXPECT_EQ(ink.count(), 0) << "record " << entry.value << " at (" << ink.left << ", " << ink.top << "):"
                                  << ink.drawn();
    }
    EXPECT_GE(entries, 7);
    ASSERT_GE(display, 0);

    // OPTIONS on the main menu: the entries come home, "Display" the first of them.
    const int menu = system.widgetAt(kMainMenu);
    const int entry = system.elementAt(kOptionsEntry);
    ASSERT_GE(menu, 0);
    ASSERT_GE(entry, 0);
    const game::ui::Widget& items = system.widgets[static_cast<std::size_t>(menu)];
    const auto onOptions = [&] {
        const int p = items.selectedPosition;
        return p >= 0 && static_cast<std::size_t>(p) < items.elements.size() &&
               items.elements[static_cast<std::size_t>(p)] == entry;
    };
    for (int i = 0; i < 4 && !onOptions(); ++i) press(kXkDown);
    ASSERT_TRUE(onOptions());
    press(kXkReturn, 1, 0);
    turns(8);
    EXPECT_EQ(page.pageX, 0);
    const text_ink::Pictures p = text_ink::picturesWithAndWithoutTexts(view, dir.path() / "options.bmp",
                                                                      dir.path() / "options-behind.bmp");
    const game::ui::Element& first = system.elements[static_cast<std::size_t>(display)];
    EXPECT_TRUE(text_ink::showsText(p.shown, p.behind, text_ink::boxOf(first, page.pageX, page.pageY), "Display",
                                    static_cast<int>(first.fontKey)));
    // Beside the menu, with nothing else on the screen, the list stands centred on it: the
    // entry's title, centred in the entry, has its middle at the screen's.
    const text_ink::Ink title = text_ink::between(p.shown, p.behind, text_ink::boxOf(first, page.pageX, page.pageY));
    EXPECT_NEAR(title.left + title.width / 2.0, 320.0, 4.0);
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
