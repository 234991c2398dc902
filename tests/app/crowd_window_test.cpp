// The yard's passers-by in the game view's window: the same walk at the same step with the
// crowd at its default density and at density 0 (passers five times as far apart), so that
// what differs is the passers and their shadows.

#include "tests/app/yard_window.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;

struct Shot {
    Picture picture;
    int passers = 0;
    std::vector<std::array<float, 3>> shadows;  // where the passers' shadows lie
    // The camera of the picture.
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float roll = 0.0f;
    float fieldOfView = 0.0f;
};

using yard_window::ScreenPoint;

// Where a world point lands in the shot's picture.
ScreenPoint project(const Shot& shot, const std::array<float, 3>& p) {
    return yard_window::project({shot.eye, shot.target, shot.roll, shot.fieldOfView}, shot.picture.width,
                                shot.picture.height, p);
}

int brightness(std::uint32_t p) { return int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF); }

TEST_F(YardWindow, PassersAndTheirShadowsStandWhereThePassersWalk) {
    const auto shootAt = [&](std::uint32_t density, Shot& out) {
        GameView view;
        ASSERT_TRUE(open(view, static_cast<std::uint8_t>(density))) << view.statusText;
        ASSERT_TRUE(yard_window::walkIntoYard(view, 1050.0f));
        // Face the passers' loop and let them walk a while.
        for (int i = 0; i < 90; ++i) {
            const float heading = view.session->persos.player()->heading;
            yard_window::hold(view, testkit::steerInput(180.0f - heading) & ~yard_window::syn::kForwardInput);
        }
        out.passers = view.session->crowd->passerCount();
        // Shadows are placed for passers the last frame drew: a first picture draws them,
        // the next step places their shadows, the second picture shows both.
        const std::filesystem::path path = dir.path() / ("crowd" + std::to_string(density) + ".bmp");
        ASSERT_TRUE(yard_window::shoot(view, path, out.picture)) << view.lastError();
        yard_window::hold(view, 0);
        ASSERT_TRUE(yard_window::shoot(view, path, out.picture)) << view.lastError();
        for (const auto& s : view.session->crowd->renderShadows()) out.shadows.push_back(s.position);
        out.eye = view.session->cameraSystem->viewEye;
        out.target = view.session->cameraSystem->viewTarget;
        out.roll = view.session->cameraSystem->viewAngle;
        out.fieldOfView = view.session->cameraSystem->viewFov;
        view.shutdown();
    };
    Shot crowd;
    Shot sparse;
    shootAt(3, crowd);
    shootAt(0, sparse);
    // Density 0 spaces the passers five times the path file's spacing, 3 twice.
    ASSERT_GT(sparse.passers, 0);
    ASSERT_GT(crowd.passers, 2 * sparse.passers);
    ASSERT_EQ(crowd.picture.pixels.size(), sparse.picture.pixels.size());
    // The passers stand on the ground, under the horizon: figures there that the sparser
    // crowd does not show, and (the same walk, the same step) few the other way round.
    int more = 0;
    int fewer = 0;
    for (std::uint32_t y = 150; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            const bool a = yard_window::figure(crowd.picture.at(x, y));
            const bool b = yard_window::figure(sparse.picture.at(x, y));
            more += a && !b ? 1 : 0;
            fewer += b && !a ? 1 : 0;
        }
    }
    EXPECT_GT(more, 2000);
    EXPECT_LT(fewer, more / 2);
    // Each drawn passer hands the renderer its shadow.
    EXPECT_GE(crowd.shadows.size(), 3u);
    EXPECT_GT(crowd.shadows.size(), sparse.shadows.size());

    // Under each passer's feet, where the sparser crowd shows the lawn, the ground is
    // darker: its shadow, a square about 28 inches wide around the feet. The inner part of
    // the square is looked at as the picture shows it; only the ground counts, not the
    // figure standing on it, and only where enough of it is seen.
    int measured = 0;
    int shaded = 0;
    for (const std::array<float, 3>& at : crowd.shadows) {
        float x0 = 1.0e9f, x1 = -1.0e9f, y0 = 1.0e9f, y1 = -1.0e9f;
        bool seen = true;
        for (const float dx : {-10.0f, 10.0f}) {
            for (const float dz : {-10.0f, 10.0f}) {
                const ScreenPoint c = project(crowd, {at[0] + dx, at[1], at[2] + dz});
                seen = seen && c.inFront;
                x0 = std::min(x0, c.x);
                x1 = std::max(x1, c.x);
                y0 = std::min(y0, c.y);
                y1 = std::max(y1, c.y);
            }
        }
        if (!seen || x0 < 0.0f || y0 < 0.0f || x1 > 639.0f || y1 > 479.0f) continue;
        int darker = 0;
        int compared = 0;
        for (auto y = static_cast<std::uint32_t>(y0); y <= static_cast<std::uint32_t>(y1); ++y) {
            for (auto x = static_cast<std::uint32_t>(x0); x <= static_cast<std::uint32_t>(x1); ++x) {
                const std::uint32_t here = crowd.picture.at(x, y);
                const std::uint32_t there = sparse.picture.at(x, y);
                if (yard_window::figure(here) || !yard_window::lawn(there)) continue;
                ++compared;
                darker += brightness(here) + 24 < brightness(there) ? 1 : 0;
            }
        }
        if (compared < 6) continue;
        ++measured;
        // Most of it: the box's edge rows of a far shadow two pixels high reach past it.
        shaded += 2 * darker > compared ? 1 : 0;
    }
    EXPECT_GE(measured, 2) << "of " << crowd.shadows.size() << " shadows";
    EXPECT_EQ(shaded, measured);
}

// Looking north across the yard, as a player comes in: the traffic flies over the lawn
// and is seen against the hedge at its end, never against the sky beyond it (where it
// seemed to fly past the yard's end). Above the first green of each column of the view's
// middle, where the hedge's top or the lawn begins, the picture shows only the sky.
TEST_F(YardWindow, TheTrafficIsSeenOverTheLawnNeverAgainstTheSkyBeyondIt) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1050.0f));
    for (int i = 0; i < 60; ++i) {
        const float heading = view.session->persos.player()->heading;
        yard_window::hold(view, testkit::steerInput(180.0f - heading) & ~yard_window::syn::kForwardInput);
    }
    Picture picture;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "traffic.bmp", picture)) << view.lastError();
    const yard_window::Camera camera = yard_window::liveCamera(view);
    // The machines in the view's middle, where the check looks.
    const game::PasserSystem& crowd = *view.session->crowd;
    int inView = 0;
    for (int i = 0; i < crowd.trafficCount(); ++i) {
        const auto& body = crowd.slots[static_cast<std::size_t>(crowd.traffic[static_cast<std::size_t>(i)].slot)].body;
        const ScreenPoint p = yard_window::project(camera, picture.width, picture.height, body);
        inView += p.inFront && p.x > picture.width / 4.0f && p.x < picture.width * 3.0f / 4.0f ? 1 : 0;
    }
    ASSERT_GE(inView, 2) << "machines ahead";
    const std::uint32_t sky = picture.at(picture.width / 2, 2);
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 16) return false;
        }
        return true;
    };
    int againstTheSky = 0;
    for (std::uint32_t x = picture.width / 4; x < picture.width * 3 / 4; ++x) {
        std::uint32_t ground = 0;
        while (ground < picture.height && !yard_window::lawn(picture.at(x, ground))) ++ground;
        for (std::uint32_t y = 0; y < ground; ++y) againstTheSky += near(picture.at(x, y), sky) ? 0 : 1;
    }
    EXPECT_EQ(againstTheSky, 0);
    view.shutdown();
}

}  // namespace
}  // namespace velmora::debug
