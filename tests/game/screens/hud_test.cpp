#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/game_random.h"
#include "game/screens/hud.h"

namespace velmora::game {
namespace {

// A session stand-in: a settable clock and statistics, every view it is handed recorded.
struct FakeHost : Hud::Host {
    Hud::Screen out;
    int clock = 1000;
    bool player = true;
    int statValue = 0;
    std::vector<Hud::GaugeView> gauges;
    std::vector<Hud::SwimTimerView> timers;
    std::vector<Hud::PanelsView> panels;
    std::vector<Hud::ParticleView> particles;

    FakeHost(int width = 640, int height = 480) {
        out.width = static_cast<std::uint16_t>(width);
        out.height = static_cast<std::uint16_t>(height);
        out.right = width;
        out.bottom = height;
    }
    Hud::Screen screen() override { return out; }
    int elapsedTime() override { return clock; }
    int stat(int, int statistic) override { return statValue + statistic; }
    bool hasPlayer() override { return player; }
    void drawGauge(const Hud::GaugeView& v) override { gauges.push_back(v); }
    void drawSwimTimer(const Hud::SwimTimerView& v) override { timers.push_back(v); }
    void drawPanels(const Hud::PanelsView& v) override { panels.push_back(v); }
    void drawParticle(const Hud::ParticleView& v) override { particles.push_back(v); }
    void forget() { gauges.clear(), timers.clear(), panels.clear(), particles.clear(); }
};

TEST(Hud, ActiveGaugeEasesToTheTargetThenHolds) {
    FakeHost host;
    Hud hud;
    hud.host = &host;
    hud.onStatChange(1, 200, 0);  // kind 1: a gauge from 0 to full, bar type 0
    EXPECT_EQ(hud.changeTime, 1000);
    EXPECT_EQ(hud.gaugesTime, 1000);
    host.forget();

    std::vector<int> percents;
    for (int t = 1000; t < 3500; t += 100) {
        host.clock = t;
        hud.updateActiveGauge();
        ASSERT_EQ(host.gauges.size(), percents.size() + 1) << t;
        percents.push_back(host.gauges.back().percent);
    }
    EXPECT_LE(percents.front(), 12);  // the first step already leaves 0
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1]);
    EXPECT_LT(percents[20], 100);  // 2000 ms: still on the way
    for (int t : {3500, 3999}) {
        host.clock = t;
        hud.updateActiveGauge();
        EXPECT_EQ(host.gauges.back().percent, 100) << t;
    }
    EXPECT_TRUE(host.panels.empty());  // type 0 bars never show the panels

    const std::size_t drawn = host.gauges.size();
    host.clock = 4000;  // 3000 ms after the change: the gauge goes away
    hud.updateActiveGauge();
    EXPECT_EQ(hud.changeTime, 0);
    host.clock = 4100;
    hud.updateActiveGauge();
    EXPECT_EQ(host.gauges.size(), drawn);
}

TEST(Hud, OtherStatChangesShowThePanelsForFourSeconds) {
    FakeHost host;
    host.statValue = 41 * 3 - 19;  // statistic 19 reads 123, mood 3
    Hud hud;
    hud.host = &host;
    hud.onStatChange(4, 0, 0);
    EXPECT_EQ(hud.barType, 2);
    EXPECT_EQ(hud.panelValues, (std::array<std::int32_t, 6>{104 + 16, 3, 104 + 17, 104 + 3, 104 + 18, 104 + 2}));

    // Gauge 0 of a duel is a type-2 bar: the panels come with it until 4000 ms after the
    // gauges were initialised.
    for (int t : {1000, 4999, 5000}) {
        host.forget();
        host.clock = t;
        hud.drawCharacterGauges(0, 1);
        ASSERT_EQ(host.gauges.size(), 2u) << t;
        EXPECT_EQ(host.panels.size(), t < 5000 ? 1u : 0u) << t;
    }
    hud.drawBar(1, 2, 0, 2);
    EXPECT_TRUE(host.panels.empty());

    // Without a player the panel values keep their last contents.
    host.player = false;
    host.statValue = 0;
    hud.initializeGauges();
    EXPECT_EQ(hud.panelValues[1], 3);
}

TEST(Hud, BarsClampTheirValueAndOnlyTwoGaugesExist) {
    FakeHost host;
    Hud hud;
    hud.host = &host;
    hud.phasePeriod = 3;  // a strip one column wide: nothing to animate
    struct Case {
        int value, maximum, percent;
    } cases[] = {{250, 200, 100}, {-5, 200, 0}, {100, 200, 50}, {std::numeric_limits<int>::max(), 3, 100},
                 {7, std::numeric_limits<int>::max(), 0}};
    for (const Case& c : cases) {
        host.forget();
        hud.drawBar(c.value, c.maximum, 0, 0);
        ASSERT_EQ(host.gauges.size(), 1u);
        EXPECT_EQ(host.gauges[0].percent, c.percent) << c.value << "/" << c.maximum;
        EXPECT_EQ(host.gauges[0].phase, 0);
    }
    EXPECT_EQ(Hud::outputLevel(host.out, 0), 458);  // the empty gauge at 480 lines

    host.forget();
    hud.drawBar(10, 0, 0, 0);    // no maximum: nothing
    hud.drawBar(10, 20, 7, 0);   // a gauge number from a script that names no gauge
    hud.drawBar(10, 20, -1, 2);  // panels may show, the gauge not
    EXPECT_TRUE(host.gauges.empty());
    EXPECT_TRUE(host.particles.empty());

    hud.drawBar(10, 20, 0, 1);  // type 1 is the swim timer alone
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0].percent, 50);

    hud.phasePeriod = 8;
    hud.frameCounter = std::numeric_limits<std::int32_t>::max();  // wraps, the phase stays in range
    hud.drawBar(1, 2, 0, 0);
    EXPECT_GE(host.gauges.back().phase, 0);
    EXPECT_LT(host.gauges.back().phase, 5);
}

TEST(Hud, MinimapBoundsAndShootingTexts) {
    Hud hud;
    hud.minimapValue = 100;
    EXPECT_EQ(hud.computeBarBounds(), (std::pair<std::uint16_t, std::uint16_t>{434, 20}));
    hud.minimapValue = -3;
    EXPECT_EQ(hud.computeBarBounds(), (std::pair<std::uint16_t, std::uint16_t>{0, 454}));
    EXPECT_EQ(hud.minimapValue, 0);

    EXPECT_EQ(Hud::ringsCounterText(42), "{C}42");
    EXPECT_EQ(Hud::recordCounterText(-1), "");
    EXPECT_EQ(Hud::recordCounterText(7), "7");
    const std::string prefix = "{C}{M}{I255255255}";
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Hud::mecaCoordinateText(false, 5.5f, 12.0f), prefix + "1205");
    EXPECT_EQ(Hud::mecaCoordinateText(true, -1234.0f, 100.0f), prefix + "-23400");
    EXPECT_EQ(Hud::mecaCoordinateText(true, std::nanf(""), 1.0f), prefix + "0");
    EXPECT_EQ(Hud::mecaCoordinateText(true, inf, 1.0f), prefix + "0");
    EXPECT_EQ(Hud::mecaCoordinateText(true, 1.0e19f, 1.0f), prefix + "0");
}

TEST(Hud, ParticlesLiveFiftyTwoSteps) {
    FakeHost host;
    Hud hud;
    hud.host = &host;
    hud.randomHook = [](unsigned) { return 0; };  // no drift: particles rise by 0, jitter -1
    hud.initializeGauges();
    for (int step = 0; step < 53; ++step) hud.drawBar(100, 200, 0, 0);
    // 35 particles drawn 52 times each, then all reborn on the 53rd step.
    ASSERT_EQ(host.particles.size(), 35u * 52u);
    EXPECT_EQ(host.particles.front().colour, 0x2418AD8Cu);
    EXPECT_EQ(host.particles.back().colour, 0xF018AD8Cu);
    EXPECT_EQ(host.particles.front().x, 23);
    EXPECT_EQ(host.particles.front().y, 22);
    EXPECT_EQ(hud.particles[0][0].age, 0x20000000u);
    EXPECT_EQ(hud.particles[0][0].y, Hud::virtualLevel(50));

    host.forget();
    hud.drawBar(0, 200, 1, 0);  // the empty gauge moves no particle
    EXPECT_TRUE(host.particles.empty());
}

// A replay made in one window must make the same draws in another: the particles are
// decided on the 640 x 480 screen and only their drawing is scaled.
TEST(Hud, ParticlesDrawTheSameAtEveryOutputSize) {
    struct Run {
        FakeHost host;
        GameRandom random;
        Hud hud;
        std::vector<unsigned> sites;
        explicit Run(int w, int h) : host(w, h) {
            random.srand(1234);
            random.override = [this](unsigned site) -> std::optional<int> {
                sites.push_back(site);
                return std::nullopt;
            };
            hud.random = &random;
            hud.host = &host;
        }
        void play() {
            hud.initializeGauges();
            // Full, half and empty gauges on both sides: births, drift, rebirths at the
            // edges, and steps that move nothing.
            for (int step = 0; step < 120; ++step) {
                hud.drawBar((step * 37) % 260 - 30, 200, step % 2, step % 3 == 0 ? 2 : 0);
            }
        }
    };
    Run small(640, 480), large(1280, 960), odd(1000, 700);
    small.play();
    large.play();
    odd.play();

    ASSERT_GT(small.sites.size(), 2000u);
    EXPECT_EQ(large.sites, small.sites);
    EXPECT_EQ(odd.sites, small.sites);
    EXPECT_EQ(large.random.state, small.random.state);
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < Hud::kParticleCount; ++i) {
            const auto& a = small.hud.particles[g][i];
            const auto& b = odd.hud.particles[g][i];
            EXPECT_EQ(std::tie(a.x, a.y, a.age), std::tie(b.x, b.y, b.age)) << g << " " << i;
        }
    }
    ASSERT_EQ(large.host.particles.size(), small.host.particles.size());
    ASSERT_EQ(odd.host.particles.size(), small.host.particles.size());
    for (std::size_t i = 0; i < small.host.particles.size(); ++i) {
        const auto& a = small.host.particles[i];
        const auto& b = large.host.particles[i];
        EXPECT_EQ(b.x, 2 * a.x) << i;
        EXPECT_EQ(b.y, 2 * a.y) << i;
        EXPECT_EQ(b.colour, a.colour) << i;
    }
    for (std::size_t i = 0; i < small.host.gauges.size(); ++i) {
        EXPECT_NEAR(large.host.gauges[i].levelY, 2 * small.host.gauges[i].levelY, 1) << i;
    }
}

}  // namespace
}  // namespace velmora::game
