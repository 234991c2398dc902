#pragma once

#include <array>
#include <cstdint>

// What the three combination locks are solved with and how the dial lock's symbols look:
// the four values each lock compares one by one, where the dials start, the order in which
// a dial button steps through the fourteen symbols, and where each symbol's sprite lies in
// the dial lock's bitmap. All of it is inferred, not specified: the screens only fix the
// shape of the data (symbols 1 to 14, digits 0 to 9, cells of a 6 x 6 board), so every
// value here is this engine's own choice. Each solution is reachable from the lock's start
// state with the lock's inputs, and none is the start state itself, so no lock opens
// before the player has touched it.

namespace velmora::game::locks {

inline constexpr std::int32_t kSymbolCount = 14;  // symbols are numbered 1 to 14
inline constexpr std::int32_t kBoardSide = 6;     // cells: columns and rows 0 to 5

// A cell of the board: column and row.
struct Cell {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

// A symbol's sprite: its top-left corner in the dial lock's bitmap.
struct SpritePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// Dial lock (slot 14).
extern const std::array<std::int32_t, 4> kDialSolution;
extern const std::array<std::int32_t, 4> kDialStart;
// Every symbol once; a dial steps to the entry after its own, the last back to the first.
extern const std::array<std::int32_t, kSymbolCount> kSymbolCycle;
// By symbol number - 1.
extern const std::array<SpritePoint, kSymbolCount> kSymbolSprites;
inline constexpr std::int16_t kSymbolSize = 64;  // each sprite is a square of this side

// Digit lock (slot 13): the wheels start at 0.
extern const std::array<std::int32_t, 4> kDigitSolution;

// Board lock (slot 12): the four cells, each with its own bit of the mask of correct cells
// (cell i sets bit 1 << i).
extern const std::array<Cell, 4> kBoardSolution;

// The symbol after `symbol` on the cycle; a number outside 1 to 14 goes to the cycle's
// first symbol.
std::int32_t nextSymbol(std::int32_t symbol);
// The sprite of a symbol; the first symbol's for a number outside 1 to 14.
SpritePoint symbolSprite(std::int32_t symbol);

}  // namespace velmora::game::locks
