/*
 * Checks projectVertices, then the clipping and queueing in SceneRasterList. The projection tests
 * feed a few vertices through the plain view and check the view position, fixed-point depth,
 * screen position, clamped or wave-animated colours and environment coordinates. ClipFixture then
 * builds projected vertices by hand with the same focal length and fixed-point scale. That lets
 * clipTriangle and enqueue be checked on exact values: near-plane splits, per-channel
 * interpolation, facing, triangle capacity and the depth flags.
 */
#include "render/vertex_projection.h"

#include <gtest/gtest.h>

#include "render/scene_raster_list.h"
#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::filed;
using testing::FiledTriangle;
using testing::plainSettings;
using testing::plainView;
using testing::vtx;

// Only the view matrix is set; scale, position and the other parameters keep their defaults.
VertexProjectionParams identityParams() {
    VertexProjectionParams params;
    params.viewMatrix = game::kIdentity3;
    return params;
}

TEST(VertexProjectionTest, AVertexOnTheNearPlaneIsProjected) {
    const Projection projection = setupCameraProjection(plainView());
    std::vector<ProjectedVertex> out;
    const formats::Vertex vertices[] = {vtx(1, 1, 2), vtx(1, 1, 1.999f), vtx(64, -32, 128)};
    projectVertices(projection, plainSettings(), identityParams(), vertices, out);
    ASSERT_EQ(out.size(), 3u);
    // Depth 2 lies on the near plane: 2 * 16384 equals nearFixed, and x = 1 maps to 320 + 320 * 1
    // / 2.
    EXPECT_EQ(out[0].depthFixed, projection.nearFixed);
    EXPECT_FLOAT_EQ(out[0].inverseDepth, 0.5f);
    EXPECT_FLOAT_EQ(out[0].screenX, 320.0f + 160.0f);
    // Just in front of the near plane nothing is projected, so the inverse depth and screen
    // position stay 0.
    EXPECT_LT(out[1].depthFixed, projection.nearFixed);
    EXPECT_EQ(out[1].inverseDepth, 0.0f);
    EXPECT_EQ(out[1].screenX, 0.0f);
    // 320 * 64 / 128 = 160 and 320 * -32 / 128 = -80, so screen y keeps the sign of view y.
    EXPECT_EQ(out[2].screenX, 320.0f + 160.0f);
    EXPECT_EQ(out[2].screenY, 240.0f - 80.0f);
    EXPECT_EQ(out[2].depthFixed, 128 * 16384);
    EXPECT_EQ(out[2].lightSet, -1);
}

TEST(VertexProjectionTest, ScaleAndPositionEnterTheViewPosition) {
    const Projection projection = setupCameraProjection(plainView());
    VertexProjectionParams params = identityParams();
    params.scale = {2.0f, 3.0f, 4.0f};
    params.viewPosition = {1.0f, 2.0f, 100.0f};
    std::vector<ProjectedVertex> out;
    const formats::Vertex vertices[] = {vtx(1, 1, 1)};
    projectVertices(projection, plainSettings(), params, vertices, out);
    // Each axis is scale times vertex plus view position: 2 + 1, 3 + 2 and 4 + 100.
    EXPECT_EQ(out[0].viewX, 3.0f);
    EXPECT_EQ(out[0].viewY, 5.0f);
    EXPECT_EQ(out[0].depth, 104.0f);
    // A depth whose fixed-point value leaves the 32-bit range is the out-of-range value.
    params.viewPosition = {0.0f, 0.0f, 1e9f};
    projectVertices(projection, plainSettings(), params, vertices, out);
    // 1e9 * 16384 is far past 2^31.
    EXPECT_EQ(out[0].depthFixed, INT32_MIN);
}

TEST(VertexProjectionTest, UnlitColoursAndTheColourWave) {
    const Projection projection = setupCameraProjection(plainView());
    PipelineSettings settings = plainSettings();
    settings.baseColour = 0x00202020;
    settings.colourCeiling = 0x00E0E0E0;
    std::vector<ProjectedVertex> out;
    const formats::Vertex plain[] = {vtx(0, 0, 10, 0x00101010), vtx(0, 0, 10, 0x00F0F0F0), vtx(0, 0, 10, 0x00808080)};
    projectVertices(projection, settings, identityParams(), plain, out);
    EXPECT_EQ(out[0].colour, 0x00202020u);  // below the base colour: exactly the base colour
    // 0xF0 per channel is above the ceiling 0xE0 and is cut to it.
    EXPECT_EQ(out[1].colour, 0x00E0E0E0u);
    EXPECT_EQ(out[2].colour, 0x00808080u);
    // sourceColour keeps the vertex's own colour from before the floor was applied.
    EXPECT_EQ(out[0].sourceColour, 0x00101010u);

    // Phase 5 + 2i: waves 32, 56, 56 (kWave[5], [7], [9]).
    VertexProjectionParams params = identityParams();
    params.animatedColour = 1;
    settings.colourTime = 12.9f;  // 12 / 4 = 3
    settings.colourPhase = 2;
    const formats::Vertex animated[] = {vtx(0, 0, 10, 0xFFF0F0F0), vtx(0, 0, 10, 0x00102030),
                                        vtx(0, 0, 10, 0x00000000)};
    projectVertices(projection, settings, params, animated, out);
    EXPECT_EQ(out[0].colour, 0x00FFFFFFu);  // saturates, top byte 0
    // Each wave value is added to every channel and the top byte is cleared: 0x10 + 0x38 = 0x48,
    // 0x20 + 0x38 = 0x58 and 0x30 + 0x38 = 0x68.
    EXPECT_EQ(out[1].colour, 0x00485868u);
    EXPECT_EQ(out[2].colour, 0x00383838u);

    // The wave advances two entries per vertex and per first vertex, and wraps.
    EXPECT_EQ(waveAt(settings, 0, 0), kWave[5]);
    EXPECT_EQ(waveAt(settings, 0, 1), kWave[7]);
    EXPECT_EQ(waveAt(settings, 1, 0), kWave[7]);
    // Index 5 + 2 * 14 = 33 lands on 1, so the index wraps modulo 32.
    EXPECT_EQ(waveAt(settings, 0, 14), kWave[1]);
    settings.colourPhase = -6;
    // Phase -6 plus 3 gives -3, which wraps to 29.
    EXPECT_EQ(waveAt(settings, 0, 0), kWave[29]);
    settings.colourTime = std::numeric_limits<float>::quiet_NaN();
    settings.colourPhase = 0;
    EXPECT_EQ(waveAt(settings, 0, 0), kWave[0]);  // the out-of-range value divided by 4
}

TEST(VertexProjectionTest, LitAnimatedColourComesFromTheModelColour) {
    const Projection projection = setupCameraProjection(plainView());
    PipelineSettings settings = plainSettings();
    const struct {
        std::int32_t phase;  // selects the wave value
        std::uint32_t expected;
    } cases[] = {
        {8, 0xAB806040},   // wave 64: R 64 + 192 - 128, G 64 + 128 - 96, B 64 + 128 - 128
        {24, 0xAB000000},  // wave -64: all clamp to 0
    };
    for (const auto& c : cases) {
        settings.colourPhase = c.phase;
        const formats::Vertex vertices[] = {vtx(0, 0, 10, 0x00404040)};
        std::vector<ProjectedVertex> projected(1);
        projected[0].colour = 0xAB123456;  // the lit colour: only its top byte survives
        applyAnimatedVertexColor(projection, settings, 0, vertices, projected);
        EXPECT_EQ(projected[0].colour, c.expected) << c.phase;
    }
    // colorClampAt bounds a channel to 0..255.
    EXPECT_EQ(colorClampAt(projection, 300), 255);
    EXPECT_EQ(colorClampAt(projection, -5), 0);
}

TEST(VertexProjectionTest, EnvironmentCoordinatesFollowTheTurnedNormal) {
    const Projection projection = setupCameraProjection(plainView());
    PipelineSettings settings = plainSettings();
    settings.scroll = {0.1f, 0.0f};
    VertexProjectionParams params = identityParams();
    params.environment = 1;
    std::vector<ProjectedVertex> out;
    const formats::Vertex vertices[] = {vtx(0, 0, 10, 0, {1, 0, 0})};
    projectVertices(projection, settings, params, vertices, out);
    // The identity view matrix leaves the normal (1, 0, 0) unturned; with no y component and zero
    // vertical scroll, envV stays at 0.5.
    EXPECT_NEAR(out[0].envU, 1.0 + 0.25 + 0.5, 1e-6);
    EXPECT_NEAR(out[0].envV, 0.5, 1e-6);
}

// Clipping and queueing work on projected vertices set up by hand.
struct ClipFixture {
    SceneRasterList list{plainView(), plainSettings()};
    SceneRasterList::Context context;
    QueuedTriangle model;

    // The model triangle's alpha, page and node get distinct values so the tests can see them
    // copied onto every output triangle.
    ClipFixture() {
        model.alpha = 200;
        model.page = 4;
        model.node = 3;
    }

    // Builds a vertex the way projectVertices would for the plain view: depth times 16384, with
    // screen values set only at or past the near plane and left at their defaults behind it.
    ProjectedVertex at(float x, float y, float z, std::uint32_t colour = 0) {
        ProjectedVertex v;
        v.viewX = x;
        v.viewY = y;
        v.depth = z;
        v.depthFixed = static_cast<std::int32_t>(z * 16384.0f);
        if (v.depthFixed >= list.projection.nearFixed) {
            v.inverseDepth = 1.0f / z;
            v.screenX = 320.0f + 320.0f * x / z;
            v.screenY = 240.0f + 320.0f * y / z;
        }
        v.colour = colour;
        // Every hand-made vertex has sourceColour 0x99, so a corner whose sourceColour is 0 was
        // made by the clip.
        v.sourceColour = 0x99;
        return v;
    }
};

TEST(VertexProjectionTest, ClippingOneCornerBehindGivesTwoTrianglesSharingTheNextCorner) {
    ClipFixture f;
    // Only b lies behind the near plane, so both of its edges are cut and the remaining four-sided
    // shape is split into two triangles.
    ProjectedVertex a = f.at(-10, -10, 100), b = f.at(-10, 10, -100, 0x000000), c = f.at(10, -10, 100);
    a.colour = 0x00FFFFFF;
    f.list.clipTriangle(f.context, f.model, &a, &b, &c);
    EXPECT_EQ(f.list.stats.trianglesClipped, 1u);
    ASSERT_EQ(f.list.triangles.size(), 2u);
    const FiledTriangle first = filed(f.list, 0);
    const FiledTriangle second = filed(f.list, 1);
    // (A, P, N_P) then (A, N_P, N_A) with B = corner 1, A = corner 2, P = corner 0.
    EXPECT_EQ(first.corners[0].screenX, c.screenX);
    EXPECT_EQ(second.corners[0].screenX, c.screenX);
    EXPECT_EQ(first.corners[1].screenX, a.screenX);
    // The cut corners lie on the near plane: depth 2 and inverse depth 0.5.
    EXPECT_EQ(first.corners[2].depth, 2.0f);
    EXPECT_EQ(first.corners[2].inverseDepth, 0.5f);
    EXPECT_EQ(first.corners[2].sourceColour, 0u);
    EXPECT_EQ(second.corners[2].depth, 2.0f);
    EXPECT_EQ(first.alpha, 200);
    EXPECT_EQ(first.page, 4u);
    EXPECT_EQ(first.node, 3);
    // Flags 4 and 0x80 are set at depth 100; a triangle at depth 3500 gets 0x1000 instead.
    EXPECT_EQ(first.flags, 4u | 0x80u);
}

TEST(VertexProjectionTest, ClippedColourIsInterpolatedPerChannel) {
    ClipFixture f;
    // Depths 6 and -2 put the near plane (2) half way: t = 0.5.
    ProjectedVertex front = f.at(-10, -10, 6, 0xFFFFFFFF), back = f.at(-10, 10, -2, 0x00000000);
    ProjectedVertex other = f.at(10, -10, -2, 0x00000000);
    f.context.nodeFlags = 0x20000000;  // the piece's facing does not matter here
    f.list.clipTriangle(f.context, f.model, &front, &back, &other);
    ASSERT_EQ(f.list.triangles.size(), 1u);  // two corners behind: one triangle
    const FiledTriangle t = filed(f.list, 0);
    EXPECT_EQ(t.corners[1].colour, 0x00808080u);  // 255 + trunc(0.5 * -255) = 128, top byte 0
    EXPECT_EQ(t.corners[1].depth, 2.0f);
    // viewY runs from -10 to 10 along the cut edge, so half way gives 0.
    EXPECT_FLOAT_EQ(t.corners[1].viewY, 0.0f);
}

TEST(VertexProjectionTest, ClippingAllOrNoCornersBehind) {
    ClipFixture f;
    ProjectedVertex a = f.at(-10, -10, -10), b = f.at(-10, 10, -10), c = f.at(10, -10, -10);
    // With all corners behind the near plane, nothing is filed.
    f.list.clipTriangle(f.context, f.model, &a, &b, &c);
    EXPECT_TRUE(f.list.triangles.empty());
    ProjectedVertex d = f.at(-10, -10, 10), e = f.at(-10, 10, 10), g = f.at(10, -10, 10);
    f.list.clipTriangle(f.context, f.model, &d, &e, &g);
    EXPECT_EQ(f.list.triangles.size(), 1u);
    // trianglesClipped counts both calls, including the triangle that was discarded.
    EXPECT_EQ(f.list.stats.trianglesClipped, 2u);
}

TEST(VertexProjectionTest, EnqueueFacingCapacityAndDepthFlags) {
    ClipFixture f;
    ProjectedVertex a = f.at(-10, -10, 3500), b = f.at(-10, 10, 3500), c = f.at(10, -10, 3500);
    // The order a, c, b winds the other way, so the one-sided triangle is dropped.
    f.list.enqueue(f.context, f.model, &a, &c, &b);  // facing away
    EXPECT_TRUE(f.list.triangles.empty());
    f.context.nodeFlags = 0x20000000;
    // With the two-sided flag the triangle is kept, and its corners are reordered so that b comes
    // first.
    f.list.enqueue(f.context, f.model, &a, &c, &b);
    ASSERT_EQ(f.list.triangles.size(), 1u);
    EXPECT_EQ(filed(f.list, 0).corners[0].screenX, b.screenX);
    EXPECT_EQ(f.list.triangles[0].flags, 4u | 0x1000u);
    f.context.baseFlags = 0x800;
    // With baseFlags 0x800, the triangle gets 0x800 in place of the depth flag 0x1000.
    f.list.enqueue(f.context, f.model, &a, &b, &c);
    EXPECT_EQ(f.list.triangles[1].flags, 4u | 0x800u);
    f.list.settings.maxTriangles = 2;
    // With maxTriangles 2 and two triangles already filed, the third is refused.
    f.list.enqueue(f.context, f.model, &a, &b, &c);
    EXPECT_EQ(f.list.triangles.size(), 2u);
}

}  // namespace
}  // namespace velmora::render
