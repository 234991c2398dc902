#include "game/ui/ui_timers.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/particle_emitter.h"

namespace velmora::game::ui {
namespace {

std::vector<int> values(const UiTimers& t) {
    return {t.timers[0].value, t.timers[1].value, t.timers[2].value, t.timers[3].value};
}

TEST(UiTimers, StartValuesAndRamps) {
    UiTimers timers;
    const UiTimers::Slot& lead = timers.leading;
    EXPECT_EQ((std::vector<int>{lead.elapsed, lead.period, lead.flags, lead.low, lead.high, lead.value, lead.mode}),
              (std::vector<int>{0, 0, 0, -1, -1, 0, 0}));
    const std::vector<std::vector<int>> start = {
        {0, 500, 3, -1, -1, 1, 0}, {0, 1000, 2, 45, 200, 0, 1}, {0, 500, 2, 230, 235, 0, 1}, {0, 5000, 2, -1, -1, 0, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        const UiTimers::Slot& s = timers.timers[i];
        EXPECT_EQ((std::vector<int>{s.elapsed, s.period, s.flags, s.low, s.high, s.value, s.mode}), start[i]) << i;
    }

    // Only the blink runs before armAll.
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < 4; ++i) {
        timers.tick(250);
        seen.push_back(values(timers));
    }
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}));

    // Every 250 ms: the fade ramps 45 -> 200 -> 45 over its second, the sparkle 230 -> 235 and
    // back over half a second, the angle turns 360 degrees in five.
    timers.armAll();
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        timers.tick(250);
        seen.push_back(values(timers));
    }
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{
                        {1, 122, 235, 18}, {0, 200, 230, 36}, {0, 123, 235, 54}, {1, 45, 230, 72}}));

    // A stopped timer keeps its last value; toggle restarts a repeating one.
    timers.timers[3].flags = UiTimers::kArmed;
    timers.tick(4800);
    EXPECT_EQ(timers.timers[3].flags, 0);
    EXPECT_EQ(timers.timers[3].value, 5800 * 360 / 5000);
    timers.tick(1000);
    EXPECT_EQ(timers.timers[3].value, 5800 * 360 / 5000);
    UiTimers::toggle(timers.timers[1]);
    EXPECT_EQ(timers.timers[1].elapsed, 0);
    EXPECT_EQ(timers.timers[1].value, 0);

    // A huge step does not overflow the counters, and a broken period divides nothing.
    timers.timers[2].period = 0;
    timers.tick(2147483647);
    timers.tick(2147483647);
    EXPECT_GE(timers.timers[1].elapsed, 0);
}

ParticleEmitter::Frame frameAt(int x, int y, int w, int h, std::function<int()> random) {
    ParticleEmitter::Frame f;
    f.centreX = x;
    f.centreY = y;
    f.width = w;
    f.height = h;
    f.alpha = 0xE6;
    f.red = 10;
    f.green = 20;
    f.blue = 30;
    f.pairSwitch = 1;
    f.stepTime = 1.0f;
    f.random = std::move(random);
    return f;
}

// A generator of the game's kind, one per run.
std::function<int()> lcg(std::uint32_t seed) {
    return [seed]() mutable {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
}

TEST(ParticleEmitter, RunsRepeatFromTheSameRandomSource) {
    const std::vector<std::pair<int, int>> centres = {{320, 240}, {320, 240}, {330, 250}, {330, 250}, {100, 400}};
    auto run = [&](std::uint32_t seed, int* draws) {
        ParticleEmitter e;
        auto hook = lcg(seed);
        for (const auto& [x, y] : centres) {
            const auto quads = e.update(frameAt(x, y, 120, 40, [&] {
                ++*draws;
                return hook();
            }));
            EXPECT_EQ(quads.size(), 16u);
        }
        EXPECT_EQ(e.flags, ParticleEmitter::kProduceQuads | ParticleEmitter::kRandomRadius |
                               ParticleEmitter::kFallingSpeed | ParticleEmitter::kOrbit);
        return e.dump();
    };
    int drawsA = 0, drawsB = 0, drawsC = 0;
    const auto a = run(7, &drawsA);
    EXPECT_EQ(a, run(7, &drawsB));
    EXPECT_NE(a, run(8, &drawsC));
    EXPECT_EQ(a.size(), 4u * (12 + 13 * 16));
    // Draws only when the element moved or resized: angle, angular speed and two radii per particle.
    EXPECT_EQ(drawsA, 3 * 16 * 4);
}

TEST(ParticleEmitter, ParticlesGlideAndKeepTheirPlaceWhenTheElementMoves) {
    ParticleEmitter e;
    auto hook = lcg(3);
    auto random = [&] { return hook(); };
    e.update(frameAt(200, 100, 60, 50, random));
    const auto first = e.particles;
    for (int i = 0; i < 30; ++i) e.update(frameAt(200, 100, 60, 50, random));
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(e.particles[i].radiusX, first[i].radiusX);  // no fresh parameters
        EXPECT_EQ(e.particles[i].followX, 200);
        EXPECT_EQ(e.particles[i].currentWidth, static_cast<int>(60 * first[i].sizeFactor));
    }

    // A new centre draws fresh parameters and leaves the positions where they were.
    const auto before = e.particles;
    ParticleEmitter::Frame moved = frameAt(400, 300, 60, 50, random);
    moved.stepTime = 0.0f;
    e.update(moved);
    for (std::size_t i = 0; i < 16; ++i) {
        // Step time 0 still moves one unit toward the target.
        EXPECT_EQ(e.particles[i].followX, before[i].followX + 1);
        EXPECT_EQ(e.particles[i].followY, before[i].followY + 1);
    }

    // Toward a target below, a zero product moves +1 too; a particle on its target stays.
    ParticleEmitter::Frame back = frameAt(400, 300, 60, 50, random);
    back.stepTime = 0.0f;
    e.particles[0].followX = 500;
    e.particles[1].followX = 400;
    e.update(back);
    EXPECT_EQ(e.particles[0].followX, 501);
    EXPECT_EQ(e.particles[1].followX, 400);
}

TEST(ParticleEmitter, QuadsAndColours) {
    ParticleEmitter e;
    auto hook = lcg(11);
    ParticleEmitter::Frame f = frameAt(320, 240, 100, 30, [&] { return hook(); });
    auto quads = e.update(f);
    ASSERT_EQ(quads.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const auto& p = e.particles[i];
        EXPECT_EQ(quads[i].color0, 0xE60A141Eu);
        EXPECT_EQ(quads[i].flags, 4u);
        EXPECT_EQ(quads[i].x0, p.drawnX - p.currentWidth / 2);
        EXPECT_EQ(quads[i].y2, p.drawnY + p.currentHeight / 2);
    }
    f.alarm = 1;
    quads = e.update(f);
    EXPECT_EQ(quads[0].color2, 0xE6FF3232u);
    // The pair switch off (or emitter word 2): one quad over the element.
    f.pairSwitch = 0;
    quads = e.update(f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(std::vector<int>({quads[0].x0, quads[0].y0, quads[0].x2, quads[0].y2}),
              std::vector<int>({270, 225, 370, 255}));
    // A step time that is not a number moves nothing out of range.
    f.stepTime = std::nanf("");
    f.pairSwitch = 1;
    e.update(f);
}

}  // namespace
}  // namespace velmora::game::ui
