#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/pixel_font.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_shops.h"

// The shop-like screens' files: the bitmaps of the shop, the multiplan, the terminals, the
// three locks and the lift, and their texts (see synthetic_shops.h). Every picture is
// 640 x 480 at 24 bits; where the screens' element rows take a sprite from, the picture
// holds one; black is keyed out when the screens draw.

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr Rgb kBlack = {0, 0, 0};

Bytes bitmap(const std::function<Rgb(int x, int y)>& pixel) {
    constexpr std::uint32_t kRowBytes = kWidth * 3;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + kRowBytes * kHeight).u32(0).u32(54);
    w.u32(40).i32(kWidth).i32(kHeight).u16(1).u16(24).u32(0).u32(kRowBytes * kHeight).i32(2835).i32(2835).u32(0).u32(0);
    for (std::int32_t y = kHeight - 1; y >= 0; --y) {  // bottom row first
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const Rgb c = pixel(x, y);
            w.u8(c[2]).u8(c[1]).u8(c[0]);
        }
    }
    return w.take();
}

bool inside(int x, int y, int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A block of `colour` with a black frame `margin` wide: the frame is keyed out on screen.
Rgb framedBlock(int x, int y, int left, int top, int width, int height, int margin, Rgb colour) {
    return inside(x, y, left + margin, top + margin, width - 2 * margin, height - 2 * margin) ? colour : kBlack;
}

// The terminals and the lift light a selected key from the picture's top-right corner (the
// rows' highlighted source): the corner is the end of a header band in the lit key's blue
// across the whole top of the picture, as deep as the screen's keys are high, with a light
// rule under it, so the sprite is part of the page's look and no block of its own.
Bytes keypadPicture(Rgb base, int keyHeight) {
    return bitmap([base, keyHeight](int x, int y) {
        if (y < keyHeight) return synthetic::kLitKey;
        if (y < keyHeight + 2) return synthetic::kHeaderRule;
        return synthetic::pictureTile(x, y, base);
    });
}

// Whether the pixel font's digit `d`, drawn `scale` times its size with the top of its
// figure at (left, top), inks (x, y).
bool digitInk(int x, int y, int d, int left, int top, int scale) {
    const auto cell = pixelGlyph(static_cast<std::uint8_t>('0' + d));
    if (!cell || x < left || y < top) return false;
    const auto column = static_cast<std::size_t>((x - left) / scale);
    const auto row = kPixelAccentRows + static_cast<std::size_t>((y - top) / scale);
    if (column >= kPixelCellColumns || row >= kPixelCellRows - kPixelDescentRows) return false;
    return ((*cell)[row] >> (kPixelCellColumns - 1 - column) & 1u) != 0;
}

Bytes digitLock() {
    constexpr int kStripX = 560;
    constexpr int kDigitWidth = 40;
    constexpr int kDigitHeight = 46;
    // The digit's figure, three times the pixel font's size, in the middle of its block;
    // dark on the light blocks, white on the dark ones, never black (keyed out).
    constexpr int kFigureScale = 3;
    constexpr int kFigureWidth = kFigureScale * static_cast<int>(kPixelCellColumns);
    constexpr int kFigureHeight = kFigureScale * static_cast<int>(kPixelCellRows - kPixelAccentRows - kPixelDescentRows);
    static_assert(synthetic::kDigitFigureLeft == (kDigitWidth - kFigureWidth) / 2);
    return bitmap([](int x, int y) {
        if (x >= kStripX && x < kStripX + kDigitWidth && y < 10 * kDigitHeight) {
            const int d = y / kDigitHeight;
            const Rgb colour = synthetic::kDigitColours[static_cast<std::size_t>(d)];
            const int left = kStripX + synthetic::kDigitFigureLeft;
            const int top = d * kDigitHeight + (kDigitHeight - kFigureHeight) / 2;
            if (digitInk(x, y, d, left, top, kFigureScale)) {
                const int light = 299 * colour[0] + 587 * colour[1] + 114 * colour[2];
                return light > 128000 ? Rgb{20, 20, 20} : Rgb{250, 250, 250};
            }
            return framedBlock(x, y, kStripX, d * kDigitHeight, kDigitWidth, kDigitHeight, synthetic::kDigitMargin,
                               colour);
        }
        if (x >= kStripX + kDigitWidth && y < kDigitHeight) return kBlack;  // the blink's blank
        // The lock bars' sprite (x 0 to 300) lies in a bar of its colour across the
        // picture's foot, matched by one across its head: the panel's frame.
        if (y >= 460 || y < 20) return synthetic::kLockBarColour;
        return synthetic::kDigitLockBackground;
    });
}

// The cursor's and the piece's sprites lie in the left margin, on a black tray (black is
// keyed out where the screen draws them, and on the page it is the tray): the stone to be
// placed and the ring that places it, waiting beside the board.
Bytes boardLock() {
    return bitmap([](int x, int y) {
        if (inside(x, y, 0, 300, 63, 63)) return inside(x, y, 4, 304, 55, 55) ? kBlack : Rgb{250, 230, 40};
        if (inside(x, y, 0, 380, 63, 63)) return framedBlock(x, y, 0, 380, 63, 63, 10, synthetic::kPieceColour);
        if (inside(x, y, 0, 290, 73, 163)) return inside(x, y, 0, 292, 71, 159) ? kBlack : synthetic::kTrayRim;
        if (inside(x, y, 135, 61, 6 * 63, 6 * 63)) {
            const int cell = (x - 135) / 63 + (y - 61) / 63;
            return cell % 2 == 0 ? Rgb{150, 150, 140} : Rgb{90, 90, 80};
        }
        return Rgb{20, 60, 20};
    });
}

// Xanoir1.bmp: the buttons' sprites in the top band (the selected button at 0, 0, the
// solved marker at 0, 23, the two sharing the black, keyed-out row 23; unlit at 64, 23; lit
// at 128, 23), the fourteen symbols in two rows of seven from y 64, and the bottom strip
// the page's background repeats.
Bytes dialLock() {
    return bitmap([](int x, int y) {
        if (inside(x, y, 0, 0, 48, 23)) {
            return inside(x, y, 2, 2, 44, 19) ? synthetic::kDialSelectedColour : Rgb{255, 235, 160};
        }
        if (inside(x, y, 0, 23, 48, 1)) return kBlack;
        if (inside(x, y, 0, 24, 48, 23)) return Rgb{40, 230, 40};
        if (inside(x, y, 64, 23, 48, 24)) return Rgb{120, 120, 120};
        if (inside(x, y, 128, 23, 48, 24)) return Rgb{250, 250, 250};
        if (y >= 64 && y < 192 && x < 7 * 64) {
            const int s = (y - 64) / 64 * 7 + x / 64;  // symbol s + 1
            const Rgb colour{static_cast<std::uint8_t>(40 + 15 * s), static_cast<std::uint8_t>(240 - 12 * s),
                             static_cast<std::uint8_t>(s % 2 == 0 ? 200 : 60)};
            return framedBlock(x, y, x / 64 * 64, 64 + (y - 64) / 64 * 64, 64, 64, 8, colour);
        }
        return Rgb{60, 30, 70};
    });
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

void addShopFiles(Files& files) {
    files["I2D/bitmaps/boutiq.bmp"] =
        bitmap([](int x, int y) { return synthetic::pictureTile(x, y, synthetic::kShopPictureHue); });
    files["I2D/bitmaps/Multipla.bmp"] = bitmap([](int x, int y) { return synthetic::pictureTile(x, y, {2, 10, 14}); });
    files["I2D/bitmaps/Ecran36.bmp"] = keypadPicture({5, 35, 15}, 40);
    files["I2D/bitmaps/Ascen.bmp"] = keypadPicture({35, 25, 20}, 50);
    files["I2D/bitmaps/Den00.bmp"] = digitLock();
    files["I2D/bitmaps/Gandhar.bmp"] = boardLock();
    files["I2D/bitmaps/Xanoir1.bmp"] = dialLock();

    // The shop: the mode buttons, the sale question, the ten shops' titles (lines 10 to 19,
    // in the order the shop screen takes them: shop 0 line 10, shop 1 line 18, shop 2 line 13,
    // ...), the money and price lines.
    files["IAM/Buy"] = lines({"BUY", "SELL", "EXAMINE", "EXIT", "SELL THIS OBJECT?", "YES", "NO", "", "", "",
                              "PAWNSHOP", "GENERAL STORE", "CHANDLER", "GROCER", "ARMOURY", "TAILOR", "BOOKSELLER",
                              "APOTHECARY", "LAMP MAKER", "CURIOS", "MONEY", "PRICE"});
    files["IAM/Multip"] = lines({"DEPOSIT", "WITHDRAW", "EXAMINE", "DESTROY", "DESTROY THIS OBJECT?", "YES", "NO"});
    // The terminals: the pages keys 0 to 4 show (lines 0 to 4), the keys and the exit key,
    // then what the text area shows while the terminal starts up (line 11) and afterwards on
    // the keypad page (line 12).
    files["IAM/Term"] = lines({"NEWS: THE FOUNTAIN RUNS AGAIN", "MAPS: THE YARD LIES NORTH", "PEOPLE: MIRA KEEPS THE HALL",
                               "LOG A: THE PILLAR WAS RAISED", "LOG B: THE LOCK TAKES FOUR DIGITS", "NEWS", "MAPS",
                               "PEOPLE", "LOG A", "LOG B", "EXIT", "ARCHIVE STARTING", "CHOOSE A PAGE"});
    files["IAM/Fsim"] = lines({"YES", "NO", "LATER", "EXIT"});
    files["IAM/Surv"] = lines({"EXIT"});
    files["IAM/Arch"] = lines({"FILE 1", "FILE 2", "FILE 3", "FILE 4", "EXIT"});
    files["IAM/Morg"] = lines({"DRAWER 1", "DRAWER 2", "DRAWER 3", "DRAWER 4", "DRAWER 5", "EXIT"});
    files["IAM/Gand"] = lines({"PLACE THE FOUR STONES"});
    files["IAM/Den"] = lines({"DIAL THE NUMBER"});
    // The lift's keys: position 0 goes to the top floor, position p to floor p - 1.
    files["IAM/Lift"] = lines({"TOP", "0", "1", "2", "3", "4", "5"});
}

}  // namespace velmora::testkit::synthetic_parts
