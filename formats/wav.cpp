#include "formats/wav.h"

#include <cstring>

namespace velmora::formats {
namespace {

std::uint16_t u16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::size_t kChunkHeaderSize = 8;

}  // namespace

Result<Wav> parseWav(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    const std::uint8_t* p = bytes.data();
    if (size == 0) return makeError("bad filesize !");
    if (size < 20) return makeError("read error in header !");
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVEfmt ", 8) != 0) {
        return makeError("bad wav format !");
    }
    if (size < 36) return makeError("read error in pcm header !");
    Wav wav;
    wav.formatTag = u16At(p + 20);
    if (wav.formatTag != 1) return makeError("bad wav format !");
    wav.channels = u16At(p + 22);
    wav.samplesPerSecond = u32At(p + 24);
    wav.bytesPerSecond = u32At(p + 28);
    wav.blockAlign = u16At(p + 32);
    wav.bitsPerSample = u16At(p + 34);
    if (size < 38) return makeError("cant read dummy byte for extended header !");

    // An 18-byte format chunk ends with an extension size, which the game expects empty.
    std::size_t position = (p[36] == 0 && p[37] == 0) ? 38 : 36;
    if (size - position < kChunkHeaderSize) return makeError("read error in data header !");
    for (;;) {
        const std::uint32_t chunkSize = u32At(p + position + 4);
        const std::size_t body = position + kChunkHeaderSize;
        const std::size_t remaining = size - body;
        if (std::memcmp(p + position, "data", 4) == 0) {
            if (chunkSize > remaining) return makeError("read error in wave file !");
            wav.samples = bytes.subspan(body, chunkSize);
            return wav;
        }
        if (chunkSize > remaining) return makeError("read error in data header !");
        position = body + chunkSize;
        if (size - position < kChunkHeaderSize) return makeError("read error in data header !");
    }
}

}  // namespace velmora::formats
