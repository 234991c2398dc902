/*
 * Tests for SceneNodeTree, which copies one or more models into a single node vector. Each model
 * becomes a scene whose links are shifted by that scene's base index. The tests cover pre-order
 * subtree walks, name and substring lookups, linking and detaching nodes between scenes and
 * parents, position propagation from scene 0, composition of rotations and part matrices, reset
 * and scale by mode, walks over cyclic links, and move assignment. The helpers below follow
 * sibling chains with a cap at the node count, so damaged links end their loops.
 */
#include "game/scene/scene_node_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using testkit::makeModel;
using testkit::makeSharedModel;
using Floats3 = std::array<float, 3>;
using Floats9 = std::array<float, 9>;

// Records the nodes in the order walkSubtree visits them.
std::vector<std::int32_t> subtreeOrder(const SceneNodeTree& tree, std::int32_t start) {
    std::vector<std::int32_t> order;
    tree.walkSubtree(start, [&](std::int32_t n) { order.push_back(n); });
    return order;
}

// Follows nextSibling from the scene's first root. The size cap stops a cycle after one pass over
// the node count.
std::vector<std::int32_t> rootList(const SceneNodeTree& tree, std::int32_t scene) {
    std::vector<std::int32_t> roots;
    for (std::int32_t n = tree.sceneRoots[static_cast<std::size_t>(scene)]; n >= 0 && roots.size() < tree.nodes.size();
         n = tree.nodes[static_cast<std::size_t>(n)].nextSibling) {
        roots.push_back(n);
    }
    return roots;
}

// Same walk as rootList, started from the parent's first child.
std::vector<std::int32_t> childList(const SceneNodeTree& tree, std::int32_t parent) {
    std::vector<std::int32_t> children;
    for (std::int32_t n = tree.nodes[static_cast<std::size_t>(parent)].firstChild;
         n >= 0 && children.size() < tree.nodes.size(); n = tree.nodes[static_cast<std::size_t>(n)].nextSibling) {
        children.push_back(n);
    }
    return children;
}

// root ─ arm ─ hand
//      └ leg
// root2 ─ tail
const std::vector<testkit::ModelNodeSpec> kBody = {
    {"root", -1}, {"arm", 0}, {"hand", 1}, {"leg", 0}, {"root2", -1}, {"tail", 4},
};

TEST(SceneNodeTree, BuildsAScenePerModelWithLinksShiftedByTheSceneBase) {
    auto first = makeModel(kBody);
    first.nodes[1].drawFlags = 0x1234;
    first.nodes[1].position = {1.0f, 2.0f, 3.0f};
    first.nodes[1].offset = {4.0f, 5.0f, 6.0f};
    SceneNodeTree tree(first);
    // The second model lands at base 6: its node 0 becomes index 6, and its node 1 becomes 7 with
    // parent 6.
    const std::int32_t second = tree.addScene(makeSharedModel({{"y0", -1}, {"y1", 0}}));

    EXPECT_EQ(second, 1);
    ASSERT_EQ(tree.nodes.size(), 8u);
    EXPECT_EQ(tree.sceneRoots, (std::vector<std::int32_t>{0, 6}));
    EXPECT_EQ(tree.sceneBase, (std::vector<std::int32_t>{0, 6}));
    ASSERT_EQ(tree.models.size(), 2u);
    EXPECT_EQ(tree.models[0]->nodes.size(), 6u);

    const SceneNode& arm = tree.nodes[1];
    EXPECT_EQ(arm.name, "arm");
    // The model's drawFlags, position and offset become the node's flags, worldPosition and
    // localOffset.
    EXPECT_EQ(arm.flags, 0x1234u);
    EXPECT_EQ(arm.worldPosition, (Floats3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(arm.localOffset, (Floats3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(arm.parent, 0);
    EXPECT_EQ(arm.firstChild, 2);
    EXPECT_EQ(arm.nextSibling, 3);

    const SceneNode& y1 = tree.nodes[7];
    EXPECT_EQ(y1.parent, 6);
    EXPECT_EQ(y1.firstChild, -1);
    EXPECT_EQ(y1.scene, 1);
    EXPECT_EQ(y1.model, 1);
    EXPECT_EQ(tree.nodes[4].nextSibling, -1);  // last root of scene 0
    // A fresh tree has no propagation order and nothing pending.
    EXPECT_FALSE(tree.orderValid);
    EXPECT_FALSE(tree.positionsDirty);
}

TEST(SceneNodeTree, FreshNodesHoldTheDefaultPlacement) {
    SceneNodeTree tree(makeModel({{"only", -1}}));
    const SceneNode& n = tree.nodes[0];
    EXPECT_EQ(n.rotation, kIdentity3);
    EXPECT_EQ(n.partMatrix, kIdentity3);
    EXPECT_EQ(n.worldRotation, Floats9{});  // all zeros until a transform is applied
    EXPECT_EQ(n.transformedPosition, Floats3{});
    EXPECT_EQ(n.scale, (Floats3{1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(n.hasPartMatrix);
    EXPECT_FALSE(n.objectLighting);
    EXPECT_EQ(n.morphVertices, nullptr);

    // A default node belongs to no scene, model or parent.
    const SceneNode standalone;
    EXPECT_EQ(standalone.parent, -1);
    EXPECT_EQ(standalone.scene, -1);
    EXPECT_EQ(standalone.model, -1);
    EXPECT_EQ(standalone.flags, 0u);
}

TEST(SceneNodeTree, ModelLinksOutsideTheModelBecomeNone) {
    formats::ThreeDoModel model = makeModel({{"a", -1}, {"b", 0}});
    // Links are checked against the model's own node range before the base shift. Index 2 is past
    // this two-node model even though the tree holds more nodes.
    model.nodes[0].firstChild = 2;   // one past the end
    model.nodes[0].nextSibling = 1000;
    model.nodes[1].parent = -7;
    model.nodes[1].firstChild = 1 << 30;
    SceneNodeTree first;
    first.addScene(makeSharedModel({{"z", -1}}));  // the bad model lands on base 1
    first.addScene(std::make_shared<const formats::ThreeDoModel>(model));
    EXPECT_EQ(first.nodes[1].firstChild, -1);
    EXPECT_EQ(first.nodes[1].nextSibling, -1);
    EXPECT_EQ(first.nodes[2].parent, -1);
    EXPECT_EQ(first.nodes[2].firstChild, -1);

    // A top node outside the model leaves the scene with no root.
    model.topNode = 2;
    SceneNodeTree second(model);
    EXPECT_EQ(second.sceneRoots, (std::vector<std::int32_t>{-1}));

    // A null model adds no nodes but still opens a scene with no root.
    SceneNodeTree empty(std::shared_ptr<const formats::ThreeDoModel>{});
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_EQ(empty.sceneRoots, (std::vector<std::int32_t>{-1}));
}

TEST(SceneNodeTree, SubtreeWalksArePreOrderAndStayBelowTheStart) {
    SceneNodeTree tree(makeModel(kBody));
    const struct {
        std::int32_t start;
        std::vector<std::int32_t> order;
    } cases[] = {
        {0, {0, 1, 2, 3}},  // root2 is a sibling of the start: not visited
        {1, {1, 2}},        // leg follows arm but is not below it
        {2, {2}},
        {4, {4, 5}},
        {-1, {}},
        {6, {}},
    };
    // The walk stays below the start: siblings that follow it are skipped. Starts that are
    // negative or out of range visit nothing.
    for (const auto& c : cases) EXPECT_EQ(subtreeOrder(tree, c.start), c.order) << "start " << c.start;
}

TEST(SceneNodeTree, FindReturnsTheLastMatchInPreOrderOfTheScene) {
    // Node 2 is visited before node 1: top, its child dup(2), then the second root dup(1).
    SceneNodeTree tree(makeModel({{"top", -1}, {"dup", -1}, {"dup", 0}}));
    tree.addScene(makeSharedModel({{"other", -1}}));

    // Pre-order here is 0, 2, 1, and the last match wins, so 1.
    EXPECT_EQ(tree.find("dup", 0), 1);
    EXPECT_EQ(tree.find("top", 0), 0);
    EXPECT_EQ(tree.find("du", 0), -1);      // whole names only
    // The name counts its embedded NUL, making four bytes, so it does not match "dup".
    EXPECT_EQ(tree.find(std::string_view("dup\0", 4), 0), -1);
    EXPECT_EQ(tree.find("other", 0), -1);   // another scene's hierarchy
    EXPECT_EQ(tree.find("other", 1), 3);
    EXPECT_EQ(tree.find("dup", 2), -1);     // beyond the scene count
    EXPECT_EQ(tree.find("dup", -1), -1);
}

TEST(SceneNodeTree, FindSubstringReturnsTheLastMatchOfTheSubtree) {
    SceneNodeTree tree(makeModel({{"Piedg", -1}, {"D3Tete", 0}, {"Tete2", 0}, {"Bras", 2}, {"Tete", -1}}));
    // The subtree of 0 is 0, 1, 2, 3 in pre-order. An empty string matches each node, so the last
    // one, 3, is returned. Root 4, "Tete", lies outside the subtree.
    EXPECT_EQ(tree.findSubstring(0, ""), 3);  // the last node of the subtree in pre-order
    EXPECT_EQ(tree.findSubstring(0, "Tete"), 2);
    EXPECT_EQ(tree.findSubstring(1, "Tete"), 1);
    EXPECT_EQ(tree.findSubstring(0, "tete"), -1);  // byte for byte, no case folding
    EXPECT_EQ(tree.findSubstring(-1, ""), -1);
}

TEST(SceneNodeTree, LinkRefusesANodeThatIsStillLinked) {
    SceneNodeTree tree(makeModel({{"a", -1}, {"b", -1}, {"c", -1}}));
    // The last root has no parent and no next sibling, but it still belongs to the scene.
    EXPECT_FALSE(tree.link(2, 0, -1));
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{0, 1, 2}));
    tree.detach(2);
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(tree.link(2, 0, -1));
    // A linked root goes to the front of the root list.
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{2, 0, 1}));
}

TEST(SceneNodeTree, LinkedNodesGoToTheFrontAndCarryTheirSubtree) {
    SceneNodeTree tree(makeModel({{"x0", -1}, {"x1", -1}}));
    tree.addScene(makeSharedModel({{"y0", -1}, {"y1", 0}, {"y2", -1}}));  // nodes 2, 3, 4
    // Propagating first makes the order valid, so that the link below can be seen to invalidate
    // it.
    tree.propagatePositions();
    tree.detach(2);
    tree.detach(4);
    // Detaching clears the scene of the whole subtree, but the links inside it stay.
    EXPECT_EQ(tree.nodes[3].scene, -1);
    EXPECT_EQ(tree.nodes[2].firstChild, 3);  // a detached node keeps its children
    EXPECT_EQ(tree.sceneRoots[1], -1);

    EXPECT_TRUE(tree.link(2, 0, -1));
    EXPECT_TRUE(tree.link(4, 0, -1));
    // Each link puts its node at the front, so 4 ends up before 2.
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{4, 2, 0, 1}));
    EXPECT_EQ(tree.nodes[3].scene, 0);
    EXPECT_EQ(tree.nodes[3].model, 1);
    EXPECT_TRUE(tree.positionsDirty);
    EXPECT_FALSE(tree.orderValid);
    EXPECT_EQ(tree.find("y1", 0), 3);

    // Back into their own scene: a negative scene means the node's model scene.
    tree.detach(2);
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{4, 0, 1}));
    EXPECT_EQ(tree.nodes[3].scene, -1);
    // Scene -1 sends the node back to the scene of its own model, 1, along with its child 3.
    EXPECT_TRUE(tree.link(2, -1, -1));
    EXPECT_EQ(rootList(tree, 1), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(tree.nodes[3].scene, 1);

    // Under a parent: at the front of its child list.
    tree.detach(4);
    tree.detach(1);
    EXPECT_TRUE(tree.link(1, 0, 2));
    EXPECT_TRUE(tree.link(4, 1, 2));
    // Each link under a parent goes to the front of the child list, ahead of 2's own child 3.
    EXPECT_EQ(childList(tree, 2), (std::vector<std::int32_t>{4, 1, 3}));
    EXPECT_EQ(tree.nodes[1].parent, 2);
    EXPECT_EQ(tree.nodes[1].scene, 0);  // the scene given, even under a node of another scene

    // Out of the middle of a child list.
    tree.detach(1);
    EXPECT_EQ(childList(tree, 2), (std::vector<std::int32_t>{4, 3}));
    EXPECT_EQ(tree.nodes[1].parent, -1);
    EXPECT_EQ(tree.nodes[1].nextSibling, -1);
}

TEST(SceneNodeTree, LinkRefusesNodesParentsAndScenesThatDoNotExist) {
    SceneNodeTree tree(makeModel({{"a", -1}, {"b", -1}}));
    tree.detach(1);
    // Node 5 and node -1 do not exist, scene 3 is past the single scene, and parent 2 is past the
    // two nodes. None of these calls changes node 1.
    EXPECT_FALSE(tree.link(5, 0, -1));
    EXPECT_FALSE(tree.link(-1, 0, -1));
    EXPECT_FALSE(tree.link(1, 3, -1));
    EXPECT_FALSE(tree.link(1, 0, 2));
    EXPECT_EQ(tree.nodes[1].scene, -1);
    EXPECT_TRUE(tree.link(1, 0, 0));
    tree.detach(7);  // nothing to do, and nothing read outside the list
}

// add on an empty tree opens scene 0 with a null model. Unlike link, it appends at the end of the
// list.
TEST(SceneNodeTree, AddAppendsMarkerNodesAtTheEndOfTheirList) {
    SceneNodeTree tree;
    EXPECT_EQ(tree.add("x", -1), 0);
    EXPECT_EQ(tree.add("x", -1), 1);
    EXPECT_EQ(rootList(tree, 0), (std::vector<std::int32_t>{0, 1}));
    ASSERT_EQ(tree.models.size(), 1u);
    EXPECT_EQ(tree.models[0], nullptr);
    EXPECT_EQ(tree.sceneBase, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(tree.nodes[1].scene, 0);
    EXPECT_EQ(tree.nodes[1].model, 0);

    EXPECT_EQ(tree.add("c1", 0), 2);
    EXPECT_EQ(tree.add("c2", 0), 3);
    EXPECT_EQ(childList(tree, 0), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(tree.nodes[3].parent, 0);
    EXPECT_EQ(tree.find("c2", 0), 3);
    EXPECT_FALSE(tree.positionsDirty);
    EXPECT_FALSE(tree.orderValid);
}

TEST(SceneNodeTree, PropagationFollowsMovesOfScene0Only) {
    std::vector<testkit::ModelNodeSpec> specs = {{"root", -1}, {"child", 0}, {"grandchild", 1}};
    specs[0].position = {10.0f, 0.0f, 0.0f};
    specs[1].offset = {1.0f, 1.0f, 1.0f};
    specs[2].offset = {0.0f, 0.5f, 0.0f};
    SceneNodeTree tree(makeModel(specs));
    auto other = specs;
    other[0].position = {-5.0f, 0.0f, 0.0f};
    // The copy's root is at (-5, 0, 0). Its nodes never move, because only scene 0 is propagated.
    tree.addScene(makeSharedModel(other));  // nodes 3, 4, 5

    // Nothing moved yet: the stored positions stay as the model had them.
    tree.propagatePositions();
    // Nothing was reported as moved, so no position is recomputed. The child keeps the zero
    // position of its spec.
    EXPECT_EQ(tree.nodes[1].worldPosition, Floats3{});

    tree.setWorldPosition(1, {20.0f, 20.0f, 20.0f});
    // The offset is the new world position minus the parent's: (20 - 10, 20 - 0, 20 - 0) = (10,
    // 20, 20).
    EXPECT_EQ(tree.nodes[1].localOffset, (Floats3{10.0f, 20.0f, 20.0f}));
    EXPECT_EQ(tree.nodes[1].worldPosition, Floats3{});  // until the next propagation
    tree.propagatePositions();
    EXPECT_EQ(tree.nodes[1].worldPosition, (Floats3{20.0f, 20.0f, 20.0f}));
    // Each world position is the parent's plus the offset: 20 + (0, 0.5, 0) gives (20, 20.5, 20).
    EXPECT_EQ(tree.nodes[2].worldPosition, (Floats3{20.0f, 20.5f, 20.0f}));
    EXPECT_FALSE(tree.positionsDirty);
    EXPECT_TRUE(tree.orderValid);
    EXPECT_EQ(tree.propagationOrder, (std::vector<std::int32_t>{0, 1, 2}));

    // Scene 1 has complete links but is not displayed.
    EXPECT_EQ(tree.nodes[4].worldPosition, Floats3{});

    // A change that nobody reported is not picked up.
    tree.nodes[1].localOffset = {0.0f, 0.0f, 0.0f};
    tree.propagatePositions();
    EXPECT_EQ(tree.nodes[1].worldPosition, (Floats3{20.0f, 20.0f, 20.0f}));

    tree.setWorldPosition(0, {100.0f, 0.0f, 0.0f});
    // Moving the root re-propagates scene 0, and now the child's zero offset takes effect: the
    // child is at (100, 0, 0) and the grandchild at (100, 0.5, 0).
    tree.propagatePositions();
    EXPECT_EQ(tree.nodes[2].worldPosition, (Floats3{100.0f, 0.5f, 0.0f}));

    // Linked under scene 0, the other model follows.
    tree.detach(3);
    tree.link(3, 0, 2);
    tree.propagatePositions();
    EXPECT_EQ(tree.propagationOrder, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // Node 5 = node 2 (100, 0.5, 0) + node 3's offset 0 + (1, 1, 1) + (0, 0.5, 0) = (101, 2, 1).
    // Node 3's own position of (-5, 0, 0) plays no part.
    EXPECT_EQ(tree.nodes[5].worldPosition, (Floats3{101.0f, 2.0f, 1.0f}));
}

TEST(SceneNodeTree, TransformsComposeLocalRotationPartMatrixAndParent) {
    // Quarter turns: every product is exact in float.
    const Floats9 rz90{0, -1, 0, 1, 0, 0, 0, 0, 1};
    const Floats9 rx90{1, 0, 0, 0, 0, -1, 0, 1, 0};
    SceneNodeTree tree(makeModel({{"p", -1}, {"c", 0}, {"g", 1}}));
    tree.nodes[0].worldPosition = {1.0f, 2.0f, 3.0f};
    tree.setRotation(0, rz90);
    tree.nodes[1].localOffset = {1.0f, 0.0f, 0.0f};
    tree.nodes[1].rotation = rz90;
    tree.nodes[1].partMatrix = rx90;
    tree.nodes[1].hasPartMatrix = true;
    tree.nodes[2].localOffset = {0.0f, 1.0f, 0.0f};

    // A child composes from its parent's world rotation, which is still all zeros here, so the
    // child's rotation stays zero.
    tree.applyTransforms(1);  // the parent has no world rotation yet
    EXPECT_EQ(tree.nodes[1].worldRotation, Floats9{});

    tree.applyTransforms(0);
    EXPECT_EQ(tree.nodes[0].transformedPosition, (Floats3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(tree.nodes[0].worldRotation, rz90);
    // c: offset (1, 0, 0) through the parent's rotation is its first row (0, -1, 0);
    // rotation = (rz90 * rx90) * rz90, the part matrix on the right of the local rotation.
    EXPECT_EQ(tree.nodes[1].worldPosition, (Floats3{2.0f, 2.0f, 3.0f}));
    EXPECT_EQ(tree.nodes[1].transformedPosition, (Floats3{1.0f, 1.0f, 3.0f}));
    EXPECT_EQ(tree.nodes[1].worldRotation, (Floats9{0, 0, 1, 0, -1, 0, 1, 0, 0}));
    // g: offset (0, 1, 0) through c's world rotation is its second row (0, -1, 0).
    EXPECT_EQ(tree.nodes[2].worldPosition, (Floats3{2.0f, 3.0f, 3.0f}));
    EXPECT_EQ(tree.nodes[2].transformedPosition, (Floats3{1.0f, 0.0f, 3.0f}));
    EXPECT_EQ(tree.nodes[2].worldRotation, (Floats9{0, 0, 1, 0, -1, 0, 1, 0, 0}));

    tree.nodes[1].hasPartMatrix = false;  // the part matrix is left out again
    // Without the part matrix, the child's rotation is the parent's rz90 times its own rz90: a
    // half turn about Z.
    tree.applyParentTransform(1);
    EXPECT_EQ(tree.nodes[1].worldRotation, (Floats9{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    EXPECT_EQ(tree.nodes[1].scale, (Floats3{1.0f, 1.0f, 1.0f}));
}

TEST(SceneNodeTree, ResetAndScaleApplyToTheNodeOrItsSubtreeByMode) {
    const struct {
        const char* what;
        std::int32_t mode;
        bool result;
        std::vector<bool> changed;  // per node of kBody
    } cases[] = {
        {"node alone", 4, true, {false, true, false, false, false, false}},
        {"subtree", 8, true, {false, true, true, false, false, false}},
        {"other mode", 5, false, {false, false, false, false, false, false}},
        {"no mode", 0, false, {false, false, false, false, false, false}},
    };
    // setRotation also sets the 0x80000 flag bit, which the reset clears again.
    const Floats9 turned{0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (const auto& c : cases) {
        SceneNodeTree tree(makeModel(kBody));
        for (std::int32_t n = 0; n < 6; ++n) tree.setRotation(n, turned);
        // Mode 4 changes only the given node and mode 8 its whole subtree. Any other mode returns
        // false and changes nothing.
        EXPECT_EQ(tree.resetTransform(1, c.mode), c.result) << c.what;
        EXPECT_EQ(tree.setScale(1, 'Y', 3.0f, c.mode), c.result) << c.what;
        for (std::size_t n = 0; n < 6; ++n) {
            const SceneNode& node = tree.nodes[n];
            EXPECT_EQ(node.rotation == kIdentity3, c.changed[n]) << c.what << " node " << n;
            EXPECT_EQ((node.flags & 0x80000u) == 0, c.changed[n]) << c.what << " node " << n;
            EXPECT_EQ(node.scale[1] == 3.0f, c.changed[n]) << c.what << " node " << n;
        }
    }

    SceneNodeTree tree(makeModel(kBody));
    // A node of -1 is accepted in subtree mode.
    EXPECT_TRUE(tree.resetTransform(-1, 8));
    EXPECT_TRUE(tree.setScale(-1, 'X', 2.0f, 8));
    EXPECT_TRUE(tree.setScale(2, 'X', 2.0f, 4));
    // The axis letter is X, Y, or else Z for anything else, so 'Q' writes Z and 'z' then writes Z
    // again.
    EXPECT_TRUE(tree.setScale(2, 'Q', 4.0f, 4));  // any other letter is Z
    EXPECT_TRUE(tree.setScale(2, 'z', 5.0f, 4));  // lower case too
    EXPECT_EQ(tree.nodes[2].scale, (Floats3{2.0f, 1.0f, 5.0f}));
    // Reset and scale do not mark positions for propagation.
    EXPECT_FALSE(tree.positionsDirty);
}

TEST(SceneNodeTree, DamagedLinksEndEveryWalk) {
    formats::ThreeDoModel model = makeModel({{"a", -1}, {"b", 0}, {"c", -1}, {"d", -1}});
    // These links build cycles through child, parent and sibling. Each walk below must still end
    // within the node count.
    model.nodes[1].firstChild = 0;   // a -> b -> a ...
    model.nodes[0].parent = 1;       // and the climb from either goes round too
    model.nodes[2].nextSibling = 2;  // a root that is its own sibling
    model.nodes[3].parent = 3;
    model.nodes[3].firstChild = 3;
    SceneNodeTree tree(model);
    tree.addScene(makeSharedModel({{"e", -1}}));

    for (std::int32_t start = 0; start < 4; ++start) {
        EXPECT_LE(subtreeOrder(tree, start).size(), tree.nodes.size()) << start;
    }
    EXPECT_EQ(tree.find("zz", 0), -1);
    EXPECT_EQ(tree.findSubstring(3, "d"), 3);
    tree.setWorldPosition(1, {1.0f, 2.0f, 3.0f});
    tree.propagatePositions();
    EXPECT_LE(tree.propagationOrder.size(), tree.nodes.size());
    tree.applyTransforms(0);
    tree.resetTransform(3, 8);
    tree.detach(2);
    tree.detach(3);
    tree.detach(0);
    tree.detach(4);
    // After all the detaches, linking node 4 under 3 succeeds even though 3 points to itself.
    EXPECT_TRUE(tree.link(4, 0, 3));
    tree.add("marker", 2);
    EXPECT_LE(subtreeOrder(tree, 3).size(), tree.nodes.size());
}

TEST(SceneNodeTree, MoveAssignmentTakesEveryField) {
    SceneNodeTree source(makeModel(kBody));
    source.setWorldPosition(1, {1.0f, 1.0f, 1.0f});
    source.propagatePositions();
    // Leaves the source with a valid order and a pending move when it is moved from.
    source.setWorldPosition(0, {2.0f, 0.0f, 0.0f});

    SceneNodeTree target(makeModel({{"old", -1}}));
    target = std::move(source);
    EXPECT_EQ(target.nodes.size(), 6u);
    EXPECT_EQ(target.sceneRoots, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(target.positionsDirty);
    EXPECT_TRUE(target.orderValid);
    EXPECT_EQ(target.propagationOrder.size(), 6u);
    target.propagatePositions();
    // Node 1's offset (1, 1, 1) was set while the root sat at the origin. Moved to (2, 0, 0), the
    // root gives node 1 (3, 1, 1), which shows that both the order and the pending move came
    // across.
    EXPECT_EQ(target.nodes[1].worldPosition, (Floats3{3.0f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace velmora::game
