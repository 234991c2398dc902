#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/characters/perso_system.h"
#include "tests/game/combat/enemy_fixture.h"

namespace velmora::game::testing {
namespace {

constexpr std::int32_t kEnemy = EnemyFixture::kEnemy;
constexpr std::uint32_t kHidden = PersoSystem::kNodeHidden;

// A boss whose body holds the six weak points "PAame01" to "PAame06", each with a child
// node, all hidden until the boss is set up.
struct BossFixture : EnemyFixture {
    std::unique_ptr<SceneNodeTree> body;

    BossFixture() {
        std::vector<testkit::ModelNodeSpec> specs{{"Zazuvuri", -1}};
        for (int i = 1; i <= 6; ++i) {
            const auto parent = static_cast<std::int32_t>(specs.size());
            specs.push_back({"PAame0" + std::to_string(i), 0});
            specs.push_back({"PAame0" + std::to_string(i) + "Glow", parent});
        }
        body = std::make_unique<SceneNodeTree>(testkit::makeModel(specs));
        for (SceneNode& n : body->nodes) n.flags |= kHidden;
        shooter.nodeByName = [this](const std::string& name) {
            return ObjectRef{body.get(), body->find(name, 0), 0};
        };
        for (std::uint32_t id : {1u, 4u, 5u, 6u, 11u, 12u, 13u}) addAnimation(60, id, 90);
        CombatSlot& s = slot(kEnemy);
        s.routine = CombatSlot::kRoutineClass13;
        s.aniClass = 13;
        s.aimKind = 2;
    }

    ObjectRef point(int i) const { return ObjectRef{body.get(), body->find("PAame0" + std::to_string(i + 1), 0), 0}; }
    bool hidden(int i, int offset) const {
        return (body->nodes[static_cast<std::size_t>(point(i).node + offset)].flags & kHidden) != 0;
    }
};

TEST(EnemyBoss, SetUpArmsTheSixWeakPoints) {
    BossFixture f;
    f.shooter.weakPointsDestroyed = 4;
    f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
    EXPECT_EQ(f.slot(kEnemy).state, 29);
    EXPECT_EQ(f.slot(kEnemy).idleCount, 10);
    EXPECT_NE(f.slot(kEnemy).flags & CombatSlot::kBoss, 0u);
    EXPECT_TRUE(f.shooter.weakPointsArmed);
    EXPECT_EQ(f.shooter.weakPointsDestroyed, 0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.shooter.weakPoints[static_cast<std::size_t>(i)], f.point(i));
        EXPECT_EQ(f.shooter.weakPointHits[static_cast<std::size_t>(i)], 3);
        EXPECT_FALSE(f.hidden(i, 0));
        EXPECT_FALSE(f.hidden(i, 1));
    }
}

TEST(EnemyBoss, WithoutTheNodeHookTheWeakPointsStayEmpty) {
    BossFixture f;
    f.shooter.nodeByName = nullptr;
    f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
    for (const ObjectRef& p : f.shooter.weakPoints) EXPECT_EQ(p.tree, nullptr);
    for (int hits : f.shooter.weakPointHits) EXPECT_EQ(hits, 3);
    // An impact on a node then changes nothing.
    f.shooter.handleProjectileImpact(f.point(0));
    EXPECT_EQ(f.shooter.weakPointsDestroyed, 0);
    EXPECT_TRUE(f.host.zones.empty());
}

TEST(EnemyBoss, TheThirdHitDestroysAWeakPoint) {
    BossFixture f;
    f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
    for (int hit = 1; hit <= 2; ++hit) {
        f.shooter.handleProjectileImpact(f.point(2));
        EXPECT_EQ(f.shooter.weakPointHits[2], 3 - hit);
        EXPECT_FALSE(f.hidden(2, 0));
    }
    EXPECT_TRUE(f.host.zones.empty());
    f.shooter.handleProjectileImpact(f.point(2));
    EXPECT_TRUE(f.hidden(2, 0));
    EXPECT_TRUE(f.hidden(2, 1));
    EXPECT_FALSE(f.hidden(3, 0));
    EXPECT_EQ(f.shooter.weakPointsDestroyed, 1);
    EXPECT_EQ(f.shooter.weakPoints[2].tree, nullptr);
    // The zone goes to character slot i, not to the boss.
    EXPECT_EQ(f.host.zones, (std::vector<std::array<int, 2>>{{29, 2}}));
    // A destroyed point takes no more hits; a node that is no weak point takes none.
    f.shooter.handleProjectileImpact(f.point(2));
    f.shooter.handleProjectileImpact(ObjectRef{f.body.get(), 0, 0});
    EXPECT_EQ(f.shooter.weakPointsDestroyed, 1);
    EXPECT_TRUE(f.shooter.weakPointsArmed);
}

TEST(EnemyBoss, TheSixthDestroyedPointDisarmsThem) {
    BossFixture f;
    f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
    for (int i = 5; i >= 0; --i) {
        for (int hit = 0; hit < 3; ++hit) f.shooter.handleProjectileImpact(f.point(i));
        EXPECT_EQ(f.shooter.weakPointsArmed, i != 0) << i;
    }
    EXPECT_EQ(f.shooter.weakPointsDestroyed, 6);
    ASSERT_EQ(f.host.zones.size(), 6u);
    EXPECT_EQ(f.host.zones.front(), (std::array<int, 2>{32, 5}));
    EXPECT_EQ(f.host.zones.back(), (std::array<int, 2>{27, 0}));
}

TEST(EnemyBoss, SpeedAndShotLifeFollowHealthAndDifficulty) {
    BossFixture f;
    f.loadMap();
    f.place(kEnemy, 5, 5);
    f.shooter.difficulty = 2;
    f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
    EXPECT_EQ(f.shooter.bossBaseSpeed, 1.4f);
    CombatSlot& s = f.slot(kEnemy);
    s.health = 40;
    s.state = 29;
    s.moveAnimation = f.shooter.entryById(&f.cls, 13);
    AnimationState& a = *f.perso(kEnemy).animation;
    a.frame = 1.0f;
    f.shooter.dispatchPersoAction(f.perso(kEnemy), kEnemy);
    EXPECT_FLOAT_EQ(f.shooter.bossSpeed, 2.8f);
    EXPECT_FLOAT_EQ(a.frame, 3.8f);
    EXPECT_FLOAT_EQ(f.shooter.bossShotLife[kEnemy], 30.0f / 1.4f);
    EXPECT_EQ(f.host.bars, 1);
}

TEST(EnemyBoss, TheSharedEffectDescriptorIsNeverWritten) {
    // Without a descriptor the boss runs (nothing is written through a null pointer); with
    // one, the descriptor every shot of that effect shares keeps its own life.
    for (bool withEffect : {false, true}) {
        SCOPED_TRACE(withEffect);
        BossFixture f;
        f.loadMap();
        f.place(kEnemy, 5, 5);
        f.shooter.difficulty = 0;
        f.shooter.initializeShootAction(kEnemy, f.perso(kEnemy));
        f.shooter.effectDescriptors.descriptors.push_back({});
        f.shooter.effectDescriptors.descriptors.back().launchDelay = 7.0f;
        f.shooter.bossEffect = withEffect ? &f.shooter.effectDescriptors.descriptors.back() : nullptr;
        f.slot(kEnemy).health = 150;
        f.slot(kEnemy).moveAnimation = f.shooter.entryById(&f.cls, 13);
        f.shooter.dispatchPersoAction(f.perso(kEnemy), kEnemy);
        EXPECT_EQ(f.shooter.effectDescriptors.descriptors.back().launchDelay, 7.0f);
        EXPECT_EQ(f.shooter.bossShotLife[kEnemy], 60.0f);
    }
}

// The boss's strike carries it over the map without a path check. Landing on a tile that
// another character holds, it takes nothing there: its next step neither writes the door
// cell's type it stood on before over the other's tile nor releases that door cell again,
// where another walker still stands.
TEST(EnemyBoss, AStrikeOntoAnotherCharactersTileTakesNothingThere) {
    constexpr std::int32_t kOther = EnemyFixture::kBesideEast;
    constexpr std::int32_t kInDoor = EnemyFixture::kBesideInDoor;
    BossFixture f;
    f.placeBetweenTwoOthersOnADoor();
    ASSERT_EQ(f.navMap.doorSlots()[3].occupancy, 2);
    CombatSlot& s = f.slot(kEnemy);
    s.state = 19;
    s.moveAnimation = f.shooter.entryById(&f.cls, 12);
    f.shooter.bossLeapX = 10.0f;  // a tile a step along +x
    f.shooter.bossLeapZ = 0.0f;

    f.shooter.dispatchPersoAction(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(s.tileX, 6);
    EXPECT_EQ(f.navMap.doorSlots()[3].occupancy, 1);
    f.shooter.dispatchPersoAction(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(s.tileX, 7);
    EXPECT_EQ(f.navMap.doorSlots()[3].occupancy, 1) << "the other walker stays counted in the door cells";
    EXPECT_EQ(f.navMap.tileType(0, 6, 5), -128) << "the other's tile stays held";
    EXPECT_EQ(f.navMap.tileType(0, 7, 5), -128) << "the boss holds its new tile";
    f.shooter.leaveTile(kOther);
    f.shooter.leaveTile(kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 5), 4);
    EXPECT_EQ(f.navMap.tileType(0, 7, 5), 1);
    EXPECT_EQ(f.navMap.tileType(0, 5, 5), 0x13);
}

TEST(EnemyBoss, ALeapAnimationWithoutFramesLeapsNowhere) {
    BossFixture f;
    f.loadMap();
    f.place(EnemyFixture::kPlayer, 10, 10);
    f.place(kEnemy, 5, 5);
    f.cls.animations.clear();
    f.addAnimation(60, 5, 0);  // the leap, without frames
    CombatSlot& s = f.slot(kEnemy);
    s.stateTimer = -1.0f;
    f.slot(EnemyFixture::kPlayer).layer = 0;
    f.shooter.leaveTile(EnemyFixture::kPlayer);
    ASSERT_TRUE(f.shooter.updatePersoMeleeLeap(f.perso(kEnemy), kEnemy));
    EXPECT_EQ(f.shooter.bossLeapX, 0.0f);
    EXPECT_EQ(f.shooter.bossLeapZ, 0.0f);
}

}  // namespace
}  // namespace velmora::game::testing
