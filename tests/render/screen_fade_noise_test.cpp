/*
 * Checks the fade shift generator ScreenFadeNoise against ReferenceShift, a direct per-pixel model
 * of the same hits. Each generated ShiftEffect is expanded with expandShift, and its entries and
 * segments are compared one by one. Both sides draw from their own copy of the same random
 * function, so matching seeds afterwards show they drew the same number of values. Further tests
 * check that effects stay intact across frames, that the densest frame lists each pattern once,
 * the two-second lifetime and clock handling, and hand-scripted hits traced through applyShift.
 */
#include "render/screen_fade_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "tests/render/screen_random.h"

namespace velmora::render {
namespace {

using testing::RecordingRandom;
using testing::ScreenLcg;

// The fade shift written the plain way: a map from pixel to its sorted, merged segment
// list, every hit rewriting both lists. Used to check the generator's bit-per-bit ring.
struct ReferenceShift {
    // One term of a pixel's value: the source pixel's 16 bits, shifted left by shift (right when
    // negative), then masked.
    struct Seg {
        int source;
        int shift;
        unsigned mask;
    };
    std::vector<ShiftEffect::Entry> entries;
    std::vector<Seg> segments;

    // Sorts terms by source and then shift, and ORs together the masks of terms that share both.
    // Two models that reach the same value by different hit orders then give identical lists.
    static std::vector<Seg> normalised(std::vector<Seg> list) {
        std::sort(list.begin(), list.end(), [](const Seg& a, const Seg& b) {
            return a.source != b.source ? a.source < b.source : a.shift < b.shift;
        });
        std::vector<Seg> merged;
        for (const Seg& s : list) {
            if (!merged.empty() && merged.back().source == s.source && merged.back().shift == s.shift) {
                merged.back().mask |= s.mask;
            } else {
                merged.push_back(s);
            }
        }
        return merged;
    }
    // A hit moves every term one bit up: shift grows by 1 and the mask moves left within 16 bits.
    // A term whose mask empties or whose shift passes 15 drops out; for example (0, 15, 0x8000)
    // vanishes.
    static std::vector<Seg> shifted(const std::vector<Seg>& list) {
        std::vector<Seg> out;
        for (Seg s : list) {
            s.shift += 1;
            s.mask = (s.mask << 1) & 0xFFFF;
            if (s.mask != 0 && s.shift <= 15) out.push_back(s);
        }
        return out;
    }

    ReferenceShift(int elapsed, int fw, int fh, const std::function<int(unsigned)>& random) {
        // W is at least 1, and N is 0 for a frame with no rows, so no hit is made then. The step
        // grows with elapsed time: 6 at 0 ms, 6 + 20055 / 2000 = 16 at 1337 ms, and 21 at 2000 ms.
        const long long W = std::max(fw, 1), N = W * std::max(fh, 0);
        const long long step = elapsed * 15 / 2000 + 6;
        std::map<long long, std::vector<Seg>> lists;
        // A pixel never hit reads as itself unchanged, one term (p, 0, 0xFFFF); a position outside
        // the frame reads as no terms.
        const auto get = [&](long long p) -> std::vector<Seg> {
            if (auto it = lists.find(p); it != lists.end()) return it->second;
            if (p >= 0 && p < N) return {{static_cast<int>(p), 0, 0xFFFF}};
            return {};
        };
        // Hits walk a band two rows long (2W pixels) from h, each draw moving l on by less than 2
        // * step; a draw of 0 hits the same pixel again. Between bands, h jumps a whole number of
        // row pairs plus one pixel.
        for (long long h = 0; h < N;) {
            for (long long l = h; l < h + 2 * W;) {
                if (l >= 0 && l < N) {
                    // Pixel l's list is read before either write, so the bits spilled into l + 1
                    // are its value from before this hit, while l + 1 is shifted as well. Each
                    // term with its top mask bit set and a non-negative shift carries that bit
                    // into the neighbour's bit 0 as shift - 15 with mask 1.
                    const auto a = get(l);
                    // The last pixel of the frame has no right neighbour, so its top bit is simply
                    // lost.
                    if (l + 1 < N) {
                        auto b = shifted(get(l + 1));
                        for (const Seg& s : a) {
                            if ((s.mask & 0x8000) && s.shift >= 0) b.push_back({s.source, s.shift - 15, 1});
                        }
                        lists[l + 1] = normalised(b);
                    }
                    lists[l] = normalised(shifted(a));
                }
                l += random(fade_sites::kStepAlongRow) % (2 * step);
            }
            h += (random(fade_sites::kStepBetweenRows) % step) * 2 * W + 1;
        }
        // The map runs in ascending pixel order, and pixels whose list is back to the single
        // identity term are left out. Entries are therefore sorted and list only changed pixels,
        // with first indexing the shared segment list.
        for (const auto& [p, list] : lists) {
            if (list.size() == 1 && list[0].source == p && list[0].shift == 0 && list[0].mask == 0xFFFF) continue;
            entries.push_back({static_cast<int>(p), static_cast<int>(segments.size()), static_cast<int>(list.size())});
            segments.insert(segments.end(), list.begin(), list.end());
        }
    }
};

// Compares after expandShift, so an effect that lists pixels by pattern is judged in the same
// plain form the reference builds.
void expectSame(const ShiftEffect& made, const ReferenceShift& reference, const std::string& label) {
    const ShiftEffect effect = expandShift(made);
    ASSERT_EQ(effect.entries.size(), reference.entries.size()) << label;
    for (std::size_t i = 0; i < effect.entries.size(); ++i) {
        ASSERT_EQ(effect.entries[i].pixel, reference.entries[i].pixel) << label << " entry " << i;
        ASSERT_EQ(effect.entries[i].first, reference.entries[i].first) << label << " entry " << i;
        ASSERT_EQ(effect.entries[i].count, reference.entries[i].count) << label << " entry " << i;
    }
    ASSERT_EQ(effect.segments.size(), reference.segments.size()) << label;
    for (std::size_t i = 0; i < effect.segments.size(); ++i) {
        ASSERT_EQ(effect.segments[i].source, reference.segments[i].source) << label << " segment " << i;
        ASSERT_EQ(effect.segments[i].shift, reference.segments[i].shift) << label << " segment " << i;
        ASSERT_EQ(effect.segments[i].mask, reference.segments[i].mask) << label << " segment " << i;
    }
}

TEST(ScreenFadeNoiseTest, MatchesThePlainFormAcrossFramesAndTimes) {
    // The frames include a single column, a single row and odd sizes. The elapsed times span 0 to
    // the full 2000 ms, covering steps 6 to 21.
    const int frames[][2] = {{16, 12}, {37, 5}, {7, 3}, {1, 9}, {2, 1}, {64, 48}};
    // The second generator repeats hits on one pixel often (a draw of 0 stays put).
    const std::function<int(ScreenLcg&, unsigned)> generators[] = {
        [](ScreenLcg& g, unsigned) { return g(0); },
        [](ScreenLcg& g, unsigned) {
            const int v = g(0);
            return v % 3 == 0 ? 0 : v;
        },
        // Sixteen hits on each pixel before the next (the seed counts the draws), bands five
        // row pairs apart: each band carries the bits of its first pixel eight pixels and
        // more along the row.
        [](ScreenLcg& g, unsigned site) {
            if (site == fade_sites::kStepBetweenRows) return 5;
            return ++g.seed % 16 == 0 ? 1 : 0;
        },
    };
    for (const auto& frame : frames) {
        for (const int elapsed : {0, 500, 1337, 2000}) {
            for (const auto& generator : generators) {
                ScreenLcg a, b;
                ScreenFadeNoise fade;
                fade.start(1000);
                const auto effect = fade.apply(1000 + elapsed, frame[0], frame[1],
                                               [&](unsigned site) { return generator(a, site); });
                const ReferenceShift reference(elapsed, frame[0], frame[1],
                                               [&](unsigned site) { return generator(b, site); });
                ASSERT_TRUE(effect);
                const std::string label =
                    std::to_string(frame[0]) + "x" + std::to_string(frame[1]) + " at " + std::to_string(elapsed);
                expectSame(*effect, reference, label);
                // Equal seeds show that the generator made exactly as many draws as the reference.
                EXPECT_EQ(a.seed, b.seed) << label;
                EXPECT_EQ(effect->width, frame[0]);
            }
        }
    }
}

// The terms of each pattern an effect lists, as plain tuples.
std::vector<std::vector<std::tuple<int, int, int>>> patternTerms(const ShiftEffect& effect) {
    // Reads each pattern's terms through its first and count, so two patterns compare equal only
    // when their terms match in order.
    std::vector<std::vector<std::tuple<int, int, int>>> out;
    for (const ShiftEffect::Pattern& pattern : effect.patterns) {
        auto& terms = out.emplace_back();
        for (std::int32_t k = pattern.first; k < pattern.first + pattern.count; ++k) {
            const ShiftTerm& t = effect.terms[static_cast<std::size_t>(k)];
            terms.emplace_back(t.offset, t.shift, t.mask);
        }
    }
    return out;
}

// One generator over many frames, as a session runs it: patterns worked out in earlier
// frames (more than the generator keeps) are listed again by every effect that uses them,
// and an effect still held keeps its pixels and patterns while later ones are made.
TEST(ScreenFadeNoiseTest, EveryFrameListsItsOwnPatternsAndHeldEffectsStayIntact) {
    const int frames[][2] = {{64, 48}, {37, 5}, {16, 12}, {61, 20}};
    // Two draws in three are 0, so a pixel is hit again and again in ever new ways.
    const auto generator = [](ScreenLcg& g) {
        const int v = g(0);
        return v % 3 != 0 ? 0 : v;
    };
    ScreenLcg a, b;
    ScreenFadeNoise fade;
    fade.start(1000);
    // Every seventh effect is kept, through its shared_ptr, together with the plain form taken
    // when it was made. At the end the two must still agree, so later calls to apply must not
    // alter pixels or patterns that an earlier effect uses.
    std::vector<std::pair<std::shared_ptr<const ShiftEffect>, ShiftEffect>> held;
    std::set<std::vector<std::tuple<int, int, int>>> seen;
    int frame = 0;
    // Elapsed time rises 23 ms per call up to 1978, 87 frames in all, cycling through the four
    // frame sizes.
    for (int elapsed = 0; elapsed <= 2000; elapsed += 23, ++frame) {
        const auto& size = frames[frame % 4];
        const auto effect = fade.apply(1000 + elapsed, size[0], size[1], [&](unsigned) { return generator(a); });
        const ReferenceShift reference(elapsed, size[0], size[1], [&](unsigned) { return generator(b); });
        ASSERT_TRUE(effect);
        const std::string label = "frame " + std::to_string(frame);
        expectSame(*effect, reference, label);
        // Every patterned pixel must name a pattern listed in this same effect, even one first
        // worked out in an earlier frame.
        for (const ShiftEffect::PatternPixel& pixel : effect->patterned) {
            ASSERT_GE(pixel.pattern, 0) << label;
            ASSERT_LT(static_cast<std::size_t>(pixel.pattern), effect->patterns.size()) << label;
        }
        for (const auto& terms : patternTerms(*effect)) seen.insert(terms);
        if (frame % 7 == 0) held.emplace_back(effect, expandShift(*effect));
    }
    EXPECT_GT(seen.size(), 768u) << "the run should meet more patterns than the generator keeps";
    for (const auto& [effect, plain] : held) {
        const ShiftEffect now = expandShift(*effect);
        ASSERT_EQ(now.entries.size(), plain.entries.size());
        ASSERT_EQ(now.segments.size(), plain.segments.size());
        for (std::size_t i = 0; i < now.segments.size(); ++i) {
            ASSERT_EQ(now.segments[i].source, plain.segments[i].source) << i;
            ASSERT_EQ(now.segments[i].mask, plain.segments[i].mask) << i;
        }
    }
}

// At the densest step of a full-size frame every changed pixel names a pattern, and each
// pattern is listed once.
TEST(ScreenFadeNoiseTest, TheDensestFrameListsPixelsByPatternEachPatternOnce) {
    ScreenLcg lcg;
    ScreenFadeNoise fade;
    fade.start(0);
    // Start and apply at the same time give elapsed 0, the smallest step of 6. On a 1280 x 960
    // frame the result must hold no plain entries, over 100000 patterned pixels in strictly
    // ascending order, and fewer than 1000 patterns, no two alike.
    const auto effect = fade.apply(0, 1280, 960, [&](unsigned site) { return lcg(site); });
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->entries.empty());
    EXPECT_GT(effect->patterned.size(), 100000u);
    const auto terms = patternTerms(*effect);
    const std::set<std::vector<std::tuple<int, int, int>>> distinct(terms.begin(), terms.end());
    EXPECT_EQ(distinct.size(), terms.size());
    EXPECT_LT(terms.size(), 1000u);
    for (std::size_t i = 1; i < effect->patterned.size(); ++i) {
        ASSERT_LT(effect->patterned[i - 1].pixel, effect->patterned[i].pixel) << i;
    }
}

TEST(ScreenFadeNoiseTest, RunsTwoSecondsAndStopsWhenTheClockRunsBackwards) {
    ScreenLcg lcg;
    const std::function<int(unsigned)> random = [&](unsigned s) { return lcg(s); };
    ScreenFadeNoise fade;
    EXPECT_FALSE(fade.apply(0, 64, 48, random));  // never armed

    fade.start(5000);
    EXPECT_EQ(fade.active, 1);
    EXPECT_EQ(fade.startMs, 5000);
    // At 7000 the elapsed time is exactly 2000 ms, and the effect is still made. One millisecond
    // later apply returns nothing and clears active, and later calls do not rearm it.
    EXPECT_TRUE(fade.apply(7000, 64, 48, random));
    EXPECT_EQ(fade.active, 1);
    EXPECT_FALSE(fade.apply(7001, 64, 48, random));
    EXPECT_EQ(fade.active, 0);
    EXPECT_FALSE(fade.apply(5000, 64, 48, random));  // stays off

    // A time before the start, near or far, stops the fade at once, before any random draw.
    for (const unsigned earlier : {4999u, 4300u, 4250u, 0u}) {
        fade.start(5000);
        RecordingRandom recording;
        EXPECT_FALSE(fade.apply(earlier, 1280, 960, recording.function())) << earlier;
        EXPECT_EQ(fade.active, 0) << earlier;
        EXPECT_TRUE(recording.sites.empty()) << earlier;
    }

    // Across the wrap of the 32-bit clock the shift still runs.
    fade.start(0xFFFFFF00u);
    // The clock is unsigned 32-bit, so 0x100 minus 0xFFFFFF00 is 0x200, a short while after the
    // start rather than a time before it.
    EXPECT_TRUE(fade.apply(0x00000100u, 16, 12, random));
    EXPECT_EQ(fade.active, 1);

    // No rows or an absurd frame: an effect without entries.
    fade.start(10);
    // Zero rows, a frame 100000 wide and an empty random function each still return an effect,
    // only an empty one.
    const auto none = fade.apply(10, 64, 0, random);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(fade.apply(10, 100000, 4, random)->empty());
    EXPECT_TRUE(fade.apply(10, 64, 48, {})->empty());
}

// Builds a picture from RGB565 values through expand565, so quantize565 reads the results back
// exactly.
std::vector<std::uint32_t> pictureOf(std::initializer_list<std::uint16_t> values) {
    std::vector<std::uint32_t> pixels;
    for (std::uint16_t v : values) pixels.push_back(expand565(v));
    return pixels;
}

TEST(ScreenFadeNoiseTest, OneHitShiftsAPixelAndSpillsItsTopBitRight) {
    ScreenFadeNoise fade;
    fade.start(0);
    RecordingRandom random;
    // 4 x 1 frame, step 6: hit pixel 0, then jump past the row pair and past the frame.
    random.script = {11, 5};
    // The draw 11 % 12 = 11 moves l from 0 to 11, past the 8-pixel row pair, and 5 % 6 = 5 moves h
    // by 5 * 8 + 1 = 41, past all 4 pixels. Only pixel 0 is hit, and pixels 0 and 1 change.
    const auto effect = fade.apply(0, 4, 1, random.function());
    EXPECT_EQ(random.sites, (std::vector<unsigned>{fade_sites::kStepAlongRow, fade_sites::kStepBetweenRows}));
    ASSERT_EQ(expandShift(*effect).entries.size(), 2u);

    std::vector<std::uint32_t> pixels = pictureOf({0x8001, 0x4000, 0x1234, 0xFFFF});
    applyShift(*effect, pixels, 4, 1);
    EXPECT_EQ(quantize565(pixels[0]), 0x0002);  // (v << 1) & 0xFFFE
    EXPECT_EQ(quantize565(pixels[1]), 0x8001);  // its own shift plus pixel 0's top bit
    EXPECT_EQ(quantize565(pixels[2]), 0x1234);
    EXPECT_EQ(quantize565(pixels[3]), 0xFFFF);
}

TEST(ScreenFadeNoiseTest, SixteenHitsMoveAPixelWhollyIntoItsNeighbour) {
    ScreenFadeNoise fade;
    fade.start(0);
    RecordingRandom random;
    for (int i = 0; i < 15; ++i) random.script.push_back(12);  // 12 mod 12 = 0: the same pixel again
    random.script.insert(random.script.end(), {11, 5});
    // The first hit lands on 0 without a draw, and fifteen draws of 12 hit it again, sixteen hits
    // in all. Bit b of pixel 0 spills on hit 16 - b and is shifted b more times, so it lands at
    // bit b of pixel 1. These bits merge into (0, 0, 0xFFFF), while pixel 1's own bits are all
    // shifted out.
    const auto made = fade.apply(0, 4, 1, random.function());
    const ShiftEffect plain = expandShift(*made);
    const ShiftEffect* effect = &plain;
    ASSERT_EQ(effect->entries.size(), 2u);
    EXPECT_EQ(effect->entries[0].pixel, 0);
    EXPECT_EQ(effect->entries[0].count, 0);  // black
    ASSERT_EQ(effect->entries[1].count, 1);
    const ShiftSegment& moved = effect->segments[static_cast<std::size_t>(effect->entries[1].first)];
    EXPECT_EQ(moved.source, 0);
    EXPECT_EQ(moved.shift, 0);
    EXPECT_EQ(moved.mask, 0xFFFF);

    // applyShift on the made effect, not the plain copy, must agree: pixel 0 turns black and pixel
    // 1 takes pixel 0's old value whole.
    std::vector<std::uint32_t> pixels = pictureOf({0xABCD, 0x1111, 0, 0});
    applyShift(*made, pixels, 4, 1);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(quantize565(pixels[1]), 0xABCD);
}

}  // namespace
}  // namespace velmora::render
