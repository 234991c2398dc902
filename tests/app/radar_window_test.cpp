// The radar in the game view's window: walked into the yard and into the arena, the fight's
// mech screen shows the yard's wireframe, and the screenshot has the radar's grey lines and
// the player's blue marker where the frame's own 2D list put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>
#include <vector>

#include "game/combat/shooter.h"
#include "tests/app/yard_window.h"
#include "tests/support/synthetic_shootscreen.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;
namespace syn = testkit::synthetic;

// The radar's grey for a line at floor height, kHipHeight below the player's position:
// 95 levels darker than the middle grey (128) 3 m (118.11 inches) below it.
constexpr int kFloorLevel = 102;  // -32 / 118.11 * 95 + 128 = 102.3
constexpr std::uint32_t kFloorGrey = kFloorLevel * 0x10101u;

bool grey(std::uint32_t p, int level, int tolerance) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return std::abs(r - level) <= tolerance && std::abs(g - level) <= tolerance && std::abs(b - level) <= tolerance;
}

// The line's pixel may land one pixel to either side of the exact point.
bool greyNear(const Picture& picture, int x, int y, int level) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (grey(picture.at(static_cast<std::uint32_t>(x + dx), static_cast<std::uint32_t>(y + dy)), level, 12)) {
                return true;
            }
        }
    }
    return false;
}

// Through the yard into the arena zone from the south, as a player comes from the yard,
// until the zone starts the fight.
::testing::AssertionResult walkIntoTheArenaFight(GameView& view) {
    if (!yard_window::walkIntoYard(view, 1000.0f)) return ::testing::AssertionFailure() << "not into the yard";
    if (!yard_window::walkTo(view, syn::kArenaZonePoint.x, syn::kArenaZonePoint.z - 90.0f, 15.0f, 400)) {
        return ::testing::AssertionFailure() << "not up to the arena zone";
    }
    game::GameSession& s = *view.session;
    for (int i = 0; i < 200 && !s.shooter.active; ++i) {
        yard_window::walkTo(view, syn::kArenaZonePoint.x, syn::kArenaZonePoint.z, 5.0f, 1);
    }
    if (!s.shooter.active) return ::testing::AssertionFailure() << "the arena zone did not start the fight";
    return ::testing::AssertionSuccess();
}

using RadarWindow = YardWindow;

TEST_F(RadarWindow, TheArenaFightsMechScreenShowsTheYardsWireframe) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(walkIntoTheArenaFight(view));
    game::GameSession& s = *view.session;
    for (int i = 0; i < 6; ++i) yard_window::hold(view, 0);
    ASSERT_EQ(s.pendingSceneRelease, game::Shooter::kMechScreen);
    ASSERT_TRUE(s.shootScreenVisible);

    Picture picture;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "radar.bmp", picture)) << view.lastError();
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);

    // The lines of the frame just shown at floor height: each one's middle is their grey.
    int checked = 0;
    int markers = 0;
    const game::Radar::Clip& clip = s.radar.clip;
    for (const render::Ui2dList::Node& node : s.frameList.insertionOrder()) {
        if (const auto* line = std::get_if<render::Ui2dLine>(&node.command)) {
            if (line->color0 != kFloorGrey || line->color1 != kFloorGrey) continue;
            const int length = std::abs(line->x1 - line->x0) + std::abs(line->y1 - line->y0);
            if (length < 12) continue;
            const int x = (line->x0 + line->x1) / 2;
            const int y = (line->y0 + line->y1) / 2;
            ASSERT_GT(x, clip.left);
            ASSERT_LT(x, clip.right);
            ASSERT_GT(y, clip.top);
            ASSERT_LT(y, clip.bottom);
            EXPECT_TRUE(greyNear(picture, x, y, kFloorLevel)) << "a line's middle at " << x << "," << y;
            ++checked;
        } else if (const auto* quad = std::get_if<render::Ui2dQuad>(&node.command)) {
            if (node.layer != 6 || (quad->color0 & 0xFFFFFFu) != 0x0000FFu) continue;
            const int x = (quad->x0 + quad->x2) / 2;
            const int y = (quad->y0 + quad->y2) / 2;
            const std::uint32_t p = picture.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            ++markers;
            EXPECT_GT(int((p >> 16) & 0xFF), 200) << "the player's marker is blue";
            EXPECT_LT(int(p & 0xFF), 40);
            EXPECT_LT(int((p >> 8) & 0xFF), 40);
        }
    }
    EXPECT_GE(checked, 3) << "the arena's and the lawn's outlines";
    EXPECT_EQ(markers, 1);

    // Outside the radar's rectangle, below it, no such grey: the lines are clipped to it.
    int stray = 0;
    for (int y = clip.bottom + 4; y < clip.bottom + 40; ++y) {
        for (int x = clip.left; x < clip.right; ++x) {
            const std::uint32_t p = picture.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            stray += grey(p, kFloorLevel, 6) ? 1 : 0;
        }
    }
    EXPECT_LT(stray, 20);
    view.shutdown();
}

// The lane's grey as the window shows it: no channel far from the others.
bool laneGrey(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return std::max({r, g, b}) > 24 && std::max({r, g, b}) - std::min({r, g, b}) < 24 && !yard_window::lawn(p);
}

// The sky, brown or blue with the weather: bright, and neither the lawn nor the lane.
bool sky(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return std::max({r, g, b}) > 60 && !yard_window::lawn(p) && !laneGrey(p);
}

// The target's dark blue.
bool bluish(std::uint32_t p) { return int((p >> 16) & 0xFF) > int(p & 0xFF) + 10; }

// How many pixels of the square of half-side `half` around a picture point pass `test`; -1
// when the square is not wholly in the mech screen's view, inside its frame.
int around(const Picture& picture, const yard_window::ScreenPoint& s, int half, bool (*test)(std::uint32_t)) {
    const int x = static_cast<int>(s.x);
    const int y = static_cast<int>(s.y);
    constexpr int kFrame = 30;
    if (!s.inFront || x - half < kFrame || y - half < kFrame || x + half >= int(picture.width) - kFrame ||
        y + half >= int(picture.height) - kFrame) {
        return -1;
    }
    int count = 0;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            count += test(picture.at(static_cast<std::uint32_t>(x + dx), static_cast<std::uint32_t>(y + dy))) ? 1 : 0;
        }
    }
    return count;
}

// The arena's fight seen with the fight's own camera, from the player's eyes, turned toward
// the standing target: the floor between them lies below the picture's middle, the lawn
// near the player and the lane beside the pavement near the target each in their colour;
// above the target the sky; and the target itself stands in view.
TEST_F(RadarWindow, TheArenaFightIsSeenFromEyeHeightTheFloorBelowTheTargetInView) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(walkIntoTheArenaFight(view));
    game::GameSession& s = *view.session;
    // The mouse turns the player toward the target: a shot of heading h flies along
    // (sin h, 0, -cos h).
    const game::Perso& player = *s.persos.player();
    float change = 180.0f;
    for (int i = 0; i < 40 && std::fabs(change) > 1.0f; ++i) {
        const float wanted = std::atan2(syn::kTargetPoint.x - player.position[0], player.position[2] - syn::kTargetPoint.z) * 57.29578f;
        change = std::fmod(wanted - player.heading + 720.0f + 180.0f, 360.0f) - 180.0f;
        const float perUnit = static_cast<float>(s.updater.controller.mouseSensitivityX) * -0.01f;
        ASSERT_NE(perUnit, 0.0f);
        view.mouseAccX = std::clamp(change / perUnit, -500.0f, 500.0f);
        yard_window::hold(view, 0);
    }
    ASSERT_LE(std::fabs(change), 1.0f) << "turned toward the target";
    for (int i = 0; i < 10; ++i) yard_window::hold(view, 0);
    ASSERT_TRUE(s.shooter.active);

    Picture picture;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "fight.bmp", picture)) << view.lastError();
    const yard_window::Camera camera = yard_window::liveCamera(view);
    const float middle = static_cast<float>(picture.height) / 2.0f;
    // Seen from the feet, the floor would lie along the horizon.
    const float edge = yard_window::horizon(camera, picture);
    const std::array<float, 3> from = player.position;
    const std::array<float, 3> to = {syn::kTargetPoint.x, 0.0f, syn::kTargetPoint.z};
    // Points on the floor on the way to the target (x at 630 and beyond is lawn, the lane
    // beside the pavement lies west of it), each a little to either side.
    struct Floor {
        float along;
        bool (*test)(std::uint32_t);
    };
    int floors = 0;
    for (const Floor& f : {Floor{0.3f, yard_window::lawn}, Floor{0.4f, yard_window::lawn}, Floor{0.8f, laneGrey}}) {
        for (const float side : {-15.0f, 15.0f}) {
            const std::array<float, 3> at = {from[0] + (to[0] - from[0]) * f.along + side, 0.0f,
                                             from[2] + (to[2] - from[2]) * f.along};
            ASSERT_EQ(f.test == laneGrey, at[0] < syn::kPavementX1 + syn::kPavementSide) << "the floor's kind at " << at[0];
            const yard_window::ScreenPoint p = yard_window::project(camera, picture.width, picture.height, at);
            EXPECT_GT(p.y, middle + 10.0f) << f.along << " of the way lies below the picture's middle";
            EXPECT_GT(p.y, edge + 20.0f) << f.along << " of the way lies well under the horizon";
            EXPECT_GE(around(picture, p, 2, f.test), 20) << f.along << " of the way, " << side;
            ++floors;
        }
    }
    EXPECT_EQ(floors, 6);
    // High above the target, the sky.
    const yard_window::ScreenPoint above = yard_window::project(camera, picture.width, picture.height, {to[0], -150.0f, to[2]});
    EXPECT_LT(above.y, middle - 40.0f);
    EXPECT_GE(around(picture, above, 3, sky), 45) << "the sky above the target";
    // The target's body, 30 inches above its feet, in view near the crosshair.
    const yard_window::ScreenPoint body = yard_window::project(camera, picture.width, picture.height, {to[0], -30.0f, to[2]});
    EXPECT_LT(std::fabs(body.x - static_cast<float>(picture.width) / 2.0f), 60.0f) << "the target ahead";
    EXPECT_GE(around(picture, body, 1, bluish), 6) << "the target's body";
    view.shutdown();
}

// Into the west fight's zone, south of the boss, until the zone starts the fight.
::testing::AssertionResult walkIntoTheWestFight(GameView& view) {
    if (!yard_window::walkIntoYard(view, 1000.0f)) return ::testing::AssertionFailure() << "not into the yard";
    const auto& zone = syn::kBossFightZonePoint;
    if (!yard_window::walkTo(view, zone.x, zone.z - 100.0f, 15.0f, 600)) {
        return ::testing::AssertionFailure() << "not up to the fight's zone";
    }
    game::GameSession& s = *view.session;
    for (int i = 0; i < 200 && !s.shooter.active; ++i) yard_window::walkTo(view, zone.x, zone.z, 5.0f, 1);
    if (!s.shooter.active) return ::testing::AssertionFailure() << "the zone did not start the fight";
    return ::testing::AssertionSuccess();
}

// The radar draws in its window of the mech screen, in the fight's view: of the picture
// taken with the radar and the same moment without it, every pixel the radar changes lies
// in its rectangle, and none of them on the screen's frame.
TEST_F(RadarWindow, TheRadarDrawsInItsWindowNeverOverTheMechScreensFrame) {
    struct Fight {
        const char* name;
        ::testing::AssertionResult (*reach)(GameView&);
    };
    for (const Fight& fight : {Fight{"the arena", walkIntoTheArenaFight}, Fight{"the west fight", walkIntoTheWestFight}}) {
        SCOPED_TRACE(fight.name);
        GameView view;
        ASSERT_TRUE(open(view)) << view.statusText;
        ASSERT_TRUE(fight.reach(view));
        game::GameSession& s = *view.session;
        for (int i = 0; i < 6; ++i) yard_window::hold(view, 0);
        ASSERT_EQ(s.pendingSceneRelease, game::Shooter::kMechScreen);
        ASSERT_TRUE(s.shootScreenVisible);
        Picture with;
        Picture without;
        ASSERT_TRUE(yard_window::shoot(view, dir.path() / "with.bmp", with)) << view.lastError();
        s.radar.on = 0;
        ASSERT_TRUE(yard_window::shoot(view, dir.path() / "without.bmp", without)) << view.lastError();
        s.radar.on = 1;
        ASSERT_EQ(with.pixels.size(), without.pixels.size());

        const game::Radar::Clip& clip = s.radar.clip;
        const auto& frame = syn::kMecaFrameColour;
        const auto onFrame = [](std::uint32_t p) {
            return std::abs(int(p & 0xFF) - frame[0]) <= 12 && std::abs(int((p >> 8) & 0xFF) - frame[1]) <= 12 &&
                   std::abs(int((p >> 16) & 0xFF) - frame[2]) <= 12;
        };
        int drawn = 0;
        int outside = 0;
        int overFrame = 0;
        for (std::uint32_t y = 0; y < with.height; ++y) {
            for (std::uint32_t x = 0; x < with.width; ++x) {
                if (with.at(x, y) == without.at(x, y)) continue;
                ++drawn;
                const int px = static_cast<int>(x);
                const int py = static_cast<int>(y);
                if (px < clip.left || px > clip.right || py < clip.top || py > clip.bottom) ++outside;
                if (onFrame(without.at(x, y))) ++overFrame;
            }
        }
        EXPECT_GT(drawn, 100) << "the radar's lines and marker";
        EXPECT_EQ(outside, 0) << "pixels of the radar outside its rectangle";
        EXPECT_EQ(overFrame, 0) << "pixels of the radar over the screen's frame";
        view.shutdown();
    }
}

}  // namespace
}  // namespace velmora::debug

