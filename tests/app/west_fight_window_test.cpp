// The west fight in the game view's window, through the game's own camera: walked into the
// fight's zone and round behind the boss as a player walks it (the mouse turns, the walk key
// walks the way the player aims), the picture shows the boss and the flyer where the camera
// puts them, in their skins' hues, and the lawn below the horizon.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "game/combat/shooter.h"
#include "tests/app/yard_window.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::ScreenPoint;
using yard_window::YardWindow;
namespace syn = testkit::synthetic;

std::int32_t slotOf(game::GameSession& s, std::int16_t id) {
    for (std::size_t i = 0; i < s.slots.characterIds.size(); ++i) {
        if (s.slots.characterIds[i] == id) return static_cast<std::int32_t>(i);
    }
    return -1;
}

float wrapDegrees(float a) { return std::fmod(std::fmod(a, 360.0f) + 540.0f, 360.0f) - 180.0f; }

// One step of a fight turned by the mouse toward (x, z), the walk key held while the player
// faces there when `walk` is set. In a fight heading h aims and walks along (sin h, -cos h).
// The change left, in degrees.
float strideStep(GameView& view, float x, float z, bool walk, float offset = 0.0f) {
    game::GameSession& s = *view.session;
    const game::Perso* p = s.persos.player();
    const float wanted = std::atan2(x - p->position[0], p->position[2] - z) * 57.29578f + offset;
    const float change = wrapDegrees(wanted - p->heading);
    const float perUnit = static_cast<float>(s.updater.controller.mouseSensitivityX) * -0.01f;
    if (perUnit != 0.0f && std::fabs(change) > 0.5f) view.mouseAccX += std::fmax(-200.0f, std::fmin(200.0f, change / perUnit));
    yard_window::hold(view, walk && std::fabs(change) < 10.0f ? syn::kForwardInput : 0u);
    return change;
}

bool stride(GameView& view, float x, float z, float radius, int limit) {
    for (int i = 0; i < limit && view.session->shooter.active; ++i) {
        const game::Perso* p = view.session->persos.player();
        if (std::hypot(x - p->position[0], z - p->position[2]) < radius) return true;
        strideStep(view, x, z, true);
    }
    return false;
}

// The skins as the window shows them, lit or in shade: the boss's violet (red and blue well
// above green) and the flyer's yellow (red and green well above blue).
bool bossHue(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return r > 20 && 2 * g < r && 2 * g < b;
}
bool flyerHue(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return g > 20 && 2 * b < g && r >= g;
}

// Of the 7 x 7 pixels around a point, how many `hue` takes.
template <typename Hue>
int around(const Picture& picture, const ScreenPoint& at, Hue hue) {
    int found = 0;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const int x = static_cast<int>(at.x) + dx;
            const int y = static_cast<int>(at.y) + dy;
            if (x < 0 || y < 0 || x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height)) continue;
            found += hue(picture.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) ? 1 : 0;
        }
    }
    return found;
}

bool inMiddle(const ScreenPoint& p) { return p.inFront && p.x > 60.0f && p.x < 580.0f && p.y > 60.0f && p.y < 420.0f; }

using WestFightWindow = YardWindow;

TEST_F(WestFightWindow, TheBossAndTheFlyerStandWhereTheFightsCameraShowsThem) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1000.0f));
    game::GameSession& s = *view.session;
    const auto& zone = syn::kBossFightZonePoint;
    ASSERT_TRUE(yard_window::walkTo(view, zone.x, zone.z - 100.0f, 15.0f, 600));
    for (int i = 0; i < 200 && !s.shooter.active; ++i) yard_window::walkTo(view, zone.x, zone.z, 5.0f, 1);
    ASSERT_TRUE(s.shooter.active) << "the zone started the fight";
    const std::int32_t boss = slotOf(s, syn::kBossId);
    const std::int32_t flyer = slotOf(s, syn::kFlyerId);
    ASSERT_GE(boss, 0);
    ASSERT_GE(flyer, 0);

    // Round behind the boss, off the fight's map, as the played run goes.
    for (const auto& [x, z] : {std::array<float, 2>{-650.0f, 1060.0f}, {-380.0f, 1060.0f}, {-380.0f, 1700.0f}}) {
        ASSERT_TRUE(stride(view, x, z, 20.0f, 600)) << x << ", " << z;
    }
    ASSERT_TRUE(stride(view, syn::kBossPoint.x, 1700.0f, 10.0f, 300));

    // Facing the boss a little to its side (the crosshair stays off it), until the flyer,
    // which comes toward the player, is in view beside it, hovering.
    const auto body = [&](std::int32_t slot) { return s.persos.nodePosition(slot); };
    const auto head = [&] {
        // The flyer's "D3Tete" hangs from its root down toward the floor: its middle.
        std::array<float, 3> p = body(flyer);
        p[1] = (p[1] - 10.0f) * 0.5f;
        return p;
    };
    Picture picture;
    yard_window::Camera camera;
    ScreenPoint bossAt;
    ScreenPoint flyerAt;
    bool framed = false;
    for (int i = 0; i < 400 && !framed; ++i) {
        strideStep(view, syn::kBossPoint.x, syn::kBossPoint.z, false, 6.0f);
        camera = yard_window::liveCamera(view);
        bossAt = yard_window::project(camera, 640, 480, body(boss));
        flyerAt = yard_window::project(camera, 640, 480, head());
        // Hovering at its height, not in a dive.
        const bool hovering = body(flyer)[1] < -100.0f;
        framed = hovering && inMiddle(bossAt) && inMiddle(flyerAt) && std::fabs(bossAt.x - flyerAt.x) > 30.0f;
    }
    ASSERT_TRUE(framed) << "both in view";
    ASSERT_TRUE(s.shooter.active);
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "west-fight.bmp", picture)) << view.lastError();
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 480u);
    camera = yard_window::liveCamera(view);
    bossAt = yard_window::project(camera, 640, 480, body(boss));
    flyerAt = yard_window::project(camera, 640, 480, head());

    // The game's camera looks from the player's eyes, above the floor.
    EXPECT_LT(camera.eye[1], -40.0f) << "the eye above the floor";
    EXPECT_GE(around(picture, bossAt, bossHue), 20) << "the boss at " << bossAt.x << ", " << bossAt.y;
    EXPECT_GE(around(picture, flyerAt, flyerHue), 20) << "the flyer at " << flyerAt.x << ", " << flyerAt.y;
    EXPECT_LT(around(picture, bossAt, flyerHue), 5);
    EXPECT_LT(around(picture, flyerAt, bossHue), 5);

    // The lawn before the boss, beside it, lies below the horizon: below the boss's middle on
    // the picture, and green.
    const std::array<float, 3> ground = {syn::kBossPoint.x + 30.0f, 0.0f, syn::kBossPoint.z + 100.0f};
    const ScreenPoint groundAt = yard_window::project(camera, 640, 480, ground);
    ASSERT_TRUE(groundAt.inFront);
    EXPECT_GT(groundAt.y, bossAt.y + 20.0f);
    EXPECT_GE(around(picture, groundAt, yard_window::lawn), 40) << "the lawn at " << groundAt.x << ", " << groundAt.y;
    view.shutdown();
}

}  // namespace
}  // namespace velmora::debug
