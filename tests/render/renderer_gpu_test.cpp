// The 3D batch renderer and the UI renderer drawing on a real device (Mesa's software Vulkan
// on a virtual display here), read back and compared with what the CPU computes. Skipped
// when no GPU device can be made.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gpu_harness.h"
#include "render/draw_batches.h"
#include "render/model_textures.h"
#include "render/screen_effects.h"
#include "render/screen_fade_noise.h"
#include "render/screen_noise.h"
#include "render/ui_renderer.h"
#include "render/v3de_renderer.h"
#include "tests/render/raster_fixture.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using render::test::GpuHarness;

// Colour target format. Downloads give one uint32 per pixel with red in the low byte.
constexpr SDL_GPUTextureFormat kRgba8 = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
constexpr SDL_GPUTextureFormat kDepth = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;

// Byte c of a read-back pixel, counted from the low byte, so with kRgba8 c = 0 is red and c = 3 is
// alpha. For example channel(0xFF40C0FF, 1) = 0xC0 = 192.
int channel(std::uint32_t pixel, int c) { return static_cast<int>((pixel >> (8 * c)) & 0xFFu); }

class RendererGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test built on this class is skipped, with the harness's reason, when no device
        // could be made.
        if (!gpu_.ready()) GTEST_SKIP() << testkit::gpuSkip("no GPU to draw on: ", gpu_.reason());
    }

    SDL_GPUDevice* device() const { return gpu_.device(); }

    // One render pass: the colour targets keep what they hold, the depth target (when given)
    // starts at 0, the value behind everything for the 3D renderer.
    bool pass(const std::vector<SDL_GPUTexture*>& targets, SDL_GPUTexture* depth,
              const std::function<void(SDL_GPUCommandBuffer*, SDL_GPURenderPass*)>& draw) {
        SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device());
        if (!cmd) return false;
        std::vector<SDL_GPUColorTargetInfo> colours(targets.size());
        for (std::size_t i = 0; i < targets.size(); ++i) {
            colours[i].texture = targets[i];
            colours[i].load_op = SDL_GPU_LOADOP_LOAD;
            colours[i].store_op = SDL_GPU_STOREOP_STORE;
        }
        SDL_GPUDepthStencilTargetInfo depthInfo{};
        depthInfo.texture = depth;
        depthInfo.clear_depth = 0.0f;
        depthInfo.load_op = SDL_GPU_LOADOP_CLEAR;
        depthInfo.store_op = SDL_GPU_STOREOP_STORE;
        depthInfo.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
        depthInfo.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        SDL_GPURenderPass* p = SDL_BeginGPURenderPass(cmd, colours.data(), static_cast<Uint32>(colours.size()),
                                                      depth ? &depthInfo : nullptr);
        draw(cmd, p);
        SDL_EndGPURenderPass(p);
        // The fence wait lets the caller download the results as soon as this returns. The wait
        // requires all fences (true), here the only one.
        SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        if (!fence) return false;
        const bool ok = SDL_WaitForGPUFences(device(), true, &fence, 1);
        SDL_ReleaseGPUFence(device(), fence);
        return ok;
    }

    GpuHarness gpu_;
};

// ---------------------------------------------------------------------------------------
// 3D batch renderer

constexpr Uint32 kW = 8, kH = 8;

// A quad over the whole kW x kH frame at view depth z, texture 0..1 across it.
render::DrawBatch quadBatch(std::uint32_t flags, float z, std::uint32_t colour) {
    render::DrawBatch batch;
    batch.flags = flags;
    // Two triangles covering (0, 0) to (8, 8). u and v run from 0 to 1, so a page two texels wide
    // shows its left texel on the left half of the target.
    const float corners[6][2] = {{0, 0}, {kW, 0}, {kW, kH}, {0, 0}, {kW, kH}, {0, kH}};
    for (const auto& c : corners) {
        render::DrawBatchVertex v;
        v.x = c[0];
        v.y = c[1];
        v.depth = z;
        v.colour = colour;
        v.u = c[0] / static_cast<float>(kW);
        v.v = c[1] / static_cast<float>(kH);
        batch.vertices.push_back(v);
    }
    return batch;
}

V3deRenderer::Frame frameOfTarget() {
    V3deRenderer::Frame frame;
    frame.width = kW;
    frame.height = kH;
    frame.fogStart = 1000.0f;  // every quad below stands nearer than the fog
    frame.fogEnd = 2000.0f;
    return frame;
}

class V3deGpuTest : public RendererGpuTest {
protected:
    void SetUp() override {
        RendererGpuTest::SetUp();
        // The base SetUp may have skipped, and init must not run then because there is no device.
        if (IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(renderer_.init(device(), kRgba8, kDepth, &error)) << error;
    }
    void TearDown() override { renderer_.shutdown(); }

    // Draws the batches over a target filled with `background` and reads it back.
    std::vector<std::uint32_t> drawOver(std::uint32_t background, const std::vector<render::DrawBatch>& batches,
                                        const std::vector<SDL_GPUTexture*>& pages) {
        return drawOver(renderer_, background, batches, pages);
    }

    std::vector<std::uint32_t> drawOver(V3deRenderer& renderer, std::uint32_t background,
                                        const std::vector<render::DrawBatch>& batches,
                                        const std::vector<SDL_GPUTexture*>& pages,
                                        const V3deRenderer::Frame& frame = frameOfTarget()) {
        // A fresh target filled with the background and a fresh depth texture on every call, so
        // one draw leaves nothing behind for the next.
        SDL_GPUTexture* target = gpu_.texture(kRgba8, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                                              std::vector<std::uint32_t>(kW * kH, background));
        SDL_GPUTexture* depth =
            gpu_.texture(renderer.depthFormat, kW, kH, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
        if (!target || !depth) return {};
        // The batches are uploaded before the pass that draws them.
        renderer.upload(batches, frame);
        if (!pass({target}, depth, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p) {
                renderer.draw(cmd, p, pages, nullptr, V3deRenderer::kAllRanges);
            }))
            return {};
        return gpu_.download(target, kW, kH);
    }

    V3deRenderer renderer_;
};

TEST_F(V3deGpuTest, EachBlendModeMixesTheTexturedQuadWithTheTargetAsTheFlagsSay) {
    const std::uint32_t texel = 0xFF40C0FFu;       // bytes red 255, green 192, blue 64, alpha 255
    const std::uint32_t vertexColour = 0x60FF8040u;  // alpha 0x60, red 255, green 128, blue 64
    const std::uint32_t background = 0xFF205080u;  // red 128, green 80, blue 32
    SDL_GPUTexture* page = gpu_.texture(kRgba8, 2, 2, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>(4, texel));
    ASSERT_NE(page, nullptr) << SDL_GetError();

    // Expected source per channel is texel times vertex colour. For green that is 192/255 *
    // 128/255 ≈ 0.378. For alpha blending over a background green of 80/255 ≈ 0.314 with alpha
    // 0x60/255 ≈ 0.376, that gives 0.378 * 0.376 + 0.314 * 0.624 ≈ 0.338, or 86.
    const float alpha = 0x60 / 255.0f;
    const float vertex[3] = {1.0f, 128 / 255.0f, 64 / 255.0f};
    const struct {
        std::uint32_t flags;
        const char* name;
        std::function<float(float source, float destination)> blend;
    } modes[] = {
        {0x0000, "opaque", [](float s, float) { return s; }},
        {0x1000, "alpha blend with depth write", [&](float s, float d) { return s * alpha + d * (1 - alpha); }},
        {0x2000, "translucent alpha blend", [&](float s, float d) { return s * alpha + d * (1 - alpha); }},
        {0x2100, "additive", [](float s, float d) { return std::min(s + d, 1.0f); }},
        {0x2200, "darkening", [](float s, float d) { return d * (1 - s); }},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        const auto out = drawOver(background, {quadBatch(mode.flags, 10.0f, vertexColour)}, {page});
        ASSERT_EQ(out.size(), kW * kH) << SDL_GetError();
        for (int c = 0; c < 3; ++c) {
            const float source = channel(texel, c) / 255.0f * vertex[c];
            const float destination = channel(background, c) / 255.0f;
            const int want = static_cast<int>(std::lround(mode.blend(source, destination) * 255.0f));
            // A tolerance of 1 allows for rounding on the device against lround here.
            for (Uint32 p = 0; p < kW * kH; ++p) ASSERT_NEAR(channel(out[p], c), want, 1) << "pixel " << p << " channel " << c;
        }
        // Every mode writes the source alpha.
        for (Uint32 p = 0; p < kW * kH; ++p) ASSERT_NEAR(channel(out[p], 3), 0x60, 1) << "pixel " << p;
    }
}

// A model whose texture file is missing, from its submission to the picture: its polygons
// carry the untextured page, and the model textures' white texel there shows them in their
// vertex colours.
TEST_F(V3deGpuTest, AModelWithoutItsTextureFileIsDrawnInItsVertexColours) {
    // The installation is an empty temporary folder, so the model's texture file cannot be found.
    testkit::TempDir dir;
    const GameFiles files{dir.path()};
    ModelTextures textures(device(), files);

    render::testing::NodeGeometry node;
    node.name = "WALL";
    node.position = {0.0f, 0.0f, 100.0f};
    // Vertex colours are ARGB, so red 0xC0, green 0x80 and blue 0x40 read back as 0xFF4080C0.
    const std::uint32_t colour = 0x00C08040u;
    // Through plainView, x = ±400 at z = 100 lands at 320 ± 1280 and y at 240 ± 1280, so the quad
    // covers every pixel of the 8 x 8 target drawn below.
    for (const auto& [x, y] : {std::pair{-400.0f, -400.0f}, {-400.0f, 400.0f}, {400.0f, 400.0f}, {400.0f, -400.0f}})
        node.vertices.push_back(render::testing::vtx(x, y, 0.0f, colour));
    node.quads = {render::testing::quad(0, 1, 2, 3, 0)};
    auto model = render::testing::buildModel({node});
    model->meshPath = "DECORS/GONE.3DO";
    model->serial = 77;
    // One descriptor makes the quad's texture index 0 valid, so a texture is needed for it.
    model->textures.resize(1);
    model->textures[0].format = 8;
    model->textures[0].width = 64;
    model->textures[0].height = 64;
    game::SceneNodeTree tree(model);

    const render::SceneView view = render::testing::plainView();
    render::SceneRasterList list(view, render::testing::plainSettings());
    list.submitScene(tree, 0, textures.source(), -1);
    EXPECT_FALSE(textures.pages.lastError.empty()) << "the texture file is missing";
    const auto batches = render::buildDrawBatches(list, view, {});
    ASSERT_EQ(batches.size(), 1u);
    // Masked with 0x3F, the batch flags give the page, which here is the untextured page standing
    // in for the missing file.
    ASSERT_EQ(batches[0].flags & 0x3Fu, render::SceneRasterList::kUntexturedPage);

    V3deRenderer::Frame frame;
    frame.width = static_cast<float>(view.width);
    frame.height = static_cast<float>(view.height);
    // The frame takes the view's 640 x 480 size so that vertex positions map as the raster list
    // computed them; only the top-left 8 x 8 corner is drawn into.
    const auto out = drawOver(renderer_, 0xFF000000u, batches, textures.textures, frame);
    ASSERT_EQ(out.size(), kW * kH) << SDL_GetError();
    for (Uint32 p = 0; p < kW * kH; ++p) ASSERT_EQ(out[p], 0xFF4080C0u) << "pixel " << p;
}

TEST_F(V3deGpuTest, ColourKeyDiscardsTransparentTexelsAndTakesTheirAlpha) {
    // Left texel transparent red, right texel opaque green.
    SDL_GPUTexture* page =
        gpu_.texture(kRgba8, 2, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0x000000FFu, 0xFF00FF00u});
    ASSERT_NE(page, nullptr) << SDL_GetError();
    // Nearest filtering keeps each half of the two-texel page pure rather than blending the two
    // texels in the middle.
    renderer_.nearestFiltering = true;
    const std::uint32_t background = 0xFF804020u;

    // Flag 0x400 keys the quad and 0 draws it without the key. The left texel has alpha 0 and the
    // right one alpha 255.
    const auto keyed = drawOver(background, {quadBatch(0x400, 10.0f, 0xFFFFFFFFu)}, {page});
    ASSERT_EQ(keyed.size(), kW * kH) << SDL_GetError();
    const auto plain = drawOver(background, {quadBatch(0, 10.0f, 0xFFFFFFFFu)}, {page});
    ASSERT_EQ(plain.size(), kW * kH) << SDL_GetError();
    for (Uint32 y = 0; y < kH; ++y) {
        for (Uint32 x = 0; x < kW; ++x) {
            const Uint32 p = y * kW + x;
            if (x < kW / 2) {
                EXPECT_EQ(keyed[p], background) << x << "," << y << " is discarded";
                // Without the key, the transparent red texel is drawn and reads back as
                // 0xFF0000FF.
                EXPECT_EQ(plain[p], 0xFF0000FFu) << x << "," << y << " without the key the texel is drawn";
            } else {
                EXPECT_EQ(keyed[p], 0xFF00FF00u) << x << "," << y;
            }
        }
    }
}

TEST_F(V3deGpuTest, NearerWinsAndDepthsWithinOne24BitStepCountAsEqual) {
    SDL_GPUTexture* white =
        gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0xFFFFFFFFu});
    ASSERT_NE(white, nullptr) << SDL_GetError();
    // The window depth is 1 / z; around 0.01 a float resolves steps far finer than 2^-24.
    const double step = 1.0 / 16777216.0;
    // One step of 24-bit depth is 2^-24. base is 167772 steps ≈ 0.0099999, a view z of about 100.
    // Window depths base + 0.2 step and base + 0.4 step round to the same step, so the second quad
    // does not replace the first. base + 1.2 step rounds one step higher and wins.
    const double base = 167772.0 * step;
    // The window depth is 1 / z, so a wanted window depth is turned back into a view z.
    auto atDepth = [&](double windowDepth) { return static_cast<float>(1.0 / windowDepth); };
    // These are vertex colours in ARGB, so kRed reads back as 0xFF0000FF.
    constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;
    const struct {
        const char* name;
        float first;
        float second;
        std::uint32_t want;  // as read back: bytes red, green, blue, alpha
    } cases[] = {
        {"nearer drawn last", 20.0f, 10.0f, 0xFF00FF00u},
        {"farther drawn last", 10.0f, 20.0f, 0xFF0000FFu},
        {"nearer by less than a step", atDepth(base + 0.2 * step), atDepth(base + 0.4 * step), 0xFF0000FFu},
        {"nearer by a step", atDepth(base + 0.2 * step), atDepth(base + 1.2 * step), 0xFF00FF00u},
    };
    // The renderer's own depth format holds 32-bit floats and the shader rounds to 24 bits;
    // a true 24-bit target, where the device has one, must agree.
    std::vector<SDL_GPUTextureFormat> formats = {kDepth};
    if (SDL_GPUTextureSupportsFormat(device(), SDL_GPU_TEXTUREFORMAT_D24_UNORM, SDL_GPU_TEXTURETYPE_2D,
                                     SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET))
        formats.push_back(SDL_GPU_TEXTUREFORMAT_D24_UNORM);
    for (const SDL_GPUTextureFormat format : formats) {
        SCOPED_TRACE(format == kDepth ? "32-bit float depth" : "24-bit depth");
        // init takes the depth format, so each format gets its own renderer, shut down after its
        // cases.
        V3deRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.init(device(), kRgba8, format, &error)) << error;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto out =
                drawOver(renderer, 0xFF000000u, {quadBatch(0, c.first, kRed), quadBatch(0, c.second, kGreen)}, {white});
            ASSERT_EQ(out.size(), kW * kH) << SDL_GetError();
            for (Uint32 p = 0; p < kW * kH; ++p) ASSERT_EQ(out[p], c.want) << "pixel " << p;
        }
        renderer.shutdown();
    }
}

TEST_F(V3deGpuTest, ASecondBatchLitByItsOwnFirstLightReadsItAfterTheFirstBatchsLights) {
    SDL_GPUTexture* white =
        gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0xFFFFFFFFu});
    ASSERT_NE(white, nullptr) << SDL_GetError();
    // Each light stands 10 ahead of the eye, points along +z and has intensity 0.5. Only its red
    // and green differ.
    auto lightOf = [](std::uint8_t red, std::uint8_t green) {
        render::ViewLight light;
        light.position = {0.0f, 0.0f, 10.0f};
        light.direction = {0.0f, 0.0f, 1.0f};
        light.maxDistanceSquared = 100.0f;
        light.innerDistanceSquared = 100.0f;
        light.outerRadius = 10.0f;
        light.intensity = 0.5f;
        light.red = red;
        light.green = green;
        return light;
    };
    // The light goes into the batch's own list, and every vertex names index 0 of that list.
    // Drawing both batches therefore needs the second batch's index placed after the first batch's
    // single light.
    auto lit = [](render::DrawBatch batch, render::ViewLight light) {
        batch.lights = {light};
        for (render::DrawBatchVertex& v : batch.vertices) {
            v.normalZ = -1.0f;
            v.baseColour = 0;
            v.firstLight = 0;
            v.lightCount = 1;
        }
        return batch;
    };
    // The first batch, farther away and hidden, has a red light; the second a green one.
    const auto out = drawOver(0xFF000000u,
                              {lit(quadBatch(0, 50.0f, 0xFFFFFFFFu), lightOf(255, 0)),
                               lit(quadBatch(0, 10.0f, 0xFFFFFFFFu), lightOf(0, 255))},
                              {white});
    ASSERT_EQ(out.size(), kW * kH) << SDL_GetError();
    for (Uint32 p = 0; p < kW * kH; ++p) {
        ASSERT_EQ(channel(out[p], 0), 0) << p;
        // Green is about 255 * 0.5 = 128 from the second batch's own light. Red 0 shows the first
        // batch's light was not read in its place.
        ASSERT_NEAR(channel(out[p], 1), 128, 1) << p;
        ASSERT_EQ(channel(out[p], 2), 0) << p;
    }
}

TEST_F(V3deGpuTest, LinearDepthComesOnlyFromOpaqueRangesThatWriteDepth) {
    SDL_GPUTexture* white =
        gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0xFFFFFFFFu});
    SDL_GPUTexture* colour = gpu_.texture(kRgba8, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                                          std::vector<std::uint32_t>(kW * kH, 0xFF000000u));
    SDL_GPUTexture* linear = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                                          std::vector<std::uint32_t>(kW * kH, 0u));
    SDL_GPUTexture* depth = gpu_.texture(kDepth, kW, kH, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    ASSERT_TRUE(white && colour && linear && depth) << SDL_GetError();
    // With linear depth on, the pass takes a second colour target into which the view depth is
    // written.
    renderer_.linearDepthOutput = true;
    // An opaque quad at 40, an additive one in front of it at 25.
    renderer_.upload(std::vector<render::DrawBatch>{quadBatch(0, 40.0f, 0xFF800000u), quadBatch(0x2100, 25.0f, 0xFF000080u)}, frameOfTarget());
    ASSERT_TRUE(pass({colour, linear}, depth, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p) {
        renderer_.draw(cmd, p, {white}, nullptr, V3deRenderer::kAllRanges);
    }));
    const auto depths = gpu_.download(linear, kW, kH);
    const auto colours = gpu_.download(colour, kW, kH);
    ASSERT_EQ(depths.size(), kW * kH);
    ASSERT_EQ(colours.size(), kW * kH);
    for (Uint32 p = 0; p < kW * kH; ++p) {
        // The additive quad at 25 writes no linear depth, so 40 from the opaque quad remains.
        // Colour is red 0x80 from the opaque quad plus blue 0x80 added, read back as 0xFF800080.
        EXPECT_EQ(std::bit_cast<float>(depths[p]), 40.0f) << p;
        EXPECT_EQ(colours[p], 0xFF800080u) << p;
    }
}

TEST_F(V3deGpuTest, PhasesSplitTheRangesAroundOcclusion) {
    SDL_GPUTexture* white =
        gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0xFFFFFFFFu});
    SDL_GPUTexture* colour = gpu_.texture(kRgba8, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                                          std::vector<std::uint32_t>(kW * kH, 0xFF000000u));
    SDL_GPUTexture* depth = gpu_.texture(kDepth, kW, kH, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    ASSERT_TRUE(white && colour && depth) << SDL_GetError();
    // Opaque red far away, alpha-blended green with depth write in front.
    renderer_.upload(std::vector<render::DrawBatch>{quadBatch(0, 40.0f, 0xFFFF0000u), quadBatch(0x1000, 20.0f, 0x8000FF00u)}, frameOfTarget());
    std::vector<SDL_GPUTexture*> pages = {white};
    ASSERT_TRUE(pass({colour}, depth, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p) {
        // Only the opaque ranges are drawn in this pass.
        renderer_.draw(cmd, p, pages, nullptr, V3deRenderer::kOpaqueRanges);
    }));
    auto out = gpu_.download(colour, kW, kH);
    ASSERT_EQ(out.size(), kW * kH);
    // The opaque red quad, read back as bytes red, green, blue, alpha.
    EXPECT_EQ(out[0], 0xFF0000FFu) << "only the opaque range";
    // The second phase runs in a pass of its own over the kept colour (depth starts again).
    ASSERT_TRUE(pass({colour}, depth, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p) {
        renderer_.draw(cmd, p, pages, nullptr, V3deRenderer::kOtherRanges);
    }));
    out = gpu_.download(colour, kW, kH);
    ASSERT_EQ(out.size(), kW * kH);
    // Depth starts again at 0, so the green quad at 20 passes. Green at alpha 0x80 over red gives
    // red 255 * (1 - 128/255) ≈ 127 and green 255 * 128/255 = 128.
    EXPECT_NEAR(channel(out[0], 0), 127, 1);
    EXPECT_NEAR(channel(out[0], 1), 128, 1);
}

TEST_F(V3deGpuTest, FourSamplesKeyEachSampleAndResolveToTheSingleSamplePicture) {
    if (!SDL_GPUTextureSupportsSampleCount(device(), kRgba8, SDL_GPU_SAMPLECOUNT_4) ||
        !SDL_GPUTextureSupportsSampleCount(device(), kDepth, SDL_GPU_SAMPLECOUNT_4))
        GTEST_SKIP() << testkit::gpuSkip("no four-sample targets here");
    SDL_GPUTexture* page =
        gpu_.texture(kRgba8, 2, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, std::vector<std::uint32_t>{0x000000FFu, 0xFF00FF00u});
    SDL_GPUTexture* colour =
        gpu_.texture(kRgba8, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, {}, SDL_GPU_SAMPLECOUNT_4);
    SDL_GPUTexture* resolved = gpu_.texture(kRgba8, kW, kH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUTexture* depth =
        gpu_.texture(kDepth, kW, kH, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, {}, SDL_GPU_SAMPLECOUNT_4);
    ASSERT_TRUE(page && colour && resolved && depth) << SDL_GetError();
    // Level 2 goes with the four-sample targets made above, and nearest filtering keeps each half
    // of the page a single texel.
    renderer_.sampleLevel = 2;
    renderer_.nearestFiltering = true;
    renderer_.upload(std::vector<render::DrawBatch>{quadBatch(0x400, 10.0f, 0xFFFFFFFFu)}, frameOfTarget());

    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(device());
    ASSERT_NE(cmd, nullptr) << SDL_GetError();
    SDL_GPUColorTargetInfo target{};
    target.texture = colour;
    target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    // The four samples are resolved into the single-sample texture when the pass ends, and that
    // texture is the one read back.
    target.store_op = SDL_GPU_STOREOP_RESOLVE;
    target.resolve_texture = resolved;
    SDL_GPUDepthStencilTargetInfo depthInfo{};
    depthInfo.texture = depth;
    depthInfo.clear_depth = 0.0f;
    depthInfo.load_op = SDL_GPU_LOADOP_CLEAR;
    // Depth is not needed after the pass, so it is not stored.
    depthInfo.store_op = SDL_GPU_STOREOP_DONT_CARE;
    depthInfo.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depthInfo.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    SDL_GPURenderPass* p = SDL_BeginGPURenderPass(cmd, &target, 1, &depthInfo);
    renderer_.draw(cmd, p, {page}, nullptr, V3deRenderer::kAllRanges);
    SDL_EndGPURenderPass(p);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    ASSERT_NE(fence, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_WaitForGPUFences(device(), true, &fence, 1));
    SDL_ReleaseGPUFence(device(), fence);

    const auto out = gpu_.download(resolved, kW, kH);
    ASSERT_EQ(out.size(), kW * kH) << SDL_GetError();
    for (Uint32 y = 0; y < kH; ++y) {
        for (Uint32 x = 0; x < kW; ++x) {
            // The left half is keyed away in every sample and shows the cleared black; the right
            // half is green. There is no mixed edge pixel.
            EXPECT_EQ(out[y * kW + x], x < kW / 2 ? 0xFF000000u : 0xFF00FF00u) << x << "," << y;
        }
    }
}

TEST_F(V3deGpuTest, AFourSamplePipelineBuildsWhereTheDeviceHasFourSamples) {
    if (!SDL_GPUTextureSupportsSampleCount(device(), kRgba8, SDL_GPU_SAMPLECOUNT_4))
        GTEST_SKIP() << testkit::gpuSkip("no four-sample targets here");
    renderer_.sampleLevel = 2;
    // Pipelines build for two argument sets at level 2, the second with linear depth on. Level 4
    // gives null.
    EXPECT_NE(renderer_.pipeline(0, true), nullptr) << SDL_GetError();
    renderer_.linearDepthOutput = true;
    EXPECT_NE(renderer_.pipeline(1, false), nullptr) << SDL_GetError();
    renderer_.sampleLevel = 4;
    EXPECT_EQ(renderer_.pipeline(0, true), nullptr) << "a level outside 0..3";
}

// ---------------------------------------------------------------------------------------
// UI renderer

constexpr Uint32 kUiW = 32, kUiH = 8;

std::vector<std::uint32_t> testPicture() {
    // A fixed seed makes the picture the same on every run. Alpha is forced to 0xFF so every pixel
    // is opaque.
    std::mt19937 random(44);
    std::vector<std::uint32_t> picture(kUiW * kUiH);
    for (auto& p : picture) p = static_cast<std::uint32_t>(random()) | 0xFF000000u;
    return picture;
}

// The session's screen-effect generator answers 0..32767.
std::function<int(unsigned)> screenRandom(std::uint32_t seed) {
    auto state = std::make_shared<std::uint32_t>(seed);
    return [state](unsigned) {
        *state = *state * 214013u + 2531011u;
        return static_cast<int>((*state >> 16) & 0x7FFFu);
    };
}

class UiGpuTest : public RendererGpuTest {
protected:
    void SetUp() override {
        RendererGpuTest::SetUp();
        if (IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(renderer_.init(device(), kRgba8, &error)) << error;
    }
    void TearDown() override { renderer_.shutdown(); }

    // Draws `draw` over a kUiW x kUiH target that starts as `picture`, with a copy of the
    // picture to sample, and reads the target back.
    std::vector<std::uint32_t> drawOver(
        const std::vector<std::uint32_t>& picture,
        const std::function<void(SDL_GPUCommandBuffer*, SDL_GPURenderPass*, SDL_GPUTexture*)>& draw) {
        SDL_GPUTexture* target = gpu_.texture(kRgba8, kUiW, kUiH, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, picture);
        SDL_GPUTexture* copy = gpu_.texture(kRgba8, kUiW, kUiH, SDL_GPU_TEXTUREUSAGE_SAMPLER, picture);
        if (!target || !copy) return {};
        // The draw samples the copy, a texture other than the target it writes to.
        if (!pass({target}, nullptr, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p) { draw(cmd, p, copy); }))
            return {};
        return gpu_.download(target, kUiW, kUiH);
    }

    UiRenderer renderer_;
};

TEST_F(UiGpuTest, NoiseRectanglesMatchTheCpuEffect) {
    const auto picture = testPicture();
    render::ScreenNoise noise;
    noise.bandsOn = 1;
    noise.burst = 8;
    const auto random = screenRandom(1);
    // A hand-made effect pins solid runs, copies with masks and a copy from another row.
    auto pinned = std::make_shared<render::NoiseEffect>();
    pinned->width = kUiW;
    pinned->entries = {{1, -1, 0xF800, 0x001F}, {2, -1, 0xF800, 0x001F}, {3, 40, 0, 0x0841},
                       {4, 41, 0, 0x0841},      {5, 42, 0, 0},          {6, 70, 0, 0x8000}};

    render::Ui2dList list;
    std::vector<std::shared_ptr<const render::NoiseEffect>> effects = {pinned};
    // Three frames from the noise generator, which take successive values from the shared random
    // state.
    for (int frame = 0; frame < 3; ++frame) effects.push_back(noise.render(4, 1, 20, 6, kUiW, kUiH, random));
    for (const auto& effect : effects) {
        ASSERT_FALSE(effect->entries.empty());
        list.unlayered.push_back(render::Ui2dNoise{{0, 0, 1, 1}, effect});
    }
    renderer_.upload(list, kUiW, kUiH, {});
    ASSERT_TRUE(renderer_.hasNoise());
    // Upload makes one segment per effect plus one more. The loop below draws only the first
    // effects.size() segments.
    ASSERT_EQ(renderer_.segments.size(), effects.size() + 1);

    for (std::size_t i = 0; i < effects.size(); ++i) {
        SCOPED_TRACE(i);
        const auto out = drawOver(picture, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p, SDL_GPUTexture* copy) {
            // Each segment is drawn on its own over a fresh target and compared with the CPU
            // effect on the same picture.
            renderer_.drawNoise(cmd, p, kUiW, kUiH, copy, renderer_.segments[i]);
        });
        ASSERT_EQ(out.size(), picture.size()) << SDL_GetError();
        auto want = picture;
        render::applyNoise(*effects[i], want, kUiW, kUiH);
        for (Uint32 p = 0; p < kUiW * kUiH; ++p) ASSERT_EQ(out[p], want[p]) << "pixel " << p;
    }
}

// The effect as the GPU can show it: a pixel at the start of a row cannot read the last
// pixel of the row above (the bit a fade shift spills there), so that term is dropped.
render::ShiftEffect withoutRowSpill(const render::ShiftEffect& made) {
    // Works on the expanded effect, so patterned effects are filtered the same way as pinned ones.
    const render::ShiftEffect effect = render::expandShift(made);
    render::ShiftEffect out;
    out.width = effect.width;
    for (const render::ShiftEffect::Entry& entry : effect.entries) {
        // The entry keeps its pixel and starts at the end of out.segments. Its count grows with
        // each term it keeps.
        render::ShiftEffect::Entry kept{entry.pixel, static_cast<std::int32_t>(out.segments.size()), 0};
        for (std::int32_t k = entry.first; k < entry.first + entry.count; ++k) {
            const render::ShiftSegment& term = effect.segments[static_cast<std::size_t>(k)];
            // A term is dropped only when the pixel starts a row and reads pixel - 1, the last
            // pixel of the row above. With width 32, pixel 64 reading 63 is dropped.
            if (entry.pixel % effect.width == 0 && term.source == entry.pixel - 1) continue;
            out.segments.push_back(term);
            ++kept.count;
        }
        out.entries.push_back(kept);
    }
    return out;
}

TEST_F(UiGpuTest, ShiftMatchesTheCpuEffect) {
    const auto picture = testPicture();
    auto pinned = std::make_shared<render::ShiftEffect>();
    pinned->width = kUiW;
    // Pixel 33 copies itself; 34 takes its own low bits and its left neighbour's top bit;
    // 35 has no terms and turns black; 36 moves bits right; 64 starts a row and would take
    // the top bit of the row above's last pixel.
    pinned->segments = {{33, 0, 0xFFFF}, {34, 1, 0xFFFE}, {33, -15, 0x0001}, {36, -3, 0x1FFF},
                        {64, 1, 0xFFFE}, {63, -15, 0x0001}};
    pinned->entries = {{33, 0, 1}, {34, 1, 2}, {35, 3, 0}, {36, 3, 1}, {64, 4, 2}};

    // Shared patterns: pixels 65 and 66 mix their own bits with their left neighbours';
    // pixel 96 starts a row, where its pattern's four left terms drop out and its own high
    // bits, a fifth term, get a channel (inside a row the left terms would fill all four);
    // 98 names no pattern and turns black.
    auto patterned = std::make_shared<render::ShiftEffect>();
    patterned->width = kUiW;
    patterned->terms = {
        {0, 1, 0xFFFE}, {-1, -15, 0x0001},                                              // pattern 0
        {-1, -15, 0x0001}, {-1, -13, 0x0002}, {-1, -11, 0x0004}, {-1, -9, 0x0008}, {0, 0, 0xFFF0},  // 1
    };
    patterned->patterns = {{0, 2}, {2, 5}};
    patterned->patterned = {{65, 0}, {66, 0}, {96, 1}, {98, 5}};
    ASSERT_NE(render::quantize565(picture[96]) & 0xFFF0, 0) << "the row start must show its own high bits";

    render::ScreenFadeNoise fade;
    // The fade starts at time 1000, so apply(1000) gives its first step.
    fade.start(1000);
    const auto random = screenRandom(7);
    std::vector<std::shared_ptr<const render::ShiftEffect>> effects = {pinned, patterned};
    // From the densest step, at the start, to a thinner one.
    for (unsigned now : {1000u, 1100u, 1600u}) effects.push_back(fade.apply(now, kUiW, kUiH, random));

    for (std::size_t i = 0; i < effects.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(effects[i] && !effects[i]->empty());
        render::Ui2dList list;
        list.shift = effects[i];
        renderer_.upload(list, kUiW, kUiH, {});
        // Upload must produce at least one shift entry for drawShift to have work.
        ASSERT_GT(renderer_.shiftCount, 0u);
        const auto out = drawOver(picture, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p, SDL_GPUTexture* copy) {
            renderer_.drawShift(cmd, p, kUiW, kUiH, copy);
        });
        ASSERT_EQ(out.size(), picture.size()) << SDL_GetError();
        auto want = picture;
        // The GPU result is compared with the CPU effect after the row spill has been removed.
        render::applyShift(withoutRowSpill(*effects[i]), want, kUiW, kUiH);
        for (Uint32 p = 0; p < kUiW * kUiH; ++p) ASSERT_EQ(out[p], want[p]) << "pixel " << p;
    }

    // The spill is the only difference from the whole effect.
    auto whole = picture;
    auto shown = picture;
    render::applyShift(*pinned, whole, kUiW, kUiH);
    render::applyShift(withoutRowSpill(*pinned), shown, kUiW, kUiH);
    for (Uint32 p = 0; p < kUiW * kUiH; ++p) {
        // Only pixel 64, the row start with a spill term, may differ.
        if (p != 64) EXPECT_EQ(shown[p], whole[p]) << p;
    }
}

TEST_F(UiGpuTest, PicturesWhosePixelsDoNotFillTheirSizeAreNotCopied) {
    auto shortBitmap = std::make_shared<formats::Bitmap>();
    shortBitmap->width = 4;
    shortBitmap->height = 4;
    // 15 pixels for a 4 x 4 bitmap that needs 16. The text surface below has 3 pixels where 32 x 8
    // needs 256, and the empty bitmap has neither size nor pixels.
    shortBitmap->pixels.assign(15, 0xFFFFFFFFu);
    auto empty = std::make_shared<formats::Bitmap>();
    game::TextSurface text;
    text.width = kUiW;
    text.height = kUiH;
    text.pixels.assign(3, 0xFFFFFFFFu);
    UiRenderer::Sources sources;
    sources.image = [&](std::int32_t id) -> std::shared_ptr<const formats::Bitmap> { return id == 1 ? shortBitmap : empty; };
    sources.text = &text;
    sources.cloud = shortBitmap;
    render::Ui2dList list;
    list.unlayered.push_back(render::Ui2dBlit{{0, 0, 4, 4}, {0, 0, 4, 4}, 1});
    list.unlayered.push_back(render::Ui2dBlit{{0, 0, 4, 4}, {0, 0, 4, 4}, 2});
    list.unlayered.push_back(render::Ui2dTextBlit{{0, 0, 4, 4}, {0, 0, 4, 4}});
    list.unlayered.push_back(render::Ui2dCloud{{0, 0, 4, 4}, {0, 0, 4, 4}});
    renderer_.upload(list, kUiW, kUiH, sources);
    // Not one of the four commands makes a range or a texture. The image ids still get entries,
    // each null.
    EXPECT_TRUE(renderer_.ranges.empty());
    EXPECT_EQ(renderer_.textTexture, nullptr);
    EXPECT_EQ(renderer_.cloudTexture, nullptr);
    EXPECT_EQ(renderer_.images.at(1), nullptr);
    EXPECT_EQ(renderer_.images.at(2), nullptr);
}

std::shared_ptr<const formats::Bitmap> solidBitmap(std::uint32_t width, std::uint32_t height, std::uint32_t pixel) {
    auto bitmap = std::make_shared<formats::Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(width * height, pixel);
    return bitmap;
}

TEST_F(UiGpuTest, ImagesAndTextAreCopiedAndABitmapChangedUnderItsIdIsUploadedAgain) {
    std::shared_ptr<const formats::Bitmap> current = solidBitmap(4, 4, 0xFF0000FFu);
    int asked = 0;
    UiRenderer::Sources sources;
    sources.image = [&](std::int32_t id) {
        ++asked;
        // Counts the questions. Only id 5 answers, with whatever current holds at the time.
        return id == 5 ? current : nullptr;
    };
    game::TextSurface text;
    text.width = kUiW;
    text.height = kUiH;
    text.pixels.assign(kUiW * kUiH, 0x00000000u);  // transparent: the alpha test drops it
    // A single opaque white pixel at (20, 2), inside the text blit's rectangle from x 16 to 32.
    text.pixels[2 * kUiW + 20] = 0xFFFFFFFFu;
    sources.text = &text;

    render::Ui2dList list;
    list.unlayered.push_back(render::Ui2dBlit{{0, 0, 4, 4}, {0, 0, 4, 4}, 5});
    list.unlayered.push_back(render::Ui2dTextBlit{{16, 0, 32, 8}, {16, 0, 32, 8}});
    const std::vector<std::uint32_t> black(kUiW * kUiH, 0xFF000000u);

    auto drawAll = [&] {
        return drawOver(black, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p, SDL_GPUTexture*) {
            // Ranges from index 0. The 100 reaches past the last range, and drawing stops there.
            renderer_.draw(cmd, p, kUiW, kUiH, 0, 100);
        });
    };
    renderer_.upload(list, kUiW, kUiH, sources);
    auto out = drawAll();
    ASSERT_EQ(out.size(), black.size()) << SDL_GetError();
    // The 4 x 4 red bitmap covers (0, 0) to (3, 3), and (4, 0) stays black.
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[3 * kUiW + 3], 0xFF0000FFu);
    EXPECT_EQ(out[4], 0xFF000000u);
    EXPECT_EQ(out[2 * kUiW + 20], 0xFFFFFFFFu);
    EXPECT_EQ(out[2 * kUiW + 21], 0xFF000000u);

    // Same bitmap, same text: nothing is made again.
    SDL_GPUTexture* image = renderer_.images.at(5);
    SDL_GPUTexture* textTexture = renderer_.textTexture;
    // Uploading the same bitmap and the same text again reuses both textures.
    renderer_.upload(list, kUiW, kUiH, sources);
    EXPECT_EQ(renderer_.images.at(5), image);
    EXPECT_EQ(renderer_.textTexture, textTexture);

    // A new picture under the same id, and new text, show on the next frame.
    current = solidBitmap(4, 4, 0xFFFF0000u);
    text.pixels[2 * kUiW + 20] = 0x00000000u;
    text.pixels[2 * kUiW + 21] = 0xFF00FF00u;
    renderer_.upload(list, kUiW, kUiH, sources);
    out = drawAll();
    ASSERT_EQ(out.size(), black.size()) << SDL_GetError();
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[2 * kUiW + 20], 0xFF000000u);
    EXPECT_EQ(out[2 * kUiW + 21], 0xFF00FF00u);
    // One question per upload of the single blit, over three uploads.
    EXPECT_EQ(asked, 3) << "one question per blit";
}

TEST_F(UiGpuTest, TwoCloudCommandsDrawFromOneLiveTexture) {
    UiRenderer::Sources sources;
    sources.cloud = solidBitmap(2, 2, 0xFF00FFFFu);
    render::Ui2dList list;
    // The 2 x 2 cloud is stretched to 4 x 8 at x 0 to 4 and again at x 8 to 12.
    list.unlayered.push_back(render::Ui2dCloud{{0, 0, 2, 2}, {0, 0, 4, 8}});
    // A line between the two clouds splits them into separate ranges, and both ranges still use
    // the single cloud texture.
    list.unlayered.push_back(render::Ui2dLine{0, 0, 0xFF000000u, 1, 0, 0xFF000000u, 1});
    list.unlayered.push_back(render::Ui2dCloud{{0, 0, 2, 2}, {8, 0, 12, 8}});
    renderer_.upload(list, kUiW, kUiH, sources);
    ASSERT_EQ(renderer_.ranges.size(), 3u);
    EXPECT_EQ(renderer_.ranges[0].texture, renderer_.cloudTexture);
    EXPECT_EQ(renderer_.ranges[2].texture, renderer_.cloudTexture);
    const auto out = drawOver(std::vector<std::uint32_t>(kUiW * kUiH, 0xFF000000u),
                              [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p, SDL_GPUTexture*) {
                                  renderer_.draw(cmd, p, kUiW, kUiH, 0, 100);
                              });
    ASSERT_EQ(out.size(), kUiW * kUiH) << SDL_GetError();
    // x = 1 and x = 9 lie inside the two clouds, and x = 5 lies between them, where the black
    // remains.
    EXPECT_EQ(out[5 * kUiW + 1], 0xFF00FFFFu);
    EXPECT_EQ(out[5 * kUiW + 9], 0xFF00FFFFu);
    EXPECT_EQ(out[5 * kUiW + 5], 0xFF000000u);
}

TEST_F(UiGpuTest, DrawStopsAtTheLastRangeAndBlendsByKind) {
    // Five one-pixel-wide columns whose kinds alternate, so none share a range.
    render::Ui2dList list;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t flags = i % 2 == 0 ? 0u : 1u;  // opaque, additive
        const std::int32_t h = kUiH;
        list.unlayered.push_back(
            render::Ui2dQuad{i, 0, 0x80102030u, i + 1, 0, 0x80102030u, i + 1, h, 0x80102030u, i, h, 0x80102030u, flags});
    }
    renderer_.upload(list, kUiW, kUiH, {});
    ASSERT_EQ(renderer_.ranges.size(), 5u);
    const std::uint32_t background = 0xFF050505u;
    const auto out = drawOver(std::vector<std::uint32_t>(kUiW * kUiH, background),
                              [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* p, SDL_GPUTexture*) {
                                  // Drawing starts at range 3, so columns 0 to 2 stay untouched.
                                  renderer_.draw(cmd, p, kUiW, kUiH, 3, 100);
                              });
    ASSERT_EQ(out.size(), kUiW * kUiH) << SDL_GetError();
    for (Uint32 x = 0; x < 3; ++x) EXPECT_EQ(out[x], background) << x;
    // Additive: the background's 0x05 plus 0x10, 0x20 and 0x30 gives red 0x15, green 0x25 and blue
    // 0x35, read back with the source alpha 0x80 as 0x80352515.
    EXPECT_EQ(out[3], 0x80352515u) << "additive: colour added, source alpha kept";
    EXPECT_EQ(out[4], 0x80302010u) << "opaque";
    EXPECT_EQ(out[5], background);
}

}  // namespace
}  // namespace velmora::debug
