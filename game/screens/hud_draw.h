#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/game_files.h"
#include "game/screens/hud.h"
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

// One text of the statistic panels, for the session's text layout. The text layer is not
// part of this library, so the panels hand their texts to the caller instead of laying
// them out themselves (inferred, not specified).
struct PanelText {
    render::Ui2dRect box;
    std::string text;
    std::uint32_t flags = 0;  // 0x22 left-aligned, 0x24 right-aligned; font from the parameters
    char font = 'C';
};
using PanelTextSink = std::function<void(const PanelText&)>;

// A file that cannot be read or parsed leaves its flag clear (and its strings empty).
Resources loadResources(const GameFiles& files);

// Quads are drawn in every case; only the blits need their strip.
void drawGauge(const Hud::Screen& screen, const Hud::GaugeView& view, const Resources& resources,
               render::Ui2dList& list);
void drawSwimTimer(const Hud::Screen& screen, const Hud::SwimTimerView& view, const Resources& resources,
                   render::Ui2dList& list);
void drawPanels(const Hud::Screen& screen, const Hud::PanelsView& view, const Resources& resources,
                render::Ui2dList& list, const PanelTextSink& text);
void drawParticle(const Hud::ParticleView& view, render::Ui2dList& list);
void drawShootCrosshair(int width, int height, int layer, render::Ui2dList& list);

}  // namespace velmora::game::hud_draw
