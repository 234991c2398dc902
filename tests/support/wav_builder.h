#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// A minimal PCM RIFF/WAVE file: a 16-byte format chunk and a data chunk.
inline std::vector<std::uint8_t> wavFile(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                         const std::vector<std::uint8_t>& samples) {
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    ByteWriter w;
    w.text("RIFF").u32(static_cast<std::uint32_t>(36 + samples.size())).text("WAVEfmt ").u32(16);
    w.u16(1).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(bits);
    w.text("data").u32(static_cast<std::uint32_t>(samples.size())).bytes(samples);
    return w.take();
}

}  // namespace velmora::testkit
