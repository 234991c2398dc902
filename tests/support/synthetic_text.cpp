#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "game/ui/font_table.h"
#include "game/ui/key_names.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ima_encoder.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/truetype_builder.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace synthetic;

// The codes above 0x7F that a font must draw: the keyboard layouts' characters (key names
// show them) and the accented letters of the object texts.
std::set<std::uint8_t> accentedCodes() {
    std::set<std::uint8_t> codes = {0xE8, 0xE9, 0xEA, 0xE7, 0xF4};
    for (const game::KeyboardLayout& layout : game::kKeyboardLayouts) {
        for (const auto& [character, scanCode] : layout.pairs) {
            if (character >= 0x80) codes.insert(character);
        }
    }
    return codes;
}

// FONTS/<name>.FNT: glyphs for the printable ASCII codes and the accented codes, `height`
// rows each. An accented glyph carries a bar of full ink over a lighter body, so that it
// differs from every plain letter.
Bytes bitmapFont(std::int16_t height, std::size_t seed) {
    ByteWriter w;
    w.zeros(2048);
    const auto glyph = [&](int code, std::int16_t width, bool accent) {
        w.padTo((w.size() + 7) / 8 * 8);
        const std::size_t at = w.size();
        w.patchU16(8 * static_cast<std::size_t>(code), static_cast<std::uint16_t>(at / 8));
        w.patchI16(8 * static_cast<std::size_t>(code) + 2, static_cast<std::int16_t>(code % 3 == 0 ? 2 : 0));
        w.patchI16(8 * static_cast<std::size_t>(code) + 4, width);
        w.patchI16(8 * static_cast<std::size_t>(code) + 6, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (accent) {
                    w.u8(static_cast<std::uint8_t>(y < 2 ? 31 : (x + y) % 2 == 0 ? 20 : 0));
                } else {
                    w.u8(static_cast<std::uint8_t>((x + y + code) % 3 == 0 ? 31 : (x * 5) % 32));
                }
            }
        }
    };
    for (int code = 33; code < 127; ++code) glyph(code, static_cast<std::int16_t>(4 + (code + seed) % 5), false);
    for (const std::uint8_t code : accentedCodes()) glyph(code, 6, true);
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
    for (std::size_t f = 0; f < game::kFontTable.size(); ++f) {
        const game::FontRow& row = game::kFontTable[f];
        files["FONTS/" + std::string(row.name) + ".FNT"] = bitmapFont(row.height, f);
    }
    files["FONTS/VELMORA.TTF"] = runeFont();
    // The voices of the objects' messages, each its own length and pitch.
    files["VOICEOFF/KEY.ADP"] = voiceLine(180.0, 1.2);
    files["VOICEOFF/LAMP.ADP"] = voiceLine(210.0, 1.5);
    files["VOICEOFF/LANTERN.ADP"] = voiceLine(160.0, 2.0);
    files["IMAGES/" + hex6(kStillPicture) + ".BMP"] = stillPicture();
}

}  // namespace velmora::testkit::synthetic_parts
