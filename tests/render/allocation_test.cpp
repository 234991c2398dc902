// Per-frame work of the 2D list, the screen effects, a 3D pass kept from frame to frame and
// a world entry's frame with its upload allocates nothing once warm.

#include <gtest/gtest.h>

#include "render/draw_batches.h"
#include "render/scene_raster_list.h"
#include "render/screen_fade_noise.h"
#include "render/screen_noise.h"
#include "render/ui2d_list.h"
#include "render/v3de_renderer.h"
#include "render/vertex_lighting.h"
#include "render/world_entry_frame.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/world_fixture.h"
#include "tests/render/screen_random.h"
#include "tests/support/counting_allocator.h"

namespace velmora::render {
namespace {

using testkit::gAllocations;

// Refills the list with the same content on every call: one unlayered line, 1000 lines spread over
// 16 layers, 100 quads, a blit, two noise rectangles and a scene layer. Identical counts from
// frame to frame mean that, once warm, no container should need to grow.
void fillFrame(Ui2dList& list, const std::shared_ptr<const ShiftEffect>& shift) {
    list.clear();
    list.shift = shift;
    list.unlayered.push_back(Ui2dLine{0, 0, 0, 5, 5, 0, 8});
    for (int i = 0; i < 1000; ++i) list.queueLine(Ui2dLine{i - 20, i, 0xFF000000, i + 20, i, 0xFFFFFFFF, 0}, i % 16);
    for (int i = 0; i < 100; ++i) list.queueQuad(Ui2dQuad{-5, 0, 0, 970, 0, 0, 970, 9, 0, -5, 9, 0, 0}, 3);
    list.queueBlit(Ui2dBlit{{0, 0, 128, 32}, {-64, 0, 64, 32}, 1}, 2);
    list.queueNoise({10, 10, 40, 30}, 5);
    list.queueNoise({100, 50, 20, 20}, 4);
    // The anchor is switched only around the scene layer and set back to centred before
    // placeInFrame runs.
    list.anchor = Ui2dList::kRightAligned;
    Ui2dSceneLayer layer;
    layer.scene = 2;
    list.queueSceneLayer(layer, 7);
    list.anchor = Ui2dList::kCentred;
    list.placeInFrame(160, 960);
}

TEST(RenderAllocationTest, AFrameOfTheListAndItsEffectsAllocatesNothingOnceWarm) {
    Ui2dList list;
    ScreenNoise noise;
    noise.bandsOn = 1;
    noise.burst = 8;
    ScreenFadeNoise fade;
    testing::ScreenLcg lcg;
    // Built once outside the frame loop: a std::function may allocate when it is constructed,
    // which would spoil the count.
    const std::function<int(unsigned)> random = [&](unsigned site) { return lcg(site); };
    std::shared_ptr<const ShiftEffect> sessionShift;
    std::vector<Ui2dList::NodeRef> drawn;
    std::vector<Ui2dRect> rects;
    fade.start(0);

    // One frame: the fade yields the shift effect for time now, the list is refilled, each queued
    // noise rectangle is rendered through ScreenNoise, and then the draw order and the noise
    // rectangles are read out into the kept vectors.
    const auto frame = [&](unsigned now) {
        sessionShift = fade.apply(now, 320, 240, random);
        fillFrame(list, sessionShift);
        list.generateNoise(
            [&](const Ui2dRect& r) { return noise.render(r.left, r.top, r.right, r.bottom, 320, 240, random); });
        list.ordered(drawn);
        list.noiseRects(rects);
    };
    // Warm-up: one whole fade, then the same frames again.
    for (unsigned now = 0; now < 2001; now += 33) frame(now);
    // Restarts the fade, so the measured pass replays exactly the frame times the warm-up already
    // went through.
    fade.start(0);
    // gAllocations counts heap allocations, so an unchanged value means the measured frames
    // allocated nothing.
    const std::size_t before = gAllocations.load();
    for (unsigned now = 0; now < 2001; now += 33) frame(now);
    EXPECT_EQ(gAllocations.load(), before);
    EXPECT_FALSE(drawn.empty());
    // fillFrame queues exactly two noise rectangles per frame.
    EXPECT_EQ(rects.size(), 2u);
    // The fade still returns a shift effect at time 1980, so the last frame ran with one set.
    EXPECT_TRUE(list.shift);
}

TEST(RenderAllocationTest, EffectsStillHeldElsewhereAreNeverRefilled) {
    ScreenNoise noise;
    noise.bandsOn = 1;
    testing::ScreenLcg lcg;
    const std::function<int(unsigned)> random = [&](unsigned site) { return lcg(site); };
    // kept stays held outside ScreenNoise for the whole test. Later renders must neither hand it
    // out again nor rewrite its entries.
    const auto kept = noise.render(0, 0, 30, 20, 64, 48, random);
    const auto entries = kept->entries.size();
    // -1 stands for the case of no entries; the pixel is then compared only if there was one.
    const auto firstPixel = entries ? kept->entries[0].pixel : -1;
    for (int i = 0; i < 5; ++i) {
        const auto other = noise.render(0, 0, 2, 2, 64, 48, random);
        EXPECT_NE(other.get(), kept.get());
    }
    EXPECT_EQ(kept->entries.size(), entries);
    if (entries) {
        EXPECT_EQ(kept->entries[0].pixel, firstPixel);
    }

    ScreenNoise copy = noise;  // copies share pooled effects and so refill none of them
    const auto fromCopy = copy.render(0, 0, 2, 2, 64, 48, random);
    EXPECT_NE(fromCopy.get(), kept.get());
}

TEST(RenderAllocationTest, APassInAKeptListAndBuilderAllocatesNothingOnceWarm) {
    // Three objects of a root and a child, two of them lit with per-pixel data by two
    // lights; the second light's box starts at y = 40, which the middle object at y = 0
    // (radius 50) reaches and leaves at y = -20, so that its light fades in and out.
    std::vector<testing::NodeGeometry> nodes;
    for (int object = 0; object < 3; ++object) {
        const auto root = static_cast<std::int32_t>(nodes.size());
        for (int part = 0; part < 2; ++part) {
            testing::NodeGeometry n = testing::frontTriangleNode("N", {static_cast<float>(object * 40 - 40), 0, 300});
            // Part 0 is each object's root; part 1 is its child, hung from that root at the node
            // index it was pushed at.
            n.parent = part == 0 ? -1 : root;
            n.offset = {0, static_cast<float>(part * 15), 0};
            n.radius = 50.0f;
            nodes.push_back(std::move(n));
        }
    }
    std::vector<formats::Light> lights;
    for (int i = 0; i < 2; ++i) {
        formats::Light light = testing::pointLight({0, 60, 300}, {0, 0, 1}, 0.5f, 2000.0f, 500.0f);
        // The first light's box starts at y = -5000, so it covers everything; only the second
        // light's box starts at 40.
        light.points[1] = {-5000.0f, i == 1 ? 40.0f : -5000.0f, -5000.0f};
        light.points[2] = {5000.0f, 5000.0f, 5000.0f};
        lights.push_back(light);
    }
    const auto model = testing::buildModel(nodes, std::move(lights));
    game::SceneNodeTree tree(model);
    // Nodes 0 and 2 are the roots of the first two objects, so those two use per-object lighting.
    tree.nodes[0].objectLighting = true;
    tree.nodes[2].objectLighting = true;
    LightFade fade;
    PipelineSettings settings = testing::plainSettings();
    settings.vertexLighting = 1;
    settings.enhancedLighting = 1;
    settings.lightFade = &fade;
    const SceneView view = testing::plainView();
    const auto source = testing::pagesSource({1, 2});
    DrawListSettings draw;

    SceneRasterList list(view, settings);
    DrawBatchBuilder builder;
    std::size_t batches = 0;
    const auto frame = [&](std::uint32_t n) {
        // The middle object's root alternates between y = 0 and y = -20 every six frames: frames 0
        // to 5 at 0, frames 6 to 11 at -20.
        tree.nodes[2].worldPosition[1] = (n / 6) % 2 == 0 ? 0.0f : -20.0f;
        settings.fadeTime = 1000 + 33 * n;
        // restart reuses the list's storage with the new settings instead of building a new list.
        list.restart(view, settings);
        list.submitScene(tree, 0, source, -1);
        batches = builder.build(list, view, draw).size();
    };
    // Warm-up: a whole fade in and out.
    std::uint32_t n = 0;
    // Forty frames span more than three six-frame flips, so the warm-up sees the light fade both
    // in and out.
    for (; n < 40; ++n) frame(n);
    const std::size_t before = gAllocations.load();
    for (; n < 80; ++n) frame(n);
    EXPECT_EQ(gAllocations.load(), before);
    EXPECT_GT(batches, 0u);
    EXPECT_FALSE(list.lightSets.empty());
}

// The game's frame path for one world entry, as a renderer prepares it frame after frame in
// its kept storage: the sky, a lit decor seen in a mirror whose higher walls step in and out
// of a light's box (so that the light keeps fading), a character with its shadow, and the
// upload's geometry.
TEST(RenderAllocationTest, AWorldEntryFrameAndItsUploadAllocateNothingOnceWarm) {
    testing::CharacterWorld w;
    std::vector<testing::NodeGeometry> nodes{testing::frontTriangleNode("Mur", {0, 0, 200}, 0x20000000),
                                             testing::frontTriangleNode("Miroir", {0, 0, 500})};
    // Six nodes in a row at y = 30. They become nodes 2 to 7, the ones the frame moves up and
    // down.
    for (int i = 0; i < 6; ++i)
        nodes.push_back(testing::frontTriangleNode("Haut", {static_cast<float>(i * 25 - 100), 30, 250}));
    std::vector<formats::Light> lights;
    // One light whose box covers the whole scene, and one whose box starts at y = 20.
    for (const float floor : {-5000.0f, 20.0f}) {
        formats::Light light = testing::pointLight({0, 60, 100}, {0, -0.6f, 0.8f}, 0.8f, 2000.0f, 500.0f);
        light.points[1] = {-5000.0f, floor, -5000.0f};
        light.points[2] = {5000.0f, 5000.0f, 5000.0f};
        lights.push_back(light);
    }
    const auto decor = testing::buildModel(nodes, std::move(lights));
    // Node 1 is the mirror node, and its triangle's normal is turned toward -z.
    decor->nodes[1].drawFlags = 0x1;
    decor->triangles[1].normal = {0, 0, -1};
    // The serial 77 also appears as the last value of the graph's mirror setting below.
    decor->serial = 77;
    game::SceneGraph::Entry& entry = w.graph.entries[0];
    entry.tree = game::SceneNodeTree(decor);
    for (game::SceneNode& node : entry.tree.nodes) node.objectLighting = true;
    // The entry is marked in use with area 7, and 7 is in the active chain.
    entry.state = game::SceneGraph::kEntryInUse;
    entry.areaId = 7;
    w.graph.activeChain = {7};
    w.graph.mirror = {0, 1, 77};
    w.graph.sky.tree = game::SceneNodeTree(testing::buildModel({testing::frontTriangleNode("Ciel", {0, 0, 1000})}));
    // Places a character in slot 3, entry 0.
    w.place(3, 0, {30, 0, 300});
    std::array<game::InsertedPolygons, 2> shadows;
    shadows[0].points = {{-10, -10, 100}, {-10, 10, 100}, {10, -10, 100}};
    game::InsertedPolygon polygon;
    polygon.corners = {0, 1, 2};
    polygon.opacity = 0.5f;
    polygon.flags = 0x8000;
    // Shadow set 0 holds one triangle of three points at z = 100 with opacity 0.5.
    shadows[0].polygons = {polygon};

    LightFade fade;
    WorldEntrySource source;
    source.graph = &w.graph;
    source.characters = &w.characters;
    source.characterShadows = &shadows;
    source.enhancedLighting = true;
    source.smoothLightTransitions = true;
    source.lightFade = &fade;
    const formats::Area area;
    DrawListSettings settings;
    settings.noCpuFog = 1;
    settings.mirrorWidth = 640.0f;
    const auto materials = testing::pagesSource({1, 2, 3});
    ScenePasses passes;
    debug::V3deGeometry geometry;
    std::size_t mirrorBatches = 0, batches = 0;
    const auto frame = [&](std::uint32_t n) {
        // Moves nodes 2 onward, the six raised walls: frames with n % 11 below 5 sit at -40, the
        // other six at 30, so the walls keep entering and leaving the second light's box.
        for (std::size_t i = 2; i < entry.tree.nodes.size(); ++i)
            entry.tree.nodes[i].worldPosition[1] = n % 11 < 5 ? -40.0f : 30.0f;
        source.elapsedTime = 1000 + 33 * n;
        const WorldEntryFrame built =
            buildWorldEntryFrame(source, 0, area, testing::plainView(), settings, EnvironmentAnimation{}, materials, passes);
        debug::buildV3deGeometry(built.batches, debug::V3deRenderer::Frame{}, geometry);
        mirrorBatches = built.mirrorBatches;
        batches = built.batches.size();
    };
    // Warm-up: the light fades out and in twice.
    std::uint32_t n = 0;
    // Forty-four frames are four full cycles of eleven frames.
    for (; n < 44; ++n) frame(n);
    const std::size_t before = gAllocations.load();
    for (; n < 88; ++n) frame(n);
    EXPECT_EQ(gAllocations.load(), before);
    EXPECT_GT(mirrorBatches, 0u);
    // The frame's batches include the mirror's batches and more besides.
    EXPECT_GT(batches, mirrorBatches);
    EXPECT_FALSE(passes.list.lightSets.empty());
}

}  // namespace
}  // namespace velmora::render
