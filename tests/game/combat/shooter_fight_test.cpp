#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/characters/player_controller.h"
#include "game/combat/combat_slot.h"
#include "game/combat/shooter.h"
#include "tests/game/combat/nav_map_fixtures.h"
#include "tests/game/combat/shooter_fixture.h"

namespace velmora::game {
namespace {

using testing::ShooterFixture;

constexpr std::uint32_t kArea = testfix::TagCharactersRig::kArea;

// A fixture with an area whose record holds the characters, and a way to write their
// statistics as the scripts would (stat 7 is read-only for scripts: it goes into the
// record's bytes).
struct FightFixture : ShooterFixture {
    FightFixture() { rig.area(0, kArea); }

    Perso& character(std::int32_t slot, std::int16_t id) {
        Perso& p = rig.character(slot, id);
        rig.persos.persos[static_cast<std::size_t>(slot)].id = id;
        return p;
    }
    void setStat(std::int32_t slot, int stat, int value) {
        ASSERT_TRUE(rig.characters.setCharacterStat(slot, stat, value).ok()) << stat;
    }
    void setAmmunition(std::int32_t slot, int entry, int count) {
        setStat(slot, 35, static_cast<int>((static_cast<std::uint32_t>(entry) << 16) | static_cast<std::uint32_t>(count)));
    }
    int ammunition(std::int32_t slot, int entry) { return rig.characters.getCharacterStat(slot, 35, entry).value(); }
    void setClass(std::int16_t id, std::int32_t cls) {
        auto bytes = rig.persos.ficheBytes(id);
        ASSERT_GE(bytes.size(), 180u);
        for (int i = 0; i < 4; ++i) bytes[176 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cls >> (8 * i));
    }
};

TEST(ShooterWeapons, CyclingSkipsUnusableSlotsAndAlwaysEnds) {
    struct Case {
        const char* what;
        std::int32_t start;
        std::set<int> inInventory;  // weapon slots whose object the inventory holds
        std::array<int, 5> ammunition;  // statistic 35, entries 0 to 4 (slots 5 to 9)
        std::int32_t slotAfter;
        bool shown;
    };
    const Case cases[] = {
        {"the next slot with ammunition", 5, {5, 6, 12}, {0, 3, 0, 0, 0}, 6, true},
        {"slots 5 to 9 without ammunition are passed", 6, {5, 6, 7, 12}, {0, 3, 0, 0, 0}, 12, true},
        {"past 14 the cycle wraps to 5", 12, {5, 6, 12}, {4, 0, 0, 0, 0}, 5, true},
        {"back at the start: no weapon", 6, {6}, {0, 3, 0, 0, 0}, 6, false},
        {"from no weapon slot at all the search ends", -1, {}, {0, 0, 0, 0, 0}, -1, false},
        {"from no weapon slot a usable one is found", -1, {13}, {0, 0, 0, 0, 0}, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& perso = f.character(3, 40);
        for (int entry = 0; entry < 5; ++entry) f.setAmmunition(3, entry, c.ammunition[static_cast<std::size_t>(entry)]);
        f.shooter.weaponObjectId = [](int slot) { return 100 + slot; };
        f.shooter.inventoryIndex = [&](int id) { return c.inInventory.count(id - 100) != 0 ? 0 : -1; };
        f.shooter.weaponSlot = c.start;
        f.shooter.cycleWeapon = true;
        EXPECT_EQ(f.shooter.spawnScenarioObject(perso), -1) << "no model name hook: nothing is created";
        EXPECT_EQ(f.shooter.weaponSlot, c.slotAfter);
        EXPECT_EQ(f.shooter.weaponShown, c.shown);
        EXPECT_TRUE(f.shooter.cycleWeapon);
    }
}

TEST(ShooterWeapons, SpawnSearchTakesTheSlotHoldingTheObjectElseSlot11) {
    struct Case {
        const char* what;
        std::int32_t operand;
        bool hook;
        std::int32_t slot;
    };
    const Case cases[] = {
        {"object in slot 7", 107, true, 7},
        {"object outside slots 5 to 14", 104, true, 11},
        {"operand -1", 0xFFFF, true, 11},
        {"no hook", 107, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        if (c.hook) f.shooter.weaponObjectId = [](int slot) { return 100 + slot; };
        vm::TagContext context;
        vm::TagWorldCall call{80, context, f.rig.vm, {c.operand, 0, 0, 0}};
        // No player: the spawn scene fails, but the slot is chosen before it.
        auto result = f.shooter.startSpawnSearch(call);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, "Shooter: no player");
        EXPECT_EQ(f.shooter.weaponSlot, c.slot);
        EXPECT_TRUE(f.shooter.weaponShown);
        EXPECT_FALSE(f.shooter.cycleWeapon);
    }
}

// A character holding a weapon object of kind 2, whose ammunition is counted in entry 0 of
// statistic 35. The object has a node but no muzzle, so the shot stops once it has spent its
// ammunition.
TEST(ShooterWeapons, FiringSpendsOneShotOfTheWeaponsOwnEntryAndNeverWraps) {
    struct Case {
        const char* what;
        const WeaponRow* weapon;
        int before;
        int after;
        int otherEntry;
    };
    const Case cases[] = {
        {"a loaded weapon loses one shot", &kEnemyWeapons[1], 3, 2, 9},
        {"the last shot leaves 0", &kEnemyWeapons[1], 1, 0, 9},
        {"an empty weapon is not written below 0", &kEnemyWeapons[1], 0, 0, 9},
        {"entry 3 of a kind-4 weapon", &kEnemyWeapons[3], 5, 4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& perso = f.character(3, 40);
        const int entry = c.weapon->ammunition - 1;
        f.setAmmunition(3, entry, c.before);
        f.setAmmunition(3, entry + 1, c.otherEntry);
        perso.heldObject = 0;
        f.rig.objects.objects[0].node = 5;
        f.shooter.slots[3].weapon = c.weapon;
        EXPECT_FALSE(f.shooter.addFireProjectile(perso)) << "no muzzle: no projectile";
        EXPECT_EQ(f.ammunition(3, entry), c.after);
        EXPECT_EQ(f.ammunition(3, entry + 1), c.otherEntry) << "the next weapon's entry is untouched";
        for (const Projectile& p : f.shooter.projectiles) EXPECT_EQ(p.active, 0);
    }
}

// The player's counter after the fire key, for a weapon of each sort. A weapon that counts
// its shots shows what is left, and an empty one fires nothing and keeps showing 0 (-1
// would hide the counter); only a weapon that counts nothing hides it. The held object has
// no muzzle, so a shot that is fired stops once it has spent its ammunition.
TEST(ShooterWeapons, ThePlayersCounterShowsTheShotsLeftAndNeverANegativeNumber) {
    struct Case {
        const char* what;
        int kind;
        int before;
        int after;
        int shown;
    };
    const Case cases[] = {
        {"a loaded weapon shows one shot less", 2, 3, 2, 2},
        {"the last shot leaves 0", 2, 1, 0, 0},
        {"an empty weapon keeps showing 0", 2, 0, 0, 0},
        {"a weapon that counts nothing hides the counter", 1, 4, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& player = f.character(2, 40);
        f.rig.persos.playerSlot = 2;
        f.setAmmunition(2, 0, c.before);
        player.heldObject = 0;
        f.rig.objects.objects[0].node = 5;
        f.rig.slots.objectIds[0] = 77;
        f.shooter.objectKind = [&](int) { return std::optional<int>(c.kind); };
        f.shooter.objectModelName = [](int) { return std::string("GUN"); };
        std::vector<int> shown;
        f.shooter.showAmmunition = [&](int count) { shown.push_back(count); };
        f.shooter.slots[2].weapon = &kPlayerWeapons[static_cast<std::size_t>(c.kind - 1)];
        EXPECT_FALSE(f.shooter.addFireProjectile(player));
        EXPECT_EQ(f.ammunition(2, 0), c.after);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.shown);
        if (c.shown >= 0) {
            for (int count : shown) EXPECT_GE(count, 0);
        }
        for (const Projectile& p : f.shooter.projectiles) EXPECT_EQ(p.active, 0);
    }
}

// A fire node whose count is spent fires nothing: its timer is not started and its count
// not written. (The profile's interval sits at record offset 202 + 2 x node.)
TEST(ShooterWeapons, AFireNodeWithoutAmmunitionFiresNothing) {
    struct Case {
        const char* what;
        int ammunition;
        float timer;
        int left;
    };
    const Case cases[] = {
        {"loaded: the shot spends one and starts the timer", 2, 25.0f, 1},
        {"spent: nothing", 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& enemy = f.character(3, 40);
        auto record = f.rig.persos.ficheBytes(40);
        ASSERT_GE(record.size(), 206u);
        record[202 + 2] = 25;
        record[202 + 3] = 0;
        enemy.fireNodes[1] = 1;
        f.setAmmunition(3, 1, c.ammunition);
        f.shooter.spawnProjectile(enemy, 1, {0.0f, 0.0f, -100.0f});
        EXPECT_EQ(enemy.timers[1], c.timer);
        EXPECT_EQ(f.ammunition(3, 1), c.left);
        if (c.ammunition == 0) {
            for (const Projectile& p : f.shooter.projectiles) EXPECT_EQ(p.active, 0);
        }
    }
}

// Held down, the fire key shoots once every `interval` ticks of the weapon, the cooldown
// counting down by the step time: the first shot at once, each next one when the cooldown
// has run out and been set again, never a tick before.
TEST(ShooterAim, TheRateOfFireFollowsTheWeaponsInterval) {
    struct Case {
        const char* what;
        const WeaponRow* weapon;
        float step;
        std::vector<int> shots;  // the ticks of 0 to 31 on which a shot is fired
    };
    const Case cases[] = {
        {"interval 15", &kEnemyWeapons[0], 1.0f, {0, 15, 30}},
        {"interval 4", &kEnemyWeapons[2], 1.0f, {0, 4, 8, 12, 16, 20, 24, 28}},
        {"interval 15 at two ticks a step", &kEnemyWeapons[0], 2.0f, {0, 8, 16, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        f.character(2, 41);
        f.rig.persos.playerSlot = 2;
        Perso& enemy = f.character(3, 40);
        CombatSlot& slot = f.shooter.slots[3];
        slot.weapon = c.weapon;
        f.rig.updater.frameDelta = c.step;
        std::vector<int> shots;
        for (int tick = 0; tick < 32; ++tick) {
            bool fire = true;
            f.shooter.attackAnimationTick(enemy, fire);
            EXPECT_FALSE(fire);
            if ((slot.flags & CombatSlot::kShotFired) != 0) shots.push_back(tick);
        }
        EXPECT_EQ(shots, c.shots);
    }
}

// An enemy's shot aims at its target with a spread drawn at three call sites whatever the
// target's size. A target with no radius (D = 0) or standing at the shooter's chest (no aim
// direction) must neither divide by zero nor turn NaN into an integer.
TEST(ShooterAim, EnemySpreadDrawsAllThreeSitesAndDegenerateAimsStayFinite) {
    struct Case {
        const char* what;
        std::array<float, 3> target;
    };
    const Case cases[] = {
        {"a target ahead", {0.0f, 0.0f, -300.0f}},
        {"a target on the shooter", {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& enemy = f.character(3, 40);
        Perso& target = f.character(4, 41);
        target.position = c.target;
        std::vector<std::uint32_t> sites;
        f.shooter.random.override = [&](std::uint32_t site) {
            sites.push_back(site);
            return 7;
        };
        CombatSlot& slot = f.shooter.slots[3];
        slot.weapon = &kEnemyWeapons[0];
        slot.cooldown = kEnemyWeapons[0].interval;
        slot.aimWeight = 0.0f;
        slot.flags = CombatSlot::kAttacking | CombatSlot::kAttackFlagsSet;
        EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, true, slot), 2);
        EXPECT_EQ(sites, (std::vector<std::uint32_t>{Shooter::kSiteSpreadX, Shooter::kSiteSpreadY,
                                                      Shooter::kSiteSpreadZ}));
        EXPECT_NE(slot.flags & CombatSlot::kShotFired, 0u);
        EXPECT_EQ(slot.flags & CombatSlot::kAttacking, 0u);
    }
}

TEST(ShooterAim, AttackResultsFollowTheCooldownAndTheAimWeight) {
    FightFixture f;
    Perso& enemy = f.character(3, 40);
    CombatSlot& slot = f.shooter.slots[3];
    slot.weapon = &kEnemyWeapons[0];  // interval 15
    slot.cooldown = 15.0f;
    slot.aimWeight = 0.5f;
    f.rig.updater.frameDelta = 1.0f;
    // Not attacking: result 0, the weight rises, the cooldown never drops below 1.
    EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, false, slot), 0);
    EXPECT_FLOAT_EQ(slot.aimWeight, 0.6f);
    EXPECT_FLOAT_EQ(slot.cooldown, 14.0f);
    // Attacking: the weight falls by 0.2 a tick; while it is above 0 the result is 1 and the
    // cooldown waits.
    slot.cooldown = 15.0f;
    EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, true, slot), 1);
    EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, true, slot), 1);
    EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, true, slot), 1);
    EXPECT_FLOAT_EQ(slot.cooldown, 15.0f);
    EXPECT_EQ(f.shooter.updatePersoAttackAnimation(enemy, 4, true, slot), 2) << "weight 0 with a full cooldown";
    EXPECT_FLOAT_EQ(slot.cooldown, 14.0f);
}

TEST(ShooterFight, CombatStatisticsAndTheCombatFlag) {
    FightFixture f;
    f.character(3, 40);
    f.setStat(3, 1, 0);
    f.shooter.active = false;
    f.shooter.setCombatFlag(true);
    EXPECT_FALSE(f.shooter.combatHold) << "before the spawn scene the flag does nothing";
    EXPECT_TRUE(f.shooter.loadCombatStats(3));
    EXPECT_EQ(f.shooter.slots[3].health, 10) << "health 0 reads as 10";
    EXPECT_EQ(f.shooter.slots[3].flags, CombatSlot::kSetUp);
    f.shooter.active = true;
    f.shooter.setCombatFlag(true);
    EXPECT_NE(f.shooter.slots[3].flags & CombatSlot::kCombatHold, 0u);
    f.setStat(3, 1, 42);
    EXPECT_TRUE(f.shooter.loadCombatStats(3));
    EXPECT_EQ(f.shooter.slots[3].health, 42);
    EXPECT_EQ(f.shooter.slots[3].flags, CombatSlot::kSetUp | CombatSlot::kCombatHold) << "later slots take the hold";
}

// Characters enter the fight on the navigation map; a class-10 character always stands on
// layer 1, and the end of the fight gives every tile and door cell back.
TEST(ShooterFight, EntryPlacesCharactersAndTheEndRestoresTheirTiles) {
    struct Case {
        const char* what;
        std::int32_t cls;
        int layer;
    };
    const Case cases[] = {{"an ordinary enemy on the layer under it", 4, 0}, {"class 10 on layer 1", 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        ASSERT_TRUE(f.navMap
                            .load(testing::makeMap({testing::makeLayer(8, 8, 1, {}, 50.0f),
                                                    testing::makeLayer(8, 8, 1, {}, 100.0f)}),
                                  kArea)
                            .ok());
        f.passers.catalogue.emplace();
        f.passers.catalogue->classes.emplace_back().id = static_cast<std::uint32_t>(c.cls);
        Perso& enemy = f.character(3, 40);
        f.setClass(40, c.cls);
        enemy.position = {testing::kOriginX + 35.0f, 0.0f, testing::kOriginZ + 45.0f};
        f.shooter.active = true;
        f.shooter.startCharacterShooting(3);
        const CombatSlot& slot = f.shooter.slots[3];
        EXPECT_EQ(enemy.mode, Shooter::kModeShooting);
        EXPECT_EQ(slot.layer, c.layer);
        EXPECT_EQ(slot.tileX, 3);
        EXPECT_EQ(slot.tileZ, 4);
        EXPECT_EQ(f.navMap.tileType(c.layer, 3, 4), -128) << "the tile is held";
        EXPECT_EQ(slot.aniClass, c.cls);
        // Entering again does nothing: the character is already fighting.
        f.shooter.startCharacterShooting(3);
        EXPECT_EQ(f.navMap.tileType(c.layer, 3, 4), -128);

        f.shooter.endFightScene();
        EXPECT_FALSE(f.shooter.active);
        EXPECT_EQ(enemy.mode, 0);
        EXPECT_EQ(f.navMap.tileType(c.layer, 3, 4), 1) << "the tile is given back";
        EXPECT_EQ(slot.flags & CombatSlot::kSetUp, 0u);
    }
}

// A character joining the fight finds its animation class in the crowd's catalogue and its
// first idle animation by the crowd's draw; a class the catalogue lacks leaves it out of the
// fight with the crowd's message.
TEST(ShooterFight, CharactersAnimateFromTheCrowdsCatalogueAndDraws) {
    struct Case {
        const char* what;
        std::uint32_t catalogueClass;
        int draw;
        int idlePicked;  // index among the kind-11 animations; -1: not entered
    };
    const Case cases[] = {{"draw 0: the first idle", 4, 0, 0},
                          {"draw 5 of three idles: the third", 4, 5, 2},
                          {"draw 7 of three idles: the second", 4, 7, 1},
                          {"class not in the catalogue", 6, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        ASSERT_TRUE(f.navMap.load(testing::makeMap({testing::makeLayer(8, 8, 1, {}, 50.0f)}), kArea).ok());
        f.passers.catalogue.emplace();
        formats::AniClass& cls = f.passers.catalogue->classes.emplace_back();
        cls.id = c.catalogueClass;
        for (std::uint32_t id = 1; id <= 4; ++id) {
            formats::AniAnimation& a = cls.animations.emplace_back();
            a.kind = id == 2 ? 12u : 11u;  // idles 1, 3, 4 around an attack
            a.id = id;
        }
        std::vector<unsigned> sites;
        f.passers.randomOverride = [&](unsigned site) {
            sites.push_back(site);
            return c.draw;
        };
        Perso& enemy = f.character(3, 40);
        f.setClass(40, 4);
        enemy.position = {testing::kOriginX + 35.0f, 0.0f, testing::kOriginZ + 45.0f};
        f.shooter.startCharacterShooting(3);
        const CombatSlot& slot = f.shooter.slots[3];
        if (c.idlePicked < 0) {
            EXPECT_EQ(slot.bankClass, nullptr);
            EXPECT_EQ(enemy.mode, 0) << "not in the fight";
            EXPECT_TRUE(sites.empty());
            ASSERT_FALSE(f.passers.errors.empty());
            EXPECT_EQ(f.passers.errors.front(), "Passers: character 4 not in the .ani");
            continue;
        }
        EXPECT_EQ(slot.bankClass, &cls);
        EXPECT_EQ(enemy.mode, Shooter::kModeShooting);
        EXPECT_EQ(sites, std::vector<unsigned>{0x43460F}) << "one draw of the crowd's stream";
        const std::array<std::uint32_t, 3> idles = {1, 3, 4};
        ASSERT_NE(slot.moveAnimation, nullptr);
        EXPECT_EQ(slot.moveAnimation->id, idles[static_cast<std::size_t>(c.idlePicked)]);
        EXPECT_EQ(slot.attackOptions[0], 2u);
    }
}

}  // namespace
}  // namespace velmora::game

namespace velmora::game {
namespace {

// A projectile of the player on an enemy in the fight: health, the log code and the
// reaction; only the player's shots hurt enemies, and a kill writes its code over a
// pending one.
TEST(ShooterStrikes, PlayerShotsHurtAndKillEnemiesWithTheirLogCodes) {
    struct Case {
        const char* what;
        std::int32_t owner;
        int damage;
        int health;
        std::uint8_t pendingLog;
        int result;
        int healthAfter;
        std::uint8_t logAfter;
    };
    // Slot 2 is the player, slot 3 the enemy, slot 5 another enemy.
    const Case cases[] = {
        {"a hit", 2, 5, 10, 0, 0, 5, Shooter::kLogEnemyHurt},
        {"a hit leaves a pending code", 2, 5, 10, Shooter::kLogEnemyFired, 0, 5, Shooter::kLogEnemyFired},
        {"a kill writes over a pending code", 2, 5, 5, Shooter::kLogEnemyFired, 0, 0, Shooter::kLogEnemyDied},
        {"another enemy's shot is refused", 5, 5, 10, 0, -1, 10, 0},
        {"the player's damage 6 hurts only class 11", 2, 6, 10, 0, -1, 10, 0},
        {"an enemy already down answers its bit", 2, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        f.rig.persos.playerSlot = 2;
        Perso& enemy = f.character(3, 40);
        enemy.mode = Shooter::kModeShooting;
        f.shooter.active = true;
        CombatSlot& slot = f.shooter.slots[3];
        slot.health = c.health;
        slot.aniClass = 4;
        slot.requestedAction = -1;
        f.shooter.logEvent = c.pendingLog;
        Projectile p;
        p.owner = c.owner;
        p.velocity = {0.0f, 0.0f, -10.0f};
        const float segment[6] = {0, 0, 0, 0, 0, -10};
        EXPECT_EQ(f.shooter.Shooter::persoAttackSecondStrike(3, c.damage, p, segment), c.result);
        EXPECT_EQ(slot.health, c.healthAfter);
        EXPECT_EQ(f.shooter.logEvent, c.logAfter);
        if (c.result != -1 && c.health > 0) {
            EXPECT_NE(slot.flags & CombatSlot::kStruck, 0u);
            EXPECT_NE(slot.flags & CombatSlot::kEngaged, 0u);
        }
    }
}

// A hurt player is heard: a shot, a blow or an explosion that leaves the player standing
// runs the controller's callable with the sound it keeps for combat as the recoil starts. A
// player beaten by it, or a controller that drives no character, hears nothing from it.
TEST(ShooterStrikes, AHurtPlayerIsHeardThroughTheControllersCallable) {
    enum Blow { kShot, kMelee, kExplosion };
    struct Case {
        const char* what;
        Blow blow;
        int health;
        bool driven;
        bool heard;
    };
    const Case cases[] = {
        {"an enemy's shot", kShot, 50, true, true},
        {"a blow", kMelee, 50, true, true},
        {"an explosion", kExplosion, 50, true, true},
        {"a shot that beats the player", kShot, 1, true, false},
        {"an explosion that beats the player", kExplosion, 1, true, false},
        {"no character driven", kMelee, 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& player = f.character(2, 40);
        player.mode = Shooter::kModeShooting;
        f.rig.persos.playerSlot = 2;
        f.shooter.difficulty = 1;
        CombatSlot& slot = f.shooter.slots[2];
        slot.health = c.health;
        PlayerController& controller = f.rig.updater.controller;
        controller.perso = c.driven ? &player : nullptr;
        controller.landSound = 191;
        std::vector<int> heard;
        controller.footstep = [&](const std::int16_t& sound) {
            heard.push_back(sound);
            EXPECT_EQ(controller.flags & PlayerController::kRecoil, 0u) << "heard as the recoil starts";
        };
        const float blow[3] = {0.0f, 0.0f, -10.0f};
        switch (c.blow) {
            case kShot: {
                Projectile p;
                p.owner = 3;
                p.velocity = {0.0f, 0.0f, -10.0f};
                const float segment[6] = {0, 0, 0, 0, 0, -10};
                f.shooter.Shooter::persoAttackSecondStrike(2, 5, p, segment);
                break;
            }
            case kMelee: f.shooter.persoMeleeAttack(2, 5, blow); break;
            case kExplosion: f.shooter.Shooter::applyPersoAreaDamage(player.position, 20, -1, -1); break;
        }
        EXPECT_LT(slot.health, c.health) << "the blow landed";
        EXPECT_EQ(heard, c.heard ? std::vector<int>{191} : std::vector<int>{});
        EXPECT_EQ((controller.flags & PlayerController::kRecoil) != 0, c.heard);
    }
}

TEST(ShooterStrikes, AnExplosionHurtsOnlyWithinItsReach) {
    struct Case {
        const char* what;
        int strength;
        float distance;
        int healthAfter;
    };
    const Case cases[] = {
        {"strength 11 at 38 inches", 11, 38.0f, 9},
        {"strength 11 at 39 inches", 11, 39.0f, 10},
        {"strength 10 next to it", 10, 0.0f, 10},
        {"strength 30 at 100 inches kills", 30, 100.0f, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FightFixture f;
        Perso& enemy = f.character(3, 40);
        enemy.mode = Shooter::kModeShooting;
        enemy.position = {c.distance, 0.0f, 0.0f};
        f.shooter.active = true;
        f.shooter.slots[3].health = 10;
        f.shooter.slots[3].requestedAction = -1;
        f.shooter.Shooter::applyPersoAreaDamage({0.0f, 0.0f, 0.0f}, c.strength, -1, -1);
        EXPECT_EQ(f.shooter.slots[3].health, c.healthAfter);
    }
}

}  // namespace
}  // namespace velmora::game

namespace velmora::game {
namespace {

// The player's bookkeeping: a knock-down counts down and then sends the fight camera again;
// on the map the player's tile is held only while it has no health left.
TEST(ShooterPlayer, KnockDownCountsDownAndTheTileIsHeldOnlyWithoutHealth) {
    FightFixture f;
    ASSERT_TRUE(f.navMap.load(testing::makeMap({testing::makeLayer(8, 8, 1, {}, 50.0f)}), kArea).ok());
    Perso& player = f.character(2, 40);
    f.rig.persos.playerSlot = 2;
    player.position = {testing::kOriginX + 35.0f, 0.0f, testing::kOriginZ + 45.0f};
    f.shooter.active = true;
    f.rig.updater.frameDelta = 1.0f;
    CombatSlot& slot = f.shooter.slots[2];

    player.mode = Shooter::kModeKnockedDown;
    f.shooter.recoverTime = 1.5f;
    f.shooter.updatePersoObject(player, 2);
    EXPECT_FLOAT_EQ(f.shooter.recoverTime, 0.5f);
    EXPECT_EQ(player.mode, Shooter::kModeKnockedDown);
    EXPECT_TRUE(f.rig.host.cameraRequests.empty());
    f.shooter.updatePersoObject(player, 2);
    f.shooter.updatePersoObject(player, 2);
    EXPECT_EQ(player.mode, Shooter::kModeShooting) << "back in the fight once the time ran out";
    ASSERT_EQ(f.rig.host.cameraRequests.size(), 1u);
    EXPECT_EQ(f.rig.host.cameraRequests[0].mode, 4);
    EXPECT_EQ(f.rig.host.cameraRequests[0].targetArgA, 2);

    struct Case {
        const char* what;
        int health;
        int tileAfter;
    };
    const Case cases[] = {{"alive: the tile is given back at once", 5, 1},
                          {"no health: the tile stays held", 0, -128},
                          {"still none: still held", 0, -128},
                          {"health again: the tile is given back", 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slot.health = c.health;
        f.shooter.updatePersoObject(player, 2);
        EXPECT_EQ(slot.layer, 0);
        EXPECT_EQ(slot.tileX, 3);
        EXPECT_EQ(slot.tileZ, 4);
        EXPECT_EQ(f.navMap.tileType(0, 3, 4), c.tileAfter);
        EXPECT_EQ(f.navMap.fieldLayer(), 0) << "the distance field grows from the player's tile";
    }
}

}  // namespace
}  // namespace velmora::game
