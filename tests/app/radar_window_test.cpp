// The radar in the game view's window: walked into the yard and into the arena, the fight's
// mech screen shows the yard's wireframe, and the screenshot has the radar's grey lines and
// the player's blue marker where the frame's own 2D list put them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>
#include <vector>

#include "game/combat/shooter.h"
#include "tests/app/yard_window.h"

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

using RadarWindow = YardWindow;

TEST_F(RadarWindow, TheArenaFightsMechScreenShowsTheYardsWireframe) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1000.0f));
    ASSERT_TRUE(yard_window::walkTo(view, syn::kArenaZonePoint.x, syn::kArenaZonePoint.z - 90.0f, 15.0f, 400));
    game::GameSession& s = *view.session;
    for (int i = 0; i < 200 && !s.shooter.active; ++i) {
        yard_window::walkTo(view, syn::kArenaZonePoint.x, syn::kArenaZonePoint.z, 5.0f, 1);
    }
    ASSERT_TRUE(s.shooter.active) << "the arena zone started the fight";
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

}  // namespace
}  // namespace velmora::debug
