#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "audio/ima_tables.h"

namespace velmora::testkit {

// IMA ADPCM encoding of one channel: for each sample the code whose decoded value comes
// closest, run through the same state update the decoder makes.
inline std::uint8_t imaEncode(std::int32_t target, std::int16_t& predictor, std::int8_t& index) {
    std::uint8_t best = 0;
    std::int32_t bestError = 0;
    std::int16_t bestPredictor = predictor;
    for (std::uint8_t code = 0; code < 16; ++code) {
        const std::int32_t step = audio::kImaStepTable[static_cast<std::size_t>(index)];
        std::int32_t diff = (step * (code & 7)) >> 2;
        if ((code & 8) != 0) diff = -diff;
        const auto value = static_cast<std::int16_t>(std::clamp(predictor + diff, -32768, 32767));
        const std::int32_t error = std::abs(value - target);
        if (code == 0 || error < bestError) {
            best = code;
            bestError = error;
            bestPredictor = value;
        }
    }
    predictor = bestPredictor;
    index = static_cast<std::int8_t>(std::clamp(index + audio::kImaIndexTable[best], 0, 88));
    return best;
}

}  // namespace velmora::testkit
