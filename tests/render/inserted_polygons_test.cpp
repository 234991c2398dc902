/*
 * Tests how SceneRasterList turns inserted polygons (a point list plus polygons that index it)
 * into queued triangles: projection through the plain view, corner colours, alpha, fog flag bits,
 * pages taken from a model's materials, texture scroll, back-face dropping, near-plane clipping,
 * the triangle limit and off-screen dropping. Each test builds a fresh list, calls submitInserted,
 * then reads triangles and stats directly or through the fixture's filed helpers. The last two
 * tests cover queueQuad, which files a quad as two triangles in one bucket.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/float_to_int.h"
#include "render/inserted_polygons.h"
#include "render/scene_raster_list.h"
#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::filed;
using testing::filedTriangles;
using testing::FiledTriangle;
using testing::pagesSource;
using testing::plainSettings;
using testing::plainView;

// One triangle facing the plain view, at depth z, with one colour per corner.
game::InsertedPolygons frontTriangle(float z, std::array<std::uint32_t, 3> colours = {0x00FF0000, 0x0000FF00, 0x000000FF}) {
    game::InsertedPolygons set;
    // Corners sit 10 units from the axis; the tests expect them 32 pixels from the screen centre
    // (320, 240) at depth 100.
    set.points = {{-10, -10, z}, {-10, 10, z}, {10, -10, z}};
    game::InsertedPolygon p;
    p.corners = {0, 1, 2};
    // One (u, v) pair per corner; 128 comes out as 0.5 in the queued corners.
    p.texCoords = {0, 0, 0, 128, 128, 0};
    p.cornerColours = colours;
    // The tests expect opacity 0.5 to arrive as alpha 127.
    p.opacity = 0.5f;
    set.polygons.push_back(p);
    return set;
}

// Clearing the points leaves the polygon in place, yet it is not even counted as considered.
TEST(InsertedPolygonsTest, WithoutPointsNothingIsConsideredEvenWhenPolygonsExist) {
    SceneRasterList list(plainView(), plainSettings());
    game::InsertedPolygons set = frontTriangle(100.0f);
    set.points.clear();
    // An empty MaterialSource: with no model set the page is 0 anyway.
    list.submitInserted(set, {});
    EXPECT_TRUE(list.triangles.empty());
    EXPECT_EQ(list.stats.polygonsConsidered, 0u);
}

// No model gives page 0, no node (-1) and no light set (-1), and sourceColour repeats the
// submitted colour.
TEST(InsertedPolygonsTest, AFrontTriangleCarriesItsCornerColoursAndNeverTheNearFogBit) {
    SceneRasterList list(plainView(), plainSettings());
    list.submitInserted(frontTriangle(100.0f), {});
    ASSERT_EQ(list.triangles.size(), 1u);
    const FiledTriangle t = filed(list, 0);
    // Depth 100 lies before the fog start: a scene triangle would get 0x80, this one not.
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.alpha, 127);
    EXPECT_EQ(t.node, -1);
    EXPECT_EQ(t.page, 0);
    const std::array<std::uint32_t, 3> colours{0x00FF0000, 0x0000FF00, 0x000000FF};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t.corners[k].colour, colours[k]);
        EXPECT_EQ(t.corners[k].sourceColour, colours[k]);
        EXPECT_EQ(t.corners[k].lightSet, -1);
        EXPECT_FLOAT_EQ(t.corners[k].depth, 100.0f);
    }
    // Corner 0 has x = -10, so it lands 32 pixels left of centre; corner 1 has y = +10 and lands
    // 32 pixels below centre.
    EXPECT_FLOAT_EQ(t.corners[0].screenX, 320.0f - 32.0f);
    EXPECT_FLOAT_EQ(t.corners[1].screenY, 240.0f + 32.0f);
    EXPECT_FLOAT_EQ(t.corners[1].v, 0.5f);
    EXPECT_FLOAT_EQ(t.corners[2].u, 0.5f);
    EXPECT_EQ(list.stats.trianglesQueued, 1u);
    EXPECT_EQ(list.stats.polygonsConsidered, 1u);
}

// At depth 3500 the plain page gets flag 0x1000; with page 0x0805 the flags equal the page
// exactly, so that bit is not added.
TEST(InsertedPolygonsTest, FarTrianglesGetTheFogEndBitUnlessTheirPageSkipsFog) {
    PipelineSettings settings = plainSettings();
    SceneRasterList plain(plainView(), settings);
    plain.submitInserted(frontTriangle(3500.0f), {});
    ASSERT_EQ(plain.triangles.size(), 1u);
    EXPECT_EQ(plain.triangles[0].flags, 0x1000u);

    formats::ThreeDoModel model;
    game::InsertedPolygons set = frontTriangle(3500.0f);
    set.polygons[0].model = &model;
    set.polygons[0].material = 1;
    SceneRasterList paged(plainView(), settings);
    // The source is indexed by material, so material 1 picks 0x0805.
    paged.submitInserted(set, pagesSource({5, 0x0805}));
    ASSERT_EQ(paged.triangles.size(), 1u);
    EXPECT_EQ(paged.triangles[0].page, 0x0805);
    EXPECT_EQ(paged.triangles[0].flags, 0x0805u);
}

TEST(InsertedPolygonsTest, PagesComeFromTheModelsMaterials) {
    formats::ThreeDoModel model;
    struct Case {
        const formats::ThreeDoModel* model;
        std::uint32_t material;
        bool source;
        std::uint16_t page;
    };
    // No model gives page 0 even with a source; material 1 picks 7 from {3, 7}; material 2 is past
    // the two entries and no source at all both give kUntexturedPage.
    for (const Case c : {Case{nullptr, 1, true, 0}, Case{&model, 1, true, 7}, Case{&model, 2, true, SceneRasterList::kUntexturedPage},
                         Case{&model, 0, false, SceneRasterList::kUntexturedPage}}) {
        game::InsertedPolygons set = frontTriangle(100.0f);
        set.polygons[0].model = c.model;
        set.polygons[0].material = c.material;
        SceneRasterList list(plainView(), plainSettings());
        list.submitInserted(set, c.source ? pagesSource({3, 7}) : SceneRasterList::MaterialSource{});
        ASSERT_EQ(list.triangles.size(), 1u);
        EXPECT_EQ(list.triangles[0].page, c.page) << c.material;
        // The low six flag bits always repeat the low six page bits.
        EXPECT_EQ(list.triangles[0].flags & 0x3Fu, c.page & 0x3Fu);
    }
}

TEST(InsertedPolygonsTest, ScrollFlagsMoveTheTextureCoordinates) {
    PipelineSettings settings = plainSettings();
    settings.scroll = {0.25f, 0.125f};
    game::InsertedPolygons set = frontTriangle(100.0f);
    // With both scroll bits set, u gains 0.25 and v gains 0.125: corner 1's v goes from 0.5 to
    // 0.625.
    set.polygons[0].flags = 0x01000000 | 0x02000000;
    SceneRasterList list(plainView(), settings);
    list.submitInserted(set, {});
    ASSERT_EQ(list.triangles.size(), 1u);
    EXPECT_FLOAT_EQ(filed(list, 0).corners[0].u, 0.25f);
    EXPECT_FLOAT_EQ(filed(list, 0).corners[1].v, 0.625f);
}

TEST(InsertedPolygonsTest, ATurnedTriangleIsDroppedUnlessTwoSidedAndThenKeepsItsColoursInCornerOrder) {
    game::InsertedPolygons set = frontTriangle(100.0f);
    // Exchanging points 0 and 2 reverses the winding seen by the plain view.
    std::swap(set.points[0], set.points[2]);  // now facing away
    SceneRasterList oneSided(plainView(), plainSettings());
    oneSided.submitInserted(set, {});
    EXPECT_TRUE(oneSided.triangles.empty());
    // A dropped back face is still counted as considered.
    EXPECT_EQ(oneSided.stats.polygonsConsidered, 1u);

    // Bit 0x20000000 keeps the turned triangle.
    set.polygons[0].flags = 0x20000000;
    SceneRasterList twoSided(plainView(), plainSettings());
    twoSided.submitInserted(set, {});
    ASSERT_EQ(twoSided.triangles.size(), 1u);
    const FiledTriangle t = filed(twoSided, 0);
    // Positions and texture coordinates of corners 0 and 2 exchange, colours do not.
    EXPECT_FLOAT_EQ(t.corners[0].screenX, 320.0f - 32.0f);
    EXPECT_FLOAT_EQ(t.corners[0].screenY, 240.0f - 32.0f);
    EXPECT_FLOAT_EQ(t.corners[0].u, 0.5f);
    EXPECT_FLOAT_EQ(t.corners[2].u, 0.0f);
    EXPECT_EQ(t.corners[0].colour, 0x00FF0000u);
    EXPECT_EQ(t.corners[2].colour, 0x000000FFu);
}

TEST(InsertedPolygonsTest, ACornerBehindTheNearPlaneIsClippedKeepingAndInterpolatingColours) {
    game::InsertedPolygons set = frontTriangle(100.0f, {0x00FFFFFF, 0x00FFFFFF, 0x00000000});
    // The near plane is at depth 2: t = (2 - 100) / (-96 - 100) = 0.5 along each edge to the far
    // corner.
    set.points[2][2] = -96.0f;  // behind: both edges to it cross the near plane halfway
    SceneRasterList list(plainView(), plainSettings());
    list.submitInserted(set, {});
    EXPECT_EQ(list.stats.trianglesClipped, 1u);
    ASSERT_EQ(list.triangles.size(), 2u);
    const double t = (2.0 - 100.0) / (-96.0 - 100.0);
    // White to black at t = 0.5 gives 255 + trunc(-127.5) = 128 per channel, so 0x808080.
    const std::uint32_t channel = static_cast<std::uint32_t>(255 + truncToI32(t * -255.0));
    int kept = 0, made = 0;
    for (const FiledTriangle& tri : filedTriangles(list)) {
        EXPECT_EQ(tri.node, -1);
        EXPECT_EQ(tri.alpha, 127);
        for (const auto& c : tri.corners) {
            if (c.depth == 2.0f) {
                EXPECT_EQ(c.colour, channel * 0x010101u);
                ++made;
            } else {
                EXPECT_EQ(c.colour, 0x00FFFFFFu);
                ++kept;
            }
        }
    }
    // Two triangles give six corners: three keep a submitted colour and three are new at depth 2.
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(made, 3);
}

// Polygons are walked from last to first: polygon 2 names point 3, which does not exist, so it is
// skipped without being counted; polygon 1 fills the one-triangle limit, and polygon 0 is never
// counted.
TEST(InsertedPolygonsTest, NewestPolygonsComeFirstUntilTheListIsFull) {
    game::InsertedPolygons set = frontTriangle(100.0f);
    set.polygons.push_back(set.polygons[0]);
    set.polygons[1].cornerColours = {1, 2, 3};
    set.polygons.push_back(set.polygons[0]);
    set.polygons[2].corners = {0, 1, 3};  // names a point that is not there: skipped
    PipelineSettings settings = plainSettings();
    settings.maxTriangles = 1;
    SceneRasterList list(plainView(), settings);
    list.submitInserted(set, {});
    ASSERT_EQ(list.triangles.size(), 1u);
    EXPECT_EQ(filed(list, 0).corners[0].colour, 1u);
    EXPECT_EQ(list.stats.polygonsConsidered, 1u);
}

TEST(InsertedPolygonsTest, TrianglesWhollyOffScreenOrBeyondTheFarPlaneAreDropped) {
    struct Case {
        float x, z;
        std::uint32_t flags;
        std::size_t queued;
    };
    // Cases: shifted 2000 units sideways; past the far plane at 4100; the same depth with flag
    // 0x20000, which is kept; and depth 1, wholly before the near plane at 2.
    for (const Case c : {Case{2000, 100, 0, 0}, Case{0, 4100, 0, 0}, Case{0, 4100, 0x20000, 1}, Case{0, 1, 0, 0}}) {
        game::InsertedPolygons set = frontTriangle(c.z);
        for (auto& p : set.points) p[0] += c.x;
        set.polygons[0].flags = c.flags;
        SceneRasterList list(plainView(), plainSettings());
        list.submitInserted(set, {});
        EXPECT_EQ(list.triangles.size(), c.queued) << c.x << " " << c.z;
    }
}

// A template triangle told apart only by its alpha.
QueuedTriangle marked(std::int32_t alpha) {
    QueuedTriangle t;
    t.alpha = alpha;
    return t;
}

TEST(QueueQuadTest, BothTrianglesJoinOneBucketWithTheSecondAsItsHead) {
    SceneRasterList list(plainView(), plainSettings());
    std::array<QueuedTriangle::Corner, 4> corners{};
    for (int k = 0; k < 4; ++k) corners[static_cast<std::size_t>(k)].screenX = static_cast<float>(k);
    ASSERT_TRUE(list.queueQuad(corners, marked(1), 0x2505));
    // The test expects flags 0x6505 to file under bucket 0x2505, the same bucket as the first
    // quad.
    ASSERT_TRUE(list.queueQuad(corners, marked(3), 0x6505));  // same bucket: 0x2505
    ASSERT_EQ(list.triangles.size(), 4u);
    // The bucket lists ids newest first: the second quad's second half (3) is its head.
    EXPECT_EQ(list.bucket(0x2505), (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(list.triangles[0].flags, 0x2505u);
    EXPECT_EQ(list.triangles[3].flags, 0x6505u);
    EXPECT_EQ(list.triangles[3].alpha, 3);
    // Halves 0, 1, 2 and 0, 2, 3.
    const float halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (std::size_t id = 0; id < 2; ++id)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(list.corner(id, k).screenX, halves[id][k]) << id << " " << k;
    EXPECT_EQ(list.stats.trianglesQueued, 4u);
    // queueQuad counts triangles but not polygons.
    EXPECT_EQ(list.stats.polygonsConsidered, 0u);
}

TEST(QueueQuadTest, RefusedWhenBothDoNotFitIncludingTinyLimits) {
    // A quad is accepted only when both halves fit: limit 3 takes one quad and refuses the next.
    for (const std::uint64_t max : {0u, 1u, 2u, 3u}) {
        PipelineSettings settings = plainSettings();
        settings.maxTriangles = max;
        SceneRasterList list(plainView(), settings);
        const bool first = list.queueQuad({}, marked(1), 0);
        EXPECT_EQ(first, max >= 2) << max;
        EXPECT_FALSE(list.queueQuad({}, marked(1), 0)) << max;
        EXPECT_EQ(list.triangles.size(), max >= 2 ? 2u : 0u);
        // Three vertices per queued triangle, so six for one accepted quad.
        EXPECT_EQ(list.vertices.size(), max >= 2 ? 6u : 0u);  // a refused quad leaves no vertices
    }
}

}  // namespace
}  // namespace velmora::render
