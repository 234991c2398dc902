/*
 * Turns the fade and bar state into coloured quads each step: startColorFade and setMode arm the
 * two effects, and render draws and advances them by dt. The colour fade waits out its delay,
 * ramps a level from 0 to 255, then holds or ends; the bars ramp over 60 ticks and are removed
 * after closing.
 */
#include "game/session/screen_fade.h"

namespace velmora::game {

namespace {

// Truncates toward zero; a value outside the 32-bit range gives 0.
std::int32_t truncateLevel(double value) {
    // NaN fails both comparisons and also gives 0.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(value);
}

ScreenFade::Quad makeQuad(std::int32_t x0, std::int32_t y0, std::uint32_t c0, std::int32_t x1, std::int32_t y1,
                          std::uint32_t c1, std::int32_t x2, std::int32_t y2, std::uint32_t c2, std::int32_t x3,
                          std::int32_t y3, std::uint32_t c3, std::uint32_t blend) {
    ScreenFade::Quad q;
    q.quad.x0 = x0, q.quad.y0 = y0, q.quad.color0 = c0;
    q.quad.x1 = x1, q.quad.y1 = y1, q.quad.color1 = c1;
    q.quad.x2 = x2, q.quad.y2 = y2, q.quad.color2 = c2;
    q.quad.x3 = x3, q.quad.y3 = y3, q.quad.color3 = c3;
    q.quad.flags = blend;
    q.layer = ScreenFade::kLayer;
    return q;
}

std::uint32_t grey(std::int32_t level) {
    // Only the low 8 bits are kept and copied into red, green and blue; 0x80 gives 0x808080.
    return (static_cast<std::uint32_t>(level) & 0xFFu) * 0x010101u;
}

}  // namespace

bool ScreenFade::startColorFade(std::int32_t mode, std::uint32_t newColor, std::int32_t durationTicks,
                                std::int32_t delayTicks) {
    // When refused, nothing is changed and false is returned.
    if (!(colorMode == 0 || (mode == 2 && colorMode == 1))) return false;
    duration = static_cast<float>(durationTicks);
    delay = static_cast<float>(delayTicks);
    elapsed = 0.0f;
    colorMode = mode;
    color = newColor;
    return true;
}

void ScreenFade::setMode(std::int32_t request) {
    if (request != 0) {
        barMode = 3;
    } else if (barMode == 3) {
        barMode = 4;
    } else {
        return;
    }
    barElapsed = 0.0f;
    // Each accepted request restarts the bar ramp from zero, even when the bars are already open.
    barDuration = 60.0f;
}

void ScreenFade::reset() {
    colorMode = 0;
    barMode = 0;
}

std::vector<ScreenFade::Quad> ScreenFade::render(float dt, std::uint16_t width, std::uint16_t height, bool gradient) {
    std::vector<Quad> quads;
    const std::int32_t w = width;
    const std::int32_t h = height;
    if (colorMode == 1 || colorMode == 2) {
        // No quad is drawn while the delay counts down.
        if (delay > 0.0f) {
            delay -= dt;
        } else {
            // A zero duration jumps straight to full level 255; fading back inverts the level.
            double value = duration == 0.0f ? 255.0 : static_cast<double>(elapsed) * 255.0 / static_cast<double>(duration);
            if (colorMode == 2) value = 255.0 - value;
            const std::int32_t level = truncateLevel(value);
            std::uint32_t blend = 4;
            if (color == 0) blend = 2;
            else if (color == 0xFFFFFFu) blend = 1;
            std::uint32_t c = 0;
            if (blend == 4) {
                // For a colour other than black or white the level becomes alpha: level 200 gives
                // half 100 and alpha 155, so alpha falls as the level rises. The double modulo
                // keeps the remainder in 0..127.
                const std::int32_t half = level / 2;
                const std::uint32_t top = 255u - static_cast<std::uint32_t>(((half % 128) + 128) % 128);
                c = (color & 0xFFFFFFu) | (top << 24);
            } else {
                c = grey(level);
            }
            quads.push_back(makeQuad(0, 0, c, w, 0, c, w, h, c, 0, h, c, blend));
            elapsed += dt;
            // The level drawn this step came from elapsed before the increment; past the duration
            // a fade back goes idle, while a fade to colour clamps to hold it.
            if (elapsed > duration) {
                if (colorMode == 2) colorMode = 0;
                else elapsed = duration;
            }
        }
    }
    if (barMode != 0) {
        std::int32_t inner = 0;
        std::int32_t outer = 0;
        bool draw = true;
        // Once the ramp is over, closing bars are removed without a quad and open bars stay at
        // full 255.
        if (barElapsed > barDuration) {
            if (barMode == 4) {
                barMode = 0;
                draw = false;
            } else {
                inner = outer = 255;
            }
        } else {
            const std::int32_t v = truncateLevel(static_cast<double>(barElapsed) * 255.0 / static_cast<double>(barDuration));
            barElapsed += dt;
            if (barMode == 3) {
                inner = v;
                // While opening, the outer edge ramps twice as fast and saturates at 255 from v
                // 128.
                outer = v >= 128 ? 255 : 2 * v;
            } else {
                inner = (255 - v) / 2;
                outer = 255 - v;
            }
        }
        if (draw) {
            std::uint32_t innerColor = gradient ? grey(inner) : 0u;
            std::uint32_t outerColor = gradient ? grey(outer) : 0u;
            const std::uint32_t blend = gradient ? 10u : 8u;
            // Bar height scales 64 lines of 480; a 1080-line screen gives 144.
            const std::int32_t bar = h * 64 / 480;
            quads.push_back(makeQuad(0, h - bar, innerColor, w, h - bar, innerColor, w, h, outerColor, 0, h, outerColor,
                                     blend));
            quads.push_back(makeQuad(0, bar, innerColor, w, bar, innerColor, w, 0, outerColor, 0, 0, outerColor, blend));
        }
    }
    return quads;
}

}  // namespace velmora::game
