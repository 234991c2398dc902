#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/characters/camera_test_host.h"
#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::testing {

// A 24-bit picture of one colour (0x00RRGGBB), rows padded to four bytes.
inline std::vector<std::uint8_t> solidBmp(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    testkit::ByteWriter w;
    w.text("BM").u32(54 + row * height).u32(0).u32(54);
    w.u32(40).u32(width).i32(static_cast<std::int32_t>(height)).u16(1).u16(24).u32(0);
    w.u32(row * height).u32(2835).u32(2835).u32(0).u32(0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) w.u8(colour & 0xFF).u8((colour >> 8) & 0xFF).u8((colour >> 16) & 0xFF);
        for (std::uint32_t p = width * 3; p < row; ++p) w.u8(0);
    }
    return w.take();
}

// A session on the synthetic installation with the frame's pictures added (a 32 x 16
// loading logo and an 8 x 8 snow flake), a camera system over a scripted host, and the
// display set by the test.
class FrameSessionTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kLogoWidth = 32;
    static constexpr std::uint32_t kLogoHeight = 16;

    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;
    ScriptedCameraHost cameraHost;

    void SetUp() override {
        testkit::SyntheticInstall install;
        install.files["IMAGES/turncd.bmp"] = solidBmp(kLogoWidth, kLogoHeight, 0x808080);
        // In the installation's one pictures folder: a second folder spelled "Images" would
        // hide the other's pictures from a lookup in any letter case.
        install.files["IMAGES/snow.bmp"] = solidBmp(8, 8, 0xFFFFFF);
        install.writeTo(dir.path());
        auto created = GameSession::create(files);
        ASSERT_TRUE(created) << created.error().message;
        session = std::move(created.value());
    }

    void TearDown() override {
        // The camera system refers to the test's host, which goes first.
        if (session) session->cameraSystem.reset();
    }

    void display(std::uint16_t width, std::uint16_t height, bool widescreen) {
        session->settings.displayWidth = width;
        session->settings.displayHeight = height;
        session->engineSettings.widescreen = widescreen;
    }

    // A camera at the origin looking down +z, its view published as the camera system
    // leaves it after a step: the live camera holds that view and is frozen, so the step's
    // camera update publishes it again.
    CameraSystem& camera() {
        if (!session->cameraSystem) session->cameraSystem = std::make_unique<CameraSystem>(cameraHost);
        CameraSystem& system = *session->cameraSystem;
        system.viewEye = {0.0f, 0.0f, 0.0f};
        system.viewTarget = {0.0f, 0.0f, 100.0f};
        system.viewAngle = 0.0f;
        system.viewFov = 80.0f;
        CameraObject& live = system.live();
        live.eye = system.viewEye;
        live.target = system.viewTarget;
        live.angle = system.viewAngle;
        live.fov = system.viewFov;
        system.frozen = 1;
        return system;
    }

    Perso& makePlayer(std::int32_t slot = 0) {
        session->persos.playerSlot = slot;
        return session->persos.persos[static_cast<std::size_t>(slot)];
    }

    // Puts a record in a scene slot as if the area had loaded there.
    formats::Area& placeArea(std::int32_t slot, std::uint32_t id) {
        auto record = session->sceneSource.area(id);
        EXPECT_TRUE(record) << record.error().message;
        SceneSlots::Slot& s = session->slots.slots[static_cast<std::size_t>(slot)];
        s.area = record ? record.value() : std::make_shared<formats::Area>();
        s.areaId = static_cast<std::int32_t>(id);
        return *s.area;
    }

    // The layered commands in draw order, as (kind index, layer).
    std::vector<std::pair<std::size_t, std::int32_t>> drawOrder() const {
        std::vector<std::pair<std::size_t, std::int32_t>> out;
        for (const auto& node : session->frameList.ordered()) out.emplace_back(node.get().command.index(), node.get().layer);
        return out;
    }

    template <typename T>
    std::vector<T> commandsOf() const {
        std::vector<T> out;
        for (const auto& node : session->frameList.ordered()) {
            if (const T* c = std::get_if<T>(&node.get().command)) out.push_back(*c);
        }
        return out;
    }
};

// Kind indices of render::Ui2dCommand.
inline constexpr std::size_t kLineKind = 0;
inline constexpr std::size_t kTriangleKind = 1;
inline constexpr std::size_t kQuadKind = 2;
inline constexpr std::size_t kBlitKind = 3;
inline constexpr std::size_t kTextBlitKind = 4;
inline constexpr std::size_t kWorldLayerKind = 8;

}  // namespace velmora::game::testing
