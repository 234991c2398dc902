// What the renderer takes from the crowd: the instances of the active scene, those hosted
// by scene areas, the passers' shadows, and the per-step shadow placement behind them.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/rotation.h"
#include "game/crowd/passer_system.h"

namespace velmora::game {
namespace {

// A slot draws only with a skin, a skin tree and a level from 1 up to both the skin's level count
// and 4. instanceOf and updateShadow read root[level - 1] without checking, so callers test this
// first.
bool drawable(const PasserSystem::Slot& slot) {
    const PasserSystem::Skin* skin = slot.skin;
    return skin != nullptr && skin->tree != nullptr && slot.level >= 1 && slot.level <= skin->levels &&
           slot.level <= 4;
}

PasserSystem::RenderInstance instanceOf(const PasserSystem::Slot& slot, std::int32_t index) {
    PasserSystem::RenderInstance instance;
    instance.skin = slot.skin;
    // Full detail always takes the first root and turns level-of-detail use off; otherwise the
    // level chooses the root, so level 3 without full detail gives root[2] with useLods set.
    instance.node = slot.fullDetail != 0 ? slot.skin->root[0] : slot.skin->root[static_cast<std::size_t>(slot.level - 1)];
    instance.useLods = slot.fullDetail == 0;
    instance.position = slot.renderPosition;
    instance.orientation = slot.orientation.data();
    instance.track = slot.track;
    instance.frame = slot.frame;
    instance.slot = index;
    return instance;
}

// Highest order first; equal orders keep no defined order between them.
std::vector<PasserSystem::RenderInstance> byOrder(std::vector<std::pair<std::int32_t, PasserSystem::RenderInstance>>& taken) {
    // Orders 5, 9 and 2 come out as 9, 5, 2, after which the order values are dropped.
    std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<PasserSystem::RenderInstance> out;
    out.reserve(taken.size());
    for (auto& [order, instance] : taken) out.push_back(instance);
    return out;
}

}  // namespace

std::vector<PasserSystem::RenderInstance> PasserSystem::renderInstances() const {
    std::vector<std::pair<std::int32_t, RenderInstance>> taken;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& slot = slots[i];
        // Slots hosted by an area are left to hostedInstances, and the saved camera slot is never
        // looked at here.
        if ((slot.flags & kInUse) == 0 || slot.hostArea != -1 || !drawable(slot)) continue;
        taken.emplace_back(slot.order, instanceOf(slot, static_cast<std::int32_t>(i)));
    }
    return byOrder(taken);
}

std::vector<PasserSystem::RenderInstance> PasserSystem::hostedInstances(
    unsigned area, bool includeOthers, const std::function<bool(unsigned)>& skipArea) const {
    std::vector<std::pair<std::int32_t, RenderInstance>> taken;
    const auto consider = [&](const Slot& slot, std::int32_t index) {
        if (slot.hostArea == -1 || !drawable(slot)) return;
        const auto hosted = static_cast<unsigned>(slot.hostArea);
        // A slot hosted by the asked area always passes; others pass only with includeOthers and
        // when skipArea is empty or answers false. For area 3 with includeOthers and a skipArea
        // rejecting 5, slots in 3 and 7 are kept and those in 5 dropped.
        if (hosted != area && !(includeOthers && !(skipArea && skipArea(hosted)))) return;
        taken.emplace_back(slot.order, instanceOf(slot, index));
    };
    // The saved slot is offered only while the camera index names it, under the kSavedVehicleSlot
    // index that setVisible also recognises.
    if (cameraIndex == kSavedCameraIndex && saved) consider(saved->slot, kSavedVehicleSlot);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if ((slots[i].flags & kInUse) != 0) consider(slots[i], static_cast<std::int32_t>(i));
    }
    return byOrder(taken);
}

PasserSystem::Slot* PasserSystem::attachCameraInstance(unsigned area) {
    Slot* slot = cameraSlotMutable();
    if (slot == nullptr) return nullptr;
    // The next sequence value gives this slot a higher order than any earlier one drawn from it,
    // so byOrder lists it first; setting hostArea moves it out of renderInstances and into
    // hostedInstances.
    slot->order = ++sequence;
    slot->hostArea = static_cast<std::int32_t>(area);
    return slot;
}

void PasserSystem::setVisible(int slot, bool drawn) {
    if (slot == kSavedVehicleSlot) {
        if (saved) saved->slot.visible = drawn ? 1 : 0;
        return;
    }
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size()) slots[static_cast<std::size_t>(slot)].visible = drawn ? 1 : 0;
}

std::vector<PasserSystem::RenderShadow> PasserSystem::renderShadows() const {
    std::vector<RenderShadow> out;
    if (shadowTree == nullptr) return out;
    // Passers are walked from last to first, so shadows come out in reverse passer order, each
    // tagged with its passer index.
    for (std::size_t i = passers.size(); i-- > 0;) {
        const Passer& p = passers[i];
        if (p.slot < 0 || p.shadowReady != 1 || (p.shadowHidden & 1) != 0) continue;
        out.push_back({p.shadowPosition, p.shadowOrientation, static_cast<std::int32_t>(i)});
    }
    return out;
}

void PasserSystem::loadShadowMesh() {
    if (shadowTree != nullptr || shadowModels == nullptr) return;
    ModelResult model = shadowModels->model("shadows.3DO");
    if (!model) {
        // Asked again every frame until it loads: the text is counted, not repeated.
        errors.add(model.error().message);
        return;
    }
    auto tree = std::make_shared<SceneNodeTree>(model.value());
    const std::int32_t root = tree->sceneRoots.empty() ? -1 : tree->sceneRoots[0];
    // An invalid root leaves shadowTree empty, so the whole load is tried again on the next call;
    // shadowTree is set last, so it is never set without a valid shadowNode.
    if (!tree->validNode(root)) {
        shadowNode = -1;
        return;
    }
    for (const char axis : {'X', 'Y', 'Z'}) tree->setScale(root, axis, 0.07f, 8);
    shadowNode = root;
    shadowTree = std::move(tree);
}

void PasserSystem::updateShadow(Passer& passer, Slot& slot) {
    if (shadowTree == nullptr || !drawable(slot)) return;
    // Hiding leaves shadowReady as it was; renderShadows skips the shadow through the hidden bit
    // instead.
    if (!shadowsOn || (slot.visible & 1) == 0) {
        passer.shadowHidden = 1;
        return;
    }
    passer.shadowHidden = 0;
    const Skin& skin = *slot.skin;
    const std::int32_t root = skin.root[static_cast<std::size_t>(slot.level - 1)];
    // The skin root is posed at the render position and rotation first, because alignShadow reads
    // the feet's transformed positions from it.
    skin.tree->setWorldPosition(root, slot.renderPosition);
    skin.tree->setRotation(root, slot.orientation);
    alignShadow(passer, skin, root);
    // Without both feet the shadow was never placed: marking it ready would draw it at
    // the world's origin.
    if (skin.tree->validNode(skin.leftFoot) && skin.tree->validNode(skin.rightFoot) && skin.tree->validNode(root)) {
        passer.shadowReady = 1;
    }
}

void PasserSystem::alignShadow(Passer& passer, const Skin& skin, int node) {
    SceneNodeTree& tree = *skin.tree;
    if (!tree.validNode(skin.leftFoot) || !tree.validNode(skin.rightFoot) || !tree.validNode(node)) return;
    tree.applyTransforms(node);
    const Vec3& l = tree.nodes[static_cast<std::size_t>(skin.leftFoot)].transformedPosition;
    const Vec3& r = tree.nodes[static_cast<std::size_t>(skin.rightFoot)].transformedPosition;
    // The shadow sits under the feet's midpoint: feet at (2,0,4) and (4,0,6) give (3,0,5).
    const Vec3 m{(l[0] + r[0]) * 0.5f, (l[1] + r[1]) * 0.5f, (l[2] + r[2]) * 0.5f};
    std::array<float, 3> ground{0.0f, -1.0f, 0.0f};
    float value = 0.0f;
    float height = m[1];
    if (groundPick && groundPick(m[0], m[1], m[2], ground, value)) {
        height = m[1] + value - 2.0f;
    } else {
        // Reset because a pick that fails may already have written into ground; without a hit the
        // height stays that of the midpoint.
        ground = {0.0f, -1.0f, 0.0f};
    }
    passer.shadowPosition = {m[0], height, m[2]};
    passer.groundNormal = ground;
    const float gx = ground[0];
    const float gz = ground[2];
    const float v = std::sqrt(gx * gx + gz * gz);
    float yaw = 0.0f;
    // Yaw comes from the ground vector's horizontal part, signed by its z: (0.6,-0.8,0) gives v =
    // 0.6, a quotient of -1 and a yaw of pi, while a straight-down vector has v = 0 and keeps yaw
    // 0.
    if (v >= 0.0001f) {
        // The quotient is clamped into acos' domain: rounding can take it a hair past 1.
        yaw = std::acos(std::clamp(-gx / v, -1.0f, 1.0f));
        if (gz < 0.0f) yaw = -yaw;
    }
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    const Mat3 turn{c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
    const Vec3 w = transformVectorByMatrix(ground[0], ground[1], ground[2], turn);
    const float f = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // A ground vector of no length (a pick that answers zeros) leaves the shadow flat.
    float pitch = 0.0f;
    if (f > 0.0f && std::isfinite(f)) {
        // Pitch is the angle between the turned vector and the x axis in degrees, negated when it
        // points down, then raised by 90; the default (0,-1,0) under a zero yaw gives 90, then
        // -90, then 0.
        pitch = std::acos(std::clamp(w[0] / f, -1.0f, 1.0f)) * 57.29578f;
        if (w[1] < 0.0f) pitch = -pitch;
    }
    pitch += 90.0f;
    // The pitch goes back to radians, and the resulting matrix is stored transposed.
    const Mat3 r3 = buildRotationMatrix(0.0f, yaw, pitch * 0.017453292f);
    passer.shadowOrientation = {r3[0], r3[3], r3[6], r3[1], r3[4], r3[7], r3[2], r3[5], r3[8]};
}

}  // namespace velmora::game
