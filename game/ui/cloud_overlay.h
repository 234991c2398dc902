#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::game {

// The animated, lit cloud layer behind the start menu's pages: the 256 x 256 8-bit picture
// "IMAGES/cloud.bmp" read as a height map, lit by a light circling over it and warped by
// moving row and column offsets into a 640 x 480 RGB565 image, wider by a margin on each
// side on wide screens. Every render advances the animation one step. The phases are
// doubles so that the animation is the same on every build.
class CloudOverlay {
public:
    static constexpr int kSize = 256;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    // Inferred, not specified: the widest margin kept, in virtual columns. A 32:9 screen
    // needs about 540; the cap keeps a wild band width from asking for gigabytes.
    static constexpr int kMaxMargin = 4096;

    static const std::array<std::uint16_t, 64> kRamp;

    std::vector<std::uint8_t> indexMap;     // 256 rows of 256 heights, top row first
    std::vector<std::uint16_t> litTexture;  // 256 x 256
    std::vector<std::uint16_t> image;       // (640 + 2 * margin) x 480, row by row
    std::array<std::int8_t, kWidth> columnTable{};
    std::array<std::int8_t, kHeight> rowTable{};
    std::vector<std::int8_t> marginColumnTable;  // 640 + 2 * margin; empty while the margin is 0
    std::int32_t margin = 0;
    double lightPhase = 10.0;
    double rowPhase1 = 0.0;
    double rowPhase2 = 1.0;
    double columnPhase1 = 2.0;
    double columnPhase2 = 0.5;
    std::int32_t lightX = 0;
    std::int32_t lightY = 0;

    static Result<CloudOverlay> load(std::span<const std::uint8_t> bmpBytes);
    // Negative counts as 0 and margins above kMaxMargin as kMaxMargin; a new value clears
    // the image to black until the next render.
    void setMargin(int newMargin);
    void render();
    void updateTables();
    // Red in the lowest byte, alpha 255.
    std::vector<std::uint32_t> rgba() const;
    int imageWidth() const { return kWidth + 2 * margin; }
};

}  // namespace velmora::game
