#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"
#include "tests/game/session/frame_fixture.h"
#include "tests/game/session/started_session.h"

namespace velmora::game {
namespace {

using testing::FrameSessionTest;

std::shared_ptr<const formats::ThreeDoModel> oneNodeModel() {
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->nodes.resize(1);
    model->topNode = 0;
    return model;
}

TEST_F(FrameSessionTest, SceneHooksShowTheInterfaceScenesAndTheGamesCamera) {
    session->uiScenes.load(3, oneNodeModel());
    session->uiScenes.load(5, oneNodeModel());
    session->uiScenes.load(256 + 2, oneNodeModel());
    camera();
    ui::UiHookState state;
    session->fillSceneHooks(state);

    EXPECT_EQ(state.cinematicScenes[0].treeId, 0);  // scene 2 is not loaded
    EXPECT_EQ(state.cinematicScenes[1].treeId, 3);
    EXPECT_EQ(state.cinematicScenes[1].valid, 1);
    EXPECT_EQ(state.animationScene.treeId, 5);
    ASSERT_TRUE(state.sceneView);
    EXPECT_EQ(state.sceneView(2).treeId, 258);
    for (int outside : {-1, 48}) EXPECT_EQ(state.sceneView(outside).treeId, 0) << outside;
    ASSERT_TRUE(state.objectSceneIndex);
    EXPECT_EQ(state.objectSceneIndex(-1), -1);

    EXPECT_EQ(state.activeCamera.target, (std::array<float, 3>{0.0f, 0.0f, 100.0f}));
    EXPECT_EQ(state.activeCamera.fieldOfView, 80.0f);
    EXPECT_EQ(state.activeTreeId, 0);  // no area shown
    const ui::SceneCamera record = session->gameCameraState();
    EXPECT_EQ(record.eye, state.activeCamera.eye);
    EXPECT_EQ(record.target, state.activeCamera.target);
    EXPECT_EQ(record.roll, state.activeCamera.roll);
    EXPECT_EQ(record.fieldOfView, state.activeCamera.fieldOfView);

    session->cameraSystem.reset();
    const ui::SceneCamera none = session->gameCameraState();
    EXPECT_EQ(none.target, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(none.fieldOfView, 0.0f);
}

TEST_F(FrameSessionTest, ObjectTextsReadTheSelectedListFromTheCatalogue) {
    std::array<std::int16_t, ObjectLists::kStockSize> stock;
    stock.fill(-1);
    stock[0] = testkit::synthetic::kLampObject;
    stock[1] = testkit::synthetic::kKeyObject;
    session->world.lists.setStock(stock);
    session->objectListContext = ObjectLists::kStockList;

    const ui::ObjectTextSource source = session->objectTextSource();
    EXPECT_EQ(source.list, ObjectLists::kStockList);
    EXPECT_EQ(source.count, 2);
    std::string name;
    ui::getObjectName(source, 0, name);
    EXPECT_EQ(name, "Oil lamp");
    EXPECT_EQ(ui::getObjectFieldValue(source, 1), 5);
    ui::getObjectName(source, 2, name);
    EXPECT_EQ(name, "");

    // The session's text routines name the rows and, in the shop, price the selection.
    I2dScreens::Instance instance;
    ui::ObjectTextScreen screen;
    screen.engine = &session->interfaceScreens->system;
    screen.source = &source;
    ui::UiTextEnv text;
    session->registerTextRoutines(instance, screen, text);
    ASSERT_TRUE(text.formatters.count(0x42AA00));
    ui::UiElementView row;
    row.elementValue = 1;
    EXPECT_EQ(text.formatters[0x42AA00](row), "Bronze key");
    row.elementValue = -1;
    EXPECT_EQ(text.formatters[0x42AA00](row), "");
    EXPECT_EQ(text.formatters[0x47BE50](row), "");
    // The sneak screen's clock line reads the game's day, clock and day length; the advice
    // cost shows nothing while no advice is listed, and the terminal's heading nothing while
    // no key of its keypad is selected.
    session->updater.hours = 42;
    session->updater.hourLength = 3600000;
    session->updater.gameClock = 3600000 + 2 * 171428;
    for (const std::uint32_t id : {0x49E090u, 0x4AE340u, 0x4AF5A0u}) ASSERT_TRUE(text.formatters.count(id)) << std::hex << id;
    EXPECT_EQ(text.formatters[0x49E090](row), "2 Nadim 7216 - 2:00:00");
    EXPECT_EQ(text.formatters[0x4AE340](row), "");
    EXPECT_EQ(text.formatters[0x4AF5A0](row), "");

    session->objectListContext = -1;
    const ui::ObjectTextSource none = session->objectTextSource();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(ui::getObjectTypeCode(none, 0), 3);
}

// The title lines give way to the active object's text exactly while the engine's title
// override switch is 1; the text is cut at its first NUL.
TEST_F(FrameSessionTest, TheTitleOverrideFollowsTheEnginesSwitch) {
    session->activeObjectText = std::string("Lantern\0of the hall", 19);
    const ui::ObjectTextSource source = session->objectTextSource();
    I2dScreens::Instance instance;
    instance.currentClass = 37;
    instance.mode = 1;
    ui::System& system = session->interfaceScreens->system;
    struct Case {
        std::uint8_t switchByte;
        const char* title;
    };
    for (const Case c : {Case{0, ""}, Case{1, "Lantern"}, Case{2, ""}}) {
        SCOPED_TRACE(int{c.switchByte});
        system.titleOverride = c.switchByte;
        const ui::ObjectTextScreen screen = session->objectTextScreen(instance, nullptr, source);
        EXPECT_EQ(screen.overrideSwitch, c.switchByte);
        EXPECT_EQ(screen.classIndex, 37);
        EXPECT_EQ(screen.fullPrice, 1);
        EXPECT_EQ(ui::formatShopTitleText(screen), c.title);
        EXPECT_EQ(ui::formatMultiplanTitleText(screen), c.title);
        EXPECT_EQ(ui::formatUiElementDisplayText(screen), c.title);
    }
}

// The district map's callables on the started game in the hall: both destinations are
// markers; the hall's is placed at its touch sphere, and the yard's is not placed, since
// finding it would load the yard while the frame is drawn.
TEST(MapHooks, MarkersOfTheShownAreaArePlacedAndDrawingLoadsNoArea) {
    testing::SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    for (int i = 0; i < 5; ++i) s.frame(1.0f);
    ASSERT_TRUE(s.errors().empty()) << s.errors().front();
    const std::int32_t area = s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId;

    I2dScreens::Instance instance;
    ui::UiHookState state;
    s.fillObjectHooks(instance, state);
    s.fillSceneHooks(state);
    EXPECT_EQ(state.activeTreeId, 1);  // the hall is shown

    ASSERT_TRUE(state.markerCount && state.markerName && state.markerPosition && state.playerPosition);
    EXPECT_EQ(state.markerCount(), 2);
    EXPECT_EQ(state.markerName(0), "Hall of Velmora");
    EXPECT_EQ(state.markerName(1), "Yard");
    EXPECT_EQ(state.markerName(2), "");
    EXPECT_EQ(state.markerName(-1), "");

    std::array<float, 3> at{};
    ASSERT_TRUE(state.markerPosition(0, at));
    const formats::SceneShortKey* sphere = s.slots.findShortKey(1);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(at[0], static_cast<float>(sphere->position[0]));
    EXPECT_EQ(at[2], static_cast<float>(sphere->position[2]));
    EXPECT_FALSE(state.markerPosition(1, at));
    EXPECT_FALSE(state.markerPosition(2, at));
    EXPECT_EQ(s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId, area);

    float x = 0.0f, z = 0.0f, heading = 0.0f;
    ASSERT_TRUE(state.playerPosition(x, z, heading));
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(x, game.player()->position[0]);
    EXPECT_EQ(z, game.player()->position[2]);
    EXPECT_EQ(heading, game.player()->heading);
}

}  // namespace
}  // namespace velmora::game
