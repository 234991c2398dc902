/*
 * Reads the binary trace container whose sizes and magic TraceWriter defines. A fixed-size header
 * starts with the magic and carries text at kTextOffset. Fixed-size records follow; they are read
 * in blocks, decoded little-endian and handed to the callback in file order.
 */
#include "app/trace_records.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "core/trace_writer.h"

namespace velmora::debug {
namespace {

constexpr std::size_t kRecordsPerBlock = 8192;

std::uint32_t u32At(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    // Builds the word little-endian byte by byte, so the result depends neither on the host's byte
    // order nor on alignment.
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

}  // namespace

bool readTraceRecords(const std::filesystem::path& path, std::string& headerText,
                      const std::function<void(const TraceRecord&)>& onRecord) {
    headerText.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    std::array<char, TraceWriter::kHeaderSize> header{};
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    if (in.gcount() != static_cast<std::streamsize>(header.size())) return false;
    if (std::memcmp(header.data(), TraceWriter::kMagic, sizeof TraceWriter::kMagic) != 0) return false;
    const char* text = header.data() + TraceWriter::kTextOffset;
    const std::size_t room = header.size() - TraceWriter::kTextOffset;
    const void* nul = std::memchr(text, 0, room);
    headerText.assign(text, nul ? static_cast<const char*>(nul) - text : room);

    constexpr std::size_t kRecord = TraceWriter::kRecordSize;
    // One read fetches up to 8192 records; the bytes of a partial record at the end of a short
    // read are dropped.
    std::vector<char> block(kRecord * kRecordsPerBlock);
    std::uint32_t expected = 1;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        const std::size_t whole = got / kRecord;
        for (std::size_t i = 0; i < whole; ++i) {
            const char* at = block.data() + i * kRecord;
            TraceRecord record;
            record.sequence = u32At(at);
            // Sequence numbers start at 1 and rise by one; at the first mismatch reading stops,
            // still returning true.
            if (record.sequence != expected) return true;
            ++expected;
            record.frame = u32At(at + 4);
            // Bytes 8 and 9 hold the kind, 10 and 11 are not read, and the six values start at
            // byte 12.
            record.kind = static_cast<std::uint16_t>(static_cast<unsigned char>(at[8]) |
                                                     (static_cast<unsigned char>(at[9]) << 8));
            for (std::size_t v = 0; v < 6; ++v) record.values[v] = u32At(at + 12 + 4 * v);
            onRecord(record);
        }
        // A short read means the end of the file; a full last block ends on the next read
        // returning nothing.
        if (got < block.size()) break;
    }
    return true;
}

}  // namespace velmora::debug
