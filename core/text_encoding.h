#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Game text is Windows-1252; everything inside the engine is UTF-8.
std::string cp1252ToUtf8(std::string_view text);

// The Unicode code point of one Windows-1252 byte; 0 for the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::uint32_t cp1252CodePoint(std::uint8_t byte);

// A fixed-width, NUL-padded field: the text up to the first NUL (or the whole width).
std::string fixedFieldToUtf8(const char* field, std::size_t width);

// Letter case folding as the game's file lookups do it: ASCII A-Z only, never the locale,
// so bytes from 0x80 up compare exactly.
std::string asciiLower(std::string_view text);
char asciiLower(char c);

}  // namespace velmora
