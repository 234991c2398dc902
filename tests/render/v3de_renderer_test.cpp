/*
 * Tests the CPU side of the 3D batch renderer. toGpuVertex and toGpuLight convert draw-batch
 * vertices and view lights into GPU layouts. rangeState turns a batch's render flags and frame
 * settings into a blend mode, a depth write flag and shader uniforms. planV3deDraws picks which
 * ranges a phase draws and with which textures. buildV3deGeometry joins batches into one vertex
 * list, one light list and one range per batch, and its kept-storage form must give the same bytes
 * as a fresh build.
 */
#include "render/v3de_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velmora::debug {
namespace {

// A lit vertex at screen (160, 60) and view depth 100, with a distinct value in each field so each
// can be traced through toGpuVertex.
render::DrawBatchVertex litCorner(std::uint32_t firstLight, std::uint32_t lightCount) {
    render::DrawBatchVertex v;
    v.x = 160.0f;
    v.y = 60.0f;
    v.depth = 100.0f;
    v.colour = 0x80FF4000u;
    v.u = 0.25f;
    v.v = 0.75f;
    v.envU = 0.5f;
    v.envV = 0.125f;
    v.viewX = -3.0f;
    v.viewY = 4.0f;
    v.normalX = 0.0f;
    v.normalY = 0.0f;
    v.normalZ = -1.0f;
    v.baseColour = 0x00FF8000u;
    v.firstLight = firstLight;
    v.lightCount = lightCount;
    return v;
}

render::DrawBatch batchOf(std::uint32_t flags, std::size_t vertices, std::size_t lights) {
    render::DrawBatch batch;
    batch.flags = flags;
    // Every vertex is a copy of litCorner(0, 0), which carries no lights; tests overwrite single
    // vertices to light them.
    batch.vertices.assign(vertices, litCorner(0, 0));
    batch.lights.resize(lights);
    return batch;
}

// Stand-ins for GPU textures: only their addresses are compared.
SDL_GPUTexture* fakeTexture(int n) {
    // n must stay within 0..69; the plan test uses 0..57 for pages and 60 for the environment.
    static char storage[70];
    return reinterpret_cast<SDL_GPUTexture*>(&storage[n]);
}

TEST(V3deRendererTest, VertexCarriesClipPositionColoursAndItsLightsAfterEarlierBatches) {
    // The last argument, 7, counts the lights placed before this batch. lightRange becomes the
    // first light plus 7, then the count: 2 + 7 = 9 and 3.
    const GpuVertex v = toGpuVertex(litCorner(2, 3), 640.0f, 480.0f, 7);
    // Clip x and y are multiplied out by the view depth; the window depth is then 1 / z.
    EXPECT_FLOAT_EQ(v.clip[0], -50.0f);
    EXPECT_FLOAT_EQ(v.clip[1], 75.0f);
    EXPECT_EQ(v.clip[2], 1.0f);
    EXPECT_EQ(v.clip[3], 100.0f);
    EXPECT_EQ(v.texture, (std::array<float, 2>{0.25f, 0.75f}));
    // Colour words put alpha in the top byte, then red, green and blue. So 0x80FF4000 gives alpha
    // 128/255, red 1, green 64/255 and blue 0.
    EXPECT_EQ(v.colour, (std::array<float, 4>{1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f}));
    EXPECT_EQ(v.depth, 100.0f);
    EXPECT_EQ(v.environment, (std::array<float, 2>{0.5f, 0.125f}));
    // The view position's z is the vertex depth.
    EXPECT_EQ(v.viewPosition, (std::array<float, 3>{-3.0f, 4.0f, 100.0f}));
    EXPECT_EQ(v.normal, (std::array<float, 3>{0.0f, 0.0f, -1.0f}));
    // The ambient colour comes from baseColour 0x00FF8000 the same way, so its alpha is 0.
    EXPECT_EQ(v.ambient, (std::array<float, 4>{1.0f, 128.0f / 255.0f, 0.0f, 0.0f}));
    EXPECT_EQ(v.lightRange, (std::array<float, 2>{9.0f, 3.0f}));

    // Without lights every lighting word is zero and the shader uses the vertex colour.
    const GpuVertex unlit = toGpuVertex(litCorner(2, 0), 640.0f, 480.0f, 7);
    EXPECT_EQ(unlit.viewPosition, (std::array<float, 3>{}));
    EXPECT_EQ(unlit.normal, (std::array<float, 3>{}));
    EXPECT_EQ(unlit.ambient, (std::array<float, 4>{}));
    EXPECT_EQ(unlit.lightRange, (std::array<float, 2>{}));
    EXPECT_EQ(unlit.colour, v.colour);
}

TEST(V3deRendererTest, LightKeepsRangesRadiiAndByteColours) {
    render::ViewLight light;
    light.position = {1.0f, 2.0f, 3.0f};
    light.direction = {0.0f, -1.0f, 0.0f};
    light.outerRadius = 50.0f;
    light.innerRadius = 10.0f;
    light.maxDistanceSquared = 2500.0f;
    light.innerDistanceSquared = 100.0f;
    light.intensity = 1.5f;
    light.red = 255;
    light.green = 51;
    light.blue = 0;
    const GpuLight g = toGpuLight(light);
    // The squared distances travel in the w of position and direction, the intensity in the w of
    // colour, and the byte colours are divided by 255.
    EXPECT_EQ(g.position, (std::array<float, 4>{1.0f, 2.0f, 3.0f, 2500.0f}));
    EXPECT_EQ(g.direction, (std::array<float, 4>{0.0f, -1.0f, 0.0f, 100.0f}));
    EXPECT_EQ(g.colour, (std::array<float, 4>{1.0f, 51.0f / 255.0f, 0.0f, 1.5f}));
    EXPECT_EQ(g.radii, (std::array<float, 4>{50.0f, 10.0f, 0.0f, 0.0f}));
}

TEST(V3deRendererTest, RenderFlagsChooseBlendDepthWriteFogAndSamplers) {
    V3deRenderer::Frame frame;
    frame.fogStart = 100.0f;
    frame.fogEnd = 400.0f;
    frame.fogRed = 0.25f;
    frame.greyscale = 1;
    // Traced from the table: 0x1000 and 0x0800 blend in mode 1 yet keep depth writes, and 0x0800
    // also doubles fog start and end. 0x0080 turns fog off and the blend back to mode 0. 0x2000
    // blends without depth writes or fog; under it, 0x0100 gives mode 2, 0x0200 mode 3 and 0x0300
    // mode 2, and modes 2 and 3 clear the unpremultiply word. 0x0400 sets both colour-key words.
    const struct {
        std::uint32_t flags;
        int mode;
        bool depthWrite;
        float fogEnabled;
        float fogScale;
        float unpremultiply;
        float colourKey;
    } cases[] = {
        {0x0000, 0, true, 1, 1, 1, 0},
        {0x1000, 1, true, 1, 1, 1, 0},   // alpha blend that still writes depth
        {0x0800, 1, true, 1, 2, 1, 0},   // far fog: fog doubled, blended
        {0x1080, 0, true, 0, 1, 1, 0},   // no fog keeps it opaque
        {0x0880, 0, true, 0, 2, 1, 0},
        {0x2000, 1, false, 0, 1, 1, 0},  // translucent
        {0x2100, 2, false, 0, 1, 0, 0},  // additive
        {0x2200, 3, false, 0, 1, 0, 0},  // darkening
        {0x2300, 2, false, 0, 1, 0, 0},  // additive wins over darkening
        {0x2880, 1, false, 0, 2, 1, 0},
        {0x0400, 0, true, 1, 1, 1, 1},   // colour key with texture alpha
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        // The third argument sets fog[3] to 2 raised to it (0 gives 1, 2 gives 4, 3 gives 8). The
        // fourth says whether an environment texture exists.
        const V3deRangeState s = rangeState(c.flags, frame, 2, false);
        EXPECT_EQ(s.blendMode, c.mode);
        EXPECT_EQ(s.depthWrite, c.depthWrite);
        EXPECT_EQ(s.uniforms.fog, (std::array<float, 4>{100.0f * c.fogScale, 400.0f * c.fogScale, c.fogEnabled, 4.0f}));
        // Red comes from frame.fogRed; the 0.5 and 0.6 are Frame's default green and blue, since
        // the test leaves them unset.
        EXPECT_EQ(s.uniforms.fogColour, (std::array<float, 4>{0.25f, 0.5f, 0.6f, c.unpremultiply}));
        EXPECT_EQ(s.uniforms.flags, (std::array<float, 4>{c.colourKey, c.colourKey, 0.0f, 1.0f}));
    }
    // Environment mapping needs both the flag and an environment texture.
    EXPECT_TRUE(rangeState(0x40, frame, 0, true).environment);
    EXPECT_EQ(rangeState(0x40, frame, 0, true).uniforms.flags[2], 1.0f);
    EXPECT_FALSE(rangeState(0x40, frame, 0, false).environment);
    EXPECT_FALSE(rangeState(0x00, frame, 0, true).environment);
    EXPECT_EQ(rangeState(0, frame, 0, false).uniforms.fog[3], 1.0f);
    EXPECT_EQ(rangeState(0, frame, 3, false).uniforms.fog[3], 8.0f);
}

TEST(V3deRendererTest, PlanSkipsMissingPagesAndSplitsOpaqueFromTheRestByPhase) {
    // Each range is its flags, first vertex and vertex count. The page number sits in the low flag
    // bits, so 0x2040 draws page 0 and 63 names page 63.
    const std::vector<V3deRenderer::Range> ranges = {
        {0x00 | 1, 0, 3},    // opaque, page 1
        {0x1000 | 2, 3, 3},  // alpha blend with depth write
        {63, 6, 3},          // page 63 beyond the pages
        {0x2100 | 3, 9, 3},  // additive, page 3 has no texture
        {0x40 | 0x2000, 12, 3},
    };
    // There are only 58 pages, so page 63 is outside the table, and page 3 is set to null; both
    // ranges are skipped rather than drawn untextured.
    std::vector<SDL_GPUTexture*> pages(58);
    for (int i = 0; i < 58; ++i) pages[static_cast<std::size_t>(i)] = fakeTexture(i);
    pages[3] = nullptr;
    SDL_GPUTexture* environment = fakeTexture(60);
    const V3deRenderer::Frame frame;

    auto drawn = [&](V3deRenderer::Phase phase, SDL_GPUTexture* env) {
        std::vector<std::size_t> out;
        for (const V3deDraw& d : planV3deDraws(ranges, pages, env, phase, frame, 0)) out.push_back(d.range);
        return out;
    };
    // Opaque means blend mode 0. Range 1 writes depth but blends, so it joins range 4 in the other
    // phase.
    EXPECT_EQ(drawn(V3deRenderer::kAllRanges, environment), (std::vector<std::size_t>{0, 1, 4}));
    EXPECT_EQ(drawn(V3deRenderer::kOpaqueRanges, environment), (std::vector<std::size_t>{0}));
    EXPECT_EQ(drawn(V3deRenderer::kOtherRanges, environment), (std::vector<std::size_t>{1, 4}));

    // Plan entries keep the ranges' order, so index 2 is range 4, the environment-mapped one.
    const auto plan = planV3deDraws(ranges, pages, environment, V3deRenderer::kAllRanges, frame, 0);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].page, pages[1]);
    EXPECT_EQ(plan[0].second, pages[1]) << "without environment mapping the page fills both samplers";
    EXPECT_EQ(plan[2].page, pages[0]);
    EXPECT_EQ(plan[2].second, environment);
    // Without an environment texture range 4 still draws, with its page in both samplers and the
    // environment uniform off.
    const auto noEnvironment = planV3deDraws(ranges, pages, nullptr, V3deRenderer::kAllRanges, frame, 0);
    EXPECT_EQ(noEnvironment[2].second, pages[0]);
    EXPECT_EQ(noEnvironment[2].state.uniforms.flags[2], 0.0f);
}

TEST(V3deRendererTest, GeometryNumbersLightsAcrossBatchesAndNeverSendsAnEmptyLightList) {
    V3deRenderer::Frame frame;
    // Even with no batches one all-zero light is sent.
    const V3deGeometry empty = buildV3deGeometry({}, frame);
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_TRUE(empty.ranges.empty());
    ASSERT_EQ(empty.lights.size(), 1u);
    EXPECT_EQ(empty.lights[0].position, (std::array<float, 4>{}));
    EXPECT_EQ(empty.lights[0].colour, (std::array<float, 4>{}));

    // Batch 0 has three vertices and two lights, batch 1 six vertices and one light. Batch 1's
    // light indices are shifted by the two lights before it.
    std::vector<render::DrawBatch> batches = {batchOf(0x05, 3, 2), batchOf(0x2003, 6, 1)};
    batches[0].vertices[1] = litCorner(1, 1);
    batches[1].vertices[0] = litCorner(0, 1);
    // A light range past the batch's own lights cannot be read safely: that corner goes unlit.
    batches[1].vertices[1] = litCorner(0, 2);
    // A first light far past the batch's lights also leaves the corner unlit, with only its vertex
    // colour.
    batches[1].vertices[2] = litCorner(0xFFFFFFFFu, 1);
    const V3deGeometry g = buildV3deGeometry(batches, frame);
    ASSERT_EQ(g.vertices.size(), 9u);
    // Two lights plus one give three; the all-zero filler is not added when real lights exist.
    EXPECT_EQ(g.lights.size(), 3u);
    ASSERT_EQ(g.ranges.size(), 2u);
    EXPECT_EQ(g.ranges[0].flags, 0x05u);
    EXPECT_EQ(g.ranges[0].first, 0u);
    EXPECT_EQ(g.ranges[0].count, 3u);
    EXPECT_EQ(g.ranges[1].flags, 0x2003u);
    EXPECT_EQ(g.ranges[1].first, 3u);
    EXPECT_EQ(g.ranges[1].count, 6u);
    EXPECT_EQ(g.vertices[1].lightRange, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(g.vertices[3].lightRange, (std::array<float, 2>{2.0f, 1.0f})) << "after the first batch's two lights";
    EXPECT_EQ(g.vertices[4].lightRange, (std::array<float, 2>{}));
    EXPECT_EQ(g.vertices[4].normal, (std::array<float, 3>{}));
    EXPECT_EQ(g.vertices[5].lightRange, (std::array<float, 2>{}));
    EXPECT_EQ(g.vertices[5].colour, g.vertices[3].colour);
}

TEST(V3deRendererTest, GeometryBuiltIntoKeptStorageIsTheGeometryBuiltAfresh) {
    // Lit batches, then one unlit batch, the lit ones again and none: nothing one upload
    // leaves in the kept storage may reach the next.
    std::vector<render::DrawBatch> lit = {batchOf(0x05, 9, 3), batchOf(0x2003, 6, 2), batchOf(0x41, 3, 1)};
    lit[0].vertices[1] = litCorner(1, 2);
    lit[1].vertices[0] = litCorner(0, 2);
    lit[2].vertices[2] = litCorner(0, 1);
    const std::vector<render::DrawBatch> unlit = {batchOf(0x80, 3, 0)};
    const std::vector<render::DrawBatch> none;
    struct Step {
        const std::vector<render::DrawBatch>* batches;
        float width;
    };
    // Compares raw bytes, so any value left over in the reused storage shows up as a difference.
    const auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    V3deGeometry kept;
    // The width changes each step, so clip positions differ from the step before. The unlit step
    // between lit ones and the empty last step check that light ranges and lists are rebuilt, not
    // carried over.
    for (const Step step : {Step{&lit, 1280.0f}, Step{&unlit, 640.0f}, Step{&lit, 320.0f}, Step{&none, 1280.0f}}) {
        V3deRenderer::Frame frame;
        frame.width = step.width;
        // This form writes into kept, which still holds the previous step's result.
        buildV3deGeometry(*step.batches, frame, kept);
        const V3deGeometry fresh = buildV3deGeometry(*step.batches, frame);
        EXPECT_TRUE(sameBytes(kept.vertices, fresh.vertices)) << step.width;
        EXPECT_TRUE(sameBytes(kept.lights, fresh.lights)) << step.width;
        ASSERT_EQ(kept.ranges.size(), fresh.ranges.size()) << step.width;
        for (std::size_t i = 0; i < fresh.ranges.size(); ++i) {
            EXPECT_EQ(kept.ranges[i].flags, fresh.ranges[i].flags);
            EXPECT_EQ(kept.ranges[i].first, fresh.ranges[i].first);
            EXPECT_EQ(kept.ranges[i].count, fresh.ranges[i].count);
        }
    }
    // After the empty step the kept storage matches the empty build: no vertices and the single
    // filler light.
    EXPECT_TRUE(kept.vertices.empty());
    EXPECT_EQ(kept.lights.size(), 1u);
}

TEST(V3deRendererTest, WithoutADeviceInitFailsNamingTheRendererAndNothingIsDrawn) {
    V3deRenderer renderer;
    std::string error;
    // With a null device init fails at its shader stage, and its error starts with the renderer's
    // name.
    EXPECT_FALSE(renderer.init(nullptr, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, &error));
    EXPECT_EQ(error.rfind("V3DE renderer: shaders: ", 0), 0u) << error;
    EXPECT_EQ(renderer.pipeline(0, true), nullptr);
    // Without a device, upload still builds the CPU-side ranges, one per batch, but creates no
    // vertex buffer.
    renderer.upload(std::vector<render::DrawBatch>{batchOf(0, 3, 0)}, V3deRenderer::Frame{});
    EXPECT_EQ(renderer.vertexBuffer, nullptr);
    EXPECT_EQ(renderer.ranges.size(), 1u);
    // Calling shutdown twice on a renderer that never started must not fail.
    renderer.shutdown();
    renderer.shutdown();
}

}  // namespace
}  // namespace velmora::debug
