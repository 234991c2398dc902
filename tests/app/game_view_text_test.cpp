// Text on screen in the program's window over the synthetic installation, read back from
// screenshots: the dialogue's text menu after walking to the guide, and a tag message with
// its spoken voice as the --tag-message option shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "game/ui/text_menu.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/steering.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;

int channel(std::uint32_t pixel, int k) { return static_cast<int>((pixel >> (8 * k)) & 0xFFu); }

// Both the process's environment and SDL's own copy of it.
void setEnv(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value, true);
    } else {
        unsetenv(name);
        SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
    }
}

// The game view on the saved game in the hall, its sound written to a file by SDL's disk
// audio driver; screenshots at the interface's own size, so that an interface pixel is a
// screenshot pixel.
class GameViewText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        sound = dir.path() / "sound.raw";
        // An earlier case of this process may have left the audio started on another
        // driver; the driver is chosen when the audio starts.
        while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setEnv("SDL_AUDIO_DRIVER", "disk");
        setEnv("SDL_AUDIO_DISK_OUTPUT_FILE", sound.c_str());
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("text", 320, 240))
            GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
        testkit::SyntheticInstall install;
        // Without the hall's music, a voice is the only sound the game makes while the
        // player stands still.
        install.files.erase("TRACKS/" + std::to_string(syn::kHallMusic) + ".ADP");
        install.writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", syn::kSavedSlot, "", true, false))
            << view.statusText;
        ASSERT_TRUE(view.renderersReady) << view.statusText;
        view.advance(kSettleSteps);
        ASSERT_NE(player(), nullptr);
        const auto [w, h] = view.session->screenResolution();
        width = w;
        height = h;
    }
    void TearDown() override {
        view.shutdown();
        app.shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setEnv("SDL_AUDIO_DRIVER", nullptr);
        setEnv("SDL_AUDIO_DISK_OUTPUT_FILE", nullptr);
    }

    game::Perso* player() { return view.session->persos.player(); }

    formats::Bitmap screenshot(const std::string& name) {
        const std::filesystem::path path = dir.path() / name;
        EXPECT_TRUE(view.saveScreenshot(path.string(), width, height)) << view.lastError();
        auto parsed = formats::parseBmp(testkit::readFileBytes(path));
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
        return parsed.ok() ? parsed.value() : formats::Bitmap{};
    }
    // The same state drawn again without the step's texts and 2D commands: the picture
    // behind the panel and the glyphs.
    formats::Bitmap screenshotWithoutInterface(const std::string& name) {
        view.session->textCalls.clear();
        view.session->stepQueue.clear();
        return screenshot(name);
    }
    std::uint32_t at(const formats::Bitmap& b, int x, int y) const {
        return b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)];
    }

    // One step with the input as the --hold option gives it.
    void stepWith(std::uint32_t mask) {
        view.holds.push_back({mask, 1});
        view.advance(1);
    }
    // Steers the player toward (x, z) with the turn and walk keys; true once within `radius`.
    bool walkTo(float x, float z, float radius) {
        for (int i = 0; i < 400; ++i) {
            const game::Perso* p = player();
            if (p == nullptr || p->mode != 1) return false;
            const float dx = x - p->position[0];
            const float dz = z - p->position[2];
            if (std::hypot(dx, dz) < radius) return true;
            const std::uint32_t word = testkit::steerInput(testkit::headingToward(dx, dz) - p->heading);
            stepWith(word);
        }
        return false;
    }

    // Held keys start this many steps after the saved game was asked for.
    static constexpr std::uint32_t kSettleSteps = GameView::kHoldAfter + 1;

    testkit::TempDir dir;
    std::filesystem::path sound;
    AppWindow app;
    GameView view;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The panel over the picture behind it, by its blend: the grey panel darkens by its colour,
// the red panel mixes its colour in by the alpha it carries.
int panelChannel(std::uint32_t panel, int behind, int k) {
    const int c = static_cast<int>((panel >> (16 - 8 * k)) & 0xFFu);  // 0xAARRGGBB; k: 0 red, 1 green, 2 blue
    const int alpha = static_cast<int>(panel >> 24);
    if (panel == game::kTextMenuGreyPanel) return behind * (255 - c) / 255;
    return (c * (255 - alpha) + behind * alpha) / 255;
}

TEST_F(GameViewText, WalkingToTheGuideShowsTheTextMenuWithItsItems) {
    ASSERT_TRUE(walkTo(0.0f, 150.0f, 30.0f));  // around the slanted wall
    walkTo(850.0f, 0.0f, 20.0f);
    ASSERT_NE(view.session->dialogue.dialog, nullptr) << "the guide's zone starts dialogue 0";

    const auto checkMenu = [&](const std::string& name, std::uint32_t panel, std::size_t items) {
        const game::TextMenu& menu = view.session->dialogue.menu;
        ASSERT_EQ(menu.visible, 1) << name;
        ASSERT_EQ(menu.panelColour, panel) << name;
        ASSERT_EQ(menu.items.size(), items) << name;
        std::vector<render::Ui2dRect> rects;
        for (const game::TextMenuItem& item : menu.items) {
            const auto call = std::find_if(view.session->textCalls.begin(), view.session->textCalls.end(),
                                           [&](const game::TextCall& c) { return c.text == item.text; });
            ASSERT_NE(call, view.session->textCalls.end()) << item.text;
            rects.push_back(call->rect);
        }
        // The panel's quad, as the step queued it.
        int panelTop = -1;
        for (const render::Ui2dList::Node& node : view.session->stepQueue.insertionOrder()) {
            const auto* quad = std::get_if<render::Ui2dQuad>(&node.command);
            if (quad != nullptr && quad->color0 == panel) panelTop = quad->y0;
        }
        ASSERT_GE(panelTop, 0) << name;
        const formats::Bitmap shown = screenshot(name + ".bmp");
        const formats::Bitmap behind = screenshotWithoutInterface(name + "-behind.bmp");
        ASSERT_EQ(shown.width, width);
        ASSERT_EQ(behind.width, width);

        const auto inText = [&](int x, int y) {
            return std::any_of(rects.begin(), rects.end(), [&](const render::Ui2dRect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
        };
        const auto panelled = [&](int x, int y) {
            const std::uint32_t s = at(shown, x, y);
            const std::uint32_t b = at(behind, x, y);
            for (int k = 0; k < 3; ++k) {
                if (std::abs(channel(s, k) - panelChannel(panel, channel(b, k), k)) > 4) return false;
            }
            return true;
        };
        // The panel's colour over the picture everywhere in it outside the texts and the
        // arrows' corner; the picture as it is above the panel.
        const int margin = 18;
        int checked = 0, wrong = 0;
        for (int y = panelTop + 2; y < static_cast<int>(height) - margin - 2; y += 3) {
            for (int x = margin + 2; x < static_cast<int>(width) - 40; x += 3) {
                if (inText(x, y)) continue;
                ++checked;
                if (!panelled(x, y)) ++wrong;
            }
        }
        EXPECT_GT(checked, 100) << name;
        EXPECT_LE(wrong, checked / 100) << name << ": pixels of the panel not in its colour";
        for (int x = 0; x < static_cast<int>(width); x += 7) {
            const int y = panelTop / 2;
            EXPECT_EQ(at(shown, x, y) & 0xFFFFFFu, at(behind, x, y) & 0xFFFFFFu) << name << " above the panel at " << x;
        }
        // Glyphs in every item's box: pixels far from the panel's colour.
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const render::Ui2dRect& r = rects[i];
            int ink = 0;
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, static_cast<int>(height)); ++y) {
                for (int x = std::max(r.left, 0); x < std::min(r.right, static_cast<int>(width)); ++x) {
                    const std::uint32_t s = at(shown, x, y);
                    const std::uint32_t b = at(behind, x, y);
                    int off = 0;
                    for (int k = 0; k < 3; ++k)
                        off = std::max(off, std::abs(channel(s, k) - panelChannel(panel, channel(b, k), k)));
                    if (off > 40) ++ink;
                }
            }
            EXPECT_GT(ink, 10) << name << ": glyph pixels of " << menu.items[i].text;
        }
    };

    view.advance(1);
    checkMenu("line", game::kTextMenuGreyPanel, 1);
    stepWith(syn::kConfirmInput);
    for (int i = 0; i < 20 && view.session->dialogue.menu.panelColour != game::kTextMenuRedPanel; ++i) view.advance(1);
    checkMenu("answers", game::kTextMenuRedPanel, 2);
}

// The hall's picture event (opcode 94 in its script) covers the screen with the still
// picture, fitted to the whole frame, until it is dismissed.
TEST_F(GameViewText, StillPictureCoversTheScreen) {
    game::GameSession& s = *view.session;
    ASSERT_TRUE(s.slots.addZone(syn::kPictureEvent, s.slots.activeSlot, 0));
    view.advance(2);
    ASSERT_EQ(player()->mode, 10);
    const formats::Bitmap shown = screenshot("picture.bmp");
    ASSERT_EQ(shown.width, width);
    const auto rgb = [](std::uint32_t p) { return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu); };
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int k = 0; k < 3; ++k) {
            if (std::abs(channel(a, k) - channel(b, k)) > 3) return false;
        }
        return true;
    };
    // Inside the frame the picture's colour; on its frame, near the screen's edge, lighter.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{w / 4, h / 4}, std::pair{3 * w / 4, 3 * h / 4}}) {
        EXPECT_TRUE(near(rgb(at(shown, x, y)), syn::kStillPictureColour))
            << x << "," << y << ": " << std::hex << rgb(at(shown, x, y));
    }
    EXPECT_FALSE(near(rgb(at(shown, 4, h / 2)), syn::kStillPictureColour)) << "the frame at the left edge";
}

TEST_F(GameViewText, TagMessageShowsItsTextForItsTimeAndSaysIt) {
    const std::string text = "A lamp with a bronze key inside. Tr\xE8s utile.";
    const std::uint32_t duration = std::max<std::uint32_t>(2000, 80 * static_cast<std::uint32_t>(text.size()));
    // As --tag-message 12 5 asks: the lantern's message, five steps on.
    view.tagMessage = syn::kLanternObject;
    view.tagMessageAfter = static_cast<std::int32_t>(kSettleSteps + 5);
    game::GameSession& s = *view.session;
    for (int i = 0; i < 10 && !s.textMessage.shown; ++i) view.advance(1);
    ASSERT_TRUE(s.textMessage.shown);
    EXPECT_EQ(view.tagMessage, -1);
    ASSERT_EQ(s.textMessage.text, text);
    EXPECT_TRUE(s.audio.voicePlaying());
    const std::uint32_t end = s.textMessage.endTime;
    const std::uint32_t shownAt = end - duration;

    // While it shows: glyph pixels inside its box and nothing of it outside.
    view.advance(1);
    const auto call =
        std::find_if(s.textCalls.begin(), s.textCalls.end(), [&](const game::TextCall& c) { return c.text == text; });
    ASSERT_NE(call, s.textCalls.end());
    const render::Ui2dRect r = call->rect;
    EXPECT_GT(r.top, static_cast<int>(height) / 2) << "at the bottom of the screen";
    const formats::Bitmap during = screenshot("during.bmp");
    const formats::Bitmap plain = screenshotWithoutInterface("during-plain.bmp");
    int inside = 0, outside = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto px = static_cast<int>(x), py = static_cast<int>(y);
            if ((at(during, px, py) & 0xFFFFFFu) == (at(plain, px, py) & 0xFFFFFFu)) continue;
            if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
                ++inside;
            } else {
                ++outside;
            }
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);

    // Just before its end it still shows; at the first step past it, it is gone.
    while (s.gameTime() + 40 < end) view.advance(1);
    EXPECT_TRUE(s.textMessage.shown);
    EXPECT_LT(s.gameTime() - shownAt, duration);
    for (int i = 0; i < 5 && s.textMessage.shown; ++i) view.advance(1);
    EXPECT_FALSE(s.textMessage.shown);
    EXPECT_GE(s.gameTime() - shownAt, duration);
    view.advance(1);
    EXPECT_TRUE(
        std::none_of(s.textCalls.begin(), s.textCalls.end(), [&](const game::TextCall& c) { return c.text == text; }));
    const formats::Bitmap after = screenshot("after.bmp");
    const formats::Bitmap afterPlain = screenshotWithoutInterface("after-plain.bmp");
    int differing = 0;
    for (std::size_t i = 0; i < after.pixels.size() && i < afterPlain.pixels.size(); ++i) {
        if ((after.pixels[i] & 0xFFFFFFu) != (afterPlain.pixels[i] & 0xFFFFFFu)) ++differing;
    }
    EXPECT_EQ(differing, 0) << "no text left on screen";

    // The voice went to the sound output: the recording is not silence.
    view.audioOutput.close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const std::vector<std::uint8_t> raw = testkit::readFileBytes(sound);
    ASSERT_GT(raw.size(), 4000u);
    std::size_t loud = 0, nonzero = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(raw[i] | raw[i + 1] << 8);
        if (v != 0) ++nonzero;
        if (std::abs(v) > 1000) ++loud;
    }
    EXPECT_GT(nonzero, raw.size() / 2 / 100);
    EXPECT_GT(loud, 100u);
}

}  // namespace
}  // namespace velmora::debug
