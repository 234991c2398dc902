// The head-up display in the game view's window: the gauge that the yard door's health
// change shows, with its strip and particles on the screen, and recordings that replay
// identically in a window of another size, although the particles draw from the game's
// random generator.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "app/app_window.h"
#include "app/game_view.h"
#include "core/install_discovery.h"
#include "formats/bmp.h"
#include "tests/app/log_capture.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_hud.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;
using testkit::LogCapture;

void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The display size of the saved-games header, which the window takes.
constexpr std::size_t kDisplayWidthAt = 12;
constexpr std::size_t kDisplayHeightAt = 14;

void setDisplaySize(std::vector<std::uint8_t>& games, std::uint16_t width, std::uint16_t height) {
    games.at(kDisplayWidthAt) = static_cast<std::uint8_t>(width);
    games.at(kDisplayWidthAt + 1) = static_cast<std::uint8_t>(width >> 8);
    games.at(kDisplayHeightAt) = static_cast<std::uint8_t>(height);
    games.at(kDisplayHeightAt + 1) = static_cast<std::uint8_t>(height >> 8);
}

// The scripted walk of the recorded play: from the fountain through the yard door, whose
// script changes the player's health.
const std::vector<GameView::Hold> kWalkToTheDoor = {{0x1, 10}, {0x4, 26}, {0x1, 40}, {0x4, 26}, {0x2, 20}, {0x4, 34}};
constexpr std::uint32_t kStepLimit = 400;

class HudWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("hud", 640, 480)) GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
    }
    void TearDown() override { app.shutdown(); }

    std::filesystem::path game() const { return dir.path() / "game"; }
    std::filesystem::path folder() const { return dir.path() / "rec"; }

    void writeGame(std::uint16_t width, std::uint16_t height) {
        testkit::SyntheticInstall install;
        setDisplaySize(install.files.at("IAM/GAMES"), width, height);
        install.writeTo(game());
    }

    // Steps the view along the walk until the door's health change has started the gauge;
    // false when it never does.
    static bool walkToTheDoor(GameView& view) {
        for (std::uint32_t i = 0; i < kStepLimit; ++i) {
            view.step(0);
            if (view.session->hud->changeTime != 0) return true;
        }
        return false;
    }

    AppWindow app;
    testkit::TempDir dir;
};

TEST_F(HudWindow, TheHealthGaugeShowsItsStripAndParticlesOnTheScreen) {
    writeGame(640, 480);
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, 5u);
    ASSERT_TRUE(view.init(app.device, app.window, game(), syn::kSavedSlot, "", true, false)) << view.statusText;
    ASSERT_TRUE(view.renderersReady) << view.statusText;
    view.holds = kWalkToTheDoor;
    ASSERT_TRUE(walkToTheDoor(view));
    view.advance(12);  // the particles rise off the gauge
    const game::GameSession& s = *view.session;
    ASSERT_NE(s.hud->changeTime, 0) << "still shown";

    // The particles the last step drew; the youngest is the most opaque.
    int px = -1, py = -1;
    std::uint32_t youngest = 0xFFFFFFFFu;
    for (const render::Ui2dList::Node& node : s.stepQueue.insertionOrder()) {
        const auto* quad = std::get_if<render::Ui2dQuad>(&node.command);
        if (quad == nullptr || node.layer != 5 || (quad->color0 & 0xFFFFFFu) != 0x18AD8Cu) continue;
        if ((quad->color0 >> 24) < youngest) {
            youngest = quad->color0 >> 24;
            px = quad->x1;  // the diamond's top corner stands above its centre
            py = quad->y0;
        }
    }
    ASSERT_GE(px, 0) << "particles drawn";

    const std::filesystem::path path = dir.path() / "hud.bmp";
    ASSERT_TRUE(view.saveScreenshot(path.string(), 640, 480)) << view.lastError();
    auto parsed = formats::parseBmp(testkit::readFileBytes(path));
    ASSERT_TRUE(parsed.ok());
    const formats::Bitmap& picture = parsed.value();
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    auto pixel = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * 640 + x]; };
    auto near = [](std::uint32_t p, const std::array<std::uint8_t, 3>& c, int tolerance) {
        for (int k = 0; k < 3; ++k) {
            if (std::abs(int((p >> (8 * k)) & 0xFF) - int(c[static_cast<std::size_t>(k)])) > tolerance) return false;
        }
        return true;
    };

    // The filled part of the left gauge: the strip's colour on its column, from below the
    // level down to the gauge's foot; the right gauge is not shown.
    const int level = game::Hud::outputLevel(s.hudScreen(), s.hud->shownValue * 100 / 200);
    int stripRows = 0;
    for (int y = level + 4; y < 452; ++y) stripRows += near(pixel(24, y), syn::kLeftStripColour, 12) ? 1 : 0;
    EXPECT_GT(stripRows, (452 - level - 4) * 9 / 10) << "level " << level;
    EXPECT_FALSE(near(pixel(24, 440), syn::kRightStripColour, 40));
    EXPECT_FALSE(near(pixel(640 - 24, 440), syn::kRightStripColour, 40));
    EXPECT_FALSE(near(pixel(640 - 24, 440), syn::kLeftStripColour, 40));

    // The youngest particle in its own colour, barely weighed by what lies under it.
    const std::uint32_t p = pixel(px, py);
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    EXPECT_GT(g, 120) << px << "," << py << " alpha " << youngest;
    EXPECT_LT(r, 90);
    EXPECT_GT(b, 90);
    EXPECT_GT(g, b);
    view.shutdown();
}

// The particles live on the game's 640 x 480 screen, so the draws they make are the same in
// every window: a recording made in one size replays identically in the other.
TEST_F(HudWindow, ARecordingReplaysIdenticallyInAWindowOfAnotherSize) {
    struct Size {
        std::uint16_t width, height;
    };
    struct Case {
        Size recorded, replayed;
    };
    const Case cases[] = {{{640, 480}, {1280, 960}}, {{1280, 960}, {640, 480}}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.recorded.width) + " to " + std::to_string(c.replayed.width);
        std::filesystem::remove_all(game());
        std::filesystem::remove_all(folder());
        writeGame(c.recorded.width, c.recorded.height);

        std::uint32_t steps = 0;
        std::uint32_t shownSteps = 0;
        {
            LogCapture log;
            GameView view;
            view.setTiming(FrameTiming::Mode::Deterministic, 11u);
            view.recordFolder = folder();
            ASSERT_TRUE(view.init(app.device, app.window, game(), syn::kSavedSlot, "", true, false)) << view.statusText;
            EXPECT_EQ(log.count("info", "Window: " + std::to_string(c.recorded.width) + " x " +
                                            std::to_string(c.recorded.height)),
                      1)
                << name;
            view.holds = kWalkToTheDoor;
            ASSERT_TRUE(walkToTheDoor(view)) << name;
            // On through the gauge's three seconds and past them.
            for (int i = 0; i < 120; ++i) {
                view.step(0);
                shownSteps += view.session->hud->changeTime != 0 ? 1u : 0u;
            }
            steps = view.frameCount;
            view.shutdown();
        }
        EXPECT_GT(shownSteps, 80u) << name;

        std::vector<std::uint8_t> games = testkit::readFileBytes(folder() / "GAMES");
        ASSERT_FALSE(games.empty()) << name;
        setDisplaySize(games, c.replayed.width, c.replayed.height);
        writeBytes(folder() / "GAMES", games);

        LogCapture log;
        GameView replay;
        replay.setTiming(FrameTiming::Mode::Deterministic, 99u);
        ASSERT_TRUE(replay.loadRecording(folder())) << replay.statusText;
        ASSERT_TRUE(replay.init(app.device, app.window, game(), syn::kSavedSlot, "", true, false)) << replay.statusText;
        EXPECT_EQ(
            log.count("info", "Window: " + std::to_string(c.replayed.width) + " x " + std::to_string(c.replayed.height)),
            1)
            << name;
        for (std::uint32_t i = 0; i < steps + 5; ++i) replay.step(0);
        EXPECT_EQ(log.count("info", "Replay: end of recording at frame " + std::to_string(steps) + ", all identical"), 1)
            << name;
        EXPECT_FALSE(replay.replayDiverged) << name;
        replay.shutdown();
    }
}

}  // namespace
}  // namespace velmora::debug
