/*
 * Builds up to seven texture descriptors from the input's header and decodes the rest as a 3DT
 * file against them. On success it checks one texture per descriptor and unused bytes within the
 * file. It also checks a palette of 3 << format bytes, width times height pixels with width read
 * as unsigned 16-bit, and compressed set exactly when dataSize differs from the pixel count.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/three_dt.h"

using namespace velmora::formats;

// Input: a descriptor count byte (0..7), that many 9-byte descriptors (format, width,
// height, data size, taken as they come, including values the model reader would refuse),
// then the 3DT bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t count = data[0] & 7;
    // A count of 3 needs 1 + 27 = 28 bytes before the file starts.
    if (size < 1 + 9 * count) return 0;
    std::vector<TextureDescriptor> descriptors(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + 1 + 9 * i;
        TextureDescriptor& d = descriptors[i];
        d.format = p[0];
        std::uint16_t width;
        std::memcpy(&width, p + 1, 2);
        // Stored signed, so bytes FF FF give -1; the check below reads it back as 65535.
        d.width = static_cast<std::int16_t>(width);
        std::memcpy(&d.height, p + 3, 2);
        std::memcpy(&d.dataSize, p + 5, 4);
    }
    const std::span<const std::uint8_t> file(data + 1 + 9 * count, size - 1 - 9 * count);
    const auto result = decodeThreeDt(descriptors, file);
    if (!result.ok()) return 0;
    const ThreeDt& t = result.value();
    if (t.textures.size() != count || t.unusedBytes > file.size()) std::abort();
    for (std::size_t i = 0; i < count; ++i) {
        const DecodedTexture& x = t.textures[i];
        const std::uint64_t pixels = std::uint64_t{static_cast<std::uint16_t>(x.width)} * x.height;
        // Format 2 needs a palette of 3 << 2 = 12 bytes.
        if (x.palette.size() != (std::size_t{3} << x.format) || x.pixels.size() != pixels) std::abort();
        if (x.compressed == (x.dataSize == pixels)) std::abort();
    }
    return 0;
}
