#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/opt.h"

// Any bytes either fail cleanly or give tables no larger than the file and node bounds that
// lie inside the node table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = velmora::formats::parseOpt(std::span<const std::uint8_t>(data, size));
    if (!result.ok()) return 0;
    const auto& f = result.value();
    if (size < 76) std::abort();
    const std::size_t room = size - 76;
    if (f.nodes.size() * 24 > room || f.points.size() * 20 > room || f.events.size() * 20 > room ||
        f.lanes.size() * 12 > room || f.deltas.size() * 16 > room || f.pairs.size() * 4 > room ||
        f.indices.size() * 2 > room) {
        std::abort();
    }
    if (f.header.firstPasserNode > f.header.firstTrafficNode || f.header.firstTrafficNode > f.nodes.size()) {
        std::abort();
    }
    return 0;
}
