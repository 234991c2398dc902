#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/rotation.h"
#include "game/combat/shooter.h"
#include "game/combat/shot_effects.h"
#include "game/session/game_session.h"
#include "tests/game/combat/shooter_fixture.h"
#include "tests/game/session/session_fixture.h"

namespace {

using namespace velmora;

// Counts the effects a step starts; the effect system itself is measured elsewhere.
struct CountingEffects : game::ShotEffects {
    std::size_t calls = 0;
    bool spawnById(std::int32_t, const Vec3&, const std::array<float, 9>*, std::uint32_t) override { return ++calls != 0; }
    bool spawnByDescriptor(const formats::EffectDescriptor*, const Vec3&, const std::array<float, 9>*,
                           std::uint32_t) override {
        return ++calls != 0;
    }
    bool emitTrail(const formats::EffectDescriptor*, const Vec3&, const std::array<float, 9>*) override {
        return ++calls != 0;
    }
    bool triggerImpact(const formats::EffectDescriptor*, const Vec3&, const std::array<float, 9>*) override {
        return ++calls != 0;
    }
};

// Every record in flight with a trail, tested against a scene hook that never hits and a
// collision table of characters that none of them reach: one step of a full fight.
void BM_ProjectilesStep256(benchmark::State& state) {
    game::testing::ShooterFixture fixture;
    game::Shooter& shooter = fixture.shooter;
    CountingEffects effects;
    game::CollisionEntries& bodies = fixture.bodies;
    for (std::int32_t slot = 0; slot < 20; ++slot) bodies.addStatic(slot + 1, {0.0f, 0.0f, 0.0f});
    formats::EffectDescriptor descriptor;
    descriptor.key = 0x746C6F62;
    shooter.effects = &effects;
    shooter.segmentBlocked = [](const std::array<float, 3>&, const std::array<float, 3>&) { return false; };
    const auto launchAll = [&] {
        for (std::size_t i = 0; i < shooter.projectiles.size(); ++i) {
            game::Projectile& p = shooter.projectiles[i];
            p.active = 1;
            p.owner = static_cast<std::int32_t>(i % 20);
            p.speed = 1.0f;
            p.descriptor = &descriptor;
            p.position = {static_cast<float>(i), 50.0f, 0.0f};
            shooter.launchProjectile(p, game::kIdentity3, {-1.0f, 0.0f, 0.0f});
        }
    };
    launchAll();
    std::size_t steps = 0;
    for (auto _ : state) {
        shooter.updateProjectiles();
        // Records fly out of range after about 1968 steps; relaunch them well before.
        if (++steps % 1000 == 0) {
            state.PauseTiming();
            launchAll();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(effects.calls);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_ProjectilesStep256);

}  // namespace

namespace {

// One fight step with all 100 character slots in the fight and every projectile record in
// flight: the per-character fight step (enemy dispatch and body placement) and the flight.
void BM_ShooterStep100Slots256Projectiles(benchmark::State& state) {
    game::testing::ShooterFixture fixture;
    game::Shooter& shooter = fixture.shooter;
    CountingEffects effects;
    shooter.effects = &effects;
    fixture.rig.area(0, game::testfix::TagCharactersRig::kArea);
    for (std::int32_t slot = 0; slot < game::Shooter::kSlotCount; ++slot) {
        game::Perso& perso = fixture.rig.character(slot, static_cast<std::int16_t>(100 + slot));
        perso.mode = game::Shooter::kModeShooting;
        shooter.slots[static_cast<std::size_t>(slot)].flags = game::CombatSlot::kSetUp;
        fixture.bodies.addStatic(slot + 1, {static_cast<float>(slot) * 50.0f, 0.0f, 0.0f});
    }
    formats::EffectDescriptor descriptor;
    descriptor.key = 0x746C6F62;
    shooter.segmentBlocked = [](const std::array<float, 3>&, const std::array<float, 3>&) { return false; };
    const auto launchAll = [&] {
        for (std::size_t i = 0; i < shooter.projectiles.size(); ++i) {
            game::Projectile& p = shooter.projectiles[i];
            p.active = 1;
            p.owner = static_cast<std::int32_t>(i % 100);
            p.speed = 1.0f;
            p.descriptor = &descriptor;
            p.position = {static_cast<float>(i), 500.0f, 0.0f};
            shooter.launchProjectile(p, game::kIdentity3, {-1.0f, 0.0f, 0.0f});
        }
    };
    launchAll();
    std::size_t steps = 0;
    for (auto _ : state) {
        for (game::Perso& perso : fixture.rig.persos.persos) shooter.updatePlayer(perso);
        shooter.updateProjectiles();
        if (++steps % 1000 == 0) {
            state.PauseTiming();
            launchAll();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(effects.calls);
}
BENCHMARK(BM_ShooterStep100Slots256Projectiles);

}  // namespace

namespace {

// The player's target scan: the attack ray from its chest, then every character slot tried
// as a target, with twenty characters standing in the loaded hall around the player.
void BM_PlayerTargetScan(benchmark::State& state) {
    testfix::SyntheticSession synthetic;
    game::GameSession& session = *synthetic.session;
    const std::int32_t guide = synthetic.loadStartArea();
    if (guide < 0) {
        state.SkipWithError("no start area");
        return;
    }
    session.persos.playerSlot = guide;
    game::Shooter& shooter = session.shooter;
    shooter.active = true;
    game::Perso& player = session.persos.persos[static_cast<std::size_t>(guide)];
    for (std::int32_t i = 0; i < 20; ++i) {
        const std::int32_t slot = 10 + i;
        if (!session.persos.load(slot, "MIRA.3DO", -1) || !session.persos.attach(slot)) {
            state.SkipWithError("no target model");
            return;
        }
        const float spread = static_cast<float>(i - 10) * 40.0f;
        session.persos.setPosition(slot, {player.position[0] + spread, player.position[1], player.position[2] - 600.0f},
                                   0.0f);
        shooter.slots[static_cast<std::size_t>(slot)].health = 10;
    }
    std::int32_t found = -1;
    for (auto _ : state) {
        game::Shooter::AttackRay ray;
        shooter.calculateAttackRay(guide, player, ray);
        for (std::int32_t slot = 0; slot < game::Shooter::kSlotCount; ++slot) {
            if (shooter.raycastToTarget(player, session.persos.persos[static_cast<std::size_t>(slot)], ray)) found = slot;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlayerTargetScan);

}  // namespace
