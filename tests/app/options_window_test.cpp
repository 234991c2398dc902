// The options screen in the program's window, driven by keys pressed through the X server as
// a player presses them, opened from the start menu at the program's start and from the
// pause screen in game (through the start menu that replaces it): the music slider, the
// Video page and a key binding are changed there, and what the screen saves is read back
// from the files.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"
#include "game/screens/i2d_screens.h"
#include "game/session/game_session.h"
#include "game/ui/element_text.h"
#include "game/ui/text_layout.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "tests/support/temp_dir.h"
#include "tests/app/game_window.h"
#include "tests/app/text_ink.h"
#include "tests/support/synthetic_install.h"

namespace velmora::debug {
namespace {

using namespace game_window;

constexpr unsigned long kXkA = 0x61;

constexpr std::int32_t kPause = 31;
constexpr std::int32_t kStartMenu = 29;
constexpr std::int32_t kOptions = 35;
constexpr std::uint32_t kStartMenuEntries = 0x4CE820;
constexpr std::uint32_t kStartMenuOptionsEntry = 0x4CE780;

// Records of the options screen.
constexpr std::int32_t kSoundEntry = 9;
constexpr std::int32_t kMusicLevel = 11;
constexpr std::int32_t kVideoEntry = 91;
constexpr std::int32_t kFilmGrain = 84;
constexpr std::int32_t kControlsEntry = 19;
constexpr std::int32_t kKeyboardEntry = 20;
constexpr std::int32_t kFirstConfiguration = 28;
constexpr std::int32_t kBindUp = 29;    // configuration 0, action 2
constexpr std::int32_t kBindDown = 30;  // configuration 0, action 3
constexpr std::int32_t kBack = 72;

// Keyboard codes of the bindings.
constexpr std::int32_t kDikA = 30;
constexpr std::int32_t kDikDown = 208;

enum class Path { Pause, StartMenu };

class OptionsWindow : public GameWindow<::testing::TestWithParam<Path>> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        // engine.ini goes to the preferences folder, which follows XDG_DATA_HOME; SDL keeps
        // its own copy of the environment.
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedData = old;
        setData((dir.path() / "data").c_str());
        if (auto why = windowUnavailable(app, "options", 320, 240)) GTEST_SKIP() << *why;
        testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        // From the start menu the program opens at it; from the pause screen it plays the
        // saved game in the hall.
        const bool atMenu = GetParam() == Path::StartMenu;
        view.startAtMenu = atMenu;
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", atMenu ? -1 : testkit::synthetic::kSavedSlot,
                              "", true, false))
            << view.statusText;
        ASSERT_FALSE(view.engineSettingsPath.empty());
        ASSERT_EQ(view.engineSettingsPath.string().rfind(dir.path().string(), 0), 0u) << view.engineSettingsPath;
        ASSERT_TRUE(attach()) << "the window did not get the keyboard focus";
        turnsAfterPress = 4;  // for the screen's input throttle and hold-offs to pass
    }
    void TearDown() override {
        GameWindow::TearDown();
        setData(savedData ? savedData->c_str() : nullptr);
    }
    static void setData(const char* value) {
        if (value) {
            setenv("XDG_DATA_HOME", value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME", value, true);
        } else {
            unsetenv("XDG_DATA_HOME");
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME");
        }
    }

    game::I2dScreens& screens() { return *view.session->interfaceScreens; }
    game::OptionsScreen& options() { return *screens().options; }
    const game::I2dScreens::Instance* optionsInstance() {
        for (const game::I2dScreens::Instance& instance : screens().instances) {
            if (instance.slotCode == kOptions) return &instance;
        }
        return nullptr;
    }
    std::uint32_t page() {
        const game::I2dScreens::Instance* instance = optionsInstance();
        if (instance == nullptr || instance->currentClass < 0) return 0;
        return screens().system.classes[static_cast<std::size_t>(instance->currentClass)].id;
    }
    // The record of the selected entry.
    std::int32_t selected() {
        const int position = options().currentPageSelection();
        if (position < 0 || position >= game::OptionsScreen::kPositions) return -1;
        const int element = options().entries[static_cast<std::size_t>(position)];
        return element < 0 ? -1 : screens().system.elements[static_cast<std::size_t>(element)].value;
    }
    // Down until the entry of `record` is selected.
    void select(std::int32_t record) {
        for (int i = 0; i < game::OptionsScreen::kPositions && selected() != record; ++i) press(kXkDown);
        ASSERT_EQ(selected(), record);
    }

    // The options screen opened as a player opens it. From the pause screen: in game,
    // Escape pauses, and the start menu opens over the pause screen, which gives way to it
    // and to the options screen beside it. Then, as from the start menu at the program's
    // start, the menu's options entry hands the options screen the focus.
    void openOptions() {
        turns(12);  // the menu, or the saved game in the hall, comes into view
        if (GetParam() == Path::Pause) {
            press(kXkEscape);
            ASSERT_TRUE(screens().slotPresent(kPause));
            view.port->openScreen(kStartMenu);
            turns(2);
            ASSERT_FALSE(screens().slotPresent(kPause));
        }
        ASSERT_TRUE(screens().slotPresent(kStartMenu));
        ASSERT_TRUE(screens().slotPresent(kOptions));
        turns(10);  // past the menu's opening hold-off
        game::ui::System& system = screens().system;
        const int menu = system.widgetAt(kStartMenuEntries);
        const int entry = system.elementAt(kStartMenuOptionsEntry);
        ASSERT_GE(menu, 0);
        ASSERT_GE(entry, 0);
        const game::ui::Widget& entries = system.widgets[static_cast<std::size_t>(menu)];
        const auto onOptions = [&] {
            const int p = entries.selectedPosition;
            return p >= 0 && static_cast<std::size_t>(p) < entries.elements.size() &&
                   entries.elements[static_cast<std::size_t>(p)] == entry;
        };
        for (int i = 0; i < 4 && !onOptions(); ++i) press(kXkDown);
        ASSERT_TRUE(onOptions());
        press(kXkReturn);
        turns(10);  // past the slides and the hold-off
        ASSERT_NE(optionsInstance(), nullptr);
        EXPECT_EQ(optionsInstance()->focus, 1);
        ASSERT_EQ(page(), game::OptionsScreen::kMainPage);
    }
    // Back from a sub-page: its back entry leads to the save question, whose save entry
    // is selected after a change; Return there saves.
    void backAndSave() {
        select(kBack);
        press(kXkReturn);
        ASSERT_EQ(page(), game::OptionsScreen::kSavePage);
        press(kXkReturn);
        EXPECT_EQ(page(), game::OptionsScreen::kMainPage);
        EXPECT_TRUE(view.session->errorList.empty()) << view.session->errorList.last();
    }
    game::GameSettings savedHeader() {
        const std::vector<std::uint8_t> bytes = testkit::readFileBytes(view.session->saveFilePath());
        auto header = game::GameSettings::fromHeader(bytes);
        EXPECT_TRUE(header.ok());
        return header.ok() ? header.value() : game::GameSettings{};
    }

    std::optional<std::string> savedData;
};

TEST_P(OptionsWindow, RightMovesTheMusicSliderByTenAndBackSavesTheHeader) {
    // Attenuation 20 shows the slider at 50.
    view.session->settings.soundLevel2 = 20;
    openOptions();
    select(kSoundEntry);
    press(kXkReturn);
    ASSERT_EQ(page(), 0x4DD508u);
    select(kMusicLevel);
    EXPECT_EQ(options().records[kMusicLevel][game::kOptionValue], 50);
    press(kXkRight);
    EXPECT_EQ(options().records[kMusicLevel][game::kOptionValue], 60);
    EXPECT_EQ(view.session->settings.soundLevel2, 16);
    EXPECT_NE(savedHeader().soundLevel2, 16) << "nothing is written before the save";
    backAndSave();
    EXPECT_EQ(savedHeader().soundLevel2, 16);
}

TEST_P(OptionsWindow, TheVideoPageSwitchesFilmGrainIntoEngineIni) {
    openOptions();
    const std::int32_t before = view.session->engineSettings.film_grain;
    select(kVideoEntry);
    press(kXkReturn);
    ASSERT_EQ(page(), 0xE0000104u);
    select(kFilmGrain);
    press(kXkRight);
    const std::int32_t after = view.session->engineSettings.film_grain;
    EXPECT_EQ(after, (before + 1) % 4);
    backAndSave();
    auto ini = game::loadEngineSettings(view.engineSettingsPath);
    ASSERT_TRUE(ini.ok()) << ini.error().message;
    EXPECT_EQ(ini.value().film_grain, after);
}

TEST_P(OptionsWindow, APressedKeyIsBoundAndAKeyInUseSwaps) {
    openOptions();
    select(kControlsEntry);
    press(kXkReturn);
    ASSERT_EQ(page(), game::OptionsScreen::kControlsPage);
    select(kKeyboardEntry);
    press(kXkReturn);
    ASSERT_EQ(page(), game::OptionsScreen::kConfigurationsPage);
    EXPECT_EQ(options().deviceMode(), 1);
    select(kFirstConfiguration);
    press(kXkReturn);
    ASSERT_EQ(page(), 0x4DD6A8u);
    const auto& keys = view.session->settings.keyboardBindings;
    turns(10);  // a binding page holds its input back for half a second

    // Return starts a capture on the Up binding; the next key held is bound to it.
    select(kBindUp);
    press(kXkReturn);
    ASSERT_TRUE(options().capturing);
    turns(10);  // the held Return is not taken: the capture waits half a second
    EXPECT_TRUE(options().capturing);
    press(kXkA);
    EXPECT_FALSE(options().capturing);
    EXPECT_EQ(keys[2], kDikA);

    // The Down binding takes the same key: Up gets the one Down had.
    turns(10);
    select(kBindDown);
    press(kXkReturn);
    ASSERT_TRUE(options().capturing);
    turns(10);
    press(kXkA);
    EXPECT_FALSE(options().capturing);
    EXPECT_EQ(keys[3], kDikA);
    EXPECT_EQ(keys[2], kDikDown);
}

// A save that fails keeps the save page, and the page shows why in its question's place,
// read off the picture: here engine.ini, read at the start, has become a folder.
TEST_P(OptionsWindow, AFailedSaveShowsWhyOnTheSavePage) {
    openOptions();
    select(kVideoEntry);
    press(kXkReturn);
    ASSERT_EQ(page(), 0xE0000104u);
    select(kFilmGrain);
    press(kXkRight);
    select(kBack);
    press(kXkReturn);
    ASSERT_EQ(page(), game::OptionsScreen::kSavePage);
    std::filesystem::remove(view.engineSettingsPath);
    std::filesystem::create_directories(view.engineSettingsPath);
    press(kXkReturn);
    ASSERT_EQ(page(), game::OptionsScreen::kSavePage) << "the page stays for another try";
    const std::string why = "Not saved: engine.ini cannot be read";
    ASSERT_EQ(options().message, why);
    turns(10);  // past the page's slide

    game::ui::System& system = screens().system;
    const game::I2dScreens::Instance* instance = optionsInstance();
    ASSERT_NE(instance, nullptr);
    const game::ui::Class& savePage = system.classes[static_cast<std::size_t>(instance->currentClass)];
    const int question = system.elementAt(game::OptionsScreen::kSaveQuestion);
    ASSERT_GE(question, 0);
    const game::ui::Element& line = system.elements[static_cast<std::size_t>(question)];
    const text_ink::Pictures p =
        text_ink::picturesWithAndWithoutTexts(view, dir.path() / "save.bmp", dir.path() / "save-behind.bmp");
    EXPECT_TRUE(text_ink::showsText(p.shown, p.behind, text_ink::boxOf(line, savePage.pageX, savePage.pageY), why,
                                    static_cast<int>(line.fontKey)));
}

// The ink of a text in a picture: the box of the pixels in `area` whose colour is the
// text's, lit or halved as an unlit element draws it.
struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
};

InkBox inkOf(const formats::Bitmap& picture, int left, int top, int right, int bottom, std::uint8_t red,
             std::uint8_t green, std::uint8_t blue) {
    const auto near = [](int a, int b) { return a >= b - 3 && a <= b + 3; };
    InkBox box;
    for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(picture.height)); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, static_cast<int>(picture.width)); ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)];
            const int r = static_cast<int>(p & 0xFFu), g = static_cast<int>((p >> 8) & 0xFFu), b = static_cast<int>((p >> 16) & 0xFFu);
            for (const int shift : {0, 1}) {
                if (near(r, red >> shift) && near(g, green >> shift) && near(b, blue >> shift)) box.add(x, y);
            }
        }
    }
    return box;
}

// The main page's first entry as a player reads it: its label, laid out with the session's
// own fonts in the entry's box left open below, has the same ink box as the picture shows
// at the entry's place, so no part of the word (its descenders included) is cut.
TEST_P(OptionsWindow, TheFirstEntryOfTheMainPageIsReadWholeAtItsPlace) {
    openOptions();
    turns(2);
    const formats::Bitmap picture = screenshot("options.bmp");
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);

    game::ui::System& system = screens().system;
    const int element = options().entries[0];
    ASSERT_GE(element, 0);
    const game::ui::UiElementView entry = game::ui::elementView(system, element);
    const std::string label = "Display";

    game::TextLayoutHost host = view.session->textHost(nullptr);
    ASSERT_NE(host.fonts, nullptr);
    ASSERT_EQ(host.screen.width, 640) << "the interface is laid out at the picture's size";
    ASSERT_EQ(host.screen.height, 480);
    game::TextSurface surface{640, 480, std::vector<std::uint32_t>(640u * 480u, 0u)};
    host.surface = &surface;
    host.calls = nullptr;
    game::ui::UiTextEnv env;
    env.fonts = host.fonts;
    env.width = 640;
    env.height = 480;
    const game::TextRenderParams params = game::ui::buildUiElementRenderParams(entry, &label, env);
    game::TextRenderState state;
    game::configureTextRenderer(state, host, entry.x, entry.y, entry.x + entry.width, 480, label, &params);
    InkBox expected;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (surface.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] != 0) expected.add(x, y);
        }
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_GT(expected.y1, entry.y + host.fonts->find(entry.fontKey)->height) << "the word has a descender";

    // Look from the entry's top to well below its box, no further than the next entry.
    const InkBox seen = inkOf(picture, entry.x, entry.y, entry.x + entry.width, expected.y1 + 6, params.red,
                              params.green, params.blue);
    ASSERT_FALSE(seen.empty()) << "no ink of the entry's colour at its place";
    EXPECT_EQ(seen.x0, expected.x0);
    EXPECT_EQ(seen.x1, expected.x1);
    EXPECT_EQ(seen.y0, expected.y0);
    EXPECT_EQ(seen.y1, expected.y1) << "the lower part of \"" << label << "\" is cut";
}

INSTANTIATE_TEST_SUITE_P(FromEachMenu, OptionsWindow, ::testing::Values(Path::Pause, Path::StartMenu),
                         [](const ::testing::TestParamInfo<Path>& info) {
                             return info.param == Path::Pause ? std::string("FromThePause") : std::string("FromTheStartMenu");
                         });

}  // namespace
}  // namespace velmora::debug
