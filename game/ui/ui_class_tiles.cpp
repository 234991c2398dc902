#include "game/ui/ui_tables.h"

// The tile maps of the tiled page backgrounds: one byte per 64 x 64 tile of the 10 x 8 grid
// over the 640 x 480 screen (the last row 32 high), naming the source tile of the screen
// bitmap (column = byte mod 10, row = byte div 10).
//
// Given: maps 0, 1, 5, 6 and 7 begin with the identity order and map 3 begins with 70 to 79
// repeated. The rest is inferred, not specified: every map but 3 is the identity over all
// 80 tiles (each page shows its bitmap as it is) except map 4, map 3 repeats the bitmap's
// last strip, tiles 70 to 79, on every row, and map 4 (the digit lock) shows the bitmap's
// first eight columns and repeats the eighth in the last two: those hold the digit strip
// the wheels take their sprites from, which the page itself must not show.

namespace velmora::game::ui {

namespace {

using TileMap = Table<std::int8_t, kClassTileCount>;

constexpr TileMap identityTiles() {
    TileMap map{};
    for (std::int32_t i = 0; i < kClassTileCount; ++i) {
        map[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(i);
    }
    return map;
}

// The digit lock's sprites lie in the bitmap's last two tile columns (from x 512).
constexpr std::int32_t kDigitSpriteColumn = 8;

constexpr TileMap spritesColumnsHidden() {
    TileMap map{};
    for (std::int32_t i = 0; i < kClassTileCount; ++i) {
        const std::int32_t row = i / 10;
        const std::int32_t column = i % 10;
        const std::int32_t shown = column < kDigitSpriteColumn ? column : kDigitSpriteColumn - 1;
        map[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(row * 10 + shown);
    }
    return map;
}

constexpr TileMap lastStripOnEveryRow() {
    TileMap map{};
    for (std::int32_t i = 0; i < kClassTileCount; ++i) {
        map[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(70 + i % 10);
    }
    return map;
}

}  // namespace

const Table<TileMap, kClassTileMapCount> kClassTiles{{
    identityTiles(),        // 0: sneak screen pages (classes 0 to 9)
    identityTiles(),        // 1: shop pages (37 to 39)
    identityTiles(),        // 2: terminal pages (40, 41)
    lastStripOnEveryRow(),  // 3: dial lock (42)
    spritesColumnsHidden(), // 4: digit lock (43)
    identityTiles(),        // 5: board lock (44)
    identityTiles(),        // 6: multiplan pages (45 to 47)
    identityTiles(),        // 7: lift keypad (49)
    identityTiles(),        // 8: shooting screen in the mech (51)
}};

}  // namespace velmora::game::ui
