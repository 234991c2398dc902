/*
 * Resolves each fighter's cell entries to scene nodes and their 3DO model nodes, then measures
 * limb spheres against the other fighter's bounding boxes in world space. A step begins with
 * resetFlags. collide brings the cell's own pose up to date, marks the cell touched and records
 * each limb and box pair that touches. applyChildren brings the partner's pose up to date only
 * while that partner is still untouched, so a fighter that already collided this step keeps its
 * pose. Everything below reaches a node through volumeOf and skips any reference that leads to no
 * model node.
 */
#include "game/combat/fight_grid.h"

#include <cmath>

#include "core/rotation.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

namespace {

struct NodeVolume {
    const SceneNode* node = nullptr;
    const formats::Node* model = nullptr;
};

// The scene node and the 3DO node it was made from; either is null when the reference
// does not lead to it. Every index on the way is range-checked.
NodeVolume volumeOf(const ObjectRef& ref) {
    NodeVolume v;
    if (ref.tree == nullptr || !ref.tree->validNode(ref.node)) return v;
    const SceneNodeTree& tree = *ref.tree;
    v.node = &tree.nodes[static_cast<std::size_t>(ref.node)];
    const std::int32_t scene = v.node->model;
    if (scene < 0 || static_cast<std::size_t>(scene) >= tree.models.size() ||
        static_cast<std::size_t>(scene) >= tree.sceneBase.size())
        return v;
    const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(scene)].get();
    if (model == nullptr || model->nodes.empty()) return v;
    const std::int64_t local = std::int64_t{ref.node} - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (local < 0 || static_cast<std::uint64_t>(local) >= model->nodes.size()) return v;
    v.model = &model->nodes[static_cast<std::size_t>(local)];
    return v;
}

// Swaps rows and columns of a 3x3 matrix stored as nine floats, element (r, c) going to (c, r).
std::array<float, 9> transposed(const std::array<float, 9>& m) {
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

}  // namespace

// Null for an index outside the array or for an unused cell, so callers never act on a freed
// fighter.
FightGrid::Cell* FightGrid::usedCell(int cell) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) return nullptr;
    Cell& c = cells[static_cast<std::size_t>(cell)];
    return c.used != 0 ? &c : nullptr;
}

// kNoPartner, or any index of 2 or more, fails the size check and gives null.
FightGrid::Cell* FightGrid::partnerOf(const Cell& cell) {
    if (cell.partner >= cells.size()) return nullptr;
    Cell& p = cells[cell.partner];
    return p.used != 0 ? &p : nullptr;
}

// Assigning a fresh Cell clears any old partner, entries and update hook before the owner is set.
std::int32_t FightGrid::allocate(const ObjectRef& owner) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].used != 0) continue;
        Cell& c = cells[i];
        c = Cell{};
        c.used = 1;
        c.owner = owner;
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Only the first 24 slots are searched, so the last slot is the one that is overwritten once they
// are all full.
void FightGrid::addEntry(std::array<ObjectRef, kEntryCount>& entries, const ObjectRef& ref) {
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (freeEntry(entries[i])) {
            entries[i] = ref;
            return;
        }
    }
    entries.back() = ref;
}

void FightGrid::addObject(int cell, const ObjectRef& ref) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) return;
    addEntry(cells[static_cast<std::size_t>(cell)].objects, ref);
}

void FightGrid::addBox(int cell, const ObjectRef& ref) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) return;
    addEntry(cells[static_cast<std::size_t>(cell)].boxes, ref);
}

// Cell 1's link is cut only when both cells were in use and it pointed at cell 0. Both cells are
// then freed, and their contents stay until allocate resets them.
void FightGrid::clearEntries() {
    if (cells[0].used != 0 && cells[1].used != 0 && cells[1].partner == 0) cells[1].partner = kNoPartner;
    cells[0].used = 0;
    cells[1].used = 0;
}

void FightGrid::resetFlags() {
    contactCount = 0;
    contacts.clear();
    for (Cell& c : cells) {
        if (c.used != 0) c.touched = 0;
    }
}

// Both callers check that the owner is not free first, because the tree is dereferenced without a
// check.
void FightGrid::bringPoseUpToDate(Cell& cell) {
    if (cell.nodeUpdate) cell.nodeUpdate();
    // The owner's tree belongs to the scene graph; the reference is const only because
    // collision picks never change what they name.
    auto* tree = const_cast<SceneNodeTree*>(cell.owner.tree);
    tree->applyTransforms(cell.owner.node);
}

void FightGrid::applyChildren(int cell) {
    Cell* c = usedCell(cell);
    if (c == nullptr) return;
    Cell* partner = partnerOf(*c);
    if (partner == nullptr || partner->touched != 0 || freeEntry(partner->owner)) return;
    bringPoseUpToDate(*partner);
}

// Without a partner nothing is marked touched, so applyChildren on the other cell can still update
// this pose.
void FightGrid::collide(int cell) {
    Cell* c = usedCell(cell);
    if (c == nullptr) return;
    Cell* partner = partnerOf(*c);
    if (partner == nullptr) return;
    if (!freeEntry(c->owner)) bringPoseUpToDate(*c);
    c->touched = 1;
    for (const ObjectRef& object : c->objects) {
        if (freeEntry(object)) continue;
        const NodeVolume limb = volumeOf(object);
        if (limb.model == nullptr) continue;
        const formats::BoundingSphere sphere = limb.model->boundingSphere();
        // Rotating the model-space centre and then adding the world position gives the world
        // centre of the limb's sphere.
        const std::array<float, 3> turned = transform(sphere.centre, limb.node->worldRotation);
        const std::array<float, 3> centre{turned[0] + limb.node->worldPosition[0], turned[1] + limb.node->worldPosition[1],
                                          turned[2] + limb.node->worldPosition[2]};
        // Comparing squared values in double avoids a square root. For example, a radius of 2
        // gives 4, so a box distance of 3 touches and 5 does not.
        const double radius2 = double{sphere.radius} * double{sphere.radius};
        for (const ObjectRef& box : partner->boxes) {
            if (freeEntry(box) || volumeOf(box).model == nullptr) continue;
            // Written so that a NaN distance never counts as touching.
            if (!(boxDistance2(centre, box) <= radius2) || contactCount >= kMaxContacts) continue;
            ++contactCount;
            contacts.push_back(Contact{cell, object, box});
        }
    }
}

const formats::Node* FightGrid::modelNodeOf(const ObjectRef& ref) { return volumeOf(ref).model; }

bool FightGrid::sphereInBox(const std::array<float, 3>& centre, float radius, const ObjectRef& box) {
    if (volumeOf(box).model == nullptr) return false;
    return boxDistance2(centre, box) <= double{radius} * double{radius};
}

double FightGrid::boxDistance2(const std::array<float, 3>& point, const ObjectRef& box) {
    const NodeVolume v = volumeOf(box);
    if (v.model == nullptr) return kNoModelDistance2;
    const std::array<float, 3> offset{point[0] - v.node->worldPosition[0], point[1] - v.node->worldPosition[1],
                                      point[2] - v.node->worldPosition[2]};
    // A rotation matrix's inverse is its transpose.
    const std::array<float, 3> local = transform(offset, transposed(v.node->worldRotation));
    // For each axis, only the part outside [min, max] adds to the sum. With min 0 and max 10, c =
    // 12 adds 4, c = -3 adds 9 and c = 5 adds 0.
    const formats::BoundingBox bounds = v.model->boundingBox();
    double sum = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double c = local[axis];
        // Not a number would compare as inside on every axis: such a point is far away.
        if (std::isnan(c)) return kNoModelDistance2;
        double d = 0.0;
        if (c < bounds.min[axis]) {
            d = c - bounds.min[axis];
        } else if (c >= bounds.max[axis]) {
            d = c - bounds.max[axis];
        }
        sum += d * d;
    }
    return sum;
}

}  // namespace velmora::game
