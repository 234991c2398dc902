#pragma once

// Shared by the golden tests. The golden tables were computed with the exact results of the
// platform's sin, cos and acos at the points listed in libm_golden.h. On a C library that
// rounds one of those differently the expected values no longer apply; the golden tests
// then skip and say so instead of failing.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tests/core/golden/libm_golden.h"

namespace velmora::golden {

// Empty when this platform's library agrees on every recorded call; otherwise a description
// of the first disagreement.
inline std::string libmDisagreement() {
    int mismatches = 0;
    std::ostringstream first;
    for (const LibmCall& call : kLibmCalls) {
        double y = 0.0;
        switch (call.function) {
        case LibmFunction::Sin: y = std::sin(call.x); break;
        case LibmFunction::Cos: y = std::cos(call.x); break;
        case LibmFunction::Acos: y = std::acos(call.x); break;
        }
        if (std::bit_cast<std::uint64_t>(y) != std::bit_cast<std::uint64_t>(call.y)) {
            if (mismatches++ == 0) {
                first << std::hexfloat << "function " << static_cast<int>(call.function) << " at " << call.x << " gives "
                      << y << ", tables expect " << call.y;
            }
        }
    }
    if (mismatches == 0) return {};
    std::ostringstream text;
    text << "the C library rounds " << mismatches << " of the golden tables' sin/cos/acos calls differently ("
         << first.str() << ")";
    return text.str();
}

// Bit-for-bit equality of float arrays (so -0 differs from +0), reported in hexadecimal.
template <std::size_t N>
::testing::AssertionResult sameBits(const std::array<float, N>& actual, const std::array<float, N>& expected) {
    for (std::size_t i = 0; i < N; ++i) {
        if (std::bit_cast<std::uint32_t>(actual[i]) != std::bit_cast<std::uint32_t>(expected[i])) {
            std::ostringstream text;
            text << std::hexfloat << "element " << i << " is " << actual[i] << ", expected " << expected[i] << "; got {";
            for (std::size_t j = 0; j < N; ++j) text << (j ? ", " : "") << actual[j];
            text << "}";
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::golden

#define VELMORA_SKIP_UNLESS_GOLDEN_LIBM()                                            \
    do {                                                                             \
        static const std::string disagreement = ::velmora::golden::libmDisagreement(); \
        if (!disagreement.empty()) GTEST_SKIP() << disagreement;                     \
    } while (false)
