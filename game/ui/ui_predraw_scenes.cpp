/*
 * Implements the 3D scene previews by handing a scene to drawSpinningSceneSprite with a camera
 * distance and kFieldOfView, or, for the active scene, to queueUiElementSprite with the state's
 * tree and camera. Only the animation preview sets a distance; the object and cinematic previews
 * pass 0.
 */
#include "game/ui/ui_predraw_routines.h"

namespace velmora::game::ui {

namespace {

constexpr float kAnimationDistance = 118.11024f;  // 3 m
constexpr float kFieldOfView = 50.0f;

}  // namespace

void drawAnimationScenePreview(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                               const UiHookState& state) {
    drawSpinningSceneSprite(state.animationScene, view, position, env, kAnimationDistance, kFieldOfView, 0.0f);
}

void drawObjectScenePreview(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                            const UiHookState& state) {
    // Without either callable, or for an object with no scene (index -1), nothing is queued.
    if (!state.objectSceneIndex || !state.sceneView) return;
    const int index = state.objectSceneIndex(view.elementValue);
    if (index == -1) return;
    drawSpinningSceneSprite(state.sceneView(index), view, position, env, 0.0f, kFieldOfView, 0.0f);
}

void drawActiveSceneSprite(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state) {
    queueUiElementSprite(view, position, env, state.activeTreeId, state.activeCamera);
}

void drawCinematicSceneSprite(int scene, const UiElementView& view, PagePosition position, UiDrawEnv& env,
                              const UiHookState& state) {
    // A scene number outside cinematicScenes, whether negative or too large, draws nothing instead
    // of indexing past the vector.
    if (scene < 0 || static_cast<std::size_t>(scene) >= state.cinematicScenes.size()) return;
    drawSpinningSceneSprite(state.cinematicScenes[static_cast<std::size_t>(scene)], view, position, env, 0.0f,
                            kFieldOfView, 0.0f);
}

}  // namespace velmora::game::ui
