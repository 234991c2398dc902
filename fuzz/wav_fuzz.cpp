#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/wav.h"

// Whatever the bytes, an accepted WAV's samples are a view inside them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = velmora::formats::parseWav(std::span<const std::uint8_t>(data, size));
    if (!r.ok()) return 0;
    const auto samples = r.value().samples;
    if (r.value().formatTag != 1) std::abort();
    if (samples.data() < data + 44 || samples.data() + samples.size() > data + size) std::abort();
    return 0;
}
