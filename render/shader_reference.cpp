/*
 * CPU reference arithmetic for the built-in shaders, kept in single precision so that GPU output
 * can be compared with it. A few small helpers (grey, clamp01, roundedField, mix) feed the
 * exported functions. pcg3d hashes grain-cell coordinates, filmGrainValue turns a hash into a
 * grain value, filmGrainNoise blends cell values, and filmGrainPixel applies the grain with a tone
 * response. The UI-noise and shift functions build 5-6-5 values from rounded channel fields and
 * pass them through expand565 to get a 32-bit frame pixel.
 */
#include "render/shader_reference.h"

#include <cmath>

#include "render/screen_effects.h"

namespace velmora::render {
namespace {

// Luma weights; only filmGrainPixel uses this, for its tone response.
float grey(const ShaderColor& c) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// floor(x + 0.5) of a channel value into 0..limit; NaN gives 0.
std::uint32_t roundedField(float v, float limit) {
    const float r = std::floor(v + 0.5f);
    // The negated comparison sends NaN, zero and negative results to 0; results above the limit
    // are capped. Example: v = 2.6 with limit 63 gives floor(3.1) = 3.
    if (!(r > 0.0f)) return 0;
    return static_cast<std::uint32_t>(r < limit ? r : limit);
}

float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

}  // namespace

float softSaturate(float x) {
    // A negative x or an x up to 0.75 comes back unchanged because `over` is 0. Example: x = 1.0
    // gives 0.75 + (1 - e^-1) * 0.25, about 0.908.
    const float low = x < 0.75f ? x : 0.75f;
    const float over = x - 0.75f > 0.0f ? x - 0.75f : 0.0f;
    return low + (1.0f - std::exp(-over / 0.25f)) * 0.25f;
}

float quantizeDepth24(float z) {
    // nearbyint rounds halves to even in the default rounding mode, like the shaders' roundEven.
    return std::nearbyint(z * 16777216.0f) * 5.9604644775390625e-08f;
}

std::array<std::uint32_t, 3> pcg3d(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint32_t v[3] = {x, y, z};
    // Unsigned arithmetic makes every overflow in this step and in the mixing below wrap at 32
    // bits.
    for (std::uint32_t& c : v) c = c * 1664525u + 1013904223u;
    // Each line of a mixing round uses the words just updated, so the order of the three lines is
    // part of the hash.
    auto mixStep = [&v] {
        v[0] += v[1] * v[2];
        v[1] += v[2] * v[0];
        v[2] += v[0] * v[1];
    };
    mixStep();
    for (std::uint32_t& c : v) c ^= c >> 16;
    mixStep();
    return {v[0], v[1], v[2]};
}

float filmGrainValue(std::int32_t cx, std::int32_t cy, std::uint32_t seed) {
    const auto h = pcg3d(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), seed);
    // Each term is the top 24 bits of a hash word divided by 2^24, which puts it in [0, 1); their
    // sum minus 1 is therefore in [-1, 1).
    return static_cast<float>(h[0] >> 8) / 16777216.0f + static_cast<float>(h[1] >> 8) / 16777216.0f - 1.0f;
}

float filmGrainNoise(std::int32_t x, std::int32_t y, float cell, std::uint32_t seed) {
    // A NaN cell fails `cell > 1` and so takes the per-pixel path.
    if (!(cell > 1.0f)) return filmGrainValue(x, y, seed);
    // |x / cell| < |x| here, so the floors below stay inside the 32-bit range.
    const float gx = static_cast<float>(x) / cell;
    const float gy = static_cast<float>(y) / cell;
    const float ix = std::floor(gx);
    const float iy = std::floor(gy);
    float fx = gx - ix;
    float fy = gy - iy;
    // Smoothstep 3f^2 - 2f^3 of each fraction eases the blend at cell borders. Example: f = 0.25
    // gives 0.15625.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const auto cx = static_cast<std::int32_t>(ix);
    const auto cy = static_cast<std::int32_t>(iy);
    // Neighbour cells wrap like the shader's 32-bit integers.
    const auto next = [](std::int32_t c) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(c) + 1u);
    };
    const float g00 = filmGrainValue(cx, cy, seed);
    const float g10 = filmGrainValue(next(cx), cy, seed);
    const float g01 = filmGrainValue(cx, next(cy), seed);
    const float g11 = filmGrainValue(next(cx), next(cy), seed);
    return mix(mix(g00, g10, fx), mix(g01, g11, fx), fy) * 1.4f;
}

ShaderColor filmGrainPixel(const ShaderColor& source, std::int32_t x, std::int32_t y, float strength,
                           float cell, std::uint32_t seed) {
    const float n = filmGrainNoise(x, y, cell, seed);
    const float luma = grey(source);
    // The response is 0.25 at luma 0 or 1 and reaches 1 at luma 0.5 (4 * 0.5 * 0.5), so grain is
    // strongest in midtones. Alpha is copied from the source unchanged.
    const float response = 0.25f + 0.75f * clamp01(4.0f * luma * (1.0f - luma));
    ShaderColor out = source;
    for (int i = 0; i < 3; ++i) out[i] = clamp01(source[i] + n * strength * response);
    return out;
}

float ssaoCompositeWeight(float d, float d0) {
    // A zero, negative or NaN depth counts as nothing drawn. Example: d0 = 1 and d = 1.05 give
    // exp(-0.05 / 0.05) = e^-1.
    if (!(d > 0.0f)) return 0.0f;
    return std::exp(-std::fabs(d - d0) / (0.05f * d0));
}

std::uint8_t unormByte(float c) {
    return static_cast<std::uint8_t>(roundedField(clamp01(c) * 255.0f, 255.0f));
}

std::uint32_t uiNoisePixel(std::uint32_t frame, const ShaderColor& color) {
    // Low alpha: the colour itself is written as bytes, with alpha forced to 255.
    if (color[3] < 0.5f) {
        return unormByte(color[0]) | static_cast<std::uint32_t>(unormByte(color[1])) << 8 |
               static_cast<std::uint32_t>(unormByte(color[2])) << 16 | 0xFF000000u;
    }
    // Each channel is rounded within 0..63 and then masked to its field; for example a red of 40
    // keeps 40 & 31 = 8.
    const std::uint32_t bits = (roundedField(color[0], 63.0f) & 31u) << 11 |
                               (roundedField(color[1], 63.0f) & 63u) << 5 |
                               (roundedField(color[2], 63.0f) & 31u);
    return expand565(static_cast<std::uint16_t>(quantize565(frame) | bits));
}

std::uint32_t uiShiftPixel(std::uint32_t here, std::uint32_t left, const ShaderColor& codes) {
    std::uint16_t value = 0;
    for (const float channel : codes) {
        // Each channel holds one code. A channel whose mask is zero is skipped, and the results of
        // the others are ORed together. Example: a value of 34 in bits 16-21 gives a shift of 2.
        const std::uint32_t code = roundedField(channel, 16777215.0f);
        const auto mask = static_cast<std::uint16_t>(code & 0xFFFFu);
        if (mask == 0) continue;
        const ShiftSegment segment{0, static_cast<std::int8_t>(static_cast<int>((code >> 16) & 63u) - 32), mask};
        const std::uint16_t source = quantize565((code & (1u << 22)) != 0 ? left : here);
        value = static_cast<std::uint16_t>(value | shiftSegmentValue(segment, source));
    }
    return expand565(value);
}

}  // namespace velmora::render
