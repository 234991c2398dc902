#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/anim_bank.h"

// A bank read from any bytes at any offset either fails or yields tracks whose keys lie
// inside the buffer, and reading keys past the count never leaves the source.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    const std::size_t offset = size > 0 ? data[0] % 16 : 0;
    for (const bool withSource : {false, true}) {
        auto bank = parseAnimBank(*bytes, offset, withSource ? bytes : nullptr);
        if (!bank) continue;
        if (bank.value().byteExtent > size - offset) std::abort();
        for (const AnimTrack& track : bank.value().tracks) {
            if (track.source && track.sourceOffset > size) std::abort();
            const long count = static_cast<long>(track.translationKeys.size());
            for (long i = -1; i < count + 4; ++i) (void)track.positionKey(i);
            (void)track.positionKey(0x7FFFFFFFL);
        }
        (void)bank.value().findTrack(0);
    }
    (void)parse3da(*bytes);
    return 0;
}
