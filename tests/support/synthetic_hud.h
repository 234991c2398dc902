#pragma once

#include <array>
#include <cstdint>

// The head-up display's files of the synthetic installation (synthetic_hud.cpp): the gauge
// strips and the radar's wireframe of the yard.
namespace velmora::testkit::synthetic {

// IMAGES/JAUGE1.BMP (the left gauge), JAUGE2.BMP (the right gauge) and JAUGEG.BMP (the
// timer and panel bars, all asked for as "Images/jauge..."): kStripWidth x kStripHeight, each of one colour (red, green, blue)
// that nothing else on the screen has, so a screenshot shows where each strip landed.
inline constexpr int kStripWidth = 24;
inline constexpr int kStripHeight = 120;
inline constexpr std::array<std::uint8_t, 3> kLeftStripColour = {230, 40, 200};
inline constexpr std::array<std::uint8_t, 3> kRightStripColour = {240, 220, 30};
inline constexpr std::array<std::uint8_t, 3> kBarStripColour = {40, 220, 230};

// RADAR/SOUKT.WRE, the radar's wireframe of the yard, whose navigation map is "SOUKT.MPT" (a
// name of the radar's table): the outline of the yard's lawn and of the arena on it, eight
// segments at floor height, and the tree's trunk, one segment standing kTreeTrunkHeight
// high (the wireframe's heights grow upward from the floor). A player standing on the
// floor has its hips, its position, kHipHeight above the lines at floor height, which the
// radar shades darker than its middle grey. The arena's fight opens the mech screen, which
// shows it.
inline constexpr const char* kRadarFile = "RADAR/SOUKT.WRE";
inline constexpr const char* kRadarMapName = "SOUKT.MPT";
inline constexpr int kRadarSegments = 9;
inline constexpr float kTreeTrunkHeight = 150.0f;

}  // namespace velmora::testkit::synthetic
