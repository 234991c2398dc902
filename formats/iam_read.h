#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/le_bytes.h"

// Field access by offset for the IAM record readers, on the shared little-endian loaders.
// Callers check the bounds first.
namespace velmora::formats::iam {

inline std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) { return le::u16(b.data() + at); }
inline std::int16_t i16At(std::span<const std::uint8_t> b, std::size_t at) { return le::i16(b.data() + at); }
inline std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) { return le::u32(b.data() + at); }
inline std::int32_t i32At(std::span<const std::uint8_t> b, std::size_t at) { return le::i32(b.data() + at); }

inline void putU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A NUL-padded Windows-1252 field as UTF-8, and the same field's stored bytes.
inline std::string textAt(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
    return le::text(b.data() + at, width);
}
inline std::string rawField(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
    return le::rawText(b.data() + at, width);
}

}  // namespace velmora::formats::iam
