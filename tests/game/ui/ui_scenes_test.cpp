/*
 * Tests UiScenes, which holds models by slot and hands out UiScene views, along with the camera
 * fit built from a view and the routines that queue a model as a Ui2dSceneLayer. boxModel gives a
 * root with a known position and bounding box, so views and fit distances can be checked against
 * fixed numbers. Loading null or a rootless model yields empty or invalid views. SceneSprites
 * loads several slots and uses a 1280 by 960 output, so rectangles come out doubled. It checks the
 * single queued layer's position, tree and camera, and that the root was turned before queuing.
 * The last test renders the queued layer to confirm that the model lands inside its element.
 */
#include "game/ui/ui_scenes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <variant>

#include "game/ui/ui_predraw_routines.h"
#include "render/scene_layers.h"
#include "tests/render/raster_fixture.h"

namespace velmora::game::ui {
namespace {

// A two-node model: a root at (1, 2, 3) whose box is 10 wide in x and smaller in y and z,
// and one child.
std::shared_ptr<const formats::ThreeDoModel> boxModel() {
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->nodes.resize(2);
    formats::Node& root = model->nodes[0];
    root.position = {1.0f, 2.0f, 3.0f};
    root.firstChild = 1;
    const float box[6] = {-5.0f, -1.0f, -2.0f, 5.0f, 3.0f, 2.0f};
    // The bounding box lives in values 4 to 9 as raw float bits: min x, y, z, then max x, y, z.
    for (int i = 0; i < 6; ++i) root.values[static_cast<std::size_t>(4 + i)] = std::bit_cast<std::uint32_t>(box[i]);
    model->nodes[1].parent = 0;
    model->topNode = 0;
    return model;
}

constexpr float kFit = 18.390996f;  // 10 + 10 / tan 50

// Each queued scene layer with its list layer, in list.ordered() order.
std::vector<std::pair<int, render::Ui2dSceneLayer>> sceneLayers(const render::Ui2dList& list) {
    std::vector<std::pair<int, render::Ui2dSceneLayer>> out;
    for (const auto& node : list.ordered()) {
        if (const auto* layer = std::get_if<render::Ui2dSceneLayer>(&node.get().command)) {
            out.emplace_back(node.get().layer, *layer);
        }
    }
    return out;
}

// Reloading slot 4 with null clears it, and slot 9 was never loaded. Both views are all zero, and
// the ring and mech routines queue nothing for them.
TEST(UiScenesView, EmptyAndNullSlotsGiveAnEmptyViewThatQueuesNothing) {
    UiScenes scenes;
    scenes.load(4, boxModel());
    scenes.load(4, nullptr);
    for (int slot : {4, 9}) {
        const UiScene view = scenes.view(slot);
        EXPECT_EQ(view.treeId, 0) << slot;
        EXPECT_EQ(view.valid, 0);
        EXPECT_EQ(view.centre, (std::array<float, 3>{}));
        EXPECT_EQ(view.box, (std::array<float, 6>{}));
        EXPECT_FALSE(view.orient);

        render::Ui2dList list;
        UiDrawEnv env;
        env.text.width = 640;
        env.text.height = 480;
        env.target = &list;
        UiElementView element;
        element.width = 100;
        element.height = 100;
        element.layer = 5;
        drawShootRingSprite(view, element, {}, env);
        drawMecaAnimationSprite(view, element, {}, env);
        EXPECT_TRUE(sceneLayers(list).empty());
    }
}

TEST(UiScenesView, ViewReadsRootPositionAndBoxAndOrientsTheRoot) {
    UiScenes scenes;
    scenes.load(256, boxModel());
    const UiScene view = scenes.view(256);
    EXPECT_EQ(view.treeId, 256);
    EXPECT_EQ(view.valid, 1);
    EXPECT_EQ(view.centre, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(view.box, (std::array<float, 6>{-5.0f, -1.0f, -2.0f, 5.0f, 3.0f, 2.0f}));
    EXPECT_NEAR(cameraFitDistance(view), kFit, 1e-4f);

    // A 90 turn marks the root rotated and turns it about y. Index 4, the y-y entry of the 3 by 3,
    // stays 1.
    buildTimerAngleMatrix(view, 90);
    const SceneNode& root = scenes.tree(256)->nodes[0];
    EXPECT_TRUE(root.flags & SceneNode::kFlagRotated);
    // A quarter turn about y sends x to -z (or +z): the first row's z entry is +-1.
    EXPECT_NEAR(std::fabs(root.rotation[2]), 1.0f, 1e-6f);
    EXPECT_NEAR(root.rotation[4], 1.0f, 1e-6f);
    // Only the root turns; the child keeps kIdentity3.
    EXPECT_EQ(scenes.tree(256)->nodes[1].rotation, kIdentity3);

    // A model without a root node: the view names the slot but is not valid.
    auto rootless = std::make_shared<formats::ThreeDoModel>();
    scenes.load(3, rootless);
    const UiScene empty = scenes.view(3);
    EXPECT_EQ(empty.treeId, 3);
    EXPECT_EQ(empty.valid, 0);
    buildTimerAngleMatrix(empty, 45);  // nothing to turn
    // An invalid view gives a zero camera, a field of view of 0 even with a distance given.
    EXPECT_EQ(calculateCameraFitDistance(empty, 10.0f).fieldOfView, 0.0f);
}

TEST(UiScenesCamera, FitOrGivenDistanceAlongZ) {
    UiScenes scenes;
    scenes.load(2, boxModel());
    const UiScene view = scenes.view(2);
    // A distance of 0 uses the fit: the eye keeps the centre's x and y and moves kFit further
    // along z.
    const SceneCamera fit = calculateCameraFitDistance(view, 0.0f);
    EXPECT_EQ(fit.target, view.centre);
    EXPECT_EQ(fit.eye[0], 1.0f);
    EXPECT_EQ(fit.eye[1], 2.0f);
    EXPECT_NEAR(fit.eye[2], 3.0f + kFit, 1e-4f);
    EXPECT_EQ(fit.roll, 0.0f);
    EXPECT_EQ(fit.fieldOfView, 50.0f);
    // A positive distance is used as given, 3 + 10 = 13. A negative one falls back to the fit,
    // like 0.
    EXPECT_EQ(calculateCameraFitDistance(view, 10.0f).eye[2], 13.0f);
    EXPECT_NEAR(calculateCameraFitDistance(view, -1.0f).eye[2], 3.0f + kFit, 1e-4f);

    // A box read as not finite from the file leaves the camera on the centre.
    UiScene broken = view;
    // NaN or infinity in one max coordinate makes the fit 0.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        broken.box[3] = bad;
        EXPECT_EQ(cameraFitDistance(broken), 0.0f);
        EXPECT_EQ(calculateCameraFitDistance(broken, 0.0f).eye[2], 3.0f);
    }
}

// Slots 2, 3, 7 and 260 hold the box model, and slot 5 holds a rootless one. The 1280 by 960
// output doubles element coordinates, and turnAngle 30 turns the root on each draw.
class SceneSprites : public ::testing::Test {
protected:
    UiScenes scenes;
    render::Ui2dList list;
    UiDrawEnv env;
    UiHookState state;
    UiElementView element;

    void SetUp() override {
        scenes.load(2, boxModel());
        scenes.load(3, boxModel());
        scenes.load(5, std::make_shared<formats::ThreeDoModel>());  // no root
        scenes.load(7, boxModel());
        scenes.load(260, boxModel());
        env.text.width = 1280;
        env.text.height = 960;
        env.target = &list;
        env.turnAngle = 30;
        element.x = 100;
        element.y = 50;
        element.width = 200;
        element.height = 100;
        element.layer = 6;
        state.cinematicScenes = {scenes.view(2), scenes.view(3), scenes.view(5)};
        state.animationScene = scenes.view(7);
        // Object value 11 maps to scene index 4, which sceneView turns into slot 256 + 4 = 260.
        // Every other value maps to -1.
        state.objectSceneIndex = [](int value) { return value == 11 ? 4 : -1; };
        state.sceneView = [this](int n) { return scenes.view(256 + n); };
    }

    // Expects exactly one queued scene layer, one below the element's layer 6, and returns it, or
    // returns an empty layer after the failure.
    render::Ui2dSceneLayer only() {
        const auto layers = sceneLayers(list);
        EXPECT_EQ(layers.size(), 1u);
        if (layers.empty()) return {};
        EXPECT_EQ(layers[0].first, 5);  // one below the element
        return layers[0].second;
    }
};

TEST_F(SceneSprites, RoutinesQueueTheScaledRectangleTreeAndCamera) {
    struct Case {
        const char* name;
        std::uint32_t hook;
        std::int32_t value;
        std::int32_t tree;
        float eyeZ;  // 0: the fit distance
        float fieldOfView;
    };
    const Case cases[] = {
        {"cinematic 0", kHookCinematicScene0, 0, 2, 0.0f, 50.0f},
        {"cinematic 1", kHookCinematicScene1, 0, 3, 0.0f, 50.0f},
        {"animation", kHookAnimationScene, 0, 7, 118.11024f, 50.0f},
        {"object", kHookObjectScene, 11, 260, 0.0f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        // Each case resets the root to identity, so the check below sees only this draw's turn.
        scenes.tree(static_cast<std::int32_t>(c.tree))->nodes[0].rotation = kIdentity3;
        element.elementValue = c.value;
        ASSERT_TRUE(runPreDrawHook(c.hook, element, PagePosition::of(10, -10), env, state));
        const render::Ui2dSceneLayer layer = only();
        // (100 + 10) * 2 = 220 and (50 - 10) * 2 = 80; the width and height double to 400 by 200.
        EXPECT_EQ(layer.x, 220);
        EXPECT_EQ(layer.y, 80);
        EXPECT_EQ(layer.width, 400);
        EXPECT_EQ(layer.height, 200);
        EXPECT_EQ(layer.scene, c.tree);
        EXPECT_EQ(layer.flags, 0);
        EXPECT_EQ(layer.camera.target, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
        // The animation scene uses a fixed eye distance instead of the fit; the others use kFit.
        EXPECT_NEAR(layer.camera.eye[2], 3.0f + (c.eyeZ > 0.0f ? c.eyeZ : kFit), 1e-4f);
        EXPECT_EQ(layer.camera.fieldOfView, c.fieldOfView);
        // Turned by the interface timer before it is queued.
        EXPECT_NE(scenes.tree(c.tree)->nodes[0].rotation, kIdentity3);
    }
}

// The rootless cinematic scene 2 still queues, naming slot 5 with an all-zero camera.
TEST_F(SceneSprites, InvalidViewsQueueWithAZeroCameraAndEmptyOnesNothing) {
    ASSERT_TRUE(runPreDrawHook(kHookCinematicScene2, element, {}, env, state));
    const render::Ui2dSceneLayer rootless = only();
    EXPECT_EQ(rootless.scene, 5);
    EXPECT_EQ(rootless.camera.fieldOfView, 0.0f);
    EXPECT_EQ(rootless.camera.eye, (std::array<float, 3>{}));

    list.clear();
    drawMecaAnimationSprite(scenes.view(5), element, {}, env);
    // The mech routine sets a field of view of 20 even on an invalid view.
    EXPECT_EQ(only().camera.fieldOfView, 20.0f);  // the mech keeps its field of view

    list.clear();
    element.elementValue = -1;  // stands for nothing
    ASSERT_TRUE(runPreDrawHook(kHookObjectScene, element, {}, env, state));
    element.elementValue = 11;
    state.sceneView = nullptr;
    ASSERT_TRUE(runPreDrawHook(kHookObjectScene, element, {}, env, state));
    state.animationScene = {};
    ASSERT_TRUE(runPreDrawHook(kHookAnimationScene, element, {}, env, state));
    env.target = nullptr;
    drawShootRingSprite(scenes.view(2), element, {}, env);
    // None of the four draws above queued a layer. They had an object value of -1, no sceneView,
    // an empty animation scene, and no target list.
    EXPECT_TRUE(sceneLayers(list).empty());
}

TEST_F(SceneSprites, ShootingSpritesAndTheActiveScene) {
    drawShootRingSprite(scenes.view(2), element, {}, env);
    render::Ui2dSceneLayer ring = only();
    // The ring camera stands 10 from the centre, 3 + 10 = 13, with a field of view of 50.
    EXPECT_EQ(ring.camera.eye[2], 13.0f);
    EXPECT_EQ(ring.camera.fieldOfView, 50.0f);

    list.clear();
    drawMecaAnimationSprite(scenes.view(2), element, {}, env);
    render::Ui2dSceneLayer meca = only();
    // The mech uses its own fixed distance and a field of view of 20.
    EXPECT_NEAR(meca.camera.eye[2], 3.0f + 393.70078f, 1e-3f);
    EXPECT_EQ(meca.camera.fieldOfView, 20.0f);

    list.clear();
    // With activeTreeId unset, nothing is drawn.
    ASSERT_TRUE(runPreDrawHook(kHookActiveScene, element, {}, env, state));  // no active scene
    EXPECT_TRUE(sceneLayers(list).empty());
    state.activeTreeId = 1;
    // Braced as eye, target, roll and field of view. The layer copies them unchanged instead of
    // fitting a camera.
    state.activeCamera = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, 7.0f, 60.0f};
    scenes.tree(2)->nodes[0].rotation = kIdentity3;
    ASSERT_TRUE(runPreDrawHook(kHookActiveScene, element, {}, env, state));
    const render::Ui2dSceneLayer active = only();
    EXPECT_EQ(active.scene, 1);
    EXPECT_EQ(active.camera.eye, state.activeCamera.eye);
    EXPECT_EQ(active.camera.target, state.activeCamera.target);
    EXPECT_EQ(active.camera.roll, 7.0f);
    EXPECT_EQ(active.camera.fieldOfView, 60.0f);
}

// The object preview frames the model: the renderer's picture of the queued layer has the
// model's triangles, every corner inside the element's rectangle.
TEST(ObjectPreview, TheModelIsDrawnInsideTheElement) {
    render::testing::NodeGeometry node = render::testing::frontTriangleNode("Objet", {300.0f, 40.0f, -900.0f});
    // Wider than high: the field of view spans the width.
    node.vertices = {render::testing::vtx(-10, -5, 0), render::testing::vtx(-10, 5, 0),
                     render::testing::vtx(10, -5, 0), render::testing::vtx(10, 5, 0)};
    // Both faces, so that whichever way the turn leaves it, one is seen.
    node.triangles = {render::testing::tri(0, 1, 2), render::testing::tri(0, 2, 1), render::testing::tri(1, 3, 2),
                      render::testing::tri(1, 2, 3)};
    auto model = render::testing::buildModel({node});
    const float box[6] = {-10.0f, -5.0f, -1.0f, 10.0f, 5.0f, 1.0f};
    // A 20 by 10 by 2 box matching the vertices, written into values 4 to 9.
    for (int i = 0; i < 6; ++i) model->nodes[0].values[static_cast<std::size_t>(4 + i)] = std::bit_cast<std::uint32_t>(box[i]);

    UiScenes scenes;
    // Slot 260 is 256 plus value 4, since objectSceneIndex returns the value itself.
    scenes.load(256 + 4, model);
    UiHookState state;
    state.objectSceneIndex = [](int value) { return value; };
    state.sceneView = [&scenes](int n) { return scenes.view(256 + n); };
    render::Ui2dList list;
    UiDrawEnv env;
    // On a 640 by 480 output the element's rectangle, 400 to 560 by 60 to 180, stays unscaled.
    env.text.width = 640;
    env.text.height = 480;
    env.target = &list;
    UiElementView element;
    element.x = 400;
    element.y = 60;
    element.width = 160;
    element.height = 120;
    element.layer = 4;
    element.elementValue = 4;

    render::ScenePasses passes;
    // Turns past 90 and 180 are included, so the framing must hold whichever way the model faces.
    for (int turn : {0, 37, 90, 200}) {
        SCOPED_TRACE(turn);
        list.clear();
        env.turnAngle = turn;
        drawObjectScenePreview(element, {}, env, state);
        const auto layers = sceneLayers(list);
        ASSERT_EQ(layers.size(), 1u);
        const render::Ui2dSceneLayer& layer = layers[0].second;
        // Renders the queued layer against tree 260 into draw batches whose vertices are compared
        // in output pixels.
        const render::SceneLayerFrame frame = render::buildSceneLayerFrame(layer, *scenes.tree(260), 0, {}, 640, false, passes);
        std::size_t corners = 0;
        for (const render::DrawBatch& batch : frame.batches) {
            for (const render::DrawBatchVertex& v : batch.vertices) {
                ++corners;
                EXPECT_GE(v.x, 400.0f);
                EXPECT_LE(v.x, 560.0f);
                EXPECT_GE(v.y, 60.0f);
                EXPECT_LE(v.y, 180.0f);
            }
        }
        // At least two triangles, six corners, must survive so the bounds check is not vacuous.
        EXPECT_GE(corners, 6u);
    }
}

}  // namespace
}  // namespace velmora::game::ui
