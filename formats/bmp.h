#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// A decoded picture, top row first. Each pixel holds red in its low byte, then green, blue
// and alpha in the high byte, so on the little-endian hosts the engine runs on the pixel
// memory reads as bytes R, G, B, A and can be uploaded as an RGBA texture unchanged.
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;  // width x height
};

// An uncompressed Windows BMP with an 8-bit palette or 24-bit colour, rows stored either
// way up.
Result<Bitmap> parseBmp(std::span<const std::uint8_t> data);

// For pictures that use black as their transparent colour: near-black (all three channels
// below 8) becomes fully transparent, anything else fully opaque.
std::uint32_t colorKeyed(std::uint32_t pixel);

}  // namespace velmora::formats
