#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/bmp.h"

// Any bytes either fail cleanly or give a picture whose pixel count matches its size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = velmora::formats::parseBmp(std::span<const std::uint8_t>(data, size));
    if (!result.ok()) return 0;
    const auto& bitmap = result.value();
    if (bitmap.width == 0 || bitmap.width > 8192 || bitmap.height == 0 || bitmap.height > 8192) std::abort();
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) std::abort();
    std::uint32_t mix = 0;
    for (std::uint32_t p : bitmap.pixels) mix ^= velmora::formats::colorKeyed(p);
    volatile std::uint32_t sink = mix;
    (void)sink;
    return 0;
}
