/*
 * Checks ScreenNoise, which builds a NoiseEffect of copied, recoloured and tinted pixels for a
 * rectangle of the frame. The check is against ReferenceNoise, a direct model that keeps a cell
 * for every frame pixel. Both draw from separate copies of the same random function and carry
 * state (band position, bands on, burst) from call to call, so each call depends on the ones
 * before. Scripted tests pin the order of draw sites, the eight-call burst, band copies that read
 * before pixel 0, and sizes that give an empty effect with no draws.
 */
#include "render/screen_noise.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/render/screen_random.h"

namespace velmora::render {
namespace {

using testing::RecordingRandom;
using testing::ScreenLcg;
namespace sites = noise_sites;

// The static written the plain way: a triple for every frame pixel, copies through a
// temporary of the whole run, and a flag for the working rows. Used to check the
// generator's windowed copies and clipping on small frames.
struct ReferenceNoise {
    // State carried between calls: the row where the bands start, whether they are drawn, and how
    // many more calls the static burst lasts.
    std::int32_t bandPos = 0, bandsOn = 0, burst = 0;

    std::vector<NoiseEffect::Entry> render(int x, int y, int width, int height, int fw, int fh,
                                           const std::function<int(unsigned)>& random) {
        const long long W = std::max(fw, 1), N = W * std::max(fh, 0);
        // Only rows from y to y + height + 18, clamped to the frame, may change. r1 never falls
        // below r0, so a rectangle wholly outside the frame gives an empty area.
        const long long r0 = std::clamp<long long>(y, 0, std::max(fh, 0));
        long long r1 = std::min<long long>(static_cast<long long>(y) + std::max(height, 0) + 18, fh);
        if (r1 < r0) r1 = r0;
        std::vector<NoiseEffect::Entry> cells(static_cast<std::size_t>(N));
        for (long long p = 0; p < N; ++p) cells[p] = {static_cast<int>(p), static_cast<int>(p), 0, 0};
        const auto inArea = [&](long long p) { return p >= r0 * W && p < r1 * W; };
        // Inside the area a read sees any earlier change; inside the frame but outside the area it
        // sees the pixel unchanged. Outside the frame it reads source -1 with colour 0.
        const auto read = [&](long long p) -> NoiseEffect::Entry {
            if (inArea(p)) return cells[p];
            if (p >= 0 && p < N) return {0, static_cast<int>(p), 0, 0};
            return {0, -1, 0, 0};
        };
        // Reading the whole run into a temporary before writing means an overlapping copy sees
        // values from before the copy, and writes outside the area are dropped.
        const auto copy = [&](long long dst, long long src, long long n) {
            std::vector<NoiseEffect::Entry> run;
            for (long long t = 0; t < n; ++t) run.push_back(read(src + t));
            for (long long t = 0; t < n; ++t) {
                if (inArea(dst + t)) cells[dst + t] = run[t];
            }
        };
        // The rolling test draw is made on every call, but rolling runs only when it is a multiple
        // of 25 and the rectangle has rows. Each of the (height + 1) / 2 row pairs is then copied
        // from d pixels along, d from -2 to 1; height 100 gives 50 draws.
        if (random(sites::kRollingTest) % 25 == 0 && height > 0) {
            long long i = y * W + x;
            for (int k = 0; k < (height + 1) >> 1; ++k) {
                const int d = (random(sites::kRollingPairShift) & 3) - 2;
                copy(i, i + d, width);
                copy(i + W, i + W + d, width);
                i += 2 * W;
            }
        }
        // While a burst runs, static cells in one of four colours are placed with steps drawn
        // modulo burst + 80 along a row and burst + 40 between rows. A step of 0 keeps the
        // position and draws again.
        if (burst > 0 && height > 0) {
            for (long long row = y; row < y + height;) {
                if (width >= 1) {
                    for (long long col = x; col < x + width;) {
                        const int c = random(sites::kStaticColor);
                        if (inArea(row * W + col)) cells[row * W + col] = {0, -1, kStaticColors[c & 3], 0};
                        col += random(sites::kStaticStepAlongRow) % (burst + 80);
                    }
                }
                row += random(sites::kStaticStepBetweenRows) % (burst + 40);
            }
        }
        // Eight bands, two rows apart, start at row bandPos + y. Each copies its row from
        // kBandShift[i] plus 0 to 7 pixels along, then ORs kBandMasks[i] into every first to
        // fourth pixel.
        if (bandsOn) {
            long long v = (bandPos + y) * W + x;
            for (int i = 0; i < 8; ++i) {
                if (i > 0) v += 2 * W;
                copy(v, v + kBandShift[i] + (random(sites::kCallerBandShift[i]) & 7), width);
                for (long long k = v; width > 0 && k < v + width;) {
                    if (inArea(k)) cells[k].mask |= kBandMasks[i];
                    k += (random(sites::kCallerBandStep[i]) & 3) + 1;
                }
            }
        }
        // bandPos moves 4 rows per call, and a finished burst restarts for 8 calls when its draw
        // is a multiple of 30. Once bandPos + 16 exceeds the rectangle height, the bands go back
        // to row 0 and are switched on when their draw is a multiple of 3.
        bandPos += 4;
        if (burst > 0) --burst;
        if (burst == 0 && random(sites::kBurstRestart) % 30 == 0) burst = 8;
        if (height < bandPos + 16) {
            bandPos = 0;
            bandsOn = random(sites::kBandsRestart) % 3 == 0;
        }
        std::vector<NoiseEffect::Entry> out;
        // Lists only cells in the area that moved or were tinted, in ascending pixel order.
        for (long long p = r0 * W; p < r1 * W; ++p) {
            if (cells[p].source != p || cells[p].mask != 0) {
                out.push_back({static_cast<int>(p), cells[p].source, cells[p].color, cells[p].mask});
            }
        }
        return out;
    }
};

bool sameEntries(const std::vector<NoiseEffect::Entry>& a, const std::vector<NoiseEffect::Entry>& b) {
    // The two-range std::equal also returns false when the lengths differ, so a missing or extra
    // entry fails.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& l, const auto& r) {
        return l.pixel == r.pixel && l.source == r.source && l.color == r.color && l.mask == r.mask;
    });
}

TEST(ScreenNoiseTest, MatchesThePlainFormOverManyCallsAndRectangles) {
    const struct {
        int x, y, width, height, fw, fh;
    } rects[] = {
        {10, 5, 40, 30, 64, 48}, {-6, -3, 20, 12, 64, 48}, {50, 40, 30, 20, 64, 48},
        {0, 0, 64, 48, 64, 48},  {3, 47, 9, 0, 64, 48},    {5, 2, 200, 7, 32, 24},
        {2, 2, 0, 10, 32, 24},   {-50, 100, 10, 10, 32, 24},
    };
    // The rectangles include ones partly off the top-left, ones reaching past the bottom, zero
    // width or height, one wider than the frame and one wholly below it. The flags then show that
    // static, tints and moved pixels each turned up at least once.
    bool sawStatic = false, sawTint = false, sawMoved = false;
    for (const auto& r : rects) {
        ScreenNoise noise;
        ReferenceNoise reference;
        ScreenLcg a, b;
        const std::function<int(unsigned)> drawA = [&](unsigned s) { return a(s); };
        const std::function<int(unsigned)> drawB = [&](unsigned s) { return b(s); };
        for (int call = 0; call < 60; ++call) {
            const auto effect = noise.render(r.x, r.y, r.width, r.height, r.fw, r.fh, drawA);
            const auto expected = reference.render(r.x, r.y, r.width, r.height, r.fw, r.fh, drawB);
            ASSERT_TRUE(sameEntries(effect->entries, expected))
                << "rect " << r.x << "," << r.y << " " << r.width << "x" << r.height << " call " << call;
            ASSERT_EQ(effect->width, r.fw);
            // Equal seeds mean both made the same number of draws, even where the entries match.
            ASSERT_EQ(a.seed, b.seed) << "draw count differs at call " << call;
            ASSERT_EQ(noise.bandPos, reference.bandPos);
            ASSERT_EQ(noise.bandsOn, reference.bandsOn);
            ASSERT_EQ(noise.burst, reference.burst);
            for (const auto& e : effect->entries) {
                sawStatic |= e.source < 0 && e.color != 0;
                sawTint |= e.mask != 0;
                sawMoved |= e.source >= 0 && e.source != e.pixel;
            }
        }
    }
    // The comparison covered every part of the generator.
    EXPECT_TRUE(sawStatic);
    EXPECT_TRUE(sawTint);
    EXPECT_TRUE(sawMoved);
}

TEST(ScreenNoiseTest, DrawSequencesFromTheInitialState) {
    {
        // Height 0: the rolling test, the burst restart, and the bands restart at once.
        ScreenNoise noise;
        RecordingRandom random;
        random.script = {1, 1, 3};
        // Height 0 blocks rolling, but the rolling test is still drawn. Burst 0 draws the restart,
        // and 1 % 30 is not 0; then 0 < 4 + 16 draws the bands restart, where 3 % 3 = 0 turns the
        // bands on and bandPos returns to 0.
        noise.render(0, 0, 10, 0, 64, 48, random.function());
        EXPECT_EQ(random.sites, (std::vector<unsigned>{sites::kRollingTest, sites::kBurstRestart, sites::kBandsRestart}));
        EXPECT_EQ(noise.bandsOn, 1);
        EXPECT_EQ(noise.bandPos, 0);
    }
    for (const int first : {25, 26}) {
        // 100 rows: 50 row-pair draws only when the first value is a multiple of 25.
        ScreenNoise noise;
        RecordingRandom random;
        random.script = {first};
        // With 100 rows, bandPos + 16 = 20 is not above the height, so no bands restart draw
        // follows, and bandPos stays 4.
        noise.render(0, 0, 10, 100, 640, 480, random.function());
        std::vector<unsigned> expected{sites::kRollingTest};
        if (first % 25 == 0) expected.insert(expected.end(), 50, sites::kRollingPairShift);
        expected.push_back(sites::kBurstRestart);
        EXPECT_EQ(random.sites, expected) << first;
        EXPECT_EQ(noise.bandPos, 4);
    }
}

TEST(ScreenNoiseTest, QuietStateGivesNoEntriesAndBurstsRunEightCalls) {
    ScreenNoise noise;
    RecordingRandom random;
    random.script = {1, 30};  // no rolling; the burst restarts
    // 1 % 25 is not 0, so no rolling; with burst 0, the draw 30 % 30 = 0 starts a burst of 8.
    // Bands are off and 20 < 4 + 16 is false, so no bands draw follows and nothing is listed.
    auto effect = noise.render(4, 4, 20, 20, 64, 48, random.function());
    EXPECT_TRUE(effect->entries.empty());
    EXPECT_EQ(noise.burst, 8);

    // A running burst draws static: colour, step along the row, step between rows.
    random.sites.clear();
    random.script = {1, 2, 1000, 1000};  // colour index 2 at (4, 4), then past the row and the rectangle
    // With burst 8 the column step is 1000 % 88 = 32, taking column 4 to 36, past the rectangle's
    // end at 24. The row step is 1000 % 48 = 40, taking row 4 to 44, so exactly one static cell is
    // placed, at (4, 4), and the burst drops to 7.
    effect = noise.render(4, 4, 20, 20, 64, 48, random.function());
    ASSERT_GE(random.sites.size(), 4u);
    EXPECT_EQ(random.sites[1], sites::kStaticColor);
    EXPECT_EQ(random.sites[2], sites::kStaticStepAlongRow);
    EXPECT_EQ(random.sites[3], sites::kStaticStepBetweenRows);
    ASSERT_EQ(effect->entries.size(), 1u);
    EXPECT_EQ(effect->entries[0].pixel, 4 * 64 + 4);
    EXPECT_EQ(effect->entries[0].source, -1);
    EXPECT_EQ(effect->entries[0].color, 0x0020);
    EXPECT_EQ(noise.burst, 7);
}

TEST(ScreenNoiseTest, BandCopyReadingLeftOfPixelZeroTurnsBlack) {
    ScreenNoise noise;
    noise.bandsOn = 1;
    RecordingRandom random;
    // No rolling; band 0 (row 0) shifts by -4 + 0; the rest comes from the generator.
    random.script = {1, 0};
    // Bands are forced on at bandPos 0, so band 0 and its tint loop both start at pixel 0, which
    // is why entry 0 carries kBandMasks[0].
    const auto effect = noise.render(0, 0, 6, 40, 64, 48, random.function());
    // Pixels 0..3 take positions -4..-1: none, colour 0.
    for (int p = 0; p < 4; ++p) {
        const auto& e = effect->entries[static_cast<std::size_t>(p)];
        EXPECT_EQ(e.pixel, p);
        EXPECT_EQ(e.source, -1);
        EXPECT_EQ(e.color, 0);
    }
    EXPECT_EQ(effect->entries[0].mask, kBandMasks[0]);  // tinted where the step landed
    EXPECT_EQ(effect->entries[4].source, 0);            // pixel 4 shows pixel 0
}

TEST(ScreenNoiseTest, AbsurdSizesGiveNoEffectAndNoDraws) {
    ScreenNoise noise;
    RecordingRandom random;
    // A frame 100000 wide, a rectangle taller than kMaxRectSide, a width of INT_MAX and an empty
    // function are each refused before any draw. bandPos stays 0, so no state has moved.
    EXPECT_TRUE(noise.render(0, 0, 10, 10, 100000, 480, random.function())->entries.empty());
    EXPECT_TRUE(noise.render(0, 0, 10, ScreenNoise::kMaxRectSide + 1, 640, 480, random.function())->entries.empty());
    EXPECT_TRUE(noise.render(0, 0, 2147483647, 10, 640, 480, random.function())->entries.empty());
    EXPECT_TRUE(noise.render(0, 0, 10, 10, 640, 480, {})->entries.empty());
    EXPECT_TRUE(random.sites.empty());
    EXPECT_EQ(noise.bandPos, 0);
    // A frame of height 0 has no pixels but still runs the generator.
    EXPECT_TRUE(noise.render(0, 0, 10, 10, 640, 0, random.function())->entries.empty());
    EXPECT_FALSE(random.sites.empty());
}

}  // namespace
}  // namespace velmora::render
