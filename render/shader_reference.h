#pragma once

#include <array>
#include <cstdint>

namespace velmora::render {

// CPU versions of the built-in shaders' arithmetic (render/shaders), in the shaders' single
// precision, so that GPU results can be checked against them. Colours are the shaders' view
// of a pixel: four floats, 0..1 for an 8-bit channel. Frame pixels are 32-bit words with the
// bytes red, green, blue, alpha.
using ShaderColor = std::array<float, 4>;

// The 3D shading's per-channel saturation of the summed light: unchanged up to 0.75, then
// approaching 1 without reaching it.
float softSaturate(float x);

// The fragment depth as a 24-bit depth buffer would hold it: round-to-nearest-even(z * 2^24)
// * 2^-24.
float quantizeDepth24(float z);

// The pcg3d hash; all arithmetic wraps at 32 bits.
std::array<std::uint32_t, 3> pcg3d(std::uint32_t x, std::uint32_t y, std::uint32_t z);

// Film grain of one grain cell, in [-1, 1). Coordinates enter the hash as their 32-bit
// two's-complement patterns.
float filmGrainValue(std::int32_t cx, std::int32_t cy, std::uint32_t seed);

// The grain the film-grain shader adds at pixel (x, y) before strength and tone response:
// the pixel's own value when `cell` is at most 1 (or not a number), otherwise the smoothed
// bilinear blend of the four surrounding cells' values, times 1.4.
float filmGrainNoise(std::int32_t x, std::int32_t y, float cell, std::uint32_t seed);

// The film-grain output for one source pixel.
ShaderColor filmGrainPixel(const ShaderColor& source, std::int32_t x, std::int32_t y, float strength,
                           float cell, std::uint32_t seed);

// Weight of a neighbouring depth `d` in the occlusion composite around a pixel of depth `d0`
// (d0 above 0): falls off with the depth difference relative to d0; 0 where nothing was
// drawn.
float ssaoCompositeWeight(float d, float d0);

// What the TV-noise shader writes over frame pixel `frame`: a colour with alpha below one half
// is the finished pixel; otherwise the rounded red, green and blue are ORed into the frame
// pixel's 5-6-5 fields (each kept inside its field). Result alpha is 255.
std::uint32_t uiNoisePixel(std::uint32_t frame, const ShaderColor& color);

// What the shift shader writes for a pixel whose own frame value is `here` and whose left
// neighbour's is `left`, given the four 24-bit codes of its flat colour (mask in bits 0-15,
// shift + 32 in bits 16-21, "read the left pixel" in bit 22). Result alpha is 255.
std::uint32_t uiShiftPixel(std::uint32_t here, std::uint32_t left, const ShaderColor& codes);

// A float shader output stored in an 8-bit channel: round(clamp(c, 0, 1) * 255).
std::uint8_t unormByte(float c);

}  // namespace velmora::render
