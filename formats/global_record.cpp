/*
 * Decodes the game-wide record. Its 80-byte header holds two leading words, the offsets (bytes 8
 * to 23) and counts (bytes 24 to 31) of four tables, and 24 header values (bytes 32 to 79). Every
 * table's extent is checked against the file before any row is read. The rows are then decoded
 * table by table into Global, which keeps a copy of the whole file so that event-script offsets
 * can index it.
 */
#include "formats/global_record.h"

#include <string>

#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

using iam::i16At;
using iam::u32At;

constexpr std::size_t kHeaderSize = 80;
// Row sizes in table order: event scripts, pairs, destinations, camera records.
constexpr std::array<std::size_t, 4> kRowSizes = {8, 8, 36, 44};

}  // namespace

Result<Global> parseGlobal(std::span<const std::uint8_t> file) {
    if (file.size() < kHeaderSize) return makeError("GLOBAL: file too short");
    std::array<std::uint32_t, 4> offsets{};
    std::array<std::int16_t, 4> counts{};
    for (std::size_t t = 0; t < 4; ++t) {
        offsets[t] = u32At(file, 8 + 4 * t);
        counts[t] = i16At(file, 24 + 2 * t);
    }
    // Counts are signed in the file; a negative one is refused before it is used as a size, while
    // zero simply yields an empty table.
    for (std::int16_t c : counts) {
        if (c < 0) return makeError("GLOBAL: negative count");
    }
    for (std::size_t t = 0; t < 4; ++t) {
        // In 64 bits the largest offset plus 32767 rows of 44 bytes cannot wrap, so every row read
        // below lies inside the file.
        if (std::uint64_t{offsets[t]} + std::uint64_t(counts[t]) * kRowSizes[t] > file.size()) {
            return makeError("GLOBAL: table extends past end of file");
        }
    }

    Global global;
    global.bytes.assign(file.begin(), file.end());
    global.leadWords = {u32At(file, 0), u32At(file, 4)};

    global.eventScripts.reserve(counts[0]);
    for (std::size_t i = 0; i < std::size_t(counts[0]); ++i) {
        const std::size_t at = offsets[0] + 8 * i;
        GlobalEventScript s{u32At(file, at), i16At(file, at + 4), i16At(file, at + 6)};
        // Only a script's start is checked against the file; its length is not.
        if (s.offset >= file.size()) return makeError("GLOBAL: script " + std::to_string(i) + " outside the file");
        global.eventScripts.push_back(s);
    }

    global.pairs.reserve(counts[1]);
    for (std::size_t i = 0; i < std::size_t(counts[1]); ++i) {
        const std::size_t at = offsets[1] + 8 * i;
        GlobalPair p;
        p.first = i16At(file, at);
        p.second = i16At(file, at + 2);
        p.result = i16At(file, at + 4);
        p.flagValue = i16At(file, at + 6);
        p.flag = p.flagValue != 0 ? 1 : 0;
        global.pairs.push_back(p);
    }

    global.destinations.reserve(counts[2]);
    for (std::size_t i = 0; i < std::size_t(counts[2]); ++i) {
        const std::size_t at = offsets[2] + 36 * i;
        GlobalDestination d;
        d.address = i16At(file, at);
        d.area = i16At(file, at + 2);
        // The name is kept twice, decoded to UTF-8 and as its stored bytes.
        d.name = iam::textAt(file, at + 4, 32);
        d.rawName = iam::rawField(file, at + 4, 32);
        global.destinations.push_back(std::move(d));
    }

    global.cameras.reserve(counts[3]);
    for (std::size_t i = 0; i < std::size_t(counts[3]); ++i) {
        // A camera row that parseCameraRecord rejects ends the whole parse with its error.
        auto cam = parseCameraRecord(file.subspan(offsets[3] + 44 * i, 44));
        if (!cam) return cam.error();
        global.cameras.push_back(std::move(cam).value());
    }

    // The last value ends at byte 79, inside the 80-byte header checked at the start.
    for (std::size_t k = 0; k < 24; ++k) global.headerValues[k] = i16At(file, 32 + 2 * k);
    return global;
}

}  // namespace velmora::formats
