// The fight on the yard's west side, played as input only: the fight zone starts a fight
// against the boss and the flyer, each run by the routine of its class: the boss opens with
// its volley, the flyer hovers and runs its behaviour sequence, both fire at the player.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "game/characters/perso.h"
#include "game/combat/shooter.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using game::Shooter;

std::int32_t slotOf(game::GameSession& s, std::int16_t id) {
    for (std::size_t i = 0; i < s.slots.characterIds.size(); ++i) {
        if (s.slots.characterIds[i] == id) return static_cast<std::int32_t>(i);
    }
    return -1;
}

struct BossRun {
    PlayedSession g;
    bool started = false;
    std::int32_t boss = -1;
    std::int32_t flyer = -1;

    BossRun() {
        g.s().start();
        route::settle(g);
        if (!route::walkIntoYard(g)) return;
        boss = slotOf(g.s(), syn::kBossId);
        flyer = slotOf(g.s(), syn::kFlyerId);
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

}  // namespace
}  // namespace velmora::integration
