/*
 * Keeps one scene node tree per numbered interface slot, turns a slot into a per-frame drawing
 * view, and queues such views as 3D layers over interface elements. load, release and tree manage
 * the slot map. view reads the tree's first scene root for the centre and for the bounding box of
 * the model node that root came from, and wraps the tree's rotation setter in a callable. The draw
 * functions take that view and turn its root by the environment's turn angle through the callable.
 * They then place a camera straight down z from the centre and queue a layer scaled from 640 by
 * 480 page coordinates to the text surface size.
 */
#include "game/ui/ui_scenes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/rotation.h"

namespace velmora::game {

void UiScenes::load(std::int32_t slot, std::shared_ptr<const formats::ThreeDoModel> model) {
    if (!model) {
        slots_.erase(slot);
        return;
    }
    slots_[slot] = std::make_unique<SceneNodeTree>(std::move(model));
}

void UiScenes::release(std::int32_t slot) { slots_.erase(slot); }

SceneNodeTree* UiScenes::tree(std::int32_t slot) {
    const auto found = slots_.find(slot);
    return found == slots_.end() ? nullptr : found->second.get();
}

const SceneNodeTree* UiScenes::tree(std::int32_t slot) const {
    const auto found = slots_.find(slot);
    return found == slots_.end() ? nullptr : found->second.get();
}

ui::UiScene UiScenes::view(std::int32_t slot) {
    ui::UiScene scene;
    SceneNodeTree* tree = this->tree(slot);
    if (tree == nullptr) return scene;
    scene.treeId = slot;
    // Only the first scene root is shown. An empty root list gives -1, which then goes through
    // validNode like any other index; a rejected root leaves the view with its slot id but valid
    // 0.
    const std::int32_t root = tree->sceneRoots.empty() ? -1 : tree->sceneRoots.front();
    if (tree->validNode(root)) {
        const SceneNode& node = tree->nodes[static_cast<std::size_t>(root)];
        scene.valid = 1;
        scene.centre = node.worldPosition;
        // The root's own node of the model it was made from; a root without one (a node
        // added by hand) leaves the box empty.
        const std::int32_t model = node.model;
        if (model >= 0 && static_cast<std::size_t>(model) < tree->models.size() &&
            static_cast<std::size_t>(model) < tree->sceneBase.size() && tree->models[static_cast<std::size_t>(model)]) {
            const formats::ThreeDoModel& source = *tree->models[static_cast<std::size_t>(model)];
            // sceneBase holds the tree index at which each model's nodes begin, so the root's tree
            // index minus its model's base is the node's index inside the model: root 12 in a
            // model whose base is 10 is that model's node 2. The subtraction is done in 64 bits so
            // it cannot overflow.
            const std::int64_t index = std::int64_t{root} - tree->sceneBase[static_cast<std::size_t>(model)];
            if (index >= 0 && static_cast<std::uint64_t>(index) < source.nodes.size()) {
                const formats::BoundingBox box = source.nodes[static_cast<std::size_t>(index)].boundingBox();
                scene.box = {box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]};
            }
        }
    }
    // Set whenever the slot has a tree, even when the view is not valid; buildTimerAngleMatrix
    // checks valid before calling it. The lambda captures the raw tree pointer and the root index.
    scene.orient = [tree, root](const std::array<float, 9>& matrix) { tree->setRotation(root, matrix); };
    return scene;
}

namespace ui {

namespace {

constexpr float kFitFieldOfView = 50.0f;
constexpr float kRingDistance = 10.0f;
constexpr float kMecaDistance = 393.70078f;  // 10 m
constexpr float kMecaFieldOfView = 20.0f;

// Saturates a 64-bit result to the 32-bit range instead of letting the narrowing cast wrap.
std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

float cameraFitDistance(const UiScene& scene) {
    if (scene.valid == 0) return 0.0f;
    // e is the largest of the box's three extents; for a box 2 by 4 by 6 it is 6.
    const float e = std::max({scene.box[3] - scene.box[0], scene.box[4] - scene.box[1], scene.box[5] - scene.box[2]});
    const double tan50 = std::tan(50.0 * 3.14159265358979323846 / 180.0);
    // The 50 degrees is written out here rather than taken from kFitFieldOfView. tan 50 is about
    // 1.192, so e = 6 gives 6 + 6 / 1.192, about 11.03.
    return e + static_cast<float>(static_cast<double>(e) / tan50);
}

SceneCamera calculateCameraFitDistance(const UiScene& scene, float distance) {
    SceneCamera camera;
    if (scene.valid == 0) return camera;
    camera.target = scene.centre;
    camera.eye = scene.centre;
    // The eye sits on +z of the target, so the camera looks along -z at the centre with no roll.
    camera.eye[2] += distance > 0.0f ? distance : cameraFitDistance(scene);
    camera.roll = 0.0f;
    camera.fieldOfView = kFitFieldOfView;
    return camera;
}

void buildTimerAngleMatrix(const UiScene& scene, int angleDegrees) {
    if (scene.valid == 0 || !scene.orient) return;
    // The matrix is built from the angle alone, so each call replaces the root's orientation
    // rather than adding to it; a steadily growing angle is what makes the root spin.
    scene.orient(orientationMatrix(0.0f, static_cast<float>(angleDegrees), 0.0f));
}

void queueUiElementSprite(const UiElementView& view, PagePosition position, UiDrawEnv& env, std::int32_t treeId,
                          const SceneCamera& camera) {
    if (treeId == 0 || env.target == nullptr) return;
    // Page coordinates are the element offset plus the page position. They are kept in 64 bits so
    // that neither the sums nor the later products with the surface size overflow before clamping.
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    // Maps the 640 by 480 page onto the text surface: with a width of 1280, x = 120 gives left
    // 240. Right and bottom are scaled from the far edges, not by adding a scaled width, so two
    // rectangles sharing an edge map to the same pixel column or row.
    const std::int32_t left = clampToInt(x * env.text.width / 640);
    const std::int32_t top = clampToInt(y * env.text.height / 480);
    const std::int32_t right = clampToInt((x + view.width) * env.text.width / 640);
    const std::int32_t bottom = clampToInt((y + view.height) * env.text.height / 480);
    render::Ui2dSceneLayer layer;
    layer.x = left;
    layer.y = top;
    layer.width = clampToInt(std::int64_t{right} - left);
    layer.height = clampToInt(std::int64_t{bottom} - top);
    layer.scene = treeId;
    layer.camera = camera;
    layer.flags = 0;
    // The layer is one less than the element's so the scene draws beneath it; an element layer of
    // 0 gives -1.
    env.target->queueSceneLayer(layer, static_cast<int>(view.layer) - 1);
}

void drawSpinningSceneSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env,
                             float distance, float fieldOfView, float invalidFieldOfView) {
    SceneCamera camera;
    if (scene.valid != 0) {
        buildTimerAngleMatrix(scene, env.turnAngle);
        camera = calculateCameraFitDistance(scene, distance);
        camera.fieldOfView = fieldOfView;
    } else {
        camera.fieldOfView = invalidFieldOfView;
    }
    // An invalid view still reaches the queue; only a view with no tree has treeId 0 and is
    // dropped there.
    queueUiElementSprite(view, position, env, scene.treeId, camera);
}

void drawShootRingSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    // The ring uses a fixed distance of 10 with the fit field of view, and a field of view of 0
    // when the view is not valid.
    drawSpinningSceneSprite(scene, view, position, env, kRingDistance, kFitFieldOfView, 0.0f);
}

void drawMecaAnimationSprite(const UiScene& scene, const UiElementView& view, PagePosition position, UiDrawEnv& env) {
    // The meca scene keeps the same 20-degree field of view whether or not the view is valid.
    drawSpinningSceneSprite(scene, view, position, env, kMecaDistance, kMecaFieldOfView, kMecaFieldOfView);
}

}  // namespace ui

}  // namespace velmora::game
