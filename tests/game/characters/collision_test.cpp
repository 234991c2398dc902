#include <gtest/gtest.h>

#include <memory>

#include "game/characters/collision_entries.h"
#include "game/characters/collision_world.h"
#include "game/scene/scene_node_tree.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

TEST(CollisionWorldTest, ViewResolvesNodeModelNodeAndModel) {
    auto decor = testkit::makeSharedModel({{"Floor", -1}, {"Wall", 0}});
    auto prop = testkit::makeSharedModel({{"Crate", -1}});
    SceneNodeTree tree(decor);
    tree.addScene(prop);
    tree.add("Loose", -1);  // a node of no model: scene 0's model list has the decor

    CollisionWorld world;
    const ObjectView wall = world.view({&tree, 1, 1});
    EXPECT_EQ(wall.node, &tree.nodes[1]);
    EXPECT_EQ(wall.modelNode, &decor->nodes[1]);
    EXPECT_EQ(wall.model, decor.get());
    EXPECT_EQ(wall.ref, (ObjectRef{&tree, 1, 1}));

    const ObjectView crate = world.view({&tree, 2, 1});
    EXPECT_EQ(crate.modelNode, &prop->nodes[0]);
    EXPECT_EQ(crate.model, prop.get());

    // The node added by name sits past the decor's nodes: no model node.
    const ObjectView loose = world.view({&tree, 3, 1});
    EXPECT_EQ(loose.node, &tree.nodes[3]);
    EXPECT_EQ(loose.modelNode, nullptr);
    EXPECT_EQ(loose.model, nullptr);

    for (const ObjectRef& empty : {ObjectRef{}, ObjectRef{&tree, -1, 1}, ObjectRef{&tree, 99, 1}, ObjectRef{nullptr, 0, 1}}) {
        const ObjectView v = world.view(empty);
        EXPECT_EQ(v.node, nullptr);
        EXPECT_EQ(v.modelNode, nullptr);
        EXPECT_EQ(v.model, nullptr);
    }
    EXPECT_EQ(ObjectRef{}.node, -1);
    EXPECT_EQ(ObjectRef{}.scene, 0);
}

TEST(CollisionWorldTest, RemoveSceneKeepsTheOrderOfTheRest) {
    SceneNodeTree a;
    SceneNodeTree b;
    SceneNodeTree c;
    CollisionWorld world;
    world.trees = {&a, &b, &a, &c};
    world.removeScene(&a);
    EXPECT_EQ(world.trees, (std::vector<SceneNodeTree*>{&b, &c}));
    world.removeScene(&a);
    EXPECT_EQ(world.trees.size(), 2u);
}

TEST(CollisionEntriesTest, StaticDynamicAndMoverSlots) {
    CollisionEntries bodies(6, 2);
    bodies.entries[0].id = 99;
    bodies.entries[1].id = 98;
    bodies.used = 2;
    EXPECT_EQ(bodies.addStatic(5, {1, 2, 3}), 2);
    EXPECT_EQ(bodies.entries[2].flags, 0u);
    EXPECT_EQ(bodies.entries[2].position, (std::array<float, 3>{1, 2, 3}));
    bodies.entries[3].position = {7, 7, 7};
    EXPECT_EQ(bodies.addDynamic(0x10000), 3);
    EXPECT_EQ(bodies.entries[3].flags, CollisionEntries::kDynamic);
    EXPECT_EQ(bodies.entries[3].position, (std::array<float, 3>{7, 7, 7}));  // left for the owner to set
    EXPECT_EQ(bodies.addStatic(5, {0, 0, 0}), 4);
    EXPECT_EQ(bodies.addStatic(6, {0, 0, 0}), 5);
    EXPECT_EQ(bodies.addStatic(7, {0, 0, 0}), -1);
    EXPECT_EQ(bodies.addDynamic(8), -1);
    EXPECT_EQ(bodies.used, 6);

    // Removing an id held twice frees the first only; id 0 frees nothing.
    bodies.remove(5);
    EXPECT_EQ(bodies.entries[2].id, 0);
    EXPECT_EQ(bodies.entries[4].id, 5);
    EXPECT_EQ(bodies.used, 5);
    bodies.remove(0);
    bodies.remove(1234);
    EXPECT_EQ(bodies.used, 5);
    EXPECT_EQ(bodies.addStatic(0, {0, 0, 0}), -1);

    bodies.setPosition(4, {9, 9, 9});
    EXPECT_EQ(bodies.entries[4].position, (std::array<float, 3>{9, 9, 9}));
    bodies.setPosition(-1, {1, 1, 1});
    bodies.setPosition(6, {1, 1, 1});
    bodies.entries[4].flags |= CollisionEntries::kPushed;
    EXPECT_TRUE(bodies.pushed(4));
    EXPECT_FALSE(bodies.pushed(3));
    EXPECT_FALSE(bodies.pushed(-1));
    EXPECT_FALSE(bodies.pushed(6));

    EXPECT_EQ(bodies.addObject(1), 0);
    EXPECT_EQ(bodies.addObject(2), 1);
    EXPECT_EQ(bodies.addObject(3), -1);
    bodies.removeObject(0);
    bodies.removeObject(-1);
    bodies.removeObject(2);
    EXPECT_EQ(bodies.movers, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(bodies.addObject(3), 0);
}

}  // namespace
}  // namespace velmora::game
