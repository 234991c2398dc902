#include "render/draw_batches.h"

#include <gtest/gtest.h>

#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::plainSettings;
using testing::plainView;

// plainView: fog from 1000 to 3000, far 4000.
struct Batches {
    SceneView view = plainView();
    SceneRasterList list{view, plainSettings()};
    DrawListSettings settings;

    // Files a triangle whose three corners share depth, colour and light set.
    int add(std::uint32_t key, float depth = 100.0f, std::uint32_t colour = 0x00112233, std::int32_t alpha = 255,
            std::int32_t lightSet = -1) {
        QueuedTriangle t;
        for (auto& c : t.corners) {
            c.depth = depth;
            c.inverseDepth = 1.0f / depth;
            c.colour = colour;
            c.lightSet = lightSet;
            c.baseColour = 0xFF445566;
            c.normalZ = -1.0f;
        }
        t.corners[0].screenX = 10.0f;
        t.alpha = alpha;
        t.flags = key;
        t.next = list.bucketHeads[key & 0x3FFF];
        list.bucketHeads[key & 0x3FFF] = static_cast<std::int32_t>(list.triangles.size());
        list.triangles.push_back(t);
        return static_cast<int>(list.triangles.size()) - 1;
    }

    std::vector<DrawBatch> build() const { return buildDrawBatches(list, view, settings); }
};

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
    EXPECT_EQ(batches[1].vertices[0].colour & 0xFFFFFF, 0x3u);
    EXPECT_EQ(batches[1].vertices[3].colour & 0xFFFFFF, 0x1u);
}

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
        Batches b;
        b.add(c.key, c.depth, 0x00000000, c.alpha);
        const auto batches = b.build();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].vertices[0].colour >> 24, c.expected) << c.key << " " << c.depth;
    }
}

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
    const auto v = b.build()[0].vertices[0];
    EXPECT_EQ(v.x, 630.0f);
    EXPECT_EQ(v.y, 5.0f);
    EXPECT_EQ(v.inverseDepth, 0.01f);
    EXPECT_EQ(v.inverseDepth2, 0.01f);
    EXPECT_EQ(v.depth, 100.0f);
}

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
    ASSERT_EQ(batches[0].lights.size(), 3u);
    // Newest first: set 0 first, then set 1 once for both of its triangles.
    EXPECT_EQ(batches[0].vertices[0].firstLight, 0u);
    EXPECT_EQ(batches[0].vertices[0].lightCount, 1u);
    EXPECT_EQ(batches[0].vertices[3].firstLight, 1u);
    EXPECT_EQ(batches[0].vertices[3].lightCount, 2u);
    EXPECT_EQ(batches[0].vertices[6].firstLight, 1u);
    EXPECT_EQ(batches[0].lights[1].intensity, 1.0f);
    EXPECT_EQ(batches[0].vertices[3].baseColour, 0x00445566u);
    EXPECT_EQ(batches[0].vertices[3].normalZ, -1.0f);
    ASSERT_EQ(batches[1].lights.size(), 2u);  // copied again for the other batch
    const DrawBatchVertex& none = batches[1].vertices[0];
    EXPECT_EQ(none.lightCount, 0u);
    EXPECT_EQ(none.baseColour, 0u);
    EXPECT_EQ(none.normalZ, 0.0f);
    EXPECT_EQ(batches[1].vertices[3].firstLight, 0u);
}

TEST(DrawBatchesTest, EnvironmentCoordinatesOnlyForEnvironmentBatches) {
    Batches b;
    const int id = b.add(0x40);
    b.list.triangles[static_cast<std::size_t>(id)].corners[0].envU = 0.75f;
    b.add(0x41);
    b.list.triangles.back().corners[0].envU = 0.75f;
    b.list.triangles.back().flags = 0x1;
    b.list.bucketHeads[0x41] = -1;
    b.list.bucketHeads[0x1] = id + 1;
    const auto batches = b.build();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertices[0].envU, 0.0f);
    EXPECT_EQ(batches[1].vertices[0].envU, 0.75f);
}

}  // namespace
}  // namespace velmora::render
