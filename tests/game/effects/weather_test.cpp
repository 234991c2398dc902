/*
 * Tests Weather, which is run once per step with a layer value, a camera, a target and a mode, and
 * returns a Drawing of rain streaks or snow flakes. The fixture fixes the clock, answers every
 * random draw with 12345 while logging its site, logs zone reports, and answers shelter probes
 * from a flag. Rain (value 2) moves from the idle wait 0 to fade-in 1, hold 2 and fade-out 4. It
 * reports zone 23 when fade-in starts, while snow (value 4) goes straight to state 2 and stays
 * there. A state ends only once the clock is strictly past its start plus its duration, so landing
 * exactly on the end keeps it.
 */
#include "game/effects/weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora::game {
namespace {

class WeatherTest : public ::testing::Test {
protected:
    Weather weather;
    std::uint32_t time = 0;
    std::vector<std::uint32_t> sites;
    std::vector<int> zones;
    bool sheltered = false;
    const Weather::Vec3 camera{0, 0, 0};
    const Weather::Vec3 target{0, 0, 10};

    void SetUp() override {
        weather.clock = [this] { return time; };
        // Rain offsets come from this draw as 12345 % 1000 - 500, and snow offsets as 12345 % 400
        // - 200.
        weather.randomOverride = [this](std::uint32_t site) {
            sites.push_back(site);
            return 12345;
        };
        weather.reportZone = [this](int code) { zones.push_back(code); };
        // Each probe must end at y = -196.85039, and its result is whatever `sheltered` holds.
        weather.shelterTest = [this](const Weather::Vec3&, const Weather::Vec3& to) {
            EXPECT_FLOAT_EQ(to[1], -196.85039f);
            return sheltered;
        };
    }

    std::size_t regenerations() const {
        std::size_t n = 0;
        for (std::uint32_t s : sites) n += s == Weather::kSiteOffsetX ? 1 : 0;
        // Laying the box draws X, Y and Z offsets for every particle, so X draws divided by
        // kParticles counts the layings. The 600 draws in the first test are one laying of 200
        // particles.
        return n / Weather::kParticles;
    }
};

TEST(WeatherFlags, OnlyTheThreeKnownBytesGiveFlags) {
    const std::vector<std::pair<std::uint16_t, std::uint32_t>> cases{{0, 0}, {1, 2}, {2, 4}, {3, 8}, {4, 0}, {255, 0}};
    for (const auto& [byte, flags] : cases) EXPECT_EQ(weatherLayerFlags(byte), flags) << byte;
}

TEST_F(WeatherTest, RainCycleRunsWithItsDrawsAndZoneEvents) {
    // First step: zero-length fade-out at clock 0 has not run out; the box is laid again.
    auto d = weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 4);
    EXPECT_EQ(weather.intensity, 0);
    EXPECT_TRUE(d.streaks.empty());
    EXPECT_EQ(regenerations(), 1u);
    ASSERT_EQ(sites.size(), 600u);
    EXPECT_EQ(sites[0], Weather::kSiteOffsetX);
    EXPECT_EQ(sites[1], Weather::kSiteOffsetY);
    EXPECT_EQ(sites[2], Weather::kSiteOffsetZ);
    EXPECT_EQ(weather.offsetX[0], static_cast<float>(12345 % 1000 - 500));

    sites.clear();
    time = 1;
    weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 0);
    // The idle wait is 480000 plus the draw of 12345, giving 492345 ms.
    EXPECT_EQ(weather.stateDuration, 480000 + 12345);
    ASSERT_GE(sites.size(), 1u);
    EXPECT_EQ(sites[0], Weather::kSiteIdle);
    EXPECT_EQ(sites.size(), 601u);  // the idle draw, then one more laying of the box

    // The clock is 1 ms past the end of the idle wait that began at clock 1.
    time = 1 + 480000 + 12345 + 1;
    weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 1);
    EXPECT_EQ(zones, (std::vector<int>{23}));

    // Fade-in: 0 at its start, 200 at exactly 20000 ms, and not yet over.
    const std::uint32_t fadeStart = time;
    d = weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.intensity, 0);
    EXPECT_TRUE(d.streaks.empty());
    time = fadeStart + 20000;
    d = weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.intensity, 200);
    EXPECT_EQ(weather.state, 1);
    EXPECT_EQ(d.streaks.size(), 200u);
    // A late step: intensity above 200, still 200 streaks.
    sites.clear();
    // Intensity goes on growing after 20000 ms, but the streak count stays at 200. Hold then
    // starts with a wait of 150000 + 12345.
    time = fadeStart + 30000;
    d = weather.run(2, camera, target, 0);
    EXPECT_EQ(d.streaks.size(), 200u);
    EXPECT_EQ(weather.state, 2);
    EXPECT_EQ(sites, (std::vector<std::uint32_t>{Weather::kSiteHold}));
    EXPECT_EQ(weather.stateDuration, 150000 + 12345);
}

TEST_F(WeatherTest, ShelterDuringHoldFadesOutWithoutEvent24) {
    weather.state = 2;
    weather.stateStart = 0;
    weather.stateDuration = 100000;
    time = 50;
    sheltered = true;
    // Shelter during hold starts a 200 ms fade-out and reports no zone event.
    weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 4);
    EXPECT_EQ(weather.stateDuration, 200);
    EXPECT_TRUE(zones.empty());
}

TEST_F(WeatherTest, NoPlayerResetsToIdleAndDrawsNothing) {
    // Modes 14 and -1 reset the state and intensity to 0 and draw nothing, but they leave the
    // stored start and duration alone.
    for (int mode : {14, -1}) {
        weather.state = 2;
        weather.stateStart = 7;
        weather.stateDuration = 100000;
        time = 10;
        auto d = weather.run(2, camera, target, mode);
        EXPECT_TRUE(d.streaks.empty());
        EXPECT_EQ(weather.state, 0);
        EXPECT_EQ(weather.intensity, 0);
        EXPECT_EQ(weather.stateStart, 7);
        EXPECT_EQ(weather.stateDuration, 100000);
    }
}

TEST_F(WeatherTest, SnowGoesToHoldAndNeverCycles) {
    // The first snow step lays the box and draws nothing. Later steps draw 200 coarse flakes even
    // at clock 10000000.
    auto d = weather.run(4, camera, target, 0);
    EXPECT_EQ(weather.state, 2);
    EXPECT_TRUE(d.flakes.empty());
    EXPECT_EQ(weather.offsetX[0], static_cast<float>(12345 % 400 - 200));
    for (std::uint32_t t : {1u, 10000000u}) {
        time = t;
        d = weather.run(4, camera, target, 0);
        EXPECT_EQ(weather.state, 2);
        EXPECT_EQ(d.flakes.size(), 200u);
        EXPECT_FALSE(d.fineFlakes);
    }
    EXPECT_TRUE(zones.empty());
}

TEST_F(WeatherTest, TargetOnTheCameraGivesFinitePoints) {
    weather.state = 2;
    weather.stateDuration = 1000000;
    time = 1;
    // With the target on the camera there is no view direction, yet every point must still be
    // finite.
    auto d = weather.run(2, camera, camera, 0);
    ASSERT_EQ(d.streaks.size(), 200u);
    for (const auto& s : d.streaks) {
        for (double v : s.from) EXPECT_TRUE(std::isfinite(v));
    }
    auto snow = weather.run(4, camera, camera, 0);
    ASSERT_FALSE(snow.flakes.empty());
    for (const auto& f : snow.flakes) EXPECT_TRUE(std::isfinite(f.from[0]));
}

TEST_F(WeatherTest, RainStreaksFallAndWrap) {
    weather.state = 2;
    weather.stateDuration = 1000000;
    weather.offsetX[0] = 490.0f;
    weather.offsetY[0] = 0.0f;
    weather.offsetZ[0] = 600.0f;
    time = 1;
    // The streak starts at x 490 and is 6 long in x. After the move, x and z are wrapped to -500,
    // since z = 600 lies outside the box.
    auto d = weather.run(2, camera, target, 0);
    // The box centre is 1000/3 ahead of the camera along +z.
    EXPECT_DOUBLE_EQ(d.streaks[0].from[0], 490.0);
    EXPECT_NEAR(d.streaks[0].from[2], 600.0 + 1000.0 / 3.0, 1e-3);
    EXPECT_DOUBLE_EQ(d.streaks[0].to[0] - d.streaks[0].from[0], 6.0);
    EXPECT_EQ(weather.offsetX[0], -500.0f);
    EXPECT_EQ(weather.offsetY[0], 55.424f);
    EXPECT_EQ(weather.offsetZ[0], -500.0f);
}

TEST_F(WeatherTest, FadeOutIntensityFallsOverItsTenSeconds) {
    const struct {
        std::uint32_t elapsed;
        std::int32_t intensity;
    } cases[] = {
        {0, 200},
        {2500, 150},   // a quarter gone
        {7501, 49},    // 49.98 truncated
        {10000, 0},    // the end, not yet run out
    };
    // Intensity starts at 200 and falls linearly over the 10000 ms. For example, 7501 ms gives 200
    // x 2499 / 10000 = 49.98, truncated to 49, and the streak count always equals the intensity.
    for (const auto& c : cases) {
        weather.state = 4;
        weather.stateStart = 1000;
        weather.stateDuration = 10000;
        time = 1000 + c.elapsed;
        const auto d = weather.run(2, camera, target, 0);
        EXPECT_EQ(weather.intensity, c.intensity) << c.elapsed;
        EXPECT_EQ(d.streaks.size(), static_cast<std::size_t>(c.intensity)) << c.elapsed;
        EXPECT_EQ(weather.state, 4) << c.elapsed;
    }
    EXPECT_EQ(zones, std::vector<int>{});
}

TEST_F(WeatherTest, SnowDriftsSidewaysAndDownAndWrapsInItsBox) {
    const struct {
        std::uint8_t flags;
        bool fine;
        float side;
        double drift;
        double width;
    } cases[] = {
        {4, false, 400.0f, 20.0, 8.0},
        {0, true, 300.0f, 30.0, 15.0},
    };
    // Flags 4 give the coarse box of 400 with a drift of 20 and flakes 8 wide. Flags 0 give fine
    // flakes in a box of 300, with a drift of 30 and flakes 15 wide.
    for (const auto& c : cases) {
        const float half = c.side / 2.0f;
        weather.offsetX.fill(0.0f);
        weather.offsetY.fill(0.0f);
        weather.offsetZ.fill(0.0f);
        weather.offsetX[1] = -half + 1.0f;  // drifts past the left side
        weather.offsetY[1] = half - 1.0f;   // falls past the bottom
        weather.offsetZ[1] = half + 1.0f;   // outside: back to the far side
        Weather::Drawing d;
        weather.moveSnow(c.flags, camera, target, d);
        EXPECT_EQ(d.fineFlakes, c.fine);
        ASSERT_EQ(d.flakes.size(), Weather::kParticles);
        // The box centre lies a third of its side ahead of the camera (+z); points come
        // from the offsets before the move.
        EXPECT_DOUBLE_EQ(d.flakes[0].from[0], 0.0);
        EXPECT_NEAR(d.flakes[0].from[2], c.side / 3.0, 1e-3);
        EXPECT_DOUBLE_EQ(d.flakes[0].to[0] - d.flakes[0].from[0], c.width);
        EXPECT_DOUBLE_EQ(d.flakes[1].from[0], -half + 1.0);
        // Sideways by 0.866 of the drift, down (y grows) by 0.3 of it.
        EXPECT_NEAR(weather.offsetX[0], -0.866 * c.drift, 1e-4);
        EXPECT_NEAR(weather.offsetY[0], 0.3 * c.drift, 1e-4);
        EXPECT_EQ(weather.offsetZ[0], 0.0f);
        EXPECT_EQ(weather.offsetX[1], half);
        EXPECT_EQ(weather.offsetY[1], -half);
        EXPECT_EQ(weather.offsetZ[1], -half);
    }
}

TEST_F(WeatherTest, ShelterKeepsRestartingTheIdleWait) {
    weather.state = 0;
    weather.stateStart = 0;
    weather.stateDuration = 1000;
    sheltered = true;
    // While sheltered, each expired idle wait restarts at the current clock without a zone event.
    for (std::uint32_t t : {2000u, 4000u}) {
        time = t;
        weather.run(2, camera, target, 0);
        EXPECT_EQ(weather.state, 0) << t;
        EXPECT_EQ(weather.stateStart, static_cast<std::int32_t>(t)) << t;
    }
    EXPECT_TRUE(zones.empty());
    sheltered = false;
    time = 5000;  // exactly the wait after the last restart: not yet run out
    weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 0);
    // At 5001 the wait restarted at 4000 has run out, so fade-in starts and zone 23 is reported.
    time = 5001;
    weather.run(2, camera, target, 0);
    EXPECT_EQ(weather.state, 1);
    EXPECT_EQ(zones, (std::vector<int>{23}));
}

}  // namespace
}  // namespace velmora::game
