#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/element_text.h"
#include "game/ui/particle_emitter.h"
#include "game/ui/text_call.h"
#include "game/ui/ui_element_view.h"
#include "game/ui/ui_instance.h"
#include "game/ui/ui_system.h"
#include "render/ui2d_list.h"

// The draw pass: one open screen becomes commands of the frame's 2D list (page background,
// dimming, clouds, then every element of every visible list of the current page). The pass
// keeps no state; the only engine state it writes is the focus and selection bits of the
// elements it draws and the page tweens of the pages it draws.
//
// Coordinates of the tables are on the 640 x 480 grid and scale to the output as
// x * width / 640 and y * height / 480, truncating; the products are taken in 64 bits and
// clamped to 32 so that no output size can overflow them.
//
// Every index read from a record or a table row (class, widget, element, tile map, tile)
// is checked before use. Inferred, not specified: one that does not resolve is skipped
// and counted in the environment's missing-hook counts under the operation's name ("bad
// tile", "bad element index", ...), so a mistyped row shows up beside the missing hooks.

namespace velmora::game::ui {

// Element style flags the pass interprets (the word named by kSecondWordBit).
inline constexpr std::uint32_t kStyleHighlightWhenSelected = 0x2;
inline constexpr std::uint32_t kStyleHighlightWithFocusFlag = 0x4;
inline constexpr std::uint32_t kStyleAlwaysHighlighted = 0x8;
inline constexpr std::uint32_t kStyleColouredQuad = 0x10;
inline constexpr std::uint32_t kStyleQuadMode1 = 0x20;
inline constexpr std::uint32_t kStyleQuadMode2 = 0x40;
inline constexpr std::uint32_t kStyleFrame = 0x80;
inline constexpr std::uint32_t kStyleBitmapPiece = 0x100;
inline constexpr std::uint32_t kStyleParticles = 0x200;
inline constexpr std::uint32_t kStyleArrowIndicator = 0x400;
inline constexpr std::uint32_t kStylePointTowardTarget = 0x8000;
inline constexpr std::uint32_t kStyleArrowLeft = 0x40000;
inline constexpr std::uint32_t kStyleArrowRight = 0x80000;
inline constexpr std::uint32_t kStyleArrowUp = 0x100000;
inline constexpr std::uint32_t kStyleArrowDown = 0x200000;
inline constexpr std::uint32_t kStyleArrows = 0x3C0000;
inline constexpr std::uint32_t kStyleFrameFades = 0x400000;
inline constexpr std::uint32_t kStyleAlarm = 0x02000000;
inline constexpr std::uint32_t kStyleDimQuad = 0x04000000;

// Element state bits the pass sets.
inline constexpr std::uint32_t kStateFocused = 0x20000001;
inline constexpr std::uint32_t kStateSelectedEntry = 0x20000002;

// Class render flags of the background.
inline constexpr std::uint32_t kRenderDimmed = 0x40000800;
inline constexpr std::uint32_t kRenderDimQuad = 0x40001000;
inline constexpr std::uint32_t kRenderNoBackground = 0x40002000;
inline constexpr std::uint32_t kRenderWholeBitmap = 0x40004000;
// Widget second list word: the list is not drawn.
inline constexpr std::uint32_t kListHidden = 0x40000001;

// Slot code of the pause screen, whose dimming lies above the other screens.
inline constexpr std::int32_t kPauseSlot = 31;

// The environment of one instance's pass, built on the caller's stack.
struct UiDrawEnv {
    using PreDrawHook = std::function<void(std::uint32_t hookId, UiElementView&, PagePosition)>;

    UiTextEnv text;  // output size, focus flag, capture list
    render::Ui2dList* target = nullptr;  // null: nothing is queued, all else runs
    std::uint8_t fade = 0;
    std::uint8_t mode1Switch = 1;
    std::uint8_t mode4Switch = 1;
    std::uint8_t mode2Switch = 1;
    std::int32_t screenImage = 0;  // 0: the screen has no bitmap
    PreDrawHook preDrawHook;
    std::function<void(const UiElementView&)> elementObserver;
    // Drawing facilities that were missing, by name; kept for diagnostics.
    std::map<std::string, std::int32_t, std::less<>> missingHookCounts;
    std::uint8_t dimmed = 0;
    std::function<void()> cloudOverlayHook;
    std::uint8_t particlesEnabled = 0;
    ParticleEmitter* emitter = nullptr;
    std::uint8_t sparkle = 0;
    std::int32_t turnAngle = 0;
    std::int32_t emitterWord = 0;
    float stepTime = 0.0f;  // ticks
    // Off when the host advances the page slides with its own steps: a slide then runs on
    // the game's time, whether or not its frames are drawn, and drawing the same state
    // twice gives the same picture.
    bool stepPages = true;
    std::function<int()> random;
    std::int32_t focusedElement = -1;

    void countMissing(std::string_view name);
};

// The draw hooks of the screens, by hook id. An id nobody bound is not drawn: the dispatch
// answers false and the caller counts it as "preDraw 0x%08x".
class PreDrawHooks {
public:
    using Routine = std::function<void(UiElementView&, PagePosition, UiDrawEnv&)>;

    void bind(std::uint32_t hookId, Routine routine);
    // Runs the routine bound to the id; false when there is none.
    bool run(std::uint32_t hookId, UiElementView& view, PagePosition position, UiDrawEnv& env) const;
    // Makes env's pre-draw hook dispatch through these routines and count unknown ids in
    // env. Both must outlive the pass.
    void install(UiDrawEnv& env) const;

private:
    std::map<std::uint32_t, Routine> routines_;
};

// The name an unknown hook id is counted under.
std::string preDrawMissingName(std::uint32_t hookId);

UiElementView elementView(const System& system, int elementIndex);

void drawInstance(System& system, const Instance& instance, UiDrawEnv& env);
void drawPageBackground(const System& system, int classIndex, UiDrawEnv& env);
void drawPageViewport(const System& system, int classIndex, int slotCode, UiDrawEnv& env);
void drawWidgetElements(System& system, int classIndex, int widgetIndex, PagePosition position, UiDrawEnv& env);
void drawUiElement(const UiElementView& view, PagePosition position, UiDrawEnv& env);

void drawColoredQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env);
void drawClippedQuad(const UiElementView& view, PagePosition position, UiDrawEnv& env);
void drawUiDirectionArrows(const UiElementView& view, PagePosition position, UiDrawEnv& env);
void drawUiArrowIndicator(const UiElementView& view, PagePosition position, UiDrawEnv& env);
void drawUiParticles(const UiElementView& view, PagePosition position, UiDrawEnv& env);
// In output pixels.
void drawBilinearQuad(int x, int y, int width, int height, std::uint32_t colour, int layer, UiDrawEnv& env);

void queueTextBlits(const std::vector<TextCall>& calls, UiDrawEnv& env);
void drawTextBox(UiDrawEnv& env, int x0, int y0, int x1, int y1, const std::string& text,
                 const TextRenderParams& params);

}  // namespace velmora::game::ui
