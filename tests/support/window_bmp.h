#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::testkit {

// An uncompressed BMP of `bits` per pixel (24 or 32) as the play driver writes its window
// pictures: `rowsFromTop` holds 0xAARRGGBB pixels, row by row from the top; a positive
// `height` lays the rows from the bottom, a negative one from the top. Each pixel gives its
// low bytes in order, blue first (32 bits keep its top byte), each row padded to four bytes.
inline std::vector<std::uint8_t> windowBmp(std::uint32_t width, std::int32_t height, std::uint16_t bits,
                                           const std::vector<std::uint32_t>& rowsFromTop) {
    std::vector<std::uint8_t> out;
    const auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFFu);
        u16(v >> 16);
    };
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    const std::uint32_t stride = (width * bits / 8 + 3) / 4 * 4;
    out.push_back('B');
    out.push_back('M');
    for (const std::uint32_t v : {54 + stride * rows, 0u, 54u, 40u, width, static_cast<std::uint32_t>(height)}) u32(v);
    u16(1);
    u16(bits);
    for (const std::uint32_t v : {0u, stride * rows, 2835u, 2835u, 0u, 0u}) u32(v);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t row = height < 0 ? r : rows - 1 - r;
        std::size_t written = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t c = rowsFromTop[std::size_t{row} * width + x];
            for (int k = 0; k < bits / 8; ++k) out.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
            written += bits / 8;
        }
        for (; written < stride; ++written) out.push_back(0);
    }
    return out;
}

}  // namespace velmora::testkit
