#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/lzss.h"
#include "tests/support/lzss_reference.h"

using namespace velmora::formats;

// Input: two bytes of output size (0..65535), then the compressed stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t room = data[0] | (std::size_t{data[1]} << 8);
    const std::span<const std::uint8_t> in(data + 2, size - 2);
    // Exactly `room` bytes, so that AddressSanitizer sees any write past the end; the
    // marker shows any write past the bytes the decoder says it produced.
    constexpr std::uint8_t kUntouched = 0xA5;
    std::vector<std::uint8_t> out(room, kUntouched);
    const auto result = decompressLzss(in, out);
    const velmora::testkit::LzssReference expected = velmora::testkit::decompressLzssReference(in, room);
    if (result.ok() != expected.error.empty()) std::abort();
    if (!result.ok()) {
        if (result.error().message != expected.error) std::abort();
        return 0;
    }
    if (result.value() != expected.out.size() || result.value() > room) std::abort();
    if (std::memcmp(out.data(), expected.out.data(), expected.out.size()) != 0) std::abort();
    for (std::size_t k = result.value(); k < room; ++k) {
        if (out[k] != kUntouched) std::abort();
    }
    return 0;
}
