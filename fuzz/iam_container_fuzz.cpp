/*
 * Parses arbitrary bytes as an IamContainer, checks that every record it returns lies inside the
 * container's bytes, and requires parseObjectCatalog, when it succeeds, to give one entry per
 * whole 2048 input bytes.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/iam_container.h"
#include "formats/object_record.h"

// Whatever the bytes, a parsed container hands out only records inside its file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto parsed = IamContainer::parse(std::vector<std::uint8_t>(data, data + size));
    if (parsed) {
        const IamContainer& c = parsed.value();
        // Goes one index past the last entry; a lookup that fails is skipped rather than treated
        // as a finding.
        for (std::size_t i = 0; i <= c.entries.size(); ++i) {
            auto r = c.record(i);
            if (!r) continue;
            const auto* begin = c.bytes.data();
            if (r.value().data() < begin || r.value().data() + r.value().size() > begin + c.bytes.size()) std::abort();
        }
    }
    auto catalog = parseObjectCatalog({data, size});
    if (catalog && catalog.value().size() != size / 2048) std::abort();
    return 0;
}
