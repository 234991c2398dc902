#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/screens/hud_draw.h"
#include "tests/game/session/frame_fixture.h"
#include "tests/support/synthetic_hud.h"

namespace velmora::game {
namespace {

using testing::FrameSessionTest;
namespace syn = testkit::synthetic;

// The blits of the two gauges' strips a list holds, with the anchor each was queued with.
std::vector<std::pair<render::Ui2dBlit, std::uint8_t>> stripBlits(const render::Ui2dList& list) {
    std::vector<std::pair<render::Ui2dBlit, std::uint8_t>> out;
    for (const render::Ui2dList::Node& node : list.insertionOrder()) {
        const auto* blit = std::get_if<render::Ui2dBlit>(&node.command);
        if (blit != nullptr && (blit->image == hud_draw::kLeftStripImage || blit->image == hud_draw::kRightStripImage)) {
            out.push_back({*blit, node.anchor});
        }
    }
    return out;
}

TEST_F(FrameSessionTest, HudScreenIsTheFourByThreeFrameAndMapsThroughTheViewportWhileDiving) {
    display(1920, 1080, true);
    Hud::Screen screen = session->hudHost->screen();
    EXPECT_EQ(std::tie(screen.width, screen.height), std::make_tuple(std::uint16_t{1440}, std::uint16_t{1080}));
    EXPECT_EQ(std::tie(screen.left, screen.right, screen.bottom, screen.top), std::make_tuple(0, 1440, 1080, 0));
    EXPECT_EQ(screen.viewport, 0);

    session->persos.playerSlot = 0;
    session->persos.persos[0].mode = 14;
    EXPECT_EQ(session->hudHost->screen().viewport, 1);
    session->persos.persos[0].mode = 1;
    EXPECT_EQ(session->hudHost->screen().viewport, 0);
    EXPECT_TRUE(session->hudHost->hasPlayer());
    session->persos.playerSlot = -1;
    EXPECT_FALSE(session->hudHost->hasPlayer());
    // Without a player, a player's statistic cannot be read.
    EXPECT_EQ(session->hudHost->stat(-1, 1), 0);
}

// The host draws only while interface drawing is on and the resources are loaded; the
// first enable loads them and hands the display the strips' width.
TEST_F(FrameSessionTest, HudDrawsOnlyWithInterfaceDrawingAndItsResources) {
    Hud& hud = *session->hud;
    ASSERT_EQ(hud.host, session->hudHost.get());
    hud.drawBar(100, 200, 0, 0);
    EXPECT_TRUE(session->stepQueue.insertionOrder().empty()) << "drawing off";
    session->uiDrawingEnabled = true;
    hud.drawBar(100, 200, 0, 0);
    EXPECT_TRUE(session->stepQueue.insertionOrder().empty()) << "no resources";

    session->enableUiDrawing(true);
    ASSERT_TRUE(session->hudResources);
    EXPECT_EQ(session->hudResources->stripWidth, syn::kStripWidth);
    EXPECT_EQ(session->hudResources->stripHeight, syn::kStripHeight);
    EXPECT_EQ(hud.phasePeriod, syn::kStripWidth);
    hud.drawBar(100, 200, 0, 0);
    hud.drawBar(100, 200, 1, 0);
    const auto blits = stripBlits(session->stepQueue);
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_EQ(blits[0].first.image, hud_draw::kLeftStripImage);
    EXPECT_EQ(blits[0].second, render::Ui2dList::kLeftAligned);
    EXPECT_EQ(blits[2].first.image, hud_draw::kRightStripImage);
    EXPECT_EQ(blits[2].second, render::Ui2dList::kRightAligned);
    EXPECT_EQ(session->stepQueue.anchor, render::Ui2dList::kCentred);

    // Switched off, it draws nothing more; on again, the resources are not read again.
    session->stepQueue.clear();
    session->enableUiDrawing(false);
    hud.drawBar(100, 200, 0, 0);
    EXPECT_TRUE(session->stepQueue.insertionOrder().empty());
    session->hudResources->stripWidth = 7;
    session->enableUiDrawing(true);
    EXPECT_EQ(session->hudResources->stripWidth, 7);
}

// On a wide screen the gauges stand at the screen's edges, not the 4:3 frame's: the frame
// places the left gauge by the left edge and the right one by the right edge.
TEST_F(FrameSessionTest, HudGaugesReachTheFrameAtTheEdgesOfAWideScreen) {
    display(1920, 1080, true);
    session->enableUiDrawing(true);
    session->hud->drawBar(100, 200, 0, 0);
    session->hud->drawBar(100, 200, 1, 0);
    session->buildUiFrame();
    const auto blits = stripBlits(session->frameList);
    ASSERT_EQ(blits.size(), 4u);
    // S(24) - S(3) to S(24) + S(3) on the 1440-pixel frame: 48 to 60.
    EXPECT_EQ(std::tie(blits[0].first.target.left, blits[0].first.target.right), std::make_tuple(48, 60));
    EXPECT_EQ(std::tie(blits[2].first.target.left, blits[2].first.target.right), std::make_tuple(1920 - 60, 1920 - 48));
}

// The panels' texts carry the left anchor like their bars; texts laid out before keep theirs.
TEST(SessionHud, PanelTextsTakeTheLeftAnchorAndEarlierTextsKeepTheirs) {
    testkit::SyntheticInstall install;
    std::string sneak;
    for (int i = 0; i < 26; ++i) sneak += std::string(1, '\0');
    for (const char* label : {"STR", "MOOD", "DEX", "LIFE", "WIT", "LUCK"}) sneak += std::string(label) + '\0';
    for (int i = 32; i < 36; ++i) sneak += std::string(1, '\0');
    for (const char* word : {"calm", "tense", "angry", "sad", "glad"}) sneak += std::string(word) + '\0';
    install.files["IAM/SNEAK"] = std::vector<std::uint8_t>(sneak.begin(), sneak.end());
    testkit::TempDir dir;
    install.writeTo(dir.path());
    GameFiles files{dir.path()};
    auto created = GameSession::create(files);
    ASSERT_TRUE(created) << created.error().message;
    GameSession& s = *created.value();
    s.enableUiDrawing(true);
    ASSERT_EQ(s.hudResources->panelLabels[3], "LIFE");

    s.textCalls.push_back(TextCall(11, render::Ui2dRect{0, 0, 8, 8}, 1, 0));
    s.hud->panelValues = {200, 2, 100, 50, 0, 10};
    s.hud->drawBar(100, 200, 0, 2);  // panels while the gauges are fresh
    ASSERT_GT(s.textCalls.size(), 7u) << "six labels and a mood word";
    EXPECT_EQ(s.textCalls[0].anchor, 0);
    std::string shown;
    for (std::size_t i = 1; i < s.textCalls.size(); ++i) {
        EXPECT_EQ(s.textCalls[i].anchor, render::Ui2dList::kLeftAligned) << s.textCalls[i].text;
        shown += s.textCalls[i].text;
    }
    EXPECT_EQ(shown, "STRangryMOODDEXLIFEWITLUCK");
}

TEST_F(FrameSessionTest, HudRadarLoadsOnlyTheTablesExactNames) {
    session->loadRadar(syn::kRadarMapName);
    EXPECT_EQ(session->radar.present, 1);
    EXPECT_EQ(session->radar.wireframe.segments.size(), static_cast<std::size_t>(syn::kRadarSegments));
    session->loadRadar("soukt.MPT");
    EXPECT_EQ(session->radar.present, 0);
    EXPECT_TRUE(session->radar.wireframe.segments.empty());
}

}  // namespace
}  // namespace velmora::game
