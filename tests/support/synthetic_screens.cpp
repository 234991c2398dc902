#include <array>
#include <cmath>
#include <string>

#include "game/ui/ui_sound_names.h"
#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/wav_builder.h"

// The interface screens' files: the two screen bitmaps, the interface sounds, the texts of
// the pause and best-times screens and the cloud picture.
//
// The screen bitmaps are colour-coded so that a screenshot can be checked at known
// points: the 640 x 480 picture is cut into the 10 x 8 tiles the pages are drawn from
// (64 x 64, the last row 32 high), and tile (column c, row r) is filled with one colour
// made of c and r (screenTileColour). The last row holds the sprite regions, 64 x 32 each,
// in pure colours.

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t red, green, blue;
};

// gfxint.bmp's tiles run through red and green over a steady blue; shooting.bmp's through
// green and blue over a steady red, so the two pictures never share a colour.
Rgb screenTileColour(bool shooting, int column, int row) {
    const auto a = static_cast<std::uint8_t>(16 + 24 * column);
    const auto b = static_cast<std::uint8_t>(16 + 28 * row);
    return shooting ? Rgb{96, a, b} : Rgb{a, b, 96};
}

constexpr std::array<Rgb, 10> kSpriteColours{{{255, 0, 0},
                                              {0, 255, 0},
                                              {0, 0, 255},
                                              {255, 255, 0},
                                              {0, 255, 255},
                                              {255, 0, 255},
                                              {255, 255, 255},
                                              {255, 128, 0},
                                              {128, 0, 255},
                                              {0, 128, 64}}};

Bytes screenBitmap(bool shooting) {
    constexpr std::int32_t kWidth = 640;
    constexpr std::int32_t kHeight = 480;
    constexpr std::uint32_t kRowBytes = kWidth * 3;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + kRowBytes * kHeight).u32(0).u32(54);
    w.u32(40).i32(kWidth).i32(kHeight).u16(1).u16(24).u32(0).u32(kRowBytes * kHeight).i32(2835).i32(2835).u32(0).u32(0);
    for (std::int32_t y = kHeight - 1; y >= 0; --y) {  // bottom row first
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const Rgb c = y >= 448 ? kSpriteColours[static_cast<std::size_t>(x / 64)]
                                   : screenTileColour(shooting, x / 64, y / 64);
            w.u8(c.blue).u8(c.green).u8(c.red);
        }
    }
    return w.take();
}

// A 256 x 256 8-bit picture with a grey palette: gentle hills, so the light shows on them.
// Their slopes stay low: the overlay lights steep ones at the ends of its ramp, bright red
// and teal, behind which the start menu's dimmed entries could hardly be read.
Bytes cloudPicture() {
    constexpr std::int32_t kSize = 256;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + 1024 + kSize * kSize).u32(0).u32(54 + 1024);
    w.u32(40).i32(kSize).i32(kSize).u16(1).u16(8).u32(0).u32(kSize * kSize).i32(2835).i32(2835).u32(256).u32(0);
    for (int i = 0; i < 256; ++i) w.u8(static_cast<std::uint8_t>(i)).u8(static_cast<std::uint8_t>(i)).u8(static_cast<std::uint8_t>(i)).u8(0);
    for (std::int32_t y = kSize - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < kSize; ++x) {
            const double h = 128.0 + 25.0 * std::sin(x * 0.0982) * std::cos(y * 0.0736) + 12.0 * std::sin((x + y) * 0.049);
            w.u8(static_cast<std::uint8_t>(h));
        }
    }
    return w.take();
}

// A short beep whose pitch tells the sound apart: 8-bit mono at 11025 Hz, 40 ms.
Bytes beep(std::uint32_t number) {
    std::vector<std::uint8_t> samples(441);
    const double step = 2.0 * 3.14159265358979 * (300.0 + 40.0 * number) / 11025.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::uint8_t>(128.0 + 60.0 * std::sin(step * static_cast<double>(i)));
    }
    return wavFile(1, 11025, 8, samples);
}

// A screen's text: each line ended by a NUL byte.
Bytes lines(std::initializer_list<const char*> texts) {
    Bytes out;
    for (const char* text : texts) {
        for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    return out;
}

}  // namespace

void addScreenFiles(Files& files) {
    files["I2D/bitmaps/gfxint.bmp"] = screenBitmap(false);
    files["I2D/bitmaps/shooting.bmp"] = screenBitmap(true);
    for (const game::ui::UiSoundName& row : game::ui::kUiSoundNameRows) {
        files["I2D/sounds/" + std::string(row.name) + ".wav"] = beep(row.id);
    }
    // The pause screen: the main page's title and entries, then the confirmation's answers.
    files["IAM/Pause"] = lines({"PAUSE", "RESUME", "QUIT", "YES", "NO"});
    // The best-times screen: the two announcements, then the page's title and headings.
    files["IAM/HScore"] = lines({"NEW BEST TIME", "BEST TIMES KEPT", "", "BEST TIMES", "", "RACE", "FIRST RACE"});
    files["IMAGES/cloud.bmp"] = cloudPicture();
}

}  // namespace velmora::testkit::synthetic_parts
