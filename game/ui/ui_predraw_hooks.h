#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "game/ui/ui_draw.h"
#include "game/ui/ui_scenes.h"

// The element draw hooks of the screens: routines named by a fixed id in an element's
// display row, which the draw pass runs before the element's own drawing. They take what
// they need from the game through UiHookState, which the session fills for the screen
// being drawn. An id without a routine here is not drawn: runPreDrawHook answers false and
// the session counts it as "preDraw 0x%08x".

namespace velmora::game::ui {

inline constexpr std::uint32_t kHookSurface = 0x477CA0;
inline constexpr std::uint32_t kHookNoise = 0x477ED0;
inline constexpr std::uint32_t kHookBestTimes = 0x4ADAD0;

// One entry of a best-time table: a NUL-padded name and a time in milliseconds.
struct BestTimeRow {
    std::array<std::uint8_t, 32> name{};
    std::int32_t time = 0;
};

// What the hooks read of the game for one screen. An empty callable reads as an empty
// text, and a routine that needs it draws nothing of that part.
struct UiHookState {
    System* system = nullptr;
    std::uint32_t slotCode = 0;
    // Line n of the screen's text resource.
    std::function<std::string(int)> screenText;
    // The sneak screen's selection: the id of the instance's current class, the element
    // selected in its object list, and the combine switch with the objects it holds.
    std::uint32_t pageClassId = 0;
    std::uint32_t selectedObjectElement = 0;
    std::uint8_t combineSwitch = 0;
    std::array<std::int32_t, 3> combineObjects{-1, -1, -1};
    // The picture of typed elements (0: none) and its size.
    std::int32_t pictureId = 0;
    std::int32_t pictureWidth = 0;
    std::int32_t pictureHeight = 0;
    // The text typed elements take a [ ] section of.
    std::string scenarioText;
    // Statistic n of the current character, and the screen's value text n.
    std::function<int(int)> characterStat;
    std::function<std::string(int)> valueText;
    // The type of the object an element value stands for.
    std::function<int(int)> elementType;
    // The views of the cinematic scenes and the animation scene.
    std::array<UiScene, 3> cinematicScenes;
    UiScene animationScene;
    // The scene index of an element value's object (-1 none) and the view of that scene.
    std::function<int(int)> objectSceneIndex;
    std::function<UiScene(int)> sceneView;
    // The game world's active scene (tree id 0: none) and the camera it is shown with.
    std::int32_t activeTreeId = 0;
    SceneCamera activeCamera;
    // The district map: the player's position and heading, the place markers' names and
    // positions.
    std::function<bool(float& x, float& z, float& heading)> playerPosition;
    std::function<int()> markerCount;
    std::function<std::string(int)> markerName;
    std::function<bool(int, std::array<float, 3>&)> markerPosition;
    // The best times: the table shown (the instance's mode), the tables' entries (absent
    // when the callable is empty; race 0 to 3, entry 0 to 4), and the new-record message.
    std::uint32_t raceIndex = 0;
    std::function<BestTimeRow(int race, int entry)> bestTime;
    std::int32_t newRecord = 0;
    std::string newRecordMessage;
    // The width and height of the picture an element value names; (0, 0) when none.
    std::function<std::pair<std::int32_t, std::int32_t>(std::int32_t)> surfaceSize;
};

bool runPreDrawHook(std::uint32_t hookId, UiElementView& view, PagePosition position, UiDrawEnv& env,
                    const UiHookState& state);

// The best-times page: a title, the table's heading and its five ranks with their times.
void drawSceneTimerPage(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// The picture the element value names, stretched over the element's rectangle.
void blitUiElementSurface(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
// Television static over the element's rectangle.
void drawUiNoiseOverlay(const UiElementView& view, PagePosition position, UiDrawEnv& env);

// The right-hand corner colours of an option slider at a level of 0 to 100: red with a
// green that falls as the level rises (at level 0 they equal the left-hand corners).
struct OptionSliderColours {
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
};
OptionSliderColours optionSliderColours(std::int32_t level);

// A time of a best-time table as shown: minutes, seconds and hundredths.
std::string formatBestTime(std::int32_t milliseconds);

}  // namespace velmora::game::ui
