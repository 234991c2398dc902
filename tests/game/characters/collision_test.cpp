/*
 * These tests cover three pieces of collision bookkeeping. CollisionWorld turns an ObjectRef of
 * tree, node index and scene into pointers to the node, its model node and its model, and it can
 * drop scenes from its tree list. CollisionEntries is a fixed table of static and dynamic bodies
 * plus mover slots: resolve walks the used entries against one mover's touch spheres, adds up a
 * horizontal push and sets or clears each entry's pushed bit. Body shapes come from a lookup
 * callback the caller passes in. CharacterPhysics runs a Perso through that table.
 */
#include <gtest/gtest.h>

#include <cmath>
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

// Tree nodes are numbered in the order they are added: Floor 0, Wall 1, Crate 2, Loose 3. The
// model node is found inside the model the node came from, so Crate maps to the prop's node 0 and
// not to a decor index.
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

    // A default ref, a null tree, a negative index and an index past the end all give a view whose
    // three pointers are null, with no throw.
    for (const ObjectRef& empty : {ObjectRef{}, ObjectRef{&tree, -1, 1}, ObjectRef{&tree, 99, 1}, ObjectRef{nullptr, 0, 1}}) {
        const ObjectView v = world.view(empty);
        EXPECT_EQ(v.node, nullptr);
        EXPECT_EQ(v.modelNode, nullptr);
        EXPECT_EQ(v.model, nullptr);
    }
    EXPECT_EQ(ObjectRef{}.node, -1);
    EXPECT_EQ(ObjectRef{}.scene, 0);
}

// Every copy of the removed tree goes, not just the first, and b stays ahead of c. Removing a tree
// that is no longer listed leaves the list unchanged.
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

// The constructor's two numbers size the entry table (6) and the mover slot list (2).
TEST(CollisionEntriesTest, StaticDynamicAndMoverSlots) {
    CollisionEntries bodies(6, 2);
    bodies.entries[0].id = 99;
    bodies.entries[1].id = 98;
    bodies.used = 2;
    // Entries 0 and 1 already hold ids, so index 2 is the first free slot, and a static entry gets
    // no flags.
    EXPECT_EQ(bodies.addStatic(5, {1, 2, 3}), 2);
    EXPECT_EQ(bodies.entries[2].flags, 0u);
    EXPECT_EQ(bodies.entries[2].position, (std::array<float, 3>{1, 2, 3}));
    bodies.entries[3].position = {7, 7, 7};
    EXPECT_EQ(bodies.addDynamic(0x10000), 3);
    EXPECT_EQ(bodies.entries[3].flags, CollisionEntries::kDynamic);
    EXPECT_EQ(bodies.entries[3].position, (std::array<float, 3>{7, 7, 7}));  // left for the owner to set
    // The table now fills up: indexes 4 and 5 are the last free ones, so the following two adds
    // return -1 and used stops at 6.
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
    // Id 0 is refused even though one slot is free (used is 5 of 6), since id 0 marks a free slot.
    EXPECT_EQ(bodies.addStatic(0, {0, 0, 0}), -1);

    // setPosition ignores indexes outside the table, and pushed reads false for them.
    bodies.setPosition(4, {9, 9, 9});
    EXPECT_EQ(bodies.entries[4].position, (std::array<float, 3>{9, 9, 9}));
    bodies.setPosition(-1, {1, 1, 1});
    bodies.setPosition(6, {1, 1, 1});
    bodies.entries[4].flags |= CollisionEntries::kPushed;
    EXPECT_TRUE(bodies.pushed(4));
    EXPECT_FALSE(bodies.pushed(3));
    EXPECT_FALSE(bodies.pushed(-1));
    EXPECT_FALSE(bodies.pushed(6));

    // addObject stores the id in the first mover slot holding 0 and returns that slot. When both
    // slots are taken it returns -1.
    EXPECT_EQ(bodies.addObject(1), 0);
    EXPECT_EQ(bodies.addObject(2), 1);
    EXPECT_EQ(bodies.addObject(3), -1);
    // removeObject zeroes a slot by index and ignores -1 and 2, which are out of range. Slot 0
    // then becomes the first free slot again for the next addObject.
    bodies.removeObject(0);
    bodies.removeObject(-1);
    bodies.removeObject(2);
    EXPECT_EQ(bodies.movers, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(bodies.addObject(3), 0);
}

// Bodies made of one touch sphere at their origin.
struct SphereBodies {
    // Models, orientations and the shapeless set are keyed by body id. asked records every id the
    // lookup is called with, in call order.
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
    // The lambda captures this, so a SphereBodies must outlive each lookup it hands out. The
    // radius of 100 gives every body the same coarse reach of 200 per pair. Unknown or shapeless
    // ids report no body.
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

// The mover's sphere of 8 at the origin and the static sphere of 6 at x=10 overlap by 4. The push
// points away from the other body, along -X.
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

TEST(CollisionEntriesTest, SpherePushesAddUpAndIgnoreTheVerticalOffset) {
    const struct {
        const char* name;
        std::vector<formats::TouchSphere> mover;
        std::array<float, 3> other;  // position of a static body with one sphere of radius 6
        float pushX;
    } cases[] = {
        // The second sphere starts where the first one's push left the mover: 14 from the
        // other, 9 + 6 reach, depth 9 - (14 - 6) = 1, after the first's 8 - (10 - 6) = 4.
        {"two spheres", {{{0, 0, 0}, 8.0f}, {{0, 0, 0}, 9.0f}}, {10, 0, 0}, -5.0f},
        // 10 apart, 8 of them vertical: n = (0.6, -0.8, 0), e = 10 - 6 = 4, depth
        // 8 - sqrt(16 - 3.2²) = 5.6, of which the horizontal push is 0.6 x 5.6.
        {"vertical offset", {{{0, 0, 0}, 8.0f}}, {6, -8, 0}, -3.36f},
    };
    // Each case builds a fresh table so that pushed bits and positions from one case cannot leak
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionEntries bodies(4, 2);
        SphereBodies shapes;
        shapes.add(1, 0.0f);
        // Giving body 1 a radius of 0 and then replacing its spheres lets each case choose how
        // many spheres the mover has and where they sit.
        shapes.models[1]->touchSpheres = c.mover;
        shapes.add(2, 6.0f);
        const std::int32_t index = bodies.addStatic(2, c.other);
        std::array<float, 3> push{};
        bodies.resolve(bodies.addObject(1), {0, 0, 0}, shapes.lookup(), push);
        EXPECT_TRUE(bodies.pushed(index));
        EXPECT_NEAR(push[0], c.pushX, 1e-4f);
        EXPECT_EQ(push[1], 0.0f);
        EXPECT_EQ(push[2], 0.0f);
    }
}

// Passer 0x10000 has one sphere of radius 10 and faces along Z under the identity orientation. The
// mover has radius 5.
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
        // A dynamic body that pushes the mover is recorded as lastPusher. When nothing pushes,
        // lastPusher is 0.
        EXPECT_EQ(bodies.lastPusher, c.pushed ? 0x10000 : 0);
    }
}

// Even though mover 1 has no shape, the lookup is still asked for the mover and then for each used
// entry in table order, so every pushed bit can be cleared.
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
    // The push starts non-zero to show that resolve overwrites it with zero here, rather than
    // leaving it as passed in.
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

// A default table has 320 entries and 8 empty mover slots. Ids 1 to 320 take indexes 0 to 319 in
// order, after which no static or dynamic add finds room and the table does not grow.
TEST(CollisionEntriesTest, TableSizeIsFixed) {
    CollisionEntries bodies;
    EXPECT_EQ(bodies.entries.size(), 320u);
    EXPECT_EQ(bodies.movers, std::vector<std::int32_t>(8, 0));
    for (std::int32_t id = 1; id <= 320; ++id) ASSERT_EQ(bodies.addStatic(id, {0, 0, 0}), id - 1);
    EXPECT_EQ(bodies.addDynamic(0x10000), -1);
    EXPECT_EQ(bodies.entries.size(), 320u);
    EXPECT_EQ(bodies.used, 320);
}

// The other body's spheres are placed by its orientation, the mover's by its own.
TEST(CollisionEntriesTest, SpheresAreTurnedByTheirBodysOrientation) {
    CollisionEntries bodies(4, 2);
    SphereBodies shapes;
    shapes.add(1, 8.0f);
    // A body whose sphere sits 10 inches along its local X; turned a quarter about Y, that
    // sphere lies along world -Z or +Z.
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->touchSpheres.push_back({{10.0f, 0.0f, 0.0f}, 6.0f});
    shapes.models[2] = model;
    // The sign of the turned Z axis is left open, so the test reads it from transform rather than
    // assuming it.
    shapes.orientations[2] = orientationMatrix(0.0f, 90.0f, 0.0f);
    // The mover is placed at twice the sphere centre, 10 beyond it along the same axis. Its
    // overlap is 8 + 6 - 10 = 4, pushed away from the sphere along whichever sign centre has.
    const std::array<float, 3> centre = transform({10.0f, 0.0f, 0.0f}, shapes.orientations[2]);
    ASSERT_NEAR(std::fabs(centre[2]), 10.0f, 1e-4f);
    ASSERT_NEAR(centre[0], 0.0f, 1e-4f);
    const std::int32_t index = bodies.addStatic(2, {0, 0, 0});
    std::array<float, 3> push{};
    // The mover 10 inches beyond the turned sphere: pushed 4 inches away along Z.
    bodies.resolve(bodies.addObject(1), {0.0f, 0.0f, 2.0f * centre[2]}, shapes.lookup(), push);
    EXPECT_TRUE(bodies.pushed(index));
    EXPECT_NEAR(push[0], 0.0f, 1e-4f);
    EXPECT_NEAR(push[2], centre[2] > 0 ? 4.0f : -4.0f, 1e-4f);
}

// A mover standing right on a passer's position: no direction to push along, so the pair
// counts as touching with a zero push instead of feeding 0/0 into the push.
TEST(CollisionEntriesTest, AMoverOnAPassersPositionGetsNoPush) {
    // Both bodies sit at (3, 0, 3), so the distance between them is 0. The test checks that the
    // push stays at exactly zero while the passer is still marked and recorded as lastPusher.
    CollisionEntries bodies(4, 2);
    SphereBodies shapes;
    shapes.add(1, 5.0f);
    shapes.add(0x10000, 10.0f);
    const std::int32_t passer = bodies.addDynamic(0x10000);
    bodies.setPosition(passer, {3, 0, 3});
    std::array<float, 3> push{};
    bodies.resolve(bodies.addObject(1), {3, 0, 3}, shapes.lookup(), push);
    EXPECT_EQ(push, (std::array<float, 3>{0, 0, 0}));
    EXPECT_TRUE(bodies.pushed(passer));
    EXPECT_EQ(bodies.lastPusher, 0x10000);
}

// Pairs beyond the coarse reach (largest axis distance over both radii) are never tested.
TEST(CollisionEntriesTest, CoarseReachUsesTheLargestAxis) {
    const struct {
        float x;
        float radius;
        bool tested;
    } cases[] = {{100.0f, 100.0f, true}, {200.0f, 100.0f, true}, {200.5f, 100.0f, false}};
    for (const auto& c : cases) {
        CollisionEntries bodies(4, 2);
        bool sphereTested = false;
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->touchSpheres.push_back({{0, 0, 0}, 1000.0f});
        const std::int32_t index = bodies.addStatic(2, {c.x, 0, 0});
        std::array<float, 3> push{};
        bodies.resolve(bodies.addObject(1), {0, 0, 0},
                       [&](std::int32_t, bool, CollisionEntries::Body& body) {
                           body.radius = c.radius;
                           body.model = model.get();
                           return true;
                       },
                       push);
        sphereTested = bodies.pushed(index);
        EXPECT_EQ(sphereTested, c.tested) << c.x;
    }
}

TEST(CharacterPhysicsTest, PushOfTheOtherBodies) {
    // The physics object uses the fixture system's bodies table. The tests only read that table;
    // they never create it.
    testfix::PersoSystemFixture fixture;
    CharacterHost host;
    CharacterUpdater updater(fixture.system, host);
    CollisionWorld world;
    CharacterPhysics physics(updater, testfix::unusedStandIn<SceneGraph>(), world);
    EXPECT_EQ(physics.stepHeight, 11.811024f);
    EXPECT_EQ(physics.maxFallSpeed, 787.40155f);

    // Before activation the hero has no mover slot, so resolveCollisions returns a zero push.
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
    // The passer is added straight into the system's table at the origin, 11 from the hero.
    // Without a dynamicBody callback it yields no shape, so nothing is pushed.
    const std::int32_t passer = fixture.system.bodies.addDynamic(0x10000);
    fixture.system.bodies.setPosition(passer, {0, 0, 0});
    EXPECT_EQ(physics.resolveCollisions(hero), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(fixture.system.bodies.pushed(passer));

    // The callback reports a shape only for id 0x10000. With the hero's sphere of 5 at distance
    // 11, the depth is 10 - (11 - 5) = 4, and a quarter of that gives the push of 1.0 along +X.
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
