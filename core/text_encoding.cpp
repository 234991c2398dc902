/*
 * Turns Windows-1252 bytes into UTF-8: bytes below 0x80 are copied, 0x80 to 0x9F go through the
 * lookup table, and the rest equal their own code point, which appendUtf8 then encodes. The field
 * and case helpers build on the same conversion.
 */
#include "core/text_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace velmora {
namespace {

// Bytes 0x80-0x9F of Windows-1252; 0 marks the five holes of the code page.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 0x98
};

// Encodes one code point in one to three bytes; callers pass nothing above 0xFFFD, so the
// four-byte form is never needed. For 0xE9 this gives 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    // A lower bound only: each byte from 0x80 up grows to two or three bytes.
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (b < 0xA0) {
            // The holes of the code page show as the replacement character.
            const std::uint32_t cp = kCp1252High[b - 0x80];
            appendUtf8(out, cp != 0 ? cp : 0xFFFDu);
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::uint32_t cp1252CodePoint(std::uint8_t byte) {
    // Unlike cp1252ToUtf8, a hole stays 0 here rather than becoming U+FFFD.
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : byte;
}

std::string fixedFieldToUtf8(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    // With no NUL in the first width bytes the whole width is taken; a width of 0 gives an empty
    // string.
    const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
    return cp1252ToUtf8(std::string_view(field, len));
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace velmora
