#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "game/ui/ui_predraw_hooks.h"

// The pre-draw hooks of the object, character and map pages and of the interface 3D
// scenes, which runPreDrawHook dispatches to.

namespace velmora::game::ui {

inline constexpr std::uint32_t kHookAnimationScene = 0x4779C0;
inline constexpr std::uint32_t kHookObjectScene = 0x477AD0;
inline constexpr std::uint32_t kHookActiveScene = 0x4782B0;
inline constexpr std::uint32_t kHookCinematicScene1 = 0x49DEE0;
inline constexpr std::uint32_t kHookCinematicScene0 = 0x49DF30;
inline constexpr std::uint32_t kHookCinematicScene2 = 0x49DF80;
inline constexpr std::uint32_t kHookScenarText = 0x477F60;
inline constexpr std::uint32_t kHookByType = 0x4780A0;
inline constexpr std::uint32_t kHookSelectedEntryQuad = 0x49C090;
inline constexpr std::uint32_t kHookStatPanel = 0x49C2B0;
inline constexpr std::uint32_t kHookVitalsPanel = 0x49CA30;
inline constexpr std::uint32_t kHookAreaLocation = 0x49E6F0;

// The sneak screen's use-on page, on which the object rows show their selection.
inline constexpr std::uint32_t kUseOnPageClass = 0x4DEEB8;

// The scenes turn with the interface timer; a view that is not valid still queues its
// tree, seen through an all-zero camera.
// The hook state's animation scene, seen from 3 m.
void drawAnimationScenePreview(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                               const UiHookState& state);
// The scene of the object the element value stands for; nothing when it has none.
void drawObjectScenePreview(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                            const UiHookState& state);
// The game world's active scene with the hook state's camera, not turned.
void drawActiveSceneSprite(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// Cinematic scene 0 to 2 of the hook state; nothing for another number.
void drawCinematicSceneSprite(int scene, const UiElementView& view, PagePosition position, UiDrawEnv& env,
                              const UiHookState& state);

// The section of the scenario text the element's view names (the whole text without one);
// nothing for an element that stands for nothing.
void drawScenarTextElement(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// By the type of the object the element stands for: its picture and text, its text, or
// its 3D model and text.
void renderUiElementByType(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// The element's coloured quad behind an object row that is selected on the use-on page
// (one of the objects being combined, while combining).
void drawSelectedListEntryQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                               const UiHookState& state);

// The character's statistics: labels from the screen text, values from the value texts.
void drawCharacterStatPanel(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// The character's vitals, each value beside a gauge.
void drawCharacterVitalsPanel(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                              const UiHookState& state);
// A value as a number and a bar 200 grid units long at full scale, in output pixels;
// leaves the parameters' font at 'C'.
void drawStatValueGauge(int x, int y, std::uint32_t colour, int value, int height, TextRenderParams& params,
                        UiDrawEnv& env);

// The district map: the player's view cone and the markers of the places on it. The page
// position is not applied.
void drawAreaLocationOverlay(const UiElementView& view, PagePosition position, UiDrawEnv& env,
                             const UiHookState& state);
// The player's view on the map, apex at (x, y) in output pixels, heading in degrees.
void drawCameraConeIndicator(int x, int y, float heading, int layer, UiDrawEnv& env);
// The place a map marker names: the marker name after the district's name and its
// separator (at most 32 characters); nothing when the name does not begin with the
// district's name (letters compared upper-cased). Never reads past the end of the name.
std::optional<std::string> markerPlaceName(const std::string& markerName, const std::string& district);

namespace hook {

// Grid to output pixels, the products in 64 bits and clamped to 32.
inline std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}
inline std::int32_t scaleX(const UiDrawEnv& env, std::int64_t x) { return clampToInt(x * env.text.width / 640); }
inline std::int32_t scaleY(const UiDrawEnv& env, std::int64_t y) { return clampToInt(y * env.text.height / 480); }

// The element's rectangle in output pixels, the page position added before scaling.
struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline Box scaledBox(const UiElementView& view, PagePosition position, const UiDrawEnv& env) {
    const std::int64_t x = std::int64_t{view.x} + position.x();
    const std::int64_t y = std::int64_t{view.y} + position.y();
    return {scaleX(env, x), scaleY(env, y), scaleX(env, x + view.width), scaleY(env, y + view.height)};
}

inline std::string call(const std::function<std::string(int)>& f, int n) { return f ? f(n) : std::string(); }
inline int call(const std::function<int(int)>& f, int n) { return f ? f(n) : 0; }

}  // namespace hook

}  // namespace velmora::game::ui
