#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace velmora {

// Record kinds of a trace file. The values are part of the file format.
enum class TraceKind : std::uint16_t {
    FrameClock = 1,      // speed factor bits, speed mode, four caller values
    Srand = 2,           // seed requested, seed used
    Rand = 3,            // value drawn, call site
    InputMask = 12,      // input traces of an instrumented run of the game
    KeyEvent = 14,
    Key = 15,
    Mouse = 16,
    RecordedFrame = 64,  // session recorder: first record of a step
    MouseDelta = 65,
    TypedCharacter = 66,
    ButtonCapture = 67,
    Digest = 68,         // session recorder: last record of a step
    // Session recorder, just before the step's digest: the rest of the whole game's digest
    // (inferred kinds: readers that know only the six-value digest skip them).
    GameDigestA = 69,  // player mode, characters, scenario, text, HUD, duel
    GameDigestB = 70,  // screens, crowd with traffic and vehicle, combat
};

// Writes a trace file: a 4096-byte header ("VELMTRC2", record size, header size, then
// key=value lines) followed by 36-byte records with consecutive sequence numbers from 1.
// A write error is not reported per record: the writer goes quiet and flush() says false.
class TraceWriter {
public:
    static constexpr char kMagic[8] = {'V', 'E', 'L', 'M', 'T', 'R', 'C', '2'};
    static constexpr std::uint32_t kRecordSize = 36;
    static constexpr std::uint32_t kHeaderSize = 4096;
    // The header text starts after magic and the two sizes and always leaves the header's
    // last byte NUL, so readers can treat it as a C string.
    static constexpr std::size_t kTextOffset = 16;
    static constexpr std::size_t kMaxTextBytes = kHeaderSize - kTextOffset - 1;

    // Creates (or truncates) the file and writes the header: "source=engine", then one
    // line per pair in order. Keys and values often come from the command line or the
    // environment, so anything that would add or hide header lines is refused before the
    // file is touched.
    static Result<TraceWriter> create(const std::filesystem::path& path,
                                      std::vector<std::pair<std::string, std::string>> keys);

    TraceWriter(TraceWriter&&) = default;
    TraceWriter& operator=(TraceWriter&&) = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    ~TraceWriter();

    void emit(TraceKind kind, unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f);

    // True while every write so far has succeeded.
    bool flush();

    std::uint32_t count = 0;  // records written, which is also the last sequence number used
    std::uint32_t frame = 0;  // stamped on each record; the owner sets it before a step's records
    bool ok = true;           // false after the first failed write; nothing is written from then on

private:
    TraceWriter() = default;

    std::ofstream out_;
};

}  // namespace velmora
