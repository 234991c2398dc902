#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/wre.h"

// Any bytes either fail cleanly or give segments that all name existing points.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = velmora::formats::parseWre(std::span<const std::uint8_t>(data, size));
    if (!result.ok()) return 0;
    const auto& wire = result.value();
    if (8 + 12 * wire.points.size() + 4 * wire.segments.size() > size) std::abort();
    for (const auto& segment : wire.segments) {
        if (segment[0] >= wire.points.size() || segment[1] >= wire.points.size()) std::abort();
    }
    return 0;
}
