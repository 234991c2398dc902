#include "formats/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/lzss_encoder.h"

namespace velmora::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct DecodeCase {
    const char* what;
    Bytes input;
    std::size_t outputSize;
    Bytes expected;  // when `error` is empty
    std::string error;
};

TEST(DecompressLzss, DecodesItemsAndReportsEveryFailure) {
    Bytes trailingZeros = {0x41, 0x80, 0x03, 0x00};
    trailingZeros.resize(40, 0);
    const DecodeCase cases[] = {
        {"literal", {0x41, 0x00, 0x42}, 8, {0x41, 0x42}, ""},
        {"run of 3", {0x41, 0x80, 0x04}, 8, {0x41, 0x41, 0x41, 0x41}, ""},
        {"copy of 3 from distance 1", {0x41, 0x80, 0x01, 0x00}, 8, {0x41, 0x41, 0x41, 0x41}, ""},
        {"copy longer than its distance repeats", {0x41, 0x40, 0x42, 0x0D, 0x01}, 16,
         {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}, ""},
        {"two-byte distance", {0x41, 0x20, 0x42, 0x43, 0x02, 0x00, 0x01}, 16, {0x41, 0x42, 0x43, 0x42, 0x43, 0x42}, ""},
        {"copy that fills the buffer exactly", {0x41, 0x80, 0x05, 0x00}, 5, {0x41, 0x41, 0x41, 0x41, 0x41}, ""},
        {"two bytes give the first byte only", {0x41, 0xFF}, 4, {0x41}, ""},
        {"a flag byte last in the stream ends it", {0x41, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}, 16,
         {0x41, 1, 2, 3, 4, 5, 6, 7, 8}, ""},
        {"one byte", {0x41}, 4, {}, "LZSS: stream too short"},
        {"no bytes", {}, 4, {}, "LZSS: stream too short"},
        {"no room at all", {0x41, 0x00}, 0, {}, "LZSS: empty output buffer"},
        {"kind 3 with byte 0 is distance 0", {0x41, 0x80, 0x03, 0x00}, 8, {}, "LZSS: reference before start of output"},
        {"distance beyond the output", {0x41, 0x80, 0x01, 0x01}, 8, {}, "LZSS: reference before start of output"},
        {"kind 2 without its bytes", {0x41, 0x80, 0x02}, 8, {}, "LZSS: truncated reference"},
        {"kind 2 with one byte", {0x41, 0x80, 0x02, 0x00}, 8, {}, "LZSS: truncated reference"},
        {"kind 1 without its byte", {0x41, 0x80, 0x01}, 8, {}, "LZSS: truncated reference"},
        {"copy past the buffer", {0x41, 0x80, 0x05, 0x00}, 4, {}, "LZSS: output overflow"},
        {"run past the buffer", {0x41, 0x80, 0x04}, 3, {}, "LZSS: output overflow"},
        {"literal past the buffer", {0x41, 0x00, 0x42}, 1, {}, "LZSS: output overflow"},
        {"bad distance with plenty of input and room", trailingZeros, 4096, {},
         "LZSS: reference before start of output"},
    };
    for (const auto& c : cases) {
        Bytes out(c.outputSize, 0xEE);
        const auto result = decompressLzss(c.input, out);
        if (c.error.empty()) {
            ASSERT_TRUE(result.ok()) << c.what << ": " << result.error().message;
            ASSERT_EQ(result.value(), c.expected.size()) << c.what;
            EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(result.value())), c.expected)
                << c.what;
            for (std::size_t k = result.value(); k < out.size(); ++k) ASSERT_EQ(out[k], 0xEE) << c.what;
        } else {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(result.error().message, c.error) << c.what;
        }
    }
}

TEST(DecompressLzss, LongDistancesReachBackOverTheWholeOutput) {
    // 304 literals (38 full flag bytes), then copies from distance 256 (kind 3) and 300
    // (kind 2).
    Bytes input = {0};
    Bytes expected = {0};
    for (int i = 1; i <= 304; ++i) {
        if ((i - 1) % 8 == 0) input.push_back(0x00);
        input.push_back(static_cast<std::uint8_t>(i * 7));
        expected.push_back(static_cast<std::uint8_t>(i * 7));
    }
    input.push_back(0xC0);
    input.push_back((4 << 2) | 3);  // 7 bytes from distance 256
    input.push_back(1);
    input.push_back((1 << 2) | 2);  // 4 bytes from distance 300
    input.push_back(0x01);
    input.push_back(0x2B);
    for (int k = 0; k < 7; ++k) expected.push_back(expected[expected.size() - 256]);
    for (int k = 0; k < 4; ++k) expected.push_back(expected[expected.size() - 300]);

    Bytes out(expected.size());
    const auto result = decompressLzss(input, out);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value(), expected.size());
    EXPECT_EQ(out, expected);
}

// Streams from the fixture encoder cover runs, short and long copies in every mix; each
// must come back exactly, into a buffer of the exact size (the checked path right up to
// the end) and into a larger one.
TEST(DecompressLzss, RoundTripsEncodedImages) {
    std::mt19937 rng(12345);
    std::vector<Bytes> images;
    Bytes noise(5000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    images.push_back(noise);
    Bytes stripes(256 * 256);
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>((i / 256) % 5 + (i % 17 < 3));
    images.push_back(stripes);
    Bytes tiles(128 * 128);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::size_t x = i % 128, y = i / 128;
        tiles[i] = static_cast<std::uint8_t>(((x / 40) ^ (y / 3)) * 31 + (rng() % 9 == 0 ? rng() % 4 : 0));
    }
    images.push_back(tiles);
    images.push_back(Bytes(70000, 9));
    images.push_back(Bytes{1});

    for (std::size_t n = 0; n < images.size(); ++n) {
        const Bytes& image = images[n];
        const Bytes stream = testkit::compressLzss(image);
        for (std::size_t extra : {std::size_t{0}, std::size_t{1000}}) {
            Bytes out(image.size() + extra);
            const auto result = decompressLzss(stream, out);
            ASSERT_TRUE(result.ok()) << "image " << n << ": " << result.error().message;
            ASSERT_EQ(result.value(), image.size()) << "image " << n;
            EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin())) << "image " << n;
        }
        if (image.size() > 1) {
            Bytes shortOut(image.size() - 1);
            const auto result = decompressLzss(stream, shortOut);
            ASSERT_FALSE(result.ok()) << "image " << n;
            EXPECT_EQ(result.error().message, "LZSS: output overflow");
        }
    }
}

}  // namespace
}  // namespace velmora::formats
