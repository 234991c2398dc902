#include "game/combat/fight_grid.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "formats/three_do.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;

// A quarter turn: local x points along world z and local z along world -x.
constexpr std::array<float, 9> kQuarterTurn{0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f};
constexpr std::array<float, 9> kIdentity{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Volume {
    Vec3 sphereCentre{};
    float radius = 0.0f;
    Vec3 boxMin{};
    Vec3 boxMax{};
};

// A tree of unlinked root nodes, each with its own volumes, placed straight in the world.
struct Bodies {
    SceneNodeTree tree;

    explicit Bodies(const std::vector<Volume>& volumes) : tree(model(volumes)) {
        for (SceneNode& n : tree.nodes) n.worldRotation = kIdentity;
    }

    static formats::ThreeDoModel model(const std::vector<Volume>& volumes) {
        formats::ThreeDoModel m;
        for (const Volume& v : volumes) {
            formats::Node n;
            const std::array<float, 10> values{v.sphereCentre[0], v.sphereCentre[1], v.sphereCentre[2], v.radius,
                                               v.boxMin[0],       v.boxMin[1],       v.boxMin[2],       v.boxMax[0],
                                               v.boxMax[1],       v.boxMax[2]};
            for (std::size_t k = 0; k < 10; ++k) n.values[k] = std::bit_cast<std::uint32_t>(values[k]);
            m.nodes.push_back(n);
        }
        return m;
    }

    ObjectRef ref(std::int32_t node) const { return ObjectRef{&tree, node, 1}; }
    void place(std::int32_t node, const Vec3& position, const std::array<float, 9>& rotation = kIdentity) {
        tree.nodes[static_cast<std::size_t>(node)].worldPosition = position;
        tree.nodes[static_cast<std::size_t>(node)].worldRotation = rotation;
    }
};

// The box node sits at (10, 0, 0), turned a quarter: a world offset (x, y, z) is the local
// point (z, y, -x) of the box (-1, -2, -3) to (1, 2, 3).
TEST(FightGridBox, DistanceInTheTurnedFrameOfTheNode) {
    Bodies bodies({Volume{{}, 0.0f, {-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}}});
    bodies.place(0, {10.0f, 0.0f, 0.0f}, kQuarterTurn);
    struct Case {
        Vec3 offset;
        double distance2;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0},    // the centre
        {{0.0f, 0.0f, 0.5f}, 0.0},    // local x 0.5: inside
        {{0.0f, 0.0f, 4.0f}, 9.0},    // local x 4: 3 beyond the maximum
        {{-5.0f, 0.0f, 0.0f}, 4.0},   // local z 5: 2 beyond the maximum
        {{5.0f, 0.0f, 0.0f}, 4.0},    // local z -5: 2 below the minimum
        {{2.0f, 5.0f, -3.0f}, 13.0},  // local (-3, 5, -2): x 2 below, y 3 beyond
        {{0.0f, 0.0f, 1.0f}, 0.0},    // exactly on the maximum face
    };
    for (const Case& c : cases) {
        const Vec3 point{10.0f + c.offset[0], c.offset[1], c.offset[2]};
        EXPECT_NEAR(FightGrid::boxDistance2(point, bodies.ref(0)), c.distance2, 1e-9)
            << c.offset[0] << "," << c.offset[1] << "," << c.offset[2];
    }
    // Inclusive: a sphere reaching exactly to the box touches it.
    EXPECT_TRUE(FightGrid::sphereInBox({10.0f, 0.0f, 4.0f}, 3.0f, bodies.ref(0)));
    EXPECT_FALSE(FightGrid::sphereInBox({10.0f, 0.0f, 4.0f}, 2.9f, bodies.ref(0)));
}

TEST(FightGridBox, NodesWithoutModelNodeAreFarAway) {
    Bodies bodies({Volume{{}, 0.0f, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}});
    const ObjectRef missing[] = {{nullptr, 0, 0}, bodies.ref(-1), bodies.ref(1), bodies.ref(1 << 30)};
    for (const ObjectRef& ref : missing) {
        EXPECT_EQ(FightGrid::boxDistance2({0.0f, 0.0f, 0.0f}, ref), 1e30);
        EXPECT_FALSE(FightGrid::sphereInBox({0.0f, 0.0f, 0.0f}, 100.0f, ref));
    }
    // A node whose scene has no model.
    bodies.tree.models[0] = nullptr;
    EXPECT_EQ(FightGrid::boxDistance2({0.0f, 0.0f, 0.0f}, bodies.ref(0)), 1e30);
}

TEST(FightGridCells, AllocateAddAndClear) {
    Bodies bodies({Volume{}, Volume{}, Volume{}});
    FightGrid grid;
    EXPECT_EQ(grid.allocate(bodies.ref(0)), 0);
    EXPECT_EQ(grid.allocate(bodies.ref(1)), 1);
    grid.cells[1].partner = 0;
    const FightGrid::Cell before = grid.cells[1];
    EXPECT_EQ(grid.allocate(bodies.ref(2)), -1);
    EXPECT_EQ(grid.cells[0].owner, bodies.ref(0));
    EXPECT_EQ(grid.cells[1].owner, before.owner);
    EXPECT_EQ(grid.cells[1].partner, 0);

    // The first free entry is taken; once 24 are in use the 25th is overwritten.
    for (int i = 0; i < 30; ++i) grid.addObject(0, ObjectRef{&bodies.tree, i, 1});
    for (int i = 0; i < 24; ++i) EXPECT_EQ(grid.cells[0].objects[static_cast<std::size_t>(i)].node, i);
    EXPECT_EQ(grid.cells[0].objects[24].node, 29);
    grid.cells[0].objects[3] = ObjectRef{};
    grid.addObject(0, bodies.ref(2));
    EXPECT_EQ(grid.cells[0].objects[3], bodies.ref(2));
    grid.addBox(1, bodies.ref(1));
    EXPECT_EQ(grid.cells[1].boxes[0], bodies.ref(1));

    // Cell indices other than 0 and 1 change nothing.
    const std::array<FightGrid::Cell, 2> cells = grid.cells;
    for (int bad : {-1, 2, 0xFFFF, -32768}) {
        grid.addObject(bad, bodies.ref(0));
        grid.addBox(bad, bodies.ref(0));
        grid.collide(bad);
        grid.applyChildren(bad);
    }
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(grid.cells[c].objects, cells[c].objects);
        EXPECT_EQ(grid.cells[c].boxes, cells[c].boxes);
        EXPECT_EQ(grid.cells[c].touched, 0);
    }

    // Both in use with cell 1 partnered to cell 0: the partner is dropped with the cells.
    grid.clearEntries();
    EXPECT_EQ(grid.cells[0].used, 0);
    EXPECT_EQ(grid.cells[1].used, 0);
    EXPECT_EQ(grid.cells[1].partner, FightGrid::kNoPartner);
    // A new cell starts empty.
    EXPECT_EQ(grid.allocate(bodies.ref(2)), 0);
    EXPECT_EQ(grid.cells[0].objects[0], ObjectRef{});
    EXPECT_EQ(grid.cells[0].partner, FightGrid::kNoPartner);
}

// Two fighters: cell 0 strikes with limbs (nodes 2..6), cell 1 is struck on boxes (7..10).
struct Fight {
    static constexpr std::int32_t kLimbs = 5;
    static constexpr std::int32_t kBoxes = 4;
    Bodies bodies{volumes()};
    FightGrid grid;
    std::array<int, 2> poseUpdates{};

    static std::vector<Volume> volumes() {
        std::vector<Volume> v(2);  // the two owners
        for (int i = 0; i < kLimbs; ++i) v.push_back(Volume{{1.0f, 0.0f, 0.0f}, 1.0f, {}, {}});
        for (int i = 0; i < kBoxes; ++i) v.push_back(Volume{{}, 0.0f, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}});
        return v;
    }

    Fight() {
        grid.allocate(bodies.ref(0));
        grid.allocate(bodies.ref(1));
        grid.cells[0].partner = 1;
        grid.cells[1].partner = 0;
        for (std::size_t c = 0; c < 2; ++c) grid.cells[c].nodeUpdate = [this, c] { ++poseUpdates[c]; };
        for (int i = 0; i < kLimbs; ++i) grid.addObject(0, bodies.ref(2 + i));
        for (int i = 0; i < kBoxes; ++i) grid.addBox(1, bodies.ref(2 + kLimbs + i));
        // Boxes far apart along x at 100, 200, ...; limbs far away until placed.
        for (int i = 0; i < kBoxes; ++i) bodies.place(2 + kLimbs + i, {100.0f * float(i + 1), 0.0f, 0.0f});
        for (int i = 0; i < kLimbs; ++i) bodies.place(2 + i, {0.0f, 1000.0f, 0.0f});
    }
};

// The limb sphere's centre (1, 0, 0) is turned with the node before it is placed.
TEST(FightGridCollide, CountsTouchingLimbBoxPairs) {
    struct Case {
        const char* name;
        Vec3 limbPosition;
        std::array<float, 9> rotation;
        std::int32_t contactBox;  // -1 none
    };
    const Case cases[] = {
        {"centre inside box 0", {99.0f, 0.0f, 0.0f}, kIdentity, 0},
        {"sphere just reaches box 1", {200.0f, 0.0f, 2.0f}, kIdentity, 1},  // centre (201,0,2): 1 away
        {"sphere just misses box 1", {200.0f, 0.0f, 2.1f}, kIdentity, -1},
        {"turned centre reaches box 2", {300.0f, 0.0f, -3.0f}, kQuarterTurn, 2},  // centre (300,0,-2)
        {"unturned centre misses box 2", {300.0f, 0.0f, -3.0f}, kIdentity, -1},   // centre (301,0,-3)
    };
    for (const Case& c : cases) {
        Fight f;
        f.bodies.place(2, c.limbPosition, c.rotation);
        f.grid.resetFlags();
        f.grid.collide(0);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.grid.cells[0].touched, 1);
        EXPECT_EQ(f.poseUpdates[0], 1);
        if (c.contactBox < 0) {
            EXPECT_EQ(f.grid.contactCount, 0);
            EXPECT_TRUE(f.grid.contacts.empty());
        } else {
            ASSERT_EQ(f.grid.contactCount, 1);
            ASSERT_EQ(f.grid.contacts.size(), 1u);
            EXPECT_EQ(f.grid.contacts[0].cell, 0);
            EXPECT_EQ(f.grid.contacts[0].object, f.bodies.ref(2));
            EXPECT_EQ(f.grid.contacts[0].box, f.bodies.ref(2 + Fight::kLimbs + c.contactBox));
        }
    }
}

TEST(FightGridCollide, SixteenPairsPerStepAndTheListStaysBounded) {
    Fight f;
    // Every box on one spot, every limb in it: 20 touching pairs a step.
    for (int i = 0; i < Fight::kBoxes; ++i) f.bodies.place(2 + Fight::kLimbs + i, {0.0f, 0.0f, 0.0f});
    for (int i = 0; i < Fight::kLimbs; ++i) f.bodies.place(2 + i, {0.0f, 0.0f, 0.0f});
    for (int step = 0; step < 10000; ++step) {
        f.grid.resetFlags();
        f.grid.collide(0);
        f.grid.collide(1);  // cell 1 strikes with nothing
        ASSERT_EQ(f.grid.contactCount, FightGrid::kMaxContacts);
        ASSERT_EQ(f.grid.contacts.size(), FightGrid::kMaxContacts);
    }
    // The 17th pair, limb 4 against box 0, is neither counted nor recorded.
    EXPECT_EQ(f.grid.contacts.back().object, f.bodies.ref(2 + 3));
    EXPECT_EQ(f.grid.contacts.back().box, f.bodies.ref(2 + Fight::kLimbs + 3));
    f.grid.resetFlags();
    EXPECT_EQ(f.grid.contactCount, 0);
    EXPECT_TRUE(f.grid.contacts.empty());
}

TEST(FightGridCollide, UnusedPartnerAndBrokenVolumesDoNothing) {
    {
        Fight f;
        f.grid.cells[1].used = 0;
        f.bodies.place(2, {99.0f, 0.0f, 0.0f});
        f.grid.collide(0);
        EXPECT_EQ(f.grid.cells[0].touched, 0);
        EXPECT_EQ(f.poseUpdates[0], 0);
        EXPECT_EQ(f.grid.contactCount, 0);
    }
    {
        // A partner index that names no cell.
        Fight f;
        f.grid.cells[0].partner = 7;
        f.bodies.place(2, {99.0f, 0.0f, 0.0f});
        f.grid.collide(0);
        f.grid.applyChildren(0);
        EXPECT_EQ(f.grid.cells[0].touched, 0);
        EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 0}));
    }
    {
        // A limb whose place is not a number touches nothing.
        Fight f;
        f.bodies.place(2, {kNaN, 0.0f, 0.0f});
        f.bodies.place(3, {100.0f, kNaN, 0.0f});
        f.grid.collide(0);
        EXPECT_EQ(f.grid.contactCount, 0);
        EXPECT_TRUE(f.grid.contacts.empty());
    }
}

TEST(FightGridCollide, PartnerPoseIsUpdatedOnlyUntilItWasCollided) {
    Fight f;
    f.grid.resetFlags();
    f.grid.applyChildren(0);
    EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 1}));
    f.grid.collide(1);  // marks cell 1 touched, updating its own pose
    EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 2}));
    f.grid.applyChildren(0);
    EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 2}));
    f.grid.resetFlags();
    f.grid.applyChildren(0);
    EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 3}));
    // A partner without an owner node is left alone.
    f.grid.cells[1].owner = ObjectRef{};
    f.grid.applyChildren(0);
    EXPECT_EQ(f.poseUpdates, (std::array<int, 2>{0, 3}));
}

}  // namespace
}  // namespace velmora::game
