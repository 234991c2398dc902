#pragma once

namespace velmora {

// Rounds a double to single precision, for computations that must reproduce the game's
// float/double split bit for bit.
//
// A plain static_cast is not enough: GCC 12 at -O2 and above can drop a double -> float ->
// double round trip once its SLP vectorizer has grouped such conversions, and so keep the
// unrounded double. Going through a volatile float forces the rounding under any optimiser.
inline float roundToFloat(double value) {
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

}  // namespace velmora
