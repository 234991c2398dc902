#include "core/trace_writer.h"

#include <array>
#include <cstring>

#include "core/install_discovery.h"

namespace velmora {
namespace {

void putU32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

void putU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

// A reader splits the text at line feeds, then each line at its first "=", and stops at
// the first NUL; a key or value that could move those boundaries would forge entries.
bool validKey(const std::string& key) { return key.find_first_of(std::string_view("\r\n=\0", 4)) == std::string::npos; }
bool validValue(const std::string& value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos; }

}  // namespace

Result<TraceWriter> TraceWriter::create(const std::filesystem::path& path,
                                        std::vector<std::pair<std::string, std::string>> keys) {
    // The header is built and checked in full before the file is opened, so a refused
    // header neither creates the file nor truncates one already there.
    std::string text = "source=engine\n";
    for (const auto& [key, value] : keys) {
        if (!validKey(key)) return Error{"Trace: header key may not hold a line break, NUL or '='"};
        if (!validValue(value)) return Error{"Trace: header value of " + key + " may not hold a line break or NUL"};
        // Checked per pair so that a huge value is refused before it is copied.
        if (text.size() + key.size() + value.size() + 2 > kMaxTextBytes) return Error{"Trace: header too long"};
        text.append(key).append("=").append(value).append("\n");
    }

    std::array<std::uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    putU32(header.data() + 8, kRecordSize);
    putU32(header.data() + 12, kHeaderSize);
    std::memcpy(header.data() + kTextOffset, text.data(), text.size());

    TraceWriter writer;
    writer.out_.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!writer.out_.is_open()) return Error{"Trace: cannot create " + pathToUtf8(path)};
    writer.out_.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    // Flushed at once so that a full disk shows up here rather than as a quiet writer.
    writer.out_.flush();
    if (!writer.out_) return Error{"Trace: cannot write header"};
    return writer;
}

TraceWriter::~TraceWriter() {
    if (out_.is_open()) out_.flush();
}

void TraceWriter::emit(TraceKind kind, unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f) {
    if (!ok) return;
    ++count;
    std::array<std::uint8_t, kRecordSize> record{};
    putU32(record.data() + 0, count);
    putU32(record.data() + 4, frame);
    putU16(record.data() + 8, static_cast<std::uint16_t>(kind));
    const std::uint32_t values[6] = {a, b, c, d, e, f};
    for (std::size_t i = 0; i < 6; ++i) putU32(record.data() + 12 + 4 * i, values[i]);
    out_.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    if (!out_) ok = false;
}

bool TraceWriter::flush() {
    out_.flush();
    if (!out_) {
        ok = false;
        return false;
    }
    return ok;
}

}  // namespace velmora
