#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ani.h"
#include "game/combat/shooter.h"
#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_install.h"

namespace velmora::game {
namespace {

namespace synthetic = testkit::synthetic;

vm::TagWorldCall worldCall(GameSession& session, vm::TagContext& context, std::uint16_t opcode, std::int32_t operand) {
    return vm::TagWorldCall{opcode, context, session.vm, {operand, 0, 0, 0}};
}

// The start area with its guide standing in for the player: the spawn search starts the
// fight through the session's hooks, a shot of the player flies with its effects, and the
// end of the fight gives the player back its adventure mode.
TEST(SessionCombat, ASpawnSearchStartsTheFightAndAShotFliesThroughTheSession) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    const std::int32_t guide = synthetic.loadStartArea();
    ASSERT_GE(guide, 0);
    session.persos.playerSlot = guide;
    ASSERT_TRUE(session.navMap.loaded()) << "the hall's MAP2D file reached the navigation map";
    EXPECT_EQ(session.world.shooter, &session.shooter);

    // The stand-in player walks the player's move graph, which has the shooting stance.
    synthetic.walkThePlayersGraph(guide);
    vm::TagContext context{};
    auto started = session.shooter.startSpawnSearch(worldCall(session, context, 80, -1));
    ASSERT_TRUE(started.ok()) << started.error().message;
    Shooter& shooter = session.shooter;
    EXPECT_TRUE(shooter.active);
    EXPECT_EQ(shooter.weaponSlot, Shooter::kDefaultWeaponSlot);
    const Perso& player = session.persos.persos[static_cast<std::size_t>(guide)];
    EXPECT_EQ(player.mode, Shooter::kModeShooting);
    EXPECT_EQ(session.pendingSceneRelease, Shooter::kOnFootScreen) << "the on-foot screen opened";
    EXPECT_EQ(session.updater.controller.perso, &player) << "the player controller drives the player";
    ASSERT_NE(shooter.findEffectDescriptor(synthetic::kShotEffect), nullptr) << "shoot2.sfx was read";
    EXPECT_TRUE(shooter.errors.empty()) << shooter.errors.front();

    // One shot of the player, flying along -x from beside it.
    Projectile* shot = shooter.firstFreeProjectile();
    ASSERT_NE(shot, nullptr);
    shot->active = 1;
    shot->owner = guide;
    shot->speed = 40.0f;
    shot->damage = 5;
    shot->descriptor = shooter.findEffectDescriptor(synthetic::kShotEffect);
    shot->position = {player.position[0] - 100.0f, player.position[1] - 40.0f, player.position[2]};
    shooter.launchProjectile(*shot, kIdentity3, {-1.0f, 0.0f, 0.0f});
    const float startX = shot->position[0];
    for (int i = 0; i < 3; ++i) {
        session.world.clockNow += 33;
        session.frame(1.0f);
    }
    EXPECT_EQ(player.mode, Shooter::kModeShooting) << "the fight step keeps the player shooting";
    EXPECT_LT(shot->position[0], startX) << "the shot flew";
    EXPECT_FLOAT_EQ(shot->travelled, 3.0f * 40.0f);

    shooter.endFightScene();
    EXPECT_FALSE(shooter.active);
    EXPECT_EQ(player.mode, 1);
    for (const Projectile& p : shooter.projectiles) EXPECT_EQ(p.active, 0);
    EXPECT_EQ(session.updater.controller.perso, nullptr);
}

// The fight's characters animate from the catalogue the crowd loaded with the area, and a
// random pick of theirs is a draw of the session's generator through the crowd.
TEST(SessionCombat, TheFightAnimatesFromTheCrowdsCatalogue) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    ASSERT_GE(synthetic.loadStartArea(), 0);
    ASSERT_TRUE(session.crowd->catalogue.has_value()) << "the hall's catalogue";
    const formats::AniClass* walkers = session.shooter.bankClass(1);
    ASSERT_NE(walkers, nullptr);
    EXPECT_EQ(walkers, session.crowd->catalogue->findClass(1));
    const std::uint32_t before = session.random.state;
    const formats::AniAnimation* walk = session.shooter.randomEntry(walkers, 0);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->kind, 0u);
    EXPECT_NE(session.random.state, before) << "the pick drew from the session's generator";
    EXPECT_EQ(session.shooter.bankClass(99), nullptr);
    EXPECT_EQ(session.crowd->errors.back(), "Passers: character 99 not in the .ani");
}

// The start area's guide as the player, on the player's move graph, with the arena's weapon
// (counted as carried, as the inventory lists are once a game starts) and five shots in its
// count (entry 0), its fight started by the spawn search.
void armTheGuide(testfix::SyntheticSession& synthetic, std::int32_t& guide) {
    GameSession& session = *synthetic.session;
    guide = synthetic.loadStartArea();
    ASSERT_GE(guide, 0);
    session.persos.playerSlot = guide;
    synthetic.walkThePlayersGraph(guide);
    session.shooter.inventoryIndex = [](int id) { return id == synthetic::kArenaWeapon ? 0 : -1; };
    ASSERT_TRUE(session.tagCharacters.setCharacterStat(guide, 35, 5).ok());
    vm::TagContext context{};
    auto started = session.shooter.startSpawnSearch(worldCall(session, context, 80, synthetic::kArenaWeapon));
    ASSERT_TRUE(started.ok()) << started.error().message;
}

// The guide's figure has a hand but no shoulder node: the check that its muzzle is not
// inside a wall has no segment to test, and its shot leaves the hand although a wall
// stands between the world's origin and the guide.
TEST(SessionCombat, AFigureWithoutAShoulderFiresItsWeapon) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    std::int32_t guide = -1;
    ASSERT_NO_FATAL_FAILURE(armTheGuide(synthetic, guide));
    Perso& player = session.persos.persos[static_cast<std::size_t>(guide)];
    ASSERT_GE(player.heldObject, 0) << "the weapon is in the guide's hand";
    ASSERT_LT(player.partNodes[3], 0) << "the figure has no shoulder";

    // Every segment from the world's origin meets a wall.
    const Shooter::Vec3 origin{0.0f, 0.0f, 0.0f};
    session.shooter.segmentBlocked = [&](const Shooter::Vec3& from, const Shooter::Vec3&) { return from == origin; };
    session.shooter.segmentHit = [&](const Shooter::Vec3& from, const Shooter::Vec3&, Shooter::Vec3& point, ObjectRef*) {
        point = from;
        return from == origin;
    };
    EXPECT_TRUE(session.shooter.addFireProjectile(player));
    int flying = 0;
    for (const Projectile& p : session.shooter.projectiles) flying += p.active != 0 && p.owner == guide ? 1 : 0;
    EXPECT_EQ(flying, 1);
    EXPECT_EQ(session.tagCharacters.getCharacterStat(guide, 35, 0).value(), 4);
}

// An enemy's weapon that counts its shots fires while it has one and spends it; once its
// count is spent it fires nothing (spending from 0 would wrap the count to 65535). The guide
// holds the arena's weapon and another figure is the player.
TEST(SessionCombat, AnEnemysEmptyWeaponFiresNothing) {
    struct Case {
        const char* what;
        int shots;
        bool fires;
        int left;
    };
    const Case cases[] = {
        {"loaded", 2, true, 1},
        {"spent", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfix::SyntheticSession synthetic;
        GameSession& session = *synthetic.session;
        std::int32_t guide = -1;
        ASSERT_NO_FATAL_FAILURE(armTheGuide(synthetic, guide));
        Perso& enemy = session.persos.persos[static_cast<std::size_t>(guide)];
        ASSERT_GE(enemy.heldObject, 0) << "the weapon is in the guide's hand";

        // Another figure becomes the player: the guide is now an enemy with the weapon.
        constexpr std::int32_t kPlayer = 5;
        ASSERT_TRUE(session.persos.load(kPlayer, "MIRA.3DO", -1));
        ASSERT_TRUE(session.persos.attach(kPlayer));
        session.persos.setPosition(kPlayer, {enemy.position[0] + 300.0f, enemy.position[1], enemy.position[2]}, 0.0f);
        session.persos.playerSlot = kPlayer;
        ASSERT_TRUE(session.tagCharacters.setCharacterStat(guide, 35, c.shots).ok());
        int shownCounts = 0;
        session.shooter.showAmmunition = [&](int) { ++shownCounts; };

        EXPECT_EQ(session.shooter.addFireProjectile(enemy), c.fires);
        int flying = 0;
        for (const Projectile& p : session.shooter.projectiles) flying += p.active != 0 && p.owner == guide ? 1 : 0;
        EXPECT_EQ(flying, c.fires ? 1 : 0);
        EXPECT_EQ(session.tagCharacters.getCharacterStat(guide, 35, 0).value(), c.left);
        EXPECT_EQ(shownCounts, 0) << "an enemy's count is not the player's counter";
    }
}

// The shooting screen is shown while its code is pending, and on the mech screen the
// action log takes the shooting mode's pending code.
TEST(SessionCombat, TheMechScreenTakesThePendingActionCode) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    session.pendingSceneRelease = Shooter::kMechScreen;
    session.shooter.logEvent = Shooter::kLogEnemyHurt;
    session.renderShootScreen();
    EXPECT_TRUE(session.shootScreenVisible);
    EXPECT_EQ(session.shooter.logEvent, 0);
    EXPECT_EQ(session.actionLog.entries()[0], Shooter::kLogEnemyHurt);
    session.pendingSceneRelease = 0;
    session.renderShootScreen();
    EXPECT_FALSE(session.shootScreenVisible);
}

}  // namespace
}  // namespace velmora::game

namespace velmora::game {
namespace {

// A standing target in the fight: the player's shot flies into it through the frame loop,
// takes its health and leaves the enemy-hurt code for the action log; a second shot kills it.
TEST(SessionCombat, APlayersShotHitsAStandingTarget) {
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    const std::int32_t guide = synthetic.loadStartArea();
    ASSERT_GE(guide, 0);
    session.persos.playerSlot = guide;
    Shooter& shooter = session.shooter;
    shooter.active = true;
    shooter.effectDescriptors = formats::parseEffectFile(synthetic.files.read("SCPTDATA/shoot2.sfx").value()).value();

    constexpr std::int32_t kTarget = 5;
    ASSERT_TRUE(session.persos.load(kTarget, "MIRA.3DO", -1));
    ASSERT_TRUE(session.persos.attach(kTarget));
    const Perso& player = session.persos.persos[static_cast<std::size_t>(guide)];
    const std::array<float, 3> at{player.position[0] + 400.0f, player.position[1], player.position[2] + 400.0f};
    session.persos.setPosition(kTarget, at, 0.0f);
    Perso& target = session.persos.persos[static_cast<std::size_t>(kTarget)];
    target.mode = Shooter::kModeShooting;
    CombatSlot& slot = shooter.slots[kTarget];
    slot.flags = CombatSlot::kSetUp;
    slot.health = 8;
    slot.aniClass = 4;
    slot.requestedAction = -1;

    const auto fire = [&] {
        Projectile* shot = shooter.firstFreeProjectile();
        shot->active = 1;
        shot->owner = guide;
        shot->speed = 30.0f;
        shot->damage = 5;
        shot->descriptor = shooter.findEffectDescriptor(testkit::synthetic::kShotEffect);
        shot->position = {at[0] + 150.0f, at[1] - 30.0f, at[2]};
        shooter.launchProjectile(*shot, kIdentity3, {-1.0f, 0.0f, 0.0f});
        for (int i = 0; i < 12 && shot->active != 0; ++i) shooter.updateProjectiles();
        return shot->active == 0;
    };
    ASSERT_TRUE(fire()) << "the shot ended";
    EXPECT_EQ(slot.health, 3);
    EXPECT_EQ(shooter.logEvent, Shooter::kLogEnemyHurt);
    shooter.logEvent = 0;
    ASSERT_TRUE(fire());
    EXPECT_LT(slot.health, 1);
    EXPECT_EQ(shooter.logEvent, Shooter::kLogEnemyDied);
}

}  // namespace
}  // namespace velmora::game
