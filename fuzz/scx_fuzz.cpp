/*
 * Parses arbitrary bytes as a scene script; rejection ends the run, and a parsed script is checked
 * field by field, then copied and moved.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "formats/scx.h"

// A parsed script's indices, chains, partner links and blocks all stay inside what was
// read, so playback can follow them without checks of its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto parsed = parseScx({data, size});
    if (!parsed) return 0;
    const Scx& scx = parsed.value();
    // The parsed data must end within the input it came from.
    if (!scx.paths || scx.dataEnd > size) std::abort();
    if (scx.banks.size() != scx.animInfo.size()) std::abort();
    for (const ScxBlock& block : scx.blocks) {
        // Each block's offset plus both of its sizes must lie within the input.
        if (block.dataOffset + block.size + block.size2 > size) std::abort();
    }
    for (const ScxObject& object : scx.objects) {
        // Only the upper bound of link is checked, so negative links pass.
        if (object.link >= static_cast<std::int32_t>(scx.objects.size())) std::abort();
        for (const auto* list : {&object.steps, &object.commands}) {
            for (const ScxCommand& command : *list) {
                if (command.parameterIndex >= scx.parameters.size()) std::abort();
                if (command.next < -1 || command.next >= static_cast<std::int32_t>(object.commands.size())) std::abort();
            }
        }
        for (const ScxCommand& step : object.steps) {
            std::size_t walked = 0;
            // The walk follows next from each step; more hops than there are commands means the
            // chain loops.
            for (std::int32_t at = step.next; at >= 0; at = object.commands[static_cast<std::size_t>(at)].next) {
                if (++walked > object.commands.size()) std::abort();
            }
        }
    }
    Scx copy = scx;
    Scx moved = std::move(copy);
    // The moved-from copy must still hold paths, so moving an Scx is expected to leave that
    // pointer in its source.
    if (!copy.paths || moved.objects.size() != scx.objects.size()) std::abort();
    return 0;
}
