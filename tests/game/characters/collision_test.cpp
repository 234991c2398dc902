#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_entries.h"
#include "game/characters/collision_world.h"
#include "game/scene/scene_node_tree.h"
#include "tests/game/characters/perso_system_fixture.h"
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

// Bodies made of one touch sphere at their origin.
struct SphereBodies {
    std::map<std::int32_t, std::shared_ptr<formats::ThreeDoModel>> models;
    std::map<std::int32_t, std::array<float, 9>> orientations;
    std::vector<std::int32_t> asked;
    std::set<std::int32_t> shapeless;

    void add(std::int32_t id, float radius, const std::array<float, 9>& orientation = kIdentity3) {
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->touchSpheres.push_back({{0.0f, 0.0f, 0.0f}, radius});
        models[id] = model;
        orientations[id] = orientation;
    }
    CollisionEntries::Lookup lookup() {
        return [this](std::int32_t id, bool, CollisionEntries::Body& body) {
            asked.push_back(id);
            if (shapeless.count(id) != 0 || models.count(id) == 0) return false;
            body.radius = 100.0f;
            body.model = models[id].get();
            body.orientation = &orientations[id];
            return true;
        };
    }
};

TEST(CollisionEntriesTest, StaticBodiesPushTheMoverOutOfTheirSpheres) {
    CollisionEntries bodies(4, 2);
    SphereBodies shapes;
    shapes.add(1, 8.0f);
    shapes.add(2, 6.0f);
    const std::int32_t index = bodies.addStatic(2, {10.0f, 0.0f, 0.0f});
    const std::int32_t slot = bodies.addObject(1);
    std::array<float, 3> push{};
    bodies.resolve(slot, {0.0f, 0.0f, 0.0f}, shapes.lookup(), push);
    EXPECT_FLOAT_EQ(push[0], -4.0f);  // 8 - (10 - 6)
    EXPECT_EQ(push[1], 0.0f);
    EXPECT_FLOAT_EQ(push[2], 0.0f);
    EXPECT_TRUE(bodies.pushed(index));
    EXPECT_EQ(bodies.lastPusher, 0);  // only dynamic bodies are remembered

    // Out of reach: no push, the pushed bit cleared.
    bodies.resolve(slot, {-20.0f, 0.0f, 0.0f}, shapes.lookup(), push);
    EXPECT_EQ(push, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(bodies.pushed(index));
}

TEST(CollisionEntriesTest, DynamicBodiesAreLongAlongTheirFacingAndPushAQuarter) {
    const struct {
        std::array<float, 3> mover;
        bool pushed;
        std::array<float, 3> push;
    } cases[] = {
        {{0, 0, -20}, true, {0, 0, -1.25f}},  // ahead: 20 wide, depth 20 - (20 - 5)
        {{0, 0, -22}, false, {0, 0, 0}},
        {{11, 0, 0}, true, {1.0f, 0, 0}},     // beside: 10 wide, depth 10 - (11 - 5)
        {{20, 0, 0}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        CollisionEntries bodies(4, 2);
        SphereBodies shapes;
        shapes.add(1, 5.0f);
        shapes.add(0x10000, 10.0f);
        const std::int32_t passer = bodies.addDynamic(0x10000);
        bodies.setPosition(passer, {0, 0, 0});
        std::array<float, 3> push{};
        bodies.resolve(bodies.addObject(1), c.mover, shapes.lookup(), push);
        EXPECT_EQ(bodies.pushed(passer), c.pushed) << c.mover[0] << " " << c.mover[2];
        EXPECT_FLOAT_EQ(push[0], c.push[0]);
        EXPECT_FLOAT_EQ(push[2], c.push[2]);
        EXPECT_EQ(bodies.lastPusher, c.pushed ? 0x10000 : 0);
    }
}

TEST(CollisionEntriesTest, AShapelessMoverIsNotPushedAndClearsEveryBit) {
    CollisionEntries bodies(4, 2);
    SphereBodies shapes;
    shapes.add(2, 6.0f);
    shapes.add(3, 6.0f);
    const std::int32_t a = bodies.addStatic(2, {1, 0, 0});
    const std::int32_t b = bodies.addStatic(3, {2, 0, 0});
    bodies.entries[static_cast<std::size_t>(a)].flags |= CollisionEntries::kPushed;
    bodies.entries[static_cast<std::size_t>(b)].flags |= CollisionEntries::kPushed;
    shapes.shapeless.insert(1);
    std::array<float, 3> push{5, 5, 5};
    bodies.resolve(bodies.addObject(1), {0, 0, 0}, shapes.lookup(), push);
    EXPECT_EQ(push, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(bodies.pushed(a));
    EXPECT_FALSE(bodies.pushed(b));
    EXPECT_EQ(shapes.asked, (std::vector<std::int32_t>{1, 2, 3}));

    // Slot -1 is no mover at all: the push is left as the caller set it.
    push = {5, 5, 5};
    bodies.resolve(-1, {0, 0, 0}, shapes.lookup(), push);
    EXPECT_EQ(push, (std::array<float, 3>{5, 5, 5}));
}

TEST(CharacterPhysicsTest, PushOfTheOtherBodies) {
    testfix::PersoSystemFixture fixture;
    CharacterHost host;
    CharacterUpdater updater(fixture.system, host);
    CollisionWorld world;
    CharacterPhysics physics(updater, testfix::unusedStandIn<SceneGraph>(), world);
    EXPECT_EQ(physics.stepHeight, 11.811024f);
    EXPECT_EQ(physics.maxFallSpeed, 787.40155f);

    Perso& hero = fixture.loaded(2, kPersoAttached);
    EXPECT_EQ(physics.resolveCollisions(hero), (std::array<float, 3>{0, 0, 0}));  // no mover slot

    // The player beside a passer: pushed only once the session connects the crowd's
    // bodies. (Without a node tree the hero's bounding radius reads 0.)
    fixture.system.activate(2);
    hero.rootNode = 0;
    hero.position = {11, 0, 0};
    auto heroModel = std::make_shared<formats::ThreeDoModel>();
    heroModel->touchSpheres.push_back({{0, 0, 0}, 5.0f});
    hero.model = heroModel;
    auto crowdModel = std::make_shared<formats::ThreeDoModel>();
    crowdModel->touchSpheres.push_back({{0, 0, 0}, 10.0f});
    const std::int32_t passer = fixture.system.bodies.addDynamic(0x10000);
    fixture.system.bodies.setPosition(passer, {0, 0, 0});
    EXPECT_EQ(physics.resolveCollisions(hero), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(fixture.system.bodies.pushed(passer));

    physics.dynamicBody = [&](std::int32_t id, CollisionEntries::Body& body) {
        body.radius = 100.0f;
        body.model = crowdModel.get();
        body.orientation = &kIdentity3;
        return id == 0x10000;
    };
    const std::array<float, 3> push = physics.resolveCollisions(hero);
    EXPECT_FLOAT_EQ(push[0], 1.0f);
    EXPECT_EQ(push[2], 0.0f);
    EXPECT_TRUE(fixture.system.bodies.pushed(passer));
}

}  // namespace
}  // namespace velmora::game
