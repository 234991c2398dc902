#include "render/screen_noise.h"

#include <algorithm>

namespace velmora::render {

std::shared_ptr<const NoiseEffect> ScreenNoise::render(int x, int y, int width, int height, int frameWidth,
                                                       int frameHeight,
                                                       const std::function<int(unsigned)>& random) {
    std::shared_ptr<NoiseEffect> effect = pool_.acquire();
    effect->entries.clear();
    const std::int64_t W = std::max(frameWidth, 1);
    const std::int64_t H = std::max(frameHeight, 0);
    const std::int64_t N = W * H;
    effect->width = static_cast<std::int32_t>(W);
    if (!random || frameWidth > kMaxFrameSide || frameHeight > kMaxFrameSide || width > kMaxRectSide ||
        height > kMaxRectSide) {
        return effect;
    }

    const auto draw = [&random](unsigned site) -> std::int64_t {
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(random(site)) & 0x7FFFFFFFu);
    };

    // The working area: whole frame rows from the rectangle's top to 18 rows below it.
    const std::int64_t rowBegin = std::clamp<std::int64_t>(y, 0, H);
    const std::int64_t rowEnd =
        std::max(rowBegin, std::min<std::int64_t>(std::int64_t{y} + std::max(height, 0) + 18, H));
    const std::int64_t areaBegin = rowBegin * W;
    const std::int64_t areaEnd = rowEnd * W;
    cells_.resize(static_cast<std::size_t>(areaEnd - areaBegin));
    // Only positions within the rectangle's columns of the working rows are ever written,
    // so with room for that many entries a pooled effect never grows again for a rectangle
    // of the same size.
    effect->entries.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(areaEnd - areaBegin, (std::int64_t{std::max(height, 0)} + 18) * std::max(width, 0))));
    for (std::int64_t p = areaBegin; p < areaEnd; ++p) {
        cells_[static_cast<std::size_t>(p - areaBegin)] = Cell{static_cast<std::int32_t>(p), 0, 0};
    }
    const auto inArea = [&](std::int64_t p) { return p >= areaBegin && p < areaEnd; };
    const auto read = [&](std::int64_t p) -> Cell {
        if (inArea(p)) return cells_[static_cast<std::size_t>(p - areaBegin)];
        if (p >= 0 && p < N) return Cell{static_cast<std::int32_t>(p), 0, 0};
        return Cell{-1, 0, 0};
    };
    // Positions outside the area would be written outside the picture that matters: the
    // copy is limited to the part landing inside, which changes nothing else.
    const auto copy = [&](std::int64_t dst, std::int64_t src, std::int64_t n) {
        if (n < 1 || dst == src) return;
        const std::int64_t lo = std::max<std::int64_t>(0, areaBegin - dst);
        const std::int64_t hi = std::min<std::int64_t>(n, areaEnd - dst);
        if (lo >= hi) return;
        // In the direction that reads every position before it is overwritten.
        if (dst < src) {
            for (std::int64_t t = lo; t < hi; ++t) cells_[static_cast<std::size_t>(dst + t - areaBegin)] = read(src + t);
        } else {
            for (std::int64_t t = hi - 1; t >= lo; --t) cells_[static_cast<std::size_t>(dst + t - areaBegin)] = read(src + t);
        }
    };

    // Rolling: now and then every row pair takes its pixels from a little further along.
    const std::int64_t rolling = draw(noise_sites::kRollingTest);
    if (height > 0 && rolling % 25 == 0) {
        std::int64_t i = std::int64_t{y} * W + x;
        for (int pair = 0; pair < (height + 1) >> 1; ++pair) {
            const std::int64_t d = (draw(noise_sites::kRollingPairShift) & 3) - 2;
            copy(i, i + d, width);
            copy(i + W, i + W + d, width);
            i += 2 * W;
        }
    }

    // A burst of scattered static.
    const std::int64_t burstNow = burst;
    if (burstNow > 0 && height > 0) {
        const std::int64_t rowLimit = std::int64_t{y} + height;
        for (std::int64_t row = y; row < rowLimit;) {
            if (width >= 1) {
                const std::int64_t colLimit = std::int64_t{x} + width;
                for (std::int64_t col = x; col < colLimit;) {
                    const std::int64_t c = draw(noise_sites::kStaticColor);
                    const std::int64_t p = row * W + col;
                    if (inArea(p)) cells_[static_cast<std::size_t>(p - areaBegin)] = Cell{-1, kStaticColors[c & 3], 0};
                    col += draw(noise_sites::kStaticStepAlongRow) % (burstNow + 80);
                }
            }
            row += draw(noise_sites::kStaticStepBetweenRows) % (burstNow + 40);
        }
    }

    // Eight bands on every second row from bandPos rows below the top, each shifted and
    // tinted in a sparse pattern.
    if (bandsOn != 0) {
        std::int64_t v = (std::int64_t{bandPos} + y) * W + x;
        for (int band = 0; band < 8; ++band) {
            if (band > 0) v += 2 * W;
            const std::int64_t r = draw(noise_sites::kCallerBandShift[band]);
            copy(v, v + kBandShift[band] + (r & 7), width);
            if (width > 0) {
                for (std::int64_t k = v; k < v + width;) {
                    if (inArea(k)) cells_[static_cast<std::size_t>(k - areaBegin)].mask |= kBandMasks[band];
                    k += (draw(noise_sites::kCallerBandStep[band]) & 3) + 1;
                }
            }
        }
    }

    bandPos = static_cast<std::int32_t>(static_cast<std::uint32_t>(bandPos) + 4u);
    if (burst > 0) --burst;
    if (burst == 0 && draw(noise_sites::kBurstRestart) % 30 == 0) burst = 8;
    if (std::int64_t{height} < std::int64_t{bandPos} + 16) {
        bandPos = 0;
        bandsOn = draw(noise_sites::kBandsRestart) % 3 == 0 ? 1 : 0;
    }

    for (std::int64_t p = areaBegin; p < areaEnd; ++p) {
        const Cell& cell = cells_[static_cast<std::size_t>(p - areaBegin)];
        if (cell.source != p || cell.mask != 0) {
            effect->entries.push_back({static_cast<std::int32_t>(p), cell.source, cell.color, cell.mask});
        }
    }
    return effect;
}

}  // namespace velmora::render
