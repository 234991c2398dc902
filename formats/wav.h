#pragma once

#include <cstdint>
#include <span>

#include "core/result.h"

namespace velmora::formats {

// A RIFF/WAVE file's PCM format and its samples. `samples` points into the parsed bytes:
// the caller keeps them alive while it uses the Wav.
struct Wav {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::span<const std::uint8_t> samples;
};

// Follows the game's own reading of WAV files (and its messages) rather than the whole
// RIFF standard: chunks after the format carry no pad byte.
Result<Wav> parseWav(std::span<const std::uint8_t> bytes);

}  // namespace velmora::formats
