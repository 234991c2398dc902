/*
 * Tests how the game session builds its 2D interface frame: display geometry and the widescreen
 * margin, the interface random sequence, and which commands reach the frame and where they are
 * placed. Each test works through the FrameSessionTest fixture. It usually sets the resolution and
 * widescreen switch with display(), changes session state, calls buildUiFrame(), and then reads
 * back the emitted commands with commandsOf<T>() and their kind and layer order with drawOrder().
 * Tests that change the active chain, the screen instances or class flags put them back before
 * they end.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "game/screens/combination_locks.h"
#include "tests/game/session/frame_fixture.h"

namespace velmora::game {
namespace {

using testing::FrameSessionTest;

TEST_F(FrameSessionTest, FrameGeometryFollowsTheSettingsAndTheWidescreenSwitch) {
    // Each row gives the stored width, height and widescreen switch, then the expected resolution
    // (w, h), the logical width f, and the left margin of the interface frame.
    struct Case {
        std::uint16_t width, height;
        bool widescreen;
        std::uint16_t w, h, f;
        std::int32_t margin;
    };
    // The margin is half the width left over by a 4:3 frame of the same height. For 1920x1080 that
    // frame is 1080*4/3 = 1440 wide, so the margin is (1920-1440)/2 = 240. When the switch is off,
    // or the screen is not wider than 4:3, f equals w and the margin is 0. A zero in either stored
    // dimension falls back to 640x480.
    const Case cases[] = {
        {1920, 1080, true, 1920, 1080, 1440, 240},
        {1920, 1080, false, 1920, 1080, 1920, 0},
        {1920, 0, true, 640, 480, 640, 0},  // a stored width without a height is unset
        {0, 1080, true, 640, 480, 640, 0},
        {1024, 768, true, 1024, 768, 1024, 0},  // 4:3 is not wide
        {1280, 1024, true, 1280, 1024, 1280, 0},  // narrower than 4:3
        // Sizes from the header are clamped before anything is sized from them.
        {65535, 65535, true, GameSession::kMaxDisplayWidth, GameSession::kMaxDisplayHeight, 5760, 960},
    };
    for (const Case& c : cases) {
        // Labels each failure with the stored size, so a failing row can be told apart from the
        // others.
        SCOPED_TRACE(::testing::PrintToString(c.width) + "x" + ::testing::PrintToString(c.height));
        display(c.width, c.height, c.widescreen);
        EXPECT_EQ(session->screenResolution(), std::make_pair(c.w, c.h));
        // The logical screen keeps the full height and narrows only the width.
        EXPECT_EQ(session->logicalScreen(), std::make_pair(c.f, c.h));
        EXPECT_EQ(session->uiFrameLeft(), c.margin);
    }
}

// The state starts at 1, and the first five draws are pinned, so any change to the generator's
// step or output shows up here.
TEST_F(FrameSessionTest, InterfaceRandomGeneratorRunsTheGamesSequenceFromOne) {
    EXPECT_EQ(session->uiRandomState, 1u);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i) drawn.push_back(session->uiRandom());
    EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST_F(FrameSessionTest, LoadingLogoSitsInTheBottomRightCornerOfTheWideScreen) {
    display(1920, 1080, true);
    session->vm.transition.state = AreaTransition::State::Loading;
    session->buildUiFrame();
    const auto blits = commandsOf<render::Ui2dBlit>();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].image, GameSession::kLogoImage);
    // The source spans the whole logo width, and the target below is exactly as wide, so the logo
    // is drawn unscaled.
    EXPECT_EQ(blits[0].source.right, static_cast<std::int32_t>(kLogoWidth));
    // Queued at (1432, 1072) in the 4:3 frame and moved by twice the margin.
    EXPECT_EQ(blits[0].target.right, 1912);
    EXPECT_EQ(blits[0].target.bottom, 1072);
    EXPECT_EQ(blits[0].target.left, 1912 - static_cast<std::int32_t>(kLogoWidth));
    // The logo goes on layer 15, the last layer drawn, and the frame list's anchor is left at
    // centred.
    EXPECT_EQ(drawOrder().back().second, 15);
    EXPECT_EQ(session->frameList.anchor, render::Ui2dList::kCentred);

    // Not while no switch runs, nor with the setting off, nor without the picture.
    session->vm.transition.state = AreaTransition::State::None;
    // Each of the three cases below removes one condition alone, and each must leave the frame
    // without the logo.
    session->buildUiFrame();
    EXPECT_TRUE(commandsOf<render::Ui2dBlit>().empty());
    session->vm.transition.state = AreaTransition::State::Loading;
    session->engineSettings.loading_logo = false;
    session->buildUiFrame();
    EXPECT_TRUE(commandsOf<render::Ui2dBlit>().empty());
    session->engineSettings.loading_logo = true;
    session->screenImages[GameSession::kLogoImage] = nullptr;
    session->buildUiFrame();
    EXPECT_TRUE(commandsOf<render::Ui2dBlit>().empty());
}

TEST_F(FrameSessionTest, StepContentKeepsTrianglesQuadsAndBlitsWithTheirLayersAndAnchors) {
    display(1920, 1080, true);
    render::Ui2dList& step = session->stepQueue;
    // A line and a text blit queued into the step on layer 2 must both be dropped, since layer 2
    // never shows in the expected draw order. Step text reaches the frame only through textCalls.
    step.queueLine(render::Ui2dLine{0, 0, 0, 10, 10, 0, 0}, 2);
    step.queueTextBlit(render::Ui2dTextBlit{{0, 0, 10, 10}, {0, 0, 10, 10}}, 2);
    // The anchor is read when a command is queued, so each command keeps the anchor set just
    // before it: the triangle gets left-aligned, and the quad and blit get centred.
    step.anchor = render::Ui2dList::kLeftAligned;
    step.queueTriangle(render::Ui2dTriangle{0, 0, 0, 10, 0, 0, 0, 10, 0, 0}, 7);
    step.anchor = render::Ui2dList::kCentred;
    render::Ui2dQuad quad;
    quad.x1 = quad.x2 = 20;
    quad.y2 = quad.y3 = 20;
    step.queueQuad(quad, 3);
    step.queueBlit(render::Ui2dBlit{{0, 0, 4, 4}, {0, 0, 4, 4}, 77}, 4);
    // The step's texts: only those drawn into the text image become text blits.
    session->textCalls = {TextCall{6, {10, 20, 110, 40}, 1, render::Ui2dList::kRightAligned},
                          TextCall{6, {0, 0, 50, 50}, 0, 0}};

    // The triangle's point that starts at x 10 stays at 10. The quad moves by one margin (20+240 =
    // 260). The right-aligned text moves by two margins (10+480 = 490).
    session->buildUiFrame();
    using namespace testing;
    // Commands come out sorted by layer (3, 4, 6, 7), not in the order they were queued.
    EXPECT_EQ(drawOrder(), (std::vector<std::pair<std::size_t, std::int32_t>>{
                               {kQuadKind, 3}, {kBlitKind, 4}, {kTextBlitKind, 6}, {kTriangleKind, 7}}));
    // Placement shows each anchor: the triangle stays, the quad moves by the margin, the
    // text by twice the margin.
    EXPECT_EQ(commandsOf<render::Ui2dTriangle>()[0].x1, 10);
    EXPECT_EQ(commandsOf<render::Ui2dQuad>()[0].x1, 260);
    const auto texts = commandsOf<render::Ui2dTextBlit>();
    EXPECT_EQ(texts[0].target.left, 490);
    EXPECT_EQ(texts[0].source.left, 10);  // the source stays in the text image
}

TEST_F(FrameSessionTest, WorldLayersFollowTheStepEndCount) {
    session->graph.activeChain = {testkit::synthetic::kHall};
    session->frame(1.0f);
    // A chain of one scene yields one world layer, emitted on layer 1. The two-entry chain below
    // yields layers 0 and 1.
    EXPECT_EQ(session->worldLayerCount, 1);
    session->buildUiFrame();
    using namespace testing;
    EXPECT_EQ(drawOrder(), (std::vector<std::pair<std::size_t, std::int32_t>>{{kWorldLayerKind, 1}}));

    session->graph.activeChain = {0, 1};
    session->frame(1.0f);
    session->buildUiFrame();
    EXPECT_EQ(drawOrder(),
              (std::vector<std::pair<std::size_t, std::int32_t>>{{kWorldLayerKind, 0}, {kWorldLayerKind, 1}}));
    session->graph.activeChain.clear();
}

TEST_F(FrameSessionTest, PillarBarsCloseTheSidesOfTheBarredSceneAndTheMechScreen) {
    // Scene 118 with at least one world layer and the widescreen switch on is the case that gets
    // bars.
    session->graph.activeChain = {118};
    session->worldLayerCount = 1;
    display(1920, 1080, true);
    session->buildUiFrame();
    const auto quads = commandsOf<render::Ui2dQuad>();
    ASSERT_EQ(quads.size(), 2u);
    // After the placement: the bars stay at the screen's edges.
    EXPECT_EQ(std::vector<std::int32_t>({quads[0].x0, quads[0].x1, quads[0].x2, quads[0].x3, quads[0].y2}),
              std::vector<std::int32_t>({0, 240, 240, 0, 1080}));
    EXPECT_EQ(std::vector<std::int32_t>({quads[1].x0, quads[1].x1, quads[1].x2, quads[1].x3}),
              std::vector<std::int32_t>({1680, 1920, 1920, 1680}));
    EXPECT_EQ(quads[0].color0, 0u);
    EXPECT_EQ(quads[0].flags, 0u);

    struct Case {
        bool widescreen;
        std::int32_t worldLayers;
        std::uint32_t scene;
    };
    // Each case lacks one condition (widescreen off, no world layer, or a different scene), and
    // each must draw no bars.
    for (const Case& c : {Case{false, 1, 118}, Case{true, 0, 118}, Case{true, 1, 117}}) {
        display(1920, 1080, c.widescreen);
        session->worldLayerCount = c.worldLayers;
        session->graph.activeChain = {c.scene};
        session->buildUiFrame();
        EXPECT_TRUE(commandsOf<render::Ui2dQuad>().empty());
    }

    // The mech screen while it shows closes them in any scene; the on-foot screen does not.
    display(1920, 1080, true);
    session->worldLayerCount = 1;
    session->graph.activeChain = {117};
    session->shootScreenVisible = true;
    // With the shooting screen visible, a pending release of 33 brings the bars back in scene 117,
    // which otherwise has none. A pending release of 34 does not.
    session->pendingSceneRelease = 33;
    session->buildUiFrame();
    EXPECT_EQ(commandsOf<render::Ui2dQuad>().size(), 2u);
    session->pendingSceneRelease = 34;
    session->buildUiFrame();
    EXPECT_TRUE(commandsOf<render::Ui2dQuad>().empty());
    session->pendingSceneRelease = 0;
    session->shootScreenVisible = false;
    session->graph.activeChain.clear();
}

TEST_F(FrameSessionTest, ViewportPagesShowTheWorldBehindCountingScreensOnly) {
    struct Case {
        const char* name;
        std::int32_t slot;
        std::int32_t state;
        std::int32_t current, previous;
        std::uint8_t hide, slide;
        std::uint32_t classFlags;
        bool shows;
    };
    // Only an active instance (state 2) counts. Its current class must be in range and its class
    // must carry the 0x800 flag. A hidden instance does not count, nor does one that keeps its
    // previous page while resting on it. A slot code without an asset row still counts.
    const Case cases[] = {
        {"open viewport page", 9, 2, 3, 3, 0, 0, 0x800, true},
        {"page without viewport", 9, 2, 3, 3, 0, 0, 0x400, false},
        {"not active", 9, 1, 3, 3, 0, 0, 0x800, false},
        {"no class", 9, 2, -1, -1, 0, 0, 0x800, false},
        {"class beyond the engine's", 9, 2, 999, 999, 0, 0, 0x800, false},
        {"hidden", 9, 2, 3, 2, 1, 0, 0x800, false},
        {"sliding, resting", 9, 2, 3, 3, 0, 1, 0x800, false},
        {"slot code without asset row, resting", 40, 2, 3, 3, 0, 0, 0x800, true},
        {"sliding, on a new page", 9, 2, 3, 2, 0, 1, 0x800, true},
    };
    I2dScreens& screens = *session->interfaceScreens;
    ui::Class& page = screens.system.classes[3];
    // Class 3 is shared by every case, so its flags are saved here and restored after the loop.
    const std::uint32_t savedFlags = page.renderFlags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        I2dScreens::Instance instance;
        instance.slotCode = c.slot;
        instance.state = c.state;
        instance.currentClass = c.current;
        instance.previousClass = c.previous;
        instance.hidden = c.hide;
        instance.keepPreviousPage = c.slide;
        screens.instances = {instance};
        page.renderFlags = ui::kSecondWordBit | c.classFlags;
        // The counter is reset before each call, so the expectation reads only this case's
        // contribution.
        session->updater.worldBehindScreens = 0;
        session->applyPageViewports();
        EXPECT_EQ(session->updater.worldBehindScreens, c.shows ? 1 : 0);
    }
    page.renderFlags = savedFlags;
    screens.instances.clear();
}

TEST_F(FrameSessionTest, PlayerOutsideTheOriginalFrameOnlyUnderTheWideSceneCamera) {
    display(1920, 1080, true);
    CameraSystem& system = camera();
    // Camera mode 12 and kind 4104 in scene 210, with widescreen on, set up the only situation in
    // which the check can report true.
    system.live().mode = 12;
    system.live().kind = 4104;
    session->graph.activeChain = {210};
    Perso& player = makePlayer();

    struct Case {
        const char* name;
        std::array<float, 3> position;
        bool outside;
    };
    // With an 80 degree view the 4:3 edge at depth 500 lies about 420 inches to the side.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, 500.0f}, false},
        {"at the side, wholly out", {500.0f, 0.0f, 500.0f}, true},
        {"at the other side", {-500.0f, 0.0f, 500.0f}, true},
        {"body still touching the frame", {430.0f, 0.0f, 500.0f}, false},
        {"behind the camera", {0.0f, 0.0f, -30.0f}, true},
        {"just behind, body reaching forward", {0.0f, 0.0f, -10.0f}, false},
    };
    // A body at x 430 still touches the edge at about 420, so only the positions at plus or minus
    // 500 lie wholly outside. Behind the camera, z -30 is out while z -10 is not, because the body
    // reaches forward across the camera plane.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.position = c.position;
        EXPECT_EQ(session->playerOutsideOriginalFrame(), c.outside);
    }

    player.position = {500.0f, 0.0f, 500.0f};
    // The player is left wholly outside. Each following change removes one condition (an active
    // camera transition, another scene, the switch off, no player slot), and each must give false.
    system.transitionActive = 1;
    EXPECT_FALSE(session->playerOutsideOriginalFrame());
    system.transitionActive = 0;
    session->graph.activeChain = {211};
    EXPECT_FALSE(session->playerOutsideOriginalFrame());
    session->graph.activeChain = {210};
    display(1920, 1080, false);
    EXPECT_FALSE(session->playerOutsideOriginalFrame());
    display(1920, 1080, true);
    session->persos.playerSlot = -1;
    EXPECT_FALSE(session->playerOutsideOriginalFrame());
    session->graph.activeChain.clear();
}

// An element lit by the focus flag blinks with the screens' first timer: its highlighted
// piece while the timer is on, its normal piece while it is off.
TEST_F(FrameSessionTest, FocusLitElementsBlinkWithTheFirstScreenTimer) {
    I2dScreens& screens = *session->interfaceScreens;
    ASSERT_TRUE(screens.open(CombinationLocks::kDigitSlot, -1, -1));
    // This is a precondition: nothing is drawn without fonts, so the blink could not be observed.
    ASSERT_NE(session->textHost(nullptr).fonts, nullptr) << "screens are drawn once the fonts are in";
    // The wheel's element index is looked up through the lock screen's own element table, not used
    // directly.
    ui::Element& wheel = screens.system.elements[static_cast<std::size_t>(
        screens.locks->elements[static_cast<std::size_t>(CombinationLocks::kWheelSlots)])];
    wheel.styleFlags |= ui::kStyleHighlightWithFocusFlag;
    wheel.normalSourceX = 3;
    wheel.normalSourceY = 5;
    wheel.highlightedSourceX = 7;
    wheel.highlightedSourceY = 11;
    const auto wheelSources = [&] {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const render::Ui2dBlit& blit : commandsOf<render::Ui2dBlit>()) {
            // Only the digit screen's picture with the pieces set above (x 3 or 7) is counted, so
            // other blits of the screen do not disturb the check.
            if (blit.image != CombinationLocks::kDigitSlot + 1) continue;
            if (blit.source.left == 3 || blit.source.left == 7) out.emplace_back(blit.source.left, blit.source.top);
        }
        return out;
    };
    // The sequence on, off, on shows the piece follows the timer in every frame rather than
    // latching its first state.
    for (const std::int32_t blink : {1, 0, 1}) {
        SCOPED_TRACE(blink);
        screens.timers.timers[0].value = blink;
        session->buildUiFrame();
        const std::pair<std::int32_t, std::int32_t> piece = blink != 0 ? std::pair{7, 11} : std::pair{3, 5};
        EXPECT_EQ(wheelSources(), (std::vector<std::pair<std::int32_t, std::int32_t>>{piece}));
    }
    screens.instances.clear();
}

// A shooting screen's instance is drawn by the shooting mode, with the screen's own page
// whatever page the instance names, and only while the shooting mode shows it.
TEST_F(FrameSessionTest, ShootingScreensAreLeftToTheShootingMode) {
    I2dScreens& screens = *session->interfaceScreens;
    I2dScreens::Instance shoot;
    shoot.slotCode = 33;
    shoot.state = 2;
    shoot.currentClass = 0;
    // The copy differs only in its slot code (34) and in being hidden.
    I2dScreens::Instance hidden = shoot;
    hidden.slotCode = 34;
    hidden.hidden = 1;
    screens.instances = {shoot, hidden};
    const auto pictureTiles = [&](std::int32_t image) {
        int tiles = 0;
        for (const render::Ui2dBlit& blit : commandsOf<render::Ui2dBlit>()) tiles += blit.image == image ? 1 : 0;
        return tiles;
    };
    session->shootScreenVisible = false;
    session->buildUiFrame();
    EXPECT_EQ(pictureTiles(34), 0);
    session->shootScreenVisible = true;
    session->buildUiFrame();
    // Once visible, the picture counted here is drawn as 80 tiles, and the page named by the
    // instance's class is not drawn at all.
    EXPECT_EQ(pictureTiles(34), 80) << "the mech screen's picture, tile by tile";
    EXPECT_EQ(pictureTiles(1), 0) << "not the sneak page the instance names";
    // No unhandled-hook entry for DrawShootScreen shows the session handled the shooting draw
    // itself.
    EXPECT_EQ(session->unhandledHookCounts.count("DrawShootScreen"), 0u);
    screens.instances.clear();
}

}  // namespace
}  // namespace velmora::game
