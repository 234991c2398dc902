/*
 * Writes and reads back a session recording: a folder holding one trace file. The trace header
 * carries key=value settings, and per engine step the records hold the input handed to the
 * session, then a digest of the state that followed. SessionRecorder::create makes the folder and
 * the writer. Each step then calls beginFrame, any button calls, and endFrame, in that order.
 * SessionRecording::load walks the same record kinds through readTraceRecords, rebuilds frames and
 * digests in step order, then parses the header text. frame and digest answer by 1-based step
 * number, and sameDigest compares two digests bit for bit.
 */
#include "app/session_recording.h"

#include <bit>
#include <charconv>
#include <map>
#include <system_error>

#include "app/trace_records.h"
#include "core/install_discovery.h"
#include "game/session/session_digest.h"

namespace velmora::debug {
namespace {

// Floats travel through the trace as raw bit patterns, so a value sent through bitsOf and back
// through floatOf returns bit-identical, NaN payloads and signed zeros included.
std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }
float floatOf(std::uint32_t v) { return std::bit_cast<float>(v); }

// The number and nothing else: no sign (except a leading "-" where allowed), no spaces,
// no overflow.
template <typename T>
bool parseWhole(const std::string& text, T& out) {
    if (text.empty()) return false;
    // An unsigned target refuses either sign; a signed one refuses only "+", so "-1" still parses
    // into a signed field such as slot.
    if constexpr (std::is_unsigned_v<T>) {
        if (text[0] == '-' || text[0] == '+') return false;
    } else {
        if (text[0] == '+') return false;
    }
    const char* end = text.data() + text.size();
    // from_chars must consume the whole text: "12x" and "12 " fail because ptr stops short, and a
    // value too large for T fails with result_out_of_range, e.g. "4294967296" into a uint32_t.
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

}  // namespace

// Comparing bit patterns rather than float values also makes two identical NaNs equal. The game
// fields go last through firstGameFieldDiffering, which reports no difference when either side
// lacks them, so a digest with game fields equals one without whenever the six base values agree.
bool sameDigest(const FrameDigest& a, const FrameDigest& b) {
    return a.randState == b.randState && a.area == b.area && bitsOf(a.x) == bitsOf(b.x) &&
           bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z) && bitsOf(a.yaw) == bitsOf(b.yaw) &&
           firstGameFieldDiffering(a, b).empty();
}

std::string firstGameFieldDiffering(const FrameDigest& a, const FrameDigest& b) {
    if (!a.hasGame || !b.hasGame) return {};
    // Only the last kGameFields entries of the game's digest are stored, so index i here is
    // SessionDigest field kFirst + i.
    constexpr std::size_t kFirst = game::SessionDigest::kFieldCount - FrameDigest::kGameFields;
    for (std::size_t i = 0; i < FrameDigest::kGameFields; ++i) {
        if (a.game[i] != b.game[i]) return std::string(game::SessionDigest::kFieldNames[kFirst + i]);
    }
    return {};
}

std::filesystem::path tracePath(const std::filesystem::path& folder) { return folder / "trace.bin"; }

Result<SessionRecorder> SessionRecorder::create(const std::filesystem::path& folder, const RecordHeader& header) {
    const std::string name = pathToUtf8(folder);
    std::error_code ec;
    // Any entry at all, a dangling link included, refuses the folder: the recorder never
    // writes over or through something it did not make.
    if (std::filesystem::symlink_status(tracePath(folder), ec).type() != std::filesystem::file_type::not_found)
        return Error{"Recording: " + name + " already holds one"};
    ec.clear();
    // create_directories also succeeds when the folder already exists, so an existing folder
    // without a trace file is accepted.
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{"Recording: " + name + ": " + ec.message()};

    // load looks these keys up by name and must parse each value back, so flags are written as "1"
    // or "0" and numbers in decimal.
    std::vector<std::pair<std::string, std::string>> keys{
        {"session_record", RecordHeader::kFormat},
        {"engine", header.engine},
        {"measured", header.measured ? "1" : "0"},
        {"finish_on_exact_end", header.finishOnExactEnd ? "1" : "0"},
        {"start_ms", std::to_string(header.startMs)},
        {"seed", std::to_string(header.seed)},
        {"slot", std::to_string(header.slot)},
    };
    auto writer = TraceWriter::create(tracePath(folder), std::move(keys));
    if (!writer) return writer.error();
    return SessionRecorder(std::move(writer).value());
}

bool SessionRecorder::beginFrame(std::uint32_t frame, const RecordedFrame& f) {
    // Every record until the next beginFrame belongs to this step. load requires this
    // RecordedFrame record's frame to be one more than the steps read so far (1, 2, 3, ...) and
    // each following record to carry that same number.
    writer.frame = frame;
    // Bit 1 is escape and bit 2 the pause button, the same bits load tests.
    const unsigned flags = (f.escape ? 1u : 0u) | (f.pauseButton ? 2u : 0u);
    writer.emit(TraceKind::RecordedFrame, bitsOf(f.dt), f.timeMs, f.inputMask, f.keyQueueHead, flags, 0);
    // A zero mouse delta writes no record, and load leaves both deltas at 0 when none comes.
    // Negative deltas travel as their two's-complement words, e.g. -3 as 4294967293, and are cast
    // back on load.
    if (f.mouseDx != 0 || f.mouseDy != 0)
        writer.emit(TraceKind::MouseDelta, static_cast<std::uint32_t>(f.mouseDx), static_cast<std::uint32_t>(f.mouseDy),
                    0, 0, 0, 0);
    // Characters pass through unsigned char so bytes above 127 are written as 128 to 255 rather
    // than sign-extended; load masks with 0xFF and casts back.
    for (const char c : f.typedCharacters)
        writer.emit(TraceKind::TypedCharacter, static_cast<unsigned char>(c), 0, 0, 0, 0, 0);
    for (const auto& [device, button] : f.buttonCaptures) writer.emit(TraceKind::ButtonCapture, device, button, 0, 0, 0, 0);
    // The flush result is this method's result; button and endFrame write without flushing.
    return writer.flush();
}

// The capture goes to the step in writer.frame; written before the first beginFrame, load rejects
// it as a record without its frame.
void SessionRecorder::button(std::uint32_t deviceType, std::uint32_t button) {
    writer.emit(TraceKind::ButtonCapture, deviceType, button, 0, 0, 0, 0);
}

// Both game halves precede the Digest record because load joins the pending halves only when the
// Digest arrives. A digest without game fields writes just the Digest record and reads back with
// hasGame false.
void SessionRecorder::endFrame(const FrameDigest& d) {
    if (d.hasGame) {
        const auto& g = d.game;
        // Six words fit one record, so the nine game fields are split six and three, with the last
        // three slots of the second half written as 0.
        writer.emit(TraceKind::GameDigestA, g[0], g[1], g[2], g[3], g[4], g[5]);
        writer.emit(TraceKind::GameDigestB, g[6], g[7], g[8], 0, 0, 0);
    }
    writer.emit(TraceKind::Digest, d.randState, d.area, bitsOf(d.x), bitsOf(d.y), bitsOf(d.z), bitsOf(d.yaw));
}

// A filesystem error counts as no recording rather than throwing.
bool SessionRecording::isRecording(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(tracePath(folder), ec);
}

Result<SessionRecording> SessionRecording::load(const std::filesystem::path& folder) {
    const std::string name = pathToUtf8(folder);
    SessionRecording recording;
    std::string headerText;
    std::string error;
    // The game fields come before the step's digest; both halves must be there.
    FrameDigest pendingGame;
    // Bit 1 marks GameDigestA seen and bit 2 GameDigestB; only the value 3 lets the next Digest
    // carry game fields.
    unsigned pendingHalves = 0;
    const bool readable = readTraceRecords(tracePath(folder), headerText, [&](const TraceRecord& r) {
        // Every record is counted, even after an error, since the reader cannot be stopped early;
        // once error is set the rest are only counted.
        ++recording.recordsRead;
        if (!error.empty()) return;
        const auto& v = r.values;
        if (r.kind == static_cast<std::uint16_t>(TraceKind::RecordedFrame)) {
            // Steps must arrive in order with none skipped: after four steps the next
            // RecordedFrame must say frame 5. Each new step gets an empty digest slot, so a step
            // whose Digest never comes makes digest() return nothing.
            if (r.frame != recording.frames.size() + 1) {
                error = "frame " + std::to_string(r.frame) + " out of order";
                return;
            }
            RecordedFrame f;
            f.dt = floatOf(v[0]);
            f.timeMs = v[1];
            f.inputMask = v[2];
            f.keyQueueHead = v[3];
            f.escape = (v[4] & 1u) != 0;
            f.pauseButton = (v[4] & 2u) != 0;
            recording.frames.push_back(std::move(f));
            recording.digests.emplace_back();
            // Halves left from a step without a Digest record are dropped here, so they never join
            // the next step's digest.
            pendingHalves = 0;
            return;
        }
        // Any other record must carry the latest step's number; one before the first step or with
        // another number ends the load with an error.
        if (recording.frames.empty() || r.frame != recording.frames.size()) {
            error = "record for frame " + std::to_string(r.frame) + " without the frame";
            return;
        }
        RecordedFrame& last = recording.frames.back();
        switch (static_cast<TraceKind>(r.kind)) {
        case TraceKind::MouseDelta:
            last.mouseDx = static_cast<std::int32_t>(v[0]);
            last.mouseDy = static_cast<std::int32_t>(v[1]);
            break;
        case TraceKind::TypedCharacter:
            last.typedCharacters.push_back(static_cast<char>(static_cast<unsigned char>(v[0] & 0xFFu)));
            break;
        case TraceKind::ButtonCapture:
            last.buttonCaptures.emplace_back(v[0], v[1]);
            break;
        case TraceKind::GameDigestA:
            for (std::size_t i = 0; i < 6; ++i) pendingGame.game[i] = v[i];
            pendingHalves |= 1u;
            break;
        case TraceKind::GameDigestB:
            // GameDigestB carries fields 6 to 8 in its first three values.
            for (std::size_t i = 6; i < FrameDigest::kGameFields; ++i) pendingGame.game[i] = v[i - 6];
            pendingHalves |= 2u;
            break;
        case TraceKind::Digest: {
            FrameDigest d;
            d.randState = v[0];
            d.area = v[1];
            d.x = floatOf(v[2]);
            d.y = floatOf(v[3]);
            d.z = floatOf(v[4]);
            d.yaw = floatOf(v[5]);
            // A digest with only one half seen gets no game fields, and the pending state resets
            // either way so the next step starts clean.
            if (pendingHalves == 3u) {
                d.game = pendingGame.game;
                d.hasGame = true;
            }
            pendingHalves = 0;
            recording.digests.back() = d;
            break;
        }
        // Record kinds this reader does not use are skipped without error.
        default:
            break;
        }
    });
    if (!readable) return Error{"Recording: " + name + " unreadable"};
    if (!error.empty()) return Error{"Recording: " + name + ": " + error};

    std::map<std::string, std::string> values;
    std::size_t start = 0;
    // Splits the header on newlines. The <= test also reads a last line with no newline after it,
    // and empty text yields one empty line, which has no '=' and is skipped.
    while (start <= headerText.size()) {
        std::size_t end = headerText.find('\n', start);
        if (end == std::string::npos) end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        const std::size_t eq = line.find('=');
        // Only the first '=' splits, so a value may itself contain '='; a repeated key keeps its
        // last value.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    // operator[] inserts an empty string for a missing key, so a missing format or number key
    // fails these checks instead of throwing.
    if (values["session_record"] != RecordHeader::kFormat) return Error{"Recording: " + name + ": unknown format"};
    std::uint32_t measured = 0;
    std::uint32_t exactEnd = 0;
    RecordHeader& h = recording.header;
    // Any nonzero flag counts as true, e.g. measured=2; a missing engine key just leaves engine
    // empty.
    if (!parseWhole(values["measured"], measured) || !parseWhole(values["finish_on_exact_end"], exactEnd) ||
        !parseWhole(values["start_ms"], h.startMs) || !parseWhole(values["seed"], h.seed) ||
        !parseWhole(values["slot"], h.slot))
        return Error{"Recording: " + name + ": incomplete header"};
    h.engine = values["engine"];
    h.measured = measured != 0;
    h.finishOnExactEnd = exactEnd != 0;
    return recording;
}

RecordedFrame SessionRecording::frame(std::uint32_t n) const {
    if (n >= 1 && n <= frames.size()) return frames[n - 1];
    RecordedFrame idle;
    const auto count = static_cast<std::uint32_t>(frames.size());
    // Example: ten recorded steps, the last at timeMs 5000; frame(13) gives past 3 and 5000 + 3 *
    // 1000 / 30 = 5100. Step 0 returns the last recorded time, or startMs when nothing was
    // recorded.
    const std::uint32_t base = frames.empty() ? header.startMs : frames.back().timeMs;
    // Game time wraps like the clock it stands for; the step count past the end is at
    // most 2^32, so the product is done in 64 bits.
    const std::uint64_t past = n == 0 ? 0 : static_cast<std::uint64_t>(n - count);
    // Truncating over the whole distance keeps the steps from drifting: past 1 gives 33 ms, past 2
    // gives 66, past 3 gives 100.
    idle.timeMs = base + static_cast<std::uint32_t>(past * 1000u / 30u);
    return idle;
}

// Nothing for step 0, for steps past the end, and for recorded steps whose Digest record was
// missing.
std::optional<FrameDigest> SessionRecording::digest(std::uint32_t n) const {
    if (n >= 1 && n <= digests.size()) return digests[n - 1];
    return std::nullopt;
}

}  // namespace velmora::debug
