#pragma once

// A game view in a window walked into the yard of the synthetic installation, as the
// player would walk it: one held input word per step, steered from where the player
// stands and which way it faces.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_window.h"
#include "app/game_view.h"
#include "formats/bmp.h"
#include "game/characters/camera_system.h"
#include "render/scene_view.h"
#include "tests/app/game_window.h"
#include "tests/support/steering.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug::yard_window {

namespace syn = testkit::synthetic;


// One step holding `word`.
inline void hold(GameView& view, std::uint32_t word) {
    view.holds.push_back({word, 1});
    view.step(0);
}

// Walks toward (x, z); true once within `radius`.
inline bool walkTo(GameView& view, float x, float z, float radius, int limit) {
    for (int i = 0; i < limit; ++i) {
        const game::Perso* p = view.session->persos.player();
        if (p == nullptr) {
            view.step(0);
            continue;
        }
        const float dx = x - p->position[0];
        const float dz = z - p->position[2];
        if (std::hypot(dx, dz) < radius) return true;
        hold(view, testkit::steerInput(testkit::headingToward(dx, dz) - p->heading));
    }
    return false;
}

// From the start through the yard door to `z` in the yard.
inline bool walkIntoYard(GameView& view, float z) {
    // The saved game loads and settles; held words count from GameView::kHoldAfter on.
    for (std::uint32_t i = 0; i < GameView::kHoldAfter + 10; ++i) view.step(0);
    return walkTo(view, -500.0f, 300.0f, 30.0f, 400) && walkTo(view, 0.0f, 600.0f, 30.0f, 400) &&
           walkTo(view, 0.0f, 1000.0f, 30.0f, 400) && walkTo(view, 0.0f, z, 20.0f, 400);
}

// The screenshot as row-major 0xBBGGRR pixels.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline bool shoot(GameView& view, const std::filesystem::path& path, Picture& out) {
    if (!view.saveScreenshot(path.string(), 640, 480)) return false;
    auto parsed = formats::parseBmp(testkit::readFileBytes(path));
    if (!parsed.ok()) return false;
    out.width = parsed.value().width;
    out.height = parsed.value().height;
    out.pixels = parsed.value().pixels;
    return true;
}

// The camera a picture was taken with, as the game's camera system last set it.
struct Camera {
    std::array<float, 3> eye{};
    std::array<float, 3> target{};
    float roll = 0.0f;
    float fieldOfView = 0.0f;
};

inline Camera liveCamera(const GameView& view) {
    const game::CameraSystem& c = *view.session->cameraSystem;
    return {c.viewEye, c.viewTarget, c.viewAngle, c.viewFov};
}

// Where a world point lands in a picture of `width` x `height` taken with `camera`.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool inFront = false;
};

inline ScreenPoint project(const Camera& camera, std::uint32_t width, std::uint32_t height,
                           const std::array<float, 3>& p) {
    render::SceneView view;
    view.eye = camera.eye;
    view.target = camera.target;
    view.roll = camera.roll;
    view.fieldOfView = camera.fieldOfView;
    view.width = static_cast<std::uint16_t>(width);
    view.height = static_cast<std::uint16_t>(height);
    view.nearPlane = 2.0f;
    const render::Projection projection = render::setupCameraProjection(view);
    const auto& m = projection.camera;
    const auto& t = projection.translation;
    const float x = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + t[0];
    const float y = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + t[1];
    const float z = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + t[2];
    if (!(z > 2.0f)) return {};
    return {x * projection.scaleX / z + projection.centreX, y * projection.scaleY / z + projection.centreY, true};
}

// The picture's row of a point on the ground far ahead of the camera: the horizon.
inline float horizon(const Camera& camera, const Picture& picture) {
    const float dx = camera.target[0] - camera.eye[0];
    const float dz = camera.target[2] - camera.eye[2];
    const float length = std::hypot(dx, dz);
    const std::array<float, 3> far = {camera.eye[0] + dx / length * 1.0e5f, 0.0f, camera.eye[2] + dz / length * 1.0e5f};
    return project(camera, picture.width, picture.height, far).y;
}

// The yard's ground as the window shows it: its grass, green well above red and blue.
inline bool lawn(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return g > 12 && g > r && 10 * g > 14 * b;
}

// A figure's pixel as the window shows the crowd's and the vehicle's models: the passers'
// yellow and purple, the machines' orange and the vehicle's cyan. None is the lawn's
// green, the grey of a shadow or the sky's brown (whose blue stays close to its green).
inline bool figure(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    if (std::max({r, g, b}) < 24 || lawn(p)) return false;
    const bool yellow = r > g && 2 * b < g;
    const bool purple = r > g && b > g;
    const bool cyan = g > r && 10 * b >= 7 * g;
    return yellow || purple || cyan;
}

class YardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = game_window::windowUnavailable(app, "yard", 640, 480)) GTEST_SKIP() << *why;
    }
    void TearDown() override { app.shutdown(); }

    // The crowd's density byte of the saved-games header (options row 6).
    static constexpr std::size_t kDensityAt = 1446;

    // An installation whose settings give the crowd `density`, in a folder of its own.
    std::filesystem::path writeGame(std::uint8_t density) {
        testkit::SyntheticInstall install;
        install.files.at("IAM/GAMES").at(kDensityAt) = density;
        const std::filesystem::path folder = dir.path() / ("game" + std::to_string(density));
        install.writeTo(folder);
        return folder;
    }

    bool open(GameView& view, std::uint8_t density = 3) {
        view.setTiming(FrameTiming::Mode::Deterministic, 5u);
        return view.init(app.device, app.window, writeGame(density), syn::kSavedSlot, "", true, false) &&
               view.renderersReady;
    }

    AppWindow app;
    testkit::TempDir dir;
};

}  // namespace velmora::debug::yard_window
