/*
 * Parses the input as a CTL graph and, when it is accepted, aborts on any move whose child,
 * parent, link or bank reference does not resolve, then probes the lookup methods.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/ctl.h"

// A parsed graph's references all point at moves and banks that exist, so its consumers
// may follow them without checks of their own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::formats;
    auto parsed = parseCtl({data, size});
    if (!parsed) return 0;
    const CtlFile& ctl = parsed.value();
    // The parser may not claim to have used more bytes than it was given.
    if (ctl.byteCount > size) std::abort();
    for (std::size_t t = 0; t < ctl.tables.size(); ++t) {
        const auto& moves = ctl.tables[t].moves;
        for (const CtlMove& move : moves) {
            for (std::int32_t i : move.children) {
                if (i < 0 || static_cast<std::size_t>(i) >= moves.size()) std::abort();
            }
            for (std::int32_t i : move.parents) {
                if (i < 0 || static_cast<std::size_t>(i) >= moves.size()) std::abort();
            }
            if (move.link.valid() && ctl.move(move.link) == nullptr) std::abort();
            if (move.bank >= 0 && static_cast<std::size_t>(move.bank) >= ctl.banks.size()) std::abort();
            if (move.bank >= 0) {
                for (const AnimTrack& track : ctl.banks[static_cast<std::size_t>(move.bank)].tracks) {
                    const long count = static_cast<long>(track.translationKeys.size());
                    // Probes from the last key to three past the end, so an empty track probes
                    // indices -1 to 2.
                    for (long i = count - 1; i < count + 3; ++i) (void)track.positionKey(i);
                }
            }
        }
        (void)ctl.startMove(static_cast<int>(t));
        (void)ctl.findTable(ctl.tables[t].id);
    }
    (void)ctl.firstTable();
    return 0;
}
