#include "game/screens/combination_locks_data.h"

#include <cstddef>

// Inferred, not specified: every value of this file (see the header).

namespace velmora::game::locks {

// The dials start on four different symbols; each of them reaches its solution symbol in
// a few presses of its button.
const std::array<std::int32_t, 4> kDialSolution{9, 2, 12, 6};
const std::array<std::int32_t, 4> kDialStart{1, 4, 7, 10};

// Not in number order, so that the symbols do not simply count up on the dial.
const std::array<std::int32_t, kSymbolCount> kSymbolCycle{1, 5, 9, 13, 3, 7, 11, 2, 6, 10, 14, 4, 8, 12};

// Two rows of seven 64 x 64 squares under the bitmap's top band (which holds the buttons'
// sprites): symbol s at column (s - 1) mod 7, row (s - 1) div 7, from y 64.
const std::array<SpritePoint, kSymbolCount> kSymbolSprites{{
    {0, 64},   {64, 64},  {128, 64},  {192, 64},  {256, 64},  {320, 64},  {384, 64},   // 1 to 7
    {0, 128},  {64, 128}, {128, 128}, {192, 128}, {256, 128}, {320, 128}, {384, 128},  // 8 to 14
}};

const std::array<std::int32_t, 4> kDigitSolution{1, 9, 2, 8};

const std::array<Cell, 4> kBoardSolution{{{1, 4}, {2, 1}, {4, 3}, {5, 0}}};

std::int32_t nextSymbol(std::int32_t symbol) {
    for (std::size_t i = 0; i < kSymbolCycle.size(); ++i) {
        if (kSymbolCycle[i] == symbol) return kSymbolCycle[(i + 1) % kSymbolCycle.size()];
    }
    return kSymbolCycle[0];
}

SpritePoint symbolSprite(std::int32_t symbol) {
    if (symbol < 1 || symbol > kSymbolCount) return kSymbolSprites[0];
    return kSymbolSprites[static_cast<std::size_t>(symbol - 1)];
}

}  // namespace velmora::game::locks
