#include "formats/wre.h"

#include <cstring>

namespace velmora::formats {
namespace {

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float readF32(const std::uint8_t* p) {
    const std::uint32_t bits = readU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

Result<WreFile> parseWre(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return makeError("WRE: truncated header");
    const std::uint32_t pointCount = readU32(data.data());
    const std::uint32_t segmentCount = readU32(data.data() + 4);
    const std::uint64_t needed = 8 + 12ull * pointCount + 4ull * segmentCount;
    if (data.size() < needed) return makeError("WRE: truncated file");

    WreFile file;
    file.points.resize(pointCount);
    const std::uint8_t* p = data.data() + 8;
    for (auto& point : file.points) {
        point = {readF32(p), readF32(p + 4), readF32(p + 8)};
        p += 12;
    }
    file.segments.resize(segmentCount);
    for (auto& segment : file.segments) {
        segment = {readU16(p), readU16(p + 2)};
        if (segment[0] >= pointCount || segment[1] >= pointCount) {
            return makeError("WRE: segment index out of range");
        }
        p += 4;
    }
    return file;
}

}  // namespace velmora::formats
