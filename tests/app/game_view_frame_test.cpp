#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "game/characters/camera_system.h"
#include "render/scene_view.h"
#include "tests/app/log_capture.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::uint32_t red(std::uint32_t p) { return p & 0xFF; }
std::uint32_t green(std::uint32_t p) { return (p >> 8) & 0xFF; }
std::uint32_t blue(std::uint32_t p) { return (p >> 16) & 0xFF; }

// The game view's whole frame over the synthetic installation, drawn off screen on the
// window's GPU device (Mesa's software Vulkan on a virtual display in CI).
class GameViewFrame : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSteps = 40;  // the hall is loaded and in view by then
    static constexpr std::uint32_t kWidth = 320;
    static constexpr std::uint32_t kHeight = 240;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("frame", 320, 240)) GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
        velmora::testkit::SyntheticInstall().writeTo(dir.path() / "game");
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        ASSERT_TRUE(view.init(app.device, app.window, dir.path() / "game", -1, "", true, false)) << view.statusText;
        ASSERT_TRUE(view.renderersReady) << view.statusText;
        acceptSyntheticTextures();
    }
    void TearDown() override {
        view.shutdown();
        app.shutdown();
    }

    // The game's texture pool cuts its pages into 64 x 64 cells only, and the synthetic
    // installation's textures are smaller: the test's pool has cells of their sizes too, so
    // that the decor draws with its pages.
    void acceptSyntheticTextures() {
        game::MaterialPool pool(58, 8);
        const unsigned sizes[][2] = {{64, 64}, {32, 32}, {16, 16}, {16, 8}, {8, 8}, {4, 4}, {2, 2}};
        for (const auto& s : sizes) ASSERT_TRUE(pool.allocSubMaterialTexture(64, s[0], s[1]));
        for (unsigned line : {16u, 8u, 4u, 2u}) ASSERT_TRUE(pool.allocSubMaterialPalette(64, line));
        view.modelTextures->pages.pool = std::move(pool);
    }

    formats::Bitmap screenshot(const std::string& name, std::uint32_t w = kWidth, std::uint32_t h = kHeight) {
        const std::filesystem::path path = dir.path() / name;
        EXPECT_TRUE(view.saveScreenshot(path.string(), w, h)) << view.lastError();
        auto parsed = formats::parseBmp(testkit::readFileBytes(path));
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
        return parsed.ok() ? parsed.value() : formats::Bitmap{};
    }

    // The scene's clear colour as the picture holds it (RGBA bytes of formats::Bitmap).
    std::uint32_t clearPixel() const {
        std::uint32_t p = 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            p |= static_cast<std::uint32_t>(std::lround(view.sceneClearColour[k] * 255.0f)) << (8 * k);
        return p;
    }

    // A whole frame after the hall came into view: the right size, the hall's colour behind
    // its decor, and the decor covering a good part of the picture. Returns the number of
    // distinct colours.
    std::size_t checkFullFrame(const std::string& name) {
        view.advance(kSteps);
        const formats::Bitmap picture = screenshot(name);
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
        if (picture.pixels.size() != std::size_t{kWidth} * kHeight) return 0;
        EXPECT_FALSE(view.sceneStats.empty());
        if (!view.sceneStats.empty()) {
            EXPECT_EQ(view.sceneStats.front().area, testkit::synthetic::kHall);
            EXPECT_GT(view.sceneStats.front().triangles, 0u);
        }
        const std::uint32_t clear = clearPixel();
        EXPECT_NE(clear & 0xFFFFFFu, 0u) << "the hall's colour, not black";
        std::size_t background = 0;
        std::set<std::uint32_t> colours;
        for (std::uint32_t p : picture.pixels) {
            EXPECT_EQ(p >> 24, 255u);
            colours.insert(p);
            // Within one step of the clear colour (an averaged edge may land next to it).
            if (std::abs(int(red(p)) - int(red(clear))) <= 1 && std::abs(int(green(p)) - int(green(clear))) <= 1 &&
                std::abs(int(blue(p)) - int(blue(clear))) <= 1)
                ++background;
        }
        const std::size_t all = picture.pixels.size();
        EXPECT_GT(background, all / 10) << "the hall's colour behind the decor";
        EXPECT_LT(background, all - all / 10) << "the decor covers part of the picture";
        return colours.size();
    }

    velmora::testkit::TempDir dir;
    AppWindow app;
    GameView view;
};

TEST_F(GameViewFrame, FullFrameAtOneSamplePerPixel) {
    EXPECT_GE(checkFullFrame("plain.bmp"), 2u);
    EXPECT_EQ(view.supersampleColour.texture, nullptr);
    EXPECT_EQ(view.msaaColour.texture, nullptr);
}

TEST_F(GameViewFrame, FullFrameWithSupersamplingTwo) {
    view.session->engineSettings.supersampling = 2;
    // The averaging of each 2 x 2 block gives the decor's edges colours between the two.
    EXPECT_GT(checkFullFrame("supersampled.bmp"), 2u);
    EXPECT_EQ(view.supersampleColour.width, 2 * kWidth);
    EXPECT_EQ(view.supersampleColour.height, 2 * kHeight);
}

TEST_F(GameViewFrame, FullFrameWithFourSamples) {
    if (!view.msaaSupported(4)) GTEST_SKIP() << testkit::gpuSkip("this device has no four-sample targets");
    view.session->engineSettings.msaa = 4;
    testkit::LogCapture log;
    EXPECT_GT(checkFullFrame("msaa.bmp"), 2u);
    EXPECT_EQ(view.msaaColour.samples, 4);
    EXPECT_EQ(log.count("info", "MSAA: 4x requested, 4x used (320 x 240)"), 1);
    // The same targets serve the next frame without a new message.
    screenshot("again.bmp");
    EXPECT_EQ(log.count("info", "MSAA: 4x requested, 4x used (320 x 240)"), 1);
}

TEST_F(GameViewFrame, AmbientOcclusionRunsBetweenTheOpaqueAndTheOtherRanges) {
    view.session->engineSettings.ambient_occlusion = true;
    const int samples = view.msaaSupported(4) ? 4 : 1;
    view.session->engineSettings.msaa = samples;
    ASSERT_TRUE(view.ssaoReady);
    // The occlusion leaves the background (no depth) as it was.
    EXPECT_GE(checkFullFrame("occluded.bmp"), 2u);
    EXPECT_EQ(view.linearDepth.width, kWidth);
    EXPECT_EQ(view.ssao.occlusionWidth, kWidth);
    EXPECT_GT(view.ssaoView.focalX, 0.0f);
    if (samples == 4) EXPECT_EQ(view.msaaLinearDepth.samples, 4);
    for (const V3deRenderer& renderer : view.entryRenderers) EXPECT_FALSE(renderer.linearDepthOutput);
}

TEST_F(GameViewFrame, APoolClearedWhilePreparingPreparesTheFrameOnceMore) {
    view.advance(kSteps);
    // A pool without cells for the decor's larger texture: loading the decor clears it.
    game::MaterialPool pool(58, 8);
    for (const auto& s : {std::array<unsigned, 2>{16, 16}, {16, 8}, {8, 8}, {4, 4}, {2, 2}})
        ASSERT_TRUE(pool.allocSubMaterialTexture(64, s[0], s[1]));
    for (unsigned line : {16u, 8u, 4u, 2u}) ASSERT_TRUE(pool.allocSubMaterialPalette(64, line));
    view.modelTextures->pages.pool = std::move(pool);
    testkit::LogCapture log;
    screenshot("again.bmp");
    EXPECT_EQ(log.count("warning", "Game view: frame 40: full texture pool cleared during preparation, preparing again"),
              1);
    EXPECT_GE(view.modelTextures->pages.generation, 1u);
    EXPECT_FALSE(view.sceneStats.empty()) << "the entry is still drawn";
}

TEST_F(GameViewFrame, AWorldSceneLayerTakesALayerRendererPerShownEntryInsideItsRectangle) {
    view.advance(kSteps);
    screenshot("before.bmp");
    // An interface list of 640 x 480 with the world shown in a rectangle and an interface
    // scene that is not loaded (skipped).
    render::Ui2dList list;
    render::Ui2dSceneLayer world;
    world.x = 100;
    world.y = 50;
    world.width = 201;
    world.height = 100;
    world.scene = 1;
    world.camera.eye = {0.0f, -100.0f, -500.0f};
    world.camera.fieldOfView = 60.0f;
    render::Ui2dSceneLayer missing = world;
    missing.scene = 7;
    ASSERT_TRUE(list.queueSceneLayer(world, 3));
    ASSERT_TRUE(list.queueSceneLayer(missing, 4));
    view.uiRenderer.upload(list, 640, 480, UiRenderer::Sources{});
    view.prepareSceneLayers(320, 240);
    ASSERT_EQ(view.preparedLayers.size(), 1u);
    const GameView::PreparedLayer& layer = view.preparedLayers.front();
    EXPECT_EQ(layer.layer->scene, 1);
    ASSERT_EQ(layer.renderers.size(), view.session->graph.activeChain.size());
    EXPECT_EQ(layer.renderers.front(), &view.layerRenderers.front());
    EXPECT_GT(view.layerRenderers.front().vertexCount, 0u);
    // Half the interface's scale: 50, 25 to ceil(150.5) = 151, 75.
    EXPECT_EQ(layer.scissor[0], 50);
    EXPECT_EQ(layer.scissor[1], 25);
    EXPECT_EQ(layer.scissor[2], 101);
    EXPECT_EQ(layer.scissor[3], 50);
    // The next frame reuses the renderers instead of making more.
    view.prepareSceneLayers(320, 240);
    EXPECT_EQ(view.layerRenderers.size(), layer.renderers.size());
}

// The hall seen by a level camera from a player's eye height, looking east along the floor
// at the hall's east wall: the floor's far edge, where the wall stands on it, lies on one
// row across the picture, below the middle by the eye's height over the distance; the
// player, placed between the eye and the wall, shows its colour where it stands.
TEST_F(GameViewFrame, TheHallSeenLevelShowsTheFloorsEdgeOnOneRowAndThePlayerWhereItStands) {
    namespace syn = testkit::synthetic;
    constexpr std::uint32_t kDoorSteps = 120;  // the door's scene and its camera are over
    view.advance(kDoorSteps);
    const std::int32_t slot = view.port->playerSlot();
    ASSERT_GE(slot, 0);
    const std::array<float, 3> standing = {700.0f, -syn::kHipHeight, 350.0f};
    view.session->persos.setPosition(slot, standing, 90.0f);
    view.advance(3);
    const game::Perso* player = view.port->player();
    ASSERT_NE(player, nullptr);
    ASSERT_NEAR(player->position[0], standing[0], 1.0f);
    ASSERT_NEAR(player->position[1], -syn::kHipHeight, 0.5f) << "on the floor";
    ASSERT_NEAR(player->position[2], standing[2], 1.0f);

    render::SceneView level;
    level.eye = {450.0f, -40.0f, 350.0f};
    level.target = {1000.0f, -40.0f, 350.0f};
    level.fieldOfView = 60.0f;
    level.width = kWidth;
    level.height = kHeight;
    level.nearPlane = 2.0f;
    game::CameraSystem& camera = *view.session->cameraSystem;
    camera.viewEye = level.eye;
    camera.viewTarget = level.target;
    camera.viewAngle = 0.0f;
    camera.viewFov = level.fieldOfView;
    const formats::Bitmap picture = screenshot("level.bmp");
    ASSERT_EQ(picture.pixels.size(), std::size_t{kWidth} * kHeight);

    const render::Projection projection = render::setupCameraProjection(level);
    const auto project = [&projection](const std::array<float, 3>& p) {
        const auto& m = projection.camera;
        const auto& t = projection.translation;
        const float x = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + t[0];
        const float y = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + t[1];
        const float z = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + t[2];
        return std::array<float, 2>{x * projection.scaleX / z + projection.centreX,
                                    y * projection.scaleY / z + projection.centreY};
    };
    const auto at = [&picture](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * kWidth + x]; };
    // The stone of the floor is grey (red, green and blue close together); the wood of the
    // wall is brown and the player red, both with little blue.
    const auto stone = [](std::uint32_t p) {
        const int r = int(red(p)), g = int(green(p)), b = int(blue(p));
        return r > 20 && std::abs(r - g) * 5 <= r + 20 && b * 5 >= r * 3;
    };

    const float edgeRow = project({1000.0f, 0.0f, standing[2]})[1];
    EXPECT_GT(edgeRow, kHeight / 2.0f + 3.0f) << "the floor's edge lies below the level horizon";
    const std::array<float, 2> body = project({standing[0], (syn::kBodyTop + 0.0f) / 2.0f, standing[2]});
    int checked = 0;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
        if (std::fabs(static_cast<float>(x) - body[0]) < 40.0f) continue;  // the player and its shadow
        int y = static_cast<int>(kHeight) - 1;
        while (y > 0 && stone(at(x, y))) --y;
        EXPECT_NEAR(static_cast<float>(y), edgeRow, 2.0f) << "column " << x;
        ++checked;
    }
    EXPECT_GT(checked, static_cast<int>(kWidth) / 2);

    // Kael's red, in the shade of a figure lit from the side: red well over green and blue.
    const std::uint32_t p = at(static_cast<int>(body[0]), static_cast<int>(body[1]));
    EXPECT_GT(red(p), 2 * green(p)) << std::hex << p;
    EXPECT_GT(red(p), 2 * blue(p)) << std::hex << p;
    EXPECT_GE(red(p), 24u) << std::hex << p;
}

// The hall through the game's own camera once the door's scene is over: the hall's follow
// camera looks at the player's chest, so the player stands in the middle of the picture,
// wherever it has gone.
TEST_F(GameViewFrame, OnceTheDoorsSceneIsOverThePlayerStandsInTheMiddleOfThePicture) {
    constexpr std::uint32_t kDoorSceneSteps = 130;  // the door's scene and the camera's move from it
    constexpr std::uint32_t kFollowSteps = 40;      // the camera's easing catches up with a move
    const auto kaelAtTheMiddle = [this](const std::string& name) {
        const formats::Bitmap picture = screenshot(name);
        if (picture.pixels.size() != std::size_t{kWidth} * kHeight) return 0;
        // Kael's red (red well over green and blue) in the block around the middle, where
        // the chest the camera looks at shows.
        int kael = 0;
        for (std::uint32_t y = kHeight / 2 - 4; y <= kHeight / 2 + 4; ++y) {
            for (std::uint32_t x = kWidth / 2 - 4; x <= kWidth / 2 + 4; ++x) {
                const std::uint32_t p = picture.pixels[std::size_t{y} * kWidth + x];
                if (red(p) > 2 * green(p) && red(p) > 2 * blue(p) && red(p) >= 24u) ++kael;
            }
        }
        return kael;
    };
    view.advance(kDoorSceneSteps);
    ASSERT_NE(view.port->player(), nullptr);
    EXPECT_GT(kaelAtTheMiddle("start.bmp"), 9 * 9 / 2) << "where the game starts";

    // Elsewhere in the hall, facing another way.
    view.session->persos.setPosition(view.port->playerSlot(), {700.0f, 0.0f, 350.0f}, 90.0f);
    view.advance(kFollowSteps);
    EXPECT_GT(kaelAtTheMiddle("moved.bmp"), 9 * 9 / 2) << "across the hall";
}

// A duel in the hall seen through the duel camera: both fighters in the picture, the
// player in its red where it stands, the sparring partner's chest in front of the hall.
TEST_F(GameViewFrame, ADuelIsSeenThroughTheDuelCamera) {
    namespace syn = testkit::synthetic;
    view.advance(120);
    game::GameSession& s = *view.session;
    const std::int32_t slot = view.port->playerSlot();
    ASSERT_GE(slot, 0);
    std::int32_t partner = -1;
    for (std::size_t i = 0; i < s.slots.characterIds.size(); ++i) {
        if (s.slots.characterIds[i] == syn::kSparringId) partner = static_cast<std::int32_t>(i);
    }
    ASSERT_GE(partner, 0);
    const std::array<float, 3> standing = {0.0f, 0.0f, -600.0f};
    s.persos.setPosition(slot, standing, 0.0f);
    s.persos.setPosition(partner, {standing[0] + syn::kDuelDistance, standing[1], standing[2]}, 270.0f);
    ASSERT_TRUE(s.slots.addZone(syn::kDuelEvent, 0, 0));
    view.advance(20);
    ASSERT_EQ(s.duel.opponent, partner);
    game::CameraSystem& camera = *s.cameraSystem;
    ASSERT_EQ(camera.live().mode, 14);

    render::SceneView duelView;
    duelView.eye = camera.viewEye;
    duelView.target = camera.viewTarget;
    duelView.roll = camera.viewAngle;
    duelView.fieldOfView = camera.viewFov;
    duelView.width = kWidth;
    duelView.height = kHeight;
    duelView.nearPlane = 2.0f;
    const formats::Bitmap picture = screenshot("duel.bmp");
    ASSERT_EQ(picture.pixels.size(), std::size_t{kWidth} * kHeight);
    const render::Projection projection = render::setupCameraProjection(duelView);
    const auto project = [&projection](const std::array<float, 3>& p) {
        const auto& m = projection.camera;
        const auto& t = projection.translation;
        const float x = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + t[0];
        const float y = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + t[1];
        const float z = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + t[2];
        return std::array<float, 2>{x * projection.scaleX / z + projection.centreX,
                                    y * projection.scaleY / z + projection.centreY};
    };
    const auto inside = [](const std::array<float, 2>& q) {
        return q[0] >= 2.0f && q[0] < kWidth - 2.0f && q[1] >= 2.0f && q[1] < kHeight - 2.0f;
    };
    const game::Perso& player = s.persos.persos[static_cast<std::size_t>(slot)];
    const game::Perso& opponent = s.persos.persos[static_cast<std::size_t>(partner)];
    const float chest = (syn::kBodyTop + 0.0f) / 2.0f;
    const auto playerAt = project({player.position[0], player.position[1] + syn::kHipHeight + chest, player.position[2]});
    const auto partnerAt =
        project({opponent.position[0], opponent.position[1] + syn::kHipHeight - syn::kSparringChestHeight, opponent.position[2]});
    ASSERT_TRUE(inside(playerAt)) << playerAt[0] << " " << playerAt[1];
    ASSERT_TRUE(inside(partnerAt)) << partnerAt[0] << " " << partnerAt[1];
    // Kael's red somewhere in the few pixels around the middle of his body.
    bool seen = false;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(static_cast<int>(playerAt[1]) + dy) * kWidth +
                                                   static_cast<std::size_t>(static_cast<int>(playerAt[0]) + dx)];
            if (red(p) > 2 * green(p) && red(p) > 2 * blue(p) && red(p) >= 24u) seen = true;
        }
    }
    EXPECT_TRUE(seen) << "the player in the duel camera's picture";
    const std::uint32_t clear = clearPixel();
    const std::uint32_t atPartner =
        picture.pixels[static_cast<std::size_t>(partnerAt[1]) * kWidth + static_cast<std::size_t>(partnerAt[0])];
    EXPECT_NE(atPartner, clear) << "the partner stands in front of the hall's colour";
}

TEST_F(GameViewFrame, EightSamplesAskedFallBackToWhatTheDeviceHas) {
    view.session->engineSettings.msaa = 8;
    const int expected = view.msaaSupported(8) ? 8 : view.msaaSupported(4) ? 4 : view.msaaSupported(2) ? 2 : 1;
    EXPECT_EQ(view.msaaSamples(kWidth, kHeight), expected);
}

TEST_F(GameViewFrame, AThumbnailAskedForIsReadBackFromTheScreenshotsFrame) {
    view.advance(kSteps);
    view.session->thumbnail.fill(0);
    view.session->thumbnailRefresh = true;
    screenshot("thumb.bmp");
    EXPECT_FALSE(view.session->thumbnailRefresh);
    EXPECT_FALSE(view.readbackPending);
    const auto& t = view.session->thumbnail;
    EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST_F(GameViewFrame, ScreenshotsThatOneTransferCannotHoldAreRefused) {
    // 65536 x 65536 x 4 bytes is 2^34: it would wrap to 0 in 32 bits.
    for (std::uint32_t side : {65536u, 40000u}) {
        const std::filesystem::path path = dir.path() / "huge.bmp";
        EXPECT_FALSE(view.saveScreenshot(path.string(), side, side));
        EXPECT_NE(view.lastError().find("does not fit one transfer"), std::string::npos) << view.lastError();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(view.saveScreenshot((dir.path() / "empty.bmp").string(), 0, 10));
}

TEST_F(GameViewFrame, GrainOfADeterministicScreenshotRepeatsAndChangesThePicture) {
    view.advance(kSteps);
    const formats::Bitmap plain = screenshot("plain.bmp");
    view.session->engineSettings.film_grain = 3;
    const formats::Bitmap first = screenshot("grain1.bmp");
    const formats::Bitmap second = screenshot("grain2.bmp");
    EXPECT_EQ(first.pixels, second.pixels) << "the same step gives the same grain";
    EXPECT_NE(first.pixels, plain.pixels);
}

TEST_F(GameViewFrame, ForcedGreyscaleDrawsInGrey) {
    view.forceGrayscale = true;
    view.advance(kSteps);
    const formats::Bitmap picture = screenshot("grey.bmp");
    EXPECT_EQ(view.sceneClearColour[0], view.sceneClearColour[1]);
    EXPECT_EQ(view.sceneClearColour[1], view.sceneClearColour[2]);
    for (std::uint32_t p : picture.pixels) {
        ASSERT_EQ(red(p), green(p));
        ASSERT_EQ(green(p), blue(p));
    }
}

// The session's own greyscale state draws the same grey picture, without the option.
TEST_F(GameViewFrame, TheSessionsGreyscaleStateDrawsInGrey) {
    view.session->greyscale = 1;
    view.advance(kSteps);
    const formats::Bitmap picture = screenshot("session_grey.bmp");
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(view.sceneClearColour[0], view.sceneClearColour[1]);
    EXPECT_EQ(view.sceneClearColour[1], view.sceneClearColour[2]);
    for (std::uint32_t p : picture.pixels) {
        ASSERT_EQ(red(p), green(p));
        ASSERT_EQ(green(p), blue(p));
    }
    // Only 1 asks for greys: the hall's colour comes back in colour otherwise.
    view.session->greyscale = 2;
    view.advance(1);
    screenshot("session_colour.bmp");
    EXPECT_FALSE(view.sceneClearColour[0] == view.sceneClearColour[1] &&
                 view.sceneClearColour[1] == view.sceneClearColour[2]);
}

TEST_F(GameViewFrame, BenchmarkWritesItsCsvAndPrintsItsSummary) {
    view.advance(kSteps);
    const std::filesystem::path csv = dir.path() / "bench.csv";
    testing::internal::CaptureStdout();
    const bool ok = view.bench(3, 160, 120, csv.string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);
    EXPECT_EQ(view.frameCount, kSteps + 3) << "one engine step per measured frame";
    EXPECT_NE(out.find("Bench: 3 frames at 160x120 (41 to 43)"), std::string::npos) << out;
    EXPECT_NE(out.find("frames per second: "), std::string::npos) << out;
    EXPECT_NE(out.find("CSV : " + csv.string()), std::string::npos) << out;
    const std::vector<std::string> lines = readLines(csv);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "frame,area,sim_ms,prep_ms,submit_ms,batch_ms,upload_ms,encode_ms,load_ms,gpu_wait_ms,total_ms,objects,"
              "triangles,draws");
    EXPECT_EQ(lines[1].rfind("41,0,", 0), 0u) << lines[1];
    EXPECT_EQ(view.benchTarget.width, 160u);

    // An unwritable report ends the benchmark without a summary.
    testkit::LogCapture log;
    const std::string bad = (dir.path() / "missing" / "bench.csv").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(view.bench(1, 160, 120, bad));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log.count("error", "Bench: cannot open " + bad + " for writing"), 1);
}

}  // namespace
}  // namespace velmora::debug
