#pragma once

#include <cstdint>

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

}  // namespace velmora::testkit::synthetic
