#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/rotation.h"
#include "game/characters/collision_geometry.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"

namespace velmora::game {

namespace {

using Vec3 = std::array<float, 3>;

// The model node a tree node was made from; null for a node without a model or whose model
// index does not resolve inside the model.
const formats::Node* modelNodeOf(const SceneNodeTree& tree, std::int32_t node) {
    if (!tree.validNode(node)) return nullptr;
    const SceneNode& n = tree.nodes[static_cast<std::size_t>(node)];
    if (n.model < 0) return nullptr;
    const auto scene = static_cast<std::size_t>(n.model);
    if (scene >= tree.models.size() || scene >= tree.sceneBase.size() || !tree.models[scene]) return nullptr;
    const std::int64_t index = static_cast<std::int64_t>(node) - tree.sceneBase[scene];
    const auto& nodes = tree.models[scene]->nodes;
    if (index < 0 || index >= static_cast<std::int64_t>(nodes.size())) return nullptr;
    return &nodes[static_cast<std::size_t>(index)];
}

// The box clip is lenient on the axes it did not cross, since the scene's own queries test
// a node's polygons after it. A shot takes the clip point as the hit itself, so the point
// must lie on the box: else a bolt at hand height hits a hovering figure's nodes far above it.
bool onBox(const Vec3& point, const Vec3& low, const Vec3& high) {
    constexpr float kSlack = 0.01f;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!(point[axis] >= low[axis] - kSlack && point[axis] <= high[axis] + kSlack)) return false;
    }
    return true;
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

bool Shooter::raycastObjects(const float segment[6], int excludedSlot, RayHit& hit, const ObjectRef* filter) {
    const Vec3 from{segment[0], segment[1], segment[2]};
    const Vec3 to{segment[3], segment[4], segment[5]};
    const Vec3 delta{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    // Written as "not above" so that a segment with a NaN end is refused with the short ones
    // instead of dividing the direction into NaN.
    if (!(d > 0.0001f) || !std::isfinite(d) || !finite(from)) return false;
    const Vec3 direction{delta[0] / d, delta[1] / d, delta[2] / d};
    hit = RayHit{};
    const CollisionEntries* bodies = &persos.bodies;

    const auto tryBody = [&](std::int32_t id) {
        const std::int32_t slot = id - 1;
        if (slot < 0 || slot >= kSlotCount || slot == excludedSlot) return;
        CharacterNodes nodes;
        if (!characterNodes(slot, nodes) || nodes.tree == nullptr) return;
        SceneNodeTree& tree = *nodes.tree;
        const formats::Node* rootModel = modelNodeOf(tree, nodes.rootNode);
        if (rootModel == nullptr) return;
        const SceneNode& root = tree.nodes[static_cast<std::size_t>(nodes.rootNode)];
        const float radius = rootModel->boundingSphere().radius;
        float entryDistance = 0.0f;
        float exitDistance = 0.0f;
        if (!collision::intersectRaySphere(from, direction, root.worldPosition, radius, entryDistance, exitDistance) ||
            entryDistance > d || exitDistance < 0.0f) {
            return;
        }
        if (traceEnabled) {
            std::fprintf(stderr,
                         "Shooter: frame %u: PERSO %d position (%.2f %.2f %.2f) root node (%.2f %.2f %.2f) yaw %.2f "
                         "radius %.2f\n",
                         traceFrame, slot, root.worldPosition[0], root.worldPosition[1], root.worldPosition[2],
                         root.transformedPosition[0], root.transformedPosition[1], root.transformedPosition[2], 0.0,
                         radius);
        }
        tree.applyTransforms(nodes.rootNode);
        tree.walkSubtree(nodes.rootNode, [&](std::int32_t node) {
            const RayHit before = hit;
            raycastNode(tree, nodes.entry, node, from, direction, d, hit, filter);
            if (hit.node != before.node || hit.entry != before.entry) hitTree_ = &tree;
        });
    };

    for (const CollisionEntries::Entry& entry : bodies->entries) {
        if (entry.id == 0) continue;
        // Crowd bodies share the table; they are never shot at.
        if ((entry.flags & CollisionEntries::kDynamic) != 0) {
            ++notes["RaycastObjects(instance object)"];
            continue;
        }
        tryBody(entry.id);
    }
    const std::size_t movers = bodies->movers.size() < 8 ? bodies->movers.size() : 8;
    for (std::size_t i = 0; i < movers; ++i) tryBody(bodies->movers[i]);
    return hit.exists();
}

void Shooter::raycastNode(SceneNodeTree& tree, int sceneEntry, int node, const std::array<float, 3>& origin,
                          const std::array<float, 3>& direction, float maxDistance, RayHit& hit,
                          const ObjectRef* filter) {
    if (filter != nullptr && filter->tree != nullptr && filter->node >= 0 &&
        (filter->tree != &tree || filter->node != node)) {
        return;
    }
    const formats::Node* model = modelNodeOf(tree, node);
    if (model == nullptr) return;
    const SceneNode& n = tree.nodes[static_cast<std::size_t>(node)];
    const Vec3& translation = n.transformedPosition;
    const formats::BoundingSphere sphere = model->boundingSphere();
    const Vec3 turned = transform(sphere.centre, n.worldRotation);
    const Vec3 centre{turned[0] + translation[0], turned[1] + translation[1], turned[2] + translation[2]};
    float entryDistance = 0.0f;
    float exitDistance = 0.0f;
    if (!collision::intersectRaySphere(origin, direction, centre, sphere.radius, entryDistance, exitDistance) ||
        entryDistance > maxDistance || exitDistance < 0.0f) {
        return;
    }
    if (traceEnabled) traceNodeDistance(tree, node, origin, direction, maxDistance, true);

    // Into the node's frame: world = local x rotation + translation, so the inverse turn is
    // the rotation's transpose, that is the matrix times the column vector.
    const Vec3 relative{origin[0] - translation[0], origin[1] - translation[1], origin[2] - translation[2]};
    const Vec3 localOrigin = collision::rotateVector(relative, n.worldRotation);
    const Vec3 localDirection = collision::rotateVector(direction, n.worldRotation);
    const formats::BoundingBox box = model->boundingBox();
    const Vec3 boxMin{box.min[0] + translation[0], box.min[1] + translation[1], box.min[2] + translation[2]};
    const Vec3 boxMax{box.max[0] + translation[0], box.max[1] + translation[1], box.max[2] + translation[2]};
    const Vec3 start{localOrigin[0] + translation[0], localOrigin[1] + translation[1], localOrigin[2] + translation[2]};
    Vec3 point{};
    if (!collision::clipLineToBounds(boxMin, boxMax, start, localDirection, point) || !onBox(point, boxMin, boxMax)) return;
    const float dx = point[0] - start[0];
    const float dy = point[1] - start[1];
    const float dz = point[2] - start[2];
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(r <= maxDistance)) return;
    if (!hit.exists() || r < hit.distance) hit = RayHit{sceneEntry, node, r};
}

void Shooter::traceNodeDistance(SceneNodeTree& tree, int node, const std::array<float, 3>& origin,
                                const std::array<float, 3>& direction, float maxDistance, bool sphereHit) {
    const formats::Node* model = modelNodeOf(tree, node);
    if (model == nullptr || !std::isfinite(maxDistance)) return;
    const formats::BoundingBox box = model->boundingBox();
    float best = INFINITY;
    float bestT = 0.0f;
    Vec3 bestPoint{};
    // A bounded number of samples: a huge distance must not stall a traced step.
    const int samples = maxDistance > 0.0f ? static_cast<int>(std::fmin(maxDistance / 0.25f, 100000.0f)) : 0;
    for (int i = 0; i <= samples; ++i) {
        const float t = static_cast<float>(i) * 0.25f;
        const Vec3 p{origin[0] + direction[0] * t, origin[1] + direction[1] * t, origin[2] + direction[2] * t};
        float squared = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            const float low = box.min[static_cast<std::size_t>(axis)] - p[static_cast<std::size_t>(axis)];
            const float high = p[static_cast<std::size_t>(axis)] - box.max[static_cast<std::size_t>(axis)];
            const float outside = std::fmax(0.0f, std::fmax(low, high));
            squared += outside * outside;
        }
        if (squared < best) {
            best = squared;
            bestT = t;
            bestPoint = p;
        }
    }
    std::fprintf(stderr,
                 "Shooter: frame %u: NODE %s sphere %d distance %.2f at t=%.2f point (%.2f %.2f %.2f) box [%.2f..%.2f, "
                 "%.2f..%.2f, %.2f..%.2f]\n",
                 traceFrame, model->name.c_str(), sphereHit ? 1 : 0, static_cast<double>(best),
                 static_cast<double>(bestT), bestPoint[0], bestPoint[1], bestPoint[2], box.min[0], box.max[0],
                 box.min[1], box.max[1], box.min[2], box.max[2]);
}


int Shooter::calculateHitDirection(const std::array<float, 4>& pose, const float direction[3]) {
    const Vec3 facing = transform({0.0f, 0.0f, -1.0f}, orientationMatrix(0.0f, pose[3], 0.0f));
    const float length = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
    // A vertical or undefined blow has no horizontal direction: it counts as from the side
    // (code 0) rather than dividing into NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) return 0;
    const float c = (facing[0] * direction[0] + facing[2] * direction[2]) / length;
    if (c > 0.5f) return 3;
    if (c < -0.5f) return 2;
    return c > 0.0f ? 1 : 0;
}

int Shooter::reduceDamage(int damage, int percent) {
    const std::int64_t reduced =
            static_cast<std::int64_t>(damage) - static_cast<std::int64_t>(damage) * percent / 100;
    if (reduced < 1) return 1;
    return reduced > INT32_MAX ? INT32_MAX : static_cast<int>(reduced);
}

int Shooter::deathAnimationKind(int hitDirection) {
    static constexpr int kKinds[4] = {6, 7, 5, 8};
    return hitDirection >= 0 && hitDirection < 4 ? kKinds[hitDirection] : 5;
}

std::array<float, 2> Shooter::recoilVector(int hitDirection) {
    static constexpr std::array<std::array<float, 2>, 4> kRecoil{{{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}}};
    return hitDirection >= 0 && hitDirection < 4 ? kRecoil[static_cast<std::size_t>(hitDirection)]
                                                 : std::array<float, 2>{0.0f, 0.0f};
}

int Shooter::meleeDamageForDifficulty(int damage, std::uint32_t difficulty) {
    if (difficulty == 0) return damage - (damage >> 2);
    if (difficulty == 2) return damage + (damage >> 2);
    return damage;
}

int Shooter::areaDamageLoss(int strength, float distance) {
    // The distance becomes an integer only once it is known to fit; a NaN or a distance out
    // of range is far away and hurts nobody.
    if (!(distance >= 0.0f) || distance >= 2147483520.0f) return 0;
    const auto g = static_cast<std::int64_t>(distance);
    const std::int64_t loss = static_cast<std::int64_t>(strength) - 10 - g / 39;
    return loss < 1 ? 0 : static_cast<int>(loss);
}

}  // namespace velmora::game
