/*
 * Reads a WRE wireframe: two little-endian u32 counts, then that many 12-byte points, then that
 * many 4-byte segments of two u16 indices.
 */
#include "formats/wre.h"

#include "formats/le_bytes.h"

namespace velmora::formats {

Result<WreFile> parseWre(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return makeError("WRE: truncated header");
    const std::uint32_t pointCount = le::u32(data.data());
    const std::uint32_t segmentCount = le::u32(data.data() + 4);
    // Computed in 64 bits so huge counts cannot wrap; for example, 2 points and 1 segment need 8 +
    // 24 + 4 = 36 bytes.
    const std::uint64_t needed = 8 + 12ull * pointCount + 4ull * segmentCount;
    if (data.size() < needed) return makeError("WRE: truncated file");

    WreFile file;
    file.points.resize(pointCount);
    const std::uint8_t* p = data.data() + 8;
    for (auto& point : file.points) {
        point = le::vec3(p);
        p += 12;
    }
    file.segments.resize(segmentCount);
    for (auto& segment : file.segments) {
        segment = {le::u16(p), le::u16(p + 2)};
        // A u16 index must name an existing point; one bad segment fails the whole file.
        if (segment[0] >= pointCount || segment[1] >= pointCount) {
            return makeError("WRE: segment index out of range");
        }
        p += 4;
    }
    return file;
}

}  // namespace velmora::formats
