#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/session/game_session.h"
#include "tests/game/session/frame_fixture.h"

namespace velmora::game {
namespace {

using testing::FrameSessionTest;
using testing::solidBmp;

// Pictures by id: each range names its own file, keyed or not; an id that names nothing
// is answered without a read and is not remembered.
TEST_F(FrameSessionTest, PictureIdsOverTheWholeSpace) {
    std::filesystem::create_directories(dir.path() / "Images");
    const std::vector<std::uint8_t> district = solidBmp(4, 4, 0x000000);
    std::ofstream(dir.path() / "Images" / "qalisar.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(district.data()), static_cast<std::streamsize>(district.size()));
    struct Case {
        std::int32_t id;
        bool present;
        bool remembered;
        std::uint32_t firstPixel;  // RGBA bytes, red lowest; checked when present
    };
    const Case cases[] = {
        {-5, false, false, 0},
        {0, false, false, 0},
        {1, true, true, 0xFF106010u},        // sneak.bmp, tile (0, 0): (16, 96, 16)
        {30, true, true, 0xFF601010u},       // gfxint.bmp, tile (0, 0): (16, 16, 96)
        {37, true, true, 0xFF101060u},       // shooting.bmp, tile (0, 0): (96, 16, 16)
        {36, false, true, 0},                // slot 35 names no bitmap
        {255, false, true, 0},               // beyond the asset rows
        {259, false, false, 0},
        {300, false, false, 0},
        {400, true, true, 0xFF808080u},      // the loading logo
        {769, true, true, 0xFF000000u},      // a district map is not keyed: black stays opaque
        {772, false, false, 0},
        {1024 + 5000, false, true, 0},       // an object beyond the catalogue
        {40000, false, false, 0},            // not the current still picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto picture = session->screenImage(c.id);
        EXPECT_EQ(picture != nullptr, c.present);
        EXPECT_EQ(session->screenImages.count(c.id), c.remembered ? 1u : 0u);
        if (picture) EXPECT_EQ(picture->pixels.front(), c.firstPixel);
    }
    // The bottom strip holds the sprite regions; the first is red.
    const auto gfx = session->screenImage(30);
    ASSERT_TRUE(gfx);
    EXPECT_EQ(gfx->width, 640u);
    EXPECT_EQ(gfx->pixels[std::size_t{470} * 640 + 10] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(FrameSessionTest, TextObjectsAreReadOnceAndAMissingOneIsEmpty) {
    const ui::TextObject* pause = session->textObject("Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(ui::textLineByIndex(pause, 1, -1), "RESUME");
    std::filesystem::remove(dir.path() / "IAM" / "Pause");
    EXPECT_EQ(session->textObject("Pause"), pause) << "kept from the first read";
    const ui::TextObject* missing = session->textObject("Nothing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->bytes.empty());
    EXPECT_EQ(ui::textLineByIndex(missing, 0, -1), "");
}

// The start menu's pages show the clouds: one frame's overlay picture, as wide as the
// frame's margin asks, and one cloud command.
TEST_F(FrameSessionTest, TheCloudHookRendersTheOverlayForTheFrame) {
    struct Case {
        std::uint16_t width, height;
        bool widescreen;
        std::uint32_t imageWidth;
    };
    for (const Case& c : {Case{640, 480, false, 640}, Case{1920, 1080, true, 640 + 2 * 107}}) {
        SCOPED_TRACE(c.width);
        display(c.width, c.height, c.widescreen);
        ASSERT_TRUE(session->interfaceScreens->open(29, -1, -1));
        session->buildUiFrame();
        ASSERT_TRUE(session->cloudImage);
        EXPECT_EQ(session->cloudImage->width, c.imageWidth);
        EXPECT_EQ(session->cloudImage->height, 480u);
        int clouds = 0;
        for (const render::Ui2dList::Node& node : session->frameList.insertionOrder()) {
            if (std::holds_alternative<render::Ui2dCloud>(node.command)) ++clouds;
        }
        EXPECT_EQ(clouds, 1);
        session->interfaceScreens->processSlotNow(29);
        session->buildUiFrame();
        EXPECT_FALSE(session->cloudImage) << "dropped when no page shows it";
    }
}

TEST_F(FrameSessionTest, AMissingCloudPictureIsNotAskedForAgain) {
    std::filesystem::remove(dir.path() / "IMAGES" / "cloud.bmp");
    ASSERT_TRUE(session->interfaceScreens->open(29, -1, -1));
    session->buildUiFrame();
    EXPECT_TRUE(session->cloudOverlayFailed);
    EXPECT_FALSE(session->cloudImage);
    // Put back, it is still not read: the failure is final for the session.
    testkit::SyntheticInstall().writeTo(dir.path());
    session->buildUiFrame();
    EXPECT_FALSE(session->cloudImage);
    EXPECT_TRUE(session->errors().empty());
}

}  // namespace
}  // namespace velmora::game
