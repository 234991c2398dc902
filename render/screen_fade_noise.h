#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/effect_pool.h"
#include "render/screen_effects.h"

namespace velmora::render {

// The two-second fade shift: the bits of scattered pixels slide left, the top bit of a
// pixel spilling into bit 0 of its right neighbour, strongest at the start and thinning out
// until it ends. One per session; the clock is the session's, in milliseconds.
//
// Draws come from `random` with the fixed call-site numbers below, as for ScreenNoise.
struct ScreenFadeNoise {
    std::uint8_t active = 0;  // bit 0
    // When the shift was armed. Named apart from start() below, which C++ cannot give a
    // data member's name as well.
    std::int32_t startMs = 0;

    // Arms the shift from `now`.
    void start(unsigned now);

    // The shift for time `now`, or an empty pointer when the fade is not running. It ends
    // (and switches off) once now is more than 2000 ms past the start, and also as soon as
    // the clock reads earlier than the start: a clock that runs backwards would otherwise
    // make the hits so dense that one call costs about a billion draws.
    //
    // A frame wider or taller than kMaxFrameSide, or an empty `random`, yields an effect
    // without entries. A negative draw is read as its low 31 bits.
    std::shared_ptr<const ShiftEffect> apply(unsigned now, int frameWidth, int frameHeight,
                                             const std::function<int(unsigned)>& random);

    static constexpr int kMaxFrameSide = 16384;

private:
    // A pixel's segment list, kept sorted by source and shift with equal keys merged. Its
    // masks never overlap (every bit shows at most one bit of one pixel), so it holds at
    // most 16 segments.
    struct PixelSegments {
        std::int32_t count;
        std::array<ShiftSegment, 16> segments;
    };

    // Pixels still being hit, in a ring indexed by pixel modulo its size; a pixel leaves
    // the ring (and goes into the effect) once the hits have moved past it for good.
    std::vector<PixelSegments> window_;
    // One bit per ring slot: set while the slot holds a pixel being changed, so that the
    // flush steps over untouched pixels 64 at a time.
    std::vector<std::uint64_t> touched_;
    EffectPool<ShiftEffect> pool_;
};

namespace fade_sites {
inline constexpr unsigned kStepAlongRow = 0x43301B;
inline constexpr unsigned kStepBetweenRows = 0x433035;
}  // namespace fade_sites

}  // namespace velmora::render
