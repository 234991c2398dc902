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

// a % d for a 32-bit a through a reciprocal made once per call (Lemire's fastmod, exact for
// every 32-bit a and d >= 1): a 64-bit division at every step along a row was the
// generator's largest single cost.
struct FastModulo {
    std::uint64_t reciprocal;
    std::uint32_t divisor;

    explicit FastModulo(std::uint32_t d) : reciprocal(~std::uint64_t{0} / d + 1), divisor(d) {}

    std::uint32_t operator()(std::uint32_t a) const {
        const std::uint64_t low = reciprocal * a;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * divisor) >> 64);
    }
};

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
    // Draws read as their low 31 bits.
    const auto draw = [&random](unsigned site) -> std::uint32_t {
        return static_cast<std::uint32_t>(random(site)) & 0x7FFFFFFFu;
    };
    const FastModulo alongRow(static_cast<std::uint32_t>(2 * step));
    const FastModulo betweenRows(static_cast<std::uint32_t>(step));

    // Hits land on [h, h + 2W) and spill one further; h only grows, so every pixel still
    // being changed lies in [h, h + 2W] and a ring of 2W + 2 pixels holds them all.
    const std::int64_t ring = 2 * W + 2;
    window_.resize(static_cast<std::size_t>(ring));
    touched_.assign(static_cast<std::size_t>((ring + 63) / 64), 0);
    std::int64_t emitFrom = 0;
    std::int64_t highest = -1;
    // The ring slot of pixel p is p - base, less one ring when that reaches past it: base is
    // a multiple of the ring no greater than the band's start, and the band's pixels lie
    // within one ring of it. It saves a division per pixel touched.
    std::int64_t base = 0;
    const auto slotOf = [&](std::int64_t p) {
        std::int64_t slot = p - base;
        if (slot >= ring) slot -= ring;
        return static_cast<std::size_t>(slot);
    };

    // A pixel not hit yet shows itself: the identity list.
    const auto segmentsOf = [&](std::int64_t p) -> PixelSegments& {
        const std::size_t slot = slotOf(p);
        PixelSegments& list = window_[slot];
        std::uint64_t& word = touched_[slot / 64];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        if ((word & bit) == 0) {
            word |= bit;
            list.count = 1;
            list.segments[0] = ShiftSegment{static_cast<std::int32_t>(p), 0, 0xFFFF};
            highest = std::max(highest, p);
        }
        return list;
    };
    // Pixels the hits have left behind go into the effect in ascending order, except those
    // that still show exactly themselves.
    const auto emit = [&](std::int64_t p, std::size_t slot) {
        const PixelSegments& list = window_[slot];
        const ShiftSegment& only = list.segments[0];
        if (list.count == 1 && only.source == p && only.shift == 0 && only.mask == 0xFFFF) return;
        effect->entries.push_back(
            {static_cast<std::int32_t>(p), static_cast<std::int32_t>(effect->segments.size()), list.count});
        effect->segments.insert(effect->segments.end(), list.segments.begin(), list.segments.begin() + list.count);
    };
    // The set slots of [from, to) in ascending order, each cleared as it is emitted; pixel
    // `first` sits in slot `from`.
    const auto emitSlots = [&](std::size_t from, std::size_t to, std::int64_t first) {
        for (std::size_t w = from / 64; w * 64 < to; ++w) {
            std::uint64_t bits = touched_[w];
            if (w * 64 < from) bits &= ~std::uint64_t{0} << (from % 64);
            if ((w + 1) * 64 > to) bits &= (std::uint64_t{1} << (to % 64)) - 1;
            touched_[w] &= ~bits;
            while (bits != 0) {
                const std::size_t slot = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                bits &= bits - 1;
                emit(first + static_cast<std::int64_t>(slot - from), slot);
            }
        }
    };
    const auto flushBelow = [&](std::int64_t limit) {
        const std::int64_t end = std::min(limit, highest + 1);
        if (emitFrom < end) {
            const std::size_t start = slotOf(emitFrom);
            const auto span = static_cast<std::size_t>(end - emitFrom);  // at most one ring
            const std::size_t toEnd = std::min(span, static_cast<std::size_t>(ring) - start);
            emitSlots(start, start + toEnd, emitFrom);
            if (toEnd < span) emitSlots(0, span - toEnd, emitFrom + static_cast<std::int64_t>(toEnd));
        }
        emitFrom = std::max(emitFrom, limit);
    };
    // A hit shifts the bit strings of pixels l and l + 1 left by one bit, the top bit of l
    // entering bit 0 of l + 1.
    const auto hit = [&](std::int64_t l) {
        PixelSegments& left = segmentsOf(l);
        // The carry is picked up in the same pass that shifts the left pixel.
        ShiftSegment carry{-1, 0, 0};
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < left.count; ++i) {
            ShiftSegment s = left.segments[static_cast<std::size_t>(i)];
            if ((s.mask & 0x8000) != 0 && s.shift >= 0) carry = ShiftSegment{s.source, static_cast<std::int8_t>(s.shift - 15), 1};
            s.shift = static_cast<std::int8_t>(s.shift + 1);
            s.mask = static_cast<std::uint16_t>(s.mask << 1);
            if (s.mask != 0 && s.shift <= 15) left.segments[static_cast<std::size_t>(kept++)] = s;
        }
        left.count = kept;
        if (l + 1 < N) {
            PixelSegments& right = segmentsOf(l + 1);
            shiftLeft(right);
            if (carry.mask != 0) insertMerged(right, carry);
        }
    };

    for (std::int64_t h = 0; h < N;) {
        flushBelow(h);
        base = h - h % ring;
        for (std::int64_t l = h; l < h + 2 * W;) {
            if (l >= 0 && l < N) hit(l);
            l += alongRow(draw(fade_sites::kStepAlongRow));
        }
        h += std::int64_t{betweenRows(draw(fade_sites::kStepBetweenRows))} * 2 * W + 1;
    }
    flushBelow(highest + 1);
    return effect;
}

}  // namespace velmora::render
