// Messages and still pictures in a played game on the synthetic installation: the hall's
// events run the scripts that show them, and the steps draw, time and dismiss them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/i2d_screens.h"
#include "game/ui/text_menu.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/steering.h"

namespace velmora::game {
namespace {

namespace syn = testkit::synthetic;

constexpr std::int32_t kStepMs = 33;

class PlayedText : public ::testing::Test {
protected:
    testfix::SyntheticSession synthetic;
    GameSession& s = *synthetic.session;

    void SetUp() override { s.uiDrawingEnabled = true; }

    // A new game in the hall, its area loaded and its entry script run.
    void startNewGame() {
        s.start();
        for (int i = 0; i < 30; ++i) step();
        ASSERT_NE(s.persos.player(), nullptr);
        ASSERT_EQ(s.persos.player()->mode, 1);
        ASSERT_TRUE(s.errors().empty()) << s.errors().front();
    }

    // One step of a thirtieth of a second with this input mask for the player.
    void step(std::uint32_t input = 0) {
        s.world.clockNow += kStepMs;
        s.characterHost.inputQueue.assign(16, input);
        s.frame(1.0f);
    }
    // Steers the player toward (x, z) as a player would: a turn key while the point lies to
    // one side, the walk key while it lies ahead; true once within `radius` inches.
    bool walkTo(float x, float z, float radius) {
        for (int i = 0; i < 400; ++i) {
            const Perso* p = s.persos.player();
            if (p == nullptr || p->mode != 1) return false;
            const float dx = x - p->position[0];
            const float dz = z - p->position[2];
            if (std::hypot(dx, dz) < radius) return true;
            const std::uint32_t word = testkit::steerInput(testkit::headingToward(dx, dz) - p->heading);
            step(word);
        }
        return false;
    }
    void event(std::int16_t id) { ASSERT_TRUE(s.slots.addZone(id, s.slots.activeSlot, 0)); }

    // The step's laid-out text of exactly this content, or null.
    const TextCall* drawn(const std::string& text) const {
        for (const TextCall& call : s.textCalls) {
            if (call.text == text) return &call;
        }
        return nullptr;
    }
    int inkIn(const render::Ui2dRect& r) const {
        const TextSurface& plane = s.textPlane;
        int ink = 0;
        for (int y = std::max(0, r.top); y < std::min(plane.height, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(plane.width, r.right); ++x) {
                if ((plane.pixels[static_cast<std::size_t>(y) * plane.width + x] >> 24) != 0) ++ink;
            }
        }
        return ink;
    }
    // The blits of the step's queue that show this image.
    std::vector<std::pair<render::Ui2dBlit, int>> blitsOf(std::int32_t image) const {
        std::vector<std::pair<render::Ui2dBlit, int>> out;
        for (const render::Ui2dList::Node& node : s.stepQueue.insertionOrder()) {
            if (const auto* blit = std::get_if<render::Ui2dBlit>(&node.command); blit && blit->image == image) {
                out.emplace_back(*blit, node.layer);
            }
        }
        return out;
    }
};

// Walking from the saved game's fountain into the guide's corner (around the slanted wall)
// starts dialogue 0; its line and then its answers are drawn on the text menu's panel.
TEST_F(PlayedText, WalkingToTheGuideOpensTheDialogueAndItsMenuIsDrawn) {
    ASSERT_TRUE(s.loadScenarioFromSave(syn::kSavedSlot));
    for (int i = 0; i < 10; ++i) step();
    ASSERT_TRUE(walkTo(0.0f, 150.0f, 30.0f));
    walkTo(850.0f, 0.0f, 20.0f);
    for (int i = 0; i < 5 && s.dialogue.dialog == nullptr; ++i) step();
    ASSERT_NE(s.dialogue.dialog, nullptr) << "the guide's zone starts the dialogue";
    ASSERT_EQ(s.persos.player()->mode, 16);

    const auto checkMenu = [&](std::uint32_t panel, std::size_t items) {
        ASSERT_EQ(s.dialogue.menu.visible, 1);
        EXPECT_EQ(s.dialogue.menu.panelColour, panel);
        ASSERT_EQ(s.dialogue.menu.items.size(), items);
        for (const TextMenuItem& item : s.dialogue.menu.items) {
            const TextCall* call = drawn(item.text);
            ASSERT_NE(call, nullptr) << item.text;
            EXPECT_GT(inkIn(call->rect), 0) << item.text;
        }
        int quads = 0;
        for (const render::Ui2dList::Node& node : s.stepQueue.insertionOrder()) {
            const auto* quad = std::get_if<render::Ui2dQuad>(&node.command);
            if (quad != nullptr && quad->color0 == panel) ++quads;
        }
        EXPECT_EQ(quads, 1) << "the panel";
    };
    step();
    checkMenu(kTextMenuGreyPanel, 1);
    for (int i = 0; i < 20 && s.dialogue.menu.panelColour != kTextMenuRedPanel; ++i) {
        step(i == 0 ? syn::kConfirmInput : 0);
    }
    checkMenu(kTextMenuRedPanel, 2);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

TEST_F(PlayedText, TagMessageStaysItsTimeWithItsVoicePlaying) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    const std::string text = "A lamp with a bronze key inside. Tr\xE8s utile.";
    const std::uint32_t duration = std::max<std::uint32_t>(2000, 80 * static_cast<std::uint32_t>(text.size()));
    event(syn::kMessageEvent);
    step();
    ASSERT_TRUE(s.textMessage.shown);
    EXPECT_EQ(s.textMessage.text, text);
    const std::uint32_t shownAt = s.textMessage.endTime - duration;
    EXPECT_EQ(s.voiceFileName, "LANTERN.ADP");
    EXPECT_TRUE(s.voicePresent);
    ASSERT_TRUE(s.audio.voicePlaying());
    EXPECT_TRUE(s.audio.soundDevice.isPlaying(s.audio.speechBuffer));

    // Drawn every step, with ink in its runs (the accented letter included), until the step
    // that reaches its end time; that step draws it a last time and ends it.
    std::uint32_t lastDrawn = 0;
    for (int i = 0; i < 200 && s.textMessage.shown; ++i) {
        const TextCall* call = drawn(text);
        ASSERT_NE(call, nullptr) << "step " << i;
        EXPECT_GT(inkIn(call->rect), 0) << "step " << i;
        lastDrawn = s.gameTime();
        step();
    }
    EXPECT_FALSE(s.textMessage.shown);
    EXPECT_NE(drawn(text), nullptr) << "the ending step lays it out once more";
    lastDrawn = s.gameTime();
    EXPECT_GE(lastDrawn - shownAt, duration);
    EXPECT_LT(lastDrawn - shownAt, duration + kStepMs);
    step();
    EXPECT_EQ(drawn(text), nullptr);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

TEST_F(PlayedText, StillPictureHoldsThePlayerUntilAKeyDismissesIt) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    ASSERT_NE(s.interfaceScreens, nullptr) << "the screens poll the input that dismisses it";
    Perso& player = *s.persos.player();
    event(syn::kPictureEvent);
    step(syn::kForwardInput);
    ASSERT_EQ(player.mode, 10);
    EXPECT_EQ(s.pictureName, "001a2b");
    EXPECT_EQ(player.savedMode, 1);
    const std::int32_t image = s.pictureIndex + 0x8000;

    // Held: the walk key moves nobody and every step shows the picture, fitted to the screen.
    const auto [width, height] = s.logicalScreen();
    const render::Ui2dRect fitted = cutsceneRect(static_cast<int>(syn::kStillPictureWidth),
                                                 static_cast<int>(syn::kStillPictureHeight), width, height);
    const std::array<float, 3> held = player.position;
    for (int i = 0; i < 20; ++i) {
        step(syn::kForwardInput);
        const auto blits = blitsOf(image);
        ASSERT_EQ(blits.size(), 1u) << "step " << i;
        const render::Ui2dBlit& blit = blits[0].first;
        EXPECT_EQ(blits[0].second, 3);
        EXPECT_EQ((std::array{blit.source.right, blit.source.bottom}),
                  (std::array{static_cast<int>(syn::kStillPictureWidth), static_cast<int>(syn::kStillPictureHeight)}));
        EXPECT_EQ((std::array{blit.target.left, blit.target.top, blit.target.right, blit.target.bottom}),
                  (std::array{fitted.left, fitted.top, fitted.right, fitted.bottom}));
        EXPECT_EQ(player.mode, 10);
    }
    EXPECT_EQ(player.position, held);
    ASSERT_NE(s.screenImage(image), nullptr);

    // A key press dismisses it: the player has its mode back and walks again.
    s.updater.inputEvents = 0x1;
    step();
    s.updater.inputEvents = 0;
    EXPECT_EQ(player.mode, 1);
    EXPECT_EQ(s.pictureFreed, 1);
    EXPECT_TRUE(blitsOf(image).empty());
    for (int i = 0; i < 10; ++i) step(syn::kForwardInput);
    EXPECT_NE(player.position, held);
    EXPECT_TRUE(blitsOf(image).empty());
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

TEST_F(PlayedText, PickedObjectShowsItsNameAndSaysIt) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    // The key in an object slot of the scene, as a picked object is.
    constexpr int slot = 3;
    s.slots.objectIds[slot] = syn::kKeyObject;
    s.characterHost.showObjectDescription(slot);
    step();
    EXPECT_EQ(s.textMessage.text, "Bronze key");
    EXPECT_EQ(s.voiceFileName, "KEY.ADP");
    EXPECT_TRUE(s.audio.voicePlaying());
    const TextCall* call = drawn("Bronze key");
    ASSERT_NE(call, nullptr);
    EXPECT_GT(inkIn(call->rect), 0);
    EXPECT_EQ(s.textMessage.endTime - s.gameTime() + kStepMs, 2000u);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

}  // namespace
}  // namespace velmora::game
