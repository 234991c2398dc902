/*
 * Checks the CPU reference functions for shader arithmetic against fixed numbers, exact edge cases
 * and seeded random sweeps. Covered are the soft saturation curve, 24-bit depth rounding, the
 * pcg3d hash and the film grain built from it, the SSAO composite weight and unorm byte
 * conversion. The 5-6-5 noise and shift pixel functions are also run on the same random pixels as
 * the CPU effects through applyNoise and applyShift, and must give identical results. Each test
 * calls the free functions directly and shares only kNaN and the rgba and shiftCode helpers.
 */
#include "render/shader_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "render/screen_effects.h"

namespace velmora::render {
namespace {

// Used to show that a NaN input lands in a defined branch rather than spreading: raw grain, zero
// weight, a clamped channel or a zero byte.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ShaderReferenceTest, SoftSaturationKeepsValuesUpToThreeQuartersAndNeverPassesOne) {
    // 0.75 is the last value passed through unchanged, so the comparison is exact.
    EXPECT_EQ(softSaturate(0.75f), 0.75f);
    EXPECT_EQ(softSaturate(0.0f), 0.0f);
    EXPECT_EQ(softSaturate(0.5f), 0.5f);
    EXPECT_EQ(softSaturate(-0.25f), -0.25f);  // summed light below zero is left alone
    // One unit above the knee: the test expects 0.75 + (1 − e^−1)·0.25 ≈ 0.908 at x = 1.
    EXPECT_FLOAT_EQ(softSaturate(1.0f), 0.75f + (1.0f - std::exp(-1.0f)) * 0.25f);
    // Strictly below 1 while single precision can tell; large sums reach 1 and stop there.
    float previous = softSaturate(0.75f);
    // About 45 samples from 0.8 to 3.0. Each must stay strictly below 1 and rise above the
    // previous one, so the curve is strictly increasing here.
    for (float x = 0.8f; x <= 3.0f; x += 0.05f) {
        const float y = softSaturate(x);
        EXPECT_LT(y, 1.0f) << x;
        EXPECT_GT(y, previous) << x;
        previous = y;
    }
    // Any comparison with NaN fails, so these lines also require a finite result for 3e38 and
    // infinity, pinned to [0.9999, 1].
    for (float x : {10.0f, 1000.0f, 3.0e38f, std::numeric_limits<float>::infinity()}) {
        EXPECT_LE(softSaturate(x), 1.0f) << x;
        EXPECT_GE(softSaturate(x), 0.9999f) << x;
    }
}

TEST(ShaderReferenceTest, DepthIsQuantisedTo24BitsWithHalvesToEven) {
    // One unit of a 24-bit depth value, 2^−24.
    const float step = 1.0f / 16777216.0f;
    // Exact halves go to the even neighbour: 0.5 step gives 0, and 1.5 and 2.5 steps both give 2.
    // Values just off a half round normally, and 1000.25 steps gives 1000.
    const struct {
        float z, expected;
    } cases[] = {
        {0.0f, 0.0f},           {1.0f, 1.0f},          {0.5f, 0.5f},
        {0.5f * step, 0.0f},    {1.5f * step, 2 * step}, {2.5f * step, 2 * step},
        {0.49f * step, 0.0f},   {0.51f * step, step},  {1000.25f * step, 1000 * step},
    };
    // The failure message prints z in steps rather than as a fraction.
    for (const auto& c : cases) EXPECT_EQ(quantizeDepth24(c.z), c.expected) << c.z / step;

    // The fixed seed keeps the 1000 sampled depths the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const float z = unit(random);
        const float q = quantizeDepth24(z);
        // The rounding error never exceeds half a step.
        EXPECT_LE(std::fabs(q - z), 0.5f * step) << z;
        // Multiplying by 2^24 is exact in float, so an integral product means q lies exactly on
        // the 24-bit grid.
        EXPECT_EQ(q * 16777216.0f, std::floor(q * 16777216.0f)) << z;
    }
}

// The inputs include 0xFFFFFFFF and large values, so products and sums must wrap modulo 2^32 to
// reach the listed words.
TEST(ShaderReferenceTest, Pcg3dWrapsAt32Bits) {
    // Values from an independent implementation in arbitrary-precision integers.
    const struct {
        // Three input words and the three expected output words.
        std::uint32_t x, y, z, hx, hy, hz;
    } cases[] = {
        {0, 0, 0, 0x9BAFD7C6u, 0xA8E88A6Bu, 0x3F15482Cu},
        {1, 2, 3, 0xFA9F79A6u, 0x48F2F44Cu, 0x596F5AB1u},
        {0xFFFFFFFFu, 7, 123456789, 0xAF5EFD19u, 0x000B222Du, 0xD56EC3F4u},
        {640, 360, 1000, 0x0E14C22Du, 0x9106780Eu, 0x0E7C5187u},
    };
    for (const auto& c : cases) {
        const auto h = pcg3d(c.x, c.y, c.z);
        EXPECT_EQ(h[0], c.hx);
        EXPECT_EQ(h[1], c.hy);
        EXPECT_EQ(h[2], c.hz);
    }
    // Coordinates and seeds repeat the hash cases, with −1 standing where the hash case has
    // 0xFFFFFFFF. The expected values lie in [−1, 1).
    EXPECT_FLOAT_EQ(filmGrainValue(0, 0, 0), 0.2679501175880432f);
    EXPECT_FLOAT_EQ(filmGrainValue(-1, 7, 123456789), -0.31478697061538696f);
    EXPECT_FLOAT_EQ(filmGrainValue(640, 360, 1000), -0.3784908056259155f);
}

// Sweeps a 64×48 block of pixels.
TEST(ShaderReferenceTest, GrainIsFixedPerSeedAndPixelAndEverySeedChangeMovesEveryPixel) {
    float low = 1.0f, high = -1.0f;
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            const float a = filmGrainValue(x, y, 1234);
            // The same pixel and seed always give the same grain.
            EXPECT_EQ(a, filmGrainValue(x, y, 1234));
            // A seed changed by one, or only in its top bit (0x80001234), must change every one of
            // the 3072 pixels.
            EXPECT_NE(a, filmGrainValue(x, y, 1235)) << x << "," << y;
            EXPECT_NE(a, filmGrainValue(x, y, 0x80001234u)) << x << "," << y;
            low = std::min(low, a);
            high = std::max(high, a);
        }
    }
    // The values fall in [−1, 1) and reach past ±0.8, so they are not squeezed into a narrow band.
    EXPECT_GE(low, -1.0f);
    EXPECT_LT(high, 1.0f);
    EXPECT_LT(low, -0.8f);  // the values spread over the range
    EXPECT_GT(high, 0.8f);
}

TEST(ShaderReferenceTest, GrainCellsAbovePixelSizeBlendTheFourSurroundingCells) {
    const std::uint32_t seed = 99;
    // Cell sizes up to one pixel, zero, negative and NaN all give the raw per-pixel value exactly.
    // No 1.4 gain is applied in this case.
    for (float cell : {1.0f, 0.5f, 0.0f, -3.0f, kNaN}) {
        EXPECT_EQ(filmGrainNoise(17, 5, cell, seed), filmGrainValue(17, 5, seed)) << cell;
    }
    // On a cell corner the blend is that cell's own value, amplified.
    EXPECT_FLOAT_EQ(filmGrainNoise(4, 6, 2.0f, seed), filmGrainValue(2, 3, seed) * 1.4f);
    // Half-way between two cells horizontally (smoothing keeps one half at one half).
    EXPECT_FLOAT_EQ(filmGrainNoise(5, 6, 2.0f, seed),
                    (filmGrainValue(2, 3, seed) * 0.5f + filmGrainValue(3, 3, seed) * 0.5f) * 1.4f);
    // (5, 3) in cells of 4 lies at (1.25, 0.75): 0.25 smooths to 0.15625, 0.75 to 0.84375.
    const float fx = 0.15625f, fy = 0.84375f;
    // Blend along x in the upper row of cells, then the lower row, then mix the rows by fy.
    const float top = filmGrainValue(1, 0, seed) * (1 - fx) + filmGrainValue(2, 0, seed) * fx;
    const float bottom = filmGrainValue(1, 1, seed) * (1 - fx) + filmGrainValue(2, 1, seed) * fx;
    EXPECT_FLOAT_EQ(filmGrainNoise(5, 3, 4.0f, seed), (top * (1 - fy) + bottom * fy) * 1.4f);
    // Stays finite and bounded by 1.4 at the far end of the coordinate range.
    const float far = filmGrainNoise(2147483647, 2147483647, 3.0f, seed);
    EXPECT_LE(std::fabs(far), 1.4f);
}

TEST(ShaderReferenceTest, GrainIsStrongestInMidTonesAndKeepsAlpha) {
    const std::uint32_t seed = 5;
    const float n = filmGrainNoise(10, 20, 1.0f, seed);
    const ShaderColor grey{0.5f, 0.5f, 0.5f, 0.25f};  // response 1
    const ShaderColor mid = filmGrainPixel(grey, 10, 20, 0.05f, 1.0f, seed);
    // Grey gives response 1, so the red channel moves by exactly noise × intensity.
    EXPECT_FLOAT_EQ(mid[0], 0.5f + n * 0.05f);
    // Alpha is copied unchanged.
    EXPECT_EQ(mid[3], 0.25f);
    const ShaderColor dark = filmGrainPixel({0.0f, 0.0f, 0.0f, 1.0f}, 10, 20, 0.05f, 1.0f, seed);
    // At black the response falls to 0.25, and a negative result is clamped to 0.
    EXPECT_FLOAT_EQ(dark[1], std::max(0.0f, n * 0.05f * 0.25f));  // response 0.25 at black
    const ShaderColor none = filmGrainPixel({0.3f, 0.6f, 0.9f, 1.0f}, 10, 20, 0.0f, 1.0f, seed);
    // Zero intensity returns the colour bit for bit.
    EXPECT_EQ(none, (ShaderColor{0.3f, 0.6f, 0.9f, 1.0f}));
    // An extreme intensity of 100 must still leave every colour channel clamped to [0, 1].
    const ShaderColor strong = filmGrainPixel({1.0f, 0.0f, 0.5f, 1.0f}, 10, 20, 100.0f, 1.0f, seed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(strong[i], 0.0f);
        EXPECT_LE(strong[i], 1.0f);
    }
}

TEST(ShaderReferenceTest, CompositeWeightFallsOffWithRelativeDepthDifference) {
    EXPECT_EQ(ssaoCompositeWeight(100.0f, 100.0f), 1.0f);
    // A 5% depth difference, either above or below, gives e^−1. The 10.5 against 10 case shows the
    // scale follows the reference depth.
    EXPECT_FLOAT_EQ(ssaoCompositeWeight(105.0f, 100.0f), std::exp(-1.0f));
    EXPECT_FLOAT_EQ(ssaoCompositeWeight(95.0f, 100.0f), std::exp(-1.0f));
    EXPECT_FLOAT_EQ(ssaoCompositeWeight(10.5f, 10.0f), std::exp(-1.0f));  // relative, not absolute
    // A 100% difference drives the weight below 1e−8.
    EXPECT_LT(ssaoCompositeWeight(200.0f, 100.0f), 1e-8f);
    // A zero, negative or NaN first depth gives weight 0.
    for (float background : {0.0f, -1.0f, kNaN}) EXPECT_EQ(ssaoCompositeWeight(background, 100.0f), 0.0f);
}

// Packs bytes as R in the low byte, then G and B, with alpha 0xFF on top. Arguments are not
// masked, so each must be below 256.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16 | 0xFF000000u; }

TEST(ShaderReferenceTest, NoiseShaderMatchesTheCpuNoiseEffect) {
    // A colour with alpha below one half is the pixel itself.
    EXPECT_EQ(uiNoisePixel(rgba(1, 2, 3), {1.0f, 0.5f, 0.0f, 0.25f}), rgba(255, 128, 0));
    // Channels are clamped: 2 → 255, −1 → 0 and NaN → 0.
    EXPECT_EQ(uiNoisePixel(rgba(1, 2, 3), {2.0f, -1.0f, kNaN, 0.0f}), rgba(255, 0, 0));
    // No bits: the frame pixel reduced to 5-6-5.
    EXPECT_EQ(uiNoisePixel(rgba(0x87, 0x43, 0x0F), {0, 0, 0, 1}), expand565(quantize565(rgba(0x87, 0x43, 0x0F))));
    // The bits stay in their fields.
    EXPECT_EQ(uiNoisePixel(rgba(0, 0, 0), {31, 0, 0, 1}), rgba(255, 0, 0));
    // Counts beyond a field's width stay inside that field and do not spill into a neighbour.
    EXPECT_EQ(uiNoisePixel(rgba(0, 0, 0), {255, 255, 255, 1}), rgba(255, 255, 255));
    // Bit counts round halves up: 0.49 → 0 red, 62.5 → 63 green and 1.5 → 2 blue, giving 0x07E2.
    EXPECT_EQ(uiNoisePixel(rgba(0, 0, 0), {0.49f, 62.5f, 1.5f, 1}), expand565(0x07E2));

    std::mt19937 random(11);
    // 2000 seeded trials, each pairing a random two-pixel picture with a random 16-bit mask.
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint32_t> picture = {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())};
        const auto mask = static_cast<std::uint16_t>(random());
        NoiseEffect effect;
        effect.width = 2;
        effect.entries = {{1, 0, 0, mask}};
        // Splits the mask into its 5-6-5 fields (top 5 bits, middle 6, low 5), passed as float
        // channels like the shader's flat colour.
        const ShaderColor bits{static_cast<float>(mask >> 11), static_cast<float>((mask >> 5) & 63),
                               static_cast<float>(mask & 31), 1.0f};
        // The shader result is computed from picture[0], while applyNoise writes its result into
        // picture[1]. The two must match.
        const std::uint32_t shader = uiNoisePixel(picture[0], bits);
        applyNoise(effect, picture, 2, 1);
        ASSERT_EQ(shader, picture[1]) << std::hex << mask;
    }
}

// A shift code as the flat colour carries it: mask, shift + 32, "left" bit.
float shiftCode(std::uint16_t mask, int shift, bool left) {
    // Mask in bits 0–15, shift + 32 (0…63) in bits 16–21, left flag in bit 22. The value stays
    // below 2^24, so float holds it exactly. Example: (0xFFFF, 0, true) → 0x60FFFF.
    return static_cast<float>(mask | static_cast<std::uint32_t>(shift + 32) << 16 | (left ? 1u << 22 : 0u));
}

TEST(ShaderReferenceTest, ShiftShaderOrsTheMaskedShiftedSourcesOfItsCodes) {
    // Two distinct pixels, so a term drawing from the wrong one shows up.
    const std::uint32_t here = rgba(0xF8, 0x84, 0x10), left = rgba(0x08, 0xFC, 0x80);
    const std::uint32_t copy = expand565(quantize565(here));
    // A full mask with shift 0 copies the current pixel through 5-6-5, whichever channel carries
    // the code.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0xFFFF, 0, false), 0, 0, 0}), copy);
    EXPECT_EQ(uiShiftPixel(here, left, {0, 0, shiftCode(0xFFFF, 0, false), 0}), copy);
    // The left flag takes the source from the neighbouring pixel instead.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0xFFFF, 0, true), 0, 0, 0}), expand565(quantize565(left)));
    // A channel of 0 decodes to an empty mask, so no terms give black with opaque alpha.
    EXPECT_EQ(uiShiftPixel(here, left, {0, 0, 0, 0}), rgba(0, 0, 0));
    // Codes with an empty mask contribute nothing whatever their other bits say.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0, 5, true), shiftCode(0xFFFF, 0, false), shiftCode(0, -3, false), 0}),
              copy);
    // Shifts of the whole range, including the full 32 bits to the right.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0xFFFF, -32, false), 0, 0, 0}), rgba(0, 0, 0));
    // Shifting a 16-bit value by 32 right or 31 left leaves nothing.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0xFFFF, 31, false), 0, 0, 0}), rgba(0, 0, 0));
    // A shift of +15 moves bit 0 to bit 15, and the mask is applied after the shift, so 0x8000
    // keeps only that bit.
    EXPECT_EQ(uiShiftPixel(here, left, {shiftCode(0x8000, 15, false), 0, 0, 0}),
              expand565(static_cast<std::uint16_t>((quantize565(here) & 1) << 15)));

    // Against the CPU shift effect: pixel 1 of [left, here] built from up to four terms.
    std::mt19937 random(3);
    // Builds 0 to 4 random segments and encodes each into the matching colour channel.
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint32_t> picture = {static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random())};
        ShiftEffect effect;
        effect.width = 2;
        ShaderColor codes{0, 0, 0, 0};
        const int terms = static_cast<int>(random() % 5);
        for (int k = 0; k < terms; ++k) {
            // The shift covers the whole encodable range, −32…31.
            const int shift = static_cast<int>(random() % 64) - 32;
            const auto mask = static_cast<std::uint16_t>(random());
            const bool fromLeft = (random() & 1) != 0;
            // The first field is the source pixel index: 0 (picture[0], the left one) or 1
            // (picture[1], the current one).
            effect.segments.push_back({fromLeft ? 0 : 1, static_cast<std::int8_t>(shift), mask});
            codes[static_cast<std::size_t>(k)] = shiftCode(mask, shift, fromLeft);
        }
        effect.entries = {{1, 0, terms}};
        // The shader sees picture[1] as the current pixel and picture[0] as its left neighbour.
        // applyShift rewrites picture[1].
        const std::uint32_t shader = uiShiftPixel(picture[1], picture[0], codes);
        applyShift(effect, picture, 2, 1);
        ASSERT_EQ(shader, picture[1]) << i;
    }
}

// 0.5 scales to 127.5 and rounds up to 128. Out-of-range values clamp, and NaN becomes 0.
TEST(ShaderReferenceTest, UnormBytesRoundHalvesUpAndClamp) {
    const struct {
        float c;
        std::uint8_t expected;
    } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {127.5f / 255.0f, 128}, {-3.0f, 0}, {7.0f, 255}, {kNaN, 0}};
    for (const auto& c : cases) EXPECT_EQ(unormByte(c.c), c.expected) << c.c;
}

}  // namespace
}  // namespace velmora::render
