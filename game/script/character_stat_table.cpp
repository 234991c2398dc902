/*
 * Maps each scalar statistic number to its byte offset, width and write rule in the character
 * record. findScalarStat looks rows up by number. A clamped write stores at most its clamp: 250
 * written to statistic 1 is stored as 200.
 */
#include "game/script/character_stat_table.h"

namespace velmora::game {

namespace {

constexpr StatKind S16 = StatKind::Signed16;
constexpr StatKind U16 = StatKind::Unsigned16;
constexpr StatKind W32 = StatKind::Word32;
constexpr StatWrite Clamped = StatWrite::Clamped;
constexpr StatWrite AsGiven = StatWrite::AsGiven;
constexpr StatWrite Refused = StatWrite::Refused;

}  // namespace

// stat, offset, kind, write, clamp
const std::array<ScalarStat, kScalarStatCount> kScalarStats{{
    {1, 170, S16, Clamped, 200},
    {2, 156, S16, Clamped, 200},
    {3, 158, S16, Clamped, 200},
    {4, 172, U16, Clamped, 65535},
    {5, 174, S16, AsGiven, 0},
    {7, 176, W32, Refused, 0},
    {8, 154, S16, Refused, 0},
    {16, 160, S16, Clamped, 200},
    {17, 162, S16, Clamped, 200},
    {18, 164, S16, Clamped, 200},
    {19, 166, S16, Clamped, 200},
    {20, 168, S16, Clamped, 200},
    {23, 200, S16, Refused, 0},
    {24, 198, S16, Refused, 0},
    {25, 192, S16, Refused, 0},
    {26, 180, S16, Refused, 0},
    {27, 186, S16, Refused, 0},
    {28, 184, S16, Refused, 0},
    {29, 182, S16, Refused, 0},
    {30, 188, S16, Refused, 0},
    {31, 190, S16, Refused, 0},
    {32, 196, S16, Refused, 0},
    {33, 194, S16, Refused, 0},
    {37, 250, S16, Refused, 0},
}};

// Scans all 24 rows in order; numbers not listed, such as 6 or 9, give null.
const ScalarStat* findScalarStat(std::int32_t stat) {
    for (const ScalarStat& row : kScalarStats) {
        if (row.stat == stat) return &row;
    }
    return nullptr;
}

}  // namespace velmora::game
