// Random scenes through submission and batching, pinned by a checksum of every batch.
//
// Queued triangles share their projected vertices; the batches must be those of triangles
// that each carried their three corners whole. The checksums below were taken from that
// form of the list, so a change to how corners are filed, shared or read back shows here
// as soon as one value, one order or one light range differs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/scene/scene_node_tree.h"
#include "render/draw_batches.h"
#include "render/vertex_lighting.h"
#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::NodeGeometry;

struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
    float range(float low, float high) { return low + (high - low) * static_cast<float>(next() & 0xFFFF) / 65535.0f; }
};

struct Fnv {
    std::uint64_t hash = 14695981039346656037ull;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof(v));
    }
};

// Node flags that change what a face is filed with: two-sided, environment-mapped,
// animated colour, scrolling u and v, half depth, the blend bits.
constexpr std::uint32_t kFlagChoices[] = {0x20000000, 0x04000000, 0x08000000, 0x01000000,
                                          0x02000000, 0x10000,    0x2000,     0x1000};

// Objects of a root and children, whose faces name their own vertices and their parent's,
// scattered from behind the near plane to beyond the fog, some lit with per-pixel data.
struct RandomScene {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    game::InsertedPolygons inserted;
    SceneView view = testing::plainView();
    PipelineSettings settings = testing::plainSettings();

    explicit RandomScene(std::uint32_t seed) {
        Lcg r{seed};
        std::vector<NodeGeometry> nodes;
        const int objects = 2 + static_cast<int>(r.below(5));
        for (int object = 0; object < objects; ++object) {
            const auto root = static_cast<std::int32_t>(nodes.size());
            const int parts = 1 + static_cast<int>(r.below(3));
            for (int part = 0; part < parts; ++part) {
                NodeGeometry n;
                n.name = "N";
                n.parent = part == 0 ? -1 : root;
                if (part == 0)
                    n.position = {r.range(-300, 300), r.range(-200, 200), r.range(-20, 3600)};
                n.offset = {r.range(-20, 20), r.range(-20, 20), r.range(-20, 20)};
                n.radius = 400.0f;
                n.opacity = r.range(0.2f, 1.0f);
                for (const std::uint32_t flag : kFlagChoices)
                    if (r.below(4) == 0) n.flags |= flag;
                const int vertices = 4 + static_cast<int>(r.below(9));
                // Draws are made one statement at a time: the order in which a call's
                // arguments are worked out differs between compilers.
                for (int v = 0; v < vertices; ++v) {
                    const std::array<float, 3> at{r.range(-60, 60), r.range(-60, 60), r.range(-60, 60)};
                    const std::uint32_t colour = r.next();
                    const std::array<float, 3> normal{r.range(-1, 1), r.range(-1, 1), r.range(-1, 0)};
                    n.vertices.push_back(testing::vtx(at[0], at[1], at[2], colour, normal));
                }
                const std::uint32_t parentCount =
                    part == 0 ? 0 : static_cast<std::uint32_t>(nodes[static_cast<std::size_t>(root)].vertices.size());
                const auto corner = [&]() -> std::uint16_t {
                    if (parentCount > 0 && r.below(4) == 0) return static_cast<std::uint16_t>(0x8000u | r.below(parentCount));
                    return static_cast<std::uint16_t>(r.below(static_cast<std::uint32_t>(vertices)));
                };
                const int faces = 3 + static_cast<int>(r.below(10));
                for (int f = 0; f < faces; ++f) {
                    const std::uint32_t material = r.below(6);  // pages for 0-3 only
                    if (r.below(2) == 0) {
                        const std::array<std::uint16_t, 3> c{corner(), corner(), corner()};
                        formats::Triangle t = testing::tri(c[0], c[1], c[2], material);
                        for (auto& b : t.uv) b = static_cast<std::uint8_t>(r.next());
                        n.triangles.push_back(t);
                    } else {
                        const std::array<std::uint16_t, 4> c{corner(), corner(), corner(), corner()};
                        formats::Quad q = testing::quad(c[0], c[1], c[2], c[3], material);
                        for (auto& b : q.uv) b = static_cast<std::uint8_t>(r.next());
                        n.quads.push_back(q);
                    }
                }
                nodes.push_back(std::move(n));
            }
        }
        std::vector<formats::Light> lights;
        for (int i = 0; i < 3; ++i) {
            const std::array<float, 3> at{r.range(-300, 300), r.range(-200, 200), r.range(0, 2000)};
            const float intensity = r.range(0.1f, 1.0f);
            formats::Light light = testing::pointLight(at, {0.0f, 0.0f, 1.0f}, intensity, 3000.0f, 800.0f);
            light.points[1] = {-5000.0f, -5000.0f, -5000.0f};
            light.points[2] = {5000.0f, 5000.0f, 5000.0f};
            lights.push_back(light);
        }
        model = testing::buildModel(nodes, std::move(lights));
        tree = game::SceneNodeTree(model);
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            if (nodes[i].parent < 0) tree.nodes[i].objectLighting = r.below(2) == 0;

        for (int i = 0; i < 6; ++i) inserted.points.push_back({r.range(-200, 200), r.range(-150, 150), r.range(-10, 400)});
        for (int i = 0; i < 4; ++i) {
            game::InsertedPolygon p;
            p.corners = {static_cast<std::uint16_t>(r.below(6)), static_cast<std::uint16_t>(r.below(6)),
                         static_cast<std::uint16_t>(r.below(6))};
            for (auto& b : p.texCoords) b = static_cast<std::uint8_t>(r.next());
            for (auto& c : p.cornerColours) c = r.next();
            p.flags = r.below(2) ? 0x20000000u : 0u;
            p.opacity = r.range(0.0f, 1.0f);
            inserted.polygons.push_back(p);
        }

        settings.vertexLighting = 1;
        settings.enhancedLighting = static_cast<std::uint8_t>(r.below(2));
        settings.environmentMapping = 1;
        settings.scroll = {r.range(0, 1), r.range(0, 1)};
        settings.baseColour = 0xFF101010u;
        settings.colourCeiling = 0xFFE0E0E0u;
        settings.colourTime = r.range(0, 500);
    }
};

struct Checked {
    std::uint64_t hash = 0;
    std::uint64_t triangles = 0;
    std::uint64_t clipped = 0;
    std::uint64_t lights = 0;
};

// A list and a builder kept from pass to pass, as a renderer keeps them.
struct KeptStorage {
    SceneRasterList list{SceneView{}, PipelineSettings{}};
    DrawBatchBuilder builder;
};

// With `kept`, the pass goes through its list and builder instead of new ones.
Checked checkScene(std::uint32_t seed, KeptStorage* kept = nullptr) {
    RandomScene scene(seed);
    std::optional<SceneRasterList> fresh;
    if (kept != nullptr) {
        kept->list.restart(scene.view, scene.settings);
    } else {
        fresh.emplace(scene.view, scene.settings);
    }
    SceneRasterList& list = kept != nullptr ? kept->list : *fresh;
    const auto pages = testing::pagesSource({1, 2, 0x41, 3});
    list.submitScene(scene.tree, 0, pages, -1);
    list.submitInserted(scene.inserted, pages);
    DrawListSettings draw;
    draw.fogColour = {40, 50, 60};
    std::vector<DrawBatch> made;
    std::span<const DrawBatch> batches;
    if (kept != nullptr) {
        batches = kept->builder.build(list, scene.view, draw);
    } else {
        made = buildDrawBatches(list, scene.view, draw);
        batches = made;
    }
    Fnv fnv;
    for (const DrawBatch& batch : batches) {
        fnv.value(batch.flags);
        fnv.value(batch.vertices.size());
        for (const DrawBatchVertex& v : batch.vertices) fnv.bytes(&v, sizeof(v));
        for (const ViewLight& l : batch.lights) {
            fnv.value(l.position);
            fnv.value(l.direction);
            fnv.value(l.outerRadius);
            fnv.value(l.innerRadius);
            fnv.value(l.maxDistanceSquared);
            fnv.value(l.innerDistanceSquared);
            fnv.value(l.intensity);
            fnv.value(l.red);
            fnv.value(l.green);
            fnv.value(l.blue);
        }
    }
    return {fnv.hash, list.stats.trianglesQueued, list.stats.trianglesClipped, list.lights.size()};
}

// One checksum per seed; the sums show the scenes reach clipping and per-pixel lights.
constexpr std::uint64_t kExpectedSums[] = {
    8527131861577979132ull, 5783051296535970265ull, 4740998044446206763ull,
    16170721900349670110ull, 10095927347646274983ull, 14519481713843195942ull,
    18128531831632694205ull, 12693141484002375414ull, 2756713949142943192ull,
    1170211974126419978ull, 9739146642893562880ull, 2497241826809959103ull,
    8537111425304556903ull, 4627805837932006122ull, 11079597569086841410ull,
    7580137300423900799ull, 3583137112400582434ull, 13427310195206528097ull,
    3696971198656109239ull, 9276546869485224629ull, 13094474787996073543ull,
    12327147546067013152ull, 17436366072199004134ull, 2809808408509275779ull,
};

TEST(DrawBatchesRandomTest, RandomScenesGiveThePinnedBatches) {
    std::uint64_t triangles = 0, clipped = 0, lights = 0;
    for (std::uint32_t seed = 1; seed <= std::size(kExpectedSums); ++seed) {
        const Checked c = checkScene(seed);
        EXPECT_EQ(c.hash, kExpectedSums[seed - 1]) << "seed " << seed;
        triangles += c.triangles;
        clipped += c.clipped;
        lights += c.lights;
    }
    EXPECT_GT(triangles, 200u);
    EXPECT_GT(clipped, 5u);
    EXPECT_GT(lights, 0u);
}

TEST(DrawBatchesRandomTest, RandomScenesThroughOneKeptListAndBuilderGiveThePinnedBatches) {
    // Forwards and then backwards, so that each scene follows both larger and smaller ones
    // (trees, lists, light sets and batch counts): nothing of an earlier pass may show.
    KeptStorage kept;
    const std::uint32_t seeds = std::size(kExpectedSums);
    for (std::uint32_t seed = 1; seed <= seeds; ++seed)
        EXPECT_EQ(checkScene(seed, &kept).hash, kExpectedSums[seed - 1]) << "seed " << seed;
    for (std::uint32_t seed = seeds; seed >= 1; --seed)
        EXPECT_EQ(checkScene(seed, &kept).hash, kExpectedSums[seed - 1]) << "seed " << seed << " again";
}

}  // namespace
}  // namespace velmora::render
