/*
 * Checks the conversion of single-byte text to UTF-8: the code page byte by byte, embedded NULs,
 * fixed-width NUL-terminated fields, and lowercasing limited to ASCII.
 */
#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Renders each byte as two uppercase hex digits separated by spaces, so expectations can be
// written as in the cases table.
std::string hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct Cp1252Case {
    unsigned char byte;
    const char* utf8Hex;
};

TEST(Cp1252ToUtf8, MapsEveryRangeOfTheCodePage) {
    // Bytes below 0x80 pass through unchanged. 0x80 to 0x9F become two- or three-byte sequences,
    // with 0x81, 0x8D, 0x8F, 0x90 and 0x9D all giving EF BF BD, and 0xA0 to 0xFF become two bytes
    // led by C2 or C3.
    const Cp1252Case cases[] = {
        {0x41, "41"},       {0x7F, "7F"},       {0x80, "E2 82 AC"}, {0x81, "EF BF BD"}, {0x82, "E2 80 9A"},
        {0x83, "C6 92"},    {0x8A, "C5 A0"},    {0x8D, "EF BF BD"}, {0x8F, "EF BF BD"}, {0x90, "EF BF BD"},
        {0x91, "E2 80 98"}, {0x96, "E2 80 93"}, {0x99, "E2 84 A2"}, {0x9D, "EF BF BD"}, {0x9F, "C5 B8"},
        {0xA0, "C2 A0"},    {0xE9, "C3 A9"},    {0xFF, "C3 BF"},
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(hex(cp1252ToUtf8(in)), c.utf8Hex) << "byte " << int(c.byte);
    }
}

TEST(Cp1252ToUtf8, KeepsEmbeddedNulAndOrder) {
    const std::string in("a\0\xE9z", 4);
    // The NUL is copied rather than ending the text, and 0xE9 grows to two bytes, so 4 bytes in
    // give 5 out.
    EXPECT_EQ(cp1252ToUtf8(in), std::string("a\0\xC3\xA9z", 5));
}

TEST(FixedFieldToUtf8, StopsAtFirstNulOrWidth) {
    char full[32];
    for (int i = 0; i < 32; ++i) full[i] = static_cast<char>('A' + (i % 26));
    // With no NUL in the field, all 32 bytes are converted.
    EXPECT_EQ(fixedFieldToUtf8(full, 32).size(), 32u);

    const char empty[8] = {0, 'x', 'y', 0, 0, 0, 0, 0};
    // A leading NUL gives an empty result even though other bytes follow it.
    EXPECT_EQ(fixedFieldToUtf8(empty, 8), "");

    const char named[8] = {'C', 'a', 'f', '\xE9', 0, '\xFF', '\xFF', '\xFF'};
    // Conversion stops at the NUL, so the 0xFF bytes after it are never read.
    EXPECT_EQ(fixedFieldToUtf8(named, 8), "Caf\xC3\xA9");
}

TEST(AsciiLower, FoldsOnlyAsciiLetters) {
    // Only A to Z are folded, and 0xC9 and 0xE9 are left as they are.
    EXPECT_EQ(asciiLower("IAM/Start_\xC9\xE9Z"), "iam/start_\xC9\xE9z");
}

}  // namespace
}  // namespace velmora
