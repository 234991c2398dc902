/*
 * Tests the shooter's ray test against characters built by the fixture, and its static hit rules.
 * Each ray case builds a fresh fixture, so collision bodies and characters never carry over from
 * one case to the next. The ray tests cover the nearest hit, the excluded slot, filters, which
 * collision-table and mover entries are candidates, and bad indices. The hit-rule tests feed
 * tables of inputs through hit direction, recoil, death kind, damage reduction and explosion loss.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "game/combat/shooter.h"
#include "tests/game/combat/shooter_fixture.h"

namespace velmora::game {
namespace {

using testing::ShooterFixture;
using testing::Vec3;

// Used to check that non-finite segments and directions give no hit or the fallback code.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Packs the two points as start then end into the six floats raycastObjects takes; the hit
// distance is measured from the start.
bool cast(ShooterFixture& f, const Vec3& from, const Vec3& to, int excluded, Shooter::RayHit& hit,
          const ObjectRef* filter = nullptr) {
    const float segment[6] = {from[0], from[1], from[2], to[0], to[1], to[2]};
    return f.shooter.raycastObjects(segment, excluded, hit, filter);
}

TEST(ShooterRaycast, NearestNodeOfTheCharactersWins) {
    struct Case {
        const char* what;
        Vec3 from;
        Vec3 to;
        int excluded;
        bool hit;
        std::int32_t entry;  // 1 is slot 4's tree, 2 slot 7's
        float distance;
    };
    // Slot 4 stands at x = -100, slot 7 at x = -200; boxes reach 10 inches around each.
    const Case cases[] = {
            {"the nearer of two on the line", {0, 0, 0}, {-300, 0, 0}, -1, true, 1, 90},
            {"from the other side", {-300, 0, 0}, {0, 0, 0}, -1, true, 2, 90},
            {"the excluded slot is passed through", {0, 0, 0}, {-300, 0, 0}, 4, true, 2, 190},
            {"a segment ending short of the box", {0, 0, 0}, {-85, 0, 0}, -1, false, -1, 0},
            {"through the root's reach beside the body", {0, 0, 25}, {-300, 0, 25}, -1, false, -1, 0},
            // Within the boxes' spheres but beside the boxes themselves: a level line above
            // them, and one that starts level with them and drifts off before it reaches them.
            {"level above the boxes", {0, 14, 0}, {-300, 14, 0}, -1, false, -1, 0},
            {"drifting off the boxes' side", {0, 0, 5}, {-300, 0, 35}, -1, false, -1, 0},
            {"starting inside a box", {-100, 0, 0}, {-100, 0, 50}, -1, true, 1, 0},
            {"zero length", {-100, 0, 0}, {-100, 0, 0}, -1, false, -1, 0},
            {"NaN end", {0, 0, 0}, {kNaN, 0, 0}, -1, false, -1, 0},
            {"NaN start", {kNaN, 0, 0}, {-300, 0, 0}, -1, false, -1, 0},
            {"infinite end", {0, 0, 0}, {-INFINITY, 0, 0}, -1, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShooterFixture f;
        // Slot 7, the farther one, goes into the collision table first, so the nearest hit must
        // win even though it is found second.
        f.addCharacter(7, {-200, 0, 0});
        f.addCharacter(4, {-100, 0, 0});
        std::swap(f.characters[0].entry, f.characters[1].entry);  // slot 4 is entry 1
        Shooter::RayHit hit;
        EXPECT_EQ(cast(f, c.from, c.to, c.excluded, hit), c.hit);
        EXPECT_EQ(hit.exists(), c.hit);
        if (c.hit) {
            EXPECT_EQ(hit.entry, c.entry);
            // Node 1 is the body; the root's sphere sits at y = 1000 and is never met.
            EXPECT_EQ(hit.node, 1) << "the body node";
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        }
    }
}

TEST(ShooterRaycast, EqualDistancesKeepTheFirstFoundAndAFilterNarrowsToOneNode) {
    ShooterFixture f;
    f.addCharacter(2, {-100, 0, 0});
    f.addCharacter(3, {-100, 0, 0});  // the same place: a tie
    Shooter::RayHit hit;
    ASSERT_TRUE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit));
    // Both boxes are met at distance 90, so only table order decides.
    EXPECT_EQ(hit.entry, f.characters[0].entry) << "the first in the table keeps a tie";

    const ObjectRef onlySecond{f.characters[1].tree.get(), 1, 1};
    ASSERT_TRUE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit, &onlySecond));
    EXPECT_EQ(hit.entry, f.characters[1].entry);
    const ObjectRef rootOnly{f.characters[1].tree.get(), 0, 1};
    // With 0 in place of 1 the filter points at the root node, whose sphere lies far above the
    // line.
    EXPECT_FALSE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit, &rootOnly)) << "the root node's own sphere is out of the way";
}

TEST(ShooterRaycast, CandidatesAreCharacterSlotsOnlyAndMoversAfterTheTable) {
    ShooterFixture f;
    f.addCharacter(4, {-100, 0, 0});
    // The character is not in the table: only the movers name it, and only the first 8.
    f.bodies.remove(5);
    Shooter::RayHit hit;
    EXPECT_FALSE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit));
    f.bodies.movers = {0, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_FALSE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit)) << "the ninth mover is not tested";
    f.bodies.movers = {0, 5};
    EXPECT_TRUE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit));

    // A crowd body and ids that name no character slot are passed over.
    ShooterFixture crowd;
    crowd.addCharacter(4, {-100, 0, 0});
    crowd.bodies.remove(5);
    // Id 5 now names a crowd body rather than a static one, and 101 and -7 name no character slot,
    // so no candidate is left; the shooter counts one note under that key.
    crowd.bodies.addDynamic(5);
    crowd.bodies.addStatic(101, {0, 0, 0});
    crowd.bodies.addStatic(-7, {0, 0, 0});
    EXPECT_FALSE(cast(crowd, {0, 0, 0}, {-300, 0, 0}, -1, hit));
    EXPECT_EQ(crowd.shooter.notes["RaycastObjects(instance object)"], 1);
}

TEST(ShooterRaycast, ABadRootOrModelIndexIsNoCharacter) {
    struct Case {
        const char* what;
        std::int32_t root;
        std::int32_t model;
    };
    // A root index of 9 is past the two-node tree, -1 is below it, and model 5 is past the model
    // list; each makes the character be skipped.
    const Case cases[] = {{"root past the tree", 9, 0}, {"negative root", -1, 0}, {"model past the list", 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShooterFixture f;
        f.addCharacter(4, {-100, 0, 0});
        f.characters[0].tree->nodes[0].model = c.model;
        f.shooter.rootNode = c.root;
        Shooter::RayHit hit;
        EXPECT_FALSE(cast(f, {0, 0, 0}, {-300, 0, 0}, -1, hit));
    }
}

TEST(ShooterHitRules, HitDirectionCodesWithTheirRecoilsAndDeaths) {
    struct Case {
        const char* what;
        float heading;
        Vec3 blow;
        int code;
        std::array<float, 2> recoil;
        int deathKind;
    };
    // Heading 0 faces -z.
    const Case cases[] = {
            {"from behind", 0, {0, 0, -1}, 3, {0, -1}, 8},
            {"from the front", 0, {0, 0, 1}, 2, {0, 1}, 5},
            {"from one side", 0, {1, 0, -0.2f}, 1, {-1, 0}, 7},
            {"from the other side", 0, {1, 0, 0.2f}, 0, {1, 0}, 6},
            {"exactly across", 0, {1, 0, 0}, 0, {1, 0}, 6},
            {"turned half round", 180, {0, 0, 1}, 3, {0, -1}, 8},
            {"straight down", 0, {0, -1, 0}, 0, {1, 0}, 6},
            {"no direction", 0, {0, 0, 0}, 0, {1, 0}, 6},
            {"NaN direction", 0, {kNaN, 0, kNaN}, 0, {1, 0}, 6},
            {"NaN heading", kNaN, {0, 0, 1}, 0, {1, 0}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The heading goes in the fourth place; at heading 0 a blow along -z runs the way the
        // victim faces, so it lands from behind.
        const int code = Shooter::calculateHitDirection({0, 0, 0, c.heading}, c.blow.data());
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Shooter::recoilVector(code), c.recoil);
        EXPECT_EQ(Shooter::deathAnimationKind(code), c.deathKind);
    }
    // Codes outside 0 to 3 give death kind 5, the same as a blow from the front, and an unknown
    // code gives no recoil.
    EXPECT_EQ(Shooter::deathAnimationKind(4), 5);
    EXPECT_EQ(Shooter::deathAnimationKind(-1), 5);
    EXPECT_EQ(Shooter::recoilVector(9), (std::array<float, 2>{0, 0}));
}

TEST(ShooterHitRules, DamageReductions) {
    struct Case {
        const char* what;
        int damage;
        std::uint32_t difficulty;
        int armour;
        int expected;
    };
    // Difficulty 0 takes a quarter off (8 → 6) and 2 adds one (8 → 10); armour removes its
    // truncated percent (7 at 50% loses 3, leaving 4), and the result never drops below 1.
    const Case cases[] = {
            {"melee 1 at difficulty 0 stays 1", 1, 0, 0, 1},
            {"a quarter less at 0", 8, 0, 0, 6},
            {"as is at 1", 8, 1, 0, 8},
            {"a quarter more at 2", 8, 2, 0, 10},
            {"armour takes its percent", 10, 1, 30, 7},
            {"the percent truncates", 7, 1, 50, 4},
            {"full armour leaves 1", 10, 1, 100, 1},
            {"large damage does not overflow", 2000000000, 1, 50, 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shooter::reduceDamage(Shooter::meleeDamageForDifficulty(c.damage, c.difficulty), c.armour), c.expected);
    }
}

TEST(ShooterHitRules, ExplosionLossByStrengthAndDistance) {
    struct Case {
        int strength;
        float distance;
        int loss;
    };
    // The table fits strength minus 10, less one per whole 39 of distance: 30 at 100 is 20 − 2 =
    // 18, and at 117 it is 20 − 3 = 17; strength 10 or less, and NaN, infinite, huge or negative
    // distances, give 0.
    const Case cases[] = {
            {11, 0, 1},     {11, 38.9f, 1}, {11, 39, 0},    {10, 0, 0},    {9, 0, 0},     {30, 100, 18},
            {30, 116.9f, 18}, {30, 117, 17}, {30, kNaN, 0}, {30, INFINITY, 0}, {30, 1e30f, 0}, {30, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strength) + " at " + std::to_string(c.distance));
        EXPECT_EQ(Shooter::areaDamageLoss(c.strength, c.distance), c.loss);
    }
}

}  // namespace
}  // namespace velmora::game
