#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "game/ui/font_table.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ima_encoder.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/pixel_font.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/truetype_builder.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace synthetic;

// FONTS/<name>.FNT: the test kit's pixel font (pixel_font.h) for every printable
// Windows-1252 character, so that a screenshot shows words a person can read. Each cell
// pixel becomes a square of `scale` pixels, the largest whole number that keeps the cell's
// rows above the baseline within the font's line height; a glyph is as wide as its ink plus
// one empty column, which comes first (the font's own side bearing: a text set at a box's
// left edge keeps a column clear of what lies left of the box, such as the box's frame), and
// hangs its two descent rows below the baseline. Empty cells (the spaces) get no glyph: the
// font's default width advances over them.
Bytes bitmapFont(std::int16_t lineHeight) {
    const int scale = pixelFontScale(lineHeight);
    ByteWriter w;
    w.zeros(2048);
    for (int code = 0x20; code <= 0xFF; ++code) {
        const std::optional<PixelCell> cell = pixelGlyph(static_cast<std::uint8_t>(code));
        if (!cell) continue;
        std::uint8_t columns = 0;
        for (const std::uint8_t row : *cell) columns = static_cast<std::uint8_t>(columns | row);
        if (columns == 0) continue;
        int first = 0;
        int last = static_cast<int>(kPixelCellColumns) - 1;
        while (!(columns >> (kPixelCellColumns - 1 - first) & 1u)) ++first;
        while (!(columns >> (kPixelCellColumns - 1 - last) & 1u)) --last;
        const int width = (last - first + 2) * scale;
        const int height = static_cast<int>(kPixelCellRows) * scale;
        w.padTo((w.size() + 7) / 8 * 8);
        const std::size_t entry = 8 * static_cast<std::size_t>(code);
        w.patchU16(entry, static_cast<std::uint16_t>(w.size() / 8));
        w.patchI16(entry + 2, static_cast<std::int16_t>(kPixelDescentRows * scale));
        w.patchI16(entry + 4, static_cast<std::int16_t>(width));
        w.patchI16(entry + 6, static_cast<std::int16_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t bits = (*cell)[static_cast<std::size_t>(y / scale)];
            for (int x = 0; x < width; ++x) {
                const int column = first - 1 + x / scale;
                const bool ink = column >= first && (bits >> (kPixelCellColumns - 1 - column) & 1u);
                w.u8(ink ? 31 : 0);
            }
        }
    }
    return w.take();
}

// FONTS/VELMORA.TTF, the rune font: a filled block for every letter and digit (capitals and
// digits as high as the em's cap height, small letters lower) and an empty space.
Bytes runeFont() {
    TrueTypeBuilder font;
    for (char c = 'A'; c <= 'Z'; ++c) font.square(static_cast<std::uint16_t>(c), 60, 0, 560, 700);
    for (char c = 'a'; c <= 'z'; ++c) font.square(static_cast<std::uint16_t>(c), 60, 0, 460, 500);
    for (char c = '0'; c <= '9'; ++c) font.square(static_cast<std::uint16_t>(c), 60, 0, 500, 700);
    font.empty(' ');
    return font.build();
}

// VOICEOFF/<stem>.ADP: a spoken line as the voices are stored, mono IMA ADPCM at 22080 Hz in
// frames of a thirtieth of a second; here `seconds` of a tone whose pitch rises and falls
// like a voice, its loudness swelling once per syllable.
Bytes voiceLine(double baseHz, double seconds) {
    constexpr std::uint32_t kRate = 22080;
    constexpr std::uint32_t kFrameBytes = kRate / 30 / 2;  // two samples per byte
    const double pi = std::acos(-1.0);
    const auto samples = static_cast<std::uint32_t>(seconds * kRate) & ~1u;
    std::int16_t predictor = 0;
    std::int8_t index = 0;
    std::vector<Bytes> frames;
    Bytes audio;
    double phase = 0.0;
    std::uint8_t high = 0;
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2.0 * pi * baseHz * (1.0 + 0.25 * std::sin(2.0 * pi * 1.5 * t)) / kRate;
        const double syllable = 0.3 + 0.7 * std::abs(std::sin(pi * 4.0 * t));
        const double fade = std::min({1.0, t / 0.02, (seconds - t) / 0.02});
        const auto target = static_cast<std::int32_t>(7000.0 * fade * syllable * std::sin(phase));
        const std::uint8_t code = imaEncode(target, predictor, index);
        if (i % 2 == 0) {
            high = code;  // the first sample of a byte is its high nibble
        } else {
            audio.push_back(static_cast<std::uint8_t>(high << 4 | code));
            if (audio.size() == kFrameBytes) {
                frames.push_back(audio);
                audio.clear();
            }
        }
    }
    if (!audio.empty()) frames.push_back(std::move(audio));
    return MorphStreamBuilder::audioOnly(0, frames, kFrameBytes).build();
}

// IMAGES/<kStillPicture as "%06x">.BMP: a 24-bit picture of kStillPictureColour with a frame
// of eight pixels in a lighter shade.
Bytes stillPicture() {
    constexpr std::uint32_t kWidth = kStillPictureWidth;
    constexpr std::uint32_t kHeight = kStillPictureHeight;
    constexpr std::uint32_t kRowBytes = (kWidth * 3 + 3) / 4 * 4;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + kRowBytes * kHeight).u32(0).u32(54);
    w.u32(40).i32(kWidth).i32(kHeight).u16(1).u16(24).u32(0).u32(kRowBytes * kHeight).i32(2835).i32(2835).u32(0).u32(0);
    const auto channel = [](int shift, bool light) {
        const std::uint32_t c = (kStillPictureColour >> shift) & 0xFFu;
        return static_cast<std::uint8_t>(light ? (c + 255u) / 2u : c);
    };
    for (std::uint32_t row = 0; row < kHeight; ++row) {
        const std::size_t start = w.size();
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const bool frame = x < 8 || row < 8 || x >= kWidth - 8 || row >= kHeight - 8;
            w.u8(channel(0, frame)).u8(channel(8, frame)).u8(channel(16, frame));  // blue, green, red
        }
        w.padTo(start + kRowBytes);
    }
    return w.take();
}

std::string hex6(std::int32_t value) {
    char name[16];
    std::snprintf(name, sizeof name, "%06x", static_cast<unsigned>(value));
    return name;
}

}  // namespace

void addTextFiles(Files& files) {
    for (const game::FontRow& row : game::kFontTable) {
        files["FONTS/" + std::string(row.name) + ".FNT"] = bitmapFont(row.height);
    }
    files["FONTS/VELMORA.TTF"] = runeFont();
    // The voices of the objects' messages, each its own length and pitch.
    files["VOICEOFF/KEY.ADP"] = voiceLine(180.0, 1.2);
    files["VOICEOFF/LAMP.ADP"] = voiceLine(210.0, 1.5);
    files["VOICEOFF/LANTERN.ADP"] = voiceLine(160.0, 2.0);
    files["IMAGES/" + hex6(kStillPicture) + ".BMP"] = stillPicture();
}

}  // namespace velmora::testkit::synthetic_parts
