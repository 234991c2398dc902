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
    // Changed pixels are listed by lane pattern (ShiftEffect::patterned); a frame whose
    // bits travel too far for the lanes, or that meets too many patterns, lists them as
    // plain entries instead. A frame wider or taller than kMaxFrameSide, or an empty
    // `random`, yields an empty effect. A negative draw is read as its low 31 bits.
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

    // A pixel as sixteen bit lanes: how far below each bit of the pixel its source bit
    // lay (0 to 111), or kZeroLane for a bit a hit shifted in.
    struct alignas(16) PixelLanes {
        std::array<std::uint8_t, 16> distance;
    };

    // A pixel's segments with the source as an offset from the pixel.
    struct RelativeSegment {
        std::int8_t offset = 0;
        std::int8_t shift = 0;
        std::uint16_t mask = 0;
    };
    // A lane pattern (its sixteen bytes as two words) and its segment list, and where the
    // effect of frame `frame` lists it.
    struct Pattern {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::int32_t count = 0;
        std::array<RelativeSegment, 16> terms{};
        std::uint32_t frame = 0;
        std::int32_t index = 0;
    };
    static constexpr std::size_t kPatternSlots = 1024;
    static constexpr std::size_t kPatternsKept = 768;
    // What one effect lists at most: far more than a frame has, and room that a warm
    // effect keeps. Past it the frame takes the exact replay instead.
    static constexpr std::size_t kEffectPatterns = 2048;
    static constexpr std::size_t kEffectTerms = 8192;

    // The hits of one band: where it starts and where its hits begin in hits_.
    struct Band {
        std::int64_t start;
        std::size_t firstHit;
    };

    // Replays hits_ on sixteen byte lanes per pixel, each changed pixel listed with its
    // pattern; false (the effect then half made) when a bit travelled further than the
    // lanes count or the patterns did not fit the effect.
    bool shiftByLanes(ShiftEffect& effect, std::int64_t width, std::int64_t pixels);
    // Where a pattern's lookup starts in patterns_.
    static std::size_t patternSlot(std::uint64_t low, std::uint64_t high) {
        return static_cast<std::size_t>(((low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full)) >> 54) %
               kPatternSlots;
    }
    // The index in `effect` of a lane pattern other than the identity, its segment list
    // worked out the first time the pattern is met and listed in the effect the first time
    // this frame meets it; -1 once the effect holds as many as it may.
    std::int32_t patternIndex(ShiftEffect& effect, std::uint64_t low, std::uint64_t high);
    // Replays hits_ on segment lists: exact for any distance, and several times slower.
    void shiftBySegments(ShiftEffect& effect, std::int64_t width, std::int64_t pixels);

    // The pixels hit, in order, as drawn: the generator draws them all before either replay
    // runs, so the draws never depend on how the hits are replayed.
    std::vector<std::int32_t> hits_;
    std::vector<Band> bands_;
    // Pixels still being hit, in a ring indexed by pixel modulo its size; a pixel leaves
    // the ring (and goes into the effect) once the hits have moved past it for good.
    std::vector<PixelSegments> window_;
    std::vector<PixelLanes> lanes_;
    // Segment lists by lane pattern, in open addressing: a frame holds a few hundred
    // patterns among a hundred thousand pixels, and a list is a pure function of its
    // pattern, so they are kept from frame to frame. Once kPatternsKept are held, the
    // next new one empties the table; the effect keeps its own copy of what it lists.
    std::vector<Pattern> patterns_;
    std::size_t patternsKept_ = 0;
    // Counts the frames the lanes replay ran, so that a pattern knows whether the effect
    // being made lists it already; never 0.
    std::uint32_t frame_ = 0;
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
