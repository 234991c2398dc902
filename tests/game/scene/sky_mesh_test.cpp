/*
 * Checks that SkyMesh loads a sky model from a misc mesh source, scales and lowers its first root,
 * and skips the source when the same name is loaded again. On each update it places that root
 * under the camera and links it into scene 0 only while the sky is shown and the chain head is not
 * negative. A fake source hands out prebuilt models and records every name it is asked for, so a
 * test can tell a cached load from a new one. The fixture walks scene 0's sibling chain to see
 * where the sky sits among the roots.
 */
#include "game/scene/sky_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using Floats3 = std::array<float, 3>;

class FakeMiscSource : public MiscMeshSource {
public:
    // Records the name before the lookup, so failed requests are counted too.
    ModelResult miscMesh(std::string_view name) override {
        asked.emplace_back(name);
        const auto found = models.find(std::string(name));
        if (found == models.end()) return Error{"no model " + std::string(name)};
        return found->second;
    }

    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>> models;
    std::vector<std::string> asked;
};

class SkyMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three nodes: ciel is a root with nuage as its child, and lune is a second root, so the
        // tests can see scaling stop at the first root's subtree.
        std::vector<testkit::ModelNodeSpec> specs = {{"ciel", -1}, {"nuage", 0}, {"lune", -1}};
        specs[0].drawFlags = 0x13001;
        // After load this root's y reads -2150 rather than 100, while x and z stay 4 and 6.
        specs[0].position = {4.0f, 100.0f, 6.0f};
        source.models["CIEL1.3DO"] = testkit::makeSharedModel(specs);
        source.models["CIEL2.3DO"] = testkit::makeSharedModel({{"autre", -1}});
        formats::ThreeDoModel rootless = testkit::makeModel({{"seul", -1}});
        // With topNode at -1 the model has no root to place, and load must fail on it.
        rootless.topNode = -1;
        source.models["VIDE.3DO"] = std::make_shared<const formats::ThreeDoModel>(rootless);
    }

    std::vector<std::int32_t> scene0Roots() const {
        std::vector<std::int32_t> roots;
        // Stops at a negative sibling or after as many steps as there are nodes, so a cyclic chain
        // cannot loop forever.
        for (std::int32_t n = sky.tree.sceneRoots[0]; n >= 0 && roots.size() < sky.tree.nodes.size();
             n = sky.tree.nodes[static_cast<std::size_t>(n)].nextSibling) {
            roots.push_back(n);
        }
        return roots;
    }

    FakeMiscSource source;
    SkyMesh sky;
};

TEST_F(SkyMeshTest, LoadBlowsUpAndLowersTheRoot) {
    ASSERT_TRUE(sky.load(source, "CIEL1.3DO"));
    EXPECT_EQ(sky.root, 0);
    EXPECT_EQ(sky.name, "CIEL1.3DO");
    // -2 marks a sky that no update has placed yet; a hidden sky reads -1 instead.
    EXPECT_EQ(sky.owner, -2);
    const SceneNode& root = sky.tree.nodes[0];
    EXPECT_EQ(root.worldPosition, (Floats3{4.0f, -2150.0f, 6.0f}));
    EXPECT_EQ(root.flags, 0x30001u);  // 0x3000 cleared, 0x30000 set
    EXPECT_EQ(root.scale, (Floats3{12.5f, 12.5f, 12.5f}));
    EXPECT_EQ(sky.tree.nodes[1].scale, (Floats3{12.5f, 12.5f, 12.5f}));  // the whole subtree
    EXPECT_EQ(sky.tree.nodes[2].scale, (Floats3{1.0f, 1.0f, 1.0f}));     // another root
}

TEST_F(SkyMeshTest, LoadingTheSameNameAgainKeepsTheSkyWhereItIs) {
    ASSERT_TRUE(sky.load(source, "CIEL1.3DO"));
    sky.update({50.0f, 7.0f, -60.0f}, true, 3);
    ASSERT_TRUE(sky.load(source, "CIEL1.3DO"));
    // Only one request reached the source, so the same name reuses the loaded sky and keeps owner
    // 3 and the camera's x and z from the update.
    EXPECT_EQ(source.asked.size(), 1u);
    EXPECT_EQ(sky.owner, 3);
    EXPECT_EQ(sky.tree.nodes[0].worldPosition, (Floats3{50.0f, -2150.0f, -60.0f}));

    // Names compare byte for byte.
    EXPECT_FALSE(sky.load(source, "ciel1.3do"));
    EXPECT_EQ(source.asked.size(), 2u);
}

TEST_F(SkyMeshTest, AnotherNameReleasesTheOldSkyFirst) {
    ASSERT_TRUE(sky.load(source, "CIEL1.3DO"));
    ASSERT_TRUE(sky.load(source, "CIEL2.3DO"));
    EXPECT_EQ(sky.tree.nodes.size(), 1u);
    EXPECT_EQ(sky.tree.nodes[0].name, "autre");

    // A failed load still releases the previous sky and leaves the same empty state that release()
    // leaves.
    EXPECT_FALSE(sky.load(source, "NONE.3DO"));
    EXPECT_EQ(sky.root, -1);
    EXPECT_EQ(sky.name, "");
    EXPECT_EQ(sky.owner, -2);
    EXPECT_TRUE(sky.tree.nodes.empty());

    EXPECT_FALSE(sky.load(source, "VIDE.3DO"));  // a model without a top node
    EXPECT_EQ(sky.root, -1);
    EXPECT_EQ(sky.name, "");
    // With root at -1 the update must leave owner at -2.
    sky.update({1.0f, 2.0f, 3.0f}, true, 1);  // no sky: nothing to place
    EXPECT_EQ(sky.owner, -2);
}

TEST_F(SkyMeshTest, UpdateFollowsTheCameraHidesAndWaitsForAnArea) {
    ASSERT_TRUE(sky.load(source, "CIEL1.3DO"));

    // While hidden, owner becomes -1, both sky nodes leave every scene, and only lune stays in
    // scene 0's chain.
    sky.update({0.0f, 0.0f, 0.0f}, false, 5);
    EXPECT_EQ(sky.owner, -1);
    EXPECT_EQ(sky.tree.nodes[0].scene, -1);
    EXPECT_EQ(sky.tree.nodes[1].scene, -1);
    EXPECT_EQ(scene0Roots(), (std::vector<std::int32_t>{2}));

    // Shown, but the chain is empty: the sky stays as it is.
    sky.update({10.0f, 20.0f, 30.0f}, true, -1);
    EXPECT_EQ(sky.owner, -1);
    EXPECT_EQ(sky.tree.nodes[0].scene, -1);

    // With a chain head of 7 the sky goes in front of lune, its child follows it into scene 0, and
    // x and z follow the camera while y stays -2150.
    sky.update({10.0f, 20.0f, 30.0f}, true, 7);
    EXPECT_EQ(sky.owner, 7);
    EXPECT_EQ(scene0Roots(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(sky.tree.nodes[1].scene, 0);
    EXPECT_EQ(sky.tree.nodes[0].worldPosition, (Floats3{10.0f, -2150.0f, 30.0f}));

    // Every step takes it out and puts it back at the front, once.
    sky.update({-1.0f, 900.0f, 2.0f}, true, 8);
    EXPECT_EQ(scene0Roots(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(sky.tree.nodes[0].worldPosition, (Floats3{-1.0f, -2150.0f, 2.0f}));
    EXPECT_EQ(sky.owner, 8);

    sky.release();
    EXPECT_EQ(sky.root, -1);
    EXPECT_EQ(sky.name, "");
    EXPECT_EQ(sky.owner, -2);
    EXPECT_TRUE(sky.tree.nodes.empty());
    EXPECT_TRUE(sky.tree.sceneRoots.empty());
}

}  // namespace
}  // namespace velmora::game
