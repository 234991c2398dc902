// The SPIR-V forms of the built-in shaders run on a real device (lavapipe on a virtual display
// here) and compared with the CPU references. Skipped when no GPU device can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "gpu_harness.h"
#include "render/shader_reference.h"
#include "tests/support/gpu_skip.h"

// Mesa's software Vulkan driver compiles pipelines with LLVM, which frees with free() some
// memory it took with operator new; the sanitizer would stop this binary inside the driver.
// Every other sanitizer check stays on.
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }

namespace velmora::render {
namespace {

using test::GpuHarness;

// The 8-bit RGBA format used for every colour target and sampled colour texture in these tests.
// Downloads come back as one uint32 per pixel with red in the low byte, which is how toColor and
// the per-channel loops read them.
constexpr SDL_GPUTextureFormat kRgba8 = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;

// Splits a packed pixel, red in the low byte and alpha in the top byte, into four floats divided
// by 255. For example 0x80FFFFFF gives (1, 1, 1, 128/255).
ShaderColor toColor(std::uint32_t rgba) {
    return {static_cast<float>(rgba & 0xFF) / 255.0f, static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xFF) / 255.0f, static_cast<float>(rgba >> 24) / 255.0f};
}

class ShaderGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so every test body can assume a
        // working device.
        if (!gpu_.ready()) GTEST_SKIP() << testkit::gpuSkip("no GPU to run the shaders on: ", gpu_.reason());
    }
    GpuHarness gpu_;
};

// Four 4-byte fields make 16 bytes, the uniformBlockBytes listed for film_grain; pad only fills
// the block out to that size.
struct FilmGrainUniforms {
    float strength, cell;
    std::uint32_t seed, pad;
};

TEST_F(ShaderGpuTest, FilmGrainMatchesTheCpuReferencePerPixelAndPerCell) {
    constexpr Uint32 W = 40, H = 24;
    std::vector<std::uint32_t> source(W * H);
    for (Uint32 y = 0; y < H; ++y) {
        // Pixel (x, y) gets red 6x, green 10y, blue 4(x+y) and alpha 200. At the corner (39, 23)
        // these are 234, 230 and 248, so no channel spills into the next byte.
        for (Uint32 x = 0; x < W; ++x) source[y * W + x] = (x * 6) | (y * 10) << 8 | ((x + y) * 4) << 16 | 200u << 24;
    }
    SDL_GPUShader* vs = gpu_.shader("screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    // The three counts are, in order, the sampler, storage buffer and uniform buffer counts of the
    // film_grain row in shaderExpectations (1, 0, 1).
    SDL_GPUShader* fs = gpu_.shader("film_grain", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, 1);
    ASSERT_TRUE(vs && fs) << SDL_GetError();
    SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, kRgba8);
    SDL_GPUTexture* src = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, source);
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && src && target && sampler) << SDL_GetError();

    // Each cell size is paired with its own seed. A cell of 1 checks grain pixel by pixel, and a
    // cell of 3 checks grain that spans several pixels.
    for (const FilmGrainUniforms u : {FilmGrainUniforms{0.5f, 1.0f, 1234u, 0u}, FilmGrainUniforms{0.5f, 3.0f, 77u, 0u}}) {
        SCOPED_TRACE(u.cell);
        ASSERT_TRUE(gpu_.render(target, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUTextureSamplerBinding binding{src, sampler};
            SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
            SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
            // screen_vs declares no vertex inputs, so three vertices are drawn with no vertex
            // buffer bound; the checks below expect the whole target to be written.
            SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
        }));
        const auto out = gpu_.download(target, W, H);
        ASSERT_EQ(out.size(), source.size());
        for (Uint32 y = 0; y < H; ++y) {
            for (Uint32 x = 0; x < W; ++x) {
                // The CPU reference gets the same source colour, integer pixel coordinates and
                // uniforms. A tolerance of 1 per byte allows for rounding differences between the
                // GPU and unormByte.
                const ShaderColor want = filmGrainPixel(toColor(source[y * W + x]), static_cast<std::int32_t>(x),
                                                        static_cast<std::int32_t>(y), u.strength, u.cell, u.seed);
                for (int c = 0; c < 4; ++c) {
                    const int got = static_cast<int>((out[y * W + x] >> (8 * c)) & 0xFF);
                    ASSERT_NEAR(got, unormByte(want[static_cast<std::size_t>(c)]), 1) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

// 32 bytes per vertex: position at offset 0, texture coordinate at 8 and colour at 16. These match
// the three attributes and the stride that run gives the pipeline.
struct UiVertex {
    float x, y, u, v;
    float color[4];
};

// One quad per pixel, reading that pixel's centre, with the pixel's own colour or codes.
std::vector<UiVertex> pixelQuads(Uint32 w, Uint32 h, const std::vector<ShaderColor>& colors) {
    std::vector<UiVertex> v;
    for (Uint32 y = 0; y < h; ++y) {
        for (Uint32 x = 0; x < w; ++x) {
            const ShaderColor& c = colors[y * w + x];
            // Coordinates land on the texel centre. With W = 32, x = 0 gives 0.5/32 = 0.015625, so
            // nearest sampling reads exactly pixel x of the frame.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
            // Two triangles, six corners, cover the unit square of pixel (x, y) in pixel units.
            // ui_vs receives the target size as its uniform to place them.
            const float corners[6][2] = {{x0, y0}, {x0 + 1, y0}, {x0, y0 + 1}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}};
            // The colour slot carries real colours for ui_noise and packed integer codes for
            // ui_shift; the float attribute holds either.
            for (const auto& p : corners) v.push_back({p[0], p[1], u, t, {c[0], c[1], c[2], c[3]}});
        }
    }
    return v;
}

class UiShaderGpuTest : public ShaderGpuTest {
protected:
    static constexpr Uint32 W = 32, H = 8;

    // `uniforms` is the fragment shader's uniform buffer count, 0 or 1 here. Any creation or
    // render failure returns an empty vector, which callers catch with their size check.
    std::vector<std::uint32_t> run(const char* fragment, Uint32 uniforms, const std::vector<std::uint32_t>& frame,
                                   const std::vector<ShaderColor>& colors) {
        SDL_GPUShader* vs = gpu_.shader("ui_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 1);
        SDL_GPUShader* fs = gpu_.shader(fragment, SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, uniforms);
        if (!vs || !fs) return {};
        const std::vector<SDL_GPUVertexAttribute> attributes = {
            {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 0},
            {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 8},
            {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 16},
        };
        SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, kRgba8, attributes, sizeof(UiVertex));
        SDL_GPUTexture* copy = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, frame);
        SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
        SDL_GPUSampler* sampler = gpu_.nearestSampler();
        const auto quads = pixelQuads(W, H, colors);
        SDL_GPUBuffer* vertices =
            gpu_.vertexBuffer(quads.data(), static_cast<Uint32>(quads.size() * sizeof(UiVertex)));
        if (!pipeline || !copy || !target || !sampler || !vertices) return {};
        const float size[2] = {static_cast<float>(W), static_cast<float>(H)};
        // A step of one pixel to the right in texture space and none vertically. It is pushed only
        // when the fragment shader has a uniform block, which for ui_shift is these 8 bytes.
        const float texel[2] = {1.0f / static_cast<float>(W), 0.0f};
        const bool ok = gpu_.render(target, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUBufferBinding vb{vertices, 0};
            SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
            SDL_GPUTextureSamplerBinding binding{copy, sampler};
            SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
            // The 8-byte target size matches ui_vs's uniformBlockBytes of 8.
            SDL_PushGPUVertexUniformData(cmd, 0, size, sizeof size);
            if (uniforms > 0) SDL_PushGPUFragmentUniformData(cmd, 0, texel, sizeof texel);
            // Six vertices per pixel: 32 × 8 × 6 = 1536 vertices.
            SDL_DrawGPUPrimitives(pass, static_cast<Uint32>(quads.size()), 1, 0, 0);
        });
        return ok ? gpu_.download(target, W, H) : std::vector<std::uint32_t>{};
    }

    std::vector<std::uint32_t> randomFrame(std::mt19937& random) {
        std::vector<std::uint32_t> frame(W * H);
        // Alpha is forced to 255 so only the colour bytes vary. mt19937 yields 32-bit values, so
        // the cast keeps every bit.
        for (auto& p : frame) p = static_cast<std::uint32_t>(random()) | 0xFF000000u;
        return frame;
    }
};

TEST_F(UiShaderGpuTest, NoiseShaderMatchesTheCpuReference) {
    std::mt19937 random(21);
    const auto frame = randomFrame(random);
    std::vector<ShaderColor> colors(W * H);
    for (auto& c : colors) {
        if (random() % 3 == 0) {  // a finished pixel
            c = {static_cast<float>(random() % 256) / 255.0f, static_cast<float>(random() % 256) / 255.0f,
                 static_cast<float>(random() % 256) / 255.0f, 0.25f};
        } else {
            // The other pixels carry whole numbers up to 31, 63 and 31 with alpha 1. These values
            // are above 1, so an 8-bit texture could not hold them, but the float vertex attribute
            // can.
            c = {static_cast<float>(random() % 32), static_cast<float>(random() % 64), static_cast<float>(random() % 32),
                 1.0f};
        }
    }
    const auto out = run("ui_noise", 0, frame, colors);
    ASSERT_EQ(out.size(), frame.size()) << SDL_GetError();
    for (Uint32 p = 0; p < W * H; ++p) {
        // The comparison is exact, with no tolerance.
        ASSERT_EQ(out[p], uiNoisePixel(frame[p], colors[p])) << "pixel " << p;
    }
}

TEST_F(UiShaderGpuTest, ShiftShaderMatchesTheCpuReference) {
    std::mt19937 random(5);
    const auto frame = randomFrame(random);
    std::vector<ShaderColor> codes(W * H);
    for (Uint32 p = 0; p < W * H; ++p) {
        // The first pixels pin the edge cases: nothing, a plain copy, a copy of the left pixel.
        if (p == 0) codes[p] = {0, 0, 0, 0};
        // 0xFFFF | 32 << 16 is 0x20FFFF = 2162687. It is below 2^24, so the float keeps it
        // exactly.
        if (p == 1) codes[p] = {static_cast<float>(0xFFFFu | 32u << 16), 0, 0, 0};
        // Adding bit 22 gives 0x60FFFF = 6356991, still exact in a float.
        if (p == 2) codes[p] = {0, static_cast<float>(0xFFFFu | 32u << 16 | 1u << 22), 0, 0};
        if (p < 3) continue;
        for (auto& c : codes[p]) {
            if (random() % 4 == 0) continue;  // an empty code
            // The largest code is 0xFFFF | 63 << 16 | 1 << 22 = 0x7FFFFF, below 2^24. Every random
            // code therefore survives the float conversion unchanged.
            const std::uint32_t mask = static_cast<std::uint32_t>(random()) & 0xFFFFu;
            const std::uint32_t shift = static_cast<std::uint32_t>(random() % 64);
            const std::uint32_t left = static_cast<std::uint32_t>(random() % 2);
            c = static_cast<float>(mask | shift << 16 | left << 22);
        }
    }
    const auto out = run("ui_shift", 1, frame, codes);
    ASSERT_EQ(out.size(), frame.size()) << SDL_GetError();
    for (Uint32 p = 0; p < W * H; ++p) {
        // The sampler clamps at the left edge, so the first pixel of a row reads itself.
        const std::uint32_t left = p % W == 0 ? frame[p] : frame[p - 1];
        ASSERT_EQ(out[p], uiShiftPixel(frame[p], left, codes[p])) << "pixel " << p;
    }
    // Pixel 0's codes are all zero, and it must come out as opaque black whatever the frame held.
    EXPECT_EQ(out[0], 0xFF000000u);
}

struct SsaoUniforms {
    // Three vec4s make 48 bytes, the uniformBlockBytes listed for ssao_occlusion.
    float frame[4], projection[4], fade[4];
};

TEST_F(ShaderGpuTest, OcclusionIsExactlyOneOnBackgroundAndBeyondTheFadeEnd) {
    constexpr Uint32 W = 16, H = 16;
    std::vector<std::uint32_t> depth(W * H, 0);  // 0.0f: nothing drawn
    const float far = 1000.0f;
    std::uint32_t farBits = 0;
    // memcpy stores the float's bit pattern in the 32-bit texel that the R32 float texture
    // uploads.
    std::memcpy(&farBits, &far, 4);
    // The first 128 of the 256 texels are rows 0 to 7.
    for (Uint32 p = 0; p < W * H / 2; ++p) depth[p] = farBits;  // top half at the fade end
    SDL_GPUShader* vs = gpu_.shader("screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* occlusion = gpu_.shader("ssao_occlusion", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, 1);
    SDL_GPUShader* composite = gpu_.shader("ssao_composite", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 0, 0);
    ASSERT_TRUE(vs && occlusion && composite) << SDL_GetError();
    SDL_GPUGraphicsPipeline* occlusionPipeline = gpu_.pipeline(vs, occlusion, kRgba8);
    SDL_GPUGraphicsPipeline* compositePipeline = gpu_.pipeline(vs, composite, kRgba8);
    SDL_GPUTexture* depthTexture =
        gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    SDL_GPUTexture* ao = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(occlusionPipeline && compositePipeline && depthTexture && ao && target && sampler) << SDL_GetError();

    // The second fade entry equals `far`, so the top half sits exactly at it. The bottom half
    // reads 0.
    const SsaoUniforms u{{16, 16, 22, 1.1f}, {12, 12, 8, 8}, {100, far, 0.4f, 0.004f}};
    ASSERT_TRUE(gpu_.render(ao, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
        SDL_BindGPUGraphicsPipeline(pass, occlusionPipeline);
        SDL_GPUTextureSamplerBinding binding{depthTexture, sampler};
        SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
        SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }));
    // 0xFFFFFFFF means all four channels are exactly 1 for every pixel.
    for (std::uint32_t p : gpu_.download(ao, W, H)) ASSERT_EQ(p, 0xFFFFFFFFu);

    // The composite leaves pixels where nothing was drawn at exactly 1 too.
    std::fill(depth.begin(), depth.end(), 0u);
    // The composite's second input is an all-zero depth texture, and its first is ao, which the
    // first pass filled with 1s.
    SDL_GPUTexture* empty = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    ASSERT_NE(empty, nullptr);
    // ssao_composite has no uniform block, so the command buffer is not used.
    ASSERT_TRUE(gpu_.render(target, [&](SDL_GPUCommandBuffer*, SDL_GPURenderPass* pass) {
        SDL_BindGPUGraphicsPipeline(pass, compositePipeline);
        SDL_GPUTextureSamplerBinding bindings[2] = {{ao, sampler}, {empty, sampler}};
        SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }));
    for (std::uint32_t p : gpu_.download(target, W, H)) ASSERT_EQ(p, 0xFFFFFFFFu);
}

TEST_F(ShaderGpuTest, OcclusionDarkensOnlyTheFloorOfAPitNotAFlatWall) {
    constexpr Uint32 W = 32, H = 32;
    // A wall at depth 50 facing the eye, with a square pit 10 units deep in the middle.
    std::vector<std::uint32_t> depth(W * H);
    auto bits = [](float f) {
        std::uint32_t b = 0;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // The pit covers x and y from 10 to 21, a 12 × 12 square at depth 60. The surrounding wall is
    // at depth 50.
    auto inPit = [](Uint32 x, Uint32 y) { return x >= 10 && x < 22 && y >= 10 && y < 22; };
    for (Uint32 y = 0; y < H; ++y) {
        for (Uint32 x = 0; x < W; ++x) depth[y * W + x] = bits(inPit(x, y) ? 60.0f : 50.0f);
    }
    SDL_GPUShader* vs = gpu_.shader("screen_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* fs = gpu_.shader("ssao_occlusion", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0, 1);
    ASSERT_TRUE(vs && fs) << SDL_GetError();
    SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, kRgba8);
    SDL_GPUTexture* depthTexture = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_SAMPLER, depth);
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && depthTexture && target && sampler) << SDL_GetError();
    const SsaoUniforms u{{W, H, 8, 1.1f}, {32, 32, 16, 16}, {100, 1000, 0.4f, 0.004f}};
    ASSERT_TRUE(gpu_.render(target, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
        SDL_BindGPUGraphicsPipeline(pass, pipeline);
        SDL_GPUTextureSamplerBinding binding{depthTexture, sampler};
        SDL_BindGPUFragmentSamplers(pass, 0, &binding, 1);
        SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
        SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
    }));
    const auto out = gpu_.download(target, W, H);
    ASSERT_EQ(out.size(), W * H);
    int darkened = 0;
    for (Uint32 y = 0; y < H; ++y) {
        for (Uint32 x = 0; x < W; ++x) {
            const std::uint32_t p = out[y * W + x];
            // Only the red byte is read for v; the next line checks that the other channels repeat
            // it.
            const std::uint32_t v = p & 0xFF;
            ASSERT_EQ(p, v * 0x01010101u) << x << "," << y;  // the same value in all four channels
            if (!inPit(x, y)) {
                ASSERT_EQ(v, 255u) << "wall " << x << "," << y;
            } else if (v < 255) {
                ++darkened;
            }
        }
    }
    // The pit's floor along its walls is occluded; its centre, further than the radius from
    // any wall, is not.
    EXPECT_GT(darkened, 0);
    // (10, 10) is the pit's corner texel, beside two walls. (16, 16) is its middle, 6 texels from
    // the nearest wall on every side.
    EXPECT_LT(out[10 * W + 10] & 0xFF, 255u);
    EXPECT_EQ(out[16 * W + 16] & 0xFF, 255u);
}

}  // namespace
}  // namespace velmora::render

namespace velmora::render {
namespace {

// Every field is a float, so there is no padding. The offsets are clip 0, uv 16, color 24, depth
// 40, uv2 44, view 52, normal 64, ambient 76 and lightRange 92, matching the nine attributes of
// v3deAttributes and v3de_vs's inputs 0 to 8.
struct V3deVertex {
    float clip[4];
    float uv[2];
    float color[4];
    float depth;
    float uv2[2];
    float view[3];
    float normal[3];
    float ambient[4];
    float lightRange[2];
};
// 25 floats × 4 bytes = 100. Adding a field without updating the attribute offsets fails here.
static_assert(sizeof(V3deVertex) == 100);

// 48 bytes, the uniformBlockBytes listed for every v3de fragment shader.
struct V3deUniforms {
    float fog[4];       // start, end, enabled, sample count
    float fogColor[4];  // rgb, un-premultiply
    float flags[4];     // colour key, texture alpha, environment, greyscale
};

// 64 bytes per light, read from a storage buffer.
struct V3deLight {
    float position[4], direction[4], color[4], radii[4];
};

const std::vector<SDL_GPUVertexAttribute>& v3deAttributes() {
    static const std::vector<SDL_GPUVertexAttribute> attributes = {
        {0, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 0},  {1, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 16},
        {2, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 24}, {3, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT, 40},
        {4, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 44}, {5, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, 52},
        {6, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, 64}, {7, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, 76},
        {8, 0, SDL_GPU_VERTEXELEMENTFORMAT_FLOAT2, 92},
    };
    return attributes;
}

// Two triangles over the whole target, every other attribute taken from `v`.
std::vector<V3deVertex> fullQuad(V3deVertex v) {
    // Corners in clip space from -1 to 1. z = 0.5 and w = 1 mean the divide leaves x and y
    // unchanged.
    const float corners[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<V3deVertex> out;
    for (const auto& c : corners) {
        v.clip[0] = c[0];
        v.clip[1] = c[1];
        v.clip[2] = 0.5f;
        v.clip[3] = 1.0f;
        out.push_back(v);
    }
    return out;
}

// kTextureCount stays last so that it counts the textures and sizes the arrays indexed by them.
enum V3deTexture { kWhite, kClear, kHalfAlpha, kGreen, kEnvironmentGrey, kTextureCount };

struct V3deCase {
    const char* what;
    V3deTexture texture;
    V3deVertex vertex;
    V3deUniforms uniforms;
    // When set, the pixel must keep 0 in the linear-depth target instead of the vertex depth 25.
    bool discarded;
    ShaderColor expected;
};

TEST_F(ShaderGpuTest, ThreeDShadingFollowsLightsFogGreyscaleAndTextureFlags) {
    constexpr Uint32 W = 4, H = 4;
    // The texels use the same byte order as toColor. kClear is white with alpha 0, kHalfAlpha has
    // alpha 0x80, kGreen is opaque green, and the environment grey is 0x80 in each colour channel,
    // which gives the 128/255 factors below.
    const std::uint32_t texels[kTextureCount] = {0xFFFFFFFFu, 0x00FFFFFFu, 0x80FFFFFFu, 0xFF00FF00u, 0xFF808080u};
    SDL_GPUTexture* textures[kTextureCount];
    for (int i = 0; i < kTextureCount; ++i) {
        // Each texture is 1 × 1, so any texture coordinate reads the same texel.
        textures[i] = gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, {texels[i]});
        ASSERT_NE(textures[i], nullptr) << SDL_GetError();
    }
    // Light 0 lights anything near the origin strongly; light 1 is a spot of limited reach.
    const V3deLight lights[3] = {
        {{0, 0, 0, 1000}, {0, 0, -1, 1.0e6f}, {1.0f, 0.5f, 2.0f, 1.0f}, {100, 50, 0, 0}},
        {{0, 0, 0, 400}, {0, 0, -1, 25}, {0.3f, 0.3f, 0.3f, 1.0f}, {20, 5, 0, 0}},
        {{0, 0, 0, 4}, {0, 0, -1, 1}, {1, 1, 1, 1}, {2, 1, 0, 0}},  // out of reach of (0, 0, 10)
    };
    // The three lights, 192 bytes, fill the storage buffer the fragment shader declares.
    SDL_GPUBuffer* lightBuffer = gpu_.buffer(SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ, lights, sizeof lights);
    SDL_GPUShader* vs = gpu_.shader("v3de_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    // v3de_depth writes two outputs, so the pipeline below gets two target formats and each draw
    // renders into both color and linearDepth.
    SDL_GPUShader* fs = gpu_.shader("v3de_depth", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1, 1);
    ASSERT_TRUE(lightBuffer && vs && fs) << SDL_GetError();
    SDL_GPUGraphicsPipeline* pipeline =
        gpu_.pipeline(vs, fs, {kRgba8, SDL_GPU_TEXTUREFORMAT_R32_FLOAT}, v3deAttributes(), sizeof(V3deVertex));
    SDL_GPUTexture* color = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUTexture* linearDepth = gpu_.texture(SDL_GPU_TEXTUREFORMAT_R32_FLOAT, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && color && linearDepth && sampler) << SDL_GetError();

    V3deVertex base{};
    base.color[0] = 0.2f;
    base.color[1] = 0.4f;
    base.color[2] = 0.6f;
    base.color[3] = 0.8f;
    // Every drawn pixel's linear depth must come out as exactly this value.
    base.depth = 25.0f;
    base.view[2] = 10.0f;
    base.normal[2] = 2.0f;  // normalised by the shader
    // Fog is disabled (third entry 0) with one sample, the fog colour rgb is (1, 0, 0), and every
    // flag is 0. With start 0 and end 100, depth 25 lies a quarter of the way, the 0.25 weight in
    // the fog case.
    const V3deUniforms plain{{0, 100, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    // Each case starts from base or plain and changes only the named fields, so a failure points
    // at one feature.
    auto with = [&](auto change) {
        V3deVertex v = base;
        change(v);
        return v;
    };
    auto uniforms = [&](auto change) {
        V3deUniforms u = plain;
        change(u);
        return u;
    };
    // The luminance of the vertex colour is 0.0598 + 0.2348 + 0.0684 = 0.363. In the greyscale
    // case the green texel greys to 0.587, hence 0.587 × grey.
    const float grey = [] {
        return 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.6f;
    }();

    const V3deCase cases[] = {
        {"no lights: the CPU's vertex colour", kWhite, base, plain, false, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"lights out of reach: the soft-saturated ambient", kWhite, with([](V3deVertex& v) {
             // Light 2 contributes nothing at view (0, 0, 10), so the result is the ambient alone.
             // Note that softSaturate is applied to the red and green channels but not to the 0.5
             // blue.
             v.ambient[0] = 0.9f, v.ambient[1] = 2.0f, v.ambient[2] = 0.5f, v.lightRange[0] = 2, v.lightRange[1] = 1;
         }),
         plain, false, {softSaturate(0.9f), softSaturate(2.0f), 0.5f, 0.8f}},
        {"a facing light adds its colour times intensity", kWhite, with([](V3deVertex& v) {
             // Ambient 0.1 plus light 0's colour (1, 0.5, 2) gives 1.1, 0.6 and 2.1; the two
             // channels above 1 are soft-saturated.
             v.ambient[0] = v.ambient[1] = v.ambient[2] = 0.1f, v.lightRange[0] = 0, v.lightRange[1] = 1;
         }),
         plain, false, {softSaturate(1.1f), 0.6f, softSaturate(2.1f), 0.8f}},
        {"beyond the inner radius the light fades linearly", kWhite, with([](V3deVertex& v) {
             v.lightRange[0] = 1, v.lightRange[1] = 1;
         }),
         plain, false, {0.2f, 0.2f, 0.2f, 0.8f}},
        {"the range starts at the first light", kWhite, with([](V3deVertex& v) {
             // With lights 1 and 2 in range, light 2 adds nothing, so red is ambient 0.25 plus the
             // 0.2 that light 1 gave alone in the case before.
             v.ambient[0] = 0.25f, v.lightRange[0] = 1, v.lightRange[1] = 2;
         }),
         plain, false, {0.45f, 0.2f, 0.2f, 0.8f}},
        {"fog blends towards the fog colour", kWhite, base, uniforms([](V3deUniforms& u) { u.fog[2] = 1; }), false,
         {1.0f * 0.25f + 0.2f * 0.75f, 0.4f * 0.75f, 0.6f * 0.75f, 0.8f}},
        {"greyscale greys both texture and light", kGreen, base, uniforms([](V3deUniforms& u) { u.flags[3] = 1; }),
         false, {0.587f * grey, 0.587f * grey, 0.587f * grey, 0.8f}},
        {"colour key discards transparent texels", kClear, base, uniforms([](V3deUniforms& u) { u.flags[0] = 1; }),
         true, {0, 0, 0, 0}},
        {"without colour key a transparent texel still draws", kClear, base, plain, false, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"texture alpha multiplies the vertex alpha", kHalfAlpha, base,
         uniforms([](V3deUniforms& u) { u.flags[1] = 1; }), false, {0.2f, 0.4f, 0.6f, 0.8f * 128.0f / 255.0f}},
        {"the environment map multiplies the colour", kWhite, base, uniforms([](V3deUniforms& u) { u.flags[2] = 1; }),
         false, {0.2f * 128.0f / 255.0f, 0.4f * 128.0f / 255.0f, 0.6f * 128.0f / 255.0f, 0.8f}},
    };
    for (const V3deCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh vertex buffer is built per case because each case changes vertex attributes.
        const auto quad = fullQuad(c.vertex);
        SDL_GPUBuffer* vertices = gpu_.vertexBuffer(quad.data(), static_cast<Uint32>(quad.size() * sizeof(V3deVertex)));
        ASSERT_NE(vertices, nullptr);
        // Two colour targets and an empty resolve list, so the colour and the linear depth are
        // both downloaded directly.
        ASSERT_TRUE(gpu_.render({color, linearDepth}, {}, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUBufferBinding vb{vertices, 0};
            SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
            // Slot 1 always holds the grey environment texture; only the case with flags[2] set
            // expects it to change the colour.
            SDL_GPUTextureSamplerBinding bindings[2] = {{textures[c.texture], sampler},
                                                        {textures[kEnvironmentGrey], sampler}};
            SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
            SDL_BindGPUFragmentStorageBuffers(pass, 0, &lightBuffer, 1);
            SDL_PushGPUFragmentUniformData(cmd, 0, &c.uniforms, sizeof c.uniforms);
            SDL_DrawGPUPrimitives(pass, static_cast<Uint32>(quad.size()), 1, 0, 0);
        }));
        const auto pixels = gpu_.download(color, W, H);
        const auto depths = gpu_.download(linearDepth, W, H);
        ASSERT_EQ(pixels.size(), W * H);
        ASSERT_EQ(depths.size(), W * H);
        for (Uint32 p = 0; p < W * H; ++p) {
            for (int k = 0; k < 4; ++k) {
                const int got = static_cast<int>((pixels[p] >> (8 * k)) & 0xFF);
                ASSERT_NEAR(got, unormByte(c.expected[static_cast<std::size_t>(k)]), 1) << "pixel " << p << " channel " << k;
            }
            float depth = 0;
            std::memcpy(&depth, &depths[p], 4);
            // An exact float comparison: discarded cases expect 0, and drawn cases expect exactly
            // the vertex depth 25.
            ASSERT_EQ(depth, c.discarded ? 0.0f : 25.0f) << "pixel " << p;
        }
    }
}

TEST_F(ShaderGpuTest, MultisampledShadingKeysEachSampleAndResolvesLikeSingleSampled) {
    constexpr Uint32 W = 4, H = 4;
    const auto samples = SDL_GPU_SAMPLECOUNT_4;
    if (!SDL_GPUTextureSupportsSampleCount(gpu_.device(), kRgba8, samples)) GTEST_SKIP() << testkit::gpuSkip("no 4-sample targets");
    SDL_GPUTexture* opaque = gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, {0xFFFFFFFFu});
    SDL_GPUTexture* clear = gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, {0x00FFFFFFu});
    // rgb 64/255 at alpha 128/255: un-premultiplied to about one half.
    SDL_GPUTexture* premultiplied = gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, {0x80404040u});
    // One zeroed light fills the storage binding the fragment shader declares. The vertex's zero
    // lightRange matches the first v3de case, where the output is the plain vertex colour.
    const V3deLight light{};
    SDL_GPUBuffer* lightBuffer = gpu_.buffer(SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ, &light, sizeof light);
    SDL_GPUShader* vs = gpu_.shader("v3de_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* fs = gpu_.shader("v3de_main_ms", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1, 1);
    SDL_GPUShader* depthFs = gpu_.shader("v3de_depth_ms", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1, 1);
    ASSERT_TRUE(opaque && clear && premultiplied && lightBuffer && vs && fs && depthFs) << SDL_GetError();
    // The main variant has only a colour output, so only one target format is given. Both
    // pipelines use 4 samples.
    SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, {kRgba8}, v3deAttributes(), sizeof(V3deVertex), samples);
    // The linear-depth variant must at least build for a multisampled pair of targets.
    EXPECT_NE(gpu_.pipeline(vs, depthFs, {kRgba8, SDL_GPU_TEXTUREFORMAT_R32_FLOAT}, v3deAttributes(),
                            sizeof(V3deVertex), samples),
              nullptr)
        << SDL_GetError();
    // Drawing goes into the 4-sample target, and the render pass resolves it into the
    // single-sample `resolved` texture, which is the one downloaded.
    SDL_GPUTexture* target = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, {}, samples);
    SDL_GPUTexture* resolved = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && target && resolved && sampler) << SDL_GetError();

    V3deVertex v{};
    v.color[0] = 0.2f;
    v.color[1] = 0.4f;
    v.color[2] = 0.6f;
    v.color[3] = 1.0f;
    const auto quad = fullQuad(v);
    SDL_GPUBuffer* vertices = gpu_.vertexBuffer(quad.data(), static_cast<Uint32>(quad.size() * sizeof(V3deVertex)));
    ASSERT_NE(vertices, nullptr);

    // In every case fog[3] is 4, the sample count under V3deUniforms' field comment. flags[0]
    // turns the colour key on and fogColor[3] turns un-premultiplying on.
    const struct {
        const char* what;
        SDL_GPUTexture* texture;
        V3deUniforms uniforms;
        ShaderColor expected;
    } cases[] = {
        {"keyed, every sample kept", opaque, {{0, 100, 0, 4}, {0, 0, 0, 0}, {1, 0, 0, 0}}, {0.2f, 0.4f, 0.6f, 1.0f}},
        {"keyed, no sample kept", clear, {{0, 100, 0, 4}, {0, 0, 0, 0}, {1, 0, 0, 0}}, {0, 0, 0, 0}},
        {"not keyed", clear, {{0, 100, 0, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {0.2f, 0.4f, 0.6f, 1.0f}},
        {"keyed and un-premultiplied", premultiplied, {{0, 100, 0, 4}, {0, 0, 0, 1}, {1, 0, 0, 0}},
         {0.2f * 0.5f, 0.4f * 0.5f, 0.6f * 0.5f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is listed as the colour target and `resolved` as its resolve texture.
        ASSERT_TRUE(gpu_.render({target}, {resolved}, [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
            SDL_BindGPUGraphicsPipeline(pass, pipeline);
            SDL_GPUBufferBinding vb{vertices, 0};
            SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
            SDL_GPUTextureSamplerBinding bindings[2] = {{c.texture, sampler}, {opaque, sampler}};
            SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
            SDL_BindGPUFragmentStorageBuffers(pass, 0, &lightBuffer, 1);
            SDL_PushGPUFragmentUniformData(cmd, 0, &c.uniforms, sizeof c.uniforms);
            SDL_DrawGPUPrimitives(pass, static_cast<Uint32>(quad.size()), 1, 0, 0);
        }));
        const auto pixels = gpu_.download(resolved, W, H);
        ASSERT_EQ(pixels.size(), W * H);
        for (Uint32 p = 0; p < W * H; ++p) {
            for (int k = 0; k < 4; ++k) {
                const int got = static_cast<int>((pixels[p] >> (8 * k)) & 0xFF);
                // A tolerance of 2 instead of 1 allows for rounding in the 4-sample resolve.
                ASSERT_NEAR(got, unormByte(c.expected[static_cast<std::size_t>(k)]), 2) << "pixel " << p << " channel " << k;
            }
        }
    }
}

TEST_F(ShaderGpuTest, FragmentDepthIsQuantisedTo24Bits) {
    constexpr Uint32 W = 4, H = 4;
    const auto depthFormat = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
    if (!SDL_GPUTextureSupportsFormat(gpu_.device(), depthFormat, SDL_GPU_TEXTURETYPE_2D,
                                      SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET)) {
        GTEST_SKIP() << testkit::gpuSkip("no 32-bit float depth targets");
    }
    SDL_GPUTexture* white = gpu_.texture(kRgba8, 1, 1, SDL_GPU_TEXTUREUSAGE_SAMPLER, {0xFFFFFFFFu});
    const V3deLight light{};
    SDL_GPUBuffer* lightBuffer = gpu_.buffer(SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ, &light, sizeof light);
    SDL_GPUShader* vs = gpu_.shader("v3de_vs", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0, 0);
    SDL_GPUShader* fs = gpu_.shader("v3de_main", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1, 1);
    ASSERT_TRUE(white && lightBuffer && vs && fs) << SDL_GetError();
    SDL_GPUGraphicsPipeline* pipeline = gpu_.pipeline(vs, fs, {kRgba8}, v3deAttributes(), sizeof(V3deVertex),
                                                      SDL_GPU_SAMPLECOUNT_1, depthFormat);
    SDL_GPUTexture* color = gpu_.texture(kRgba8, W, H, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    SDL_GPUTexture* depth = gpu_.texture(depthFormat, W, H, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    SDL_GPUSampler* sampler = gpu_.nearestSampler();
    ASSERT_TRUE(pipeline && color && depth && sampler) << SDL_GetError();

    // Near 1/1024 a 24-bit step spans 512 float steps: 0.6 and 1.4 steps above it both store as
    // one step above, 0.4 of a step as 1/1024 itself.
    const float base = 1.0f / 1024.0f;
    // 2^-24, one step of a 24-bit depth buffer.
    const float step = 1.0f / 16777216.0f;
    const V3deUniforms plain{{0, 100, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const struct {
        float z;
        std::uint32_t rgba;
        std::uint32_t expected;  // the pixel after this draw
    } draws[] = {
        {base + 1.4f * step, 0xFF0000FFu, 0xFF0000FFu},  // red, first
        {base + 0.6f * step, 0xFF00FF00u, 0xFF0000FFu},  // nearer, but the same 24-bit depth: hidden
        {base + 0.4f * step, 0xFFFF0000u, 0xFFFF0000u},  // a 24-bit step nearer: drawn
    };
    bool first = true;
    for (const auto& d : draws) {
        SCOPED_TRACE(d.rgba);
        V3deVertex v{};
        const ShaderColor c = toColor(d.rgba);
        for (int k = 0; k < 4; ++k) v.color[k] = c[static_cast<std::size_t>(k)];
        auto quad = fullQuad(v);
        // Only the clip z changes; w stays 1, so z passes unchanged to the depth test.
        for (auto& q : quad) q.clip[2] = d.z;
        SDL_GPUBuffer* vertices = gpu_.vertexBuffer(quad.data(), static_cast<Uint32>(quad.size() * sizeof(V3deVertex)));
        ASSERT_NE(vertices, nullptr);
        ASSERT_TRUE(gpu_.render(
            {color}, {},
            [&](SDL_GPUCommandBuffer* cmd, SDL_GPURenderPass* pass) {
                SDL_BindGPUGraphicsPipeline(pass, pipeline);
                SDL_GPUBufferBinding vb{vertices, 0};
                SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
                SDL_GPUTextureSamplerBinding bindings[2] = {{white, sampler}, {white, sampler}};
                SDL_BindGPUFragmentSamplers(pass, 0, bindings, 2);
                SDL_BindGPUFragmentStorageBuffers(pass, 0, &lightBuffer, 1);
                SDL_PushGPUFragmentUniformData(cmd, 0, &plain, sizeof plain);
                SDL_DrawGPUPrimitives(pass, static_cast<Uint32>(quad.size()), 1, 0, 0);
            },
            depth, !first));
        first = false;
        for (std::uint32_t p : gpu_.download(color, W, H)) ASSERT_EQ(p, d.expected);
    }
    // The CPU quantizer must agree with what the GPU showed: draws 0 and 1 share one 24-bit value,
    // and draw 2 is one step nearer.
    EXPECT_EQ(quantizeDepth24(draws[0].z), quantizeDepth24(draws[1].z));
    EXPECT_LT(quantizeDepth24(draws[2].z), quantizeDepth24(draws[1].z));
}

}  // namespace
}  // namespace velmora::render
