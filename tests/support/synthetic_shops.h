#pragma once

#include <array>
#include <cstdint>

// The shop-like screens' files of the synthetic installation (synthetic_shops.cpp): the
// bitmaps of the shop, the multiplan, the terminals, the three locks and the lift, and
// their texts. The pictures follow the screens' element rows, so a screenshot can be
// checked where the rows put their sprites.
namespace velmora::testkit::synthetic {

// The page pictures (boutiq.bmp the shop's, in kShopPictureHue): tiles of 64 x 64, each in
// a shade of the picture's hue of its own, so the pictures tell apart from each other and
// from the world. The shades stay dark: the screens draw their unselected labels at half
// their colour over them.
inline constexpr std::array<std::uint8_t, 3> kShopPictureHue = {90, 60, 20};
constexpr std::array<std::uint8_t, 3> pictureTile(int x, int y, const std::array<std::uint8_t, 3>& hue) {
    const int shade = 4 * (x / 64) + 3 * (y / 64);
    return {static_cast<std::uint8_t>(hue[0] + shade / 2), static_cast<std::uint8_t>(hue[1] + shade / 2),
            static_cast<std::uint8_t>(hue[2] + shade)};
}

// The sprite the terminals' and the lift's selected key is lit from (their rows' highlighted
// source): a deep blue under which the keys' labels, yellow on the lift and green on the
// terminals, read as well as on the unlit keys.
inline constexpr std::array<std::uint8_t, 3> kLitKey = {30, 50, 150};
// The sprite is the end of a header band of that blue across the top of their pictures,
// as deep as their keys are high (40 on the terminals, 50 on the lift), with a rule of this
// colour under it.
inline constexpr std::array<std::uint8_t, 3> kHeaderRule = {110, 140, 220};

// Den00.bmp, the digit lock: a plain kDigitLockBackground picture with the digit strip,
// digit d's sprite (a block of kDigitColours[d] with the figure d written large in its
// middle, framed in black, which the screens key out) at y = 46 d in the strip's column; a
// black blank beside it that a blinking wheel shows. The block's colour alone fills its
// columns within kDigitFigureLeft of the sprite's left edge.
inline constexpr std::array<std::uint8_t, 3> kDigitLockBackground = {40, 40, 90};
inline constexpr std::array<std::array<std::uint8_t, 3>, 10> kDigitColours{{{250, 250, 250},
                                                                            {250, 60, 60},
                                                                            {60, 250, 60},
                                                                            {60, 60, 250},
                                                                            {250, 250, 60},
                                                                            {60, 250, 250},
                                                                            {250, 60, 250},
                                                                            {250, 150, 40},
                                                                            {150, 40, 250},
                                                                            {40, 150, 110}}};
// The black frame around each digit's block, in bitmap pixels.
inline constexpr int kDigitMargin = 6;
// Where the figure starts across the 40-pixel sprite.
inline constexpr int kDigitFigureLeft = 12;

// Xanoir1.bmp, the dial lock: the selected dial button's sprite, an amber button with a
// light rim, which the selected button shows while it blinks.
inline constexpr std::array<std::uint8_t, 3> kDialSelectedColour = {245, 175, 35};

// The digit lock's bars, above and under its wheels; a bar of their colour runs across the
// head and the foot of its picture too.
inline constexpr std::array<std::uint8_t, 3> kLockBarColour = {200, 120, 40};

// Gandhar.bmp, the board lock: a 6 x 6 board of two greys where the cursor and the pieces
// go, the cursor's sprite (a yellow frame) and the piece's (a red block) on a black tray
// with a rim of kTrayRim in the margin.
inline constexpr std::array<std::uint8_t, 3> kPieceColour = {220, 30, 30};
inline constexpr std::array<std::uint8_t, 3> kTrayRim = {120, 100, 60};

// The hall's events that open two locks by script (opcode ShowTagI2DBitmap): the digit
// lock's result lands in kDigitLockVar, which the script then copies into kLockCopyVar;
// the board lock's result lands in kBoardLockVar.
inline constexpr std::int16_t kDigitLockEvent = 51;
inline constexpr std::int16_t kBoardLockEvent = 52;
inline constexpr int kDigitLockVar = 53;
inline constexpr int kLockCopyVar = 54;
inline constexpr int kBoardLockVar = 55;

// The hall's shop events: kSellShopEvent opens shop 0 (slot 20), which buys from the
// player's inventory; kBuyShopEvent opens shop 1 (slot 21) on the hall's stock (object
// list 3: the key and the lamp). Each script waits for its shop and puts its answer into
// kShopVar.
inline constexpr std::int16_t kSellShopEvent = 53;
inline constexpr std::int16_t kBuyShopEvent = 54;
inline constexpr int kShopVar = 56;
inline constexpr int kStockList = 3;

}  // namespace velmora::testkit::synthetic
