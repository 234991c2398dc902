#pragma once

#include <cstdint>

#include "tests/support/synthetic_install.h"

// What the sneak screen's synthetic files look like, for tests that check a screenshot.
namespace velmora::testkit::synthetic {

// The hall's district: its decor is named after it, so the map page shows its picture.
inline constexpr const char* kHallDistrict = "ANEKBAH";
// The district map picture: one colour over the whole picture, 0x00RRGGBB.
inline constexpr std::uint32_t kDistrictMapColour = 0x3C6E2A;
inline constexpr std::uint32_t kDistrictMapWidth = 256;
inline constexpr std::uint32_t kDistrictMapHeight = 192;
// The object pictures (Images/<short name>.BMP) of the key, the lamp and the lantern.
inline constexpr std::uint32_t kKeyPictureColour = 0xC08030;
inline constexpr std::uint32_t kLampPictureColour = 0xE0D040;
inline constexpr std::uint32_t kLanternPictureColour = 0xF0A020;

// The altar: a zone of the hall in its north-west corner, off until a test switches it on
// (tag kAltarZone), kAltarHalf inches to each side of kAltarPoint. Its action reads the
// object in the player's hand into kAltarObjectVar; with empty hands (-1) it then opens
// the inventory (screen 9) and waits for it, with an object it counts the offering in
// kAltarOfferingsVar. Using an object on the world from that inventory thus puts it in the
// player's hand while the altar's action still runs.
inline constexpr std::int16_t kAltarZone = 12;
inline constexpr Point kAltarPoint{-900.0f, 0.0f, 500.0f};
inline constexpr float kAltarHalf = 80.0f;
inline constexpr int kAltarObjectVar = 57;
inline constexpr int kAltarOfferingsVar = 58;

}  // namespace velmora::testkit::synthetic
