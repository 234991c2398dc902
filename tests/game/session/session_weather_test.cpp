#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/scene_view.h"
#include "tests/game/session/frame_fixture.h"

namespace velmora::game {
namespace {

using testing::FrameSessionTest;

constexpr std::uint32_t kHallTint = 0x0000FF;
constexpr std::uint32_t kYardTint = 0x00FF00;

class WeatherSessionTest : public FrameSessionTest {
protected:
    // Rain held at full strength, whatever the clock says.
    void holdRain() {
        session->weather.state = 2;
        session->weather.stateStart = 0;
        session->weather.stateDuration = 100000000;
    }

    formats::Area& rainyArea(std::int32_t slot, std::uint32_t id, std::uint32_t tint) {
        formats::Area& area = placeArea(slot, id);
        area.weather = 1;  // rain
        area.colors = {tint, tint, tint, tint};
        area.colorMode = 0;
        return area;
    }

    // The screen offset of a camera-space coordinate at a depth, as the 640 x 480 view of
    // camera() maps it.
    static double focal() {
        render::SceneView view;
        view.fieldOfView = 80.0f;
        view.width = 640;
        view.height = 480;
        view.nearPlane = 2.0f;
        view.target = {0.0f, 0.0f, 1.0f};
        return render::setupCameraProjection(view).scaleX;
    }
    static std::int32_t offsetAt(double v, double depth) {
        return static_cast<std::int32_t>(std::trunc(v * (1.0 / depth) * focal()));
    }

    std::vector<render::Ui2dLine> weatherLines() const {
        std::vector<render::Ui2dLine> out;
        for (const auto& item : session->frameList.unlayered) {
            if (const auto* line = std::get_if<render::Ui2dLine>(&item)) out.push_back(*line);
        }
        return out;
    }
    std::vector<render::Ui2dBlit> weatherBlits() const {
        std::vector<render::Ui2dBlit> out;
        for (const auto& item : session->frameList.unlayered) {
            if (const auto* blit = std::get_if<render::Ui2dBlit>(&item)) out.push_back(*blit);
        }
        return out;
    }
};

TEST_F(WeatherSessionTest, OnlyTheHighestDetailLevelRunsTheWeather) {
    camera();
    makePlayer();
    rainyArea(0, testkit::synthetic::kHall, kHallTint);
    session->graph.activeChain = {testkit::synthetic::kHall};
    session->worldLayerCount = 1;
    for (std::int8_t level : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(level));
        holdRain();
        session->weather.intensity = 0;
        session->settings.displayOptionRow7 = level;
        session->runWeather();
        if (level != 2) {
            EXPECT_TRUE(session->weatherDrawings.empty());
            EXPECT_EQ(session->weather.intensity, 0);  // the cycle did not even run
        } else {
            ASSERT_EQ(session->weatherDrawings.size(), 1u);
            EXPECT_EQ(session->weatherDrawings[0].streaks.size(), Weather::kParticles);
            EXPECT_EQ(session->weatherDrawings[0].streakColour, kHallTint);
        }
    }
    // No world shown, or an area without a weather kind: nothing either.
    session->worldLayerCount = 0;
    session->runWeather();
    EXPECT_TRUE(session->weatherDrawings.empty());
    session->worldLayerCount = 1;
    session->slots.slots[0].area->weather = 0;
    session->runWeather();
    EXPECT_TRUE(session->weatherDrawings.empty());
    session->graph.activeChain.clear();
}

TEST_F(WeatherSessionTest, WithTwoAreasShownTheSecondChainEntryDrawsFirst) {
    camera();
    makePlayer();
    holdRain();
    rainyArea(0, testkit::synthetic::kHall, kHallTint);
    rainyArea(1, testkit::synthetic::kYard, kYardTint);
    session->graph.activeChain = {testkit::synthetic::kHall, testkit::synthetic::kYard};
    session->worldLayerCount = 2;
    session->runWeather();
    ASSERT_EQ(session->weatherDrawings.size(), 2u);
    EXPECT_EQ(session->weatherDrawings[0].streakColour, kYardTint);
    EXPECT_EQ(session->weatherDrawings[1].streakColour, kHallTint);

    // One world layer shows the first area only.
    session->worldLayerCount = 1;
    session->runWeather();
    ASSERT_EQ(session->weatherDrawings.size(), 1u);
    EXPECT_EQ(session->weatherDrawings[0].streakColour, kHallTint);
    session->graph.activeChain.clear();
}

TEST_F(WeatherSessionTest, StreaksAreDrawnWholeOrNotAtAllAndClippedToTheNearDistance) {
    camera();
    Weather::Drawing drawing;
    drawing.streakColour = 0x123456;
    drawing.streaks = {
        {{0.0, 0.0, 100.0}, {0.0, 10.0, 100.0}},    // on screen
        {{0.0, 0.0, 100.0}, {0.0, 1000.0, 100.0}},  // far end off screen
        {{0.0, 0.0, -1.0}, {0.0, 0.0, 100.0}},      // one end behind the camera
        {{0.0, 0.0, 1.0}, {0.0, 0.0, 2.0}},         // wholly nearer than the near distance
        {{1.0, 0.0, 1.0}, {1.0, 0.0, 101.0}},       // near end clipped to depth 2
        {{1e12, 0.0, 3.0}, {0.0, 0.0, 100.0}},      // far beyond any integer on screen
        {{0.0, 0.0, 1e-300}, {1e300, 0.0, 1e300}},  // extremes that must not convert
    };
    session->weatherDrawings = {drawing};
    session->frameList.clear();
    session->queueWeather(session->frameList, 640, 480);

    const auto lines = weatherLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x0, 320);
    EXPECT_EQ(lines[0].y0, 240);
    EXPECT_EQ(std::abs(lines[0].y1 - 240), offsetAt(10.0, 100.0));
    EXPECT_EQ(lines[0].color0, 0x123456u);
    EXPECT_EQ(lines[0].color1, 0x00C0C0C0u);
    EXPECT_EQ(lines[0].flags, render::kUi2dPerVertexColors);
    // Clipped: the near end shows x = 1 at depth 2, not at depth 1.
    EXPECT_EQ(std::abs(lines[1].x0 - 320), offsetAt(1.0, 2.0));
    EXPECT_EQ(std::abs(lines[1].x1 - 320), offsetAt(1.0, 101.0));
    // Weather items are not layered commands.
    EXPECT_TRUE(session->frameList.nodes.empty());
}

TEST_F(WeatherSessionTest, FlakesBecomeSnowSpritesUnlessTooCloseToTheEdgeOrThePictureIsMissing) {
    camera();
    // A flake 10 inches wide at depth 100; the other one sits 230 pixels from the centre
    // row, closer to the top or bottom edge than its half size.
    const double edgeY = 230.5 * 100.0 / focal();
    Weather::Drawing drawing;
    drawing.flakes = {{{0.0, 0.0, 100.0}, {10.0, 0.0, 100.0}}, {{0.0, edgeY, 100.0}, {10.0, edgeY, 100.0}}};
    session->weatherDrawings = {drawing};
    session->frameList.clear();
    session->queueWeather(session->frameList, 640, 480);
    const auto blits = weatherBlits();
    ASSERT_EQ(blits.size(), 1u);
    const std::int32_t half = offsetAt(10.0, 100.0) / 2;
    EXPECT_EQ(blits[0].image, GameSession::kSnowImage);
    EXPECT_EQ(blits[0].source.right, 8);
    EXPECT_EQ(blits[0].source.bottom, 8);
    EXPECT_EQ(blits[0].target.left, 320 - half);
    EXPECT_EQ(blits[0].target.top, 240 - half);
    EXPECT_EQ(blits[0].target.right, 320 + half);

    // Sand has no picture in this installation: its flakes are left out, its streaks stay.
    session->weatherDrawings[0].fineFlakes = true;
    session->weatherDrawings[0].streaks = {{{0.0, 0.0, 100.0}, {0.0, 10.0, 100.0}}};
    session->frameList.clear();
    session->queueWeather(session->frameList, 640, 480);
    EXPECT_TRUE(weatherBlits().empty());
    EXPECT_EQ(weatherLines().size(), 1u);
}

TEST_F(WeatherSessionTest, TagFadeOpcodesStartFadesAndBars) {
    GameSession::LoopHost& host = *session->loopHost;
    vm::TagContext context{};
    context.poolSlot = 3;
    const std::int32_t two[] = {0x112233, 10};
    const std::int32_t three[] = {0x112233, 10, 4};

    EXPECT_TRUE(host.presentation(119, two, context));  // a flash needs three operands
    EXPECT_EQ(session->screenFade.colorMode, 0);
    EXPECT_EQ(session->presentationCounts[119], 1u);

    EXPECT_TRUE(host.presentation(118, three, context));
    EXPECT_EQ(session->screenFade.colorMode, 1);
    EXPECT_EQ(session->screenFade.color, 0x112233u);
    EXPECT_EQ(session->screenFade.duration, 10.0f);
    EXPECT_EQ(session->screenFade.delay, 4.0f);

    // A fade from the script of a zone of kind 0 is red, whatever the script asks.
    session->screenFade.reset();
    session->vm.zoneScriptSlot = 3;
    EXPECT_TRUE(host.presentation(119, three, context));
    EXPECT_EQ(session->screenFade.colorMode, 2);
    EXPECT_EQ(session->screenFade.color, 0xFF0000u);

    EXPECT_TRUE(host.presentation(132, {}, context));
    EXPECT_EQ(session->screenFade.barMode, 3);
    EXPECT_TRUE(host.presentation(133, {}, context));
    EXPECT_EQ(session->screenFade.barMode, 4);
}

TEST_F(WeatherSessionTest, NoiseChangesOncePerStepAndDrawsFromTheInterfaceGenerator) {
    display(800, 600, false);
    session->frame(1.0f);
    auto frameWithNoise = [&](const render::Ui2dRect& rect) {
        session->frameList.clear();
        session->frameList.queueNoise(rect, 5);
        session->generateNoise();
        return std::get<render::Ui2dNoise>(session->frameList.nodes.at(0).command).effect;
    };
    const render::Ui2dRect rect{100, 100, 64, 32};
    const auto first = frameWithNoise(rect);
    ASSERT_TRUE(first);
    const std::uint32_t stateAfterFirst = session->uiRandomState;
    EXPECT_NE(stateAfterFirst, 1u);

    // Drawn again before the next step: the same noise, no draws.
    EXPECT_EQ(frameWithNoise(rect), first);
    EXPECT_EQ(session->uiRandomState, stateAfterFirst);

    // Other rectangles in the same step: new noise.
    frameWithNoise(render::Ui2dRect{100, 100, 32, 32});
    const std::uint32_t stateAfterNewRect = session->uiRandomState;
    EXPECT_NE(stateAfterNewRect, stateAfterFirst);

    // The next step brings new noise for unchanged rectangles.
    frameWithNoise(rect);
    const std::uint32_t stateBeforeStep = session->uiRandomState;
    session->frame(1.0f);
    frameWithNoise(rect);
    EXPECT_NE(session->uiRandomState, stateBeforeStep);
    EXPECT_EQ(session->noiseStep, static_cast<std::int64_t>(session->loop->stepCount));
}

TEST_F(WeatherSessionTest, ArmedFadeNoiseShiftsTheFramesOfTheFollowingSteps) {
    session->frame(1.0f);
    EXPECT_FALSE(session->frameShiftEffect);
    session->armFadeNoise();
    session->frame(1.0f);
    ASSERT_TRUE(session->frameShiftEffect);
    session->buildUiFrame();
    EXPECT_EQ(session->frameList.shift, session->frameShiftEffect);
}

// One step with a colour fade running and rain falling on the hall, then the frame: the
// weather under everything, the world, the step's text, the fade over it and the step's
// late primitives on top, all placed in the wide frame.
TEST_F(WeatherSessionTest, StepWithFadeAndRainComposesTheFrameInLayerOrder) {
    display(1920, 1080, true);
    camera();
    makePlayer();
    holdRain();
    rainyArea(0, testkit::synthetic::kHall, kHallTint);
    session->graph.activeChain = {testkit::synthetic::kHall};
    session->screenFade.startColorFade(1, 0x204080, 30, 0);
    session->armFadeNoise();

    session->frame(1.0f);
    ASSERT_EQ(session->worldLayerCount, 1);
    ASSERT_EQ(session->fadeQuads.size(), 1u);
    ASSERT_EQ(session->weatherDrawings.size(), 1u);

    render::Ui2dTriangle late{0, 0, 0, 10, 0, 0, 0, 10, 0, 0};
    session->stepQueue.queueTriangle(late, 12);
    session->textCalls = {TextCall{5, {0, 0, 100, 20}, 1, 0}};
    session->buildUiFrame();

    using namespace testing;
    EXPECT_EQ(drawOrder(), (std::vector<std::pair<std::size_t, std::int32_t>>{
                               {kWorldLayerKind, 1}, {kTextBlitKind, 5}, {kQuadKind, 9}, {kTriangleKind, 12}}));
    const auto fade = commandsOf<render::Ui2dQuad>();
    // The fade, made for the 4:3 frame, spans the whole wide screen once placed.
    EXPECT_EQ(fade[0].x0, 0);
    EXPECT_EQ(fade[0].x1, 1920);
    EXPECT_EQ(fade[0].color0 & 0xFFFFFFu, 0x204080u);

    const auto lines = weatherLines();
    EXPECT_EQ(lines.size(), Weather::kParticles);
    for (const render::Ui2dLine& line : lines) {
        EXPECT_EQ(line.color0, kHallTint);
        EXPECT_EQ(line.color1, 0x00C0C0C0u);
        EXPECT_GE(line.x0, 0);
        EXPECT_LE(line.x0, 1920);
    }
    EXPECT_TRUE(session->frameList.shift);
    EXPECT_EQ(session->frameList.shift, session->frameShiftEffect);

    // A second frame without a step is the same picture.
    const auto before = session->frameList.unlayered.size();
    const auto order = drawOrder();
    session->buildUiFrame();
    EXPECT_EQ(session->frameList.unlayered.size(), before);
    EXPECT_EQ(drawOrder(), order);
    session->graph.activeChain.clear();
}

}  // namespace
}  // namespace velmora::game
