#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velmora::debug {

// One 36-byte record of a trace file as read back.
struct TraceRecord {
    std::uint32_t sequence = 0;
    std::uint32_t frame = 0;
    std::uint16_t kind = 0;
    std::array<std::uint32_t, 6> values{};
};

// Reads a trace file: the 4096-byte header must be there in full with the container's
// magic, then records are read in blocks until the end of the file, a short read, a
// failed stream or the first record whose sequence number is not the next one. A
// truncated tail or a gap ends the trace quietly: whatever came before it stands.
// `headerText` gets the header's text from its offset to the first NUL, and never beyond
// the header even when no NUL is there. False when the file can't be read or the header
// is not a trace header.
bool readTraceRecords(const std::filesystem::path& path, std::string& headerText,
                      const std::function<void(const TraceRecord&)>& onRecord);

}  // namespace velmora::debug
