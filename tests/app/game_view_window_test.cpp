#include <gtest/gtest.h>

#include "app/app_window.h"
#include "app/game_view.h"
#include "app/host_input.h"
#include "tests/app/virtual_pad.h"
#include "tests/app/x_input.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

constexpr unsigned long kXkUp = 0xFF52;

// The game view in the program's window over the synthetic installation, driven by key
// presses through the X server and SDL's virtual gamepad, as a player's devices would.
class GameViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run -a";
        if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) GTEST_SKIP() << SDL_GetError();
        if (!app.init("game view", 320, 240)) GTEST_SKIP() << "no window with a GPU device here: " << SDL_GetError();
        velmora::testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", -1, "", true, false)) << view.statusText;
        ASSERT_TRUE(x_input::attach(app.window)) << "the window did not get the keyboard focus";
        ASSERT_TRUE(pad.attach("virtual pad"));
        gamepadState(8000);
    }
    void TearDown() override {
        x_input::key(kXkUp, false);
        x_input::button(1, false);
        x_input::button(8, false);
        x_input::detach();
        pad.detach();
        gamepadState(0);
        view.shutdown();
        app.shutdown();
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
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
    static bool upDown(void*) { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_UP]; }
    static bool upUp(void*) { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_UP]; }

    velmora::testkit::TempDir dir;
    AppWindow app;
    GameView view;
    VirtualPad pad;
};

TEST_F(GameViewWindow, ForwardKeyAndStickTurnReachThePlayersInput) {
    turn();
    EXPECT_EQ(view.frameInput.inputMask, 0u);

    x_input::key(kXkUp, true);  // forward in the first profile
    ASSERT_TRUE(x_input::waitFor(&upDown, nullptr));
    pad.axis(SDL_GAMEPAD_AXIS_LEFTX, -32767);  // turning left
    const std::uint32_t before = view.frameCount;
    turn();
    EXPECT_EQ(view.frameCount, before + 2);
    EXPECT_EQ(view.frameInput.inputMask, 0x5u);
    ASSERT_EQ(view.session->characterHost.inputQueue.size(), 16u);
    for (std::uint32_t m : view.session->characterHost.inputQueue) EXPECT_EQ(m, 0x5u);
    std::uint32_t code = 0;
    EXPECT_TRUE(view.firstPressedButton(1, code));
    EXPECT_EQ(code, 0xC8u) << "the key capture names the Up key by its DirectInput code";

    x_input::key(kXkUp, false);
    ASSERT_TRUE(x_input::waitFor(&upUp, nullptr));
    turn();
    EXPECT_EQ(view.frameInput.inputMask, 0x1u);
    pad.axis(SDL_GAMEPAD_AXIS_LEFTX, 0);
    turn();
    EXPECT_EQ(view.frameInput.inputMask, 0u);
}

TEST_F(GameViewWindow, MouseButtonsReachTheQueueButOnlyTheFirstThreeAreCaptured) {
    auto& bindings = view.session->settings.mouseBindings;  // first profile: action 7 = 12
    bindings[9] = 15;
    x_input::button(8, true);  // the first extra button
    ASSERT_TRUE(x_input::waitFor([](void*) { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_X1MASK) != 0; },
                                 nullptr));
    turn();
    EXPECT_EQ(view.frameInput.inputMask, 0u) << "mouse buttons never go into the input mask";
    EXPECT_EQ(view.session->characterHost.inputQueue.front(), 1u << 9);
    std::uint32_t code = 9;
    EXPECT_FALSE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 0u);

    x_input::button(1, true);
    ASSERT_TRUE(x_input::waitFor([](void*) { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; },
                                 nullptr));
    turn();
    EXPECT_EQ(view.session->characterHost.inputQueue.front(), (1u << 9) | (1u << 7));
    EXPECT_TRUE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 12u);
}

}  // namespace
}  // namespace velmora::debug
