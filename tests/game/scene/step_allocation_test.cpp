// The per-step operations of the node trees must not allocate: they run for every scene
// entry on every engine step. This file replaces the global allocation functions of the
// test program with counting ones and checks that a whole step's worth of calls makes no
// allocation once the trees are set up.

#include <gtest/gtest.h>

#include "tests/support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/scene/projectile_nodes.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/sky_mesh.h"
#include "tests/support/scene_model_builder.h"

using velmora::testkit::gAllocations;

namespace velmora::game {
namespace {

class OneMisc : public MiscMeshSource {
public:
    ModelResult miscMesh(std::string_view) override { return model; }
    std::shared_ptr<const formats::ThreeDoModel> model;
};

std::vector<testkit::ModelNodeSpec> bushySpecs(std::size_t roots, std::size_t perRoot) {
    std::vector<testkit::ModelNodeSpec> specs;
    for (std::size_t r = 0; r < roots; ++r) {
        const auto root = static_cast<std::int32_t>(specs.size());
        specs.push_back({"root" + std::to_string(r), -1});
        for (std::size_t k = 0; k < perRoot; ++k) {
            // Chains of four under each root.
            const std::int32_t parent = k % 4 == 0 ? root : static_cast<std::int32_t>(specs.size()) - 1;
            specs.push_back({"node" + std::to_string(k), parent, 0, {}, {1.0f, 0.5f, 0.25f}});
        }
    }
    return specs;
}

TEST(StepAllocation, TreeSkyAndProjectileStepsAllocateNothing) {
    SceneNodeTree tree(testkit::makeModel(bushySpecs(8, 40)));
    const std::int32_t other = tree.addScene(testkit::makeSharedModel(bushySpecs(2, 8)));
    const std::int32_t otherRoot = tree.sceneRoots[static_cast<std::size_t>(other)];
    tree.setWorldPosition(0, {1.0f, 2.0f, 3.0f});
    tree.propagatePositions();

    OneMisc misc;
    misc.model = testkit::makeSharedModel(bushySpecs(1, 6));
    SkyMesh sky;
    ASSERT_TRUE(sky.load(misc, "SKY.3DO"));
    sky.update({0.0f, 0.0f, 0.0f}, true, 1);

    ProjectileNodes projectiles;
    Projectile shot;
    shot.model = testkit::makeSharedModel(bushySpecs(1, 5));
    shot.node = 2;
    ASSERT_EQ(projectiles.prepare(shot).first, 0);

    // The counter sees allocations of this program.
    const std::size_t probeBefore = gAllocations.load();
    // A direct call, which unlike a new-expression the optimiser may not leave out.
    ::operator delete(::operator new(16));
    ASSERT_GT(gAllocations.load(), probeBefore);

    const std::size_t before = gAllocations.load();
    std::size_t visited = 0;
    for (int step = 0; step < 3; ++step) {
        tree.setWorldPosition(0, {static_cast<float>(step), 0.0f, 0.0f});
        tree.propagatePositions();
        tree.propagatePositions();  // nothing moved since
        tree.applyTransforms(0);
        tree.walkSubtree(0, [&visited](std::int32_t) { ++visited; });
        EXPECT_GE(tree.find("node39", 0), 0);
        EXPECT_GE(tree.findSubstring(0, "node3"), 0);
        tree.setRotation(2, kIdentity3);
        tree.resetTransform(0, 8);
        tree.setScale(0, 'Y', 2.0f, 8);
        // Showing and hiding a model rebuilds the cached order within its capacity.
        tree.detach(otherRoot);
        tree.link(otherRoot, 0, -1);
        tree.propagatePositions();
        tree.detach(otherRoot);
        tree.link(otherRoot, -1, -1);
        tree.propagatePositions();

        sky.update({static_cast<float>(step), 0.0f, 1.0f}, true, 1);
        sky.update({0.0f, 0.0f, 0.0f}, false, 1);
        sky.tree.applyTransforms(sky.root);

        shot.position = {static_cast<float>(step), 1.0f, 1.0f};
        EXPECT_EQ(projectiles.prepare(shot).first, 0);
    }
    const std::size_t made = gAllocations.load() - before;
    EXPECT_EQ(made, 0u);
    EXPECT_GT(visited, 0u);
}

}  // namespace
}  // namespace velmora::game
