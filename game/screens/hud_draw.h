#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/game_files.h"
#include "game/screens/hud.h"
#include "game/ui/text_layout.h"
#include "render/ui2d_list.h"

namespace velmora::game::hud_draw {

// The image ids under which the session serves the gauge strips to the renderer.
inline constexpr std::int32_t kLeftStripImage = 256;   // Images/jauge1.bmp
inline constexpr std::int32_t kRightStripImage = 257;  // Images/jauge2.bmp
inline constexpr std::int32_t kBarStripImage = 258;    // Images/jaugeg.bmp

// What the head-up display's drawing needs from the installation. A strip is a bitmap of
// animation columns 3 pixels wide; all three strips are drawn at the size of jauge1.
struct Resources {
    std::int32_t stripWidth = 0;
    std::int32_t stripHeight = 0;
    std::uint8_t leftStripLoaded = 0;
    std::uint8_t rightStripLoaded = 0;
    std::uint8_t barStripLoaded = 0;
    std::array<std::string, 6> panelLabels;  // upper-case letters only
    std::array<std::string, 5> moodWords;
};

// A file that cannot be read or parsed leaves its flag clear (and its strings empty).
Resources loadResources(const GameFiles& files);

// Quads are drawn in every case; only the blits need their strip.
void drawGauge(const Hud::Screen& screen, const Hud::GaugeView& view, const Resources& resources,
               render::Ui2dList& list);
void drawSwimTimer(const Hud::Screen& screen, const Hud::SwimTimerView& view, const Resources& resources,
                   render::Ui2dList& list);
// The labels and the mood word are laid out by `text` in the panels' font 'C'.
void drawPanels(const Hud::Screen& screen, const Hud::PanelsView& view, const Resources& resources,
                render::Ui2dList& list, const TextLayoutHost& text);
void drawParticle(const Hud::ParticleView& view, render::Ui2dList& list);
void drawShootCrosshair(int width, int height, int layer, render::Ui2dList& list);

}  // namespace velmora::game::hud_draw
