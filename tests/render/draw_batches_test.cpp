/*
 * Tests how buildDrawBatches and DrawBatchBuilder turn a SceneRasterList's bucketed triangles into
 * DrawBatch vertex arrays. The Batches fixture files triangles straight into the list's buckets by
 * key and builds with an editable DrawListSettings. That lets single rules be checked vertex by
 * vertex: batch order, fade alpha, colour modes, mirroring, CPU fog, light-set copying and
 * environment coordinates. LitScene instead builds a whole model that submitScene feeds into the
 * list, and its tests compare batchSum hashes against pinned values, and between a list and
 * builder reused across passes and ones made fresh each pass.
 */
#include "render/draw_batches.h"

#include <gtest/gtest.h>

#include <span>

#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::plainSettings;
using testing::plainView;

// plainView: fog from 1000 to 3000, far 4000.
struct Batches {
    // The list is built from this view, so `view` must stay declared before `list`: members
    // initialise in declaration order.
    SceneView view = plainView();
    SceneRasterList list{view, plainSettings()};
    // Default-constructed; tests switch greyscale, white, mirror, fog and offsets on it between
    // builds, and build() reads it afresh each time.
    DrawListSettings settings;

    // Files a triangle whose three corners share depth, colour and light set.
    int add(std::uint32_t key, float depth = 100.0f, std::uint32_t colour = 0x00112233, std::int32_t alpha = 255,
            std::int32_t lightSet = -1) {
        // Each corner gets its own new vertex, so its index is the list's vertex count just before
        // the push; 1/depth is stored alongside, so depth 100 carries 0.01.
        QueuedTriangle t;
        for (auto& index : t.vertices) {
            index = static_cast<std::uint32_t>(list.vertices.size());
            QueuedVertex& c = list.vertices.emplace_back();
            c.depth = depth;
            c.inverseDepth = 1.0f / depth;
            c.colour = colour;
            c.lightSet = lightSet;
            c.baseColour = 0xFF445566;
            c.normalZ = -1.0f;
        }
        // Only the first corner gets a screen x, 10; the mirror test reads it back as 640 − 10 =
        // 630.
        list.vertices[t.vertices[0]].screenX = 10.0f;
        t.alpha = alpha;
        // The key is both the triangle's flags and, through its low 14 bits (mask 0x3FFF), its
        // bucket index.
        t.flags = key;
        // Pushing onto the bucket's head makes each bucket a newest-first chain: after keys 5, 3,
        // 5, bucket 5's head is triangle 2, whose next is triangle 0.
        t.next = list.bucketHeads[key & 0x3FFF];
        list.bucketHeads[key & 0x3FFF] = static_cast<std::int32_t>(list.triangles.size());
        list.triangles.push_back(t);
        // The returned triangle index lets tests reach its vertices or relink it.
        return static_cast<int>(list.triangles.size()) - 1;
    }

    std::vector<DrawBatch> build() const { return buildDrawBatches(list, view, settings); }
};

// Batches come out in ascending key order (3 before 5), one per non-empty bucket, each holding
// three vertices per triangle in chain order.
TEST(DrawBatchesTest, OneBatchPerUsedBucketInKeyOrderNewestFirst) {
    Batches b;
    EXPECT_TRUE(b.build().empty());
    b.add(5, 100, 0x1);
    b.add(3, 100, 0x2);
    b.add(5, 100, 0x3);
    const auto batches = b.build();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].flags, 3u);
    EXPECT_EQ(batches[1].flags, 5u);
    ASSERT_EQ(batches[1].vertices.size(), 6u);
    // The top byte is masked off because it carries the alpha, not the filed colour.
    EXPECT_EQ(batches[1].vertices[0].colour & 0xFFFFFF, 0x3u);
    EXPECT_EQ(batches[1].vertices[3].colour & 0xFFFFFF, 0x1u);
}

// The alpha lands in the top byte of each vertex colour; for plain keys the expected values match
// alpha × (4000 − depth) / 1000, floored at 0 and truncated, so depth 3500 gives 255 × 0.5 =
// 127.5, read as 127.
TEST(DrawBatchesTest, AlphaFadesFromFogEndToFar) {
    const struct {
        std::uint32_t key;
        float depth;
        std::int32_t alpha;
        std::uint32_t expected;
    } cases[] = {
        {0, 3000, 255, 255}, {0, 4000, 255, 0}, {0, 3500, 255, 127}, {0, 3000, 100, 100},
        {0, 5000, 255, 0},        // past far: a negative fade counts as 0
        {0x800, 6000, 255, 255},  // half the depth: the fade of 3000
        {0x80, 4000, 255, 255},   // near geometry never fades
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps each list to one triangle and so one batch.
        Batches b;
        b.add(c.key, c.depth, 0x00000000, c.alpha);
        const auto batches = b.build();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].vertices[0].colour >> 24, c.expected) << c.key << " " << c.depth;
    }
}

// One setting is switched at a time and the same list rebuilt, so each expectation sees only that
// mode; key 0x80 at depth 100 keeps the top byte at 0xFF.
TEST(DrawBatchesTest, ColoursGreyscaleWhiteAndMirror) {
    Batches b;
    b.add(0x80, 100, 0x00FF0000);
    b.settings.greyscale = 1;
    EXPECT_EQ(b.build()[0].vertices[0].colour, 0xFF4C4C4Cu);  // 299 * 255 / 1000 = 76
    b.settings.greyscale = 0;
    b.settings.white = 1;
    EXPECT_EQ(b.build()[0].vertices[0].colour, 0xFFFFFFFFu);
    b.settings.white = 0;
    b.settings.mirror = 1;
    b.settings.mirrorWidth = 640.0f;
    b.settings.offsetY = 5.0f;
    // Mirroring leaves depth alone: inverseDepth and inverseDepth2 stay 1/100 and depth stays 100,
    // while x flips about mirrorWidth and y takes offsetY.
    const auto v = b.build()[0].vertices[0];
    EXPECT_EQ(v.x, 630.0f);
    EXPECT_EQ(v.y, 5.0f);
    EXPECT_EQ(v.inverseDepth, 0.01f);
    EXPECT_EQ(v.inverseDepth2, 0.01f);
    EXPECT_EQ(v.depth, 100.0f);
}

// fogColour is red 255 in the third byte, so the expected word holds 255 × f / 256 there: 255 ×
// 128 / 256 = 127.5, giving 0x7F. Depth 500 lies before fogStart and gets none; keys 0x2000 and
// 0x80, and noCpuFog, give none at depth 2500.
TEST(DrawBatchesTest, CpuFogRunsFromFogStartToFar) {
    // fogScale = 256 / 3000; depth 2500 gives f = 128.
    const struct {
        std::uint32_t key;
        float depth;
        std::uint8_t noCpuFog;
        std::uint8_t greyscale;
        std::uint32_t expected;
    } cases[] = {
        {0, 2500, 0, 0, 0x007F0000},
        {0, 500, 0, 0, 0},
        {0, 9000, 0, 0, 0x00FF0000},  // at most 256
        {0x2000, 2500, 0, 0, 0},
        {0x80, 2500, 0, 0, 0},
        {0, 2500, 1, 0, 0},
        {0, 2500, 0, 1, 0x00262626},  // grey 76 scaled by 128 / 256
    };
    for (const auto& c : cases) {
        Batches b;
        b.settings.fogColour = {255, 0, 0};
        b.settings.noCpuFog = c.noCpuFog;
        b.settings.greyscale = c.greyscale;
        b.add(c.key, c.depth);
        EXPECT_EQ(b.build()[0].vertices[0].fogColour, c.expected) << std::hex << c.key << " " << c.depth;
    }
}

// Three list lights with intensities 0, 1, 2; set 0 names light 0 alone and set 1 names lights 1
// and 2, as the firstLight and lightCount checks show.
TEST(DrawBatchesTest, LightSetsAreCopiedOncePerBatch) {
    Batches b;
    ViewLight light;
    for (int i = 0; i < 3; ++i) {
        light.intensity = static_cast<float>(i);
        b.list.lights.push_back(light);
    }
    b.list.lightSets = {{0, 1}, {1, 2}};
    b.add(1, 100, 0, 255, 1);
    b.add(1, 100, 0, 255, 1);
    b.add(1, 100, 0, 255, 0);
    b.add(2, 100, 0, 255, 1);
    b.add(2, 100, 0, 255, 7);  // not a light set: no lighting words
    const auto batches = b.build();
    ASSERT_EQ(batches.size(), 2u);
    // The first batch holds set 0 once (one light) and set 1 once (two lights), not one copy per
    // triangle.
    ASSERT_EQ(batches[0].lights.size(), 3u);
    // Newest first: set 0 first, then set 1 once for both of its triangles.
    EXPECT_EQ(batches[0].vertices[0].firstLight, 0u);
    EXPECT_EQ(batches[0].vertices[0].lightCount, 1u);
    EXPECT_EQ(batches[0].vertices[3].firstLight, 1u);
    EXPECT_EQ(batches[0].vertices[3].lightCount, 2u);
    EXPECT_EQ(batches[0].vertices[6].firstLight, 1u);
    EXPECT_EQ(batches[0].lights[1].intensity, 1.0f);
    // baseColour comes through with its top byte cleared: 0xFF445566 becomes 0x00445566.
    EXPECT_EQ(batches[0].vertices[3].baseColour, 0x00445566u);
    EXPECT_EQ(batches[0].vertices[3].normalZ, -1.0f);
    ASSERT_EQ(batches[1].lights.size(), 2u);  // copied again for the other batch
    const DrawBatchVertex& none = batches[1].vertices[0];
    EXPECT_EQ(none.lightCount, 0u);
    EXPECT_EQ(none.baseColour, 0u);
    EXPECT_EQ(none.normalZ, 0.0f);
    // Light indices restart per batch: set 1 begins at 0 in the second batch because its lights
    // are copied again there.
    EXPECT_EQ(batches[1].vertices[3].firstLight, 0u);
}

// Both triangles get envU 0.75, but only the one still keyed 0x40 keeps it; the other is moved to
// bucket 1 so that a second batch exists to show the zero.
TEST(DrawBatchesTest, EnvironmentCoordinatesOnlyForEnvironmentBatches) {
    Batches b;
    const int id = b.add(0x40);
    b.list.vertices[b.list.triangles[static_cast<std::size_t>(id)].vertices[0]].envU = 0.75f;
    b.add(0x41);
    b.list.vertices[b.list.triangles.back().vertices[0]].envU = 0.75f;
    b.list.triangles.back().flags = 0x1;
    // Writes −1 to empty bucket 0x41 and makes the moved triangle bucket 1's only entry; its next
    // still holds the empty value bucket 0x41's head had before it was added.
    b.list.bucketHeads[0x41] = -1;
    b.list.bucketHeads[0x1] = id + 1;
    const auto batches = b.build();
    ASSERT_EQ(batches.size(), 2u);
    // Key 1 sorts before 0x40, so batch 0 is the moved triangle.
    EXPECT_EQ(batches[0].vertices[0].envU, 0.0f);
    EXPECT_EQ(batches[1].vertices[0].envU, 0.75f);
}

}  // namespace
}  // namespace velmora::render

namespace velmora::render {
namespace {

using testing::batchSum;

// A lit scene for whole passes of submission and batching: six objects of three grid nodes
// each, under four lights with fading, one node two-sided and mirrored, objects spread from
// the near plane (one crosses it and is clipped) past the fog's end. The last light's box
// starts at y = `lastBoxFloor`.
struct LitScene {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    SceneView view = plainView();
    PipelineSettings settings = plainSettings();
    LightFade fade;
    // The same three texture pages are handed out whatever the model. The source captures `this`,
    // which is why copying is deleted: a copy's source would still read this object's pages.
    std::vector<std::uint16_t> pages{1, 2, 3};
    SceneRasterList::MaterialSource source = [this](const formats::ThreeDoModel&) {
        return SceneRasterList::ModelMaterials{pages.data(), pages.size(), nullptr};
    };

    // Objects sit at x −60, 0, 60 and y −25 (objects 0–2) or 25 (objects 3–5); their z runs 1,
    // 400, 1100, 1800, 2500, 3200.
    explicit LitScene(float lastBoxFloor = -5000.0f) {
        std::vector<testing::NodeGeometry> nodes;
        for (int object = 0; object < 6; ++object) {
            // Index of this object's first part, the parent of its other two parts.
            const auto root = static_cast<std::int32_t>(nodes.size());
            for (int part = 0; part < 3; ++part) {
                testing::NodeGeometry n;
                n.name = "N";
                n.parent = part == 0 ? -1 : root;
                // Object 0 straddles the near plane; object 5 lies past the fog's end.
                n.position = {static_cast<float>((object % 3) * 60 - 60), static_cast<float>((object / 3) * 50 - 25),
                              object == 0 ? 1.0f : static_cast<float>(object * 700 - 300)};
                n.offset = {static_cast<float>(part * 3), 0.0f, static_cast<float>(part)};
                n.radius = 60.0f;
                n.flags = part == 2 ? 0x08000000u : 0u;
                // A 5 × 5 grid of corners from −12 to 12 in steps of 6, with z in {0, 2, 4} and
                // colour and normal x varying by column.
                for (int y = 0; y <= 4; ++y)
                    for (int x = 0; x <= 4; ++x)
                        n.vertices.push_back(testing::vtx(static_cast<float>(x * 6 - 12), static_cast<float>(y * 6 - 12),
                                                          static_cast<float>((x + y) % 3) * 2.0f,
                                                          0x00406080u + static_cast<std::uint32_t>(x * 0x10203 + y),
                                                          {0.1f * static_cast<float>(x - 2), 0.3f, -0.9f}));
                // Each of the 4 × 4 cells starts at corner a = y × 5 + x; cells with even x + y
                // become one quad, the rest two triangles, giving each node 8 quads and 16
                // triangles.
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        const auto a = static_cast<std::uint16_t>(y * 5 + x);
                        const auto material = static_cast<std::uint32_t>((x + y + object) % 5);
                        if ((x + y) % 2 == 0) {
                            n.quads.push_back(testing::quad(a, a + 5, a + 6, a + 1, material));
                        } else {
                            n.triangles.push_back(testing::tri(a, a + 5, a + 1, material));
                            n.triangles.push_back(testing::tri(a + 1, a + 5, a + 6, material));
                        }
                    }
                }
                nodes.push_back(std::move(n));
            }
        }
        std::vector<formats::Light> lights;
        // Four point lights at x −90, −30, 30, 90; each box spans ±5000 except that light 3's
        // floor is lastBoxFloor.
        for (int i = 0; i < 4; ++i) {
            formats::Light light = testing::pointLight({static_cast<float>(i * 60 - 90), 80.0f, 500.0f},
                                                       {0.0f, -0.6f, 0.8f}, 0.5f, 2500.0f, 400.0f);
            light.points[1] = {-5000.0f, i == 3 ? lastBoxFloor : -5000.0f, -5000.0f};
            light.points[2] = {5000.0f, 5000.0f, 5000.0f};
            light.colour = {static_cast<std::uint8_t>(60 * i), 200, static_cast<std::uint8_t>(255 - 50 * i)};
            lights.push_back(light);
        }
        model = testing::buildModel(nodes, std::move(lights));
        tree = game::SceneNodeTree(model);
        // Roots are every third node: i = 0, 6, 12 (objects 0, 2, 4) get objectLighting, and i =
        // 3, 9, 15 do not.
        for (std::size_t i = 0; i < tree.nodes.size(); i += 3) tree.nodes[i].objectLighting = i % 2 == 0;

        view.fieldOfView = 80.0f;
        view.fogStart = 1000.0f;
        view.fogEnd = 2500.0f;
        view.farPlane = 4000.0f;
        settings.vertexLighting = 1;
        settings.enhancedLighting = 1;
        settings.baseColour = 0xFF202020u;
        // `fade` is a member, so this pointer is a second reason copying is deleted.
        settings.lightFade = &fade;
    }
    LitScene(const LitScene&) = delete;
    LitScene& operator=(const LitScene&) = delete;
};

TEST(DrawBatchesTest, ALitSceneBatchesToPinnedBytes) {
    LitScene scene;
    DrawListSettings plain;
    plain.fogColour = {40, 50, 60};
    DrawListSettings mirroredGrey = plain;
    mirroredGrey.mirror = 1;
    mirroredGrey.mirrorWidth = 640.0f;
    mirroredGrey.offsetX = 3.0f;
    mirroredGrey.offsetY = -2.0f;
    mirroredGrey.greyscale = 1;
    DrawListSettings whiteGpuFog = plain;
    whiteGpuFog.white = 1;
    whiteGpuFog.noCpuFog = 1;
    const struct {
        const char* name;
        DrawListSettings draw;
        std::uint64_t sum;
    } cases[] = {
        {"plain", plain, 0x8fd78b75cf50922eull},
        {"mirrored grey", mirroredGrey, 0xd3c9fb645f4cb4eeull},
        {"white, fogged on the GPU", whiteGpuFog, 0x8463cc785608e216ull},
    };
    // The same passes through one list and one builder kept from pass to pass give the
    // same bytes.
    SceneRasterList kept(scene.view, scene.settings);
    DrawBatchBuilder builder;
    for (const auto& c : cases) {
        // Two frames, so that the light fade blends.
        std::vector<DrawBatch> batches;
        // scene.fade persists across both frames and across cases, so each second frame blends
        // from the state the first left behind.
        for (const std::uint32_t now : {1000u, 1100u}) {
            scene.settings.fadeTime = now;
            SceneRasterList list(scene.view, scene.settings);
            list.submitScene(scene.tree, 0, scene.source, -1);
            // Object 0 must actually be clipped, or the pinned sums would not cover clipping.
            ASSERT_GT(list.stats.trianglesClipped, 0u) << c.name;
            batches = buildDrawBatches(list, scene.view, c.draw);
        }
        ASSERT_GT(batches.size(), 3u) << c.name;
        EXPECT_EQ(batchSum(batches), c.sum) << c.name << std::hex << " sum 0x" << batchSum(batches);

        // Runs at the fadeTime of 1100 the inner loop left, after the fresh frames have already
        // advanced scene.fade; its sum must still match the second fresh frame.
        kept.restart(scene.view, scene.settings);
        kept.submitScene(scene.tree, 0, scene.source, -1);
        EXPECT_EQ(batchSum(builder.build(kept, scene.view, c.draw)), c.sum) << c.name;
    }
    // take() hands over the batches of the last build, which was the white GPU-fog case.
    EXPECT_EQ(batchSum(builder.take()), cases[2].sum);
}

// A light fading in and out, frame after frame, through a list and a builder kept from
// frame to frame, with a mirror pass before each main pass as a world entry makes them:
// each pass gives the bytes of a new list and new batches fed the same frames (the fade's
// weights were restarted, blended and stood still in between).
TEST(DrawBatchesTest, FramesOfALightFadeThroughKeptStorageEqualNewListsAndBatches) {
    // The last light's box starts at y = 80: the row of objects at y = 25 (radius 60)
    // reaches it, and leaves it when it steps 10 down.
    LitScene keptScene(80.0f), freshScene(80.0f);
    // Upper-row roots are those with y above 0; both 15 and 25 stay positive, so the same three
    // roots are picked every frame.
    const auto stepRow = [](LitScene& scene, bool out) {
        for (std::size_t i = 0; i < scene.tree.nodes.size(); i += 3)
            if (scene.tree.nodes[i].worldPosition[1] > 0.0f) scene.tree.nodes[i].worldPosition[1] = out ? 15.0f : 25.0f;
    };
    DrawListSettings main;
    main.fogColour = {40, 50, 60};
    DrawListSettings mirror = main;
    mirror.mirror = 1;
    mirror.mirrorWidth = 640.0f;
    // Starts from a default view and settings; every pass calls restart with the scene's own
    // before submitting.
    SceneRasterList kept(SceneView{}, PipelineSettings{});
    DrawBatchBuilder builder;
    bool fading = false;
    for (int frame = 0; frame < 40; ++frame) {
        // Out for 4 frames, in for 6, out for 12 (the light fades to nothing), in again.
        const bool out = frame < 4 || (frame >= 10 && frame < 22);
        stepRow(keptScene, out);
        stepRow(freshScene, out);
        // Both scenes see identical times 33 ms apart (frame 39 is at 2287), and their fades are
        // separate objects fed the same frames.
        keptScene.settings.fadeTime = freshScene.settings.fadeTime = 1000u + 33u * static_cast<std::uint32_t>(frame);
        // The mirror pass comes first, then the main pass, both at the same fadeTime.
        for (const DrawListSettings* draw : {&mirror, &main}) {
            kept.restart(keptScene.view, keptScene.settings);
            kept.submitScene(keptScene.tree, 0, keptScene.source, -1);
            const std::uint64_t keptSum = batchSum(builder.build(kept, keptScene.view, *draw));
            SceneRasterList fresh(freshScene.view, freshScene.settings);
            fresh.submitScene(freshScene.tree, 0, freshScene.source, -1);
            EXPECT_EQ(keptSum, batchSum(buildDrawBatches(fresh, freshScene.view, *draw))) << "frame " << frame;
            EXPECT_EQ(kept.stats.lightPasses, fresh.stats.lightPasses) << "frame " << frame;
            EXPECT_EQ(kept.lights.size(), fresh.lights.size()) << "frame " << frame;
        }
        // Records whether any raw weight of the kept fade sat strictly between 0 and 1 after some
        // frame, so the run is known to have compared mid-fade states.
        for (const auto& [key, entry] : keptScene.fade.objects)
            for (const float w : entry.raw) fading = fading || (w > 0.0f && w < 1.0f);
    }
    EXPECT_TRUE(fading);
}

}  // namespace
}  // namespace velmora::render
