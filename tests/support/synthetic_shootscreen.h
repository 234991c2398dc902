#pragma once

#include <array>
#include <cstdint>

// The shooting screens' files of the synthetic installation (synthetic_shootscreen.cpp).
namespace velmora::testkit::synthetic {

// I2D/bitmaps/meca.BMP, the mech screen's picture: black (see-through once keyed) with a
// frame kMecaFrameWidth pixels wide of kMecaFrameColour, a colour nothing else on the
// screen has, so a screenshot shows the picture over the world.
inline constexpr int kMecaFrameWidth = 24;
inline constexpr std::array<std::uint8_t, 3> kMecaFrameColour = {60, 140, 220};
// The radar's window in the top right corner, where the game's layout draws the radar
// (456, 8) to (630, 139), edges included: the frame leaves it see-through and runs round
// it kMecaRadarBorder pixels wide, so the radar's lines lie in the fight's view.
inline constexpr int kMecaRadarLeft = 456;
inline constexpr int kMecaRadarTop = 8;
inline constexpr int kMecaRadarRight = 630;
inline constexpr int kMecaRadarBottom = 139;
inline constexpr int kMecaRadarBorder = 2;

// IAM/Meca: the names of the action log's codes 0 to 4 (line n names code n; code 0, no
// action, has an empty line).
inline constexpr std::array<const char*, 5> kActionNames = {"", "ENEMY FIRES", "ENEMY DOWN", "HIT TAKEN",
                                                            "ENEMY HIT"};

}  // namespace velmora::testkit::synthetic
