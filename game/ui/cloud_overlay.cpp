/*
 * Loads a 256 x 256 index picture as a height map and, on each render, shades it against a light
 * circling the map, then resamples the shaded texture through wave-driven row and column offsets
 * into the output image. load fills indexMap and sizes the buffers. setMargin resizes image and
 * the margin table. render moves the light, calls updateTables to step the four wave phases, then
 * rebuilds litTexture and image. rgba converts image for upload. render reads the tables
 * updateTables has just written, so those two steps must stay in that order.
 */
#include "game/ui/cloud_overlay.h"

#include <algorithm>
#include <cmath>

namespace velmora::game {
namespace {

// The BMP file and info headers together; the palette follows them and the pixels follow the
// palette.
constexpr std::size_t kHeaderSize = 54;
constexpr std::size_t kPixelCount = 65536;
// An 8-bit picture has at most 256 palette entries.
constexpr std::uint64_t kMaxPalette = 256;

// Little-endian read; load's 54-byte size check covers every offset it reads, the highest being
// 49.
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// The wave sums are at most 96 in size; the clamp (and NaN to 0) keeps the conversion
// defined whatever the phases have become.
std::int32_t truncated(double v, double limit) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

std::int8_t columnWave(double c1, double c2, int j) {
    // Each cosine contributes at most 48, so an entry lies in -96..96 and fits the int8.
    return static_cast<std::int8_t>(truncated(48.0 * (std::cos(c1 + 0.0057 * j) + std::cos(c2 - 0.0099 * j)), 127.0));
}

}  // namespace

const std::array<std::uint16_t, 64> CloudOverlay::kRamp{
    0x78E0, 0x78E0, 0x70E0, 0x70E0, 0x70C0, 0x68C0, 0x68C0, 0x60C0, 0x60C0, 0x58C0, 0x58C0, 0x58C0, 0x50C0,
    0x50C0, 0x48A0, 0x48A0, 0x40A0, 0x40A0, 0x40A0, 0x38A1, 0x38A1, 0x30A1, 0x30A1, 0x28A1, 0x2881, 0x2081,
    0x2081, 0x2081, 0x1881, 0x1881, 0x1081, 0x1081, 0x1081, 0x1081, 0x10A2, 0x10C2, 0x10E3, 0x10E3, 0x1103,
    0x1124, 0x1144, 0x1944, 0x1965, 0x1985, 0x19A5, 0x19A6, 0x19C6, 0x19E7, 0x1A07, 0x1A07, 0x1A28, 0x1A48,
    0x1A48, 0x1A69, 0x2289, 0x22A9, 0x22AA, 0x22CA, 0x22EA, 0x230B, 0x230B, 0x232C, 0x234C, 0x236C,
};

Result<CloudOverlay> CloudOverlay::load(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return makeError("CLOUD.BMP: file too short");
    const auto width = static_cast<std::int32_t>(u32At(bytes, 18));
    const auto height = static_cast<std::int32_t>(u32At(bytes, 22));
    // A count of 0 means the full 256 entries, as in the BMP format.
    std::uint64_t palette = u32At(bytes, 46);
    if (palette == 0) palette = 256;
    // Taken in 64 bits: in 32 a palette count near 2^30 wraps the sum small and the pixel
    // offset past the file.
    const std::uint64_t pixelStart = kHeaderSize + 4 * palette;
    // With the count capped at 256, the pixels start at most at 54 + 1024 = 1078, and all 65536
    // index bytes must lie inside the file.
    if (width != kSize || height != kSize || palette > kMaxPalette || bytes.size() < pixelStart + kPixelCount) {
        return makeError("CLOUD.BMP: expected 256 x 256 indices");
    }
    CloudOverlay overlay;
    overlay.indexMap.resize(kPixelCount);
    for (std::size_t row = 0; row < kSize; ++row) {
        // Stored bottom row first.
        const std::size_t from = static_cast<std::size_t>(pixelStart) + (kSize - 1 - row) * kSize;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), kSize,
                    overlay.indexMap.begin() + static_cast<std::ptrdiff_t>(row * kSize));
    }
    overlay.litTexture.assign(kPixelCount, 0);
    overlay.image.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    return overlay;
}

void CloudOverlay::setMargin(int newMargin) {
    const int m = std::clamp(newMargin, 0, kMaxMargin);
    // An unchanged margin keeps the current image instead of clearing it.
    if (m == margin) return;
    margin = m;
    marginColumnTable.assign(m == 0 ? 0 : static_cast<std::size_t>(kWidth + 2 * m), 0);
    image.assign(static_cast<std::size_t>(kWidth + 2 * m) * kHeight, 0);
}

void CloudOverlay::updateTables() {
    rowPhase1 += 0.009925;
    rowPhase2 -= 0.013915;
    columnPhase1 -= 0.007685;
    columnPhase2 += 0.015635;
    for (int i = 0; i < kHeight; ++i) {
        // Amplitudes 32 and 64 keep row shifts within -96..96.
        rowTable[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(
            truncated(32.0 * std::cos(rowPhase2 + 0.0067 * i) + 64.0 * std::cos(rowPhase1 - 0.0043 * i), 127.0));
    }
    for (int j = 0; j < kWidth; ++j) columnTable[static_cast<std::size_t>(j)] = columnWave(columnPhase1, columnPhase2, j);
    if (margin > 0) {
        // The column table placed at the margin and continued by the same waves both ways.
        marginColumnTable.resize(static_cast<std::size_t>(kWidth + 2 * margin));
        for (int k = 0; k < kWidth + 2 * margin; ++k) {
            // Entry k holds column k - margin. With margin 2, entry 0 is column -2 and entry 2
            // equals columnTable[0], so the wave continues past both edges.
            marginColumnTable[static_cast<std::size_t>(k)] = columnWave(columnPhase1, columnPhase2, k - margin);
        }
    }
}

void CloudOverlay::render() {
    // The light moves on a circle of radius 64 around the map centre, so lightX and lightY stay in
    // 64..192.
    lightX = 128 + truncated(64.0 * std::cos(lightPhase), 64.0);
    lightY = 128 + truncated(64.0 * std::sin(lightPhase), 64.0);
    lightPhase += 0.0785;
    updateTables();
    // Without a loaded map the light and phases still advance, but nothing is redrawn.
    if (indexMap.size() != kPixelCount) return;
    litTexture.resize(kPixelCount);
    for (int y = 0; y < kSize; ++y) {
        const std::uint8_t* row = &indexMap[static_cast<std::size_t>(y) * kSize];
        // Rows and columns wrap with & 0xFF, so the last row's neighbour is row 0 and the map
        // tiles.
        const std::uint8_t* below = &indexMap[static_cast<std::size_t>((y + 1) & 0xFF) * kSize];
        for (int x = 0; x < kSize; ++x) {
            const int h = row[x];
            // The height difference wraps into int8: h 10 against a neighbour of 250 gives -240,
            // which is read as 16.
            const int gx = static_cast<std::int8_t>(static_cast<std::uint8_t>(h - row[(x + 1) & 0xFF]));
            const int gy = static_cast<std::int8_t>(static_cast<std::uint8_t>(h - below[x]));
            const int s = ((x - lightX) * gx + (y - lightY) * gy) >> 5;
            // Values of s from -32 to 31 map linearly onto ramp entries 0..63; lower values stay
            // at entry 0 and higher ones at entry 63.
            const int shade = s <= -33 ? 0 : std::min(s, 31) + 32;
            // The shaded texture is stored turned by 180 degrees.
            litTexture[static_cast<std::size_t>(255 - y) * kSize + static_cast<std::size_t>(255 - x)] =
                kRamp[static_cast<std::size_t>(shade)];
        }
    }
    const int w = imageWidth();
    image.resize(static_cast<std::size_t>(w) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const int shift = rowTable[static_cast<std::size_t>(kHeight - 1 - y)];
        std::uint16_t* out = &image[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        for (int x = 0; x < w; ++x) {
            // With a margin, x = margin reads entry w-1-margin, which is column kWidth-1, the same
            // entry that x = 0 reads without a margin. Together with texColumn's - margin, this
            // makes the middle 640 columns match the unmargined image.
            const int column = margin > 0 ? marginColumnTable[static_cast<std::size_t>(w - 1 - x)]
                                          : columnTable[static_cast<std::size_t>(kWidth - 1 - x)];
            // Offsets may be negative; & 0xFF wraps them into the texture.
            const int texRow = (column + y) & 0xFF;
            const int texColumn = (shift + x - margin) & 0xFF;
            out[x] = litTexture[static_cast<std::size_t>(texRow) * kSize + static_cast<std::size_t>(texColumn)];
        }
    }
}

std::vector<std::uint32_t> CloudOverlay::rgba() const {
    std::vector<std::uint32_t> out(image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint32_t v = image[i];
        const std::uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
        // Each channel widens to 8 bits by repeating its top bits, so 31 becomes 255 and 0 stays
        // 0.
        const std::uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
        out[i] = r | (g << 8) | (b << 16) | 0xFF000000u;
    }
    return out;
}

}  // namespace velmora::game
