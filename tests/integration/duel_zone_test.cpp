// The duel as a player meets it: walking onto the sparring partner's mark in the hall starts
// the fight, the partner strikes back, and the bout ends either way: won by a player who
// keeps striking, lost by one who stands still. Driven by input words only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>

#include "game/characters/perso_system.h"
#include "tests/integration/game_route.h"
#include "tests/integration/played_session.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

int variable(game::GameSession& s, int index) { return s.world.state.getScenarioVariable(index).value(); }

// The input word a key (by its DirectInput code) makes in the duel: the duel reads the keys
// through the fourth control configuration, as the game view maps them.
std::uint32_t duelWordOfKey(const game::GameSession& s, std::int32_t dik) {
    constexpr std::size_t kActions = 14, kDuelConfiguration = 3;
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < kActions; ++i) {
        if (s.settings.keyboardBindings[i + kActions * kDuelConfiguration] == dik) word |= 1u << i;
    }
    return word;
}

// A new game walked onto the partner's mark: true once the duel runs.
struct DuelByPlay {
    PlayedSession g;
    bool started = false;

    explicit DuelByPlay(std::function<float(std::size_t)> stepTime = {}) {
        g.stepTime = std::move(stepTime);
        // The game's clock runs as the game view runs it: the partner's tactics last a time.
        g.stepMs = 33;
        g.s().start();
        route::settle(g);
        // Along the hall's south side, short of the step in front of the start, to the mark.
        if (!g.walkTo(syn::kSparringPoint.x - 150.0f, syn::kSparringPoint.z, 20.0f, 600)) return;
        g.walkTo(syn::kSparringPoint.x, syn::kSparringPoint.z, 5.0f, 300);
        started = g.s().duel.opponent != -1;
    }
    game::Duel& duel() { return g.s().duel; }

    // Plays until the duel is over (the replay done and the fight torn down), pressing the
    // strike key for 12 steps of every 16 when `strike` is set. Returns who fell first.
    const game::Duel::Fighter* fight(bool strike, int limit) {
        const game::Duel::Fighter* loser = nullptr;
        for (int i = 0; i < limit && duel().opponent != -1; ++i) {
            g.step(strike && i % 16 < 12 ? syn::kStrikeInput : 0u);
            if (loser == nullptr && duel().finisherRunning != 0) loser = duel().finisherLoser;
        }
        g.steps(3);
        return loser;
    }
};

TEST(DuelByPlay, ThePartnersMarkStartsTheDuelFaceToFace) {
    DuelByPlay d;
    game::GameSession& s = d.g.s();
    ASSERT_TRUE(d.started) << "the mark did not start the duel";
    ASSERT_NE(d.g.player(), nullptr);
    EXPECT_EQ(d.g.player()->mode, 2);
    const game::Perso& partner = s.persos.persos[static_cast<std::size_t>(d.duel().opponent)];
    EXPECT_EQ(partner.mode, 2);
    // The player stands where the zone's address puts it, the partner on his mark.
    EXPECT_NEAR(d.g.player()->position[0], syn::kDuelStandPoint.x, 2.0f);
    EXPECT_NEAR(d.g.player()->position[2], syn::kDuelStandPoint.z, 2.0f);
    EXPECT_NEAR(partner.position[0], syn::kSparringPoint.x, 3.0f);
    EXPECT_NEAR(partner.position[2], syn::kSparringPoint.z, 3.0f);
    const float apart = std::hypot(partner.position[0] - d.g.player()->position[0],
                                   partner.position[2] - d.g.player()->position[2]);
    EXPECT_NEAR(apart, syn::kDuelDistance, 2.0f);
    // The bout starts with the player's health set by the mark.
    EXPECT_EQ(d.duel().duelFighters[0].health, syn::kDuelPlayerHealth);
    EXPECT_EQ(d.duel().duelFighters[1].health, syn::kSparringHealth);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// A player at the keyboard can strike at all: some key of the duel's bindings makes the
// strike's input word, and nothing else with it.
TEST(DuelByPlay, AKeyOfTheDuelsBindingsStrikes) {
    DuelByPlay d;
    ASSERT_TRUE(d.started);
    EXPECT_EQ(d.g.s().characterHost.inputConfig, 3);
    constexpr std::int32_t kDikQ = 16;
    EXPECT_EQ(duelWordOfKey(d.g.s(), kDikQ), syn::kStrikeInput);
    constexpr std::int32_t kDikReturn = 28;
    EXPECT_EQ(duelWordOfKey(d.g.s(), kDikReturn), 0u) << "Return is not a duel key";
}

TEST(DuelByPlay, APlayerWhoKeepsStrikingWins) {
    DuelByPlay d;
    ASSERT_TRUE(d.started);
    const game::Duel::Fighter* loser = d.fight(true, 1500);
    ASSERT_NE(loser, nullptr) << "nobody fell";
    EXPECT_EQ(loser, &d.duel().duelFighters[1]) << "the partner won";
    EXPECT_EQ(d.duel().opponent, -1);
    game::GameSession& s = d.g.s();
    EXPECT_EQ(variable(s, syn::kDuelOverVar), 150);
    ASSERT_NE(d.g.player(), nullptr);
    EXPECT_EQ(d.g.player()->mode, 1);
    EXPECT_TRUE(d.duel().errors.empty()) << *d.duel().errors.begin();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// A window on a busy machine steps the game by uneven times. The fighters' clips play on the
// spot whatever the step times, so the bout stays within reach and is won as at the game's
// own pace.
TEST(DuelByPlay, UnevenStepTimesLeaveTheFightersOnTheirSpots) {
    const struct {
        const char* what;
        std::function<float(std::size_t)> time;
    } cases[] = {
        {"steady 1.33", [](std::size_t) { return 1.33f; }},
        {"alternating 0.6 and 2.2", [](std::size_t n) { return n % 2 == 0 ? 0.6f : 2.2f; }},
        {"steady 0.7", [](std::size_t) { return 0.7f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DuelByPlay d(c.time);
        ASSERT_TRUE(d.started);
        const std::array<float, 3> stand = d.g.player()->position;
        float drift = 0.0f;
        const game::Duel::Fighter* loser = nullptr;
        for (int i = 0; i < 1500 && d.duel().opponent != -1 && loser == nullptr; ++i) {
            d.g.step(i % 16 < 12 ? syn::kStrikeInput : 0u);
            drift = std::max(drift, std::hypot(d.g.player()->position[0] - stand[0],
                                               d.g.player()->position[2] - stand[2]));
            if (d.duel().finisherRunning != 0) loser = d.duel().finisherLoser;
        }
        EXPECT_LT(drift, 0.5f);
        ASSERT_NE(loser, nullptr) << "nobody fell";
        EXPECT_EQ(loser, &d.duel().duelFighters[1]) << "the partner won";
    }
}

// The partner attacks on his own: a player who never strikes takes his blows until he falls.
TEST(DuelByPlay, ThePartnerStrikesAndKnocksOutAPlayerWhoStandsStill) {
    DuelByPlay d;
    ASSERT_TRUE(d.started);
    std::int16_t lowest = d.duel().duelFighters[0].health;
    int blows = 0;
    const game::Duel::Fighter* loser = nullptr;
    for (int i = 0; i < 3000 && d.duel().opponent != -1; ++i) {
        const std::int16_t before = d.duel().duelFighters[0].health;
        d.g.step(0);
        if (d.duel().duelFighters[0].health < before) ++blows;
        lowest = std::min(lowest, d.duel().duelFighters[0].health);
        if (loser == nullptr && d.duel().finisherRunning != 0) loser = d.duel().finisherLoser;
    }
    d.g.steps(3);
    EXPECT_GE(blows, 2);
    ASSERT_NE(loser, nullptr) << "nobody fell";
    EXPECT_EQ(loser, &d.duel().duelFighters[0]);
    EXPECT_LE(lowest, 0);
    EXPECT_EQ(d.duel().opponent, -1);
    // The script goes on after a lost bout too.
    EXPECT_EQ(variable(d.g.s(), syn::kDuelOverVar), 150);
    EXPECT_TRUE(d.g.s().errors().empty()) << d.g.s().errors().front();
}

}  // namespace
}  // namespace velmora::integration
