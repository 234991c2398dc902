#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/text_encoding.h"

// Little-endian loads for the readers. Callers check bounds first (see `fits`); these
// only assemble bytes, so they are safe on any alignment and any host.
namespace velmora::formats::le {

inline std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t i16(const std::uint8_t* p) { return static_cast<std::int16_t>(u16(p)); }
inline std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }
inline float f32(const std::uint8_t* p) { return std::bit_cast<float>(u32(p)); }
inline std::array<float, 3> vec3(const std::uint8_t* p) { return {f32(p), f32(p + 4), f32(p + 8)}; }

// Whether `size` bytes from `offset` lie inside a buffer of `total` bytes. Offsets and
// sizes come from files, so nothing here may wrap around.
inline bool fits(std::uint64_t total, std::uint64_t offset, std::uint64_t size) {
    return offset <= total && size <= total - offset;
}

// A NUL-padded Windows-1252 field as UTF-8.
inline std::string text(const std::uint8_t* p, std::size_t width) {
    return fixedFieldToUtf8(reinterpret_cast<const char*>(p), width);
}

// The bytes of a fixed-width field before its first NUL (the whole width without one),
// kept as stored.
inline std::string rawText(const std::uint8_t* p, std::size_t width) {
    const auto* chars = reinterpret_cast<const char*>(p);
    const void* nul = std::memchr(chars, 0, width);
    return std::string(chars, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : width);
}

}  // namespace velmora::formats::le
