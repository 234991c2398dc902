// The fight on the yard's west side, played as input only: the fight zone starts a fight
// against the boss and the flyer, each run by the routine of its class: the boss opens with
// its volley, the flyer hovers and runs its behaviour sequence, both fire at the player.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "game/characters/perso.h"
#include "game/combat/shooter.h"
#include "tests/integration/game_route.h"
#include "tests/support/synthetic_terminals.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using game::Shooter;

struct BossRun {
    PlayedSession g;
    bool started = false;
    std::int32_t boss = -1;
    std::int32_t flyer = -1;

    BossRun() {
        if (!route::startInYard(g)) return;
        boss = route::slotOf(g.s(), syn::kBossId);
        flyer = route::slotOf(g.s(), syn::kFlyerId);
        const auto& zone = syn::kBossFightZonePoint;
        if (!g.walkTo(zone.x, zone.z - 100.0f, 15.0f, 600)) return;
        g.walkTo(zone.x, zone.z, 5.0f, 200);
        started = g.s().shooter.active;
    }
    game::CombatSlot& slot(std::int32_t i) { return g.s().shooter.slots[static_cast<std::size_t>(i)]; }
};

bool shotInFlight(Shooter& shooter, std::int32_t owner) {
    for (const game::Projectile& p : shooter.projectiles) {
        if (p.active != 0 && p.owner == owner) return true;
    }
    return false;
}

TEST(BossFight, TheZoneStartsAFightWhereEachEnemyRunsTheRoutineOfItsClass) {
    BossRun r;
    game::GameSession& s = r.g.s();
    ASSERT_GE(r.boss, 0);
    ASSERT_GE(r.flyer, 0);
    ASSERT_TRUE(r.started) << "the fight zone started the fight; the player at " << r.g.player()->position[0] << ", "
                           << r.g.player()->position[2];
    EXPECT_EQ(r.slot(r.boss).routine, game::CombatSlot::kRoutineClass13);
    EXPECT_EQ(r.slot(r.flyer).routine, game::CombatSlot::kRoutineClass10);
    EXPECT_EQ(r.slot(r.flyer).layer, 1) << "the flyer keeps to the map's second layer";
    EXPECT_EQ(r.slot(r.boss).layer, 1);
    EXPECT_EQ(r.slot(r.boss).state, 29) << "the boss opens with its volley";
    EXPECT_TRUE(s.shooter.weakPointsArmed);
    EXPECT_NE(s.shooter.weakPoints[0].tree, nullptr) << "the weak points were found in the yard";

    std::set<std::int32_t> flyerStates;
    bool bossFired = false;
    bool flyerFired = false;
    const int healthBefore = r.slot(s.persos.playerSlot).health;
    for (int i = 0; i < 600 && s.shooter.active; ++i) {
        r.g.step(0);
        flyerStates.insert(r.slot(r.flyer).state);
        bossFired = bossFired || shotInFlight(s.shooter, r.boss);
        flyerFired = flyerFired || shotInFlight(s.shooter, r.flyer);
    }
    EXPECT_TRUE(bossFired) << "the boss's volley fires";
    EXPECT_TRUE(flyerFired) << "the flyer shoots";
    EXPECT_EQ(r.slot(r.boss).state, 29) << "with its weak points armed the boss keeps to its volley";
    EXPECT_LT(r.slot(r.flyer).groundY, -100.0f) << "the flyer hovers far above the floor";
    EXPECT_GE(flyerStates.size(), 2u) << "the flyer's behaviour sequence moves on";
    for (const std::int32_t state : flyerStates) {
        EXPECT_TRUE(state >= 16 && state <= 27) << state;
    }
    EXPECT_LT(r.slot(s.persos.playerSlot).health, healthBefore) << "their shots hurt the player";
    EXPECT_TRUE(s.shooter.errors.empty()) << s.shooter.errors.front();
}

int variable(game::GameSession& s, int index) { return s.world.state.getScenarioVariable(index).value(); }

// The turn, in degrees, that points the player's hand at (x, z).
float aimChange(game::GameSession& s, float x, float z) {
    const game::Perso* p = s.persos.player();
    const auto hand = s.persos.partPosition(s.persos.playerSlot, static_cast<std::int32_t>(game::kHandPart));
    float wanted = std::atan2(x - hand[0], hand[2] - z) * 57.29578f;
    if (wanted < 0.0f) wanted += 360.0f;
    return std::fmod(wanted - p->heading + 540.0f, 360.0f) - 180.0f;
}

float wrapDegrees(float a) { return std::fmod(a + 540.0f, 360.0f) - 180.0f; }

// Turned toward (x, z) by the mouse and firing, until `done` or `limit` steps. As a player
// watches the bolts: a bolt leaves the weapon's muzzle along the player's heading, so the
// aim is taken from the hand until a bolt shows where the muzzle is, from the muzzle after
// that; the fire key is held while the aim is within half a degree.
template <typename Done>
bool fireAt(PlayedSession& g, const std::function<std::array<float, 2>()>& at, Done done, int limit) {
    game::GameSession& s = g.s();
    std::optional<std::array<float, 2>> muzzle;  // from the player's position
    for (int i = 0; i < limit && s.shooter.active; ++i) {
        if (done()) return true;
        const game::Perso* p = g.player();
        for (const game::Projectile& shot : s.shooter.projectiles) {
            if (shot.active != 0 && shot.owner == s.persos.playerSlot && shot.travelled == 0.0f) {
                // Kept in the player's own frame, so that it turns with the player.
                const float dx = shot.position[0] - p->position[0];
                const float dz = shot.position[2] - p->position[2];
                const float h = p->heading * 0.017453292f;
                muzzle = std::array<float, 2>{dx * std::cos(h) + dz * std::sin(h), -dx * std::sin(h) + dz * std::cos(h)};
            }
        }
        const std::array<float, 2> point = at();
        float change = aimChange(s, point[0], point[1]);
        if (muzzle) {
            const float h = p->heading * 0.017453292f;
            const float mx = (*muzzle)[0] * std::cos(h) - (*muzzle)[1] * std::sin(h);
            const float mz = (*muzzle)[0] * std::sin(h) + (*muzzle)[1] * std::cos(h);
            const float wanted = std::atan2(point[0] - p->position[0] - mx, p->position[2] + mz - point[1]) * 57.29578f;
            change = wrapDegrees(wanted - p->heading);
        }
        g.step(std::fabs(change) <= 0.5f ? syn::kFireInput : 0u, route::mouseFor(s, change), 0);
    }
    return done();
}

// The fight's weapon is the one whose shots either enemy takes: aimed at the flyer, whose
// head hangs down to the height of the player's shots, it brings the flyer down, and with
// one of the two enemies down the fight goes on, the flyer's death marked.
TEST(BossFight, TheFightsWeaponBringsTheFlyerDownAndTheFightGoesOnWhileTheBossStands) {
    BossRun r;
    game::GameSession& s = r.g.s();
    ASSERT_TRUE(r.started);
    const std::int32_t player = s.persos.playerSlot;
    ASSERT_NE(r.slot(player).weapon, nullptr);
    EXPECT_EQ(r.slot(player).weapon->damage, 6) << "the fight's weapon makes the shots either enemy takes";
    EXPECT_EQ(variable(s, syn::kBossFightVar), 1);
    const auto at = [&](std::int32_t slot) {
        const auto& p = s.persos.persos[static_cast<std::size_t>(slot)].position;
        return std::array<float, 2>{p[0], p[2]};
    };
    EXPECT_TRUE(fireAt(r.g, [&] { return at(r.flyer); }, [&] { return r.slot(r.flyer).health < 1; }, 1500))
        << "the flyer brought down; its health " << r.slot(r.flyer).health;
    for (int i = 0; i < 30; ++i) r.g.step(0);
    EXPECT_TRUE(s.shooter.active) << "one enemy down does not end the fight";
    EXPECT_EQ(variable(s, syn::kBossDeathsVar), 2) << "the flyer's death is marked, the boss's not";
    EXPECT_EQ(variable(s, syn::kFightOverVar), 0);
    EXPECT_GE(r.slot(r.boss).health, syn::kBossHealth) << "the boss takes no hit while its weak points stand";
    EXPECT_GE(r.slot(player).health, 1);
}

// Walks toward (x, z) in the fight as a player would: the mouse turns the player, the walk
// key walks it the way it faces (a shot's way, (sin h, 0, -cos h)). True once within
// `radius` inches.
bool walkInFight(PlayedSession& g, float x, float z, float radius, int limit) {
    game::GameSession& s = g.s();
    for (int i = 0; i < limit && s.shooter.active; ++i) {
        const game::Perso* p = g.player();
        const float dx = x - p->position[0];
        const float dz = z - p->position[2];
        if (std::hypot(dx, dz) < radius) return true;
        const float change = wrapDegrees(std::atan2(dx, -dz) * 57.29578f - p->heading);
        g.step(std::fabs(change) < 10.0f ? syn::kForwardInput : 0u, route::mouseFor(s, change), 0);
    }
    return false;
}

// Behind the boss, off the fight's map: from the zone south off the map (east of the save
// point), round its east edge and north of the boss, as the played run goes.
constexpr std::array<std::array<float, 2>, 3> kWayBehindTheBoss = {{{-650.0f, 1060.0f},
                                                                     {-380.0f, 1060.0f},
                                                                     {-380.0f, 1700.0f}}};
constexpr std::array<float, 2> kBehindTheBoss = {syn::kBossPoint.x, 1700.0f};

// The whole fight won by a player who aims and fires: the flyer brought down from the zone,
// then, from behind the boss, its weak points shot away one by one and its back until it
// falls. The boss turns only toward where the map last had the player, so from off the map
// behind it its back stays to the player. Both deaths end the fight "won", and the yard's
// camera follows the player again.
TEST(BossFight, APlayerWhoAimsAndFiresWinsTheFight) {
    BossRun r;
    game::GameSession& s = r.g.s();
    ASSERT_TRUE(r.started);
    const std::int32_t player = s.persos.playerSlot;
    const auto at = [&](std::int32_t slot) {
        const auto& p = s.persos.persos[static_cast<std::size_t>(slot)].position;
        return std::array<float, 2>{p[0], p[2]};
    };
    const auto money = [&] { return s.tagCharacters.getCharacterStat(player, syn::kMoneyStat, 0).value(); };
    const int moneyBefore = money();
    ASSERT_TRUE(fireAt(r.g, [&] { return at(r.flyer); }, [&] { return r.slot(r.flyer).health < 1; }, 1500))
        << "the flyer brought down; its health " << r.slot(r.flyer).health;
    r.g.steps(5);
    EXPECT_EQ(money(), moneyBefore + syn::kFlyerBounty) << "its bounty paid once, while its death event comes every step";

    for (const auto& w : kWayBehindTheBoss) ASSERT_TRUE(walkInFight(r.g, w[0], w[1], 20.0f, 600)) << w[0] << ", " << w[1];
    ASSERT_TRUE(walkInFight(r.g, kBehindTheBoss[0], kBehindTheBoss[1], 10.0f, 300));
    EXPECT_EQ(r.slot(player).layer, -1) << "off the fight's map";
    EXPECT_EQ(r.slot(r.boss).state, 29) << "the boss keeps to its volley while its weak points stand";

    for (std::size_t i = 0; i < syn::kWeakPointX.size(); ++i) {
        const std::array<float, 2> point = {syn::kWeakPointX[i], syn::kBossPoint.z};
        ASSERT_TRUE(fireAt(r.g, [&] { return point; }, [&] { return s.shooter.weakPoints[i].tree == nullptr; }, 300))
            << "weak point " << i + 1 << " shot away";
        EXPECT_EQ(r.slot(r.boss).health, syn::kBossHealth) << "the boss takes no hit while weak points stand";
    }
    r.g.steps(2);
    EXPECT_EQ(variable(s, syn::kWeakPointVar), 6) << "each weak point's event";
    EXPECT_FALSE(s.shooter.weakPointsArmed);

    // Its back, until it falls: aimed at the back plate, which the boss carries behind it
    // (away from its facing, (sin h, 0, -cos h)).
    const auto back = [&] {
        const game::Perso& boss = s.persos.persos[static_cast<std::size_t>(r.boss)];
        const float h = boss.heading * 0.017453292f;
        return std::array<float, 2>{boss.position[0] - syn::kBackPlateBehind * std::sin(h),
                                    boss.position[2] + syn::kBackPlateBehind * std::cos(h)};
    };
    EXPECT_TRUE(fireAt(r.g, back, [&] { return r.slot(r.boss).health < 1; }, 2000)) << "the boss's health " << r.slot(r.boss).health << ", the player's " << r.slot(player).health;
    for (int i = 0; i < 60 && s.shooter.active; ++i) r.g.step(0);
    EXPECT_FALSE(s.shooter.active) << "the fight ends";
    EXPECT_EQ(variable(s, syn::kBossDeathsVar), 3) << "both deaths marked";
    EXPECT_EQ(variable(s, syn::kBossFightVar), 0);
    EXPECT_EQ(variable(s, syn::kFightOverVar), 1) << "won";
    EXPECT_GE(r.slot(player).health, 1);
    EXPECT_EQ(r.g.player()->mode, 1);
    r.g.steps(20);
    EXPECT_TRUE(route::cameraFollowsPlayer(r.g)) << "the camera is back behind the player";
    EXPECT_TRUE(s.shooter.errors.empty()) << s.shooter.errors.front();
}

}  // namespace
}  // namespace velmora::integration
