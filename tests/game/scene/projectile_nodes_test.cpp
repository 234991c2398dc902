/*
 * Tests ProjectileNodes, which turns a projectile's model and node number into a place in its own
 * SceneNodeTree. Each distinct model becomes one scene of that tree, kept in sceneOf. Each
 * prepared model node is cut from its parent and children, put at the front of its scene's root
 * list and kept in nodeOf. Every call then rewrites the node's placement from the projectile. The
 * weapon model has arme at 0 with children balle and roquette, and pointe under balle.
 */
#include "game/scene/projectile_nodes.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using Floats3 = std::array<float, 3>;
using Floats9 = std::array<float, 9>;
using Place = ProjectileNodes::ScenePlace;

// arme ─ balle ─ pointe
//      └ roquette
std::shared_ptr<const formats::ThreeDoModel> weaponModel() {
    return testkit::makeSharedModel({{"arme", -1}, {"balle", 0}, {"roquette", 0}, {"pointe", 1}});
}

// Only model and node are set; every other projectile field keeps its default.
Projectile shot(std::shared_ptr<const formats::ThreeDoModel> model, std::int32_t node) {
    Projectile p;
    p.model = std::move(model);
    p.node = node;
    return p;
}

std::vector<std::int32_t> roots(const SceneNodeTree& tree, std::int32_t scene) {
    std::vector<std::int32_t> list;
    // The size bound stops the walk if a sibling chain loops back on itself.
    for (std::int32_t n = tree.sceneRoots[static_cast<std::size_t>(scene)]; n >= 0 && list.size() < tree.nodes.size();
         n = tree.nodes[static_cast<std::size_t>(n)].nextSibling) {
        list.push_back(n);
    }
    return list;
}

TEST(ProjectileNodes, EachModelIsAddedOnceAndEachNodeCutLooseOnce) {
    ProjectileNodes nodes;
    const auto weapon = weaponModel();

    // Place holds the scene and the tree node index; the weapon is scene 0, so its nodes take tree
    // indices 0 to 3.
    EXPECT_EQ(nodes.prepare(shot(weapon, 1)), (Place{0, 1}));
    EXPECT_EQ(nodes.tree.sceneCount(), 1);
    EXPECT_EQ(nodes.tree.models[0], weapon);
    const SceneNode& balle = nodes.tree.nodes[1];
    EXPECT_EQ(balle.firstChild, -1);  // stands alone although the model node has a child
    EXPECT_EQ(balle.parent, -1);
    EXPECT_EQ(balle.scene, 0);
    EXPECT_EQ(nodes.tree.nodes[3].parent, -1);
    // Cutting balle loose also drops its child pointe, which then belongs to no scene and no root
    // list.
    EXPECT_EQ(nodes.tree.nodes[3].scene, -1);
    EXPECT_EQ(roots(nodes.tree, 0), (std::vector<std::int32_t>{1, 0}));
    // With balle gone, arme's first child is roquette.
    EXPECT_EQ(nodes.tree.nodes[0].firstChild, 2);

    // The same model with another node: no new scene, one more root.
    EXPECT_EQ(nodes.prepare(shot(weapon, 2)), (Place{0, 2}));
    EXPECT_EQ(nodes.tree.sceneCount(), 1);
    EXPECT_EQ(roots(nodes.tree, 0), (std::vector<std::int32_t>{2, 1, 0}));

    // A pair already prepared only takes the new placement.
    EXPECT_EQ(nodes.prepare(shot(weapon, 1)), (Place{0, 1}));
    EXPECT_EQ(roots(nodes.tree, 0), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(nodes.nodeOf.size(), 2u);

    // Another model gets the next scene.
    const auto rocket = testkit::makeSharedModel({{"corps", -1}, {"flamme", 0}});
    // The rocket's nodes follow the weapon's four, so its node 1 is tree index 4 + 1 = 5.
    EXPECT_EQ(nodes.prepare(shot(rocket, 1)), (Place{1, 5}));
    EXPECT_EQ(nodes.tree.sceneCount(), 2);
    EXPECT_EQ(roots(nodes.tree, 1), (std::vector<std::int32_t>{5, 4}));
    EXPECT_EQ(nodes.sceneOf.size(), 2u);
}

TEST(ProjectileNodes, PlacementComesFromTheProjectile) {
    ProjectileNodes nodes;
    Projectile p = shot(weaponModel(), 3);
    p.projectileFlags = 0x84;
    p.position = {1.0f, 2.0f, 3.0f};
    p.orientation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    p.nodeScale = {2.0f, 3.0f, 4.0f};
    p.scale = {9.0f, 9.0f, 9.0f};  // the trail's size, not the node's

    const Place place = nodes.prepare(p);
    ASSERT_EQ(place, (Place{0, 3}));
    SceneNode& node = nodes.tree.nodes[3];
    // 0x80000 is added to the projectile's flags, so 0x84 becomes 0x80084.
    EXPECT_EQ(node.flags, 0x80084u);
    EXPECT_EQ(node.worldPosition, (Floats3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(node.localOffset, Floats3{});
    EXPECT_EQ(node.rotation, (Floats9{0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(node.scale, (Floats3{2.0f, 3.0f, 4.0f}));

    // Whatever was set on the node in between is overwritten by the next call.
    node.localOffset = {5.0f, 5.0f, 5.0f};
    node.hasPartMatrix = true;
    node.objectLighting = true;
    node.flags = 0xFFFFFFFF;
    p.position = {-1.0f, -2.0f, -3.0f};
    p.projectileFlags = 0x2;
    // Preparing the same pair again returns the same place and clears the offset, part matrix and
    // lighting.
    EXPECT_EQ(nodes.prepare(p), place);
    EXPECT_EQ(node.flags, 0x80002u);
    EXPECT_EQ(node.worldPosition, (Floats3{-1.0f, -2.0f, -3.0f}));
    EXPECT_EQ(node.localOffset, Floats3{});
    EXPECT_FALSE(node.hasPartMatrix);
    EXPECT_FALSE(node.objectLighting);
}

TEST(ProjectileNodes, ProjectilesWithoutAUsableNodeAreNotDrawn) {
    ProjectileNodes nodes;
    const auto weapon = weaponModel();
    const struct {
        const char* what;
        Projectile projectile;
    } cases[] = {
        {"no model", shot(nullptr, 0)},
        {"negative node", shot(weapon, -1)},
        {"node count", shot(weapon, 4)},
        {"far beyond", shot(weapon, 1 << 30)},
        {"empty model", shot(testkit::makeSharedModel({}), 0)},
    };
    // Node numbers must lie from 0 to the model's node count minus one, so 4 is refused for the
    // four-node weapon; a null or empty model never qualifies.
    for (const auto& c : cases) EXPECT_EQ(nodes.prepare(c.projectile), (Place{-1, -1})) << c.what;
    // A refused projectile adds no scene and no node.
    EXPECT_TRUE(nodes.tree.nodes.empty());
    EXPECT_TRUE(nodes.nodeOf.empty());
}

TEST(ProjectileNodes, ANodeInsideAnotherPreparedNodesSubtreeStandsAloneToo) {
    ProjectileNodes nodes;
    const auto weapon = weaponModel();
    ASSERT_EQ(nodes.prepare(shot(weapon, 0)), (Place{0, 0}));
    EXPECT_EQ(nodes.tree.nodes[0].firstChild, -1);
    // balle was cut from arme together with its child pointe, which it still holds.
    EXPECT_EQ(nodes.tree.nodes[1].firstChild, 3);

    ASSERT_EQ(nodes.prepare(shot(weapon, 3)), (Place{0, 3}));
    // Preparing pointe takes it out of balle's children, even though balle was already cut from
    // arme.
    EXPECT_EQ(nodes.tree.nodes[1].firstChild, -1);
    EXPECT_EQ(nodes.tree.nodes[3].parent, -1);
    EXPECT_EQ(nodes.tree.nodes[3].scene, 0);
    EXPECT_EQ(roots(nodes.tree, 0), (std::vector<std::int32_t>{3, 0}));

    ASSERT_EQ(nodes.prepare(shot(weapon, 1)), (Place{0, 1}));
    // Each newly prepared node goes to the front, ahead of those prepared earlier.
    EXPECT_EQ(roots(nodes.tree, 0), (std::vector<std::int32_t>{1, 3, 0}));
}

TEST(ProjectileNodes, DamagedChildListsStillEndWithALoneNode) {
    formats::ThreeDoModel model = testkit::makeModel({{"a", -1}, {"b", 0}, {"c", 0}});
    model.nodes[1].parent = -1;       // b does not know its parent
    model.nodes[2].nextSibling = 1;   // and the child list runs in a circle
    model.nodes[0].nextSibling = 0;   // the root list too
    ProjectileNodes nodes;
    const auto shared = std::make_shared<const formats::ThreeDoModel>(model);
    // Even when the child and root lists run in circles, prepare returns and leaves the node with
    // no parent and no child.
    EXPECT_EQ(nodes.prepare(shot(shared, 0)), (Place{0, 0}));
    EXPECT_EQ(nodes.tree.nodes[0].firstChild, -1);
    EXPECT_EQ(nodes.tree.nodes[0].parent, -1);
    EXPECT_EQ(nodes.prepare(shot(shared, 2)), (Place{0, 2}));
    EXPECT_EQ(nodes.tree.nodes[2].firstChild, -1);
}

}  // namespace
}  // namespace velmora::game
