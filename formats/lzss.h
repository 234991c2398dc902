#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.h"

namespace velmora::formats {

// Expands the compressed pixel data of a 3DT texture into `output`. The first input byte
// is the first output byte; then flag bytes (most significant bit first) say for each of
// the next eight items whether it is a literal byte (0) or a token (1). A token byte t has
// kind t & 3 and length field t >> 2:
//   0: repeat the last output byte (t >> 2) + 2 times
//   1: one byte b follows; copy (t >> 2) + 3 bytes from distance b + 1
//   2: two bytes h, l follow; copy (t >> 2) + 3 bytes from distance h * 256 + l + 1
//   3: one byte b follows; copy (t >> 2) + 3 bytes from distance b * 256
// Distances reach back over everything produced so far (there is no window), and a copy
// longer than its distance repeats what it has just written.
//
// Returns the number of bytes written. Input that runs out before the output is full is
// not an error here; the caller compares the count. Nothing is ever written past the
// output or read past the input, whatever the bytes, and a success leaves the output's
// bytes past the count untouched. The two buffers must not overlap.
Result<std::size_t> decompressLzss(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

}  // namespace velmora::formats
