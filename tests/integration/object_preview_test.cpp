// The sneak screen's object preview in a running game: examining the key draws its model
// as a 3D layer over the preview element, and the layer's picture of the model lies inside
// that element's rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "game/session/screen_host.h"
#include "render/scene_layers.h"
#include "tests/integration/game_route.h"
#include "tests/integration/played_session.h"
#include "tests/support/synthetic_install.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

constexpr std::uint32_t kRight = 0x2;
constexpr std::uint32_t kReturn = 0x10;
constexpr std::int32_t kSneak = 9;
constexpr std::uint32_t kPreviewRow = 0x4DE710;

void press(PlayedSession& g, std::uint32_t word) {
    for (const std::uint32_t bits : {word, 0u}) {
        g.s().updater.inputEvents = bits;
        g.s().world.clockNow += 33;
        g.step(bits);
    }
}

TEST(ObjectPreview, TheExaminedObjectsModelIsDrawnInsideThePreview) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    ASSERT_TRUE(g.s().world.lists.insert(0, syn::kKeyObject));
    game::I2dScreens& screens = *g.s().interfaceScreens;
    ASSERT_TRUE(screens.open(kSneak, -1, -1));
    for (int i = 0; i < 20; ++i) press(g, 0);
    press(g, kReturn);  // the key: its actions
    press(g, kRight);
    press(g, kRight);  // examine
    press(g, kReturn);
    ASSERT_EQ(screens.activeClassAddress(), game::Sneak::kPreviewPage);
    ASSERT_GE(g.s().activeObjectSlot, 0);

    g.s().buildUiFrame();
    std::vector<render::Ui2dSceneLayer> layers;
    for (const auto& node : g.s().frameList.ordered()) {
        if (const auto* layer = std::get_if<render::Ui2dSceneLayer>(&node.get().command)) layers.push_back(*layer);
    }
    ASSERT_EQ(layers.size(), 1u);
    const render::Ui2dSceneLayer& layer = layers.front();
    EXPECT_EQ(layer.scene, game::GameSession::kObjectSceneBase + g.s().activeObjectSlot);
    EXPECT_EQ(layer.camera.fieldOfView, 50.0f);

    // The layer covers the preview element, scaled to the frame.
    const int row = screens.system.elementAt(kPreviewRow);
    ASSERT_GE(row, 0);
    const game::ui::Element& preview = screens.system.elements[static_cast<std::size_t>(row)];
    const auto [width, height] = g.s().logicalScreen();
    EXPECT_EQ(layer.x, preview.x * width / 640);
    EXPECT_EQ(layer.y, preview.y * height / 480);
    EXPECT_EQ(layer.x + layer.width, (preview.x + preview.width) * width / 640);
    EXPECT_EQ(layer.y + layer.height, (preview.y + preview.height) * height / 480);

    game::SceneNodeTree* tree = g.s().uiScenes.tree(layer.scene);
    ASSERT_NE(tree, nullptr);
    render::ScenePasses passes;
    const render::SceneLayerFrame frame = render::buildSceneLayerFrame(layer, *tree, 0, {}, width, false, passes);
    std::size_t corners = 0;
    float top = static_cast<float>(layer.y + layer.height);
    float bottom = static_cast<float>(layer.y);
    for (const render::DrawBatch& batch : frame.batches) {
        for (const render::DrawBatchVertex& v : batch.vertices) {
            ++corners;
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
            EXPECT_GE(v.x, static_cast<float>(layer.x));
            EXPECT_LE(v.x, static_cast<float>(layer.x + layer.width));
            EXPECT_GE(v.y, static_cast<float>(layer.y));
            EXPECT_LE(v.y, static_cast<float>(layer.y + layer.height));
        }
    }
    EXPECT_GT(corners, 0u) << "the model has triangles in view";
    // The key is seen whole and from its side, not edge-on: its picture has height, clear of
    // the preview's top and bottom edges, around the preview's middle.
    EXPECT_GT(bottom - top, 10.0f);
    EXPECT_GT(top, static_cast<float>(layer.y + 4));
    EXPECT_LT(bottom, static_cast<float>(layer.y + layer.height - 4));
    EXPECT_NEAR((top + bottom) / 2.0f, static_cast<float>(layer.y) + static_cast<float>(layer.height) / 2.0f, 8.0f);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
