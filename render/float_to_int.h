#pragma once

#include <cstdint>

namespace velmora::render {

// The renderer's one float-to-integer conversion: truncation toward zero, with
// -2147483648 for a value that is not a number or whose truncation lies outside the
// 32-bit range. The game ran on x86, whose conversion instruction gives that value; a bare
// cast is undefined there and saturates instead on arm64, so every conversion goes through
// here for replays to match. A float argument converts to double exactly.
inline std::int32_t truncToI32(double value) {
    // value != value is the not-a-number test; comparisons with NaN are false, so the
    // range test below also refuses it, but the intent reads better spelled out.
    if (value != value) return INT32_MIN;
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace velmora::render
