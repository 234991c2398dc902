/*
 * Builds scene node trees from models whose parent, child and sibling links come straight from the
 * input, including out-of-range and cyclic links, and then applies up to 64 input-chosen tree
 * operations and projectile placements. Reader turns bytes into small values, model() shapes them
 * into damaged node tables, and checkTree checks that every stored link lies in -1..size-1 and
 * that a subtree walk from any start visits only valid nodes, no more of them than the tree holds.
 * checkTree runs after each projectile placement and once at the end. A failed check aborts, so
 * the fuzzer records the input.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "formats/three_do.h"
#include "game/scene/projectile_nodes.h"
#include "game/scene/scene_node_tree.h"

using namespace velmora;

namespace {

void check(bool condition) {
    // Aborts on a false condition; the fuzzer reports the abort as a crash for this input.
    if (!condition) std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    // Past the end it returns 0 rather than failing, so even a short input yields a complete run.
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Small signed values, so that links are often in range, sometimes -1 and sometimes out.
    std::int32_t link() { return static_cast<std::int32_t>(u8() % 80) - 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Models as a damaged file might leave them: links in range, out of range and in cycles.
std::shared_ptr<const formats::ThreeDoModel> model(Reader& in) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    // The result is 0 to 47 nodes, so an empty model is one of the cases.
    m->nodes.resize(in.u8() % 48);
    for (auto& node : m->nodes) {
        // Names are single letters from 'a' to 'd', so find("a") and findSubstring("b") below
        // often hit, and often hit duplicates.
        node.name = std::string(1, static_cast<char>('a' + in.u8() % 4));
        node.parent = in.link();
        node.firstChild = in.link();
        node.nextSibling = in.link();
        node.offset = {1.0f, 2.0f, 3.0f};
    }
    // link() gives -8..71 (byte 0 gives -8, byte 79 gives 71), so with at most 47 nodes many top
    // nodes are out of range.
    m->topNode = in.link();
    return m;
}

void checkTree(const game::SceneNodeTree& tree) {
    // -1 counts as "no node" and passes; the int64 cast keeps the upper bound from being compared
    // as unsigned.
    const auto inRange = [&](std::int32_t i) { return i >= -1 && i < static_cast<std::int64_t>(tree.nodes.size()); };
    for (const auto& node : tree.nodes) {
        check(inRange(node.parent) && inRange(node.firstChild) && inRange(node.nextSibling));
    }
    for (std::int32_t root : tree.sceneRoots) check(inRange(root));
    // Starts run from -1 up to size inclusive, so both invalid edges are walked as well as every
    // real node.
    for (std::int32_t start = -1; start <= static_cast<std::int32_t>(tree.nodes.size()); ++start) {
        std::size_t visits = 0;
        tree.walkSubtree(start, [&](std::int32_t n) {
            check(tree.validNode(n));
            ++visits;
        });
        // A walk that visits more nodes than the tree holds must be going round a cycle.
        check(visits <= tree.nodes.size());
    }
}

}  // namespace

// Any model and any sequence of tree operations: links stay in range and walks end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // Three models are read in turn: the starting tree, an added scene and the shot model shared
    // by every projectile case.
    game::SceneNodeTree tree(model(in));
    tree.addScene(model(in));
    game::ProjectileNodes projectiles;
    const auto shotModel = model(in);

    for (int op = 0; op < 64 && in.more(); ++op) {
        const std::int32_t a = in.link();
        // b is -1, 0, 1 or 2.
        const std::int32_t b = static_cast<std::int32_t>(in.u8() % 4) - 1;
        const std::int32_t c = in.link();
        // Values 0 to 12 pick a tree operation and 13 picks the projectile case.
        switch (in.u8() % 14) {
            case 0: tree.link(a, b, c); break;
            case 1: tree.detach(a); break;
            case 2: tree.add("m", c); break;
            case 3: (void)tree.find("a", b); break;
            case 4: (void)tree.findSubstring(a, "b"); break;
            case 5: tree.setWorldPosition(a, {1.0f, 0.0f, -1.0f}); break;
            case 6: tree.setRotation(a, game::kIdentity3); break;
            case 7: tree.resetTransform(a, c); break;
            case 8: tree.setScale(a, 'X', 2.0f, c); break;
            case 9: tree.propagatePositions(); break;
            case 10: tree.applyTransforms(a); break;
            case 11: tree.applyParentTransform(a); break;
            case 12: tree.addScene(model(in)); break;
            default: {
                game::Projectile p;
                p.model = shotModel;
                p.node = a;
                const auto place = projectiles.prepare(p);
                // A negative first member means no place was found; otherwise the second member
                // must name a valid node that has no children.
                if (place.first >= 0) {
                    check(projectiles.tree.validNode(place.second));
                    check(projectiles.tree.nodes[static_cast<std::size_t>(place.second)].firstChild == -1);
                }
                checkTree(projectiles.tree);
                break;
            }
        }
        // The propagation order may never list more entries than the tree has nodes.
        if (tree.propagationOrder.size() > tree.nodes.size()) std::abort();
    }
    checkTree(tree);
    return 0;
}
