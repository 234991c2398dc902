/*
 * Tests how a Shooter's projectile records work: handing out and clearing records, firing,
 * stepping a shot in flight, hitting characters or the scene, expiring past its range, and cloning
 * a node. Each test builds a ShooterFixture, fills a record from firstFreeProjectile, launches it
 * with launchProjectile and drives it with updateProjectiles. It then checks the strikes, area
 * damages and alarms the shooter recorded, plus the effect calls the fixture logged by kind
 * letter. Hooks such as segmentHit and segmentBlocked stand in for the scene's collision tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/combat/shooter.h"
#include "tests/game/combat/shooter_fixture.h"

namespace velmora::game {
namespace {

using testing::ShooterFixture;
using testing::Vec3;

// Fed in as a step time, velocity component and matrix entry to check that non-finite input
// neither moves nor strikes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads four bytes of name, so the name needs at least three characters before its terminator.
formats::EffectDescriptor descriptor(const char* name, float life = 0.0f) {
    formats::EffectDescriptor d;
    // The bytes are packed little-endian, first byte lowest: "bolt" gives 0x746C6F62, matching the
    // lookup's packing of names.
    d.key = static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
            static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
    // launchProjectile copies launchDelay into the record's life, so a nonzero life makes the shot
    // wait at the muzzle.
    d.launchDelay = life;
    // One step of 1 with growth {0.5, 0.25, 0} takes scale from 1 to {1.5, 1.25, 1} and growTime
    // from 2 to 1.
    d.growTime = 2.0f;
    d.growth = {0.5f, 0.25f, 0.0f};
    return d;
}

// Fires from the origin along -x, the direction a launch orientation of identity gives.
Projectile& fire(Shooter& shooter, std::int32_t owner, float speed, std::int32_t damage,
                 const formats::EffectDescriptor* effect, const Vec3& from = {0, 0, 0}) {
    // Speed, damage, owner and descriptor are set before the launch because the launch reads them
    // to set velocity, life and the player's safety flag.
    Projectile* p = shooter.firstFreeProjectile();
    EXPECT_NE(p, nullptr);
    p->active = 1;
    p->owner = owner;
    p->speed = speed;
    p->damage = damage;
    p->position = from;
    p->descriptor = effect;
    // With the identity orientation the direction stays -x, so the velocity is (-speed, 0, 0).
    shooter.launchProjectile(*p, kIdentity3, {-1.0f, 0.0f, 0.0f});
    return *p;
}

// At 30 inches a step the shot reaches -30, -60 and -90; each flown step logs two trail points, so
// three steps give 6 and five give 10.
TEST(ProjectileFlight, FliesTrailsAndHitsOrMisses) {
    struct Case {
        const char* what;
        std::int32_t owner;
        Vec3 target;
        float life;
        std::int32_t damage;
        int steps;
        // Expected after the steps.
        std::vector<std::array<int, 2>> strikes;  // victim, damage
        // Each entry is strength, excluded character and owner: a strength-11 hit on 5 by owner 0
        // gives {11, 5, 0}.
        std::vector<std::array<int, 3>> areaDamages;
        bool active;
        float x;
        int trails;
        int spawns;  // the launch's, then one a step while waiting
    };
    const Case cases[] = {
            // The box's near face is at x = -90: the third segment (-59.5 to -90.5) reaches it.
            {"hits the target on the third step", 0, {-100, 0, 0}, 0, 10, 5, {{5, 10}}, {}, false, -90, 6, 1},
            {"damage 11 also explodes", 0, {-100, 0, 0}, 0, 11, 5, {{5, 11}}, {{11, 5, 0}}, false, -90, 6, 1},
            {"passes beside a target off its line", 0, {-100, 50, 0}, 0, 10, 5, {}, {}, true, -150, 10, 1},
            {"never hits its own shooter", 5, {-100, 0, 0}, 0, 10, 5, {}, {}, true, -150, 10, 1},
            {"waits at the muzzle while its life runs", 0, {-100, 0, 0}, 10, 10, 5, {}, {}, true, 0, 0, 6},
            // Life 1.5: two waiting steps, then flights of 30, 60 and 90 inches: the last hits.
            {"flies once its life is out", 0, {-100, 0, 0}, 1.5f, 10, 5, {{5, 10}}, {}, false, -90, 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShooterFixture f;
        // The player, slot 0, stands at x = 500, behind the shot, so only the target can be
        // struck.
        f.rig.persos.playerSlot = 0;
        f.addCharacter(0, {500, 0, 0});
        f.addCharacter(5, c.target);
        f.shooter.effectDescriptors.descriptors.push_back(descriptor("bolt", c.life));
        const formats::EffectDescriptor* effect = f.shooter.findEffectDescriptor("bolt");
        ASSERT_NE(effect, nullptr);
        Projectile& p = fire(f.shooter, c.owner, 30.0f, c.damage, effect);
        if (c.owner == 5) p.position = {0, 0, 0};
        // The loop stops once the record goes inactive, so the steps after a hit are not run.
        for (int step = 0; step < c.steps && p.active != 0; ++step) f.shooter.updateProjectiles();

        std::vector<std::array<int, 2>> strikes;
        for (const auto& s : f.shooter.strikes) strikes.push_back({s.victim, s.damage});
        EXPECT_EQ(strikes, c.strikes);
        EXPECT_EQ(f.shooter.areaDamages, c.areaDamages);
        EXPECT_EQ(p.active != 0, c.active);
        EXPECT_FLOAT_EQ(p.position[0], c.x);
        EXPECT_EQ(f.effects.count('t'), c.trails);
        EXPECT_EQ(f.effects.count('s'), c.spawns);
        if (!c.strikes.empty()) {
            // The hit effect and the impact, both where the shot stopped.
            ASSERT_EQ(f.effects.count('i'), 1);
            ASSERT_EQ(f.effects.count('x'), 1);
            EXPECT_EQ(f.effects.calls.back().kind, 'x');
            EXPECT_EQ(f.effects.calls.back().position, (Vec3{c.x, 0, 0}));
            // A hit raises one alarm, and the strength-11 explosion raises a second.
            EXPECT_EQ(f.shooter.alarms, c.damage >= 11 ? 2 : 1);
        }
    }
}

// One step of 30 inches logs trail points at half the step (-15) and at its end (-30).
TEST(ProjectileFlight, GrowsItsScaleAndLeavesTrailPointsHalfAStepApart) {
    ShooterFixture f;
    f.shooter.effectDescriptors.descriptors.push_back(descriptor("bolt"));
    Projectile& p = fire(f.shooter, 3, 30.0f, 1, f.shooter.findEffectDescriptor("bolt"));
    // Clears the launch's spawn call, so indices 0 and 1 are the step's two trail calls.
    f.effects.calls.clear();
    f.shooter.updateProjectiles();
    ASSERT_EQ(f.effects.count('t'), 2);
    EXPECT_EQ(f.effects.calls[0].position, (Vec3{-15, 0, 0}));
    EXPECT_EQ(f.effects.calls[1].position, (Vec3{-30, 0, 0}));
    // nodeScale follows scale once the step has grown it.
    EXPECT_EQ(p.scale, (Vec3{1.5f, 1.25f, 1.0f}));
    EXPECT_EQ(p.nodeScale, p.scale);
    EXPECT_FLOAT_EQ(p.growTime, 1.0f);
}

// At 100 inches a step the shot is still live after 1900 inches and is dropped on the step that
// brings it to 2000.
TEST(ProjectileFlight, AMissExpiresPastItsRange) {
    ShooterFixture f;
    Projectile& p = fire(f.shooter, 3, 100.0f, 1, nullptr);
    for (int step = 0; step < 19; ++step) f.shooter.updateProjectiles();
    EXPECT_NE(p.active, 0) << "1900 inches flown";
    f.shooter.updateProjectiles();
    EXPECT_EQ(p.active, 0) << "2000 inches flown";
    EXPECT_TRUE(f.effects.calls.empty()) << "a shot without a descriptor starts no effect";
}

// With a step time of 0 nothing moves, yet the tested segment runs half an inch past each end
// along the flight: from 5 it spans 5.5 to 4.5.
TEST(ProjectileFlight, AtAStepTimeOfZeroItStaysButItsSegmentIsTested) {
    ShooterFixture f;
    f.rig.updater.frameDelta = 0.0f;
    std::vector<std::array<Vec3, 2>> tested;
    // Records each segment tested and reports it blocked, which counts as a scene hit.
    f.shooter.segmentBlocked = [&](const Vec3& from, const Vec3& to) {
        tested.push_back({from, to});
        return true;
    };
    f.shooter.effectDescriptors.descriptors.push_back(descriptor("bolt"));
    Projectile& p = fire(f.shooter, 3, 30.0f, 11, f.shooter.findEffectDescriptor("bolt"), {5, 0, 0});
    f.shooter.updateProjectiles();
    ASSERT_EQ(tested.size(), 1u);
    EXPECT_EQ(tested[0][0], (Vec3{5.5f, 0, 0}));
    EXPECT_EQ(tested[0][1], (Vec3{4.5f, 0, 0}));
    EXPECT_EQ(p.position, (Vec3{5, 0, 0}));
    EXPECT_EQ(f.effects.count('t'), 0);
    EXPECT_EQ(p.active, 0);
    // A scene hit: the impact at the segment's end, area damage for strength 11 with no
    // character excluded but the owner.
    ASSERT_EQ(f.effects.count('x'), 1);
    EXPECT_EQ(f.effects.calls.back().position, (Vec3{4.5f, 0, 0}));
    EXPECT_EQ(f.shooter.areaDamages, (std::vector<std::array<int, 3>>{{11, -1, 3}}));
}

// The position written by segmentHit becomes the impact point, and segmentBlocked is never
// reached; a shot without a descriptor still logs an impact.
TEST(ProjectileFlight, SceneHitPlaysItsImpactWhereTheSceneSays) {
    ShooterFixture f;
    f.shooter.segmentHit = [](const Vec3&, const Vec3&, Vec3& point, ObjectRef*) {
        point = {-7, 1, 2};
        return true;
    };
    f.shooter.segmentBlocked = [](const Vec3&, const Vec3&) {
        ADD_FAILURE() << "the hit hook comes first";
        return false;
    };
    Projectile& p = fire(f.shooter, 3, 30.0f, 1, nullptr);
    f.shooter.updateProjectiles();
    EXPECT_EQ(p.active, 0);
    ASSERT_EQ(f.effects.count('x'), 1);
    EXPECT_EQ(f.effects.calls.back().descriptor, nullptr);
    EXPECT_EQ(f.effects.calls.back().position, (Vec3{-7, 1, 2}));
}

// A non-finite velocity or orientation ends the shot, while a non-finite or negative step time
// leaves it live and unmoved; in every case travelled stays finite.
TEST(ProjectileFlight, BadNumbersNeitherMoveNorHitNorLingerForever) {
    struct Case {
        const char* what;
        float stepTime;
        Vec3 velocity;
        std::array<float, 9> orientation;
        bool active;
    };
    // Only the first entry is NaN, which is enough to make the turned velocity non-finite.
    const std::array<float, 9> nanMatrix{kNaN, 0, 0, 0, 1, 0, 0, 0, 1};
    const Case cases[] = {
            {"NaN velocity", 1.0f, {kNaN, 0, 0}, kIdentity3, false},
            {"infinite velocity", 1.0f, {INFINITY, 0, 0}, kIdentity3, false},
            {"NaN orientation", 1.0f, {-30, 0, 0}, nanMatrix, false},
            {"NaN step time moves nothing", kNaN, {-30, 0, 0}, kIdentity3, true},
            {"negative step time moves nothing", -3.0f, {-30, 0, 0}, kIdentity3, true},
            {"zero velocity stays", 1.0f, {0, 0, 0}, kIdentity3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShooterFixture f;
        f.addCharacter(5, {0, 0, 0});
        f.rig.updater.frameDelta = c.stepTime;
        f.shooter.effectDescriptors.descriptors.push_back(descriptor("bolt"));
        Projectile& p = fire(f.shooter, 3, 30.0f, 1, f.shooter.findEffectDescriptor("bolt"), {200, 0, 0});
        p.velocity = c.velocity;
        p.orientation = c.orientation;
        for (int step = 0; step < 3; ++step) f.shooter.updateProjectiles();
        EXPECT_EQ(p.active != 0, c.active);
        EXPECT_TRUE(f.shooter.strikes.empty());
        EXPECT_TRUE(std::isfinite(p.travelled));
        if (c.active) EXPECT_EQ(p.position, (Vec3{200, 0, 0}));
    }
}

// Owners alternate 0 and 1, and only records 0 to 3 wait with life 1. Clearing owner 1 frees just
// records 1 and 3, leaving all records but two active.
TEST(ProjectileRecords, The257thShotFindsNoRecordAndClearingTakesOnlyWaitingShots) {
    ShooterFixture f;
    for (std::size_t i = 0; i < Shooter::kProjectileCount; ++i) {
        Projectile* p = f.shooter.firstFreeProjectile();
        ASSERT_NE(p, nullptr);
        p->active = 1;
        p->owner = static_cast<std::int32_t>(i % 2);
        p->life = i < 4 ? 1.0f : 0.0f;
    }
    EXPECT_EQ(f.shooter.firstFreeProjectile(), nullptr);
    f.shooter.clearObjectProjectiles(1);
    // Records 1 and 3 were owner 1's waiting shots; its flying shots stay.
    EXPECT_EQ(f.shooter.firstFreeProjectile(), &f.shooter.projectiles[1]);
    int active = 0;
    for (const Projectile& p : f.shooter.projectiles) active += p.active;
    EXPECT_EQ(active, 254);
}

// The first descriptor whose key equals the packed name is returned. "ab" packs to 0x6261, and
// only the first four bytes of "boltgun" count.
TEST(ProjectileRecords, DescriptorKeysPackTheNamesFirstFourBytes) {
    ShooterFixture f;
    Shooter& shooter = f.shooter;
    formats::EffectDescriptor ab;
    ab.key = 0x6261;  // "ab"
    formats::EffectDescriptor empty;
    formats::EffectDescriptor bolt = descriptor("bolt");
    formats::EffectDescriptor boltAgain = descriptor("bolt");
    shooter.effectDescriptors.descriptors = {ab, empty, bolt, boltAgain};
    const auto* base = shooter.effectDescriptors.descriptors.data();
    EXPECT_EQ(shooter.findEffectDescriptor("ab"), base + 0);
    EXPECT_EQ(shooter.findEffectDescriptor(""), base + 1);
    EXPECT_EQ(shooter.findEffectDescriptor("boltgun"), base + 2) << "only four bytes count; the first wins";
    EXPECT_EQ(shooter.findEffectDescriptor("zap"), nullptr);
}

// The matrix turns -x into +z, so speed 10 gives (0, 0, 10). The owner is the player's slot, so
// the launch adds the safety flag, and life comes from launchDelay (3).
TEST(ProjectileRecords, LaunchSetsSpeedAlongTheTurnedDirectionAndThePlayersSafety) {
    ShooterFixture f;
    Shooter& shooter = f.shooter;
    f.rig.persos.playerSlot = 2;
    formats::EffectDescriptor waiting = descriptor("wait", 3.0f);
    Projectile p;
    p.owner = 2;
    p.speed = 10.0f;
    p.descriptor = &waiting;
    // A quarter turn about y: -x becomes +z.
    const std::array<float, 9> turn{0, 0, -1, 0, 1, 0, 1, 0, 0};
    shooter.launchProjectile(p, turn, {-1, 0, 0});
    EXPECT_EQ(p.velocity, (Vec3{0, 0, 10}));
    EXPECT_EQ(p.projectileFlags, Shooter::kProjectileLaunched | Shooter::kProjectileSafety);
    EXPECT_FLOAT_EQ(p.life, 3.0f);
    // The safety ends with the life.
    p.active = 1;
    // Copies the record into slot 0 so updateProjectiles steps it; with steps of 2 the life goes
    // 3, then 1, then out.
    shooter.projectiles[0] = p;
    f.rig.updater.frameDelta = 2.0f;
    shooter.updateProjectiles();
    EXPECT_NE(shooter.projectiles[0].projectileFlags & Shooter::kProjectileSafety, 0u);
    shooter.updateProjectiles();
    EXPECT_EQ(shooter.projectiles[0].projectileFlags & Shooter::kProjectileSafety, 0u);
    EXPECT_EQ(shooter.projectiles[0].position, (Vec3{0, 0, 0})) << "the step that ends the life does not move";
}

// Tree node 2 is node 1 of the second scene's model. dropFlags leaves 0x5 of its 0xF. An index out
// of range, or a node with no model, gives node -1, no model and no flags.
TEST(ProjectileRecords, CloneNodeTakesOnlyANodeOfAModel) {
    formats::ThreeDoModel model = testkit::makeModel({{"root", -1}, {"gun", 0}});
    SceneNodeTree tree;
    tree.addScene(std::make_shared<const formats::ThreeDoModel>(testkit::makeModel({{"other", -1}})));
    tree.addScene(std::make_shared<const formats::ThreeDoModel>(model));
    tree.nodes[2].flags = 0xF;
    tree.nodes[2].scale = {2, 3, 4};
    tree.add("loose", -1);  // no model
    ShooterFixture f;
    Shooter& shooter = f.shooter;
    struct Case {
        const char* what;
        int node;
        bool dropFlags;
        std::int32_t modelNode;
        std::uint32_t flags;
    };
    const Case cases[] = {
            {"node of the second scene", 2, false, 1, 0xF},
            {"flags dropped", 2, true, 1, 0x5},
            {"negative", -1, false, -1, 0},
            {"past the tree", 99, false, -1, 0},
            {"no model", 3, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Projectile p;
        // The model is preset so the failing cases show that cloneNode clears it; the scene
        // argument 7 is stored in every case.
        p.model = tree.models[0];
        shooter.cloneNode(p, tree, c.node, 7, c.dropFlags);
        EXPECT_EQ(p.scene, 7);
        EXPECT_EQ(p.node, c.modelNode);
        EXPECT_EQ(p.model != nullptr, c.modelNode >= 0);
        EXPECT_EQ(p.projectileFlags, c.flags);
    }
}

}  // namespace
}  // namespace velmora::game
