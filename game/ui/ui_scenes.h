#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "formats/three_do.h"
#include "game/scene/scene_node_tree.h"
#include "game/ui/ui_draw.h"
#include "render/ui2d_list.h"

namespace velmora::game {

namespace ui {

// A drawing view of one interface scene slot, rebuilt every frame: it owns nothing, and
// its orient callable refers to the slot's tree, so it must not outlive a reload or a
// release of the slot.
struct UiScene {
    std::int32_t treeId = 0;  // the slot; 0 for an empty view
    std::int32_t valid = 0;   // 1 when the tree has a root node
    std::array<float, 3> centre{};  // the root node's world position
    std::array<float, 6> box{};     // minimum x, y, z then maximum x, y, z of the root's model node
    // Writes a rotation matrix into the root node's orientation.
    std::function<void(const std::array<float, 9>&)> orient;
};

using SceneCamera = render::Ui2dSceneLayer::Camera;

}  // namespace ui

// The numbered 3D scenes that interface pages show (the cinematic scenes, the shooting
// screens' weapon and ring, the object pictures): each slot holds its own node tree built
// from a shared, read-only model. Any slot number is accepted; a slot that was never
// loaded answers as empty.
class UiScenes {
public:
    // Builds the slot's tree from the model, replacing what the slot held; no model
    // erases the slot.
    void load(std::int32_t slot, std::shared_ptr<const formats::ThreeDoModel> model);
    // Frees the slot's tree; nothing for a slot that holds none.
    void release(std::int32_t slot);
    // The slot's tree, null when the slot holds none.
    SceneNodeTree* tree(std::int32_t slot);
    const SceneNodeTree* tree(std::int32_t slot) const;
    // The slot as the pages draw it; all zero (no orient callable) for an empty slot.
    ui::UiScene view(std::int32_t slot);

private:
    std::map<std::int32_t, std::unique_ptr<SceneNodeTree>> slots_;
};

namespace ui {

// The distance at which a 50-degree view takes in the scene's largest extent: e + e / tan 50.
// 0 for a view that is not valid.
float cameraFitDistance(const UiScene& scene);
// A camera on the scene's centre looking down z from `distance` away (the fit distance
// when `distance` is not above 0), field of view 50; all zero for a view that is not valid.
SceneCamera calculateCameraFitDistance(const UiScene& scene, float distance);
// Turns the scene's root by `angleDegrees` about y; nothing for an invalid view.
void buildTimerAngleMatrix(const UiScene& scene, int angleDegrees);

// Queues the tree as a 3D layer over the element's scaled rectangle, one layer below the
// element; nothing for tree id 0 or without a target list.
void queueUiElementSprite(const UiElementView& view, PagePosition position, UiDrawEnv& env, std::int32_t treeId,
                          const SceneCamera& camera);

// The shooting screens' sprites, which the session draws itself: each turns with the
// interface timer (the environment's turn angle).
void drawShootRingSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env);
void drawMecaAnimationSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env);

// A scene turned by the environment's turn angle and queued with a camera `distance` down
// z from its centre (the fit distance when `distance` is not above 0). A view that is not
// valid still queues its tree, with a camera that is all zero but for `invalidFieldOfView`.
void drawSpinningSceneSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env,
                             float distance, float fieldOfView, float invalidFieldOfView);

}  // namespace ui

}  // namespace velmora::game
