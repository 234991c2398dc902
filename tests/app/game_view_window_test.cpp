#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/app_window.h"
#include "app/game_view.h"
#include "app/host_input.h"
#include "tests/app/game_window.h"
#include "tests/app/virtual_pad.h"
#include "tests/app/x_input.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

constexpr unsigned long kXkUp = 0xFF52;
constexpr unsigned long kXkLeft = 0xFF51;

// The game view in the program's window over the synthetic installation, driven by key
// presses through the X server and SDL's virtual gamepad, as a player's devices would.
class GameViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("game view", 320, 240)) GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
        velmora::testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", -1, "", true, false)) << view.statusText;
        ASSERT_TRUE(x_input::attach(app.window)) << "the window did not get the keyboard focus";
        ASSERT_TRUE(pad.attach("virtual pad"));
        gamepadState(8000);
    }
    void TearDown() override {
        x_input::key(kXkUp, false);
        x_input::key(kXkLeft, false);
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
    void turn() { game_window::turn(view, app); }
    static bool upDown(void*) { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_UP]; }
    static bool upUp(void*) { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_UP]; }
    static bool leftDown(void*) { return SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LEFT]; }
    static bool leftUp(void*) { return !SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LEFT]; }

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
    EXPECT_EQ(view.frameInput.keyQueueHead, 0x5u) << "the step's queue holds the mask";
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
    EXPECT_EQ(view.frameInput.keyQueueHead, 1u << 9);
    std::uint32_t code = 9;
    EXPECT_FALSE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 0u);

    x_input::button(1, true);
    ASSERT_TRUE(x_input::waitFor([](void*) { return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; },
                                 nullptr));
    turn();
    EXPECT_EQ(view.frameInput.keyQueueHead, (1u << 9) | (1u << 7));
    EXPECT_TRUE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 12u);
}

// The player of a new game walks while the forward key is held, and again while the stick
// is pushed forward: the synthetic installation's move graph walks on input bit 2, which
// the first control profile binds to the Up key and to the stick's forward side.
TEST_F(GameViewWindow, PlayerWalksWithTheKeyAndWithTheStick) {
    for (int i = 0; i < 10; ++i) turn();  // the start area loads and runs its entry script
    const game::Perso* player = view.port->player();
    ASSERT_NE(player, nullptr) << "the new game's player";
    auto distance = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        const float dx = b[0] - a[0], dz = b[2] - a[2];
        return std::sqrt(dx * dx + dz * dz);
    };
    const auto still = player->position;
    for (int i = 0; i < 10; ++i) turn();
    const auto start = player->position;
    EXPECT_LT(distance(still, start), 12.0f) << "standing, the player hardly moves";

    x_input::key(kXkUp, true);
    ASSERT_TRUE(x_input::waitFor(&upDown, nullptr));
    for (int i = 0; i < 15; ++i) turn();
    x_input::key(kXkUp, false);
    ASSERT_TRUE(x_input::waitFor(&upUp, nullptr));
    const auto walked = player->position;
    EXPECT_GT(distance(start, walked), 60.0f) << "the key walks the player";

    for (int i = 0; i < 10; ++i) turn();  // the walk ends
    const auto stopped = player->position;
    pad.axis(SDL_GAMEPAD_AXIS_LEFTY, -32767);
    for (int i = 0; i < 15; ++i) turn();
    pad.axis(SDL_GAMEPAD_AXIS_LEFTY, 0);
    EXPECT_GT(distance(stopped, player->position), 60.0f) << "the stick walks the player";
}

}  // namespace
}  // namespace velmora::debug
