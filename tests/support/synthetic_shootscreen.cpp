#include <string>

#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_shootscreen.h"

// The shooting screens' files: the mech screen's picture and the texts of both screens (the
// move graph the mech screen poses the player from comes with the arena).

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes mecaPicture() {
    constexpr std::int32_t kWidth = 640;
    constexpr std::int32_t kHeight = 480;
    constexpr std::uint32_t kRowBytes = kWidth * 3;
    constexpr int frame = synthetic::kMecaFrameWidth;
    const auto& colour = synthetic::kMecaFrameColour;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + kRowBytes * kHeight).u32(0).u32(54);
    w.u32(40).i32(kWidth).i32(kHeight).u16(1).u16(24).u32(0).u32(kRowBytes * kHeight).i32(2835).i32(2835).u32(0).u32(0);
    for (std::int32_t y = kHeight - 1; y >= 0; --y) {  // bottom row first
        for (std::int32_t x = 0; x < kWidth; ++x) {
            using namespace synthetic;
            const bool window = x >= kMecaRadarLeft && x <= kMecaRadarRight && y >= kMecaRadarTop && y <= kMecaRadarBottom;
            const bool aroundWindow = x >= kMecaRadarLeft - kMecaRadarBorder && x <= kMecaRadarRight + kMecaRadarBorder &&
                                      y >= kMecaRadarTop - kMecaRadarBorder && y <= kMecaRadarBottom + kMecaRadarBorder;
            const bool border = x < frame || x >= kWidth - frame || y < frame || y >= kHeight - frame || aroundWindow;
            if (border && !window) {
                w.u8(colour[2]).u8(colour[1]).u8(colour[0]);
            } else {
                w.u8(0).u8(0).u8(0);
            }
        }
    }
    return w.take();
}

// A screen's text: each line ended by a NUL byte.
template <typename Lines>
Bytes lines(const Lines& texts) {
    Bytes out;
    for (const char* text : texts) {
        for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    return out;
}

}  // namespace

void addShootScreenFiles(Files& files) {
    files["I2D/bitmaps/meca.BMP"] = mecaPicture();
    files["IAM/Meca"] = lines(synthetic::kActionNames);
    // The on-foot screen's own elements name no line; its file holds a title all the same.
    files["IAM/Shoot"] = lines(std::array<const char*, 1>{"SHOOT"});
}

}  // namespace velmora::testkit::synthetic_parts
