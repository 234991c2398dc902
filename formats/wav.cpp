/*
 * Parses a WAV file the way the game reads it. It checks the RIFF and "WAVEfmt " tags and reads
 * the PCM format fields at fixed offsets 20 to 35. It then walks chunks from byte 36 or 38 until
 * it finds "data", and returns the samples as a view into the input bytes.
 */
#include "formats/wav.h"

#include <cstring>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;

}  // namespace

Result<Wav> parseWav(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    const std::uint8_t* p = bytes.data();
    if (size == 0) return makeError("bad filesize !");
    // Twenty bytes cover the RIFF tag, its size, "WAVEfmt " and the format chunk's size, which is
    // never read.
    if (size < 20) return makeError("read error in header !");
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVEfmt ", 8) != 0) {
        return makeError("bad wav format !");
    }
    if (size < 36) return makeError("read error in pcm header !");
    Wav wav;
    wav.formatTag = le::u16(p + 20);
    if (wav.formatTag != 1) return makeError("bad wav format !");
    wav.channels = le::u16(p + 22);
    wav.samplesPerSecond = le::u32(p + 24);
    wav.bytesPerSecond = le::u32(p + 28);
    wav.blockAlign = le::u16(p + 32);
    wav.bitsPerSample = le::u16(p + 34);
    if (size < 38) return makeError("cant read dummy byte for extended header !");

    // An 18-byte format chunk ends with an extension size, which the game expects empty.
    std::size_t position = (p[36] == 0 && p[37] == 0) ? 38 : 36;
    // Size is at least 38 here, so the subtraction cannot wrap; eight bytes are needed for the
    // next chunk's tag and size.
    if (size - position < kChunkHeaderSize) return makeError("read error in data header !");
    for (;;) {
        const std::uint32_t chunkSize = le::u32(p + position + 4);
        const std::size_t body = position + kChunkHeaderSize;
        // This cannot wrap, because the check before it leaves at least eight bytes past position.
        const std::size_t remaining = size - body;
        if (std::memcmp(p + position, "data", 4) == 0) {
            if (chunkSize > remaining) return makeError("read error in wave file !");
            wav.samples = bytes.subspan(body, chunkSize);
            return wav;
        }
        // Any other chunk is skipped by its size with no pad byte, and the loop ends only through
        // a return.
        if (chunkSize > remaining) return makeError("read error in data header !");
        position = body + chunkSize;
        if (size - position < kChunkHeaderSize) return makeError("read error in data header !");
    }
}

}  // namespace velmora::formats
