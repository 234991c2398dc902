/*
 * Tests SceneRasterList, which walks a SceneNodeTree, culls roots and polygons against a SceneView
 * and PipelineSettings, clips at the near plane, and files the queued triangles into 16384 buckets
 * keyed by render flags and page, each read back newest first. Pass bundles a model built from
 * NodeGeometry descriptions, the tree over it and a list, and submit files scene 0 with no root
 * excluded. The tests cover culling, two-sided faces, capacity, parent vertex borrowing, restart
 * reuse, material pages and atlases, render flags, instances with level of detail and animation,
 * and per-node vertex lists.
 */
#include "render/scene_raster_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::filed;
using testing::FiledTriangle;
using testing::buildModel;
using testing::frontTriangleNode;
using testing::NodeGeometry;
using testing::pagesSource;
using testing::plainSettings;
using testing::plainView;
using testing::quad;
using testing::tri;
using testing::vtx;

// Members are built in declaration order, so the model exists before the tree that reads it and
// the list comes last.
struct Pass {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    SceneRasterList list;

    Pass(const std::vector<NodeGeometry>& nodes, PipelineSettings settings = plainSettings(),
         std::vector<formats::Light> lights = {})
        : model(buildModel(nodes, std::move(lights))), tree(model), list(plainView(), settings) {}

    void submit(const SceneRasterList::MaterialSource& source = pagesSource({7})) {
        // The last argument -1 excludes no root; a root index there keeps that root undrawn.
        list.submitScene(tree, 0, source, -1);
    }
};

TEST(SceneRasterListTest, NewListHasNoBuckets) {
    const SceneRasterList list(plainView(), plainSettings());
    EXPECT_TRUE(list.usedBuckets().empty());
    // An unused key gives an empty bucket, and so does 0x4000, one past the last head.
    EXPECT_TRUE(list.bucket(0).empty());
    EXPECT_TRUE(list.bucket(0x3FFF).empty());
    EXPECT_TRUE(list.bucket(0x4000).empty());
    // One head per key, 0x4000 in all.
    EXPECT_EQ(list.bucketHeads.size(), 16384u);
}

TEST(SceneRasterListTest, BucketsComeBackNewestFirstInAscendingKeyOrder) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100});
    n.triangles = {tri(0, 1, 2, 0), tri(0, 1, 2, 0), tri(0, 1, 2, 1), tri(0, 1, 2, 0)};
    Pass pass({n});
    // Material 0 takes page 5 and material 1 takes page 3, so the keys are 0x85 and 0x83.
    pass.submit(pagesSource({5, 3}));
    // Every corner is nearer than the fog start, so 0x80 joins the page.
    EXPECT_EQ(pass.list.usedBuckets(), (std::vector<std::uint32_t>{0x83, 0x85}));
    // Triangles 0, 1 and 3 share a key and come back as 3, 1, 0, newest first.
    EXPECT_EQ(pass.list.bucket(0x85), (std::vector<std::int32_t>{3, 1, 0}));
    EXPECT_EQ(pass.list.bucket(0x83), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(pass.list.stats.trianglesQueued, 4u);
    EXPECT_EQ(pass.list.stats.polygonsConsidered, 4u);
    EXPECT_EQ(pass.list.triangles[0].node, 0);
    EXPECT_EQ(pass.list.triangles[0].alpha, 255);
}

TEST(SceneRasterListTest, ScreenDepthAndFacingTests) {
    // At depth 128 a view x of -128 lands exactly on screen x 0.
    struct Case {
        const char* what;
        std::vector<formats::Vertex> vertices;
        std::uint32_t flags;
        std::size_t queued;
    };
    const Case cases[] = {
        {"all corners left of the screen", {vtx(-200, -10, 0), vtx(-200, 10, 0), vtx(-150, -10, 0)}, 0, 0},
        {"one corner exactly on x = 0", {vtx(-128, -10, 0), vtx(-150, -10, 0), vtx(-200, 10, 0)}, 0, 1},
        {"facing away", {vtx(-10, -10, 0), vtx(10, -10, 0), vtx(-10, 10, 0)}, 0, 0},
        {"facing away, two-sided", {vtx(-10, -10, 0), vtx(10, -10, 0), vtx(-10, 10, 0)}, 0x20000000, 1},
        {"beyond the far plane", {vtx(-10, -10, 4000), vtx(-10, 10, 4000), vtx(10, -10, 4000)}, 0, 0},
        {"beyond the far plane, far test off", {vtx(-10, -10, 4000), vtx(-10, 10, 4000), vtx(10, -10, 4000)}, 0x20000, 1},
        {"all behind the near plane", {vtx(-10, -10, -127), vtx(-10, 10, -127), vtx(10, -10, -127)}, 0, 0},
        // Depth 2 exactly: on the near plane is not behind it, so nothing is cut.
        {"one corner exactly on the near plane", {vtx(-10, -10, -126), vtx(-10, 10, 0), vtx(10, -10, 0)}, 0, 1},
    };
    for (const Case& c : cases) {
        NodeGeometry n;
        n.name = "Root";
        // The node sits at depth 128, where view x and screen x differ by exactly 128 in the first
        // two cases.
        n.position = {0, 0, 128};
        n.radius = 5000.0f;
        n.flags = c.flags;
        n.vertices = c.vertices;
        n.triangles = {tri(0, 1, 2)};
        Pass pass({n});
        pass.submit();
        // No case is clipped: each triangle is either rejected whole or queued whole, and each is
        // still counted as considered.
        EXPECT_EQ(pass.list.triangles.size(), c.queued) << c.what;
        EXPECT_EQ(pass.list.stats.polygonsConsidered, 1u) << c.what;
        EXPECT_EQ(pass.list.stats.trianglesClipped, 0u) << c.what;
    }
}

TEST(SceneRasterListTest, TwoSidedBackFaceSwapsCornersZeroAndTwo) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100}, 0x20000000);
    // Distinct source colours 1, 2, 3 show where each corner ends up after the swap.
    n.vertices = {vtx(-10, -10, 0, 0x000001), vtx(10, -10, 0, 0x000002), vtx(-10, 10, 0, 0x000003)};
    Pass pass({n});
    pass.submit();
    ASSERT_EQ(pass.list.triangles.size(), 1u);
    const FiledTriangle t = filed(pass.list, 0);
    EXPECT_EQ(t.corners[0].sourceColour, 3u);
    EXPECT_EQ(t.corners[1].sourceColour, 2u);
    EXPECT_EQ(t.corners[2].sourceColour, 1u);
    EXPECT_FLOAT_EQ(t.corners[0].u, 0.5f);  // the texture coordinates travel with the corners
    EXPECT_FLOAT_EQ(t.corners[2].u, 0.0f);
}

TEST(SceneRasterListTest, OneCornerBehindTheNearPlaneIsClippedIntoTwo) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 10});
    // Depth 10 - 9 = 1.
    n.vertices[1].position[2] = -9.0f;  // depth 1, behind the near plane at 2
    Pass pass({n});
    pass.submit();
    EXPECT_EQ(pass.list.stats.trianglesClipped, 1u);
    EXPECT_EQ(pass.list.stats.trianglesQueued, 2u);
}

TEST(SceneRasterListTest, CapacityStopsQuadsBeforeTrianglesAndNeverWraps) {
    NodeGeometry a = frontTriangleNode("A", {0, 0, 100});
    a.vertices.push_back(vtx(10, 10, 0));
    // Nine triangles and one quad need 11 slots, one more than the capacity of 10.
    a.triangles.assign(9, tri(0, 1, 2));
    a.quads = {quad(0, 1, 3, 2)};
    NodeGeometry b = frontTriangleNode("B", {0, 0, 100});
    PipelineSettings settings = plainSettings();
    settings.maxTriangles = 10;
    Pass pass({a, b}, settings);
    pass.submit();
    // The nine triangles fill nine slots, the quad needs two and is refused, and node B's single
    // triangle takes the last slot.
    EXPECT_EQ(pass.list.triangles.size(), 10u);
    EXPECT_EQ(pass.list.triangles.back().node, 1);  // B's single triangle still fitted

    for (const std::uint64_t max : {0u, 1u}) {
        NodeGeometry q = frontTriangleNode("Q", {0, 0, 100});
        q.vertices.push_back(vtx(10, 10, 0));
        q.triangles.clear();
        q.quads = {quad(0, 1, 3, 2)};
        settings.maxTriangles = max;
        Pass small({q}, settings);
        small.submit();
        // With capacity 0 or 1 the quad queues nothing: it is not cut down to a single triangle.
        EXPECT_EQ(small.list.triangles.size(), 0u) << "capacity " << max;
    }
}

TEST(SceneRasterListTest, QuadsQueueTwoTrianglesLinkedInOrder) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100});
    n.vertices.push_back(vtx(10, 10, 0));
    n.triangles.clear();
    n.quads = {quad(0, 1, 3, 2)};
    Pass pass({n});
    pass.submit();
    ASSERT_EQ(pass.list.triangles.size(), 2u);
    // Both halves share a bucket, the second one queued comes back first.
    EXPECT_EQ(pass.list.bucket(pass.list.triangles[0].flags & 0x3FFF), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(pass.list.stats.trianglesQueued, 2u);
    EXPECT_EQ(pass.list.stats.polygonsConsidered, 1u);
}

TEST(SceneRasterListTest, SkippedAndExcludedRootsAreListedAsNotDrawn) {
    Pass pass({frontTriangleNode("Skipped", {0, 0, 100}, 0x40), frontTriangleNode("Drawn", {0, 0, 100}),
               frontTriangleNode("Excluded", {0, 0, 100})});
    // Root index 2 is passed as the excluded root.
    pass.list.submitScene(pass.tree, 0, pagesSource({1}), 2);
    // All three roots are listed in order whether drawn or not, but only two are counted as
    // considered and one as drawn.
    ASSERT_EQ(pass.list.roots.size(), 3u);
    EXPECT_EQ(pass.list.roots[0].node, 0);
    EXPECT_FALSE(pass.list.roots[0].drawn);
    EXPECT_TRUE(pass.list.roots[1].drawn);
    EXPECT_FALSE(pass.list.roots[2].drawn);
    EXPECT_EQ(pass.list.stats.rootsConsidered, 2u);
    EXPECT_EQ(pass.list.stats.rootsDrawn, 1u);
    EXPECT_EQ(pass.list.triangles.size(), 1u);
}

TEST(SceneRasterListTest, DistanceAndFrustumCulling) {
    // The far plane is at 4000 and every radius 50: an object counts while its sphere can
    // reach inside the far distance, even when its centre lies beyond it.
    NodeGeometry edge = frontTriangleNode("Edge", {0, 0, 4030});
    // Moving the corners back by 100 puts the triangle at depth 3930, inside the far plane, so
    // only the sphere test decides whether Edge is drawn.
    for (auto& v : edge.vertices) v.position[2] = -100.0f;
    Pass pass({frontTriangleNode("Behind", {0, 0, -500}), frontTriangleNode("TooFar", {0, 0, 4100}),
               frontTriangleNode("Ahead", {0, 0, 100}), edge});
    pass.submit();
    EXPECT_EQ(pass.list.stats.rootsConsidered, 4u);
    EXPECT_EQ(pass.list.stats.rootsDrawn, 2u);
    ASSERT_EQ(pass.list.roots.size(), 4u);
    EXPECT_TRUE(pass.list.roots[3].drawn);
    EXPECT_EQ(pass.list.triangles.size(), 2u);
    // A missing scene and a missing root are ignored without being counted as considered.
    pass.list.submitScene(pass.tree, 1, pagesSource({1}), -1);  // no such scene
    pass.list.submitSceneRoot(pass.tree, 0, 99, pagesSource({1}));
    EXPECT_EQ(pass.list.stats.rootsConsidered, 4u);
}

TEST(SceneRasterListTest, ChildrenFollowTheirParentAndHiddenParentsLendTheirParentsVertices) {
    NodeGeometry root = frontTriangleNode("Root", {0, 0, 100});
    NodeGeometry hidden;
    hidden.name = "Hidden";
    hidden.parent = 0;
    // Flag 0x1 hides the node, so its own vertex is not what the child borrows.
    hidden.flags = 0x1;
    hidden.vertices = {vtx(0, 0, 0)};
    NodeGeometry child;
    child.name = "Child";
    child.parent = 1;
    // The child's world depth is the root's 100 plus this offset of 50.
    child.offset = {0, 0, 50};
    child.vertices = {vtx(0, 0, 0)};
    // Corners 0 and 1 from the root (the hidden node's parent), corner 2 its own.
    child.triangles = {tri(0x8000, 0x8001, 0)};
    Pass pass({root, hidden, child});
    pass.submit();
    ASSERT_EQ(pass.list.triangles.size(), 2u);
    // The root's own triangle is queued first, so the child's is at index 1.
    EXPECT_EQ(pass.list.triangles[1].node, 2);
    EXPECT_FLOAT_EQ(filed(pass.list, 1).corners[2].depth, 150.0f);
    EXPECT_FLOAT_EQ(pass.tree.nodes[2].worldPosition[2], 150.0f);
    // A reference past the parent's vertices skips the triangle silently.
    child.triangles = {tri(0x8000, 0x8007, 0)};
    Pass broken({root, hidden, child});
    broken.submit();
    EXPECT_EQ(broken.list.triangles.size(), 1u);
    EXPECT_EQ(broken.list.stats.polygonsConsidered, 1u);
}

// What a pass leaves in a list, read as its callers and the batches read it.
void expectSameList(const SceneRasterList& a, const SceneRasterList& b) {
    ASSERT_EQ(a.roots.size(), b.roots.size());
    for (std::size_t i = 0; i < a.roots.size(); ++i) {
        EXPECT_EQ(a.roots[i].node, b.roots[i].node);
        EXPECT_EQ(a.roots[i].drawn, b.roots[i].drawn);
    }
    EXPECT_EQ(a.stats.rootsConsidered, b.stats.rootsConsidered);
    EXPECT_EQ(a.stats.rootsDrawn, b.stats.rootsDrawn);
    EXPECT_EQ(a.stats.nodesSubmitted, b.stats.nodesSubmitted);
    EXPECT_EQ(a.stats.polygonsConsidered, b.stats.polygonsConsidered);
    EXPECT_EQ(a.stats.trianglesQueued, b.stats.trianglesQueued);
    EXPECT_EQ(a.stats.trianglesClipped, b.stats.trianglesClipped);
    EXPECT_EQ(a.stats.rootsLit, b.stats.rootsLit);
    EXPECT_EQ(a.stats.lightPasses, b.stats.lightPasses);
    EXPECT_EQ(a.usedBuckets(), b.usedBuckets());
    EXPECT_EQ(a.triangles.size(), b.triangles.size());
    EXPECT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.lightSets.size(), b.lightSets.size());
    EXPECT_EQ(a.lights.size(), b.lights.size());
    const auto ta = testing::filedTriangles(a), tb = testing::filedTriangles(b);
    // Only the shared prefix is compared so that a size mismatch, already reported above, cannot
    // read past either list.
    for (std::size_t i = 0; i < std::min(ta.size(), tb.size()); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ta[i].corners[k].screenX, tb[i].corners[k].screenX) << i;
            EXPECT_EQ(ta[i].corners[k].colour, tb[i].corners[k].colour) << i;
        }
}

TEST(SceneRasterListTest, AListStartedAgainHoldsWhatANewListWould) {
    // A root, its child and a grandchild whose face takes two corners from its parent.
    NodeGeometry root = frontTriangleNode("Root", {0, 0, 100});
    NodeGeometry middle = frontTriangleNode("Middle", {});
    middle.parent = 0;
    middle.offset = {5, 0, 10};
    NodeGeometry child;
    child.name = "Child";
    child.parent = 1;
    child.offset = {0, 5, 10};
    child.vertices = {vtx(10, 10, 0)};
    child.triangles = {tri(0x8000, 0x8001, 0)};
    Pass pass({root, middle, child});
    pass.submit();
    ASSERT_EQ(pass.list.triangles.size(), 3u);

    // With the root and the middle node hidden, the grandchild's parent corners come from
    // the root, which has no vertices in this pass: a new list draws nothing. A list
    // started again must not lend it the root's vertices of the pass before.
    pass.tree.nodes[0].flags |= 0x1;
    pass.tree.nodes[1].flags |= 0x1;
    SceneView moved = plainView();
    moved.eye = {1, 2, -3};
    // Restart reuses the list's storage with a new view; the following submit must behave as on a
    // new list.
    pass.list.restart(moved, plainSettings());
    pass.submit();
    SceneRasterList fresh(moved, plainSettings());
    fresh.submitScene(pass.tree, 0, pagesSource({7}), -1);
    EXPECT_TRUE(fresh.triangles.empty());
    expectSameList(pass.list, fresh);

    // Everything shown again, from another view.
    pass.tree.nodes[0].flags = 0;
    pass.tree.nodes[1].flags = 0;
    pass.list.restart(plainView(), plainSettings());
    pass.submit();
    SceneRasterList again(plainView(), plainSettings());
    again.submitScene(pass.tree, 0, pagesSource({7}), -1);
    // All three nodes draw one triangle each once shown again.
    EXPECT_EQ(again.triangles.size(), 3u);
    expectSameList(pass.list, again);

    // The same through an instance of the tree, whose submission borrows the node states
    // in the same way.
    pass.tree.nodes[0].flags |= 0x1;
    pass.tree.nodes[1].flags |= 0x1;
    SceneRasterList::ObjectInstance instance;
    instance.tree = &pass.tree;
    instance.rootNode = 0;
    // The instance puts the root at depth 100, as the model placement did.
    instance.position = {0, 0, 100};
    pass.list.restart(plainView(), plainSettings());
    ASSERT_TRUE(pass.list.submitInstance(instance, pagesSource({7})));
    SceneRasterList single(plainView(), plainSettings());
    ASSERT_TRUE(single.submitInstance(instance, pagesSource({7})));
    // As in the scene submission above, the hidden root lends no vertices, so nothing is drawn.
    EXPECT_TRUE(single.triangles.empty());
    expectSameList(pass.list, single);
}

TEST(SceneRasterListTest, PagesOfMaterials) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100});
    // Material 1 is in range for one source only, 0xFFFFFFFF is a separate case, and 9 lies past
    // every page list.
    n.triangles = {tri(0, 1, 2, 1), tri(0, 1, 2, 0xFFFFFFFFu), tri(0, 1, 2, 9)};
    const struct {
        const char* what;
        SceneRasterList::MaterialSource source;
        std::vector<std::uint16_t> pages;  // per triangle, oldest first
    } cases[] = {
        {"pages", pagesSource({4, 6}), {6, 0, SceneRasterList::kUntexturedPage}},
        // A model whose textures failed never borrows another model's page 1 or 9.
        {"no pages", pagesSource({}), {SceneRasterList::kUntexturedPage, 0, SceneRasterList::kUntexturedPage}},
        {"empty source", SceneRasterList::MaterialSource{},
         {SceneRasterList::kUntexturedPage, 0, SceneRasterList::kUntexturedPage}},
    };
    for (const auto& c : cases) {
        Pass pass({n});
        // Submitting with an empty source must not throw.
        EXPECT_NO_THROW(pass.submit(c.source)) << c.what;
        ASSERT_EQ(pass.list.triangles.size(), 3u) << c.what;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pass.list.triangles[i].page, c.pages[i]) << c.what << " " << i;
            // The page is also held in the low six bits of the render flags, the untextured page
            // included.
            EXPECT_EQ(pass.list.triangles[i].flags & 0x3F, c.pages[i]) << c.what << " " << i;
        }
    }
}

TEST(SceneRasterListTest, AtlasCoordinatesAndScrollingReplaceTheModelsOwn) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100}, 0x01000000);
    Pass pass({n});
    game::MaterialPool::AtlasUvs atlas;
    // Only the first corner's pair matters here: in these numbers 64 gives u 0.25 and 32 gives v
    // 0.125.
    atlas.triangles = {{64, 32, 0, 0, 0, 0}};
    const std::uint16_t pages[] = {2};
    // The u scroll of 0.25 is added to the atlas u.
    pass.list.settings.scroll = {0.25f, 0.5f};
    pass.submit([&](const formats::ThreeDoModel&) { return SceneRasterList::ModelMaterials{pages, 1, &atlas}; });
    ASSERT_EQ(pass.list.triangles.size(), 1u);
    EXPECT_FLOAT_EQ(filed(pass.list, 0).corners[0].u, 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(filed(pass.list, 0).corners[0].v, 0.125f);  // v does not scroll
}

TEST(SceneRasterListTest, RenderFlagsFromNodeFlagsAndDepths) {
    const struct {
        std::uint32_t nodeFlags;
        float depth;
        std::uint32_t expected;  // without the page
    } cases[] = {
        {0, 100, 0x80},
        {0, 2000, 0},
        {0, 3500, 0x1000},
        {0x10000, 3500, 0x800},
        {0x2000 | 0x4000 | 0x800, 100, 0x100 | 0x200 | 0x400 | 0x80},
        {0x1000, 100, 0x2000 | 0x80},
        {0x04000000, 100, 0x80},  // environment mapping is off in the settings
    };
    for (const auto& c : cases) {
        NodeGeometry n = frontTriangleNode("Root", {0, 0, c.depth}, c.nodeFlags);
        Pass pass({n});
        pass.submit(pagesSource({3}));
        ASSERT_EQ(pass.list.triangles.size(), 1u) << std::hex << c.nodeFlags;
        // The page from pagesSource({3}) sits in the low bits, so 3 is or-ed into every expected
        // value.
        EXPECT_EQ(pass.list.triangles[0].flags, c.expected | 3) << std::hex << c.nodeFlags << " " << c.depth;
    }
}

struct InstanceFixture {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    // Nodes alternate root and child: roots at indices 0, 2 and 4 with tracks 10, 12 and 14,
    // children at 1, 3 and 5 with tracks 11, 13 and 15.
    InstanceFixture() {
        // Three level roots with one child each.
        std::vector<NodeGeometry> nodes;
        for (int level = 0; level < 3; ++level) {
            NodeGeometry root = frontTriangleNode("L" + std::to_string(level), {});
            root.track = static_cast<std::uint32_t>(10 + 2 * level);
            NodeGeometry child = frontTriangleNode("C" + std::to_string(level), {});
            child.parent = static_cast<std::int32_t>(nodes.size());
            child.track = static_cast<std::uint32_t>(11 + 2 * level);
            nodes.push_back(root);
            nodes.push_back(child);
        }
        model = buildModel(nodes);
        tree = game::SceneNodeTree(model);
    }
};

TEST(SceneRasterListTest, InstanceLevelOfDetail) {
    // Each entry pairs a level's root node with a distance.
    const SceneRasterList::ObjectInstance::Lod lods[] = {{0, 100.0f}, {2, 200.0f}, {4, 300.0f}};
    const struct {
        const char* what;
        std::size_t lodCount;
        std::int32_t bias;
        float scale;
        float depth;
        std::int32_t node;
    } cases[] = {
        {"no table", 0, 1, 1.0f, 150, 0},
        {"scale 0", 3, 1, 0.0f, 500, 0},
        {"bias 1 depth 150", 2, 1, 1.0f, 150, 2},
        {"bias 1 depth 500", 2, 1, 1.0f, 500, 2},
        {"bias 1 depth 50", 3, 1, 1.0f, 50, 0},
        {"bias 0 depth 50", 3, 0, 1.0f, 50, 2},
        {"bias -1 depth 50", 3, -1, 1.0f, 50, 4},
        {"bias far below", 3, std::numeric_limits<std::int32_t>::min(), 1.0f, 50, 4},
    };
    for (const auto& c : cases) {
        InstanceFixture f;
        SceneRasterList list(plainView(), plainSettings());
        SceneRasterList::ObjectInstance instance;
        instance.tree = &f.tree;
        instance.rootNode = 0;
        instance.lods = lods;
        instance.lodCount = c.lodCount;
        instance.lodBias = c.bias;
        instance.lodScale = c.scale;
        instance.position = {0, 0, c.depth};
        ASSERT_TRUE(list.submitInstance(instance, pagesSource({1}))) << c.what;
        ASSERT_FALSE(list.triangles.empty()) << c.what;
        EXPECT_EQ(list.triangles[0].node, c.node) << c.what;
        // Instances add no entries to the roots list.
        EXPECT_TRUE(list.roots.empty());
    }
}

TEST(SceneRasterListTest, InstanceAnimationUsesTracksOffsetByTheLevel) {
    InstanceFixture f;
    formats::AnimBank bank;
    bank.frameCount = 2;
    formats::AnimTrack track;
    track.id = 11;  // the child of level 1 (track 13) after the offset of 1 level x 2 nodes
    track.rotationKeys = {{1, 0, 0, 0}, {0, 0, 0, 1}};  // identity, then half a turn about z
    bank.tracks = {track};
    const SceneRasterList::ObjectInstance::Lod lods[] = {{0, 100.0f}, {2, 200.0f}};
    SceneRasterList list(plainView(), plainSettings());
    SceneRasterList::ObjectInstance instance;
    instance.tree = &f.tree;
    instance.rootNode = 0;
    instance.lods = lods;
    instance.lodCount = 2;
    // Bias 1 at depth 150 picks level 1, rooted at node 2, as in the previous test.
    instance.lodBias = 1;
    instance.lodScale = 1.0f;
    instance.position = {0, 0, 150};
    instance.animation = &bank;
    instance.animationFrame = 7.5f;  // past the end: the last frame
    // A scaled rotation is set beforehand so the test can see that it is replaced.
    f.tree.nodes[2].rotation = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    ASSERT_TRUE(list.submitInstance(instance, pagesSource({1})));
    EXPECT_EQ(f.tree.nodes[2].rotation, game::kIdentity3);  // track 12 - 2 = 10: not in the bank
    EXPECT_FLOAT_EQ(f.tree.nodes[3].rotation[0], -1.0f);
    EXPECT_FLOAT_EQ(f.tree.nodes[3].rotation[4], -1.0f);
    // The level's root is placed at the instance's depth of 150.
    EXPECT_FLOAT_EQ(f.tree.nodes[2].worldPosition[2], 150.0f);
}

TEST(SceneRasterListTest, InstanceRefusals) {
    InstanceFixture f;
    SceneRasterList list(plainView(), plainSettings());
    SceneRasterList::ObjectInstance instance;
    EXPECT_FALSE(list.submitInstance(instance, pagesSource({1})));  // no tree
    instance.tree = &f.tree;
    instance.rootNode = 6;
    // Node 6 is past the six nodes of the fixture.
    EXPECT_FALSE(list.submitInstance(instance, pagesSource({1})));
    instance.rootNode = 0;
    instance.position = {0, 0, -1000};
    EXPECT_FALSE(list.submitInstance(instance, pagesSource({1})));  // behind the eye
    // Only the instance behind the eye was counted as considered; the earlier refusals were not.
    EXPECT_EQ(list.stats.rootsConsidered, 1u);
    EXPECT_EQ(list.stats.rootsDrawn, 0u);
}

TEST(SceneRasterListTest, PagesOverloadServesOnlyTheScenesModel) {
    Pass pass({frontTriangleNode("Root", {0, 0, 100})});
    const std::uint16_t pages[] = {9};
    const formats::ThreeDoModel other;
    // The pages come with a model object other than the tree's, yet the scene's triangle still
    // takes page 9.
    pass.list.submitScene(pass.tree, 0, other, pages);
    ASSERT_EQ(pass.list.triangles.size(), 1u);
    EXPECT_EQ(pass.list.triangles[0].page, 9u);
}

TEST(SceneRasterListTest, NodeFlagsThatKeepPolygonsOut) {
    const struct {
        const char* what;
        std::uint32_t parentFlags;
        std::uint32_t childFlags;
        std::size_t childTriangles;
    } cases[] = {
        {"plain child", 0, 0, 1},
        {"child not submitted (0x2)", 0, 0x2, 0},
        {"child not submitted (0x800000)", 0, 0x800000, 0},
        {"child needs a projected parent, has one", 0, 0x10, 1},
        {"child needs a projected parent, parent hidden", 0x1, 0x10, 1},  // resolves to the root
        {"hidden child", 0, 0x1, 0},
    };
    for (const auto& c : cases) {
        NodeGeometry root = frontTriangleNode("Root", {0, 0, 100});
        NodeGeometry middle = frontTriangleNode("Middle", {}, c.parentFlags);
        middle.parent = 0;
        NodeGeometry child = frontTriangleNode("Child", {}, c.childFlags);
        child.parent = 1;
        Pass pass({root, middle, child});
        pass.submit();
        std::size_t childCount = 0;
        // Only triangles from node 2 are counted, since the root and middle node draw their own.
        for (const auto& t : pass.list.triangles) childCount += t.node == 2 ? 1 : 0;
        EXPECT_EQ(childCount, c.childTriangles) << c.what;
    }
    // A parent without vertices is never projected, so a 0x10 child under it stays out.
    NodeGeometry root = frontTriangleNode("Root", {0, 0, 100});
    NodeGeometry empty;
    empty.name = "Empty";
    empty.parent = 0;
    NodeGeometry child = frontTriangleNode("Child", {}, 0x10);
    child.parent = 1;
    Pass pass({root, empty, child});
    pass.submit();
    EXPECT_EQ(pass.list.triangles.size(), 1u);
    // Only the root counts as submitted: the empty node and its child add nothing.
    EXPECT_EQ(pass.list.stats.nodesSubmitted, 1u);
}

TEST(SceneRasterListTest, EnvironmentMappedNodesCarryEnvironmentCoordinatesAndFlag) {
    NodeGeometry n = frontTriangleNode("Root", {0, 0, 100}, 0x04000000);
    // Every normal points along x, so all corners get the same environment coordinates.
    for (auto& v : n.vertices) v.normal = {1, 0, 0};
    PipelineSettings settings = plainSettings();
    settings.environmentMapping = 1;
    Pass pass({n}, settings);
    pass.submit(pagesSource({2}));
    ASSERT_EQ(pass.list.triangles.size(), 1u);
    // Environment mapping is switched on here, so the node flag adds 0x40 next to 0x80 and page 2.
    EXPECT_EQ(pass.list.triangles[0].flags, 0x40u | 0x80u | 2u);
    EXPECT_NEAR(filed(pass.list, 0).corners[0].envU, 1.5, 1e-6);
}

TEST(SceneRasterListTest, OwnVertexListReplacesTheModels) {
    Pass pass({frontTriangleNode("Root", {0, 0, 100})});
    auto own = std::make_shared<std::vector<formats::Vertex>>(
        std::vector<formats::Vertex>{vtx(-20, -20, 0, 0x11), vtx(-20, 20, 0), vtx(20, -20, 0)});
    // The node's own vertex list takes the place of the model's three vertices.
    pass.tree.nodes[0].morphVertices = own;
    pass.submit();
    ASSERT_EQ(pass.list.triangles.size(), 1u);
    EXPECT_EQ(filed(pass.list, 0).corners[0].sourceColour, 0x11u);
    // At depth 100 a view x of -20 moves 64 pixels left of the screen centre 320, the same scale
    // that puts -128 at 0 for depth 128.
    EXPECT_FLOAT_EQ(filed(pass.list, 0).corners[0].screenX, 320.0f - 64.0f);
}

}  // namespace
}  // namespace velmora::render
