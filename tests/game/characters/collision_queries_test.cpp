#include "game/characters/collision_queries.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/scx.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"
#include "tests/support/decor_builder.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;
namespace room = testkit::room;

constexpr float kNone = CollisionQueries::kNone;

std::int32_t nodeNamed(const SceneNodeTree& tree, const std::string& name) {
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        if (tree.nodes[i].name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::string nameOf(const ObjectRef& ref) {
    if (ref.tree == nullptr || !ref.tree->validNode(ref.node)) return "";
    return ref.tree->nodes[static_cast<std::size_t>(ref.node)].name;
}

// The standard room as the only scene of a collision world.
class RoomTest : public ::testing::Test {
protected:
    RoomTest() { world.trees.push_back(&tree); }

    SceneNodeTree tree = testkit::roomDecor().tree();
    CollisionWorld world;
    CollisionQueries queries{world};
};

// ---- Picks, segments and sweeps --------------------------------------------------------

TEST(CollisionQueriesTest, AnEmptyWorldMissesEverything) {
    for (const bool withTree : {false, true}) {
        CollisionWorld world;
        SceneNodeTree empty;  // no model roots: contributes nothing
        if (withTree) world.trees = {&empty, nullptr};
        CollisionQueries queries(world);
        const CollisionQueries::Nearest nearest = queries.pickNearestObject(0, -10, 0, 5, 7.874016f);
        EXPECT_EQ(nearest.kind, 0);
        EXPECT_TRUE(nearest.unique);
        EXPECT_EQ(nearest.ref, ObjectRef{});
        EXPECT_EQ(nearest.distance, 0.0f);

        CollisionQueries::InBox box;
        box.distance = 42.0f;
        EXPECT_FALSE(queries.pickObjectInBox(0, -10, 0, box));
        EXPECT_EQ(box.distance, 42.0f);
        CollisionQueries::Segment segment;
        segment.distance = 7.0f;
        EXPECT_FALSE(queries.intersectSegmentObjects({0, -10, 0}, {0, 10, 0}, segment, false));
        EXPECT_EQ(segment.distance, 7.0f);
        CollisionQueries::Sweep sweep;
        EXPECT_FALSE(queries.sweepSegmentObjects({0, -10, 0}, {0, 10, 0}, 3, sweep));
    }
}

TEST_F(RoomTest, TheNearestPickDropsASphereOntoTheFloor) {
    struct Case {
        float y;
        float distance;
    };
    // Resting exactly on the floor, above it, and already cutting it (must rise).
    for (const Case c : {Case{-5.0f, 0.0f}, Case{-25.0f, 20.0f}, Case{-2.0f, -3.0f}}) {
        const CollisionQueries::Nearest hit = queries.pickNearestObject(0, c.y, 0, 5, 7.874016f);
        EXPECT_EQ(hit.kind, 1) << c.y;
        EXPECT_FLOAT_EQ(hit.distance, c.distance) << c.y;
        EXPECT_EQ(nameOf(hit.ref), "Floor");
        EXPECT_EQ(hit.ref.scene, 1);
        EXPECT_TRUE(hit.unique);
        EXPECT_EQ(hit.normal, (Vec3{0, -1, 0}));
        EXPECT_EQ(hit.point, (Vec3{0, 0, 0}));
    }
    // Beside the floor's edge the sphere lands on the edge: kind 2.
    const CollisionQueries::Nearest edge = queries.pickNearestObject(room::kFloorMin - 3.0f, -10, -100, 5, 7.874016f);
    EXPECT_EQ(edge.kind, 2);
    EXPECT_EQ(nameOf(edge.ref), "Floor");
    EXPECT_FLOAT_EQ(edge.distance, 10.0f - 4.0f);  // the edge meets the sphere 4 below its centre
}

TEST_F(RoomTest, TheBoxPickFindsTheFloorStraightBelow) {
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(0, 0, 0, box));  // exactly on the floor
    EXPECT_EQ(box.distance, 0.0f);
    EXPECT_EQ(nameOf(box.ref), "Floor");
    EXPECT_EQ(box.normal, (Vec3{0, -1, 0}));
    ASSERT_TRUE(queries.pickObjectInBox(-20, -50, 20, box));
    EXPECT_EQ(box.distance, 50.0f);
    EXPECT_FALSE(queries.pickObjectInBox(0, 1, 0, box));  // below the floor
    EXPECT_FALSE(queries.pickObjectInBox(1000, -10, 0, box));
}

TEST_F(RoomTest, WallsAndCeilingsAreNeverPickedFromAbove) {
    // Above the ceiling, both picks find the floor below it.
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(140, -100, 140, box));
    EXPECT_EQ(nameOf(box.ref), "FloorTris");
    EXPECT_EQ(box.distance, 100.0f);
    const CollisionQueries::Nearest nearest = queries.pickNearestObject(140, -100, 140, 5, 7.874016f);
    EXPECT_FLOAT_EQ(nearest.distance, 95.0f);
    // Right beside a wall, the floor again.
    const CollisionQueries::Nearest wall = queries.pickNearestObject(room::kFloorMin + 1.0f, -50, 0, 5, 7.874016f);
    EXPECT_EQ(nameOf(wall.ref), "Floor");
    ASSERT_TRUE(queries.pickObjectInBox(room::kFloorMin + 0.5f, -50, 0, box));
    EXPECT_EQ(nameOf(box.ref), "Floor");
}

TEST(CollisionQueriesTest, ARotatedCeilingIsPickedOnlyByTheBoxPicksDoubleSidedTest) {
    // A floor plate turned upside down: a ceiling in the world, 20 above the floor level.
    testkit::DecorBuilder decor;
    decor.rotatedFloor("Flipped", {0, -20, 0}, 10, {1, 0, 0, 0, -1, 0, 0, 0, -1});
    SceneNodeTree tree = decor.tree();
    CollisionWorld world;
    world.trees.push_back(&tree);
    CollisionQueries queries(world);
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(0, -50, 0, box));
    EXPECT_FLOAT_EQ(box.distance, 30.0f);
    EXPECT_EQ(box.normal, (Vec3{0, -1, 0}));  // as stored, not turned
    EXPECT_EQ(queries.pickNearestObject(0, -50, 0, 5, 1).kind, 0);

    // The same plate flagged 0x800000 is invisible to the box pick's segment test.
    tree.nodes[static_cast<std::size_t>(nodeNamed(tree, "Flipped"))].flags |= testkit::kNodeNoSegment;
    EXPECT_FALSE(queries.pickObjectInBox(0, -50, 0, box));
}

TEST(CollisionQueriesTest, ARotatedFloorIsFoundByBothPicksInItsOwnFrame) {
    // A plate tilted by a quarter turn about Y stays a floor: both picks find it.
    testkit::DecorBuilder decor;
    decor.rotatedFloor("Turned", {50, -20, 50}, 10, {0, 0, -1, 0, 1, 0, 1, 0, 0});
    SceneNodeTree tree = decor.tree();
    CollisionWorld world;
    world.trees.push_back(&tree);
    CollisionQueries queries(world);
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(52, -50, 48, box));
    EXPECT_FLOAT_EQ(box.distance, 30.0f);
    const CollisionQueries::Nearest nearest = queries.pickNearestObject(52, -50, 48, 4, 1);
    EXPECT_EQ(nearest.kind, 1);
    EXPECT_FLOAT_EQ(nearest.distance, 26.0f);
    EXPECT_NEAR(nearest.point[1], -20.0f, 1e-4f);
}

TEST_F(RoomTest, APointOnTheSharedEdgeOfTwoTrianglesCountsForOneOfThem) {
    const std::int32_t node = nodeNamed(tree, "FloorTris");
    const ObjectView view = world.view({&tree, node, 1});
    ASSERT_NE(view.modelNode, nullptr);
    const formats::ThreeDoModel& model = *view.model;
    // Points on the diagonal (-200, 120)-(200, 200) and on an outer edge.
    for (const Vec3 p : {Vec3{0, -10, 160}, Vec3{-100, -10, 140}, Vec3{100, -10, 180}}) {
        int hits = 0;
        for (std::uint32_t t = 0; t < view.modelNode->triangleCount; ++t) {
            ObjectQuery q;
            q.current = view.ref;
            q.vertices = collision::vertexView(model, static_cast<std::size_t>(node));
            q.localStart = p;
            const formats::Triangle& triangle = model.triangles[view.modelNode->firstTriangle + t];
            queries.intersectRayPolygons(q, triangle.normal, triangle.vertices.data(), 3);
            if (q.best < kNone) {
                ++hits;
                EXPECT_EQ(q.best, 10.0f);
            }
        }
        EXPECT_EQ(hits, 1) << p[0];
    }
}

TEST_F(RoomTest, SegmentsCrossSurfacesFromEitherSide) {
    CollisionQueries::Segment hit;
    ASSERT_TRUE(queries.intersectSegmentObjects({0, -10, 0}, {0, 10, 0}, hit, false));
    EXPECT_EQ(nameOf(hit.ref), "Floor");
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    EXPECT_EQ(hit.point, (Vec3{0, 0, 0}));
    EXPECT_EQ(static_cast<std::uint32_t>(hit.polygon) & 0x80000000u, 0x80000000u);  // a quad
    ASSERT_TRUE(queries.intersectSegmentObjects({0, 10, 0}, {0, -10, 0}, hit, false));
    EXPECT_EQ(nameOf(hit.ref), "Floor");
    EXPECT_FLOAT_EQ(hit.distance, 10.0f);
    // In the floor's own plane, or short of it: nothing.
    CollisionQueries::Segment untouched;
    untouched.distance = -1.0f;
    EXPECT_FALSE(queries.intersectSegmentObjects({-10, 0, 0}, {10, 0, 0}, untouched, false));
    EXPECT_FALSE(queries.intersectSegmentObjects({0, -10, 0}, {0, -1, 0}, untouched, false));
    EXPECT_FALSE(queries.intersectSegmentObjects({0, -10, 0}, {0, -10.00001f, 0}, untouched, false));
    EXPECT_EQ(untouched.distance, -1.0f);
    // A wall along the way: the first crossing wins.
    ASSERT_TRUE(queries.intersectSegmentObjects({-150, -50, 0}, {-250, -50, 0}, hit, false));
    EXPECT_EQ(nameOf(hit.ref), "WallWest");
    EXPECT_FLOAT_EQ(hit.distance, 50.0f);
}

TEST_F(RoomTest, FlaggedPlatesHideFromTheQueriesThatHonourTheirFlags) {
    using room::kPlateX;
    using room::kPlateZ;
    // Plates at y -20 (0x40), -30 (0x800), -40 (0x800000) over the floor.
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(kPlateX, -100, kPlateZ, box));
    EXPECT_EQ(nameOf(box.ref), "NoSegment");
    EXPECT_EQ(nameOf(queries.pickNearestObject(kPlateX, -100, kPlateZ, 2, 1).ref), "NoSegment");

    struct Case {
        bool skip;
        const char* name;
        float distance;
    };
    for (const Case c : {Case{false, "OptionalRay", 70.0f}, Case{true, "Floor", 100.0f}}) {
        CollisionQueries::Segment hit;
        ASSERT_TRUE(queries.intersectSegmentObjects({kPlateX, -100, kPlateZ}, {kPlateX, 10, kPlateZ}, hit, c.skip));
        EXPECT_EQ(nameOf(hit.ref), c.name);
        EXPECT_FLOAT_EQ(hit.distance, c.distance);
    }
    CollisionQueries::Sweep sweep;
    ASSERT_TRUE(queries.sweepSegmentObjects({kPlateX, -100, kPlateZ}, {kPlateX, 10, kPlateZ}, 5, sweep));
    EXPECT_FLOAT_EQ(sweep.distance, 55.0f);  // the 0x800000 plate blocks a sweep
}

TEST_F(RoomTest, ASweptSphereStopsWhereItFirstTouches) {
    CollisionQueries::Sweep sweep;
    ASSERT_TRUE(queries.sweepSegmentObjects({0, -20, 0}, {0, 20, 0}, 5, sweep));
    EXPECT_FLOAT_EQ(sweep.distance, 15.0f);
    EXPECT_EQ(sweep.normal, (Vec3{0, -1, 0}));
    EXPECT_EQ(sweep.point, (Vec3{0, 0, 0}));
    // Grazing the top edge of the 12-inch step from the side.
    ASSERT_TRUE(queries.sweepSegmentObjects({room::kStep12X, -20, -80}, {room::kStep12X, -20, 0}, 10, sweep));
    EXPECT_NEAR(sweep.distance, 14.0f, 1e-3f);  // the edge 8 below the centre meets it 6 ahead
    EXPECT_FALSE(queries.sweepSegmentObjects({0, -20, 0}, {0, -60, 0}, 5, sweep));  // moving away
}

TEST(CollisionQueriesTest, TheNearestPickReportsTwoScenesThatAgreeAsNotUnique) {
    struct Case {
        float nearerY;
        bool nearerFirst;
        bool unique;
    };
    // The room's floor lies at 0; an annex floor over it in another scene.
    for (const Case c : {Case{-5.0f, false, false}, Case{-10.0f, false, true}, Case{-5.0f, true, true}}) {
        SceneNodeTree roomTree = testkit::roomDecor().tree();
        SceneNodeTree annex = testkit::annexDecor(-100.0f, c.nearerY).tree();
        CollisionWorld world;
        world.trees = c.nearerFirst ? std::vector<SceneNodeTree*>{&annex, &roomTree}
                                    : std::vector<SceneNodeTree*>{&roomTree, &annex};
        CollisionQueries queries(world);
        const CollisionQueries::Nearest hit = queries.pickNearestObject(0, -30, 0, 5, 7.874016f);
        EXPECT_EQ(nameOf(hit.ref), "AnnexFloor");
        EXPECT_EQ(hit.ref.tree, &annex);
        EXPECT_EQ(hit.ref.scene, c.nearerFirst ? 1 : 2);
        EXPECT_FLOAT_EQ(hit.distance, 25.0f + c.nearerY);
        EXPECT_EQ(hit.unique, c.unique) << c.nearerY << " " << c.nearerFirst;
    }
}

// Floors of two scenes at the same height: the later one does not lower the pick's best
// distance, so it is never recorded; side A, the first scene's floor, wins alone.
TEST(CollisionQueriesTest, TwoScenesAtAnEqualPickDistanceLeaveTheHitToSideA) {
    for (const bool annexFirst : {false, true}) {
        SceneNodeTree roomTree = testkit::roomDecor().tree();
        SceneNodeTree annex = testkit::annexDecor(-100.0f, 0.0f).tree();
        CollisionWorld world;
        world.trees = annexFirst ? std::vector<SceneNodeTree*>{&annex, &roomTree}
                                 : std::vector<SceneNodeTree*>{&roomTree, &annex};
        CollisionQueries queries(world);
        const CollisionQueries::Nearest hit = queries.pickNearestObject(0, -30, 0, 5, 7.874016f);
        EXPECT_EQ(hit.ref.scene, 1) << annexFirst;
        EXPECT_EQ(hit.ref.tree, annexFirst ? &annex : &roomTree);
        EXPECT_FLOAT_EQ(hit.distance, 25.0f);
        EXPECT_TRUE(hit.unique) << annexFirst;
    }
}

TEST(CollisionQueriesTest, DamagedFacesAreSkippedNotRead) {
    testkit::ModelBuilder b;
    const int root = b.node({"Decor"});
    const int floor = b.node({"Floor", root});
    b.quad(floor, {{{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}}});
    formats::ThreeDoModel model = b.build();
    // A second quad whose last index lies past the node's vertices, a triangle run past
    // the model's list, and a vertex count past the model's vertices.
    formats::Quad broken = model.quads[0];
    broken.vertices[3] = 4;
    model.quads.push_back(broken);
    model.nodes[static_cast<std::size_t>(floor)].quadCount = 2;
    model.nodes[static_cast<std::size_t>(floor)].firstTriangle = 1000;
    model.nodes[static_cast<std::size_t>(floor)].triangleCount = 1000;
    model.nodes[static_cast<std::size_t>(root)].firstQuad = 0;
    model.nodes[static_cast<std::size_t>(root)].quadCount = 0xFFFFFFFFu;
    model.nodes[static_cast<std::size_t>(root)].vertexCount = 0xFFFFFFFFu;
    SceneNodeTree tree(std::make_shared<const formats::ThreeDoModel>(model));
    CollisionWorld world;
    world.trees.push_back(&tree);
    CollisionQueries queries(world);
    CollisionQueries::InBox box;
    ASSERT_TRUE(queries.pickObjectInBox(0, -10, 0, box));
    EXPECT_EQ(box.distance, 10.0f);
    CollisionQueries::Segment segment;
    EXPECT_TRUE(queries.intersectSegmentObjects({0, -10, 0}, {0, 10, 0}, segment, false));
    EXPECT_EQ(queries.pickNearestObject(0, -10, 0, 2, 1).kind, 1);
}

TEST(CollisionQueriesTest, LoopsForeverFollowsCommandChains) {
    EXPECT_FALSE(loopsForever(nullptr));
    formats::ScxObject object;
    EXPECT_FALSE(loopsForever(&object));
    object.repeatCount = -1;
    EXPECT_TRUE(loopsForever(&object));
    object.repeatCount = 2;

    formats::ScxCommand step;
    step.limit = 3;
    step.next = 0;
    object.steps = {step};
    formats::ScxCommand a;
    a.limit = 1;
    a.next = 1;
    formats::ScxCommand b;
    b.limit = -1;
    b.next = -1;
    object.commands = {a, b};
    EXPECT_TRUE(loopsForever(&object));  // reached through the chain
    object.commands[0].next = 5;          // a link out of the list ends the chain
    EXPECT_FALSE(loopsForever(&object));
    object.commands[0].next = 0;  // a chain that links back to itself still ends
    EXPECT_FALSE(loopsForever(&object));
    object.steps[0].limit = -1;
    EXPECT_TRUE(loopsForever(&object));
}

TEST(CollisionWorldTest, RebuildTakesTheReadyEntriesOfTheActiveChainInOrder) {
    class NoScripts : public ScxSource {
    public:
        ScxResult scx(std::string_view) override { return Error{"no scripts"}; }
    } scripts;
    SceneGraph graph{scripts, nullptr};
    testkit::installDecor(graph, 0, 5, testkit::roomDecor());
    testkit::installDecor(graph, 1, 9, testkit::annexDecor());
    std::swap(graph.activeChain[0], graph.activeChain[1]);
    CollisionWorld world;
    world.rebuild(graph);
    EXPECT_EQ(world.trees, (std::vector<SceneNodeTree*>{&graph.entries[1].tree, &graph.entries[0].tree}));

    graph.entries[1].decorReady = false;
    world.rebuild(graph);
    EXPECT_EQ(world.trees, (std::vector<SceneNodeTree*>{&graph.entries[0].tree}));

    // Discarding an entry takes its tree out at the next rebuild.
    graph.entries[1].decorReady = true;
    graph.unloadSlotContent(5, 0, true);
    world.rebuild(graph);
    EXPECT_EQ(world.trees, (std::vector<SceneNodeTree*>{&graph.entries[1].tree}));
    CollisionQueries queries(world);
    EXPECT_EQ(queries.pickNearestObject(0, -10, 0, 2, 1).kind, 0);  // the room is gone
}

// ---- Character collision ---------------------------------------------------------------

// A character with touch spheres of radius 12 on two levels (centres 12 and 36 above its
// position) and a bounding radius of 30.
class CharacterCollisionTest : public RoomTest {
protected:
    CollisionQueries::Actor actorAt(const Vec3& position) const {
        CollisionQueries::Actor actor;
        actor.model = character.get();
        actor.radius = 30.0f;
        actor.position = position;
        return actor;
    }

    struct Outcome {
        bool hit = false;
        Vec3 position{};
        Vec3 push{};
        Vec3 moved{};  // sum of the displacements handed to the callback
    };
    Outcome move(const Vec3& from, const Vec3& displacement, int type, int flag,
                 const CollisionQueries::Params& params = {}) {
        CollisionQueries::Actor actor = actorAt(from);
        Outcome out;
        out.push = {99, 99, 99};
        out.hit = queries.resolveCharacterCollision(actor, displacement, out.push, type, flag, params,
                                                    [&](const Vec3& d) {
                                                        for (int k = 0; k < 3; ++k) out.moved[k] += d[k];
                                                    });
        out.position = actor.position;
        return out;
    }

    std::shared_ptr<const formats::ThreeDoModel> character = testkit::characterModelBuilder(12.0f).shared();
};

TEST_F(CharacterCollisionTest, WalkingIntoAWallStopsOneInchShort) {
    // WallWest at x -200 faces +X; the chest sphere's (or capsule's) side leads by 12.
    for (const int flag : {0, 1}) {
        const Outcome out = move({-150, 0, -100}, {-60, 0, 0}, 1, flag);
        EXPECT_TRUE(out.hit) << flag;
        EXPECT_NEAR(out.position[0], -187.0f, 1e-4f) << flag;
        EXPECT_EQ(out.position[1], 0.0f);
        EXPECT_EQ(out.position[2], -100.0f);
        EXPECT_NEAR(out.push[0], 23.0f, 1e-4f) << flag;  // the wall normal times the blocked 23
        EXPECT_EQ(out.push[1], 0.0f);
        EXPECT_NEAR(out.push[2], 0.0f, 1e-5f);
        EXPECT_NEAR(out.moved[0], -37.0f, 1e-4f);
        EXPECT_EQ(nameOf(queries.lastContact), "WallWest");
    }
}

TEST_F(CharacterCollisionTest, WalkingAtFortyFiveDegreesSlidesAlongTheWall) {
    // Wall45 runs along x + z = 140 facing (-1, 0, -1)/sqrt 2; walking +X meets it at 45.
    const double s = std::sqrt(0.5);
    for (const int flag : {0, 1}) {
        const Vec3 from{40, 0, 60};
        const Outcome out = move(from, {100, 0, 0}, 1, flag);
        ASSERT_TRUE(out.hit);
        // The leading point is 12 ahead along the normal: contact after (40/sqrt 2 - 12) sqrt 2.
        const double best = (40.0 * s - 12.0) / s;
        const double advance = best - 1.0;
        const double slide = 100.0 - advance;
        const double j = slide * s;
        const double along = j - advance;  // the slide's length, less the advance once more
        EXPECT_NEAR(out.position[0], from[0] + advance + along * s, 2e-3) << flag;
        EXPECT_NEAR(out.position[2], from[2] - along * s, 2e-3) << flag;
        EXPECT_NEAR(out.push[0], -j * s, 2e-3);
        EXPECT_NEAR(out.push[2], -j * s, 2e-3);
    }
}

TEST_F(CharacterCollisionTest, HorizontalSurfacesNeverStopTheSidewaysTypes) {
    // Under the ceiling and over the floor: types 1 to 4 move the full way, even upward.
    for (const int type : {1, 2, 3, 4}) {
        for (const int flag : {0, 1}) {
            const Outcome out = move({130, 0, 140}, {30, -20, 0}, type, flag);
            EXPECT_FALSE(out.hit) << type << " " << flag;
            EXPECT_EQ(out.position, (Vec3{160, type == 4 ? 0.0f : -20.0f, 140})) << type << " " << flag;
            EXPECT_EQ(out.push, (Vec3{0, 0, 0}));
        }
    }
    // Types 0 and 5 keep vertical contacts: rising into the ceiling at -60 stops the head
    // (12 below it now) one inch short; the capsule's top end ignores ceilings under type 0.
    struct Case {
        int type;
        int flag;
        bool hit;
        float y;
    };
    for (const Case c : {Case{0, 0, true, -11.0f}, Case{5, 0, true, -11.0f}, Case{0, 1, false, -30.0f},
                         Case{5, 1, true, -11.0f}}) {
        const Outcome out = move({140, 0, 140}, {0, -30, 0}, c.type, c.flag);
        EXPECT_EQ(out.hit, c.hit) << c.type << " " << c.flag;
        EXPECT_NEAR(out.position[1], c.y, 1e-4f) << c.type << " " << c.flag;
        EXPECT_NEAR(out.push[1], c.hit ? 19.0f : 0.0f, 1e-4f);
    }
}

TEST_F(CharacterCollisionTest, AnOverlappedWallPushesTheCharacterOut) {
    // The chest sphere's side lies 3 inches inside WallWest.
    const Outcome out = move({-191, 0, -100}, {-10, 0, 0}, 1, 0);
    EXPECT_TRUE(out.hit);
    EXPECT_GE(out.position[0] - -191.0f, 4.0f);
    EXPECT_LT(out.position[0] - -191.0f, 4.0f * 1.1f * 1.1f);
    EXPECT_NEAR(out.push[0], 10.0f, 1e-4f);
    EXPECT_EQ(out.position[1], 0.0f);
}

TEST_F(CharacterCollisionTest, TypeSixTestsItsOnlyObjectOnce) {
    const ObjectRef wall{&tree, nodeNamed(tree, "WallWest"), 1};
    CollisionQueries::Params params;
    params.only = &wall;
    // Toward another wall: it is not tested.
    const Outcome free = move({60, 0, 60}, {40, 0, 0}, 6, 1, params);
    EXPECT_FALSE(free.hit);
    EXPECT_EQ(free.position, (Vec3{100, 0, 60}));
    // Into the only wall at 45 degrees: one pass, no slide.
    const Outcome blocked = move({-150, 0, -100}, {-60, 0, -60}, 6, 1, params);
    EXPECT_TRUE(blocked.hit);
    EXPECT_NEAR(blocked.position[0], blocked.position[2] - -100.0f + -150.0f, 1e-3f);  // straight on the diagonal
    EXPECT_GT(blocked.position[0], -190.0f);
    EXPECT_EQ(queries.lastContact, wall);
}

TEST_F(CharacterCollisionTest, WaterSurfacesNeverBlock) {
    // Sinking through the pool's surface (0.2 m down) toward its bottom 3 m down.
    for (const int type : {0, 5}) {
        for (const int flag : {0, 1}) {
            const Outcome out = move({300, -50, 0}, {0, 80, 0}, type, flag);
            EXPECT_FALSE(out.hit) << type << " " << flag;
            EXPECT_EQ(out.position, (Vec3{300, 30, 0}));
        }
    }
}

TEST_F(CharacterCollisionTest, ASingleLevelOfSpheresSweepsEverySphereAtItsFullCentre) {
    testkit::ModelBuilder b;
    b.node({"Corps"});
    b.touchSphere({-20, -12, 0}, 12).touchSphere({20, -12, 0}, 12);
    character = b.shared();
    // Even when a capsule is asked for, the left sphere meets WallWest 20 inches early.
    for (const int flag : {0, 1}) {
        const Outcome out = move({-150, 0, -100}, {-60, 0, 0}, 1, flag);
        EXPECT_TRUE(out.hit);
        EXPECT_NEAR(out.position[0], -167.0f, 1e-4f) << flag;
    }
    // Without touch spheres nothing is swept: the character moves freely.
    character = testkit::ModelBuilder().shared();
    const Outcome free = move({-150, 0, -100}, {-60, 0, 0}, 1, 1);
    EXPECT_FALSE(free.hit);
    EXPECT_EQ(free.position, (Vec3{-210, 0, -100}));
}

TEST_F(CharacterCollisionTest, TypeThreeTurnsTheSpheresWithTheCharactersOwnNode) {
    // Two spheres side by side along X; the character's own node turned a quarter turn
    // about Y lines them up along Z, so neither leads toward WallWest any more.
    testkit::ModelBuilder b;
    b.node({"Corps"});
    b.touchSphere({-20, -12, 0}, 12).touchSphere({20, -12, 0}, 12);
    character = b.shared();
    SceneNodeTree self(testkit::makeSharedModel({{"Corps"}}));
    self.setRotation(0, {0, 0, -1, 0, 1, 0, 1, 0, 0});
    struct Case {
        int type;
        float x;
    };
    for (const Case c : {Case{1, -167.0f}, Case{3, -187.0f}}) {
        CollisionQueries::Actor actor = actorAt({-150, 0, -100});
        actor.ref = {&self, 0, 0};
        Vec3 push{};
        EXPECT_TRUE(queries.resolveCharacterCollision(actor, {-60, 0, 0}, push, c.type, 0, {}, {}));
        EXPECT_NEAR(actor.position[0], c.x, 1e-4f) << c.type;
    }
}

TEST_F(CharacterCollisionTest, TheCapsuleStepsOverElevenInchesButNotTwelve) {
    const Outcome low = move({room::kStep11X, 0, -90}, {0, 0, 40}, 1, 1);
    EXPECT_FALSE(low.hit);
    EXPECT_EQ(low.position, (Vec3{room::kStep11X, 0, -50}));

    const Outcome high = move({room::kStep12X, 0, -90}, {0, 0, 40}, 1, 1);
    EXPECT_TRUE(high.hit);
    EXPECT_NEAR(high.position[2], -73.0f, 1e-4f);
    EXPECT_NEAR(high.push[2], -23.0f, 1e-4f);
    EXPECT_EQ(nameOf(queries.lastContact), "Step12");
}

TEST_F(CharacterCollisionTest, TheCapsulesRoundSideCatchesTheEndOfAWall) {
    // Walking +Z just past Wall45's end at (120, 20): the capsule (radius 12, axis 5 beside
    // the end's vertical edge) touches that edge after 20 - sqrt(144 - 25) inches.
    const std::uint64_t before = queries.edgeTests;
    const Outcome out = move({125, 0, -10}, {0, 0, 40}, 6, 1);
    EXPECT_TRUE(out.hit);
    EXPECT_EQ(queries.edgeTests, before + 1);
    EXPECT_EQ(nameOf(queries.lastContact), "Wall45");
    EXPECT_NEAR(out.position[2], -10.0f + (30.0f - std::sqrt(119.0f)) - 1.0f, 1e-3f);
    EXPECT_EQ(out.position[0], 125.0f);
    // Sphere mode never runs the capsule's edge test.
    move({125, 0, -10}, {0, 0, 40}, 6, 0);
    EXPECT_EQ(queries.edgeTests, before + 1);
}

TEST_F(CharacterCollisionTest, TheSlopeRuleKeepsPushesFromSteepSlopesHorizontal) {
    // Walking up the 40-degree ramp: its face meets the capsule's lower end.
    struct Case {
        int type;
        Vec3 displacement;
        bool horizontal;
    };
    for (const Case c : {Case{1, {-40, 0, 0}, true}, Case{1, {-40, -5, 0}, true}, Case{2, {-40, 0, 0}, false},
                         Case{1, {-40, 10, 0}, false}}) {
        const Outcome out = move({-50, 0, room::kSlopeZ}, c.displacement, c.type, 1);
        ASSERT_TRUE(out.hit) << c.type << " " << c.displacement[1];
        EXPECT_EQ(nameOf(queries.lastContact), "Slope40");
        EXPECT_GT(out.push[0], 0.0f);
        if (c.horizontal) {
            EXPECT_EQ(out.push[1], 0.0f) << c.type << " " << c.displacement[1];
        } else {
            EXPECT_LT(out.push[1], 0.0f) << c.type << " " << c.displacement[1];
        }
    }

    // A 20-degree ramp is walkable: its push keeps its vertical part.
    testkit::DecorBuilder gentle;
    gentle.slope("Slope20", -180, -60, 20, 80, 20.0f);
    SceneNodeTree gentleTree = gentle.tree();
    world.trees = {&gentleTree};
    const Outcome out = move({-50, 0, 50}, {-40, 0, 0}, 1, 1);
    ASSERT_TRUE(out.hit);
    EXPECT_LT(out.push[1], 0.0f);
}

TEST_F(CharacterCollisionTest, OddCallsAreRefusedOrEndQuickly) {
    // Unknown types leave everything untouched; a tiny displacement gives a zero push.
    for (const int type : {-1, 7, 100}) {
        const Outcome out = move({0, 0, 0}, {10, 0, 0}, type, 1);
        EXPECT_FALSE(out.hit);
        EXPECT_EQ(out.push, (Vec3{99, 99, 99}));
        EXPECT_EQ(out.position, (Vec3{0, 0, 0}));
    }
    const Outcome still = move({0, 0, 0}, {0.00001f, 0, 0}, 1, 1);
    EXPECT_FALSE(still.hit);
    EXPECT_EQ(still.push, (Vec3{0, 0, 0}));

    // Far out, where a push of a few inches cannot change a coordinate, the push-out gives
    // up after its tries: nothing moves and no contact is counted.
    testkit::DecorBuilder far;
    far.wall("FarWall", 0, -100, 0, 100, 0, -120);
    SceneNodeTree farTree = far.tree();
    farTree.nodes[static_cast<std::size_t>(nodeNamed(farTree, "FarWall"))].worldPosition = {1e30f, 0, 0};
    world.trees = {&farTree};
    for (const int flag : {0, 1}) {
        const Outcome out = move({1e30f, 0, 0}, {-10, 0, 0}, 6, flag);
        EXPECT_FALSE(out.hit) << flag;
        EXPECT_EQ(out.position, (Vec3{1e30f, 0, 0})) << flag;
        EXPECT_EQ(nameOf(queries.lastContact), "FarWall");  // the wall was met
        queries.lastContact = {};
    }
    world.trees = {&tree};

    // Non-finite positions and displacements end at once, whatever the mode.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int flag : {0, 1}) {
        for (const Vec3& from : {Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{-191, 0, -100}}) {
            for (const Vec3& d : {Vec3{-10, 0, 0}, Vec3{nan, 0, 0}, Vec3{inf, 0, -inf}}) {
                move(from, d, 0, flag);
                move(from, d, 1, flag);
            }
        }
    }
}

}  // namespace
}  // namespace velmora::game
