#include "render/screen_fade_noise.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::size_t kNoSlot = ~std::size_t{0};

// Hits land on [h, h + 2W) of their band and spill one further; h only grows, so every
// pixel still being changed lies in [h, h + 2W] and a ring of 2W + 2 pixels holds them all.
// Pixels the hits have left behind go to `emit` in ascending order, once each, with their
// slot; `hit` gets the pixel hit, its slot and its right neighbour's (kNoSlot past the
// frame's last pixel), each with whether this is the first touch of the pixel.
template <class Bands, class Hit, class Emit>
void replayHits(const std::vector<std::int32_t>& hits, const Bands& bands, std::int64_t W, std::int64_t N,
                std::vector<std::uint64_t>& touched, Hit&& hit, Emit&& emit) {
    const std::int64_t ring = 2 * W + 2;
    touched.assign(static_cast<std::size_t>((ring + 63) / 64), 0);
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
    // True when the slot was not touched yet.
    const auto touch = [&](std::size_t slot) {
        std::uint64_t& word = touched[slot / 64];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        const bool fresh = (word & bit) == 0;
        word |= bit;
        return fresh;
    };
    // The set slots of [from, to) in ascending order, each cleared as it is emitted; pixel
    // `first` sits in slot `from`.
    const auto emitSlots = [&](std::size_t from, std::size_t to, std::int64_t first) {
        for (std::size_t w = from / 64; w * 64 < to; ++w) {
            std::uint64_t bits = touched[w];
            if (w * 64 < from) bits &= ~std::uint64_t{0} << (from % 64);
            if ((w + 1) * 64 > to) bits &= (std::uint64_t{1} << (to % 64)) - 1;
            touched[w] &= ~bits;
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

    for (std::size_t b = 0; b < bands.size(); ++b) {
        const std::int64_t h = bands[b].start;
        flushBelow(h);
        base = h - h % ring;
        const std::size_t end = b + 1 < bands.size() ? bands[b + 1].firstHit : hits.size();
        for (std::size_t i = bands[b].firstHit; i < end; ++i) {
            const std::int64_t l = hits[i];
            const std::size_t left = slotOf(l);
            const bool leftFresh = touch(left);
            std::size_t right = kNoSlot;
            bool rightFresh = false;
            if (l + 1 < N) {
                right = slotOf(l + 1);
                rightFresh = touch(right);
            }
            highest = std::max(highest, right != kNoSlot ? l + 1 : l);
            hit(l, left, leftFresh, right, rightFresh);
        }
    }
    flushBelow(highest + 1);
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
    const auto clear = [](ShiftEffect& e) {
        e.entries.clear();
        e.segments.clear();
        e.patterned.clear();
        e.patterns.clear();
        e.terms.clear();
    };
    clear(*effect);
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

    // Each band of hits runs along two rows; N is at most 2^28, so a pixel fits 32 bits.
    hits_.clear();
    bands_.clear();
    // Room for the densest step with a wide margin (it draws about one hit per fourteen
    // pixels and a band per five rows), so that a warm effect never grows these again.
    hits_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(N / 8 + 2 * W, std::int64_t{1} << 22)));
    bands_.reserve(static_cast<std::size_t>(std::min<std::int64_t>(N / W + 16, std::int64_t{1} << 22)));
    for (std::int64_t h = 0; h < N;) {
        bands_.push_back({h, hits_.size()});
        for (std::int64_t l = h; l < h + 2 * W;) {
            if (l >= 0 && l < N) hits_.push_back(static_cast<std::int32_t>(l));
            l += alongRow(draw(fade_sites::kStepAlongRow));
        }
        h += std::int64_t{betweenRows(draw(fade_sites::kStepBetweenRows))} * 2 * W + 1;
    }

    // The densest step changes about one pixel in nine, with one and a half segments each
    // in the plain form: room by the frame's size, not by this step's draws, keeps a warm
    // effect from growing.
    const auto room = [N, W](std::int64_t perPixel) {
        return static_cast<std::size_t>(std::min<std::int64_t>(N / perPixel + 2 * W, std::int64_t{1} << 22));
    };
    effect->entries.reserve(room(4));
    effect->segments.reserve(room(2));
    effect->patterned.reserve(room(4));
    effect->patterns.reserve(kEffectPatterns);
    effect->terms.reserve(kEffectTerms);
    if (patterns_.empty()) {
        // Made once at full size, so that no later frame allocates.
        patterns_.assign(kPatternSlots, Pattern{});
    }
    // Both replays' rings are sized here, so that a warm generator never allocates, even
    // on the first step that needs the exact replay.
    window_.resize(static_cast<std::size_t>(2 * W + 2));
    if (!shiftByLanes(*effect, W, N)) {
        clear(*effect);
        shiftBySegments(*effect, W, N);
    }
    return effect;
}

// A hit shifts the 32 bits of pixels l and l + 1 up by one as one word, pixel l's top bit
// entering bit 0 of l + 1: a zero goes in and one bit falls out, and no bit ever passes
// another. So each bit of a pixel is the bit lying a fixed distance below it in the frame's
// bit string before the effect, or a zero; a hit moves sixteen such distances one lane up
// and adds one to each, a few instructions on byte lanes where a segment list needs a loop.
bool ScreenFadeNoise::shiftByLanes(ShiftEffect& effect, std::int64_t W, std::int64_t N) {
#if defined(__SSE2__)
    constexpr std::uint8_t kZeroLane = 0xFF;
    // Distances stay exact to 111: the next key below needs (j + 112 - distance) in 1..127.
    // A distance counts up one at a time, so any lane past 111 passes through 112.
    constexpr char kTooFar = 112;
    lanes_.assign(static_cast<std::size_t>(2 * W + 2), PixelLanes{});
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zeroIn = _mm_setr_epi8(static_cast<char>(kZeroLane), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i tooFar = _mm_set1_epi8(kTooFar);
    __m128i overflow = _mm_setzero_si128();
    const auto at = [this](std::size_t slot) { return reinterpret_cast<__m128i*>(lanes_[slot].distance.data()); };

    const auto hit = [&](std::int64_t, std::size_t left, bool, std::size_t right, bool) {
        const __m128i oldLeft = _mm_load_si128(at(left));
        const __m128i newLeft = _mm_adds_epu8(_mm_or_si128(_mm_slli_si128(oldLeft, 1), zeroIn), one);
        _mm_store_si128(at(left), newLeft);
        overflow = _mm_or_si128(overflow, _mm_cmpeq_epi8(newLeft, tooFar));
        if (right == kNoSlot) return;
        const __m128i oldRight = _mm_load_si128(at(right));
        const __m128i newRight =
            _mm_adds_epu8(_mm_or_si128(_mm_slli_si128(oldRight, 1), _mm_srli_si128(oldLeft, 15)), one);
        _mm_store_si128(at(right), newRight);
        overflow = _mm_or_si128(overflow, _mm_cmpeq_epi8(newRight, tooFar));
    };

    if (++frame_ == 0) {
        // After four billion frames no stamp may pass for the new frame's.
        for (Pattern& pattern : patterns_) pattern.frame = 0;
        frame_ = 1;
    }
    bool listed = true;
    const auto emit = [&](std::int64_t p, std::size_t slot) {
        std::uint64_t low, high;
        std::memcpy(&low, lanes_[slot].distance.data(), 8);
        std::memcpy(&high, lanes_[slot].distance.data() + 8, 8);
        if ((low | high) == 0) return;  // shows itself
        lanes_[slot] = PixelLanes{};     // ready for the next pixel of this slot
        // The pattern's home slot holds it, already listed, nearly always.
        const Pattern& home = patterns_[patternSlot(low, high)];
        std::int32_t index = home.index;
        if (home.low != low || home.high != high || home.frame != frame_) {
            index = patternIndex(effect, low, high);
            listed = listed && index >= 0;
        }
        effect.patterned.push_back({static_cast<std::int32_t>(p), index});
    };

    replayHits(hits_, bands_, W, N, touched_, hit, emit);
    return listed && _mm_movemask_epi8(overflow) == 0;
#else
    (void)effect;
    (void)W;
    (void)N;
    return false;
#endif
}

namespace {

// The segments of a lane pattern, relative to the pixel, sorted by source and shift with
// equal keys merged. Lane j with distance d reads bit (j - d) mod 16 of the pixel
// floor((j - d) / 16) away, with the shift j - that bit.
std::int32_t segmentsOfLanes(const std::array<std::uint8_t, 16>& lanes, std::array<ShiftSegment, 16>& out) {
    std::int32_t count = 0;
    for (int j = 0; j < 16; ++j) {
        if (lanes[static_cast<std::size_t>(j)] == 0xFF) continue;  // a zero shifted in
        const int at = j - lanes[static_cast<std::size_t>(j)];
        const int offset = at >= 0 ? at / 16 : -((15 - at) / 16);
        const int bit = at - offset * 16;
        const ShiftSegment term{offset, static_cast<std::int8_t>(j - bit), static_cast<std::uint16_t>(1u << j)};
        std::int32_t i = 0;
        while (i < count && (out[static_cast<std::size_t>(i)].source < term.source ||
                             (out[static_cast<std::size_t>(i)].source == term.source &&
                              out[static_cast<std::size_t>(i)].shift < term.shift)))
            ++i;
        ShiftSegment& there = out[static_cast<std::size_t>(i)];
        if (i < count && there.source == term.source && there.shift == term.shift) {
            there.mask = static_cast<std::uint16_t>(there.mask | term.mask);
            continue;
        }
        for (std::int32_t m = count; m > i; --m) out[static_cast<std::size_t>(m)] = out[static_cast<std::size_t>(m - 1)];
        out[static_cast<std::size_t>(i)] = term;
        ++count;
    }
    return count;
}

}  // namespace

std::int32_t ScreenFadeNoise::patternIndex(ShiftEffect& effect, std::uint64_t low, std::uint64_t high) {
    const auto find = [&]() -> Pattern& {
        std::size_t slot = patternSlot(low, high);
        for (;; slot = (slot + 1) % kPatternSlots) {
            Pattern& there = patterns_[slot];
            if (there.low == low && there.high == high) return there;
            if ((there.low | there.high) == 0) return there;  // the identity pattern is never stored
        }
    };
    Pattern* pattern = &find();
    if (pattern->low != low || pattern->high != high) {
        if (patternsKept_ == kPatternsKept) {
            // Patterns this effect listed before keep their places in it.
            std::fill(patterns_.begin(), patterns_.end(), Pattern{});
            patternsKept_ = 0;
            pattern = &find();
        }
        std::array<std::uint8_t, 16> lanes;
        std::memcpy(lanes.data(), &low, 8);
        std::memcpy(lanes.data() + 8, &high, 8);
        std::array<ShiftSegment, 16> terms;
        const std::int32_t count = segmentsOfLanes(lanes, terms);
        pattern->low = low;
        pattern->high = high;
        pattern->count = count;
        for (std::size_t i = 0; i < pattern->terms.size(); ++i) {
            const ShiftSegment& t = terms[i];
            pattern->terms[i] = static_cast<std::int32_t>(i) < count
                                    ? RelativeSegment{static_cast<std::int8_t>(t.source), t.shift, t.mask}
                                    : RelativeSegment{};
        }
        pattern->frame = 0;
        ++patternsKept_;
    }
    if (pattern->frame != frame_) {
        const auto count = static_cast<std::size_t>(pattern->count);
        if (effect.patterns.size() >= kEffectPatterns || effect.terms.size() + count > kEffectTerms) return -1;
        pattern->frame = frame_;
        pattern->index = static_cast<std::int32_t>(effect.patterns.size());
        effect.patterns.push_back({static_cast<std::int32_t>(effect.terms.size()), pattern->count});
        for (std::size_t i = 0; i < count; ++i) {
            const RelativeSegment& t = pattern->terms[i];
            effect.terms.push_back({t.offset, t.shift, t.mask});
        }
    }
    return pattern->index;
}

void ScreenFadeNoise::shiftBySegments(ShiftEffect& effect, std::int64_t W, std::int64_t N) {
    // A pixel not hit yet shows itself: the identity list.
    const auto fresh = [&](std::int64_t p, std::size_t slot) {
        PixelSegments& list = window_[slot];
        list.count = 1;
        list.segments[0] = ShiftSegment{static_cast<std::int32_t>(p), 0, 0xFFFF};
    };
    const auto hit = [&](std::int64_t l, std::size_t leftSlot, bool leftFresh, std::size_t rightSlot, bool rightFresh) {
        if (leftFresh) fresh(l, leftSlot);
        PixelSegments& left = window_[leftSlot];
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
        if (rightSlot == kNoSlot) return;
        if (rightFresh) fresh(l + 1, rightSlot);
        PixelSegments& right = window_[rightSlot];
        shiftLeft(right);
        if (carry.mask != 0) insertMerged(right, carry);
    };
    // Pixels that still show exactly themselves stay out of the effect.
    const auto emit = [&](std::int64_t p, std::size_t slot) {
        const PixelSegments& list = window_[slot];
        const ShiftSegment& only = list.segments[0];
        if (list.count == 1 && only.source == p && only.shift == 0 && only.mask == 0xFFFF) return;
        effect.entries.push_back(
            {static_cast<std::int32_t>(p), static_cast<std::int32_t>(effect.segments.size()), list.count});
        effect.segments.insert(effect.segments.end(), list.segments.begin(), list.segments.begin() + list.count);
    };
    replayHits(hits_, bands_, W, N, touched_, hit, emit);
}

}  // namespace velmora::render
