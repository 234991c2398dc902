#include "render/screen_fade_noise.h"

#include <algorithm>

namespace velmora::render {

void ScreenFadeNoise::start(unsigned now) {
    active = 1;
    startMs = static_cast<std::int32_t>(now);
}

namespace {

// Every segment's shift grows by one and its mask moves up a bit; those that lose their
// last bit go. Order by source and shift is kept.
template <class List>
void shiftLeft(List& list) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < list.count; ++i) {
        ShiftSegment s = list.segments[static_cast<std::size_t>(i)];
        s.shift = static_cast<std::int8_t>(s.shift + 1);
        s.mask = static_cast<std::uint16_t>(s.mask << 1);
        if (s.mask != 0 && s.shift <= 15) list.segments[static_cast<std::size_t>(kept++)] = s;
    }
    list.count = kept;
}

// Adds a segment in source-and-shift order, merging it into one with the same key.
template <class List>
void insertMerged(List& list, const ShiftSegment& added) {
    std::int32_t i = 0;
    while (i < list.count) {
        const ShiftSegment& s = list.segments[static_cast<std::size_t>(i)];
        if (s.source > added.source || (s.source == added.source && s.shift >= added.shift)) break;
        ++i;
    }
    if (i < list.count) {
        ShiftSegment& s = list.segments[static_cast<std::size_t>(i)];
        if (s.source == added.source && s.shift == added.shift) {
            s.mask = static_cast<std::uint16_t>(s.mask | added.mask);
            return;
        }
    }
    if (list.count >= 16) return;  // cannot happen: masks are disjoint and bit 0 was free
    for (std::int32_t j = list.count; j > i; --j) {
        list.segments[static_cast<std::size_t>(j)] = list.segments[static_cast<std::size_t>(j - 1)];
    }
    list.segments[static_cast<std::size_t>(i)] = added;
    ++list.count;
}

}  // namespace

std::shared_ptr<const ShiftEffect> ScreenFadeNoise::apply(unsigned now, int frameWidth, int frameHeight,
                                                          const std::function<int(unsigned)>& random) {
    if ((active & 1) == 0) return {};
    // Time since the start, on the wrapping 32-bit clock.
    const auto elapsed = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(startMs));
    if (elapsed > 2000 || elapsed < 0) {
        active = static_cast<std::uint8_t>(active & ~1u);
        return {};
    }

    std::shared_ptr<ShiftEffect> effect = pool_.acquire();
    effect->entries.clear();
    effect->segments.clear();
    const std::int64_t W = std::max(frameWidth, 1);
    const std::int64_t N = W * std::max(frameHeight, 0);
    effect->width = static_cast<std::int32_t>(W);
    if (!random || frameHeight < 1 || frameWidth > kMaxFrameSide || frameHeight > kMaxFrameSide) return effect;

    // With the clock never behind the start, f is never below the game's -11999 limit.
    const std::int64_t f = std::int64_t{elapsed} * 15;
    const std::int64_t step = f / 2000 + 6;  // 6 at the start, 21 after two seconds
    const auto draw = [&random](unsigned site) -> std::int64_t {
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(random(site)) & 0x7FFFFFFFu);
    };

    // Hits land on [h, h + 2W) and spill one further; h only grows, so every pixel still
    // being changed lies in [h, h + 2W] and a ring of 2W + 2 pixels holds them all.
    const std::int64_t ring = 2 * W + 2;
    window_.resize(static_cast<std::size_t>(ring));
    touched_.assign(static_cast<std::size_t>(ring), 0);
    std::int64_t emitFrom = 0;
    std::int64_t highest = -1;

    // A pixel not hit yet shows itself: the identity list.
    const auto segmentsOf = [&](std::int64_t p) -> PixelSegments& {
        const auto slot = static_cast<std::size_t>(p % ring);
        PixelSegments& list = window_[slot];
        if (!touched_[slot]) {
            touched_[slot] = 1;
            list.count = 1;
            list.segments[0] = ShiftSegment{static_cast<std::int32_t>(p), 0, 0xFFFF};
            highest = std::max(highest, p);
        }
        return list;
    };
    // Pixels the hits have left behind go into the effect in ascending order, except those
    // that still show exactly themselves.
    const auto flushBelow = [&](std::int64_t limit) {
        const std::int64_t end = std::min(limit, highest + 1);
        auto slot = static_cast<std::size_t>(emitFrom % ring);
        for (std::int64_t p = emitFrom; p < end; ++p, slot = slot + 1 == static_cast<std::size_t>(ring) ? 0 : slot + 1) {
            if (!touched_[slot]) continue;
            touched_[slot] = 0;
            const PixelSegments& list = window_[slot];
            const ShiftSegment& only = list.segments[0];
            if (list.count == 1 && only.source == p && only.shift == 0 && only.mask == 0xFFFF) continue;
            effect->entries.push_back(
                {static_cast<std::int32_t>(p), static_cast<std::int32_t>(effect->segments.size()), list.count});
            effect->segments.insert(effect->segments.end(), list.segments.begin(), list.segments.begin() + list.count);
        }
        emitFrom = std::max(emitFrom, limit);
    };
    // A hit shifts the bit strings of pixels l and l + 1 left by one bit, the top bit of l
    // entering bit 0 of l + 1.
    const auto hit = [&](std::int64_t l) {
        PixelSegments& left = segmentsOf(l);
        ShiftSegment carry{-1, 0, 0};
        for (std::int32_t i = 0; i < left.count; ++i) {
            const ShiftSegment& s = left.segments[static_cast<std::size_t>(i)];
            if ((s.mask & 0x8000) != 0 && s.shift >= 0) carry = ShiftSegment{s.source, static_cast<std::int8_t>(s.shift - 15), 1};
        }
        shiftLeft(left);
        if (l + 1 < N) {
            PixelSegments& right = segmentsOf(l + 1);
            shiftLeft(right);
            if (carry.mask != 0) insertMerged(right, carry);
        }
    };

    for (std::int64_t h = 0; h < N;) {
        flushBelow(h);
        for (std::int64_t l = h; l < h + 2 * W;) {
            if (l >= 0 && l < N) hit(l);
            l += draw(fade_sites::kStepAlongRow) % (2 * step);
        }
        h += (draw(fade_sites::kStepBetweenRows) % step) * 2 * W + 1;
    }
    flushBelow(highest + 1);
    return effect;
}

}  // namespace velmora::render
