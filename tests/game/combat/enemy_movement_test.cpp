#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/enemy_state_table.h"
#include "tests/game/combat/enemy_fixture.h"

namespace velmora::game::testing {
namespace {

constexpr std::int32_t kEnemy = EnemyFixture::kEnemy;
constexpr std::int32_t kPlayer = EnemyFixture::kPlayer;

// Row 3 of the map: type 0 at column 1, a wall at 3, type 1 at 5 and 6, a held tile at 8;
// type 0 above (5, 3); everything else type 4.
std::vector<std::string> testArt() {
    std::vector<std::string> art(20, std::string(20, '4'));
    art[3] = "4o4#4..4H44444444444";
    art[2][5] = 'o';
    return art;
}

TEST(EnemyPathCheck, ResultsByTheTileReached) {
    struct Case {
        const char* name;
        float dx, dz;
        int count;
        int result;
        std::int32_t column;  // tileX afterwards
    };
    // From the centre of (5, 3): x 155, z 235.
    const Case cases[] = {
            {"free to the right", 10, 0, 1, 0, 6},
            {"three steps onto the held tile", 10, 0, 3, -127, 5},
            {"onto a wall", -10, 0, 2, 3, 5},
            {"type 0 blocks", 0, -10, 1, 1, 5},
            {"outside the map", -200, 0, 1, -1, 5},
            {"no step stays", 0, 0, 1, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyFixture f;
        f.loadMap(testArt());
        CombatSlot& s = f.slot(kEnemy);
        s.layer = 0;
        s.tileX = 5;
        s.tileZ = 3;
        EXPECT_EQ(f.shooter.moveCharacterAlongPath(kEnemy, {155, 235, c.dx, c.dz}, c.count), c.result);
        EXPECT_EQ(s.tileX, c.column);
        EXPECT_EQ(s.tileZ, 3);
        if (c.result > 0) {
            // Blocked: the scratch point is the centre of the tile it stands on.
            EXPECT_EQ(f.shooter.pathScratch, (std::array<float, 2>{155, 235}));
        }
    }
}

TEST(EnemyPathCheck, TileChangeFlagAndCrossing) {
    EnemyFixture f;
    f.loadMap();
    CombatSlot& s = f.slot(kEnemy);
    s.layer = 0;
    s.tileX = 5;
    s.tileZ = 3;
    EXPECT_EQ(f.shooter.moveCharacterAlongPath(kEnemy, {155, 235, 0, 10}, 1), 0);
    EXPECT_NE(s.flags & CombatSlot::kTileChanged, 0u);
    EXPECT_EQ(f.shooter.pathScratch, (std::array<float, 2>{155, 245}));
    EXPECT_EQ(f.shooter.moveCharacterAlongPath(kEnemy, {155, 245, 0, 1}, 1), 0);
    EXPECT_EQ(s.flags & CombatSlot::kTileChanged, 0u);
    // While crossing a link the enemy holds no tile and nothing is checked.
    s.state = kStateCrossing;
    EXPECT_EQ(f.shooter.moveCharacterAlongPath(kEnemy, {155, 245, -500, 0}, 1), 0);
}

TEST(EnemyTiles, EnteringHoldsTheTileAndLeavingGivesItsTypeBack) {
    EnemyFixture f;
    f.loadMap(testArt());
    CombatSlot& s = f.slot(kEnemy);
    Perso& p = f.perso(kEnemy);
    s.layer = 0;
    s.tileX = 6;
    s.tileZ = 3;
    p.position = {167.0f, 0.0f, 236.0f};
    f.shooter.enterTile(p, kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 3), -128);
    EXPECT_EQ(s.tileType, 1);
    EXPECT_EQ(s.doorX, 167.0f);
    EXPECT_EQ(s.doorZ, 236.0f);
    // Entering again in the same step keeps the type the tile had.
    f.shooter.enterTile(p, kEnemy);
    EXPECT_EQ(s.tileType, 1);
    f.shooter.leaveTile(kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 3), 1);
    // No layer, or crossing a link alive: nothing is held or given back.
    s.layer = -1;
    f.shooter.enterTile(p, kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 3), 1);
    s.layer = 0;
    s.state = kStateCrossing;
    f.shooter.enterTile(p, kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 3), 1);
}

// A character holds one tile at a time, and only one it took itself. Placed on a tile that
// another holds, it takes nothing there and its leave gives nothing back; a second leave
// releases nothing more; entering a new tile without leaving gives the old one back.
TEST(EnemyTiles, OnlyATileTakenIsGivenBack) {
    constexpr std::int32_t kOther = EnemyFixture::kBesideEast;
    constexpr std::int32_t kInDoor = EnemyFixture::kBesideInDoor;
    struct Case {
        const char* what;
        std::int32_t column;  // where the enemy stands when it enters
        bool leaveFirst;      // it leaves its door cell before it moves on
        int leaves;           // leaves afterwards
        int doorWalkers;      // walkers the door cells count at the end
        int heldBefore;       // the other's tile (6, 5) at the end
        int firstTile;        // the enemy's first tile (5, 5) at the end
    };
    const Case cases[] = {
            {"onto another's tile", 6, true, 1, 1, -128, 0x13},
            {"onto another's tile, two leaves", 6, true, 2, 1, -128, 0x13},
            {"on its own tile, leaving twice", 5, false, 2, 1, -128, 0x13},
            {"onto a free tile without leaving", 7, false, 1, 1, -128, 0x13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyFixture f;
        f.placeBetweenTwoOthersOnADoor();
        ASSERT_EQ(f.navMap.doorSlots()[3].occupancy, 2);
        CombatSlot& s = f.slot(kEnemy);
        if (c.leaveFirst) f.shooter.leaveTile(kEnemy);
        s.tileX = c.column;
        f.shooter.enterTile(f.perso(kEnemy), kEnemy);
        for (int i = 0; i < c.leaves; ++i) f.shooter.leaveTile(kEnemy);
        EXPECT_EQ(f.navMap.doorSlots()[3].occupancy, c.doorWalkers) << "the walker in the other door cell stays counted";
        EXPECT_EQ(f.navMap.tileType(0, 6, 5), c.heldBefore) << "the other's tile stays its own";
        EXPECT_EQ(f.navMap.tileType(0, 5, 5), c.firstTile);
        EXPECT_EQ(f.navMap.tileType(0, 7, 5), 1);
        f.shooter.leaveTile(kOther);
        EXPECT_EQ(f.navMap.tileType(0, 6, 5), 4) << "and it gets its own type back";
    }
}

// Entering a new tile without leaving the last takes the new one and gives the last back,
// whichever way it lies: along its row, along its column, or across both.
TEST(EnemyTiles, EnteringANewTileTakesItAndGivesTheLastBack) {
    struct Case {
        const char* what;
        std::int32_t column, row;
    };
    const Case cases[] = {
            {"along the row", 6, 5},
            {"along the column", 5, 6},
            {"across both", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyFixture f;
        f.loadMap();
        f.place(kEnemy, 5, 5);
        ASSERT_EQ(f.navMap.tileType(0, 5, 5), -128);
        CombatSlot& s = f.slot(kEnemy);
        s.tileX = c.column;
        s.tileZ = c.row;
        f.shooter.enterTile(f.perso(kEnemy), kEnemy);
        EXPECT_EQ(f.navMap.tileType(0, c.column, c.row), -128) << "the new tile is taken";
        EXPECT_EQ(f.navMap.tileType(0, 5, 5), 1) << "the last one is given back";
        f.shooter.leaveTile(kEnemy);
        EXPECT_EQ(f.navMap.tileType(0, c.column, c.row), 1);
    }
}

// A character standing on another's tile takes nothing there: once the other has gone and
// the tile is free again, the character moving on must not mark it held for nobody.
TEST(EnemyTiles, AnothersTileIsNeverTakenOver) {
    constexpr std::int32_t kOther = EnemyFixture::kBesideEast;
    EnemyFixture f;
    f.placeBetweenTwoOthersOnADoor();
    CombatSlot& s = f.slot(kEnemy);
    f.shooter.leaveTile(kEnemy);
    s.tileX = 6;  // the other's tile
    f.shooter.enterTile(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 5), -128);
    f.shooter.leaveTile(kOther);
    ASSERT_EQ(f.navMap.tileType(0, 6, 5), 4) << "the other has gone";
    s.tileX = 7;
    f.shooter.enterTile(f.perso(kEnemy), kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 5), 4) << "nobody holds the tile left behind";
    EXPECT_EQ(f.navMap.tileType(0, 7, 5), -128);
    f.shooter.leaveTile(kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 6, 5), 4);
    EXPECT_EQ(f.navMap.tileType(0, 7, 5), 1);
}

// Crossing a link, an enemy gives back the tile it leaves and reserves the far tile, a door
// cell here, where another character already stands in the same door's cells. The
// reservation counts no walker in the door cell, so neither its end nor the enemy's later
// leave may take away the walker who is there; the enemy counts once it enters the tile.
TEST(EnemyTiles, ALinkCrossingReservesItsFarTileAndCountsNoWalkerThere) {
    constexpr std::int32_t kOther = EnemyFixture::kBesideInDoor;
    EnemyFixture f;
    std::vector<std::string> art(20, std::string(20, '.'));
    art[5][11] = 'D';
    art[5][12] = 'D';
    f.loadMap(art);
    f.character(kOther, 105);
    f.place(kOther, 12, 5);
    f.place(kEnemy, 5, 10);
    const auto walkers = [&] { return f.navMap.doorSlots()[3].occupancy; };
    ASSERT_EQ(walkers(), 1);
    float from[2], to[2];
    f.navMap.tileCenter(0, 5, 10, from);
    f.navMap.tileCenter(0, 11, 5, to);
    formats::MptLink link;
    link.key = 0;
    link.x = from[0];
    link.z = from[1];
    link.value16 = to[0];
    link.value24 = to[1];
    CombatSlot& s = f.slot(kEnemy);
    Perso& p = f.perso(kEnemy);
    s.link = &link;
    f.shooter.crossLinkStart(p, kEnemy);
    ASSERT_EQ(s.state, kStateCrossing);
    EXPECT_EQ(f.navMap.tileType(0, 5, 10), 1) << "the tile left behind has its type back";
    EXPECT_EQ(f.navMap.tileType(0, 11, 5), -128) << "the far tile is reserved";
    EXPECT_EQ(walkers(), 1);
    // Half way, then the rest of the way.
    s.lastX = from[0];
    s.lastZ = from[1];
    f.shooter.crossLinkStep(p, kEnemy, {(from[0] + to[0]) / 2, 0.0f, (from[1] + to[1]) / 2, 0.0f});
    EXPECT_EQ(s.state, kStateCrossing);
    f.shooter.leaveTile(kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 11, 5), -128) << "a crossing enemy keeps its reservation";
    s.lastX = (from[0] + to[0]) / 2;
    s.lastZ = (from[1] + to[1]) / 2;
    f.shooter.crossLinkStep(p, kEnemy, {to[0], 0.0f, to[1], 0.0f});
    ASSERT_NE(s.state, kStateCrossing);
    EXPECT_EQ(f.navMap.tileType(0, 11, 5), 0x13) << "the reservation ends with the crossing";
    EXPECT_EQ(walkers(), 1) << "the walker in the door's other cell stays counted";
    f.shooter.enterTile(p, kEnemy);
    EXPECT_EQ(f.navMap.tileType(0, 11, 5), -128);
    EXPECT_EQ(walkers(), 2);
    f.shooter.leaveTile(kEnemy);
    EXPECT_EQ(walkers(), 1);
    f.shooter.leaveTile(kOther);
    EXPECT_EQ(walkers(), 0);
    EXPECT_EQ(f.navMap.tileType(0, 11, 5), 0x13);
    EXPECT_EQ(f.navMap.tileType(0, 12, 5), 0x13);
}

// An enemy on (5, 5) facing -z, walking 4 inches a frame along -z.
struct WalkFixture : EnemyFixture {
    explicit WalkFixture(std::vector<std::string> art = {}) {
        addAnimation(9, 9, 20, {0.0f, 0.0f, -4.0f});
        loadMap(std::move(art));
        place(kEnemy, 5, 5);
        shooter.setMoveAnimation(perso(kEnemy), kEnemy, &cls.animations.back(), 0);
        shooter.leaveTile(kEnemy);
    }
    void step(float speed = 1.0f) {
        std::array<float, 4> p = shooter.position(kEnemy);
        shooter.updateCharacterMovement(perso(kEnemy), kEnemy, p, speed);
    }
};

TEST(EnemyWalk, FreeGroundMovesByTheAnimation) {
    WalkFixture f;
    f.step();
    EXPECT_FLOAT_EQ(f.perso(kEnemy).position[2], 251.0f);
    EXPECT_EQ(f.perso(kEnemy).position[0], 155.0f);
    // The tile held is the last one the two-step check reached.
    EXPECT_EQ(f.slot(kEnemy).tileZ, 4);
    EXPECT_EQ(f.navMap.tileType(0, 5, 4), -128);
    EXPECT_EQ(f.navMap.tileType(0, 5, 5), 1);
    EXPECT_EQ(f.slot(kEnemy).lastZ, 255.0f);
}

TEST(EnemyWalk, AClosedDoorPairHoldsTheEnemy) {
    WalkFixture f;
    f.slot(kEnemy).flags |= CombatSlot::kDoorClosed;
    f.step();
    EXPECT_EQ(f.perso(kEnemy).position[2], 255.0f);
    EXPECT_EQ(f.navMap.tileType(0, 5, 5), -128);
}

TEST(EnemyWalk, StandingEnemiesDoNotMove) {
    WalkFixture f;
    f.slot(kEnemy).flags |= CombatSlot::kStands;
    const float frame = f.perso(kEnemy).animation->frame;
    f.step();
    EXPECT_EQ(f.perso(kEnemy).position[2], 255.0f);
    EXPECT_EQ(f.perso(kEnemy).animation->frame, frame);
}

TEST(EnemyWalk, AWallAlongZTurnsItToSlideAlongX) {
    std::vector<std::string> art(20, std::string(20, '.'));
    art[4] = std::string(20, '#');  // the row ahead
    WalkFixture f(art);
    f.step();
    EXPECT_EQ(f.perso(kEnemy).heading, 270.0f);
    EXPECT_EQ(f.perso(kEnemy).position[2], 255.0f);
    EXPECT_NE(f.slot(kEnemy).flags & CombatSlot::kCornered, 0u);
}

TEST(EnemyWalk, WhileTurningTheHeadingIsLeftAlone) {
    std::vector<std::string> art(20, std::string(20, '.'));
    art[4] = std::string(20, '#');
    WalkFixture f(art);
    f.slot(kEnemy).flags |= CombatSlot::kTurning;
    f.perso(kEnemy).heading = 3.0f;
    f.step();
    EXPECT_EQ(f.perso(kEnemy).heading, 3.0f);
}

TEST(EnemyWalk, CorneredOnBothAxesTurnsAround) {
    std::vector<std::string> art(20, std::string(20, '.'));
    art[4] = std::string(20, '#');
    art[5][4] = '#';
    WalkFixture f(art);
    f.step();
    EXPECT_EQ(f.perso(kEnemy).heading, 450.0f);  // 270, then half a turn; brought into range later
}

// ---- Close attack with side steps ----

struct SideAttackFixture : EnemyFixture {
    explicit SideAttackFixture(std::vector<std::string> art) {
        for (std::uint32_t kind : {20u, 21u, 22u}) addAnimation(kind, kind);
        loadMap(std::move(art));
        place(kEnemy, 5, 15);
        place(kPlayer, 5, 12);
        setStat(kEnemy, 32, 100);
        setStat(kEnemy, 33, 10);
    }
};

TEST(EnemySideAttack, ChoosesByDrawAndFreeSides) {
    struct Case {
        const char* name;
        int pick;  // draw at 0x424A2C
        bool wallSide1, wallSide0;
        int kind;
    };
    const Case cases[] = {
            {"side 1 blocked, side 0 free: the side-0 step", 1, true, false, 20},
            {"both blocked: the plain attack", 2, true, true, 22},
            {"side 0 wanted and free", 2, false, false, 20},
            {"plain attack", 0, false, false, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> art(20, std::string(20, '.'));
        if (c.wallSide1) art[15][4] = '#';
        if (c.wallSide0) art[15][6] = '#';
        SideAttackFixture f(art);
        f.answers[kSiteSideAttackPick] = c.pick;
        f.shooter.chooseCloseAttackAnimation(kEnemy, kPlayer);
        EXPECT_EQ(f.currentKind(), c.kind);
        EXPECT_NE(f.slot(kEnemy).flags & CombatSlot::kTransition, 0u);
    }
}

TEST(EnemySideAttack, TheChanceStatisticAndExclusions) {
    std::vector<std::string> art(20, std::string(20, '.'));
    {
        SideAttackFixture f(art);
        f.setStat(kEnemy, 32, 30);
        f.answers[kSiteSideAttackChance] = 131;  // 31 is above the chance
        f.shooter.chooseCloseAttackAnimation(kEnemy, kPlayer);
        EXPECT_EQ(f.currentKind(), -1);
        EXPECT_EQ(f.draws, (std::vector<std::uint32_t>{kSiteSideAttackChance}));
    }
    {
        SideAttackFixture f(art);
        f.slot(kEnemy).flags |= CombatSlot::kBehaviour;
        f.shooter.chooseCloseAttackAnimation(kEnemy, kPlayer);
        EXPECT_EQ(f.currentKind(), -1);
        EXPECT_TRUE(f.draws.empty());
    }
    {
        // No plain attack and a pick of 0: the side is drawn.
        SideAttackFixture f(art);
        f.cls.animations.erase(f.cls.animations.begin() + 2);
        f.answers[kSiteSideAttackSide] = 1;
        f.shooter.chooseCloseAttackAnimation(kEnemy, kPlayer);
        EXPECT_EQ(f.currentKind(), 20);  // 1 + 1 = 2: side 0
        EXPECT_TRUE(f.drew(kSiteSideAttackSide));
    }
    {
        // A boss backs off instead of marking a transition.
        SideAttackFixture f(art);
        f.slot(kEnemy).flags |= CombatSlot::kBoss;
        f.shooter.chooseCloseAttackAnimation(kEnemy, kPlayer);
        EXPECT_NE(f.slot(kEnemy).flags & CombatSlot::kBackingOff, 0u);
        EXPECT_EQ(f.slot(kEnemy).flags & CombatSlot::kTransition, 0u);
    }
}

// ---- Turns ----

TEST(EnemyTurn, ATurnRequestQueuesItsAnimationOrTurnsInPlace) {
    EnemyFixture f;
    f.addAnimation(32, 32, 36);
    f.shooter.startTurn(f.perso(kEnemy), kEnemy, 180, 0x425321);
    EXPECT_EQ(f.slot(kEnemy).pendingAnimation, &f.cls.animations.back());
    EXPECT_EQ(f.slot(kEnemy).turnRate, -5.0f);
    EXPECT_EQ(f.draws, (std::vector<std::uint32_t>{0x425321}));
    // No kind-31 animation: five degrees per tick in place.
    f.perso(kEnemy).heading = 10.0f;
    f.shooter.startTurn(f.perso(kEnemy), kEnemy, 90, 0x425321);
    EXPECT_EQ(f.perso(kEnemy).heading, 15.0f);
    EXPECT_EQ(f.draws.size(), 1u);
}

TEST(EnemyTurn, ATurnAnimationWithoutFramesNeverDivides) {
    EnemyFixture f;
    f.addAnimation(30, 30, 0);
    f.shooter.startTurn(f.perso(kEnemy), kEnemy, -90, 0);
    EXPECT_EQ(f.slot(kEnemy).pendingAnimation, &f.cls.animations.back());
    EXPECT_EQ(f.slot(kEnemy).turnRate, 0.0f);
}

}  // namespace
}  // namespace velmora::game::testing
