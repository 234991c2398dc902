/*
 * Tests how a scene layer of a 2D interface becomes a 3D view, a frame of coloured batches, a
 * scissor rectangle in target pixels, and a list of prepared layers holding renderers. layerAt and
 * sceneTree build a standard layer and a one-triangle tree whose root value carries the ambient
 * level as float bits. LayerHost stands in for the game's renderer host: its hook lambdas record
 * which renderers, chain entries, uploads and storages prepareSceneLayers asks for, and they can
 * be set to fail. ScenePasses storage is supplied by the caller and may be reused across calls,
 * which several tests rely on.
 */
#include "render/scene_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <deque>
#include <vector>

#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::buildModel;
using testing::frontTriangleNode;
using testing::NodeGeometry;
using testing::pagesSource;

// A layer looking from the origin along +z at a triangle 100 ahead.
Ui2dSceneLayer layerAt(std::int32_t x, std::int32_t y, std::int32_t width = 200, std::int32_t height = 150) {
    Ui2dSceneLayer layer;
    layer.x = x;
    layer.y = y;
    layer.width = width;
    layer.height = height;
    // Scene 5 is the only id LayerHost's tree hook answers, so this is an interface scene by
    // default and a test sets another id to make a world or missing scene.
    layer.scene = 5;
    layer.camera.target = {0, 0, 1};
    layer.camera.fieldOfView = 60.0f;
    return layer;
}

game::SceneNodeTree sceneTree(float ambient) {
    auto model = buildModel({frontTriangleNode("Objet", {0, 0, 100})});
    // The ambient float is stored bit for bit in the root value, so NaN and negative levels reach
    // the frame builder unchanged.
    model->rootValue = std::bit_cast<std::uint32_t>(ambient);
    return game::SceneNodeTree(model);
}

TEST(SceneLayerViewTest, TheLayersCameraAndRectangle) {
    struct Case {
        float fov;
        std::int32_t width, height;
        float expectedFov;
        std::uint16_t expectedWidth, expectedHeight;
    };
    // A field of view of 0 or 1 comes back as 80 while 1.5 is kept; sizes are clamped into uint16
    // with a floor of 1, so width 0 or -5 gives 1 and height 70000 gives 65535.
    for (const Case c : {Case{0, 0, 10, 80, 1, 10}, Case{1, -5, 70000, 80, 1, 65535}, Case{1.5f, 320, 240, 1.5f, 320, 240}}) {
        Ui2dSceneLayer layer = layerAt(3, 4, c.width, c.height);
        layer.camera.fieldOfView = c.fov;
        layer.camera.eye = {1, 2, 3};
        layer.camera.roll = 12;
        const SceneView view = sceneLayerView(layer);
        EXPECT_EQ(view.fieldOfView, c.expectedFov);
        EXPECT_EQ(view.width, c.expectedWidth);
        EXPECT_EQ(view.height, c.expectedHeight);
        EXPECT_EQ(view.eye, (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(view.target, (std::array<float, 3>{0, 0, 1}));
        EXPECT_EQ(view.roll, 12.0f);
        // Near, fog and far values are the same in every case, so they follow neither the field of
        // view nor the layer's size.
        EXPECT_EQ(view.nearPlane, 2.0f);
        EXPECT_EQ(view.fogStart, 1968.5039f);
        EXPECT_EQ(view.fogEnd, 7480.315f);
        EXPECT_EQ(view.farPlane, 7874.0156f);
        EXPECT_EQ(view.keep4By3, 0);
    }
}

TEST(SceneLayerFrameTest, LayersWithoutAreaAndMissingScenesGiveTheEmptyFrame) {
    game::SceneNodeTree tree = sceneTree(0.5f);
    struct Case {
        std::int32_t width, height;
        int scene;
    };
    ScenePasses passes;
    // Zero width, negative height and scene indices 1 and -1, with a tree whose only scene is 0,
    // all give the empty frame.
    for (const Case c : {Case{0, 150, 0}, Case{200, -1, 0}, Case{200, 150, 1}, Case{200, 150, -1}}) {
        const SceneLayerFrame frame =
            buildSceneLayerFrame(layerAt(0, 0, c.width, c.height), tree, c.scene, {}, 640, false, passes);
        EXPECT_TRUE(frame.batches.empty());
        // The empty frame still reports a near plane of 2 while far and fog distances stay zero.
        EXPECT_EQ(frame.nearPlane, 2.0f);
        EXPECT_EQ(frame.farPlane, 0.0f);
        EXPECT_EQ(frame.fogStart, 0.0f);
        EXPECT_EQ(frame.fogEnd, 0.0f);
    }
}

TEST(SceneLayerFrameTest, TheAmbientLevelIsTheFloorOfUnlitColours) {
    struct Case {
        float ambient;
        std::uint32_t grey;
    };
    // One storage for every case, as a renderer keeps it from frame to frame.
    ScenePasses passes;
    // Each case reads back the unlit grey: 0.5 gives 0x7F per channel, 2.0 is capped at 0xFF, and
    // both -1 and NaN fall to 0.
    for (const Case c : {Case{0.5f, 0x7F7F7F}, Case{2.0f, 0xFFFFFF}, Case{-1.0f, 0}, Case{NAN, 0}}) {
        game::SceneNodeTree tree = sceneTree(c.ambient);
        const SceneLayerFrame frame = buildSceneLayerFrame(layerAt(0, 0), tree, 0, pagesSource({0}), 640, false, passes);
        ASSERT_EQ(frame.batches.size(), 1u) << c.ambient;
        // Only the low 24 colour bits are compared, so the alpha byte does not matter here.
        for (const auto& v : frame.batches[0].vertices) EXPECT_EQ(v.colour & 0x00FFFFFFu, c.grey) << c.ambient;
        EXPECT_EQ(frame.nearPlane, 2.0f);
        EXPECT_EQ(frame.farPlane, 7874.0156f);
        EXPECT_EQ(frame.fogStart, 1968.5039f);
        EXPECT_EQ(frame.fogEnd, 7874.0156f);  // the far plane, not the view's fog end
    }
}

TEST(SceneLayerFrameTest, BatchesAreOffsetByTheLayersPositionAndCanBeWhite) {
    game::SceneNodeTree tree = sceneTree(0.0f);
    // Each frame is built in its own storage, so the two results are compared side by side.
    ScenePasses first, second;
    const SceneLayerFrame at0 = buildSceneLayerFrame(layerAt(0, 0), tree, 0, {}, 640, false, first);
    Ui2dSceneLayer moved = layerAt(100, 50);
    // With flags 1 the vertices come out white even though the ambient level is 0, which would
    // otherwise give black.
    moved.flags = 1;
    const SceneLayerFrame at100 = buildSceneLayerFrame(moved, tree, 0, {}, 640, false, second);
    ASSERT_EQ(at0.batches.size(), 1u);
    ASSERT_EQ(at100.batches.size(), 1u);
    ASSERT_EQ(at0.batches[0].vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(at100.batches[0].vertices[i].x - at0.batches[0].vertices[i].x, 100.0f);
        EXPECT_FLOAT_EQ(at100.batches[0].vertices[i].y - at0.batches[0].vertices[i].y, 50.0f);
        EXPECT_EQ(at0.batches[0].vertices[i].colour & 0x00FFFFFFu, 0u);
        EXPECT_EQ(at100.batches[0].vertices[i].colour & 0x00FFFFFFu, 0x00FFFFFFu);
    }
}

TEST(SceneLayerScissorTest, EdgesAreRoundedOutwardsAndClampedToTheTarget) {
    struct Case {
        std::int32_t x, y, width, height;
        LayerScissor expected;
    };
    const double scale = 1000.0 / 640.0;  // 1.5625 both ways for 1000 x 750 over 640 x 480
    // Worked with scale 1.5625: x 1 width 3 spans 1.5625 to 6.25, rounded out to 1 and 7, width 6.
    // The layer at 600,400 starts at 937.5, floored to 937; its right edge 1093.75 is clamped to
    // 1000, leaving width 63, and its bottom 781.25 is clamped to 750, leaving height 125. A layer
    // starting at 1093.75, a zero width and INT32_MAX values all give an empty rectangle.
    for (const Case c : {Case{1, 1, 3, 3, {1, 1, 6, 6}}, Case{-10, -10, 20, 20, {0, 0, 16, 16}},
                         Case{600, 400, 100, 100, {937, 625, 63, 125}}, Case{700, 0, 10, 10, {0, 0, 0, 0}},
                         Case{0, 0, 0, 10, {0, 0, 0, 0}}, Case{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {0, 0, 0, 0}}}) {
        const LayerScissor s = sceneLayerScissor(layerAt(c.x, c.y, c.width, c.height), scale, scale, 1000, 750);
        EXPECT_EQ(s.x, c.expected.x) << c.x;
        EXPECT_EQ(s.y, c.expected.y) << c.x;
        EXPECT_EQ(s.width, c.expected.width) << c.x;
        EXPECT_EQ(s.height, c.expected.height) << c.x;
    }
}

// Renderers made on demand (failing from `failFrom` on), entries that prepare unless listed
// as failing, and interface trees by scene id.
struct LayerHost {
    // Renderer ids made so far, each listed once however often it is asked for.
    std::vector<std::uint32_t> made;
    // Pairs of chain entry and renderer id, in the order entries were prepared successfully.
    std::vector<std::pair<int, std::uint32_t>> prepared;
    // Pairs of batch count and renderer id, one per uploaded interface frame.
    std::vector<std::pair<std::size_t, std::uint32_t>> uploads;
    // The chain entries a world layer is prepared for, in order.
    std::vector<int> chain{1, 0};
    std::vector<int> failing;
    // Renderer ids at or above this fail; 100 lies above any count the tests reach.
    std::uint32_t failFrom = 100;
    game::SceneNodeTree tree = sceneTree(0.5f);
    bool lastGreyscale = false;
    // With `keep`, renderer k's storage is kept[k], as the game's renderers keep theirs.
    bool keep = false;
    // A deque, so the pointers handed out by the passes hook stay valid when later renderers grow
    // it.
    std::deque<ScenePasses> kept;
    std::vector<std::uint32_t> storageAsked;
    std::vector<std::uint64_t> uploadedSums;

    // The hooks capture this, so the host must outlive every call made through them.
    SceneLayerHooks hooks() {
        SceneLayerHooks h;
        h.renderer = [this](std::uint32_t k) {
            if (k >= failFrom) return false;
            if (std::find(made.begin(), made.end(), k) == made.end()) made.push_back(k);
            return true;
        };
        h.chainEntries = [this] { return chain; };
        h.prepareEntry = [this](int entry, const SceneView& view, const DrawListSettings& settings, std::uint32_t k) {
            // Every entry is prepared without CPU fog and with a 640-pixel mirror width, which are
            // the interface width passed by prepare.
            EXPECT_EQ(settings.noCpuFog, 1);
            EXPECT_EQ(settings.mirrorWidth, 640.0f);
            EXPECT_EQ(view.width, 200);
            lastGreyscale = settings.greyscale != 0;
            if (std::find(failing.begin(), failing.end(), entry) != failing.end()) return false;
            prepared.emplace_back(entry, k);
            return true;
        };
        h.tree = [this](std::int32_t scene) { return scene == 5 ? &tree : nullptr; };
        h.upload = [this](const SceneLayerFrame& frame, std::uint32_t k) {
            uploads.emplace_back(frame.batches.size(), k);
            uploadedSums.push_back(testing::batchSum(frame.batches));
        };
        // Without keep the passes hook is left empty, and prepareSceneLayers gets no storage from
        // the host.
        if (keep) {
            h.passes = [this](std::uint32_t k) {
                storageAsked.push_back(k);
                while (kept.size() <= k) kept.emplace_back();
                return &kept[k];
            };
        }
        return h;
    }
};

std::vector<PreparedSceneLayer> prepare(LayerHost& host, const std::vector<const Ui2dSceneLayer*>& layers,
                                        bool greyscale = false) {
    // The interface space is 640 x 480 and the target 1280 x 960, so layer coordinates are doubled
    // in every scissor checked below.
    return prepareSceneLayers(layers, 640, 480, 1280, 960, greyscale, pagesSource({0}), host.hooks());
}

TEST(PrepareSceneLayersTest, AWorldLayerTakesOneRendererPerChainEntryThatPrepares) {
    Ui2dSceneLayer world = layerAt(10, 20);
    world.scene = 1;
    LayerHost host;
    // The null entry is skipped, and the world layer's segment is its index 1 in this list.
    auto layers = prepare(host, {nullptr, &world}, true);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layer, &world);
    EXPECT_EQ(layers[0].segment, 1u);
    // Renderers are handed out in order, 0 to chain entry 1 and 1 to chain entry 0.
    EXPECT_EQ(layers[0].renderers, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(host.prepared, (std::vector<std::pair<int, std::uint32_t>>{{1, 0}, {0, 1}}));
    EXPECT_TRUE(host.lastGreyscale);
    // 10,20 and 200 x 150 doubled by the 2x scale of prepare.
    EXPECT_EQ(layers[0].scissor.x, 20);
    EXPECT_EQ(layers[0].scissor.y, 40);
    EXPECT_EQ(layers[0].scissor.width, 400);
    EXPECT_EQ(layers[0].scissor.height, 300);

    // A failing entry gives its renderer back; at most two entries are prepared.
    LayerHost partly;
    // Entry 1 fails on renderer 0, which is then reused by the next entry 0; the third entry gets
    // renderer 1, and the list stops there.
    partly.chain = {1, 0, 0};
    partly.failing = {1};
    layers = prepare(partly, {&world});
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].renderers, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(partly.prepared, (std::vector<std::pair<int, std::uint32_t>>{{0, 0}, {0, 1}}));

    LayerHost none;
    // With both chain entries failing the world layer is left out of the result.
    none.failing = {0, 1};
    EXPECT_TRUE(prepare(none, {&world}).empty());
}

TEST(PrepareSceneLayersTest, InterfaceScenesUploadTheirFrameAndNeedATree) {
    Ui2dSceneLayer shown = layerAt(0, 0);
    Ui2dSceneLayer missing = layerAt(0, 0);
    missing.scene = 6;
    LayerHost host;
    // Scene 6 has no tree, so that layer takes no renderer; the two shown layers take renderers 0
    // and 1 and upload one batch each.
    const auto layers = prepare(host, {&missing, &shown, &shown});
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].renderers, std::vector<std::uint32_t>{0});
    EXPECT_EQ(layers[1].renderers, std::vector<std::uint32_t>{1});
    EXPECT_EQ(host.uploads, (std::vector<std::pair<std::size_t, std::uint32_t>>{{1, 0}, {1, 1}}));
}

TEST(PrepareSceneLayersTest, InterfaceScenesArePreparedInTheStorageOfTheirRenderer) {
    Ui2dSceneLayer shown = layerAt(0, 0);
    Ui2dSceneLayer moved = layerAt(100, 50);
    moved.flags = 1;
    LayerHost fresh, kept;
    kept.keep = true;
    // Three frames through reused storages must upload the same batch sums as three frames through
    // fresh ones.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(prepare(fresh, {&shown, &moved}).size(), 2u);
        EXPECT_EQ(prepare(kept, {&shown, &moved}).size(), 2u);
    }
    EXPECT_EQ(kept.uploadedSums, fresh.uploadedSums);
    // The two layers differ in position and colour, so their sums differ as well.
    EXPECT_NE(kept.uploadedSums[0], kept.uploadedSums[1]);
    EXPECT_EQ(kept.storageAsked, (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 1}));
    ASSERT_EQ(kept.kept.size(), 2u);
    for (const ScenePasses& passes : kept.kept) EXPECT_EQ(passes.list.triangles.size(), 1u);

    // A layer left without a renderer asks for no storage, and uploads nothing.
    kept.failFrom = 1;
    kept.storageAsked.clear();
    kept.uploads.clear();
    EXPECT_EQ(prepare(kept, {&shown, &moved}).size(), 1u);
    EXPECT_EQ(kept.storageAsked, std::vector<std::uint32_t>{0});
    EXPECT_EQ(kept.uploads.size(), 1u);
}

TEST(PrepareSceneLayersTest, AtMost32RenderersAndNoneWhenTheyCannotBeMade) {
    Ui2dSceneLayer shown = layerAt(0, 0);
    std::vector<const Ui2dSceneLayer*> many(40, &shown);
    LayerHost host;
    // Forty layers are capped at 32, and no renderer is made beyond that.
    EXPECT_EQ(prepare(host, many).size(), 32u);
    EXPECT_EQ(host.made.size(), 32u);

    LayerHost failing;
    failing.failFrom = 3;
    // With renderers failing from id 3 on, only three layers are prepared.
    EXPECT_EQ(prepare(failing, many).size(), 3u);

    // A layer outside the target keeps its renderer but is not listed.
    Ui2dSceneLayer outside = layerAt(700, 0);
    LayerHost offscreen;
    EXPECT_TRUE(prepare(offscreen, {&outside}).empty());
    EXPECT_EQ(offscreen.uploads.size(), 1u);
}

TEST(PrepareSceneLayersTest, AnEmptyInterfaceSpaceCountsAsOnePixel) {
    Ui2dSceneLayer shown = layerAt(0, 0, 1, 1);
    LayerHost host;
    // A 0 x 0 interface is treated as 1 x 1, so the scale becomes 100 and a one-pixel layer covers
    // the whole 100-pixel target.
    const auto layers = prepareSceneLayers({&shown}, 0, 0, 100, 100, false, {}, host.hooks());
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].scissor.width, 100);
}

}  // namespace
}  // namespace velmora::render
