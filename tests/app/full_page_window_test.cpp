#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/screens/pause_menu.h"
#include "game/screens/start_menu.h"
#include "game/session/game_session.h"
#include "tests/app/game_window.h"
#include "tests/support/synthetic_install.h"

namespace velmora::debug {
namespace {

using namespace game_window;

constexpr std::int32_t kStartMenu = 29;
constexpr std::int32_t kSaveScreen = 30;
constexpr std::int32_t kPause = 31;

// Window sizes a page is drawn at: the program's default window, the interface's own size,
// and one that is no multiple of it.
struct WindowSize {
    std::uint32_t width;
    std::uint32_t height;
};
constexpr WindowSize kSizes[] = {{1280, 960}, {640, 480}, {1000, 750}};

// The saved game in the hall, in a window of the program's default size; the pages drawn
// over the whole window come up over the hall as a player brings them up.
class FullPageWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "full pages", 1280, 960)) GTEST_SKIP() << *why;
        ASSERT_NO_FATAL_FAILURE(startTheSavedGame());
        turnsAfterPress = 4;
    }

    static std::string sizeName(const char* what, const WindowSize& size) {
        return std::string(what) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".bmp";
    }

    static int distance(std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu));
        return sum;
    }

    // The page's last two columns and rows, at points along them, look like the page beside
    // them: pixels of the cloud band a few apart differ a little, so the edge pixels, summed
    // over the points, lie no further from the page three pixels in than those do from the
    // page two further in. Whatever shows under the page (the lit hall, the clear colour or
    // the hall dimmed under the save screen) is far from the dark band.
    void expectEdgesCoverPage(const char* what) {
        for (const WindowSize& size : kSizes) {
            const formats::Bitmap page = screenshot(sizeName(what, size), size.width, size.height);
            ASSERT_EQ(page.width, size.width);
            ASSERT_EQ(page.height, size.height);
            const std::uint32_t w = size.width, h = size.height;
            const auto at = [&page, w](std::uint32_t x, std::uint32_t y) { return page.pixels[std::size_t{y} * w + x]; };
            int edges = 0;
            int inside = 0;
            int points = 0;
            for (std::uint32_t i = 0; i < 16; ++i) {
                const std::uint32_t y = i * (h - 1) / 15;
                const std::uint32_t x = i * (w - 1) / 15;
                for (const std::uint32_t edge : {w - 2, w - 1}) {
                    edges += distance(at(edge, y), at(w - 3, y));
                    inside += distance(at(w - 3, y), at(w - 5, y));
                    ++points;
                }
                for (const std::uint32_t edge : {h - 2, h - 1}) {
                    edges += distance(at(x, edge), at(x, h - 3));
                    inside += distance(at(x, h - 3), at(x, h - 5));
                    ++points;
                }
            }
            EXPECT_LE(edges, 2 * inside + 4 * points)
                << what << " at " << w << " x " << h << ": the last two columns and rows differ from the page beside "
                << "them by " << edges / points << " a point, the page from itself by " << inside / points;
        }
    }

    bool open(int slot) { return view.session->interfaceScreens->slotPresent(slot); }
};

// The save screen over the game: its saves page, the save list on its new-save row, covers
// the whole window. The screen is opened as the hall's save point opens it.
TEST_F(FullPageWindow, TheSaveScreenOverTheGameCoversTheWindowToItsEdges) {
    turns(12);  // the save loads and the hall comes into view
    ASSERT_NE(view.port->player(), nullptr);
    view.session->interfaceScreens->open(kSaveScreen, 0, -1);
    turns(12);
    press(kXkReturn);  // the save list
    turns(12);         // the page slides in
    ASSERT_EQ(view.session->interfaceScreens->slotClassAddress(kSaveScreen), game::StartMenu::kSavesPage);
    expectEdgesCoverPage("save-screen");
}

// QUIT and YES on the pause screen end the game: the start menu that comes back covers the
// whole window, with nothing of the hall left along its edges.
TEST_F(FullPageWindow, TheStartMenuAfterQuittingCoversTheWindowToItsEdges) {
    turns(12);
    ASSERT_NE(view.port->player(), nullptr);
    press(kXkEscape, 2, 10);  // past the pause screen's input hold-off
    ASSERT_TRUE(open(kPause));
    const game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::ui::Widget& entries = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    const game::ui::Widget& answers = screens.system.widgets[static_cast<std::size_t>(screens.pause->confirmWidget)];
    for (int i = 0; i < 4 && entries.selectedPosition != 2; ++i) press(kXkDown);
    ASSERT_EQ(entries.selectedPosition, 2) << "QUIT";
    press(kXkReturn);
    ASSERT_EQ(screens.slotClassAddress(kPause), game::PauseMenu::kConfirmPage);
    for (int i = 0; i < 4 && answers.selectedPosition != 1; ++i) press(kXkUp);
    ASSERT_EQ(answers.selectedPosition, 1) << "YES";
    press(kXkReturn, 2, 12);  // the menu's page slides in
    ASSERT_TRUE(open(kStartMenu));
    ASSERT_EQ(view.port->player(), nullptr);
    expectEdgesCoverPage("start-menu");
}

}  // namespace
}  // namespace velmora::debug
