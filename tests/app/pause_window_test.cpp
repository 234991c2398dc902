#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

constexpr unsigned long kXkEscape = 0xFF1B;
constexpr unsigned long kXkReturn = 0xFF0D;
constexpr unsigned long kXkUp = 0xFF52;
constexpr unsigned long kXkDown = 0xFF54;
constexpr std::int32_t kPause = 31;

// The saved game in the hall, in the program's window, with keys pressed through the X
// server as a player presses them: Escape pauses it, Return on the first entry goes on.
class PauseWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("pause", 320, 240)) GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
        testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", testkit::synthetic::kSavedSlot, "", true,
                              false))
            << view.statusText;
        ASSERT_TRUE(x_input::attach(app.window)) << "the window did not get the keyboard focus";
    }
    void TearDown() override {
        for (const unsigned long key : {kXkEscape, kXkReturn, kXkUp, kXkDown}) x_input::key(key, false);
        x_input::detach();
        view.shutdown();
        app.shutdown();
    }

    // One main-loop turn: the events, the due steps (two at 1/15 s) and a drawn frame.
    void turn() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) view.handleEvent(e);
        view.update(1000.0f / 15.0f);
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(app.device);
        ASSERT_NE(cmd, nullptr);
        SDL_GPUTexture* target = nullptr;
        Uint32 w = 0, h = 0;
        if (SDL_WaitAndAcquireGPUSwapchainTexture(cmd, app.window, &target, &w, &h) && target)
            view.render(cmd, target, w, h);
        SDL_SubmitGPUCommandBuffer(cmd);
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) turn();
    }
    // A key pressed for two turns and let go.
    void press(unsigned long key) {
        x_input::key(key, true);
        pressed = key;
        ASSERT_TRUE(x_input::waitFor(&isDown, this));
        turns(2);
        x_input::key(key, false);
        ASSERT_TRUE(x_input::waitFor(&isUp, this));
        turn();
    }
    static bool isDown(void* self) {
        return SDL_GetKeyboardState(nullptr)[SDL_GetScancodeFromKey(keyOf(static_cast<PauseWindow*>(self)->pressed), nullptr)];
    }
    static bool isUp(void* self) { return !isDown(self); }
    static SDL_Keycode keyOf(unsigned long xkey) {
        switch (xkey) {
        case kXkEscape: return SDLK_ESCAPE;
        case kXkReturn: return SDLK_RETURN;
        case kXkUp: return SDLK_UP;
        default: return SDLK_DOWN;
        }
    }

    formats::Bitmap screenshot(const char* name) {
        const std::filesystem::path path = dir.path() / name;
        EXPECT_TRUE(view.saveScreenshot(path.string(), 640, 480)) << view.lastError();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto parsed = formats::parseBmp(bytes);
        EXPECT_TRUE(parsed.ok());
        return parsed.ok() ? parsed.value() : formats::Bitmap{};
    }
    static double meanLevel(const formats::Bitmap& b) {
        double sum = 0.0;
        for (const std::uint32_t p : b.pixels) sum += (p & 0xFFu) + ((p >> 8) & 0xFFu) + ((p >> 16) & 0xFFu);
        return b.pixels.empty() ? 0.0 : sum / (3.0 * static_cast<double>(b.pixels.size()));
    }
    bool paused() { return view.session->interfaceScreens->slotPresent(kPause); }

    testkit::TempDir dir;
    AppWindow app;
    GameView view;
    unsigned long pressed = 0;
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
    x_input::key(kXkUp, true);
    pressed = kXkUp;
    ASSERT_TRUE(x_input::waitFor(&isDown, this));
    turns(10);
    x_input::key(kXkUp, false);
    ASSERT_TRUE(x_input::waitFor(&isUp, this));
    turn();
    EXPECT_EQ(player->position, held) << "a paused player stands";
    ASSERT_TRUE(paused());

    // The held key moved the menu's selection: back to the first entry, then Return.
    const game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::ui::Widget& entries = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    for (int i = 0; i < 4 && entries.selectedPosition != 1; ++i) press(kXkDown);
    ASSERT_EQ(entries.selectedPosition, 1);
    press(kXkReturn);
    EXPECT_FALSE(paused());

    x_input::key(kXkUp, true);
    pressed = kXkUp;
    ASSERT_TRUE(x_input::waitFor(&isDown, this));
    turns(15);
    x_input::key(kXkUp, false);
    ASSERT_TRUE(x_input::waitFor(&isUp, this));
    const float dx = player->position[0] - held[0];
    const float dz = player->position[2] - held[2];
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 60.0f) << "the forward key walks the player again";
}

}  // namespace
}  // namespace velmora::debug
