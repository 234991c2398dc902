/*
 * Decodes the trace file format for tests without using the writer. traceRecords skips a 4096-byte
 * header and reads consecutive 36-byte little-endian records into TraceRecord values, using the
 * two byte readers for each field.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::testkit {

// One 36-byte trace record as stored, decoded independently of the writer.
struct TraceRecord {
    std::uint32_t sequence = 0;
    std::uint32_t frame = 0;
    std::uint16_t kind = 0;
    std::uint16_t reserved = 0;
    // Record bytes 12 to 35, six little-endian words.
    std::array<std::uint32_t, 6> values{};
};

// Joins bytes at to at+3, low byte first; the caller keeps at+3 inside the vector, as the bound in
// traceRecords does.
inline std::uint32_t readU32le(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline std::uint16_t readU16le(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The records after a 4096-byte header; a torn tail is ignored.
inline std::vector<TraceRecord> traceRecords(const std::vector<std::uint8_t>& file) {
    std::vector<TraceRecord> records;
    // The bound drops a partial tail: a 4176-byte file gives records at 4096 and 4132 and ignores
    // its last 8 bytes, and a file under 4132 bytes gives none.
    for (std::size_t at = 4096; at + 36 <= file.size(); at += 36) {
        TraceRecord r;
        r.sequence = readU32le(file, at);
        r.frame = readU32le(file, at + 4);
        r.kind = readU16le(file, at + 8);
        r.reserved = readU16le(file, at + 10);
        for (std::size_t i = 0; i < 6; ++i) r.values[i] = readU32le(file, at + 12 + 4 * i);
        records.push_back(r);
    }
    return records;
}

}  // namespace velmora::testkit
