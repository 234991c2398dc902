#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

// Little-endian field access shared by the IAM record readers. Callers check the bounds
// first; these only assemble bytes (memcpy, never an aliasing cast).
namespace velmora::formats::iam {

inline std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t i16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(u16At(b, at));
}
inline std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t i32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(u32At(b, at));
}

inline void putU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bytes of a fixed-width field before its first NUL (the whole width without one).
inline std::string rawField(std::span<const std::uint8_t> b, std::size_t at, std::size_t width) {
    const auto* p = reinterpret_cast<const char*>(b.data() + at);
    const void* nul = std::memchr(p, 0, width);
    const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : width;
    return std::string(p, len);
}

inline const char* charsAt(std::span<const std::uint8_t> b, std::size_t at) {
    return reinterpret_cast<const char*>(b.data() + at);
}

}  // namespace velmora::formats::iam
