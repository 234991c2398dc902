#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Game text is Windows-1252; everything inside the engine is UTF-8.
std::string cp1252ToUtf8(std::string_view text);

// A fixed-width, NUL-padded field: the text up to the first NUL (or the whole width).
std::string fixedFieldToUtf8(const char* field, std::size_t width);

// Letter case folding as the game's file lookups do it: ASCII A-Z only, never the locale,
// so bytes from 0x80 up compare exactly.
std::string asciiLower(std::string_view text);
char asciiLower(char c);

}  // namespace velmora
