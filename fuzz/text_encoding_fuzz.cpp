/*
 * Passes arbitrary bytes through cp1252ToUtf8 and aborts unless the output is at most three bytes
 * per input byte and splits into UTF-8 sequences of one to three bytes with valid continuation
 * bytes. It then checks that fixedFieldToUtf8 over the same bytes is no longer.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text_encoding.h"

// Whatever the bytes, the conversion yields well-formed UTF-8 of bounded growth.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string out = velmora::cp1252ToUtf8(in);
    if (out.size() > 3 * size) std::abort();
    for (std::size_t i = 0; i < out.size();) {
        const auto b = static_cast<unsigned char>(out[i]);
        // The lead byte sets the length: 0x41 gives 1, 0xC3 (top three bits 110) gives 2, 0xE2
        // (top four bits 1110) gives 3, and any other byte, including a four-byte lead, gives 0
        // and aborts.
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 0;
        if (len == 0 || i + len > out.size()) std::abort();
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) std::abort();
        }
        i += len;
    }
    if (size > 0) {
        const std::string field = velmora::fixedFieldToUtf8(in.data(), size);
        if (field.size() > out.size()) std::abort();
    }
    return 0;
}
