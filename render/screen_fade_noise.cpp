#include "render/screen_fade_noise.h"

#include <algorithm>

namespace velmora::render {

void ScreenFadeNoise::start(unsigned now) {
    active = 1;
    startMs = static_cast<std::int32_t>(now);
}

// A pixel's bits as the effect's segment list: bits that show the same source pixel with
// the same shift form one segment, the segments sorted by source and then shift. A list
// that is exactly the pixel itself unshifted is left out of the effect.
void ScreenFadeNoise::emit(ShiftEffect& effect, std::int64_t pixel, const PixelBits& bits) {
    ShiftSegment found[16];
    int count = 0;
    for (int b = 0; b < 16; ++b) {
        if (bits.source[b] < 0) continue;
        const auto shift = static_cast<std::int8_t>(b - bits.bit[b]);
        const auto mask = static_cast<std::uint16_t>(1u << b);
        int i = 0;
        while (i < count && (found[i].source != bits.source[b] || found[i].shift != shift)) ++i;
        if (i == count) found[count++] = ShiftSegment{bits.source[b], shift, 0};
        found[i].mask = static_cast<std::uint16_t>(found[i].mask | mask);
    }
    std::sort(found, found + count, [](const ShiftSegment& a, const ShiftSegment& b) {
        return a.source != b.source ? a.source < b.source : a.shift < b.shift;
    });
    if (count == 1 && found[0].source == pixel && found[0].shift == 0 && found[0].mask == 0xFFFF) return;
    effect.entries.push_back({static_cast<std::int32_t>(pixel), static_cast<std::int32_t>(effect.segments.size()), count});
    effect.segments.insert(effect.segments.end(), found, found + count);
}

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
    if (frameHeight < 1 || frameWidth > kMaxFrameSide || frameHeight > kMaxFrameSide) return effect;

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

    const auto pixelBits = [&](std::int64_t p) -> PixelBits& {
        const auto slot = static_cast<std::size_t>(p % ring);
        PixelBits& bits = window_[slot];
        if (!touched_[slot]) {
            touched_[slot] = 1;
            for (int b = 0; b < 16; ++b) {
                bits.source[b] = static_cast<std::int32_t>(p);
                bits.bit[b] = static_cast<std::uint8_t>(b);
            }
            highest = std::max(highest, p);
        }
        return bits;
    };
    const auto shiftLeft = [](PixelBits& bits) {
        std::copy_backward(bits.source.begin(), bits.source.end() - 1, bits.source.end());
        std::copy_backward(bits.bit.begin(), bits.bit.end() - 1, bits.bit.end());
        bits.source[0] = -1;
        bits.bit[0] = 0;
    };
    const auto flushBelow = [&](std::int64_t limit) {
        for (std::int64_t p = emitFrom; p < std::min(limit, highest + 1); ++p) {
            const auto slot = static_cast<std::size_t>(p % ring);
            if (!touched_[slot]) continue;
            touched_[slot] = 0;
            emit(*effect, p, window_[slot]);
        }
        emitFrom = std::max(emitFrom, limit);
    };
    // A hit shifts the bit strings of pixels l and l + 1 left by one bit, the top bit of l
    // entering bit 0 of l + 1.
    const auto hit = [&](std::int64_t l) {
        PixelBits& left = pixelBits(l);
        const std::int32_t carrySource = left.source[15];
        const std::uint8_t carryBit = left.bit[15];
        shiftLeft(left);
        if (l + 1 < N) {
            PixelBits& right = pixelBits(l + 1);
            shiftLeft(right);
            right.source[0] = carrySource;
            right.bit[0] = carryBit;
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
