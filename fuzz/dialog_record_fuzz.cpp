/*
 * Parses a dialogue record and aborts if any entry's script offset lies outside the input.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/dialog_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto dialog = velmora::formats::parseDialog({data, size});
    if (dialog) {
        for (const auto& e : dialog.value().entries) {
            for (int k = 0; k < 4; ++k) {
                if (e.conditionScripts[k] >= size || e.actionScripts[k] >= size) std::abort();
            }
            std::size_t text = 0;
            for (const auto& t : e.rawTexts) text += t.size() + 1;
            // Texts, each counted with one terminator byte, may exceed the input by at most six
            // bytes.
            if (text > size + 6) std::abort();
        }
    }
    return 0;
}
