// Fights in the arena on the yard's east side, played as input only: the arena zone starts
// shooting mode with the mech screen, the fire key launches the weapon's bolts at a
// standing target until it falls, and the fight's end gives the map its tiles back; then
// the enemy comes over the map, strikes the player, takes cover when shot, and falls.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/characters/perso.h"
#include "game/combat/shooter.h"
#include "game/combat/shot_effects.h"
#include "game/session/session_digest.h"
#include "tests/integration/build_digests.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using game::Shooter;

int variable(game::GameSession& s, int index) { return s.world.state.getScenarioVariable(index).value(); }

using route::aimChange;

// A new game played into the yard, where the arena's two characters stand.
struct ArenaRun {
    PlayedSession g;
    bool inYard = false;
    std::int32_t target = -1;
    std::int32_t enemy = -1;

    ArenaRun() {
        inYard = route::startInYard(g);
        target = route::slotOf(g.s(), syn::kTargetId);
        enemy = route::slotOf(g.s(), syn::kEnemyId);
    }
    game::GameSession& s() { return g.s(); }
    Shooter& shooter() { return g.s().shooter; }
    game::CombatSlot& slot(std::int32_t i) { return shooter().slots[static_cast<std::size_t>(i)]; }
    game::Perso& perso(std::int32_t i) { return g.s().persos.persos[static_cast<std::size_t>(i)]; }

    // Walks over the waypoints, then into the zone at (x, z): true once the fight has
    // started.
    bool enterZone(float x, float z, std::initializer_list<std::array<float, 2>> waypoints) {
        for (const auto& w : waypoints) {
            if (!g.walkTo(w[0], w[1], 15.0f, 400)) return false;
        }
        g.walkTo(x, z, 5.0f, 200);
        return shooter().active;
    }

    // Walks into the arena zone from the south, as a player comes from the yard: true
    // once the fight has started.
    bool enterArena() { return route::enterArena(g); }

    // Turns toward the standing target, without firing, for at most `limit` steps: true
    // once the aim is within a degree of it.
    bool aimAtTarget(int limit) {
        for (int i = 0; i < limit && std::fabs(aimChange(s(), syn::kTargetPoint.x, syn::kTargetPoint.z)) > 1.0f; ++i) {
            aimStep(syn::kTargetPoint.x, syn::kTargetPoint.z, false);
        }
        return std::fabs(aimChange(s(), syn::kTargetPoint.x, syn::kTargetPoint.z)) <= 1.0f;
    }

    // One step turning toward (x, z) with the mouse, firing when `fire` is set and the
    // aim is within `tolerance` degrees.
    void aimStep(float x, float z, bool fire, float tolerance = 1.0f) {
        const float change = aimChange(s(), x, z);
        const bool aimed = std::fabs(change) <= tolerance;
        g.step(fire && aimed ? syn::kFireInput : 0u, route::mouseFor(s(), change), 0);
    }
};

// Counts the shooting effects a fight starts, passing each on to the session's.
struct RecordingEffects final : game::ShotEffects {
    explicit RecordingEffects(game::ShotEffects& inner) : next(inner) {}
    game::ShotEffects& next;
    int flashes = 0;
    int trails = 0;
    int impacts = 0;
    int hits = 0;
    bool spawnById(std::int32_t id, const Vec3& at, const std::array<float, 9>* orientation, std::uint32_t mute) override {
        ++hits;
        return next.spawnById(id, at, orientation, mute);
    }
    bool spawnByDescriptor(const formats::EffectDescriptor* d, const Vec3& at, const std::array<float, 9>* orientation,
                           std::uint32_t mute) override {
        ++flashes;
        return next.spawnByDescriptor(d, at, orientation, mute);
    }
    bool emitTrail(const formats::EffectDescriptor* d, const Vec3& at, const std::array<float, 9>* orientation) override {
        ++trails;
        return next.emitTrail(d, at, orientation);
    }
    bool triggerImpact(const formats::EffectDescriptor* d, const Vec3& at, const std::array<float, 9>* orientation) override {
        ++impacts;
        return next.triggerImpact(d, at, orientation);
    }
    void unloadGlobal() override { next.unloadGlobal(); }
};

bool playersShotInFlight(Shooter& shooter, std::int32_t player) {
    for (const game::Projectile& p : shooter.projectiles) {
        if (p.active != 0 && p.owner == player) return true;
    }
    return false;
}

TEST(Arena, TheArenaZoneStartsAFightThatTheTargetsFallEnds) {
    ArenaRun a;
    game::GameSession& s = a.s();
    ASSERT_TRUE(a.inYard);
    ASSERT_GE(a.target, 0);
    ASSERT_TRUE(s.navMap.loaded()) << "the yard's map";
    const std::int8_t doorType = static_cast<std::int8_t>(s.navMap.tileType(0, syn::kArenaDoorColumn, syn::kArenaDoorRow));
    EXPECT_EQ(doorType, 0x10);

    ASSERT_TRUE(a.enterArena());
    const std::int32_t player = s.persos.playerSlot;
    EXPECT_EQ(a.g.player()->mode, Shooter::kModeShooting);
    EXPECT_EQ(s.pendingSceneRelease, Shooter::kMechScreen) << "the mech screen opened";
    EXPECT_EQ(a.perso(a.target).mode, Shooter::kModeShooting);
    EXPECT_EQ(a.slot(a.target).tileX, syn::kArenaDoorColumn);
    EXPECT_EQ(a.slot(a.target).tileZ, syn::kArenaDoorRow);
    EXPECT_EQ(a.slot(a.target).tileType, 0x10) << "the target stands on the door cell";
    ASSERT_GE(a.g.player()->heldObject, 0) << "the weapon is in the player's hand";
    ASSERT_NE(a.slot(player).weapon, nullptr);
    EXPECT_EQ(s.hud->recordCounter, syn::kPlayerAmmunition);

    // Aim, then one shot: the bolt flies from the hand, leaves its trail and strikes.
    a.aimAtTarget(30);
    RecordingEffects recorder(s.shotEffects);
    a.shooter().effects = &recorder;
    a.aimStep(syn::kTargetPoint.x, syn::kTargetPoint.z, true);
    int flight = 0;
    float travelled = 0.0f;
    for (int i = 0; i < 30 && (flight == 0 || playersShotInFlight(a.shooter(), player)); ++i) {
        a.g.step(0);
        for (const game::Projectile& p : a.shooter().projectiles) {
            if (p.active != 0 && p.owner == player) {
                ++flight;
                travelled = p.travelled;
            }
        }
    }
    a.shooter().effects = &s.shotEffects;
    EXPECT_GT(flight, 1) << "a bolt flew";
    EXPECT_GT(travelled, 100.0f);
    EXPECT_EQ(recorder.flashes, 1);
    EXPECT_GT(recorder.trails, 1) << "it left a trail";
    EXPECT_EQ(recorder.impacts, 1) << "it struck";
    EXPECT_EQ(recorder.hits, 1) << "the hit on the target";
    EXPECT_EQ(a.slot(a.target).health, syn::kTargetHealth - 7);
    EXPECT_EQ(s.hud->recordCounter, syn::kPlayerAmmunition - 1);
    bool logged = false;
    for (std::uint8_t code : s.actionLog.entries()) logged = logged || code == Shooter::kLogEnemyHurt;
    EXPECT_TRUE(logged) << "the action log's line";

    // More shots until it falls; its fall ends the fight.
    for (int i = 0; i < 200 && a.shooter().active; ++i) a.aimStep(syn::kTargetPoint.x, syn::kTargetPoint.z, true);
    EXPECT_LT(a.slot(a.target).health, 1);
    EXPECT_FALSE(a.shooter().active);
    EXPECT_EQ(variable(s, syn::kFightOverVar), 1);
    EXPECT_EQ(a.g.player()->mode, 1);
    EXPECT_EQ(a.perso(a.target).mode, 0);
    EXPECT_EQ(s.navMap.tileType(0, syn::kArenaDoorColumn, syn::kArenaDoorRow), doorType) << "the tile is given back";
    EXPECT_EQ(s.navMap.doorSlots()[0].occupancy, 0) << "the door cell is left";
    // The fight's camera looked out from the player; the yard's follows it again.
    a.g.steps(20);
    EXPECT_TRUE(route::cameraFollowsPlayer(a.g)) << "the camera is back behind the player";
    EXPECT_TRUE(a.shooter().errors.empty()) << a.shooter().errors.front();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// The fight's own camera looks out from the player's eyes: well above the floor (so the
// floor lies below the horizon), and the target, standing across the arena, is in view.
TEST(Arena, TheFightIsSeenFromEyeHeightWithTheTargetInView) {
    ArenaRun a;
    game::GameSession& s = a.s();
    ASSERT_TRUE(a.inYard);
    ASSERT_GE(a.target, 0);
    ASSERT_TRUE(a.enterArena());
    a.aimAtTarget(30);
    a.g.steps(10);
    ASSERT_TRUE(a.shooter().active);
    ASSERT_TRUE(s.cameraSystem);
    const auto& eye = s.cameraSystem->viewEye;
    const auto& look = s.cameraSystem->viewTarget;
    // The eye 0.7 of the hips' height above the hips (y grows downward; the floor at 0).
    const float eyeHeight = 1.7f * syn::kHipHeight;
    EXPECT_NEAR(eye[1], -eyeHeight, 6.0f) << "the eye at the player's eye height";
    EXPECT_GE(look[1], eye[1] - 20.0f) << "not looking up at the sky";
    const game::Perso& target = a.perso(a.target);
    const std::array<float, 3> middle = {target.position[0], target.position[1] + syn::kHipHeight - 30.0f,
                                         target.position[2]};
    const std::array<float, 3> toTarget = {middle[0] - eye[0], middle[1] - eye[1], middle[2] - eye[2]};
    const std::array<float, 3> view = {look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]};
    const auto length = [](const std::array<float, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    ASSERT_GT(length(view), 0.0f);
    const float cosine = (view[0] * toTarget[0] + view[1] * toTarget[1] + view[2] * toTarget[2]) / (length(view) * length(toTarget));
    EXPECT_GT(cosine, std::cos(25.0f * 0.017453292f)) << "the target within the view";
}

// A weapon that counts its shots and has none left fires nothing: the fire key launches no
// bolt, the target keeps its health, the count stays at 0 and the counter shows 0.
TEST(Arena, AnEmptyWeaponFiresNothing) {
    ArenaRun a;
    game::GameSession& s = a.s();
    ASSERT_TRUE(a.inYard);
    ASSERT_GE(a.target, 0);
    ASSERT_TRUE(a.enterArena());
    const std::int32_t player = s.persos.playerSlot;
    const game::WeaponRow* weapon = a.slot(player).weapon;
    ASSERT_NE(weapon, nullptr);
    ASSERT_GT(weapon->ammunition, 0) << "the arena's weapon counts its shots";
    const int entry = weapon->ammunition - 1;
    ASSERT_TRUE(s.tagCharacters.setCharacterStat(player, 35, entry << 16).ok());

    ASSERT_TRUE(a.aimAtTarget(30));
    int least = s.hud->recordCounter;
    bool flew = false;
    for (int i = 0; i < 60; ++i) {
        a.aimStep(syn::kTargetPoint.x, syn::kTargetPoint.z, true);
        least = std::min(least, s.hud->recordCounter);
        flew = flew || playersShotInFlight(a.shooter(), player);
    }
    EXPECT_FALSE(flew) << "no bolt left the empty weapon";
    EXPECT_EQ(a.slot(a.target).health, syn::kTargetHealth);
    EXPECT_TRUE(a.shooter().active) << "the target stands and the fight goes on";
    EXPECT_EQ(a.shooter().stat(player, 35, entry), 0);
    EXPECT_EQ(s.hud->recordCounter, 0);
    EXPECT_GE(least, 0) << "the counter never shows a negative number";
    EXPECT_TRUE(a.shooter().errors.empty()) << a.shooter().errors.front();
}

// In a fight the player walks by the player controller and its shots leave along the way
// it faces: facing the target, the walk key takes it straight toward the target, and the
// bolt fired then flies that same way and strikes. (A heading h faces (sin h, 0, -cos h).)
TEST(Arena, ThePlayerWalksAndShootsTheWayItFaces) {
    ArenaRun a;
    game::GameSession& s = a.s();
    ASSERT_TRUE(a.inYard);
    ASSERT_GE(a.target, 0);
    ASSERT_TRUE(a.enterArena());
    ASSERT_EQ(a.g.player()->mode, Shooter::kModeShooting);
    const std::int32_t player = s.persos.playerSlot;
    const auto facing = [&] {
        const float h = a.g.player()->heading * 0.017453292f;
        return std::array<float, 2>{std::sin(h), -std::cos(h)};
    };
    // Turn the body (not the hand) toward the target.
    const auto bodyChange = [&] {
        const game::Perso* p = a.g.player();
        float wanted = std::atan2(syn::kTargetPoint.x - p->position[0], p->position[2] - syn::kTargetPoint.z) * 57.29578f;
        if (wanted < 0.0f) wanted += 360.0f;
        return std::fmod(wanted - p->heading + 540.0f, 360.0f) - 180.0f;
    };
    for (int i = 0; i < 30 && std::fabs(bodyChange()) > 0.5f; ++i) a.g.step(0, route::mouseFor(s, bodyChange()), 0);
    ASSERT_LE(std::fabs(bodyChange()), 0.5f);

    const auto start = a.g.player()->position;
    const float before = std::hypot(syn::kTargetPoint.x - start[0], syn::kTargetPoint.z - start[2]);
    const auto ahead = facing();
    for (int i = 0; i < 20; ++i) a.g.step(syn::kForwardInput, 0, 0);
    const auto end = a.g.player()->position;
    const float dx = end[0] - start[0];
    const float dz = end[2] - start[2];
    const float walked = std::hypot(dx, dz);
    ASSERT_GT(walked, 20.0f) << "the walk key walks in a fight";
    EXPECT_GT((dx * ahead[0] + dz * ahead[1]) / walked, 0.99f) << "it walks the way it faces";
    EXPECT_LT(std::hypot(syn::kTargetPoint.x - end[0], syn::kTargetPoint.z - end[2]), before - 0.9f * walked);

    // Fire at it: the bolt flies the way the player faces and walked.
    ASSERT_TRUE(a.aimAtTarget(60));
    const int health = a.slot(a.target).health;
    const auto shot = facing();
    a.aimStep(syn::kTargetPoint.x, syn::kTargetPoint.z, true);
    bool flew = false;
    for (int i = 0; i < 10 && !flew; ++i) {
        for (const game::Projectile& p : a.shooter().projectiles) {
            if (p.active == 0 || p.owner != player) continue;
            const float speed = std::hypot(p.velocity[0], p.velocity[2]);
            ASSERT_GT(speed, 0.0f);
            EXPECT_GT((p.velocity[0] * shot[0] + p.velocity[2] * shot[1]) / speed, 0.99f)
                << "the bolt flies the way the player faces";
            EXPECT_GT((p.velocity[0] * dx + p.velocity[2] * dz) / (speed * walked), 0.99f) << "and the way it walked";
            flew = true;
        }
        if (!flew) a.g.step(0);
    }
    EXPECT_TRUE(flew) << "a bolt left";
    for (int i = 0; i < 30 && playersShotInFlight(a.shooter(), player); ++i) a.g.step(0);
    EXPECT_LT(a.slot(a.target).health, health) << "the bolt struck the target";
    EXPECT_TRUE(a.shooter().errors.empty()) << a.shooter().errors.front();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// What the enemy fight did, step by step.
struct EnemyFight {
    float closest = 1.0e9f;
    int playerHealthBefore = 0;
    int playerHealthLeast = 0;
    bool tookCover = false;
    float coverGained = 0.0f;  // how far it moved away from the player while in cover
    int steps = 0;
};

// The enemy's fight as a player plays it: into the enemy zone from the east, then every
// step turning toward the enemy, and once it has struck, firing whenever the aim is on it.
EnemyFight playEnemyFight(ArenaRun& a, int limit) {
    EnemyFight f;
    const float east = syn::kEnemyZonePoint.x + 175.0f;
    if (!a.enterZone(syn::kEnemyZonePoint.x, syn::kEnemyZonePoint.z, {{east, 960.0f}, {east, syn::kEnemyZonePoint.z}})) {
        return f;
    }
    const std::int32_t player = a.s().persos.playerSlot;
    f.playerHealthBefore = a.slot(player).health;
    f.playerHealthLeast = f.playerHealthBefore;
    float coverStart = 0.0f;
    for (; f.steps < limit && a.shooter().active; ++f.steps) {
        const auto& at = a.perso(a.enemy).position;
        const auto& me = a.g.player()->position;
        const float distance = std::hypot(at[0] - me[0], at[2] - me[2]);
        f.closest = std::min(f.closest, distance);
        const bool inCover = a.slot(a.enemy).action == 4;
        if (inCover && !f.tookCover) coverStart = distance;
        if (inCover) f.coverGained = std::max(f.coverGained, distance - coverStart);
        f.tookCover = f.tookCover || inCover;
        // The player holds fire until the enemy has struck, then fires every fourth step.
        const bool struck = a.slot(player).health < f.playerHealthBefore;
        a.aimStep(at[0], at[2], struck && f.steps % 4 == 0, 2.0f);
        f.playerHealthLeast = std::min(f.playerHealthLeast, a.slot(player).health);
    }
    a.g.steps(10);
    return f;
}

TEST(Arena, TheEnemyComesOverTheMapStrikesTakesCoverAndFalls) {
    ArenaRun a;
    ASSERT_TRUE(a.inYard);
    ASSERT_GE(a.enemy, 0);
    const EnemyFight f = playEnemyFight(a, 1500);
    game::GameSession& s = a.s();
    ASSERT_GT(f.steps, 0) << "the fight started";
    EXPECT_LT(f.closest, 120.0f) << "it came over the map";
    EXPECT_LT(f.playerHealthLeast, f.playerHealthBefore) << "its strikes hurt the player";
    EXPECT_TRUE(f.tookCover);
    EXPECT_GT(f.coverGained, 0.0f) << "it backed away in cover";
    EXPECT_LT(a.slot(a.enemy).health, 1);
    EXPECT_FALSE(a.shooter().active) << "its fall ended the fight";
    EXPECT_EQ(variable(s, syn::kFightOverVar), 1);
    EXPECT_EQ(a.g.player()->mode, 1);
    EXPECT_TRUE(a.shooter().errors.empty()) << a.shooter().errors.front();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// The enemy's fight is part of the per-step digest: played twice it gives the same digests
// at every step, and the optimised build's run (given the sanitizer run's digests in
// VELMORA_DIGEST_REFERENCE, with ".arena" added) matches it too.
TEST(GameDeterminism, AnArenaFightPlaysTheSameWayInEveryBuild) {
    std::vector<std::vector<game::SessionDigest>> runs;
    for (int run = 0; run < 2; ++run) {
        ArenaRun a;
        const EnemyFight f = playEnemyFight(a, 1500);
        EXPECT_FALSE(a.shooter().active) << "the fight ended";
        EXPECT_GT(f.steps, 0);
        runs.push_back(a.g.digests);
    }
    const auto difference = game::firstDifference(runs[0], runs[1]);
    EXPECT_FALSE(difference) << difference->step << " " << difference->field;
    checkAgainstOtherBuilds(runs[0], ".arena");
}

}  // namespace
}  // namespace velmora::integration
