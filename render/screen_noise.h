#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/effect_pool.h"
#include "render/screen_effects.h"

namespace velmora::render {

// The game's television static inside interface rectangles (a monitor without signal, a
// scrambled screen): rolling row pairs, bursts of scattered static and eight tinted bands
// that move down the rectangle from call to call. One per session.
//
// Every draw comes from `random`, called with the fixed call-site number of the draw; the
// session's screen-effect generator answers 0..32767 and ignores the number. The number
// and order of the draws are part of the behaviour, since replays depend on them.
struct ScreenNoise {
    std::int32_t bandPos = 0;
    std::int32_t bandsOn = 0;  // 0 or 1
    std::int32_t burst = 0;    // calls left in the current burst of static

    // One frame of static for the rectangle (x, y, width, height) of a frameWidth x
    // frameHeight frame; advances the state above.
    //
    // A frame wider or taller than kMaxFrameSide, or a rectangle wider or taller than
    // kMaxRectSide, cannot come from a real display; it yields an effect without entries
    // and leaves the state and the generator untouched instead of running out of memory
    // or drawing for hours; so does an empty `random`. A negative draw is read as its low
    // 31 bits.
    std::shared_ptr<const NoiseEffect> render(int x, int y, int width, int height, int frameWidth,
                                              int frameHeight, const std::function<int(unsigned)>& random);

    static constexpr int kMaxFrameSide = 16384;
    static constexpr int kMaxRectSide = 65536;

private:
    // One position of the working area: the picture position it shows, a colour used
    // when that is negative, and bits ORed in.
    struct Cell {
        std::int32_t source;
        std::uint16_t color;
        std::uint16_t mask;
    };

    std::vector<Cell> cells_;  // scratch, kept between calls
    EffectPool<NoiseEffect> pool_;
};

// Call-site numbers and constant tables of the static (transcribed from the game).
namespace noise_sites {
inline constexpr unsigned kRollingTest = 0x432A97;
inline constexpr unsigned kRollingPairShift = 0x432AD3;
inline constexpr unsigned kStaticColor = 0x432B62;
inline constexpr unsigned kStaticStepAlongRow = 0x432B7B;
inline constexpr unsigned kStaticStepBetweenRows = 0x432B9A;
inline constexpr unsigned kBurstRestart = 0x432E9E;
inline constexpr unsigned kBandsRestart = 0x432ED0;
inline constexpr unsigned kCallerBandShift[8] = {0x432BEB, 0x432C48, 0x432C9A, 0x432CEB,
                                                 0x432D3D, 0x432D8E, 0x432DE0, 0x432E32};
inline constexpr unsigned kCallerBandStep[8] = {0x432C1B, 0x432C78, 0x432CC9, 0x432D1B,
                                                0x432D6C, 0x432DBE, 0x432E10, 0x432E5F};
}  // namespace noise_sites

inline constexpr std::uint16_t kStaticColors[4] = {0x8410, 0x528A, 0x0020, 0x630C};
inline constexpr int kBandShift[8] = {-4, -4, 0, -2, 0, -4, -2, -4};
inline constexpr std::uint16_t kBandMasks[8] = {0x0841, 0x0841, 0x1082, 0x1082, 0x2104, 0x2104, 0x4208, 0x8410};

}  // namespace velmora::render
