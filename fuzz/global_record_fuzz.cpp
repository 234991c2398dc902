/*
 * Parses a global record and aborts if any event script's offset lies outside the input.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/global_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto global = velmora::formats::parseGlobal({data, size});
    if (global) {
        for (const auto& s : global.value().eventScripts) {
            if (s.offset >= size) std::abort();
        }
    }
    return 0;
}
