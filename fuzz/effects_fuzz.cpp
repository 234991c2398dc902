/*
 * Runs the three effect readers on the same bytes and aborts if an accepted result breaks its
 * bounds.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/effects.h"

// Whatever the bytes, the effect readers stay inside them and what they return agrees with
// the counts in the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    const std::span<const std::uint8_t> bytes(data, size);

    auto file = parseEffectFile(bytes);
    // The descriptor count must equal input byte 4.
    if (file.ok() && file.value().descriptors.size() != data[4]) std::abort();

    auto fx = parseSceneEffects(bytes);
    if (fx.ok()) {
        const SceneEffects& e = fx.value();
        if (e.defaultSlotSize > 80) std::abort();
        // Every table is capped at 255 records.
        if (e.animRecords.size() > 255 || e.slots.size() > 255 || e.emitters.size() > 255 ||
            e.paths.size() > 255 || e.nodeGroups.size() > 255) {
            std::abort();
        }
        std::size_t nodes = 0;
        for (const auto& g : e.nodeGroups) nodes += g.nodes.size();
        // Each group node needs at least 36 input bytes.
        if (nodes * 36 > size) std::abort();
        for (const auto& s : e.slots) {
            if (s.name.size() > 8) std::abort();
        }
    }

    // The slot reader returns a slot for any input, so its name is always checked.
    const SfxSlot slot = parseSfxSlot(bytes);
    if (slot.name.size() > 8) std::abort();
    return 0;
}
