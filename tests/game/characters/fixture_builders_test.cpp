// The shared builders of the character tests: what they build must be what the readers and
// the scene side see, or every fixture built on them tests the wrong thing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/ctl.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/decor_builder.h"
#include "tests/support/scene_model_builder.h"

namespace velmora {
namespace {

using testkit::DecorBuilder;
using testkit::ModelBuilder;

// Checks the shared test builders by building with each one and reading the result back through
// the formats types or a SceneGraph, so that fixtures built on them see what the game code sees.
// named finds a node by name and throws std::runtime_error when none matches, so a missing part
// fails the test instead of reading the wrong node. ModelBuilder nodes take their indices in
// declaration order, and vertices are numbered in the order faces are added. CtlBuilder tables and
// framesBank banks are parsed back, roomDecor is checked for face normals and heights, and
// installDecor for where decors land among the scene graph's entries.
const formats::Node& named(const formats::ThreeDoModel& model, const std::string& name) {
    for (const formats::Node& n : model.nodes) {
        if (n.name == name) return n;
    }
    throw std::runtime_error("no node " + name);
}

TEST(FixtureBuildersTest, ModelNodesOwnTheirVerticesAndFaces) {
    ModelBuilder b;
    const int root = b.node({"Root"});
    // Declared after the root with the root as parent, so it takes index 1 and the root's
    // firstChild points at it.
    const int child = b.node({"Child", root, 0x40, {1, 2, 3}});
    // The root's quad is added first, so its four corners take vertex indices 0 to 3 and the
    // child's triangle starts at 4.
    b.quad(root, {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}});
    b.triangle(child, {{{0, 0, 0}, {0, -4, 0}, {0, 0, 4}}});
    // The setters chain, and trackId() and secondFlags() on the built node must read back 7 and
    // 0x10.
    b.track(child, 7).secondFlags(child, 0x10);
    b.touchSphere({0, -12, 0}, 12);
    const formats::ThreeDoModel model = b.build();

    ASSERT_EQ(model.nodes.size(), 2u);
    EXPECT_EQ(model.nodes[0].firstChild, 1);
    EXPECT_EQ(model.nodes[1].parent, 0);
    EXPECT_EQ(model.nodes[1].drawFlags, 0x40u);
    EXPECT_EQ(model.nodes[1].trackId(), 7u);
    EXPECT_EQ(model.nodes[1].secondFlags(), 0x10u);
    EXPECT_EQ(model.nodes[1].firstVertex, 4u);
    EXPECT_EQ(model.nodes[1].vertexCount, 3u);
    // The root has no triangles, so the child's triangle is the first one.
    EXPECT_EQ(model.nodes[1].firstTriangle, 0u);
    EXPECT_EQ(model.nodes[0].quadCount, 1u);
    EXPECT_TRUE(model.quads[0].verticesInRange);
    EXPECT_TRUE(model.triangles[0].verticesInRange);
    // Floor corners going from +X toward +Z face up.
    EXPECT_EQ(model.quads[0].normal, (std::array<float, 3>{0, -1, 0}));
    // Bounds of the root's quad, node-local.
    const formats::BoundingBox box = model.nodes[0].boundingBox();
    // The box spans the quad corners (0,0,0) to (10,0,10), and y stays 0 because the floor is
    // flat.
    EXPECT_EQ(box.min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(box.max, (std::array<float, 3>{10, 0, 10}));
    const formats::BoundingSphere sphere = model.nodes[0].boundingSphere();
    // The sphere sits at the box centre and its radius reaches a corner: sqrt(5*5 + 0 + 5*5) =
    // sqrt(50).
    EXPECT_EQ(sphere.centre, (std::array<float, 3>{5, 0, 5}));
    EXPECT_NEAR(sphere.radius, std::sqrt(50.0f), 1e-5f);
    ASSERT_EQ(model.touchSpheres.size(), 1u);
    EXPECT_EQ(model.touchSpheres[0].radius, 12.0f);
    // Each build takes a new serial, so two builds from one builder can be told apart.
    EXPECT_NE(model.serial, b.build().serial);
}

TEST(FixtureBuildersTest, CharacterModelHasThePartsTheSlotsLookFor) {
    const auto model = testkit::characterModelBuilder(10.0f).shared();
    // named throws when a part is missing, so each name is checked for presence.
    for (const char* part : {"Corps", "Buste", "Tete", "Epauleg", "Maing"}) EXPECT_NO_THROW(named(*model, part));
    EXPECT_EQ(model->touchSpheres.size(), 2u);
    EXPECT_EQ(model->nodes[0].quadCount, 2u);
}

TEST(FixtureBuildersTest, GraphAndBankParseBack) {
    testkit::CtlBuilder ctl;
    // Move 1 of table 100 is IDLE with a 10-frame bank, and move 2 is WALK with 20 frames.
    ctl.simpleTable(100, {testkit::CtlBuilder::namedMove(1, "IDLE", 10, 0, {2}),
                          testkit::CtlBuilder::namedMove(2, "WALK", 20)},
                    true);
    ctl.simpleTable(200, {testkit::CtlBuilder::namedMove(1, "RUN", 8)});
    const auto graph = ctl.shared();
    ASSERT_EQ(graph->tables.size(), 2u);
    EXPECT_EQ(graph->firstTable(), 0);
    EXPECT_EQ(graph->startMove(0), (formats::CtlRef{0, 0}));
    // Three moves over the two tables give three banks.
    ASSERT_EQ(graph->banks.size(), 3u);
    // Move index 1 of the first table is WALK, so its bank must hold the 20 frames it was built
    // with.
    EXPECT_EQ(graph->banks[static_cast<std::size_t>(graph->tables[0].moves[1].bank)].frameCount, 20u);

    // Four frames, tracks with ids 0 and 3, and a translation step of {1,0,0} per frame.
    const formats::AnimBank bank = testkit::framesBank(4, {0, 3}, {1, 0, 0}).parsed();
    EXPECT_EQ(bank.frameCount, 4u);
    ASSERT_EQ(bank.tracks.size(), 2u);
    EXPECT_EQ(bank.tracks[1].id, 3u);
    // There is one more translation key than there are frames, and key k is k steps: key 3 is
    // {3,0,0} and the last, key 4, is {4,0,0}. Rotation keys match the frame count.
    ASSERT_EQ(bank.tracks[1].translationKeys.size(), 5u);
    EXPECT_EQ(bank.tracks[1].translationKeys[3], (std::array<float, 3>{3, 0, 0}));
    EXPECT_EQ(bank.tracks[1].translationKeys[4], (std::array<float, 3>{4, 0, 0}));
    EXPECT_EQ(bank.tracks[1].rotationKeys.size(), 4u);
}

TEST(FixtureBuildersTest, RoomFeaturesFaceTheWayTheirNamesSay) {
    const auto model = testkit::roomDecor().build();
    const auto normalOf = [&](const std::string& name) {
        const formats::Node& n = named(*model, name);
        // Takes the first quad's normal, or the first triangle's when the node has no quads.
        return n.quadCount > 0 ? model->quads[n.firstQuad].normal : model->triangles[n.firstTriangle].normal;
    };
    // Up is -Y, because y grows downward in these models.
    const std::array<float, 3> up{0, -1, 0};
    EXPECT_EQ(normalOf("Floor"), up);
    EXPECT_EQ(normalOf("FloorTris"), up);
    EXPECT_EQ(normalOf("Step11"), up);
    EXPECT_EQ(normalOf("Ledge600"), up);
    EXPECT_EQ(normalOf("Ceiling"), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(normalOf("WallNorth"), (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ(normalOf("WallWest"), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(normalOf("PoolWall"), (std::array<float, 3>{1, 0, 0}));
    const std::array<float, 3> slope = normalOf("Slope40");
    // The angle between the normal and up is acos(-ny), so a 40-degree slope has ny = -cos 40, and
    // a positive x means it tilts toward +X.
    EXPECT_NEAR(std::acos(-slope[1]) * 180.0 / 3.14159265358979, 40.0, 1e-3);
    EXPECT_GT(slope[0], 0.0f);
    const std::array<float, 3> wall45 = normalOf("Wall45");
    // 0.70710677 is 1/sqrt(2), so Wall45 faces halfway between -X and -Z.
    EXPECT_NEAR(wall45[0], -0.70710677f, 1e-6f);
    EXPECT_NEAR(wall45[2], -0.70710677f, 1e-6f);

    // Step tops and ledge tops at their heights.
    EXPECT_EQ(named(*model, "Step11").boundingBox().min[1], -11.0f);
    // With y downward, a box's min y is its top, so Step12's top sits at -12.
    EXPECT_EQ(named(*model, "Step12").boundingBox().min[1], -12.0f);
    EXPECT_FLOAT_EQ(named(*model, "Ledge200").boundingBox().min[1], -78.740158f);
    // The flags must equal the marker exactly rather than just contain it, so no other draw bits
    // are set.
    EXPECT_EQ(named(*model, "WaterSurface").drawFlags, testkit::kNodeWaterSurface);
    EXPECT_EQ(named(*model, "PoolBottom").drawFlags, testkit::kNodeWaterVolume);
    EXPECT_EQ(named(*model, "NoCollide").drawFlags, testkit::kNodeNoCollision);
}

TEST(FixtureBuildersTest, DecorsInstallIntoBothSceneEntries) {
    game::testfix::NoScripts scripts;
    // The scene graph gets the NoScripts double and a null second argument.
    game::SceneGraph graph{scripts, nullptr};
    const DecorBuilder room = testkit::roomDecor();
    // The room goes into entry 0 under id 3 and the annex into entry 1 under id 4. The active
    // chain lists the ids in install order, and findEntry maps id 4 back to entry 1.
    testkit::installDecor(graph, 0, 3, room);
    testkit::installDecor(graph, 1, 4, testkit::annexDecor());
    EXPECT_EQ(graph.activeChain, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(graph.entries[0].state, game::SceneGraph::kEntryInUse);
    EXPECT_EQ(graph.findEntry(4), 1);

    const game::SceneNodeTree& tree = graph.entries[0].tree;
    // find returns a node index, negative when the name is missing, so the ASSERT guards the
    // indexing below.
    const std::int32_t rotated = tree.find("Rotated", 0);
    ASSERT_GE(rotated, 0);
    EXPECT_NE(tree.nodes[static_cast<std::size_t>(rotated)].flags & testkit::kNodeRotated, 0u);
    EXPECT_EQ(tree.nodes[static_cast<std::size_t>(rotated)].rotation, testkit::room::kQuarterTurnZ);
    EXPECT_EQ(tree.nodes[static_cast<std::size_t>(rotated)].worldPosition, testkit::room::kRotatedAt);
    EXPECT_EQ(graph.entries[1].tree.find("AnnexFloor", 0), 1);
}

}  // namespace
}  // namespace velmora
