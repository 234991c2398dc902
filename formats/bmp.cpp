/*
 * Decodes an uncompressed BMP into a top-row-first RGBA Bitmap. parseBmp first checks the header
 * fields, the size limits and the pixel data length. It then builds a palette for 8-bit pictures
 * and copies each row into packed pixels, flipping bottom-up files. colorKeyed adjusts a single
 * decoded pixel afterwards for black-keyed transparency.
 */
#include "formats/bmp.h"

#include <array>
#include <cstdlib>
#include <string>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
// The same cap applies to width and height, so at most 8192 x 8192 pixels are allocated.
constexpr std::uint32_t kMaxDimension = 8192;

std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

}  // namespace

Result<Bitmap> parseBmp(std::span<const std::uint8_t> data) {
    // 54 bytes are the 14-byte file header plus a 40-byte info header. Every field read below
    // therefore lies inside the data.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return makeError("BMP: missing header");

    const std::uint8_t* p = data.data();
    const std::uint32_t pixelOffset = le::u32(p + 10);
    const std::uint32_t infoSize = le::u32(p + 14);
    const std::uint32_t width = le::u32(p + 18);
    const std::int32_t height = le::i32(p + 22);
    const std::uint16_t bits = le::u16(p + 28);
    const std::uint32_t compression = le::u32(p + 30);
    const std::uint32_t colourField = le::u32(p + 46);

    // The short 12-byte info header is rejected. A larger header is accepted, and only its first
    // 40 bytes are read.
    if (infoSize < 40) {
        return makeError("BMP: unsupported info header (" + std::to_string(infoSize) + " bytes)");
    }
    if (compression != 0) return makeError("BMP: unsupported compression");
    if (bits != 8 && bits != 24) {
        return makeError("BMP: unsupported bit depth (" + std::to_string(bits) + " bits)");
    }
    // The magnitude is taken in 64 bits: the most negative height has none in 32.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
    if (width < 1 || width > kMaxDimension || rows == 0 || rows > kMaxDimension) {
        return makeError("BMP: invalid dimensions");
    }

    // Stored rows are padded to a multiple of 4 bytes. Example: width 3 at 24 bits gives (72 + 31)
    // / 32 x 4 = 12 bytes, that is 9 of pixels and 3 of padding.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    // pixelOffset is checked first, so the subtraction cannot wrap.
    if (pixelOffset > data.size() || data.size() - pixelOffset < rows * rowBytes) {
        return makeError("BMP: truncated pixels");
    }

    std::array<std::uint32_t, 256> palette{};  // entries past the colour count stay transparent black
    if (bits == 8) {
        // A colour count of 0, or one above 256, is read as the full 256.
        const std::uint32_t colours = (colourField == 0 || colourField > 256) ? 256 : colourField;
        // The palette is found right after the info header, not from pixelOffset.
        const std::uint64_t paletteAt = kFileHeaderSize + static_cast<std::uint64_t>(infoSize);
        if (data.size() < paletteAt + 4ull * colours) return makeError("BMP: truncated palette");
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::size_t at = static_cast<std::size_t>(paletteAt) + 4 * i;
            // Each palette entry is stored as blue, green, red and a fourth byte that is ignored;
            // alpha is always 255.
            palette[i] = rgba(data[at + 2], data[at + 1], data[at], 255);
        }
    }

    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = static_cast<std::uint32_t>(rows);
    bitmap.pixels.resize(static_cast<std::size_t>(width) * rows);
    const bool topDown = height < 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
        // With a positive height the rows are stored bottom-up, so output row 0 comes from the
        // last stored row.
        const std::uint64_t stored = topDown ? r : rows - 1 - r;
        const std::uint8_t* src = data.data() + pixelOffset + stored * rowBytes;
        std::uint32_t* dst = bitmap.pixels.data() + r * width;
        if (bits == 8) {
            // An 8-bit index can never pass the 256-entry palette.
            for (std::uint32_t c = 0; c < width; ++c) dst[c] = palette[src[c]];
        } else {
            for (std::uint32_t c = 0; c < width; ++c, src += 3) dst[c] = rgba(src[2], src[1], src[0], 255);
        }
    }
    return bitmap;
}

// A channel of 8 or more sets a bit under the 0xF8 mask. Example: 0xFF070707 becomes 0x00070707,
// fully transparent, while 0x00000800 becomes 0xFF000800, fully opaque. The colour bits are kept
// either way.
std::uint32_t colorKeyed(std::uint32_t pixel) {
    const std::uint32_t colour = pixel & 0x00FFFFFFu;
    return (pixel & 0x00F8F8F8u) != 0 ? colour | 0xFF000000u : colour;
}

}  // namespace velmora::formats
