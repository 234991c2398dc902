#include "formats/three_dt.h"

#include <algorithm>
#include <string>

#include "formats/lzss.h"

namespace velmora::formats {
namespace {

// No compressed stream of n bytes expands beyond this: after the first byte every input
// byte yields at most 65 output bytes (a one-byte run token).
std::uint64_t maxExpansion(std::uint64_t compressedSize) { return 1 + 65 * compressedSize; }

}  // namespace

Result<ThreeDt> decodeThreeDt(std::span<const TextureDescriptor> descriptors, std::span<const std::uint8_t> file) {
    ThreeDt result;
    result.textures.reserve(descriptors.size());
    const std::uint64_t size = file.size();
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const TextureDescriptor& d = descriptors[i];
        const auto fail = [i](const std::string& what) {
            return Error{"3DT: texture " + std::to_string(i) + ": " + what};
        };
        // The model reader only lets codes 1..8 through; anything else would shift the
        // palette size out of range.
        if (d.format < 1 || d.format > 8) {
            return fail("format code " + std::to_string(d.format) + " outside 1..8");
        }
        const std::uint64_t paletteSize = std::uint64_t{3} << d.format;
        if (size - pos < paletteSize) return fail("truncated palette");

        DecodedTexture texture;
        static_cast<TextureDescriptor&>(texture) = d;
        texture.palette.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                               file.begin() + static_cast<std::ptrdiff_t>(pos + paletteSize));
        pos += paletteSize;

        if (size - pos < d.dataSize) return fail("truncated data");
        const auto data = file.subspan(static_cast<std::size_t>(pos), d.dataSize);
        const std::uint64_t pixelCount =
            std::uint64_t{static_cast<std::uint16_t>(d.width)} * std::uint64_t{d.height};
        if (d.dataSize == pixelCount) {
            texture.pixels.assign(data.begin(), data.end());
            texture.compressed = false;
        } else {
            // A stream too short to fill the image fails on the count below either way;
            // the buffer never needs to be larger than what the stream can produce.
            texture.pixels.resize(static_cast<std::size_t>(std::min(pixelCount, maxExpansion(d.dataSize))));
            auto produced = decompressLzss(data, texture.pixels);
            if (!produced) return fail(produced.error().message);
            if (produced.value() != pixelCount) {
                return fail(std::to_string(produced.value()) + " bytes decompressed instead of " +
                            std::to_string(pixelCount));
            }
            texture.compressed = true;
        }
        pos += d.dataSize;
        result.textures.push_back(std::move(texture));
    }
    result.unusedBytes = size - pos;
    return result;
}

}  // namespace velmora::formats
