/*
 * Checks decodeThreeDt, which walks a list of texture descriptors over one byte buffer. For each
 * texture it takes a palette of 3 << format bytes and then dataSize bytes of pixels, and it
 * reports any bytes left after the last texture. Pixel data whose size equals width times height
 * is copied as is; data of any other size is LZSS-decompressed into width times height bytes. The
 * helpers build descriptors with fixed names and palettes whose bytes count up from a seed, so
 * each expected texture can be rebuilt and compared byte for byte. Failures come back as one
 * message that names the failing texture's index.
 */
#include "formats/three_dt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/lzss_encoder.h"

namespace velmora::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only format, size and dataSize vary between tests; the names are fixed so the decoded copies of
// textureName and paletteName can be checked.
TextureDescriptor descriptor(std::uint8_t format, std::int16_t width, std::uint16_t height, std::uint32_t dataSize) {
    TextureDescriptor d;
    d.name = "t";
    d.textureName = "skin";
    d.paletteName = "pal";
    d.format = format;
    d.width = width;
    d.height = height;
    d.dataSize = dataSize;
    return d;
}

Bytes palette(std::uint8_t format, std::uint8_t seed) {
    // Holds 3 << format bytes, the palette size the decoder reads: format 1 gives 6, format 2
    // gives 12 and format 8 gives 768. Bytes count up from seed and wrap past 255, so palettes
    // with different seeds differ.
    Bytes p(std::size_t{3} << format);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(seed + i);
    return p;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TEST(DecodeThreeDt, WalksRawAndCompressedTexturesInDescriptorOrder) {
    // An 8 x 6 image in runs of nine equal bytes (nine 0s, nine 1s, ...), giving LZSS repeats to
    // shorten.
    Bytes image(8 * 6);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 9);
    const Bytes stream = testkit::compressLzss(image);
    // The stream must not be 48 bytes long, or the decoder would take it as raw pixels instead of
    // decompressing it.
    ASSERT_NE(stream.size(), image.size());

    const Bytes rawPixels = {3, 1, 2, 0};
    const std::vector<TextureDescriptor> descriptors = {
        descriptor(2, 2, 2, 4),
        descriptor(8, 8, 6, static_cast<std::uint32_t>(stream.size())),
    };
    // Layout: 12 palette bytes and 4 raw pixels for the 2 x 2 texture, 768 palette bytes and the
    // stream for the 8 x 6 one, then 3 bytes that no descriptor claims.
    Bytes file;
    append(file, palette(2, 10));
    append(file, rawPixels);
    append(file, palette(8, 50));
    append(file, stream);
    file.insert(file.end(), {0xAA, 0xBB, 0xCC});

    const auto result = decodeThreeDt(descriptors, file);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const ThreeDt& t = result.value();
    ASSERT_EQ(t.textures.size(), 2u);
    EXPECT_EQ(t.unusedBytes, 3u);

    EXPECT_EQ(t.textures[0].textureName, "skin");
    EXPECT_EQ(t.textures[0].paletteName, "pal");
    EXPECT_EQ(t.textures[0].palette, palette(2, 10));
    EXPECT_EQ(t.textures[0].pixels, rawPixels);
    EXPECT_FALSE(t.textures[0].compressed);

    EXPECT_EQ(t.textures[1].width, 8);
    EXPECT_EQ(t.textures[1].palette, palette(8, 50));
    EXPECT_EQ(t.textures[1].pixels, image);
    EXPECT_TRUE(t.textures[1].compressed);
}

TEST(DecodeThreeDt, StoresDataOfExactlyWidthTimesHeightRawEvenWhenItWouldDecompress) {
    // 41 80 04 is a valid stream giving 41 41 41 41, but three bytes for a 3 x 1 image
    // are the pixels themselves.
    const std::vector<TextureDescriptor> descriptors = {descriptor(1, 3, 1, 3)};
    // 6 palette bytes for format 1, then exactly 3 data bytes, so nothing is left unused.
    Bytes file = palette(1, 0);
    file.insert(file.end(), {0x41, 0x80, 0x04});
    const auto result = decodeThreeDt(descriptors, file);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().textures[0].pixels, (Bytes{0x41, 0x80, 0x04}));
    EXPECT_FALSE(result.value().textures[0].compressed);
    EXPECT_EQ(result.value().unusedBytes, 0u);
}

TEST(DecodeThreeDt, AnEmptyDescriptorListCountsTheWholeFileAsUnused) {
    // With no descriptors nothing is read, so all 17 bytes are counted as unused whatever their
    // value.
    const auto result = decodeThreeDt({}, Bytes(17, 1));
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().textures.empty());
    EXPECT_EQ(result.value().unusedBytes, 17u);
}

struct FailureCase {
    const char* what;
    std::vector<TextureDescriptor> descriptors;
    Bytes file;
    std::string error;
};

TEST(DecodeThreeDt, ReportsTheFailingTextureWithItsIndex) {
    // A valid texture 0 (format 1 palette, 2 x 1 raw pixels), so the cases built with withFine
    // fail at index 1.
    const Bytes fine = [] {
        Bytes b = palette(1, 0);
        b.insert(b.end(), {1, 2});
        return b;
    }();
    const auto withFine = [&](Bytes rest) {
        Bytes b = fine;
        append(b, rest);
        return b;
    };
    // Matches fine. In the no-data case, a later 2 x 2 texture with dataSize 0 is not raw, because
    // 0 differs from 4, so an empty LZSS stream is decoded and refused.
    const TextureDescriptor ok = descriptor(1, 2, 1, 2);
    const FailureCase cases[] = {
        {"16 x 16 of format 8 with 767 palette bytes", {descriptor(8, 16, 16, 256)}, Bytes(767, 0),
         "3DT: texture 0: truncated palette"},
        {"palette present, pixels one byte short", {descriptor(8, 16, 16, 256)}, Bytes(768 + 255, 0),
         "3DT: texture 0: truncated data"},
        {"no data for a non-empty image", {ok, descriptor(1, 2, 2, 0)}, withFine(palette(1, 0)),
         "3DT: texture 1: LZSS: stream too short"},
        {"stream gives too few pixels", {ok, descriptor(1, 3, 2, 3)}, withFine([] {
             // 3 x 2 needs 6 bytes, and dataSize 3 is not 6, so the stream is decompressed and
             // gives only 4 bytes.
             Bytes b = palette(1, 0);
             b.insert(b.end(), {0x41, 0x80, 0x04});
             return b;
         }()),
         "3DT: texture 1: 4 bytes decompressed instead of 6"},
        {"stream gives too many pixels", {descriptor(1, 3, 1, 4)}, [] {
             // dataSize 4 differs from 3 x 1, so these bytes go through LZSS, which must stop at
             // the 3-byte buffer and report an overflow.
             Bytes b = palette(1, 0);
             b.insert(b.end(), {0x41, 0x80, 0x05, 0x00});
             return b;
         }(),
         "3DT: texture 0: LZSS: output overflow"},
        {"non-empty stream for an empty image", {descriptor(1, 0, 5, 3)}, [] {
             // Width 0 makes an empty output buffer, while dataSize 3, not 0, still asks for
             // decompression.
             Bytes b = palette(1, 0);
             b.insert(b.end(), {0x41, 0x80, 0x04});
             return b;
         }(),
         "3DT: texture 0: LZSS: empty output buffer"},
        {"format code 0", {descriptor(0, 1, 1, 1)}, Bytes(64, 0), "3DT: texture 0: format code 0 outside 1..8"},
        {"format code 9", {ok, descriptor(9, 1, 1, 1)}, withFine(Bytes(4000, 0)),
         "3DT: texture 1: format code 9 outside 1..8"},
        {"format code 65 would wrap the shift", {descriptor(65, 1, 1, 1)}, Bytes(64, 0),
         "3DT: texture 0: format code 65 outside 1..8"},
    };
    // Formats 0 and 9 would find room for their palettes (3 of 64 bytes, 1536 of 4000), so they
    // are refused by the range check, not by truncation. Format 65 must be refused before it is
    // used as a shift.
    for (const auto& c : cases) {
        const auto result = decodeThreeDt(c.descriptors, c.file);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
    }
}

TEST(DecodeThreeDt, HugeDimensionsDoNotAllocateBeyondWhatTheStreamCanGive) {
    // Width and height are read as unsigned 16-bit: -1 x 65535 asks for 4294836225
    // pixels, which a 3-byte stream can never fill.
    const std::vector<TextureDescriptor> descriptors = {descriptor(1, -1, 65535, 3)};
    // The decode should end in a count mismatch, and the message must give the full requested
    // count against the 4 bytes produced.
    Bytes file = palette(1, 0);
    file.insert(file.end(), {0x41, 0x80, 0x04});
    const auto result = decodeThreeDt(descriptors, file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "3DT: texture 0: 4 bytes decompressed instead of 4294836225");
}

}  // namespace
}  // namespace velmora::formats
