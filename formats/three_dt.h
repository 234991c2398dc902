#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"
#include "formats/three_do.h"

namespace velmora::formats {

// One texture of a 3DT file: its descriptor, then the palette and the palette indices.
struct DecodedTexture : TextureDescriptor {
    std::vector<std::uint8_t> palette;  // 2^format colours of 3 bytes
    std::vector<std::uint8_t> pixels;   // width x height indices, row after row
    bool compressed = false;            // the pixel data was stored compressed
};

struct ThreeDt {
    std::vector<DecodedTexture> textures;  // one per descriptor, in descriptor order
    std::uint64_t unusedBytes = 0;         // bytes after the last texture
};

// Walks a 3DT file against the model's texture descriptors: for each, a palette of
// 3 x 2^format bytes, then `dataSize` bytes of pixels, raw when that is width x height
// and compressed otherwise. The first failure ends the decode.
Result<ThreeDt> decodeThreeDt(std::span<const TextureDescriptor> descriptors, std::span<const std::uint8_t> file);

}  // namespace velmora::formats
