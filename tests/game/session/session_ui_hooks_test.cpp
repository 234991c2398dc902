#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"
#include "tests/game/session/frame_fixture.h"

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

    session->objectListContext = -1;
    const ui::ObjectTextSource none = session->objectTextSource();
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(ui::getObjectTypeCode(none, 0), 3);
}

}  // namespace
}  // namespace velmora::game
